// Bounds-checked readers for big-endian (sfnt) and little-endian (metafile) data.
// Every parser of outside data reads through these; nothing indexes a raw buffer or
// trusts a count or offset taken from a file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/Errors.h"

namespace platform {

class EReadError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

enum class Endian { Big, Little };

template <Endian E>
class BasicReader {
  public:
    BasicReader() = default;
    BasicReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit BasicReader(std::span<const uint8_t> s) : data_(s.data()), size_(s.size()) {}

    size_t Size() const { return size_; }
    size_t Pos() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    bool CanRead(size_t n) const { return n <= size_ - pos_; }

    // Moves to an absolute offset; false (and no move) when it lies beyond the end.
    bool Seek(size_t offset) {
        if (offset > size_) return false;
        pos_ = offset;
        return true;
    }
    void SeekOrThrow(size_t offset) {
        if (!Seek(offset))
            throw EReadError("offset " + std::to_string(offset) + " beyond end of data");
    }
    void Skip(size_t n) {
        Need(n);
        pos_ += n;
    }

    uint8_t U8() {
        Need(1);
        return data_[pos_++];
    }
    int8_t S8() { return static_cast<int8_t>(U8()); }
    uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    int32_t S32() { return static_cast<int32_t>(U32()); }

    // A view of the next n bytes, advancing past them.
    std::span<const uint8_t> Bytes(size_t n) {
        Need(n);
        std::span<const uint8_t> s(data_ + pos_, n);
        pos_ += n;
        return s;
    }

    // Random access without moving.
    uint8_t U8At(size_t off) const {
        NeedAt(off, 1);
        return data_[off];
    }
    uint16_t U16At(size_t off) const { return static_cast<uint16_t>(TakeAt(off, 2)); }
    int16_t S16At(size_t off) const { return static_cast<int16_t>(U16At(off)); }
    uint32_t U32At(size_t off) const { return static_cast<uint32_t>(TakeAt(off, 4)); }
    int32_t S32At(size_t off) const { return static_cast<int32_t>(U32At(off)); }
    // IEEE single precision, as metafiles store transforms and angles.
    float F32() { return std::bit_cast<float>(U32()); }
    float F32At(size_t off) const { return std::bit_cast<float>(U32At(off)); }
    // A view of n bytes at an absolute offset, without moving.
    std::span<const uint8_t> BytesAt(size_t off, size_t n) const {
        NeedAt(off, n);
        return std::span<const uint8_t>(data_ + off, n);
    }

  private:
    void Need(size_t n) const {
        if (n > size_ - pos_)
            throw EReadError("read of " + std::to_string(n) + " bytes at " + std::to_string(pos_) +
                             " beyond end of data");
    }
    void NeedAt(size_t off, size_t n) const {
        if (off > size_ || n > size_ - off)
            throw EReadError("read of " + std::to_string(n) + " bytes at " + std::to_string(off) +
                             " beyond end of data");
    }
    uint64_t TakeAt(size_t off, size_t n) const {
        NeedAt(off, n);
        uint64_t v = 0;
        if constexpr (E == Endian::Big) {
            for (size_t i = 0; i < n; ++i) v = (v << 8) | data_[off + i];
        } else {
            for (size_t i = n; i-- > 0;) v = (v << 8) | data_[off + i];
        }
        return v;
    }
    uint64_t Take(size_t n) {
        uint64_t v = TakeAt(pos_, n);
        pos_ += n;
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

using BEReader = BasicReader<Endian::Big>;
using LEReader = BasicReader<Endian::Little>;

// Appending big-endian writers for building font programs.
inline void PutU16BE(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}
inline void PutU32BE(std::string& out, uint32_t v) {
    PutU16BE(out, static_cast<uint16_t>(v >> 16));
    PutU16BE(out, static_cast<uint16_t>(v & 0xFFFF));
}

// Appending little-endian writers for building metafile records.
inline void PutU16LE(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void PutU32LE(std::string& out, uint32_t v) {
    PutU16LE(out, static_cast<uint16_t>(v & 0xFFFF));
    PutU16LE(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace platform
