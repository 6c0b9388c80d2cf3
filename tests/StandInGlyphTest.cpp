// Characters that no installed face has: each is drawn as a box of its own glyph slot and
// still copies out as itself, and the run says once which ones they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FontTestSupport.h"
#include "TestUtil.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/Fonts.h"

namespace fs = std::filesystem;
using namespace fonttest;

namespace {

// Planes 2 and 16 end in noncharacters' neighbours no face maps.
constexpr char32_t kNoFaceA = 0x10FFFD;
constexpr char32_t kNoFaceB = 0x2FFFD;

TEST(StandInGlyph, EachMissingCharacterGetsABoxSlotOfItsOwn) {
    const std::optional<platform::FontFace> face = platform::SelectFace("DejaVu Sans", 0);
    ASSERT_TRUE(face.has_value()) << "DejaVu Sans is not installed";
    const FontFile file = LoadInstalled(face->File, uint32_t(face->Index));
    const ProgramReport original =
        CheckProgram("dump", std::string(file.Bytes.begin(), file.Bytes.end()));
    ASSERT_GT(original.Glyphs.at(0).Contours, 0) << "the face's .notdef is no box";
    TTTFData font(file.Source(), false);
    const uint16_t n = font.NumGlyphs();
    const int boxWidth = int(std::trunc(original.Glyphs[0].Advance / (font.UnitsPerEm() / 1000.0)));

    EXPECT_EQ(font.CodePointWidth(kNoFaceA), boxWidth);
    EXPECT_EQ(font.UseCodePoint(kNoFaceA), n);
    EXPECT_EQ(font.UseCodePoint(kNoFaceB), n + 1);
    EXPECT_EQ(font.UseCodePoint(kNoFaceA), n);  // the same slot again
    font.UseCodePoint(U'A');
    // Characters without ink, and lone surrogates, get no box.
    for (char32_t c : {char32_t(0xE0101), char32_t(0xE0041), char32_t(0x3000), char32_t(0xD800)}) {
        ASSERT_FALSE(font.HasCodePoint(c)) << std::hex << uint32_t(c);
        EXPECT_EQ(font.UseCodePoint(c), font.CodeMap()[0].Glyph) << std::hex << uint32_t(c);
    }
    ASSERT_EQ(font.StandIns().size(), 2u);
    EXPECT_EQ(font.StandIns().at(kNoFaceA).Uses, 2u);
    EXPECT_EQ(font.StandIns().at(kNoFaceB).Uses, 1u);

    // fontTools reads the program: two more glyphs, each the outline of .notdef.
    std::string program;
    font.WriteSubset(program);
    const ProgramReport subset = CheckProgram("dump", program);
    ASSERT_EQ(subset.Glyphs.size(), size_t(n) + 2) << subset.Output;
    EXPECT_EQ(subset.NumGlyphs, n + 2);
    for (size_t g : {size_t(n), size_t(n) + 1}) {
        EXPECT_EQ(subset.Glyphs[g].Contours, original.Glyphs[0].Contours) << g;
        EXPECT_EQ(subset.Glyphs[g].Points, original.Glyphs[0].Points) << g;
        EXPECT_EQ(subset.Glyphs[g].Lsb, original.Glyphs[0].Lsb) << g;
    }
    EXPECT_EQ(subset.Glyphs[0].Contours, original.Glyphs[0].Contours);

    const std::string w = font.GetWArray();
    EXPECT_NE(
        w.find(std::to_string(n) + " " + std::to_string(n + 1) + " " + std::to_string(boxWidth)),
        std::string::npos)
        << w;
    std::string cmap;
    font.WriteToUnicode("TT1", cmap);
    char line[40];
    std::snprintf(line, sizeof line, "<%04X> <DBFFDFFD>\r", unsigned(n));
    EXPECT_NE(cmap.find(line), std::string::npos) << cmap;
    std::snprintf(line, sizeof line, "<%04X> <D87FDFFD>\r", unsigned(n + 1));
    EXPECT_NE(cmap.find(line), std::string::npos) << cmap;
}

// A book with characters no face has: the PDF is sound, the text comes back whole, and the
// run warns once with the count and the characters, in both runs.
TEST(StandInGlyph, ABookKeepsCharactersNoFaceHasAndSaysWhichOnce) {
    const fs::path cli = testutil::CliPath();
    const fs::path dir = testutil::TempDir("stand-in-book");
    // U+10FFFD twice, U+2FFFD once, between text every face has.
    const std::string text =
        "缺字\xF4\x8F\xBF\xBD与\xF0\xAF\xBF\xBD和\xF4\x8F\xBF\xBD。Missing \xF4\x8F\xBF\xBD ok\n";
    testutil::WriteFile(dir / "book.txt", text);
    for (const char* mode : {"", "--english"}) {
        std::vector<std::string> args = {cli.string(), "--output-dir", dir.string()};
        if (*mode) args.push_back(mode);
        args.push_back((dir / "book.txt").string());
        const auto r = testutil::Run(args);
        ASSERT_EQ(r.status, 0) << r.output;
        const fs::path pdf = dir / "book.txt.pdf";
        EXPECT_EQ(testutil::QpdfProblems(pdf), "") << mode;
        EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)), testutil::NoSpace(text)) << mode;
        const std::string warning =
            "4 characters (2 different) that no installed face has are shown as boxes";
        EXPECT_NE(r.err.find(warning), std::string::npos) << mode << r.err;
        EXPECT_EQ(r.err.find(warning), r.err.rfind(warning)) << r.err;
        EXPECT_NE(r.err.find("\xF4\x8F\xBF\xBD"), std::string::npos) << r.err;
    }
    // A book every face covers says nothing of the kind.
    testutil::WriteFile(dir / "plain.txt", "第一章\n全都有。\n");
    const auto r =
        testutil::Run({cli.string(), "--output-dir", dir.string(), (dir / "plain.txt").string()});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

}  // namespace
