#include "pdfZLib.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

#include "pdfDeflate.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

[[noreturn]] void InvalidOperation() { throw ECompressionError("Invalid stream operation"); }
[[noreturn]] void CompressionFailed() { throw ECompressionError("Compression error"); }

}  // namespace

struct TCompressionStream::Impl {
    explicit Impl(std::string& t) : target(t) {}

    // Moves whatever deflate has put into the buffer to the target and empties the buffer.
    void Drain() {
        const size_t produced = kBufferSize - stream.avail_out;
        target.append(reinterpret_cast<const char*>(buffer.data()), produced);
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(kBufferSize);
    }

    std::string& target;
    z_stream stream{};
    bool open = false;      // deflateInit succeeded and deflateEnd is still owed
    bool finished = false;  // the zlib trailer has been produced (or Finish failed)
    size_t written = 0;     // uncompressed bytes accepted so far
    std::array<Bytef, kBufferSize> buffer{};
};

TCompressionStream::TCompressionStream(TCompressionLevel level, std::string& target)
    : impl_(std::make_unique<Impl>(target)) {
    if (deflateInit(&impl_->stream, ZLibLevel(level)) != Z_OK) CompressionFailed();
    impl_->open = true;
    impl_->stream.next_out = impl_->buffer.data();
    impl_->stream.avail_out = static_cast<uInt>(kBufferSize);
}

TCompressionStream::~TCompressionStream() {
    try {
        Finish();
    } catch (...) {
        // A destructor must not throw; callers who care about the trailer call Finish.
    }
    if (impl_->open) deflateEnd(&impl_->stream);
}

void TCompressionStream::Write(const void* data, size_t size) {
    if (impl_->finished) InvalidOperation();
    z_stream& zs = impl_->stream;
    // zlib's byte count is an unsigned int; larger blocks go in pieces.
    auto* in = static_cast<Bytef*>(const_cast<void*>(data));
    while (size > 0) {
        const uInt piece = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
        zs.next_in = in;
        zs.avail_in = piece;
        while (zs.avail_in > 0) {
            if (deflate(&zs, Z_NO_FLUSH) != Z_OK) CompressionFailed();
            if (zs.avail_out == 0) impl_->Drain();
        }
        in += piece;
        size -= piece;
        impl_->written += piece;
    }
}

void TCompressionStream::Finish() {
    if (impl_->finished) return;
    // A failure below leaves the zlib stream unusable; do not try again from the destructor.
    impl_->finished = true;
    z_stream& zs = impl_->stream;
    zs.next_in = nullptr;
    zs.avail_in = 0;
    for (;;) {
        const int rc = deflate(&zs, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END) CompressionFailed();
        if (rc == Z_STREAM_END || zs.avail_out == 0) impl_->Drain();
        if (rc == Z_STREAM_END) break;
    }
    deflateEnd(&zs);
    impl_->open = false;
}

size_t TCompressionStream::Read(void*, size_t) { InvalidOperation(); }

size_t TCompressionStream::Seek(long long offset, int origin) {
    // The position is always the end of what was written, so only a no-op seek is allowed.
    const auto current = static_cast<long long>(impl_->written);
    switch (origin) {
        case 0:
            if (offset == current) return impl_->written;
            break;
        case 1:
        case 2:
            if (offset == 0) return impl_->written;
            break;
    }
    InvalidOperation();
}

std::string DeflateString(std::string_view data, TCompressionLevel level) {
    std::string out;
    TCompressionStream stream(level, out);
    stream.Write(data);
    stream.Finish();
    return out;
}
