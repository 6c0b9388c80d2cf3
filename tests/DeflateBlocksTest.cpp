#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfReadBack.h"
#include "TestUtil.h"
#include "codecs/pdfDeflate.h"
#include "pdf/PDF.h"
#include "platform/WorkerPool.h"

namespace {

using testutil::Inflate;

constexpr size_t B = kDeflateBlockSize;

// Text with matches that reach back across block boundaries (a passage of the book comes
// round again) and stretches of noise that deflate cannot shrink.
std::string BookLike(size_t size) {
    std::string s;
    s.reserve(size + 64);
    uint32_t x = 2463534242u;
    while (s.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        if (x % 7 == 0 && s.size() > 40000) {
            s.append(s, s.size() - 30000, 1000);  // within the 32 KB a block may look back
        } else if (x % 5 == 0) {
            for (int i = 0; i < 64; ++i) s.push_back(static_cast<char>((x >> (i % 24)) * 31 + i));
        } else {
            s += "BT /TT1 30 Tf 4 770.5 Td <3A2F11> Tj ET\r\n";
        }
    }
    s.resize(size);
    return s;
}

struct SizeCase {
    size_t size;
    const char* name;
};

const SizeCase kSizes[] = {
    {0, "empty"},
    {1, "one byte"},
    {B - 1, "block - 1"},
    {B, "block"},
    {B + 1, "block + 1"},
    {2 * B, "2 blocks"},
    {2 * B + 1, "2 blocks + 1"},
    {kBlockDeflateThreshold - 1, "threshold - 1"},
    {3 * B + 5, "3 blocks + 5"},
};

TEST(DeflateBlocks, InflateToTheInputAroundTheBlockSize) {
    for (TCompressionLevel level :
         {TCompressionLevel::clNone, TCompressionLevel::clDefault, TCompressionLevel::clMax}) {
        // Same announced level as a single run, so readers see nothing unusual.
        const std::string single = DeflateString("x", level);
        for (const SizeCase& c : kSizes) {
            SCOPED_TRACE(std::string(c.name) + ", level " +
                         std::to_string(static_cast<int>(level)));
            const std::string input = BookLike(c.size);
            const std::string joined = DeflateBlocks(input, level, B);
            ASSERT_GE(joined.size(), 6u);
            EXPECT_EQ(joined.substr(0, 2), single.substr(0, 2));
            EXPECT_EQ(Inflate(joined), input);
        }
    }
}

// Each block starts with the 32 KB before it as its dictionary: a passage repeated through
// the whole stream costs once, not once per block.
TEST(DeflateBlocks, DictionaryCarriesMatchesAcrossBlocks) {
    std::string noise(8 * 1024, '\0');
    uint32_t x = 7;
    for (char& ch : noise) ch = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    std::string input;
    while (input.size() < 8 * B) input += noise;
    const std::string single = DeflateString(input, TCompressionLevel::clDefault);
    const std::string joined = DeflateBlocks(input, TCompressionLevel::clDefault, B);
    EXPECT_EQ(Inflate(joined), input);
    EXPECT_LT(joined.size(), single.size() + 1024) << "single run " << single.size();
}

TEST(DeflateBlocks, StreamDataSwitchesToBlocksAtTheThreshold) {
    const std::string below = BookLike(kBlockDeflateThreshold - 1);
    EXPECT_EQ(DeflateStreamData(below, TCompressionLevel::clMax),
              DeflateString(below, TCompressionLevel::clMax));
    const std::string at = BookLike(kBlockDeflateThreshold);
    EXPECT_EQ(DeflateStreamData(at, TCompressionLevel::clMax),
              DeflateBlocks(at, TCompressionLevel::clMax, B));
    EXPECT_NE(DeflateStreamData(at, TCompressionLevel::clMax),
              DeflateString(at, TCompressionLevel::clMax));
}

// The bytes must not depend on how many threads deflated the blocks.
TEST(DeflateBlocks, SameBytesWhateverTheWorkers) {
    const std::string input = BookLike(9 * B + 17);
    const std::string alone = DeflateStreamData(input, TCompressionLevel::clMax);
    EXPECT_EQ(Inflate(alone), input);
    for (int threads : {1, 2, 3}) {
        platform::TWorkerPool pool(threads);
        EXPECT_EQ(DeflateStreamData(input, TCompressionLevel::clMax, &pool), alone) << threads;
    }
}

// libdeflate's zlib streams read back whole at every level, below and past the block
// size; a level it lacks is refused.
TEST(LibDeflate, InflatesToTheInputAtEveryLevel) {
    for (int level : {1, 5, 12})
        for (const SizeCase& c : kSizes) {
            SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level));
            const std::string input = BookLike(c.size);
            EXPECT_EQ(Inflate(LibDeflateString(input, level)), input);
        }
    EXPECT_THROW(LibDeflateString("x", 0), ECompressionError);
    EXPECT_THROW(LibDeflateString("x", 13), ECompressionError);
}

TEST(DeflateBlocks, RaisesReachTheCallerFromWorkers) {
    platform::TWorkerPool pool(2);
    std::vector<int> seen(50, 0);
    EXPECT_THROW(platform::ParallelFor(&pool, seen.size(),
                                       [&](size_t i) {
                                           seen[i] = 1;
                                           if (i == 3) throw ECompressionError("Compression error");
                                       }),
                 ECompressionError);
    platform::ParallelFor(&pool, seen.size(), [&](size_t i) { seen[i] = 2; });
    for (int s : seen) EXPECT_EQ(s, 2);
    EXPECT_THROW(pool.Submit([] { throw ECompressionError("x"); }).get(), ECompressionError);
}

// An outside reader decodes the joined streams: qpdf with every filter applied, for
// sizes around a (small) block size, empty data, and the real block size.
TEST(DeflateBlocks, QpdfDecodesJoinedStreams) {
    struct Case {
        size_t size, block;
    };
    const std::vector<Case> cases = {{0, 1000},    {999, 1000},  {1000, 1000}, {1001, 1000},
                                     {2000, 1000}, {5001, 1000}, {B - 1, B},   {B, B},
                                     {B + 1, B},   {3 * B, B}};
    const auto dir = testutil::TempDir("deflate-blocks");
    const auto file = dir / "streams.pdf";
    std::vector<int> numbers;
    {
        TPDFDocument doc;
        doc.SetFileName(file.string());
        doc.BeginDoc();
        for (const Case& c : cases) {
            int n = -1;
            TPDFWriter& w = doc.Writer();
            w.WriteStream(
                n, DeflateBlocks(BookLike(c.size), TCompressionLevel::clMax, c.block),
                [&](const std::string& length) { w.Line("/Filter /FlateDecode " + length); });
            numbers.push_back(n);
        }
        doc.EndDoc();
    }
    EXPECT_EQ(testutil::QpdfProblems(file), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("size " + std::to_string(cases[i].size) + ", block " +
                     std::to_string(cases[i].block));
        const testutil::CommandResult r = testutil::Run(
            {"qpdf", "--decode-level=all", "--show-object=" + std::to_string(numbers[i]),
             "--filtered-stream-data", file.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == BookLike(cases[i].size)) << "decoded " << r.out.size() << " bytes";
    }
}

}  // namespace

// libdeflate's blocks joined into one stream read back whole through zlib, at the levels
// the writer uses and the highest, for block ends at every bit position (small blocks, text
// and noise that libdeflate stores as it is), with the header libdeflate itself writes and
// the same bytes whatever the workers.
TEST(LibDeflateBlocks, JoinedStreamsReadBackWhateverTheWorkers) {
    std::string noise(20000, '\0');
    uint32_t x = 88172645u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    platform::TWorkerPool pool(2);
    for (int level : {1, 5, 12})
        for (size_t block : {size_t{1000}, size_t{4096}})
            for (const std::string& input : {BookLike(0), BookLike(999), BookLike(1000),
                                             BookLike(1001), BookLike(70001), noise}) {
                SCOPED_TRACE("level " + std::to_string(level) + ", block " + std::to_string(block) +
                             ", " + std::to_string(input.size()) + " bytes");
                const std::string alone = LibDeflateBlocks(input, level, block);
                EXPECT_EQ(Inflate(alone), input);
                EXPECT_EQ(alone.substr(0, 2), LibDeflateString(input, level).substr(0, 2));
                EXPECT_EQ(LibDeflateBlocks(input, level, block, &pool), alone);
                if (input.size() <= block) {
                    EXPECT_EQ(alone, LibDeflateString(input, level));
                }
            }
    EXPECT_THROW(LibDeflateBlocks("x", 5, 0), ECompressionError);
}
