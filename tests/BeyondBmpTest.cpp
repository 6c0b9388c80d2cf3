// Characters beyond the Basic Multilingual Plane: the format-12 character map, their
// glyphs, widths and ToUnicode entries, and whole books with CJK Extension B and emoji
// judged by pdftotext, qpdf and fontTools.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "FontTestSupport.h"
#include "TestUtil.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/BinaryReader.h"
#include "platform/CodePages.h"
#include "platform/Fonts.h"
#include "platform/Sfnt.h"
#include "platform/Text.h"

namespace fs = std::filesystem;
using namespace fonttest;

namespace {

// A cmap table with one (3,10) record pointing at a format-12 subtable of the groups;
// `claimed` is the numGroups field, which may promise more groups than follow.
std::vector<uint8_t> Format12Cmap(const std::vector<std::array<uint32_t, 3>>& groups,
                                  uint32_t claimed) {
    std::string t;
    for (uint16_t v : {uint16_t{0}, uint16_t{1}, uint16_t{3}, uint16_t{10}})
        platform::PutU16BE(t, v);
    platform::PutU32BE(t, 12);
    platform::PutU16BE(t, 12);
    platform::PutU16BE(t, 0);
    platform::PutU32BE(t, uint32_t(16 + 12 * groups.size()));
    platform::PutU32BE(t, 0);
    platform::PutU32BE(t, claimed);
    for (const auto& g : groups)
        for (uint32_t v : g) platform::PutU32BE(t, v);
    return std::vector<uint8_t>(t.begin(), t.end());
}

TEST(SfntCmap12, MapsGroupsAndStaysInsideDamagedTables) {
    const std::vector<std::array<uint32_t, 3>> groups = {{0x41, 0x43, 5}, {0x1F600, 0x1F64F, 100}};
    for (uint32_t claimed : {2u, 1000u, 0xFFFFFFFFu}) {
        const std::vector<uint8_t> cmap = Format12Cmap(groups, claimed);
        const auto t = platform::SfntCmap12::Find(cmap, 3, 10);
        ASSERT_TRUE(t.has_value()) << claimed;
        EXPECT_EQ(t->Glyph(0x41), 5u);
        EXPECT_EQ(t->Glyph(0x43), 7u);
        EXPECT_EQ(t->Glyph(0x44), 0u);
        EXPECT_EQ(t->Glyph(0x1F600), 100u);
        EXPECT_EQ(t->Glyph(0x1F64F), 179u);
        EXPECT_EQ(t->Glyph(0x1F650), 0u);
        EXPECT_EQ(t->Glyph(0x10FFFF), 0u);
        EXPECT_EQ(t->Glyph(0), 0u);
        // And back, to the lowest code of a glyph.
        EXPECT_EQ(t->CodeOf(5), 0x41u);
        EXPECT_EQ(t->CodeOf(7), 0x43u);
        EXPECT_EQ(t->CodeOf(179), 0x1F64Fu);
        EXPECT_EQ(t->CodeOf(8), 0u);
        EXPECT_EQ(t->CodeOf(180), 0u);
    }
    const std::vector<uint8_t> cmap = Format12Cmap(groups, 2);
    EXPECT_FALSE(platform::SfntCmap12::Find(cmap, 3, 1).has_value());  // no such record
    // Cut inside the subtable header, or pointing past the table.
    EXPECT_FALSE(platform::SfntCmap12::Find(std::span(cmap).first(20), 3, 10).has_value());
    std::vector<uint8_t> beyond = cmap;
    beyond[11] = 0xF0;
    EXPECT_FALSE(platform::SfntCmap12::Find(beyond, 3, 10).has_value());
    // Another format at the offset.
    std::vector<uint8_t> other = cmap;
    other[13] = 4;
    EXPECT_FALSE(platform::SfntCmap12::Find(other, 3, 10).has_value());
    // A group cut in half is not read.
    const auto half = platform::SfntCmap12::Find(std::span(cmap).first(cmap.size() - 6), 3, 10);
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->Glyph(0x42), 6u);
    EXPECT_EQ(half->Glyph(0x1F600), 0u);
    EXPECT_EQ(half->CodeOf(100), 0u);
}

FontFile InstalledFace(const char* family) {
    const std::optional<platform::FontFace> face = platform::SelectFace(family, 0);
    EXPECT_TRUE(face.has_value()) << family << " is not installed";
    if (!face) return {};
    return LoadInstalled(face->File, uint32_t(face->Index));
}

// DejaVu Sans maps U+1F600 only in its (3,10) format-12 subtable; fontTools tells its
// glyph and advance.
TEST(TTFDataBeyondBmp, GlyphWidthProgramAndToUnicodeOfASupplementaryCharacter) {
    const FontFile file = InstalledFace("DejaVu Sans");
    ASSERT_FALSE(file.Bytes.empty());
    const ProgramReport face =
        CheckProgram("dump", std::string(file.Bytes.begin(), file.Bytes.end()));
    const uint32_t grin = face.Cmap.at({3, 10}).at(0x1F600);
    ASSERT_GT(grin, 0u);
    ASSERT_LT(grin, face.Glyphs.size());
    TTTFData font(file.Source(), false);

    EXPECT_TRUE(font.HasCodePoint(0x1F600));
    EXPECT_FALSE(font.HasCodePoint(0x20000));  // Extension B is not in DejaVu
    EXPECT_EQ(font.CodePointWidth(0x1F600),
              int(std::trunc(face.Glyphs[grin].Advance / (font.UnitsPerEm() / 1000.0))));
    EXPECT_EQ(font.UseCodePoint(0x1F600), grin);
    font.UseCodePoint(U'A');
    // A character that leaves no ink and no map holds is shown as entry 0, as an unmapped
    // code of the BMP is (those that leave ink get stand-ins: StandInGlyphTest.cpp).
    EXPECT_EQ(font.UseCodePoint(0xE0101), font.CodeMap()[0].Glyph);

    std::string program;
    font.WriteSubset(program);
    const ProgramReport subset = CheckProgram("dump", program);
    ASSERT_LT(grin, subset.Glyphs.size());
    EXPECT_GT(subset.Glyphs[grin].Contours, 0) << "the outline of U+1F600 was left out";
    EXPECT_EQ(subset.Glyphs[grin].Advance, face.Glyphs[grin].Advance);

    const std::string w = font.GetWArray();
    EXPECT_NE(
        w.find(std::to_string(grin) + "[" + std::to_string(font.CodePointWidth(0x1F600)) + "]"),
        std::string::npos)
        << w;
    std::string cmap;
    font.WriteToUnicode("TT1", cmap);
    char line[32];
    std::snprintf(line, sizeof line, "<%04X> <D83DDE00>\r", grin);
    EXPECT_NE(cmap.find(line), std::string::npos) << cmap;
    EXPECT_NE(cmap.find("3 beginbfchar"), std::string::npos) << cmap;  // space, A, U+1F600
}

// ---------------------------------------------------------------------------------------
// Whole books through folimer-cli

// The UTF-8 characters of a text that are not white space.
std::multiset<std::u32string> Characters(const std::string& utf8) {
    std::multiset<std::u32string> out;
    const std::u16string wide = platform::MultiByteToWide(65001, testutil::NoSpace(utf8));
    for (size_t i = 0; i < wide.size();) {
        const platform::TCodePoint cp = platform::CodePointAt(wide, i);
        if (cp.Value != U'\u3000') out.insert(std::u32string(1, cp.Value));
        i += cp.Units;
    }
    return out;
}

// Every embedded TrueType program of the file, parsed by fontTools: "" or what failed.
std::string FontToolsReadsEveryProgram(const fs::path& pdf) {
    static const char* script = R"PY(
import re, sys, zlib, io
from fontTools.ttLib import TTFont
data = open(sys.argv[1], 'rb').read()
refs = set(int(n) for n in re.findall(rb'/FontFile2 (\d+) 0 R', data))
if not refs: sys.exit('no FontFile2')
for n in refs:
    m = re.search(rb'\n%d 0 obj\s*<<(.*?)>>\s*stream\r?\n' % n, data, re.S)
    length = int(re.search(rb'/Length (\d+)', m.group(1)).group(1))
    font = TTFont(io.BytesIO(zlib.decompress(data[m.end():m.end() + length])))
    for tag in ('glyf', 'loca', 'hmtx', 'cmap', 'head', 'maxp'): font[tag]
    glyf = font['glyf']
    for name in font.getGlyphOrder(): glyf[name].getCoordinates(glyf)
print('ok', len(refs))
)PY";
    const auto r = testutil::Run({"/usr/bin/python3", "-c", script, pdf.string()});
    return r.status == 0 && r.out.rfind("ok", 0) == 0 ? "" : r.output;
}

struct BookCase {
    const char* File;
    std::vector<std::string> Faces;  // fonts that must be embedded
};

class BeyondBmpBook : public testing::TestWithParam<BookCase> {};

TEST_P(BeyondBmpBook, EveryCharacterCopiesOutAndTheFontsParse) {
    const fs::path cli = testutil::CliPath();
    ASSERT_TRUE(fs::exists(cli)) << cli;
    const fs::path dir = testutil::TempDir("beyond-bmp");
    const fs::path input = fs::path(FOLIMER_SOURCE_DIR) / "tests/data/beyond-bmp" / GetParam().File;
    const auto r = testutil::Run({cli.string(), "--output-dir", dir.string(), input.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path pdf = dir / (std::string(GetParam().File) + ".pdf");
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");

    const std::multiset<std::u32string> wanted = Characters(testutil::ReadFile(input));
    const std::multiset<std::u32string> got = Characters(testutil::PdfToText(pdf));
    std::string missing;
    for (const std::u32string& c : wanted)
        if (got.count(c) < wanted.count(c)) platform::AppendUtf8(missing, c[0]);
    EXPECT_EQ(missing, "") << "pdftotext lost these";
    size_t supplementary = 0;
    for (const std::u32string& c : wanted) supplementary += c[0] > 0xFFFF;
    EXPECT_GT(supplementary, 4u);

    const std::string fonts = testutil::Run({"pdffonts", pdf.string()}).out;
    for (const std::string& face : GetParam().Faces)
        EXPECT_NE(fonts.find(face), std::string::npos) << fonts;
    // Columns from the end: emb sub uni object generation.
    std::istringstream lines(fonts);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2) continue;
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        ASSERT_GE(w.size(), 5u) << line;
        EXPECT_EQ(w[w.size() - 5], "yes") << "not embedded: " << line;
    }
    EXPECT_EQ(FontToolsReadsEveryProgram(pdf), "");
}

INSTANTIATE_TEST_SUITE_P(Books, BeyondBmpBook,
                         testing::Values(BookCase{"traditional-extb.txt", {"HanaMinB"}},
                                         BookCase{"emoji-web-novel.txt",
                                                  {"DejaVu Sans", "HanaMinA"}}),
                         [](const auto& p) {
                             return std::string(p.param.File[0] == 't' ? "TraditionalExtB"
                                                                       : "EmojiWebNovel");
                         });

}  // namespace
