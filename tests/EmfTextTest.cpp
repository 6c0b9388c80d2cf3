// Text records of a metafile replayed on a page: the operator lines that place and clip
// the text, where pdftotext finds its words, what it copies out, and what a damaged record
// costs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EmfBuilder.h"
#include "FontTestSupport.h"
#include "MemoryDocument.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "metafile/records/EmfWriter.h"
#include "metafile/replay/EMWParser.h"

using namespace platform;
using emftest::EmfBuilder;
using emftest::I;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr uint32_t kOpaque = 2, kClipped = 4, kGlyphs = 0x10;
constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
const RectL kNoRect{0, 0, -1, -1};

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A metafile recorded at 72 pixels per inch: on a page of 72 units per inch one of its
// pixels is one point, and a page 842 points high puts logical y at 842 - y.
EmfBuilder Picture() {
    EmfBuilder b;
    b.bounds = {0, 0, 399, 199};
    b.device = {720, 720};
    b.millimeters = {254, 254};
    return b;
}

LogFontW Font(std::u16string face, int32_t height = -20, int32_t escapement = 0) {
    LogFontW f;
    f.lfHeight = height;
    f.lfEscapement = f.lfOrientation = escapement;
    f.lfWeight = 400;
    f.lfFaceName = std::move(face);
    return f;
}

EmfBuilder& Select(EmfBuilder& b, const LogFontW& f, uint32_t slot = 1) {
    b.Raw(Str(EncodeEmfCreateFont(slot, f)));
    return b.Record(EMR_SELECTOBJECT, {slot});
}

struct TextRecord {
    PointL at;
    std::u16string text;
    std::vector<int32_t> dx = {};
    uint32_t options = 0;
    RectL rect = kNoRect;
};

EmfBuilder& Text(EmfBuilder& b, const TextRecord& t) {
    const std::vector<uint8_t> units = Utf16LeBytes(t.text);
    EmfExtTextOut r;
    r.ptlReference = t.at;
    r.text = units;
    r.dx = t.dx;
    r.fOptions = t.options;
    r.rcl = t.rect;
    return b.Raw(Str(EncodeEmfExtTextOutW(r)));
}

// EMR_SMALLTEXTOUT of single-byte characters without a rectangle.
EmfBuilder& SmallText(EmfBuilder& b, int32_t x, int32_t y, const std::string& text) {
    std::string r;
    const uint32_t size = static_cast<uint32_t>(36 + (text.size() + 3) / 4 * 4);
    for (uint32_t v :
         {uint32_t(EMR_SMALLTEXTOUT), size, I(x), I(y), uint32_t(text.size()), 0x300u, 1u, 0u, 0u})
        PutU32LE(r, v);
    r += text;
    r.resize(size, '\0');
    return b.Raw(r);
}

// EMR_SMALLTEXTOUT of single-byte characters with the rectangle.
EmfBuilder& SmallTextIn(EmfBuilder& b, const RectL& rect, int32_t x, int32_t y,
                        const std::string& text) {
    std::string r;
    const uint32_t size = static_cast<uint32_t>(52 + (text.size() + 3) / 4 * 4);
    for (uint32_t v : {uint32_t(EMR_SMALLTEXTOUT), size, I(x), I(y), uint32_t(text.size()), 0x200u,
                       1u, 0u, 0u, I(rect.left), I(rect.top), I(rect.right), I(rect.bottom)})
        PutU32LE(r, v);
    r += text;
    r.resize(size, '\0');
    return b.Raw(r);
}

// EMR_EXTTEXTOUTA of the bytes, without advances or rectangle.
EmfBuilder& AnsiText(EmfBuilder& b, int32_t x, int32_t y, const std::string& bytes) {
    std::vector<uint32_t> fields = {
        0, 0, 0, 0, 1, 0, 0, I(x), I(y), uint32_t(bytes.size()), 76, 0, 0, 0, I(-1), I(-1), 0};
    std::string padded = bytes;
    padded.resize((bytes.size() + 3) / 4 * 4, '\0');
    for (size_t i = 0; i < padded.size(); i += 4)
        fields.push_back(uint32_t(uint8_t(padded[i])) | uint32_t(uint8_t(padded[i + 1])) << 8 |
                         uint32_t(uint8_t(padded[i + 2])) << 16 |
                         uint32_t(uint8_t(padded[i + 3])) << 24);
    return b.Record(EMR_EXTTEXTOUTA, fields);
}

// The page's lines after replaying the metafile on a page of a document of 72 units per
// inch, and what the replay did not draw.
Lines Replay(const EmfBuilder& b, TEMWStats* stats = nullptr) {
    TPDFDocument doc;
    Lines lines;
    GenerateInMemory(doc, [&](TPDFDocument& d) {
        TPDFPage& page = *d.CurrentPage();
        const size_t before = page.Content().size();
        TEMWParser parser(page);
        parser.SetMetafile(b.Bytes());
        parser.Execute();
        if (stats) *stats = parser.Stats();
        lines.assign(page.Content().begin() + long(before), page.Content().end());
    });
    return lines;
}

// The whole file of the metafile on one page, written to the test's folder.
fs::path File(const EmfBuilder& b, const std::string& name) {
    const fs::path pdf = testutil::TempDir("emf-text-" + name) / "t.pdf";
    TPDFDocument doc;
    testutil::WriteFile(pdf, GenerateInMemory(doc, [&](TPDFDocument& d) {
                            TEMWParser parser(*d.CurrentPage());
                            parser.SetMetafile(b.Bytes());
                            parser.Execute();
                        }));
    EXPECT_EQ(testutil::QpdfProblems(pdf), "") << name;
    return pdf;
}

// The lines of one operator.
std::vector<std::string> With(const Lines& lines, const std::string& op) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l == op || (l.size() > op.size() && l.ends_with(" " + op))) found.push_back(l);
    return found;
}

// The numbers of an operator line.
std::vector<double> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    return v;
}

// Where one text lands, by alignment and escapement: the text matrix written for it. The
// font is Arial (Liberation Sans) 20, whose ascent the page takes as 18.1 and whose cell the
// measuring context gives as 18 + 4 units; the text's advances sum to 100.
struct PlacementCase {
    const char* name;
    int32_t escapement;
    uint32_t align;
    std::vector<double> tm;  // a b c d e f
    // A mapping whose y runs up, which leaves the reference point where it was: the
    // escapement turns the other way on the page, and the glyphs still stand upright.
    bool yUp = false;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class EmfTextPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(EmfTextPlacement, TextMatrix) {
    const PlacementCase& c = GetParam();
    EmfBuilder b = Picture();
    if (c.yUp) {
        b.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC});
        b.Record(EMR_SETWINDOWORGEX, {0, 200});
        b.Record(EMR_SETWINDOWEXTEX, {400, I(-200)});
        b.Record(EMR_SETVIEWPORTEXTEX, {400, 200});
    }
    Select(b, Font(u"Arial", -20, c.escapement));
    b.Record(EMR_SETTEXTALIGN, {c.align});
    Text(b, {{200, 100}, u"Text", {25, 25, 25, 25}});
    TEMWStats stats;
    const std::vector<std::string> tm = With(Replay(b, &stats), "Tm");
    ASSERT_EQ(tm.size(), 1u);
    const std::vector<double> v = Numbers(tm[0]);
    ASSERT_EQ(v.size(), 6u) << tm[0];
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(v[i], c.tm[i], 0.01) << tm[0] << " at " << i;
    EXPECT_TRUE(stats.Damaged.empty());
}

const double kS30 = 10, kC30 = 17.3205;  // 20 × sin 30°, 20 × cos 30°

INSTANTIATE_TEST_SUITE_P(
    AlignmentAndEscapement, EmfTextPlacement,
    testing::Values(
        // The reference point is the text's top-left corner: the baseline lies the ascent
        // lower.
        PlacementCase{"left top", 0, 0, {20, 0, 0, 20, 200, 742 - 18.1}},
        PlacementCase{"centre top", 0, TA_CENTER, {20, 0, 0, 20, 150, 742 - 18.1}},
        PlacementCase{"right top", 0, TA_RIGHT, {20, 0, 0, 20, 100, 742 - 18.1}},
        // Baseline text is placed on the reference point itself.
        PlacementCase{"left baseline", 0, TA_BASELINE, {20, 0, 0, 20, 200, 742}},
        // Bottom: the cell's 22 units above the reference point is the top.
        PlacementCase{"left bottom", 0, TA_BOTTOM, {20, 0, 0, 20, 200, 742 + 22 - 18.1}},
        PlacementCase{"right baseline", 0, TA_RIGHT | TA_BASELINE, {20, 0, 0, 20, 100, 742}},
        // Turned a quarter: the text runs up the page, the baseline the ascent to the
        // right of the reference point.
        PlacementCase{"90 left top", 900, 0, {0, 20, -20, 0, 200 + 18.1, 742}},
        PlacementCase{"30 left top",
                      300,
                      0,
                      {kC30, kS30, -kS30, kC30, 200 + 18.1 * 0.5, 742 - 18.1 * 0.8660254}},
        // Centred on the baseline at 30°: back half the text along the baseline.
        PlacementCase{"30 centre baseline",
                      300,
                      TA_CENTER | TA_BASELINE,
                      {kC30, kS30, -kS30, kC30, 200 - 50 * 0.8660254, 742 - 50 * 0.5}},
        PlacementCase{"90 right top", 900, TA_RIGHT, {0, 20, -20, 0, 200 + 18.1, 742 - 100}},
        PlacementCase{"y up 270 left top", 2700, 0, {0, 20, -20, 0, 200 + 18.1, 742}, true},
        PlacementCase{
            "y up left bottom", 0, TA_BOTTOM, {20, 0, 0, 20, 200, 742 + 22 - 18.1}, true}));

// TA_UPDATECP: the text starts at (or, right-aligned, ends at) the current position and
// moves it by the text's advances.
TEST(EmfText, UpdateCPMovesTheCurrentPosition) {
    struct Case {
        const char* name;
        uint32_t align;
        std::vector<double> x;  // of the two texts
    };
    for (const Case& c :
         {Case{"left", TA_UPDATECP | TA_BASELINE, {300, 400}},
          Case{"right", TA_UPDATECP | TA_RIGHT | TA_BASELINE, {200, 150}},
          Case{"centre stays", TA_UPDATECP | TA_CENTER | TA_BASELINE, {250, 275}}}) {
        SCOPED_TRACE(c.name);
        EmfBuilder b = Picture();
        Select(b, Font(u"Arial"));
        b.Record(EMR_SETTEXTALIGN, {c.align});
        b.Record(EMR_MOVETOEX, {300, 100});
        // The reference points of the records are not used.
        Text(b, {{7, 7}, u"AB", {40, 60}});
        Text(b, {{7, 7}, u"C", {50}});
        const std::vector<std::string> tm = With(Replay(b), "Tm");
        ASSERT_EQ(tm.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(Numbers(tm[i])[4], c.x[i], 0.01) << tm[i];
            EXPECT_NEAR(Numbers(tm[i])[5], 742, 0.01) << tm[i];
        }
    }
}

// Each character starts where the advances of the record put it, whatever the font's own
// widths: pdftotext finds every word where its first character was placed.
TEST(EmfText, AdvancesPlaceEveryWord) {
    EmfBuilder b = Picture();
    Select(b, Font(u"Arial"));
    b.Record(EMR_SETTEXTALIGN, {TA_BASELINE});
    // Words at 20, 100 and 190: the letters close to their own widths, the spaces wide.
    Text(b, {{20, 100}, u"AB CD EFG", {14, 14, 52, 15, 15, 60, 14, 13, 16}});
    const fs::path pdf = File(b, "advances");
    const std::vector<testutil::Word> words = testutil::Words(pdf);
    ASSERT_EQ(words.size(), 3u) << testutil::Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
    const std::vector<std::pair<std::string, double>> expected = {
        {"AB", 20}, {"CD", 100}, {"EFG", 190}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(words[i].Text, expected[i].first);
        EXPECT_NEAR(words[i].XMin, expected[i].second, 0.05) << words[i].Text;
    }
    std::string notEmbedded;
    EXPECT_EQ(testutil::EmbeddedFonts(pdf, notEmbedded), 1);
    EXPECT_EQ(notEmbedded, "");
}

// Combining marks are shaped as the system's character placement shapes them: a base and
// its mark become the face's composed glyph, which copies out as the composed character,
// and the recorded advances still place every word. Vertical advances (ETO_PDY) lift the
// characters after them.
TEST(EmfText, CombiningMarksAndVerticalAdvances) {
    {
        EmfBuilder b = Picture();
        Select(b, Font(u"Arial"));
        b.Record(EMR_SETTEXTALIGN, {TA_BASELINE});
        // "Cafe" + acute, a wide space, "nai" + diaeresis + "ve", the marks without an
        // advance of their own as the system records them: the second word starts at 102.
        Text(b,
             {{20, 100}, u"Cafe\u0301 nai\u0308ve", {14, 11, 6, 11, 0, 40, 11, 11, 4, 0, 10, 11}});
        const fs::path pdf = File(b, "marks");
        const std::vector<testutil::Word> words = testutil::Words(pdf);
        ASSERT_EQ(words.size(), 2u) << testutil::Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
        EXPECT_EQ(words[0].Text, "Caf\u00e9");
        EXPECT_EQ(words[1].Text, "na\u00efve");
        EXPECT_NEAR(words[0].XMin, 20, 0.05);
        EXPECT_NEAR(words[1].XMin, 102, 0.05);
    }
    {
        constexpr uint32_t kPdy = 0x2000;
        EmfBuilder b = Picture();
        Select(b, Font(u"Arial"));
        b.Record(EMR_SETTEXTALIGN, {TA_BASELINE});
        // Pairs of horizontal and vertical advances: "C" stands 10 units above "AB".
        Text(b, {{20, 100}, u"ABC", {20, 0, 20, 10, 20, 0}, kPdy});
        const std::vector<std::string> tm = With(Replay(b), "Tm");
        ASSERT_EQ(tm.size(), 2u);
        EXPECT_NEAR(Numbers(tm[0])[4], 20, 0.01) << tm[0];
        EXPECT_NEAR(Numbers(tm[0])[5], 742, 0.01) << tm[0];
        EXPECT_NEAR(Numbers(tm[1])[4], 60, 0.01) << tm[1];
        EXPECT_NEAR(Numbers(tm[1])[5], 752, 0.01) << tm[1];
    }
}

// Text copies out as it was recorded: UTF-16 with ideographs, glyph indices through the
// font's ToUnicode map, single-byte small text; Windows face names find installed faces,
// and every font is embedded.
TEST(EmfText, TextCopiesOutExactly) {
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> draw;
        std::string text;
        const char* family;  // as pdffonts names the font
    };
    const std::vector<uint16_t> glyphs = fonttest::GlyphIds("Arial", U"Glyphs");
    ASSERT_EQ(glyphs.size(), 6u);
    const std::u16string glyphUnits(glyphs.begin(), glyphs.end());
    auto chinese = [](const std::u16string& face) {
        return [face](EmfBuilder& b) {
            LogFontW f = Font(face);
            f.lfCharSet = 134;
            Select(b, f);
            Text(b, {{20, 50}, u"中文测试 ABC"});
        };
    };
    const std::vector<Case> cases = {
        {"ideographs in SimSun", chinese(u"宋体"), "中文测试 ABC", "UMing"},
        {"ideographs in Microsoft YaHei", chinese(u"Microsoft YaHei"), "中文测试 ABC", "WenQuanYi"},
        {"glyph indices",
         [&](EmfBuilder& b) {
             Select(b, Font(u"Arial"));
             Text(b, {{20, 50}, glyphUnits, {}, kGlyphs});
         },
         "Glyphs", "LiberationSans"},
        {"Calibri",
         [](EmfBuilder& b) {
             Select(b, Font(u"Calibri"));
             Text(b, {{20, 50}, u"Calibri text"});
         },
         "Calibri text", "LiberationSans"},
        // Single-byte text is in the code page of the font's character set: GBK here.
        {"GBK bytes",
         [](EmfBuilder& b) {
             LogFontW f = Font(u"SimSun");
             f.lfCharSet = 134;
             Select(b, f);
             AnsiText(b, 20, 50, "\xD6\xD0\xCE\xC4 GBK");
         },
         "中文 GBK", "UMing"},
        // The Symbol face's codes, wide (U+F0xx) and as bytes, copy out as what they show.
        {"Symbol codes",
         [](EmfBuilder& b) {
             LogFontW f = Font(u"Symbol");
             f.lfCharSet = 2;
             Select(b, f);
             Text(b, {{20, 50}, u"\uF063\uF032\uF03D\uF061\uF0B1\uF0A5"});
             AnsiText(b, 20, 80, "\x44\x70\xA3");
         },
         "\u03C72=\u03B1\u00B1\u221E \u0394\u03C0\u2264", "LiberationSerif"},
        {"small text",
         [](EmfBuilder& b) {
             Select(b, Font(u"Times New Roman"));
             SmallText(b, 20, 50, "Small text");
         },
         "Small text", "LiberationSerif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b = Picture();
        c.draw(b);
        const fs::path pdf = File(b, c.name);
        EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)), testutil::NoSpace(c.text));
        std::string notEmbedded;
        EXPECT_GE(testutil::EmbeddedFonts(pdf, notEmbedded), 1);
        EXPECT_EQ(notEmbedded, "");
        const std::string fonts = testutil::Run({"pdffonts", pdf.string()}).out;
        EXPECT_NE(testutil::NoSpace(fonts).find(c.family), std::string::npos) << fonts;
    }
}

// The rectangle of small text clips it; an empty one ({0, 0, -1, -1}, what recorders
// write for none) is no rectangle, and the text is shown.
TEST(EmfText, SmallTextClipsOnlyToARectangle) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty);
        EmfBuilder b = Picture();
        Select(b, Font(u"Arial"));
        SmallTextIn(b, empty ? RectL{0, 0, -1, -1} : RectL{10, 10, 110, 40}, 20, 20, "Small");
        const Lines lines = Replay(b);
        EXPECT_EQ(With(lines, "W").size(), empty ? 0u : 1u);
        EXPECT_EQ(With(lines, "Tj").size() + With(lines, "TJ").size(), 1u);
    }
}

// ETO_OPAQUE paints the rectangle in the background colour; ETO_CLIPPED clips the text to
// it in a save level of its own; without characters only the background is painted.
TEST(EmfText, OpaqueAndClippedRectangle) {
    const RectL rect{10, 10, 110, 40};
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t options;
        Lines expected;  // "*" stands for the lines of the text object
        uint32_t bkMode = 1;
    };
    const std::vector<Case> cases = {
        {"opaque and clipped",
         u"Clipped",
         kOpaque | kClipped,
         {"q", "n", "0 0 1 rg", "10 802 100 30 re", "W", "f", "0 1 0 rg", "*", "Q"}},
        {"clipped, transparent",
         u"Clipped",
         kClipped,
         {"q", "n", "10 802 100 30 re", "W", "n", "0 1 0 rg", "*", "Q"}},
        {"opaque, no clip",
         u"Opaque",
         kOpaque,
         {"0 0 1 rg", "n", "10 802 100 30 re", "f", "0 1 0 rg", "*"}},
        {"opaque and clipped, no text",
         u"",
         kOpaque | kClipped,  // The end of the walk gives the fill colour back to the brush.
         {"0 0 1 rg", "n", "10 802 100 30 re", "f", "0 0 0 rg"}},
        // The opaque background mode paints the rectangle and the character cells: 22
        // units high from the top-left corner at (20, 20), over the text's 100 units.
        {"opaque mode",
         u"Cells",
         0,
         {"0 0 1 rg", "n", "10 802 100 30 re", "f", "n", "20 822 m", "120 822 l", "120 800 l",
          "20 800 l", "h", "f", "0 1 0 rg", "*"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b = Picture();
        Select(b, Font(u"Arial"));
        b.Record(EMR_SETBKMODE, {c.bkMode});     // transparent: only the options paint
        b.Record(EMR_SETBKCOLOR, {0xFF0000});    // blue
        b.Record(EMR_SETTEXTCOLOR, {0x00FF00});  // green
        Text(b, {{20, 20}, c.text, {}, c.options, rect});
        // The lines from the background colour or the clip's "q" on, the text object
        // folded into one "*".
        Lines got;
        bool started = false, inText = false;
        for (const std::string& l : Replay(b)) {
            started = started || l == "q" || l == "0 0 1 rg";
            if (!started) continue;
            if (l == "BT") {
                inText = true;
                got.push_back("*");
                continue;
            }
            if (inText) {
                inText = l != "ET";
                continue;
            }
            got.push_back(l);
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Underline and strike-out are drawn over the width of the advances.
TEST(EmfText, UnderlineAndStrikeOutSpanTheAdvances) {
    EmfBuilder b = Picture();
    LogFontW f = Font(u"Arial");
    f.lfUnderline = f.lfStrikeOut = 1;
    Select(b, f);
    b.Record(EMR_SETTEXTALIGN, {TA_BASELINE});
    b.Record(EMR_SETBKMODE, {1});  // no cells painted: the one fill is the lines'
    Text(b, {{20, 100}, u"Lined", {20, 20, 20, 20, 20}});
    const Lines lines = Replay(b);
    const std::vector<std::string> re = With(lines, "re");
    ASSERT_EQ(re.size(), 2u);
    for (const std::string& r : re) {
        const std::vector<double> v = Numbers(r);
        EXPECT_NEAR(v[0], 20, 0.01) << r;
        EXPECT_NEAR(v[2], 100, 0.01) << r;
    }
    // Below the baseline for the underline, above it for the strike-out.
    EXPECT_LT(Numbers(re[0])[1], 742);
    EXPECT_GT(Numbers(re[1])[1], 742);
    EXPECT_EQ(With(lines, "f").size(), 1u);
}

// A logical font narrower than its face's own width is drawn horizontally scaled.
TEST(EmfText, FontWidthScalesHorizontally) {
    EmfBuilder b = Picture();
    LogFontW f = Font(u"Arial", -100);
    // Half the average width of Latin text in the face (0.441 em) at this height.
    f.lfWidth = 22;
    Select(b, f);
    Text(b, {{20, 20}, u"Narrow"});
    const std::vector<std::string> tz = With(Replay(b), "Tz");
    ASSERT_GE(tz.size(), 1u);
    EXPECT_NEAR(Numbers(tz[0])[0], 50, 1.5) << tz[0];
}

// Text inside a path bracket is no part of the path and is not drawn; a damaged record
// costs that record only.
TEST(EmfText, PathBracketsAndDamagedRecords) {
    EmfBuilder b = Picture();
    Select(b, Font(u"Arial"));
    b.Record(EMR_BEGINPATH, {});
    Text(b, {{20, 20}, u"In path"});
    SmallText(b, 20, 40, "In path");
    b.Record(EMR_ENDPATH, {});
    b.Record(EMR_ABORTPATH, {});

    // Damaged: the count beyond the record, the string and the advances outside it, a
    // record shorter than its fixed part, small text longer than its record.
    auto damaged = [&](size_t field, uint32_t value) {
        const std::vector<uint8_t> units = Utf16LeBytes(u"Bad");
        EmfExtTextOut t;
        t.ptlReference = {20, 60};
        t.text = units;
        std::vector<uint8_t> r = EncodeEmfExtTextOutW(t);
        for (int i = 0; i < 4; ++i) r[field + size_t(i)] = uint8_t(value >> (8 * i));
        b.Raw(Str(r));
    };
    damaged(44, 0x40000000);  // count
    damaged(48, 0xFFFFFFF0);  // string offset
    damaged(72, 0x7FFFFFFF);  // advances offset
    b.Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0});
    {
        std::string r;
        for (uint32_t v : {uint32_t(EMR_SMALLTEXTOUT), 40u, 20u, 80u, 1000u, 0x300u, 1u, 0u, 0u})
            PutU32LE(r, v);
        r += "abcd";
        b.Raw(r);
    }
    Text(b, {{20, 100}, u"After"});
    TEMWStats stats;
    const Lines lines = Replay(b, &stats);
    EXPECT_EQ(With(lines, "Tj").size() + With(lines, "TJ").size(), 1u);
    EXPECT_EQ(stats.Damaged[EMR_EXTTEXTOUTW], 4u);
    EXPECT_EQ(stats.Damaged[EMR_SMALLTEXTOUT], 1u);
    const fs::path pdf = File(b, "damaged");
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)), "After");
}

}  // namespace
