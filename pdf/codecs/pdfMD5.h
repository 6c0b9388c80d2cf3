// The MD5 message digest (RFC 1321), which the standard security handler builds its keys
// and its /U and /O entries from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using TMD5Digest = std::array<uint8_t, 16>;

// Incremental digest: feed bytes in pieces of any size, then take the 16-byte result.
class TMD5 {
  public:
    TMD5() { Init(); }

    void Init();
    void Update(const void* data, size_t size);
    void Update(std::string_view s) { Update(s.data(), s.size()); }
    // Returns the digest of everything fed since Init and starts over, so one object can
    // digest several messages in turn.
    TMD5Digest Final();

  private:
    void Transform(const uint8_t* block);

    std::array<uint32_t, 4> state_{};
    uint64_t length_ = 0;  // bytes fed so far; the padding needs it in bits, modulo 2^64
    std::array<uint8_t, 64> buffer_{};
};

// One-call digest of a byte block.
TMD5Digest MD5Digest(const void* data, size_t size);
inline TMD5Digest MD5Digest(std::string_view s) { return MD5Digest(s.data(), s.size()); }

// The digest as 32 lower-case hex digits, first byte first.
std::string MD5Hex(const TMD5Digest& digest);
