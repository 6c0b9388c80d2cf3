// Compression of the streams the document writes: one call for every stream object, so
// that each one is deflated the same way whoever writes it (pages, fonts, embedded files,
// images).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/codecs/pdfZLib.h"

namespace platform {
class TWorkerPool;
}

// The zlib level number of a compression level.
int ZLibLevel(TCompressionLevel level);

// Data from this size on is deflated in blocks, which can run side by side.
inline constexpr size_t kBlockDeflateThreshold = 256 * 1024;
// The block size is fixed, never derived from the number of threads, so that the bytes
// written do not depend on how many threads ran.
inline constexpr size_t kDeflateBlockSize = 128 * 1024;

// The data of one stream object deflated at the level, in the zlib format /FlateDecode
// reads. Below kBlockDeflateThreshold: one deflate run, the bytes DeflateString gives.
// From it on: DeflateBlocks with kDeflateBlockSize, on the pool's threads when one is given.
std::string DeflateStreamData(std::string_view data, TCompressionLevel level,
                              platform::TWorkerPool* pool = nullptr);

// One zlib stream made of blocks deflated independently: block k (of blockSize bytes, the
// last one shorter) is primed with the 32 KB of input that precede it as its dictionary,
// so it compresses nearly as well as one run would; every block but the last ends on a
// byte boundary with an empty stored block (a sync flush), the last one is final, and the
// Adler-32 check of the whole is combined from the blocks' own. Empty data gives one
// empty final block.
std::string DeflateBlocks(std::string_view data, TCompressionLevel level, size_t blockSize,
                          platform::TWorkerPool* pool = nullptr);

// The data in the zlib format through libdeflate at `level` (1 to 12), in one piece on the
// caller's thread; each thread keeps one compressor for each level it has used.
std::string LibDeflateString(std::string_view data, int level);

// Data from this size on goes through LibDeflateBlocks in blocks of this size.
inline constexpr size_t kLibDeflateBlockSize = 512 * 1024;

// The data in the zlib format through libdeflate at `level`, in blocks of blockSize bytes
// deflated side by side on the pool's threads (and the caller's) when one is given. Data
// of one block gives LibDeflateString's bytes. libdeflate primes no dictionary and always
// ends its output with a final block: each block but the last is read back through zlib
// to find where that final block starts, its final bit is cleared, and an empty stored
// block brings the stream to a byte boundary for the next; the Adler-32 check of the whole
// is combined from the blocks' own. The bytes depend on blockSize only, never on the
// number of threads.
std::string LibDeflateBlocks(std::string_view data, int level, size_t blockSize,
                             platform::TWorkerPool* pool = nullptr);
