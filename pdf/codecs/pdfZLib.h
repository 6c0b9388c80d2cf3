// A write-only stream that deflates everything written to it into a target memory
// stream, in the zlib format (RFC 1950) that /FlateDecode expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Errors.h"

enum class TCompressionLevel : uint8_t { clNone, clFastest, clDefault, clMax };

class ECompressionError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

class TCompressionStream {
  public:
    // Deflates into `target` (appending), at the given level, through a 64 KB buffer.
    TCompressionStream(TCompressionLevel level, std::string& target);
    // Flushes what is left; errors at this point are swallowed (call Finish to see them).
    ~TCompressionStream();
    TCompressionStream(const TCompressionStream&) = delete;
    TCompressionStream& operator=(const TCompressionStream&) = delete;

    void Write(const void* data, size_t size);
    void Write(std::string_view s) { Write(s.data(), s.size()); }
    // Ends the zlib stream; later writes raise. Safe to call more than once.
    void Finish();
    // A write-only stream: reading raises "Invalid stream operation"; so does seeking
    // anywhere but the current position (which returns the number of bytes written).
    size_t Read(void* data, size_t size);
    size_t Seek(long long offset, int origin);  // origin: 0 begin, 1 current, 2 end

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One-call helpers.
std::string DeflateString(std::string_view data, TCompressionLevel level);
