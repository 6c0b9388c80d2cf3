// Writing with worker threads: the file must be byte for byte the one a single thread
// writes, whatever the number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"
#include "pdf/codecs/pdfDeflate.h"

namespace fs = std::filesystem;

namespace {

// A Chinese book of the common characters (GB2312 level 1) in GBK: a few thousand distinct
// glyphs, so that the font program is well past the size deflated in blocks.
std::string ChineseBook(size_t size) {
    std::string gbk;
    uint32_t x = 88172645u;
    while (gbk.size() < size) {
        gbk += "\xA1\xA1\xA1\xA1";
        for (int i = 0; i < 300; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            if (x % 17 == 0) {
                gbk += "\xA3\xAC";
            } else {
                gbk += static_cast<char>(0xB0 + x % (0xD7 - 0xB0));
                gbk += static_cast<char>(0xA1 + (x >> 8) % (0xFE - 0xA1));
            }
        }
        // 匄, which the book's face lacks and a fallback face shows, and Latin letters,
        // which the face's single-byte font shows: three font programs, made side by side.
        gbk += "\x84\xF8No.\xA1\xA3\r\n";
    }
    return gbk;
}

std::string EnglishBook(size_t size) {
    static const char* const kWords[] = {"It",    "is",     "a",       "truth", "universally",
                                         "known", "that",   "single",  "man",   "fortune,",
                                         "must",  "be",     "in",      "want",  "of",
                                         "wife.", "Elinor", "replied", "see",   "http://x.org"};
    std::string text;
    uint32_t x = 1;
    while (text.size() < size) {
        for (int i = 0; i < 120; ++i) {
            x = x * 1103515245u + 12345u;
            text += kWords[(x >> 16) % 20];
            text += ' ';
        }
        text += "\r\n\r\n";
    }
    return text;
}

std::string Convert(const fs::path& input, const fs::path& output, bool english, int workers,
                    TCompression compression = TCompression::Max) {
    TConvertSettings settings;
    settings.Compression = compression;
    settings.InputFile = input.string();
    settings.OutputFile = output.string();
    settings.English = english;
    settings.Workers = workers;
    const TConvertOutcome result = RunConversion(settings);
    EXPECT_TRUE(result.Ok) << result.Message;
    return testutil::ReadFile(output);
}

struct Book {
    const char* name;
    bool english;
    std::string text;
};

// A Chinese book large enough for the block deflate of its font program, and an English one.
std::vector<Book> Books() {
    return {{"chinese.txt", false, ChineseBook(120 * 1024)},
            {"english.txt", true, EnglishBook(200 * 1024)}};
}

TEST(ParallelWrite, SameBytesWithAnyWorkers) {
    const testutil::FixedClock clock;
    const auto dir = testutil::TempDir("parallel-write");
    const std::vector<Book> books = Books();
    for (const Book& book : books) {
        SCOPED_TRACE(book.name);
        const fs::path input = dir / book.name;
        testutil::WriteFile(input, book.text);
        // The same output name each time: it enters the file identifier.
        const fs::path output = dir / (std::string(book.name) + ".pdf");
        const std::string one = Convert(input, output, book.english, 1);
        EXPECT_EQ(testutil::QpdfProblems(output), "");
        const std::string two = Convert(input, output, book.english, 2);
        const std::string three = Convert(input, output, book.english, 3);
        EXPECT_TRUE(one == two) << "1 worker: " << one.size() << " bytes, 2: " << two.size();
        EXPECT_TRUE(one == three) << "1 worker: " << one.size() << " bytes, 3: " << three.size();
        EXPECT_GT(testutil::ObjectOrder(one).size(), 20u);
        if (!book.english) {
            // The Chinese book's font program went through the block deflate, beside the
            // programs of the fallback face and of the single-byte font.
            size_t programs = 0, largest = 0;
            for (size_t p = one.find("/Length1 "); p != std::string::npos;
                 p = one.find("/Length1 ", p + 1)) {
                ++programs;
                largest = std::max<size_t>(largest, std::stoul(one.substr(p + 9)));
            }
            EXPECT_EQ(programs, 3u);
            EXPECT_GE(largest, kBlockDeflateThreshold);
        }
    }
}

// Every compression writes the same bytes whatever the workers, a file qpdf finds sound
// with the text of the smallest one; the default one stays within 1 % of its size.
TEST(ParallelWrite, EachCompressionTheSameWithAnyWorkers) {
    const testutil::FixedClock clock;
    const auto dir = testutil::TempDir("parallel-compression");
    const std::vector<Book> books = Books();
    const struct {
        TCompression compression;
        const char* name;
        double largest;  // the size against max's
    } kCompressions[] = {{TCompression::Default, "default", 1.01},
                         {TCompression::Fast, "fast", 1.1}};
    for (const Book& book : books) {
        const fs::path input = dir / book.name;
        testutil::WriteFile(input, book.text);
        const fs::path smallest = dir / (std::string(book.name) + ".max.pdf");
        const std::string max = Convert(input, smallest, book.english, 1);
        const std::string text = testutil::PdfToText(smallest);
        ASSERT_GT(text.size(), book.text.size() / 4) << book.name;
        for (const auto& c : kCompressions) {
            SCOPED_TRACE(std::string(book.name) + ", " + c.name);
            const fs::path output = dir / (std::string(book.name) + "." + c.name + ".pdf");
            const std::string one = Convert(input, output, book.english, 1, c.compression);
            EXPECT_EQ(testutil::QpdfProblems(output), "");
            EXPECT_EQ(testutil::PdfToText(output), text);
            const std::string three = Convert(input, output, book.english, 3, c.compression);
            EXPECT_TRUE(one == three)
                << "1 worker: " << one.size() << " bytes, 3: " << three.size();
            EXPECT_NE(one, max);
            EXPECT_LE(double(one.size()), c.largest * double(max.size())) << "max " << max.size();
        }
    }
}

// A page handed to the worker when the document is abandoned: no file, no crash, and the
// document writes its next file as usual.
TEST(ParallelWrite, AbortWithAPageOnTheWorkers) {
    const testutil::FixedClock clock;
    const auto dir = testutil::TempDir("parallel-abort");
    const fs::path output = dir / "out.pdf";
    TPDFDocument doc;
    doc.SetWorkers(2);
    doc.SetFileName(output.string());
    doc.SetCompression(ctFlate);
    doc.SetOnePass(true);
    for (int round = 0; round < 2; ++round) {
        doc.BeginDoc();
        for (int page = 0; page < 3; ++page) {
            if (page > 0) doc.NewPage();
            for (int line = 0; line < 40; ++line)
                doc.CurrentPage()->TextOut(10, 10 + line * 12, 0, "Line " + std::to_string(line));
        }
        if (round == 0) {
            doc.Abort();
            EXPECT_FALSE(fs::exists(output));
        } else {
            doc.EndDoc();
        }
    }
    EXPECT_EQ(testutil::QpdfProblems(output), "");
    const std::string text = testutil::PdfToText(output);
    size_t pages = 0;
    for (size_t at = 0; (at = text.find("Line 39", at)) != std::string::npos; ++at) ++pages;
    EXPECT_EQ(pages, 3u);
}

}  // namespace
