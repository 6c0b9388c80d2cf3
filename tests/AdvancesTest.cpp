// Text placed by given advances and text given as glyph indices: the operator lines, the
// positions poppler reads back, links over the given widths, and glyphs copying out as
// the characters they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>

#include "FontTestSupport.h"
#include "MemoryDocument.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/Fonts.h"

namespace fs = std::filesystem;

namespace {

using fonttest::GlyphIds;
using testutil::EmbeddedFonts;
using testutil::Word;
using testutil::Words;

// Draws in Helvetica 10 on the first page of a file generated into memory; returns the
// file, and in `lines` what the page wrote after its opening "q".
std::string Drawn(const std::function<void(TPDFPage&)>& draw, std::vector<std::string>& lines) {
    TPDFDocument doc;
    return GenerateInMemory(doc, [&](TPDFDocument& d) {
        TPDFPage& page = *d.CurrentPage();
        page.SetActiveFont("Helvetica", 0, 10, 0);
        draw(page);
        lines.assign(page.Content().begin() + 1, page.Content().end());
    });
}

std::vector<std::string> DrawnLines(const std::function<void(TPDFPage&)>& draw) {
    std::vector<std::string> lines;
    Drawn(draw, lines);
    return lines;
}

struct LinesCase {
    const char* Name;
    std::function<void(TPDFPage&)> Draw;
    std::vector<std::string> Lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.Name; }

// Helvetica 10 at the top-left corner: the baseline lies the ascent, 7.28, lower.
const std::string kTm = "10 0 0 10 0 834.72 Tm";

// Each character starts where the advances before it end. pdftotext gives the origin of a
// word's first character as its xMin, and the origin of its last one plus that character's
// own width as its xMax. The file holds the advances in text space with four decimals,
// 0.0006 points at 12 points, so 0.02 points covers the rounding of a line of advances
// while a character misplaced by even a tenth of its width is caught.
constexpr double kTolerance = 0.02;

void ExpectWords(const fs::path& pdf, const std::vector<Word>& expected) {
    const std::vector<Word> words = Words(pdf);
    ASSERT_EQ(words.size(), expected.size())
        << testutil::Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].Text, expected[i].Text) << "word " << i;
        EXPECT_NEAR(words[i].XMin, expected[i].XMin, kTolerance) << words[i].Text;
        if (expected[i].XMax > 0) {
            EXPECT_NEAR(words[i].XMax, expected[i].XMax, kTolerance) << words[i].Text;
        }
    }
}

// Draws on the first page of a new file of the test's own folder; returns the file.
fs::path DrawFile(const std::string& name, const std::function<void(TPDFPage&)>& draw) {
    const fs::path pdf = testutil::TempDir(name) / (name + ".pdf");
    TPDFDocument doc;
    doc.SetFileName(pdf.string());
    doc.BeginDoc();
    draw(*doc.CurrentPage());
    doc.EndDoc();
    return pdf;
}

void ExpectSoundFile(const fs::path& pdf, int fonts) {
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    std::string notEmbedded;
    EXPECT_EQ(EmbeddedFonts(pdf, notEmbedded), fonts);
    EXPECT_EQ(notEmbedded, "") << "not embedded";
}

}  // namespace

class AdvanceLines : public testing::TestWithParam<LinesCase> {};

TEST_P(AdvanceLines, AreWritten) { EXPECT_EQ(DrawnLines(GetParam().Draw), GetParam().Lines); }

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvanceLines,
    testing::Values(LinesCase{"SingleByteTextMovesByTdAfterEveryByte",
                              [](TPDFPage& p) {
                                  const float w[] = {6, 7};
                                  p.TextOutWithAdvances(0, 0, 0, "A(", w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "(A) Tj 0.6 0 Td", "(\\() Tj 0.7 0 Td"}},
                    LinesCase{"SingleByteTextResetsSpacingAndScaling",
                              [](TPDFPage& p) {
                                  p.SetCharacterSpacing(2);
                                  p.SetWordSpacing(3);
                                  p.SetHorizontalScaling(50);
                                  const float w[] = {6};
                                  p.TextOutWithAdvances(0, 0, 0, "A", w);
                              },
                              {"BT", "2 Tc", "3 Tw", "50 Tz", kTm, "100 Tz", "0 Tw", "0 Tc",
                               "/F0 1 Tf", "(A) Tj 0.6 0 Td"}},
                    LinesCase{"UnicodeTextAtTheFontsOwnAdvancesIsOneTjWithoutTc",
                              [](TPDFPage& p) {
                                  const float w[] = {6.67f, 6.67f, 2.78f, 5.56f};
                                  p.WideTextOutWithAdvances(0, 0, 0, u"AB a", 4, w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "(AB a) Tj"}},
                    // A (0.667) is given 0.7, B (0.667) 1.5: B closes the group, whose 0.033 is
                    // spread by Tc; C starts a new group at the sum of the two.
                    LinesCase{"ACharacterOffByMoreThanATenthClosesItsGroup",
                              [](TPDFPage& p) {
                                  const float w[] = {7, 15, 7.22f};
                                  p.WideTextOutWithAdvances(0, 0, 0, u"ABC", 3, w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "0.033 Tc", "(AB) Tj", "2.2 0 Td", "0 Tc",
                               "(C) Tj"}},
                    LinesCase{"ALoneCharacterOffItsAdvanceIsStillShown",
                              [](TPDFPage& p) {
                                  const float w[] = {20, 20};
                                  p.WideTextOutWithAdvances(0, 0, 0, u"AB", 2, w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "(A) Tj", "2 0 Td", "(B) Tj"}},
                    LinesCase{"ControlCharactersAreShownAndMeasuredAsSpaces",
                              [](TPDFPage& p) {
                                  const float w[] = {2.78f, 6.67f};
                                  p.WideTextOutWithAdvances(0, 0, 0, u"\tA", 2, w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "( A) Tj"}},
                    LinesCase{"UnderlineSpansTheGivenAdvances",
                              [](TPDFPage& p) {
                                  p.SetActiveFont("Helvetica", fsUnderline, 10, 0);
                                  const float w[] = {6, 7};
                                  p.TextOutWithAdvances(0, 0, 0, "AB", w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "(A) Tj 0.6 0 Td", "(B) Tj 0.7 0 Td", "ET",
                               "0 834.22 13 -0.5 re", "f"}},
                    LinesCase{"RotatedTextIsPlacedAsTextOutPlacesIt",
                              [](TPDFPage& p) {
                                  const float w[] = {6};
                                  p.TextOutWithAdvances(0, 0, 90, "A", w);
                              },
                              {"BT", "0 10 -10 0 7.28 842 Tm", "/F0 1 Tf", "(A) Tj 0.6 0 Td"}},
                    LinesCase{"FewerWidthsThanCharactersAreNotTrusted",
                              [](TPDFPage& p) {
                                  const float w[] = {6};
                                  p.TextOutWithAdvances(0, 0, 0, "AB", w);
                                  p.WideTextOutWithAdvances(0, 0, 0, u"CD", 2, w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "(AB) Tj", kTm, "(CD) Tj"}},
                    LinesCase{"AWidthThatIsNoNumberCountsAsZero",
                              [](TPDFPage& p) {
                                  const float w[] = {kNaN, 7};
                                  p.TextOutWithAdvances(0, 0, 0, "AB", w);
                              },
                              {"BT", kTm, "/F0 1 Tf", "(A) Tj 0 0 Td", "(B) Tj 0.7 0 Td"}},
                    LinesCase{"NothingToShowWritesNothing",
                              [](TPDFPage& p) {
                                  const float w[] = {6};
                                  const uint16_t g[] = {36};
                                  p.TextOutWithAdvances(0, 0, 0, "", w);
                                  p.WideTextOutWithAdvances(0, 0, 0, u"A", 0, w);
                                  p.WideTextOutWithAdvances(0, 0, 0, u"A", -1, w);
                                  p.WideTextOutWithAdvances(0, 0, 0, nullptr, 1, w);
                                  p.GlyphTextOut(0, 0, 0, g, 0, w);
                                  p.GlyphTextOut(0, 0, 0, nullptr, 1, w);
                              },
                              {}}),
    [](const auto& p) { return std::string(p.param.Name); });

// Characters the face lacks are shown in a face that has them, selected once however many
// groups the advances cut the text into.
TEST(TextWithAdvances, AFallbackFaceIsSelectedOncePerText) {
    const std::vector<std::string> lines = DrawnLines([](TPDFPage& page) {
        page.SetActiveFont("DejaVu Sans", 0, 10, 0);
        const float w[] = {20, 20, 20};
        page.WideTextOutWithAdvances(0, 0, 0, u"中文字", 3, w);
    });
    int fonts = 0, shows = 0;
    for (const std::string& line : lines) {
        fonts += line.ends_with(" Tf");
        shows += line.ends_with(" Tj");
    }
    EXPECT_EQ(fonts, 1) << testing::PrintToString(lines);
    EXPECT_EQ(shows, 3) << testing::PrintToString(lines);
}

// Links lie over the given widths, not over the font's own; rotated and glyph text get none.
TEST(TextWithAdvances, LinksLieOverTheGivenWidths) {
    std::vector<TPDFRect> rects;
    std::vector<std::string> lines;
    const std::string pdf = Drawn(
        [&](TPDFPage& page) {
            const std::vector<float> tens(16, 10.0f);
            page.TextOutWithAdvances(10, 100, 0, "see http://a.b/c", tens);
            // Wide text: two ideographs of 20, a space of 5, then the address at 45.
            const std::u16string wide = u"网址 mailto:x@y";
            std::vector<float> widths = {20, 20, 5};
            widths.resize(wide.size(), 8);
            page.WideTextOutWithAdvances(10, 200, 0, wide.data(), int(wide.size()), widths);
            page.TextOutWithAdvances(10, 300, 90, "http://a.b/c", tens);
            const uint16_t glyphs[] = {1, 2, 3};
            page.GlyphTextOut(10, 400, 0, glyphs, 3);
            for (const auto& a : page.Annotations) rects.push_back(a->Rect);
        },
        lines);
    // In points: 742 is device y 100, 735 the ascent 7.28 below it, truncated.
    EXPECT_EQ(rects, (std::vector<TPDFRect>{{50, 742, 170, 735}, {55, 642, 55 + 8 * 10, 635}}));
    EXPECT_NE(pdf.find("/URI (http://a.b/c)"), std::string::npos);
    EXPECT_NE(pdf.find("/URI (mailto:x@y)"), std::string::npos);
}

TEST(TextWithAdvances, LatinCharactersLandWhereTheAdvancesPutThem) {
    const fs::path pdf = DrawFile("advances-latin", [](TPDFPage& page) {
        page.SetActiveFont("DejaVu Sans", 0, 12, 0);
        // Gaps wider than a space between all characters, so that each is a word of its own.
        const float single[] = {20, 31.5f, 26, 40, 22};
        page.TextOutWithAdvances(50, 100, 0, "ABCDE", single);
        // The same through Unicode text. A and B (0.684 and 0.686 em) are given 0.725 em,
        // within a tenth of their own: one group with C, which closes it, and 0.48 points
        // of Tc.
        const float wide[] = {8.7f, 8.7f, 30, 20};
        page.WideTextOutWithAdvances(50, 200, 0, u"ABCD", 4, wide);
    });

    ExpectSoundFile(pdf, 1);
    const double c = 50 + 8.7 + 8.7;  // C, 0.698 em wide, after A and B
    ExpectWords(pdf, {{"A", 50, 0},
                      {"B", 70, 0},
                      {"C", 101.5, 0},
                      {"D", 127.5, 0},
                      {"E", 167.5, 0},
                      {"ABC", 50, c + 0.698 * 12},
                      {"D", c + 30, 0}});
}

// Chinese text, given as UTF-16 and as GBK bytes with one advance per byte.
TEST(TextWithAdvances, ChineseCharactersLandWhereTheAdvancesPutThem) {
    const fs::path pdf = DrawFile("advances-chinese", [](TPDFPage& page) {
        page.SetActiveFont("AR PL UMing CN", 0, 12, 134);
        // Ideographs are one em (12 points) wide. The first two are given 13: a group with
        // the third, which closes it, spreading one point by Tc; the last two form the next.
        const float wide[] = {13, 13, 30, 12, 24};
        page.WideTextOutWithAdvances(50, 100, 0, u"中文字符串", 5, wide);
        // "中文 AB" in GBK: the advance of 中 all on its first byte, that of 文 split over
        // both.
        const float bytes[] = {30, 0, 10, 10, 12, 15, 15};
        page.TextOutWithAdvances(50, 200, 0, "\xD6\xD0\xCE\xC4 AB", bytes);
    });

    ExpectSoundFile(pdf, 2);
    ExpectWords(pdf, {{"中文字", 50, 76 + 12},
                      {"符串", 106, 130},
                      {"中", 50, 62},
                      {"文", 80, 92},
                      {"A", 112, 0},
                      {"B", 127, 0}});
}

// ---------------------------------------------------------------------------------------
// Glyph text

TEST(GlyphText, CopiesOutAsTheCharactersOfItsGlyphs) {
    const std::vector<uint16_t> latin = GlyphIds("DejaVu Sans", U"Glyph text \U0001F600");
    const std::vector<uint16_t> chinese = GlyphIds("AR PL UMing CN", U"中文字形\U00020021");
    ASSERT_EQ(latin.size(), 12u);
    ASSERT_EQ(chinese.size(), 5u);
    for (uint16_t g : latin) ASSERT_NE(g, 0) << "DejaVu Sans lacks a character";
    for (uint16_t g : chinese) ASSERT_NE(g, 0) << "AR PL UMing CN lacks a character";

    std::vector<std::string> lines;
    const fs::path pdf = DrawFile("glyph-text", [&](TPDFPage& page) {
        page.SetActiveFont("DejaVu Sans", 0, 12, 0);
        page.GlyphTextOut(50, 100, 0, latin.data(), int(latin.size()));
        page.SetActiveFont("AR PL UMing CN", 0, 12, 0);
        const float widths[] = {12, 12, 13, 12, 12};
        page.GlyphTextOut(50, 200, 0, chinese.data(), int(chinese.size()), widths);
        lines = page.Content();
    });

    // Glyph ids go to the page as they are, four hex digits each.
    char first[8];
    std::snprintf(first, sizeof first, "<%04X", latin[0]);
    bool shown = false;
    for (const std::string& line : lines) shown = shown || line.starts_with(first);
    EXPECT_TRUE(shown) << first;

    ExpectSoundFile(pdf, 2);
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)), "Glyphtext😀中文字形𠀡");
}

// A glyph that only the full Unicode map reaches copies out as its character; one that no
// character reaches keeps its outline and width, and copying leaves it out; .notdef stands
// for no character, and an index beyond the face's glyphs is shown as an unmapped code is.
TEST(GlyphText, GlyphsReachedOnlyByIndexAreKept) {
    const fonttest::FontFile file =
        fonttest::LoadInstalled("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(file.Bytes.empty());
    TTTFData font(file.Source(), false);
    fonttest::FTFace ft(file.Bytes, 0);
    const uint16_t a = uint16_t(ft.CharIndex('A')), grin = uint16_t(ft.CharIndex(0x1F600));
    const uint16_t dieresis = 5922;  // "Dieresis": two contours, no character maps to it
    ASSERT_NE(grin, 0);

    const TGlyphUse ua = font.UseGlyph(a);
    EXPECT_EQ(ua.Code, U'A');
    EXPECT_EQ(ua.Glyph, a);
    EXPECT_EQ(ua.Width, font.GetCharWidth('A'));
    const TGlyphUse ug = font.UseGlyph(grin);
    EXPECT_EQ(ug.Code, U'\U0001F600');
    EXPECT_EQ(ug.Glyph, grin);
    EXPECT_EQ(ug.Width, font.CodePointWidth(0x1F600));
    const TGlyphUse ud = font.UseGlyph(dieresis);
    EXPECT_EQ(ud.Code, 0u);
    EXPECT_EQ(ud.Glyph, dieresis);
    // DejaVu Sans maps U+0000 to .notdef, yet .notdef copies out as nothing.
    ASSERT_EQ(font.CodeMap()[0].Glyph, 0);
    EXPECT_EQ(font.UseGlyph(0).Code, 0u);

    std::string program;
    font.WriteSubset(program);
    const fonttest::ProgramReport subset = fonttest::CheckProgram("dump", program);
    ASSERT_GT(subset.Glyphs.size(), size_t(dieresis));
    EXPECT_GT(subset.Glyphs[a].Contours, 0);
    EXPECT_GT(subset.Glyphs[grin].Contours, 0);
    EXPECT_EQ(subset.Glyphs[dieresis].Contours, 2);

    const std::string w = font.GetWArray();
    EXPECT_NE(w.find("5922[0]"), std::string::npos) << w;
    EXPECT_NE(w.find(std::to_string(grin) + "[" + std::to_string(ug.Width) + "]"),
              std::string::npos)
        << w;
    std::string cmap;
    font.WriteToUnicode("TT1", cmap);
    char line[40];
    std::snprintf(line, sizeof line, "<%04X> <D83DDE00>\r", grin);
    EXPECT_NE(cmap.find(line), std::string::npos) << cmap;
    std::snprintf(line, sizeof line, "<%04X> <0041>\r", a);
    EXPECT_NE(cmap.find(line), std::string::npos) << cmap;
    EXPECT_EQ(cmap.find("\r<1722> <"), std::string::npos) << cmap;
    EXPECT_EQ(cmap.find("\r<0000> <"), std::string::npos) << cmap;
    std::snprintf(line, sizeof line, "<0000> <%04X> endcodespacerange", std::max(grin, dieresis));
    EXPECT_NE(cmap.find(line), std::string::npos) << cmap;
    EXPECT_NE(cmap.find("\r2 beginbfchar\r"), std::string::npos) << cmap;  // A, U+1F600

    TTTFData other(file.Source(), false);
    const TGlyphUse beyond = other.UseGlyph(60000);
    EXPECT_EQ(beyond.Glyph, other.CodeMap()[0].Glyph);
    EXPECT_TRUE(other.CodeMap()[0].Used);
}
