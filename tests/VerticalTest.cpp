// Vertical books: the orientation table, the pieces a column is cut into, the faces'
// vertical forms, and whole books judged by qpdf, pdftotext and mutool.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "PdfReadBack.h"
#include "TestUtil.h"
#include "app/ConvertSettings.h"
#include "app/ScriptConversion.h"
#include "app/VerticalColumns.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/CharacterPlacement.h"
#include "platform/CodePages.h"
#include "platform/Fonts.h"
#include "platform/Text.h"
#include "platform/VerticalOrientation.h"

namespace fs = std::filesystem;
using platform::TVerticalOrientation;

TEST(VerticalOrientation, FollowsUnicodesTable) {
    const struct {
        char32_t c;
        TVerticalOrientation o;
    } cases[] = {
        {U'中', TVerticalOrientation::U},
        {U'\u3000', TVerticalOrientation::U},
        {U'，', TVerticalOrientation::Tu},
        {U'。', TVerticalOrientation::Tu},
        {U'、', TVerticalOrientation::Tu},
        {U'（', TVerticalOrientation::Tr},
        {U'「', TVerticalOrientation::Tr},
        {U'《', TVerticalOrientation::Tr},
        {U'：', TVerticalOrientation::Tr},
        {U'ー', TVerticalOrientation::Tr},
        {U'A', TVerticalOrientation::R},
        {U'1', TVerticalOrientation::R},
        {U'\u201C', TVerticalOrientation::R},
        {U'\u2014', TVerticalOrientation::R},
        {U'\u00A7', TVerticalOrientation::U},
        {U'\uFE10', TVerticalOrientation::U},
        {U'\U00020000', TVerticalOrientation::U},
        {U'\U0001F600', TVerticalOrientation::U},
        {U'\u0000', TVerticalOrientation::R},
        {char32_t(0x10FFFF), TVerticalOrientation::R},
        {char32_t(0x110000), TVerticalOrientation::R},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::VerticalOrientation(c.c), c.o) << std::hex << uint32_t(c.c);
}

TEST(VerticalOrientation, PresentationForms) {
    const std::pair<char32_t, char32_t> cases[] = {
        {U'，', U'\uFE10'}, {U'、', U'\uFE11'}, {U'。', U'\uFE12'}, {U'！', U'\uFE15'},
        {U'？', U'\uFE16'}, {U'（', U'\uFE35'}, {U'）', U'\uFE36'}, {U'「', U'\uFE41'},
        {U'』', U'\uFE44'}, {U'《', U'\uFE3D'}, {U'】', U'\uFE3C'}, {U'中', 0},
        {U'A', 0},          {U'\uFE10', 0},
    };
    for (const auto& [c, form] : cases)
        EXPECT_EQ(platform::VerticalPresentationForm(c), form) << std::hex << uint32_t(c);
}

TEST(VerticalColumns, CutsALineByHowItsCharactersStand) {
    using K = TColumnPieceKind;
    const struct {
        std::u16string text;
        bool forms;  // whether the face has vertical forms
        std::vector<TColumnPiece> pieces;
    } cases[] = {
        {u"中文，字。", true, {{K::Upright, 0, 5}}},
        {u"有12个", true, {{K::Upright, 0, 1}, {K::Across, 1, 2}, {K::Upright, 3, 1}}},
        {u"第3回", true, {{K::Upright, 0, 1}, {K::Across, 1, 1}, {K::Upright, 2, 1}}},
        {u"2024年", true, {{K::Turned, 0, 4}, {K::Upright, 4, 1}}},
        {u"读English words。", true, {{K::Upright, 0, 1}, {K::Turned, 1, 13}, {K::Upright, 14, 1}}},
        // Two letters are a word, not a number set across.
        {u"是OK", true, {{K::Upright, 0, 1}, {K::Turned, 1, 2}}},
        // A bracket with no vertical form in the face is turned; the comma stays upright.
        {u"（甲，）", false, {{K::Turned, 0, 1}, {K::Upright, 1, 2}, {K::Turned, 3, 1}}},
        {u"（甲，）", true, {{K::Upright, 0, 4}}},
        {u"“乙”", true, {{K::Turned, 0, 1}, {K::Upright, 1, 1}, {K::Turned, 2, 1}}},
        {u"\U00020000字", true, {{K::Upright, 0, 3}}},
        {u"", true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitColumn(c.text, [&](char32_t) { return c.forms; }), c.pieces)
            << platform::WideToMultiByte(65001, c.text);
}

TEST(CornerQuotes, TurnCurlyQuotesIntoCornerBrackets) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"他说：“我‘好’。”", u"他说：「我『好』。」"},
        {u"don’t ‘it’", u"don’t 『it』"},
        {u"’", u"』"},
        {u"\"plain\"", u"\"plain\""},
    };
    for (auto [in, out] : cases) {
        UseCornerQuotes(in);
        EXPECT_EQ(in, out);
    }
}

// The glyph a vertical line shows: the face's 'vert' alternate, else the glyph of the
// character's vertical presentation form, else the character's own glyph. HarfBuzz itself
// falls back to the presentation forms for a face with no 'vert' feature at all
// (WenQuanYi); a face whose feature leaves the character out (UMing's ，) gets them here.
TEST(VerticalForms, FromTheFacesSubstitutionsElsePresentationForms) {
    enum TShown { Alternate, Form, Own };
    const struct {
        const char* face;
        char32_t c;
        TShown shown;
    } cases[] = {
        {"AR PL UMing CN", U'。', Alternate}, {"AR PL UMing CN", U'、', Alternate},
        {"AR PL UMing CN", U'，', Form},      {"AR PL UMing CN", U'中', Own},
        {"WenQuanYi Micro Hei", U'「', Form}, {"WenQuanYi Micro Hei", U'（', Form},
        {"WenQuanYi Micro Hei", U'，', Own},  {"Noto Serif CJK TC", U'A', Own},
    };
    for (const auto& c : cases) {
        std::string name = c.face;
        uint8_t style = 0;
        if (!platform::FindSystemFont(name, style)) GTEST_SKIP() << c.face << " is not installed";
        TTTFData data(c.face, 0);
        const uint16_t own = data.Cmap().FindGlyph(uint16_t(c.c));
        const char32_t form = platform::VerticalPresentationForm(c.c);
        const uint16_t formGlyph = form ? data.Cmap().FindGlyph(uint16_t(form)) : 0;
        const uint16_t shown = data.VerticalShownGlyph(c.c);
        const TShown got = shown == own ? Own : shown == formGlyph ? Form : Alternate;
        EXPECT_EQ(got, c.shown) << c.face << " " << std::hex << uint32_t(c.c);
        EXPECT_EQ(data.HasVerticalForm(c.c), c.shown != Own);
    }
}

// Vertical metrics come from vhea/vmtx where they hold up, else from ascent and descent.
// WenQuanYi carries the tables with origins twice too high (Micro Hei) or advances of 0
// (Zen Hei).
TEST(VerticalForms, MetricsOfTheFaceWhereTheyHoldUp) {
    const std::pair<const char*, bool> cases[] = {
        {"AR PL UMing CN", true},    {"AR PL UKai CN", true},        {"Noto Serif CJK TC", true},
        {"LXGW WenKai", true},       {"WenQuanYi Micro Hei", false}, {"WenQuanYi Zen Hei", false},
        {"Liberation Serif", false},
    };
    for (const auto& [face, usable] : cases) {
        std::string name = face;
        uint8_t style = 0;
        if (!platform::FindSystemFont(name, style)) GTEST_SKIP() << face << " is not installed";
        EXPECT_EQ(platform::HasUsableVerticalMetrics(face, 0), usable) << face;
    }
}

// UMing gives 狝 no advance down the line; it takes an em like its neighbours rather than
// sit under the next character.
TEST(VerticalForms, NoGlyphStandsStillInTheLine) {
    std::string name = "AR PL UMing CN";
    uint8_t style = 0;
    if (!platform::FindSystemFont(name, style)) GTEST_SKIP() << name << " is not installed";
    const fs::path dir = testutil::TempDir("vertical-still");
    TConvertSettings s;
    s.InputFile = (dir / "book.txt").string();
    s.OutputFile = (dir / "book.pdf").string();
    testutil::WriteFile(s.InputFile, platform::WideToMultiByte(936, u"秋狝于野"));
    s.FontName = name;
    s.Vertical = true;
    const TConvertOutcome r = RunConversion(s);
    ASSERT_TRUE(r.Ok) << r.Message;
    const std::string pdf = testutil::ReadFile(s.OutputFile);
    EXPECT_FALSE(std::regex_search(pdf, std::regex(R"(/W2 \[[^\r]*\[0 )")));
    // mutool's boxes of the four characters follow one another down the column, an em apart.
    const std::string boxes =
        testutil::Run({"mutool", "draw", "-q", "-F", "stext", "-o", "-", s.OutputFile}).out;
    std::vector<double> tops;
    const std::regex quad(R"re(<char quad="[-0-9.]+ ([-0-9.]+))re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), quad);
         it != std::sregex_iterator(); ++it)
        tops.push_back(std::stod((*it)[1].str()));
    ASSERT_EQ(tops.size(), 4u) << boxes;
    for (size_t i = 1; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i] - tops[i - 1], s.FontSize, 0.5) << i;
}

namespace {

const char16_t kBook[] =
    u"第一回　桃园结义\r\n"
    u"话说天下大势，分久必合，合久必分。他有12个兄弟，读English书，「好」（是）《书》。\r\n"
    u"第二回　三英战吕布\r\n"
    u"却说张飞拍马赶到关下。\r\n";

struct TBookFiles {
    fs::path pdf;
    std::string qdf;
};

TBookFiles ConvertBook(const std::string& name, const std::string& face, bool vertical) {
    const fs::path dir = testutil::TempDir("vertical-" + name);
    const fs::path txt = dir / "book.txt";
    testutil::WriteFile(txt, platform::WideToMultiByte(936, kBook));
    TConvertSettings s;
    s.InputFile = txt.string();
    s.OutputFile = (dir / "book.pdf").string();
    s.FontName = face;
    s.FontSize = 20;
    s.PageHeight = 400;
    s.PageWidth = 300;
    s.Vertical = vertical;
    const TConvertOutcome r = RunConversion(s);
    EXPECT_TRUE(r.Ok) << r.Message;
    return {s.OutputFile, testutil::Normalized(s.OutputFile)};
}

std::string NoBlanks(const std::string& utf8) {
    std::string out;
    for (char16_t c : platform::MultiByteToWide(65001, utf8))
        if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\u3000')
            platform::AppendUtf8(out, c);
    return out;
}

// The book's characters as they read, blanks left out.
std::string BookText() { return NoBlanks(platform::WideToMultiByte(65001, kBook)); }

}  // namespace

class VerticalBook : public testing::TestWithParam<const char*> {};

TEST_P(VerticalBook, ReadsInOrderAndCopiesOutItsOwnCharacters) {
    std::string name = GetParam();
    uint8_t style = 0;
    if (!platform::FindSystemFont(name, style)) GTEST_SKIP() << GetParam() << " is not installed";
    const TBookFiles book = ConvertBook(std::to_string(name.size()), GetParam(), true);
    EXPECT_EQ(testutil::QpdfProblems(book.pdf), "");
    EXPECT_NE(book.qdf.find("/Direction /R2L"), std::string::npos);
    EXPECT_NE(book.qdf.find("/Encoding /Identity-V"), std::string::npos);
    EXPECT_NE(book.qdf.find("/DW2"), std::string::npos);
    // mutool reads the columns whole, in order, the turned word and the number with them.
    const std::string mutool =
        testutil::Run({"mutool", "draw", "-q", "-F", "txt", "-o", "-", book.pdf.string()}).out;
    EXPECT_EQ(NoBlanks(mutool), BookText());
    // pdftotext sets what is turned or set across on lines of their own; the upright text
    // reads in order and every vertical form copies out as the character it shows.
    std::string upright;
    for (const char* piece : {"第一回桃园结义话说天下大势，分久必合，合久必分。他有", "个兄弟，读",
                              "书，「好」（是）《书》。第二回三英战吕布却说张飞拍马赶到关下。"})
        upright += piece;
    std::string pdftotext = NoBlanks(testutil::PdfToText(book.pdf));
    for (const char* moved : {"12", "English"}) {
        const size_t at = pdftotext.find(moved);
        ASSERT_NE(at, std::string::npos) << moved;
        pdftotext.erase(at, std::string(moved).size());
    }
    EXPECT_EQ(pdftotext, upright);
    // Each heading's bookmark leads to its column: an x and the top of the text.
    const std::regex destination(R"(/XYZ\s+[0-9.]+\s+[0-9.]+\s+null)");
    EXPECT_EQ(std::distance(std::sregex_iterator(book.qdf.begin(), book.qdf.end(), destination),
                            std::sregex_iterator()),
              2);
}

INSTANTIATE_TEST_SUITE_P(Faces, VerticalBook,
                         testing::Values("AR PL UMing CN", "WenQuanYi Micro Hei",
                                         "Noto Serif CJK TC", "LXGW WenKai"));

TEST(HorizontalBook, CarriesNoneOfTheVerticalMarks) {
    const TBookFiles book = ConvertBook("horizontal", "AR PL UMing CN", false);
    EXPECT_EQ(testutil::QpdfProblems(book.pdf), "");
    for (const char* vertical : {"/Direction", "Identity-V", "/DW2", "/W2"})
        EXPECT_EQ(book.qdf.find(vertical), std::string::npos) << vertical;
    EXPECT_EQ(NoBlanks(testutil::PdfToText(book.pdf)), BookText());
}
