#include "pdf/codecs/pdfDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/WorkerPool.h"

namespace {

constexpr size_t kWindow = 32 * 1024;  // the most a deflate match reaches back

[[noreturn]] void CompressionFailed() { throw ECompressionError("Compression error"); }

// The two header bytes zlib itself writes for a 32 KB window at this level, so a joined
// stream announces the same level as a single run would.
void ZlibHeader(int level, char (&out)[2]) {
    if (level == Z_DEFAULT_COMPRESSION) level = 6;  // what zlib takes it for
    unsigned header = (Z_DEFLATED + ((15 - 8) << 4)) << 8;
    const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    header |= levelFlags << 6;
    header += 31 - header % 31;
    out[0] = static_cast<char>(header >> 8);
    out[1] = static_cast<char>(header & 0xFF);
}

// Raw deflate of one block, primed with the dictionary; the last block is final, the
// others end with a sync flush so that the next block starts on a byte boundary.
std::string DeflateBlock(std::string_view block, std::string_view dictionary, int level,
                         bool last) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        CompressionFailed();
    struct End {
        z_stream& s;
        ~End() { deflateEnd(&s); }
    } end{zs};
    if (!dictionary.empty() &&
        deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK)
        CompressionFailed();
    std::string out(deflateBound(&zs, static_cast<uLong>(block.size())) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    zs.avail_in = static_cast<uInt>(block.size());
    size_t produced = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(out.size() - produced);
        const int rc = deflate(&zs, flush);
        produced = out.size() - zs.avail_out;
        if (rc == Z_STREAM_ERROR) CompressionFailed();
        const bool done = last ? rc == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out > 0;
        if (done) break;
        if (zs.avail_out == 0) {
            out.resize(out.size() * 2);
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            CompressionFailed();
        }
    }
    out.resize(produced);
    return out;
}

// The data deflated block by block, side by side on the pool (`deflate` gives block k's
// raw deflate data, every block but the last ending on a byte boundary and not final), joined
// into one zlib stream after the two header bytes, with the Adler-32 check of the whole
// combined from the blocks' own.
std::string JoinedBlocks(std::string_view data, size_t blockSize, size_t count,
                         const char (&header)[2], platform::TWorkerPool* pool,
                         const std::function<std::string(size_t, std::string_view)>& deflate) {
    std::vector<std::string> blocks(count);
    std::vector<uLong> checks(count);
    auto blockAt = [&](size_t k) {
        return data.substr(std::min(k * blockSize, data.size()), blockSize);
    };
    platform::ParallelFor(pool, count, [&](size_t k) {
        const std::string_view block = blockAt(k);
        blocks[k] = deflate(k, block);
        checks[k] = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(block.data()),
                            static_cast<uInt>(block.size()));
    });
    size_t total = 6;
    for (const std::string& b : blocks) total += b.size();
    std::string out;
    out.reserve(total);
    out.append(header, 2);
    uLong check = adler32(0, nullptr, 0);
    for (size_t k = 0; k < count; ++k) {
        out += blocks[k];
        std::string().swap(blocks[k]);
        check = adler32_combine(check, checks[k], static_cast<z_off_t>(blockAt(k).size()));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((check >> shift) & 0xFF));
    return out;
}

}  // namespace

int ZLibLevel(TCompressionLevel level) {
    switch (level) {
        case TCompressionLevel::clNone:
            return Z_NO_COMPRESSION;
        case TCompressionLevel::clFastest:
            return Z_BEST_SPEED;
        case TCompressionLevel::clDefault:
            return Z_DEFAULT_COMPRESSION;
        case TCompressionLevel::clMax:
            return Z_BEST_COMPRESSION;
    }
    CompressionFailed();
}

std::string DeflateBlocks(std::string_view data, TCompressionLevel level, size_t blockSize,
                          platform::TWorkerPool* pool) {
    if (blockSize == 0) CompressionFailed();
    const int z = ZLibLevel(level);
    const size_t count = std::max<size_t>(1, (data.size() + blockSize - 1) / blockSize);
    char header[2];
    ZlibHeader(z, header);
    return JoinedBlocks(data, blockSize, count, header, pool,
                        [&](size_t k, std::string_view block) {
                            const size_t start = k * blockSize;
                            const size_t from = start > kWindow ? start - kWindow : 0;
                            const std::string_view dictionary = data.substr(from, start - from);
                            return DeflateBlock(block, dictionary, z, k + 1 == count);
                        });
}

std::string DeflateStreamData(std::string_view data, TCompressionLevel level,
                              platform::TWorkerPool* pool) {
    if (data.size() < kBlockDeflateThreshold) return DeflateString(data, level);
    return DeflateBlocks(data, level, kDeflateBlockSize, pool);
}

namespace {

// This thread's libdeflate compressor for the level (1 to 12).
libdeflate_compressor* Compressor(int level) {
    if (level < 1 || level > 12) CompressionFailed();
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    thread_local std::array<std::unique_ptr<libdeflate_compressor, Free>, 13> compressors;
    auto& compressor = compressors[size_t(level)];
    if (!compressor) compressor.reset(libdeflate_alloc_compressor(level));
    if (!compressor) CompressionFailed();
    return compressor.get();
}

// Raw deflate of one block, made a non-final part of a longer stream: the bit that marks
// its last block final is cleared, and an empty stored block (three zero bits, zeros to
// the byte boundary, then 00 00 FF FF) follows it. `original` is the block's input, which
// reading it back must give.
void MakeNotFinal(std::string& deflated, std::string_view original) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) CompressionFailed();
    struct End {
        z_stream& s;
        ~End() { inflateEnd(&s); }
    } end{zs};
    std::string back(original.size() + 1, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(deflated.data());
    zs.avail_in = static_cast<uInt>(deflated.size());
    zs.next_out = reinterpret_cast<Bytef*>(back.data());
    zs.avail_out = static_cast<uInt>(back.size());
    // With Z_BLOCK inflate stops at the end of every block (data_type 128, plus 64 when
    // that block was the final one, and the bits of the last byte taken that it left
    // unused): after a block that was not final, the bits used so far end where the next
    // block's header, its final bit first, begins. (Once the stream has ended data_type
    // no longer counts the unused bits, so they are taken at the final block's end.)
    size_t header = 0;  // bit position of the latest block header
    size_t unused = 0;  // bits left over in the last byte after the final block
    bool ended = false;
    int rc;
    for (;;) {
        rc = inflate(&zs, Z_BLOCK);
        if (rc != Z_OK) break;
        if (!(zs.data_type & 128)) continue;
        const size_t left = size_t(zs.data_type & 7);
        if (zs.data_type & 64) {
            unused = left;
            ended = true;
        } else {
            header = size_t(zs.total_in) * 8 - left;
        }
    }
    if (rc != Z_STREAM_END || !ended || zs.avail_in != 0 || zs.total_out != original.size() ||
        std::string_view(back.data(), original.size()) != original || header / 8 >= deflated.size())
        CompressionFailed();
    deflated[header / 8] = static_cast<char>(deflated[header / 8] & ~(1 << (header % 8)));
    // The bits above the end of the data become the stored block's header and padding.
    deflated.back() = static_cast<char>(deflated.back() & ((1 << (8 - unused)) - 1));
    if (unused < 3) deflated.push_back('\0');
    deflated.append("\x00\x00\xFF\xFF", 4);
}

// The two bytes libdeflate writes before a zlib stream at the level.
void LibDeflateHeader(int level, char (&out)[2]) {
    out[0] = '\x78';
    out[1] = level < 2 ? '\x01' : level < 6 ? '\x5E' : level < 8 ? '\x9C' : '\xDA';
}

}  // namespace

std::string LibDeflateString(std::string_view data, int level) {
    libdeflate_compressor* compressor = Compressor(level);
    std::string out(libdeflate_zlib_compress_bound(compressor, data.size()), '\0');
    const size_t size =
        libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size());
    if (size == 0) CompressionFailed();
    out.resize(size);
    return out;
}

std::string LibDeflateBlocks(std::string_view data, int level, size_t blockSize,
                             platform::TWorkerPool* pool) {
    if (blockSize == 0) CompressionFailed();
    if (data.size() <= blockSize) return LibDeflateString(data, level);
    const size_t count = (data.size() + blockSize - 1) / blockSize;
    char header[2];
    LibDeflateHeader(level, header);
    return JoinedBlocks(
        data, blockSize, count, header, pool, [&](size_t k, std::string_view block) {
            libdeflate_compressor* compressor = Compressor(level);
            std::string out(libdeflate_deflate_compress_bound(compressor, block.size()), '\0');
            const size_t size = libdeflate_deflate_compress(compressor, block.data(), block.size(),
                                                            out.data(), out.size());
            if (size == 0) CompressionFailed();
            out.resize(size);
            if (k + 1 < count) MakeNotFinal(out, block);
            return out;
        });
}
