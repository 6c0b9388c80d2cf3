// The Unicode font data: widths and glyphs per code, the used marks, and the three things
// written at the end (font program, W array, ToUnicode CMap). Programs are judged by
// fontTools and FreeType, not by bytes we wrote ourselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include "FontTestSupport.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/BinaryReader.h"
#include "platform/Fonts.h"

using namespace fonttest;
using platform::SfntTag;

namespace {

// Tag of the cmap table, used by the damage cases that put a made-up cmap in place of the face's
// own.
constexpr uint32_t kCmap = SfntTag("cmap");

// Collects the codes of the entries marked Used, in the code map's own order. The expectations
// below compare the result with ascending code lists, so that order must stay ascending by code.
std::vector<uint16_t> UsedCodes(const TTTFData& font) {
    std::vector<uint16_t> codes;
    for (const TCodeMapEntry& e : font.CodeMap())
        if (e.Used) codes.push_back(e.Code);
    return codes;
}

// A cmap table from (platform, encoding, subtable) records, subtables after the records.
std::vector<uint8_t> CmapTable(
    const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& records) {
    std::string t;
    platform::PutU16BE(t, 0);
    platform::PutU16BE(t, uint16_t(records.size()));
    std::string subtables;
    for (const auto& [platformID, encodingID, sub] : records) {
        platform::PutU16BE(t, platformID);
        platform::PutU16BE(t, encodingID);
        // Each record's offset counts the 4-byte header, 8 bytes per record, and the subtables
        // already appended. With two records the first subtable starts at 4 + 16 = 20 and the
        // second at 20 plus the first's length.
        platform::PutU32BE(t, uint32_t(4 + 8 * records.size() + subtables.size()));
        subtables += sub;
    }
    t += subtables;
    return std::vector<uint8_t>(t.begin(), t.end());
}

// A format-4 subtable of (start, end, idDelta) segments; the 0xFFFF terminator is added.
std::string Format4(std::vector<std::tuple<uint16_t, uint16_t, int16_t>> segments) {
    // idDelta 1 on 0xFFFF wraps to glyph 0, so the terminator maps its one code to the missing
    // glyph.
    segments.emplace_back(0xFFFF, 0xFFFF, 1);
    const uint16_t n = uint16_t(segments.size());
    std::string t;
    // Header of format, length, language, segCountX2 and three zeroed search fields: 14 bytes.
    // Adding 8n + 2 bytes of arrays gives the length 16 + 8n.
    for (uint16_t v : {uint16_t(4), uint16_t(16 + 8 * n), uint16_t(0), uint16_t(2 * n), uint16_t(0),
                       uint16_t(0), uint16_t(0)})
        platform::PutU16BE(t, v);
    for (auto& s : segments) platform::PutU16BE(t, std::get<1>(s));
    // The reserved pad word that separates the endCode and startCode arrays.
    platform::PutU16BE(t, 0);
    for (auto& s : segments) platform::PutU16BE(t, std::get<0>(s));
    for (auto& s : segments) platform::PutU16BE(t, uint16_t(std::get<2>(s)));
    // All idRangeOffsets are zero, so a code's glyph is code + idDelta mod 65536. For example,
    // segment (0x41, 0x43, -0x3F) gives 0x41 → 2 and 0x43 → 4.
    for (size_t i = 0; i < segments.size(); ++i) platform::PutU16BE(t, 0);
    return t;
}

// A format-0 subtable: format 0, length 262 (6 header bytes and 256 glyph bytes), language 0, then
// glyph 3 for every byte code. It gives a cmap that holds no format-4 subtable.
std::string Format0() {
    std::string t;
    for (int v : {0, 262, 0}) platform::PutU16BE(t, uint16_t(v));
    return t + std::string(256, '\x03');
}

// ---------------------------------------------------------------------------------------

struct WidthCase {
    const char* Font;
    uint16_t Code;
    bool FixedPitch;
    int Width;
};

// Lets gtest print a case by font, code and pitch instead of dumping its raw bytes when a
// parameter fails.
void PrintTo(const WidthCase& c, std::ostream* os) {
    *os << c.Font << " U+" << std::hex << c.Code << (c.FixedPitch ? " fixed pitch" : "");
}

class TTFDataWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(TTFDataWidth, IsTheAdvanceInThousandthsOfAnEm) {
    const WidthCase& c = GetParam();
    FontFile file = LoadGenerated(c.Font);
    TTTFData font(file.Source(), c.FixedPitch);
    EXPECT_EQ(font.GetCharWidth(c.Code), c.Width);
}

// Proportional widths are the glyph's advance times 1000 over unitsPerEm, cut to an integer.
// Glyphs past numberOfHMetrics reuse the last long metric's advance. With FixedPitch every code
// gets the same width, whatever glyph it maps to.
INSTANTIATE_TEST_SUITE_P(
    Faces, TTFDataWidth,
    testing::Values(WidthCase{"test2048.ttf", 0x41, false, 500},     // 1024 of 2048
                    WidthCase{"test2048.ttf", 0x22, false, 341},     // 700 / 2.048 truncated
                    WidthCase{"test2048.ttf", 0x4E7F, false, 1000},  // ideograph, full em
                    WidthCase{"test2048.ttf", 0x61, false, 439},     // last long metric itself
                    WidthCase{"test2048.ttf", 0x62, false, 439},     // beyond numberOfHMetrics
                    WidthCase{"test2048.ttf", 0x21, false, 439},     // last glyph of the face
                    WidthCase{"test2048.ttf", 0x5000, false, 250},   // unmapped: entry 0, the space
                    WidthCase{"test2048.ttf", 0x41, true, 750},  // fixed pitch: glyph 0's advance
                    WidthCase{"test2048.ttf", 0x4E00, true, 750},
                    WidthCase{"test2048.ttf", 0x62, true, 750},
                    WidthCase{"test256.ttf", 0x41, false, 1000},  // 256 of 256
                    WidthCase{"test256.ttf", 0x42, false, 500}));

TEST(TTFData, UnmappedCodeUsesAndReturnsEntryZero) {
    FontFile file = LoadGenerated("test2048.ttf");
    TTTFData font(file.Source(), false);
    // UseChar returns the glyph number that the W array and ToUnicode use. Entry zero is U+0020,
    // which maps to glyph 1.
    EXPECT_EQ(font.UseChar(0x5000), 1);  // the space glyph
    // The entry marked is entry zero's, not one for 0x5000, so the W array holds only glyph 1 with
    // the space's 250.
    EXPECT_EQ(UsedCodes(font), std::vector<uint16_t>{0x20});
    EXPECT_EQ(font.GetWArray(), "[1[250]]");
}

// The one-look-up path of a page's text answers as HasChar and UseChar do together, and
// marks nothing for a code the face lacks (where UseChar would mark entry 0).
TEST(TTFData, UseMappedCharAgreesWithHasCharAndUseChar) {
    FontFile file = LoadGenerated("test2048.ttf");
    TTTFData mapped(file.Source(), false), reference(file.Source(), false);
    // The list mixes mapped codes with 0x5000 and 0, which the face lacks, so that both branches
    // run.
    for (int c : {0x41, 0x4E00, 0x4E01, 0x20AC, 0x21, 0x5000, 0x0}) {
        const uint16_t code = uint16_t(c);
        // The sentinel shows that UseMappedChar leaves its out value untouched when it answers
        // false.
        uint16_t shown = 0xABCD;
        const bool has = mapped.UseMappedChar(code, shown);
        ASSERT_EQ(has, reference.HasChar(code)) << std::hex << code;
        if (has)
            EXPECT_EQ(shown, reference.UseChar(code)) << std::hex << code;
        else
            EXPECT_EQ(shown, 0xABCD) << std::hex << code;
    }
    // The reference calls UseChar only for present codes, so equal used sets prove that the
    // missing codes marked nothing.
    EXPECT_EQ(UsedCodes(mapped), UsedCodes(reference));
    EXPECT_EQ(mapped.GetWArray(), reference.GetWArray());
}

TEST(TTFData, UseGlyphMarksTheFirstEntryOfThatGlyphOrEntryZero) {
    FontFile file = LoadGenerated("test2048.ttf");
    TTTFData font(file.Source(), false);
    // Of the 256 codes on glyph 10, the lowest, U+4E00, is the one returned and marked.
    EXPECT_EQ(font.UseGlyph(10).Code, 0x4E00);  // 256 codes share glyph 10
    EXPECT_EQ(font.UseGlyph(8).Code, 0x80);     // before U+20AC in code order
    // Glyph 999 is in no entry, so entry zero (U+0020) is returned and marked.
    EXPECT_EQ(font.UseGlyph(999).Code, 0x20);
    // The glyphs were asked for as 10, 8, 999, yet the used codes come back ascending.
    EXPECT_EQ(UsedCodes(font), (std::vector<uint16_t>{0x20, 0x80, 0x4E00}));
}

TEST(TTFData, WArrayListsUsedEntriesInCodeOrderAndRepeatsSharedGlyphs) {
    FontFile file = LoadGenerated("test2048.ttf");
    TTTFData font(file.Source(), false);
    for (int code : {0x4E01, 0x41, 0x4E00, 0x20AC}) font.UseChar(uint16_t(code));
    // Used as 4E01, 41, 4E00, 20AC, the entries come out as 0x41 → glyph 3 (500), 0x20AC → 8
    // (634), and 0x4E00 and 0x4E01 both → 10 (1000). The shared glyph is written once per entry.
    EXPECT_EQ(font.GetWArray(), "[3[500]8[634]10[1000]10[1000]]");
}

// Every code of installed faces maps to the glyph fontTools finds, through segments with
// idDelta and with idRangeOffset alike.
class TTFDataCodeMap : public testing::TestWithParam<std::pair<const char*, uint32_t>> {};

TEST_P(TTFDataCodeMap, AgreesWithFontTools) {
    FontFile file = LoadInstalled(GetParam().first, GetParam().second);
    ASSERT_FALSE(file.Bytes.empty()) << "font not installed: " << file.Path;
    TTTFData font(file.Source(), false);
    const std::map<uint32_t, uint32_t> expected = FontToolsCmap(file);
    // Requiring more than 100 mappings keeps a near-empty fontTools answer from letting the loop
    // pass by checking almost nothing.
    ASSERT_GT(expected.size(), 100u);
    size_t checked = 0;
    for (const auto& [code, glyph] : expected) {
        // Codes from 0xFFFF up, including those beyond the 16-bit plane that fontTools lists, are
        // not checked.
        if (code >= 0xFFFF) continue;
        ASSERT_EQ(font.UseChar(uint16_t(code)), glyph) << "code " << code;
        // FindGlyph is checked apart from UseChar, so the look-up alone agrees as well as the
        // marking path.
        ASSERT_EQ(font.Cmap().FindGlyph(uint16_t(code)), glyph) << "code " << code;
        ++checked;
    }
    // The code map must hold at least one entry for each code checked.
    EXPECT_GE(font.CodeMap().size(), checked);
}

INSTANTIATE_TEST_SUITE_P(
    Installed, TTFDataCodeMap,
    testing::Values(std::make_pair("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0u),
                    std::make_pair("/usr/share/fonts/truetype/arphic/uming.ttc", 0u),
                    std::make_pair("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0u)));

// Codes between, before and after the segments find no glyph; segments out of order, or
// overlapping as damaged faces have them, are searched in their order, the first one
// holding the code giving its glyph.
TEST(TTFDataCodeMap, FindGlyphInOrderedAndDisorderedSegments) {
    struct Case {
        const char* Name;
        std::vector<std::tuple<uint16_t, uint16_t, int16_t>> Segments;
        std::vector<std::pair<uint16_t, uint16_t>> Expected;  // code, glyph
    };
    // Traces: 0x41 - 0x3F = 2 and 0x4E00 - 0x4DF0 = 0x10. When segments overlap, 0x45 takes the
    // first segment's 0x45 - 0x3F = 6, not the second's 5. When segments are out of order, 0x60
    // still finds 0x60 - 0x5F = 1.
    const Case cases[] = {
        {"ordered",
         {{0x20, 0x20, -0x1F}, {0x41, 0x43, -0x3F}, {0x4E00, 0x4E01, -0x4DF0}},
         {{0x1F, 0},
          {0x20, 1},
          {0x21, 0},
          {0x40, 0},
          {0x41, 2},
          {0x43, 4},
          {0x44, 0},
          {0x4E00, 0x10},
          {0x4E01, 0x11},
          {0x4E02, 0},
          {0xFFFE, 0}}},
        {"overlapping",
         {{0x41, 0x50, -0x3F}, {0x45, 0x46, -0x40}},
         {{0x40, 0}, {0x45, 6}, {0x46, 7}, {0x50, 0x11}, {0x51, 0}}},
        {"out of order",
         {{0x60, 0x61, -0x5F}, {0x41, 0x42, -0x3F}},
         {{0x41, 2}, {0x42, 3}, {0x60, 1}, {0x61, 2}, {0x50, 0}}},
    };
    for (const Case& c : cases) {
        TCMap4 cmap;
        // One Windows Unicode (platform 3, encoding 1) record pointing at the built format-4
        // subtable.
        cmap.Load(CmapTable({{3, 1, Format4(c.Segments)}}), "offset");
        for (const auto& [code, glyph] : c.Expected)
            EXPECT_EQ(cmap.FindGlyph(code), glyph) << c.Name << " U+" << std::hex << code;
    }
}

// ---------------------------------------------------------------------------------------
// ToUnicode

TEST(TTFDataToUnicode, OneUsedCodeIsPaddedToThreeEntriesWithTheQuotationMark) {
    FontFile file = LoadGenerated("test2048.ttf");
    TTTFData font(file.Source(), false);
    // Entry 1 of the map is U+0021 on the last glyph of the face, entry 2 U+0022.
    font.UseChar(0x43);
    std::string program;
    font.WriteSubset(program);
    // The W array is read after WriteSubset, and by then the two padding entries are part of it.
    EXPECT_EQ(font.GetWArray(), "[15[439]2[341]5[585]]");
    std::string cmap;
    font.WriteToUnicode("TT2", cmap);
    // The code space runs from the lowest used glyph (2) to the highest (15). Both padding glyphs
    // map to U+0022, and lines end with CR alone.
    EXPECT_EQ(cmap,
              "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << \r"
              "/Registry (TT2+0) /Ordering (T42UV) /Supplement 0 >> def\r"
              "/CMapName /TT2+0 def\r"
              "/CMapType 2 def\r"
              "1 begincodespacerange <0002> <000F> endcodespacerange\r"
              "3 beginbfchar\r"
              "<000F> <0022>\r"
              "<0002> <0022>\r"
              "<0005> <0043>\r"
              "endbfchar\r"
              "endcmap CMapName currentdict /CMap defineresource pop end end");
}

struct BlockCase {
    // Number of consecutive codes from U+4E00 to use.
    int Used;
    // Expected entry counts of the successive beginbfchar blocks.
    std::vector<int> Blocks;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.Used << " used"; }

class TTFDataToUnicodeBlocks : public testing::TestWithParam<BlockCase> {};

TEST_P(TTFDataToUnicodeBlocks, HoldAtMostOneHundredEntries) {
    FontFile file = LoadGenerated("test2048.ttf");
    TTTFData font(file.Source(), false);
    // All these codes share glyph 10, so every entry line reads <000A> and only its Unicode value
    // changes.
    for (int k = 0; k < GetParam().Used; ++k) font.UseChar(uint16_t(0x4E00 + k));
    std::string cmap;
    font.WriteToUnicode("TT1", cmap);
    // Lines are separated by CR alone, with no LF anywhere and no CR after the last line.
    ASSERT_EQ(cmap.find('\n'), std::string::npos);
    ASSERT_NE(cmap.back(), '\r');

    std::vector<std::string> lines;
    std::istringstream in(cmap);
    for (std::string line; std::getline(in, line, '\r');) lines.push_back(line);
    EXPECT_EQ(lines.back(), "endcmap CMapName currentdict /CMap defineresource pop end end");
    // With no used entry the range is written low 0xFFFF and high 0, left unadjusted. With used
    // entries it is glyph 10 at both ends.
    EXPECT_EQ(lines[4], GetParam().Used ? "1 begincodespacerange <000A> <000A> endcodespacerange"
                                        : "1 begincodespacerange <FFFF> <0000> endcodespacerange");
    std::vector<int> blocks;
    int entry = 0;
    for (size_t i = 5; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.ends_with(" beginbfchar")) {
            // std::stoi reads the block's leading entry count and stops at the space.
            blocks.push_back(std::stoi(line));
        } else if (line != "endbfchar") {
            char expected[32];
            // Entries must appear in code order, U+4E00 first, across block boundaries.
            std::snprintf(expected, sizeof expected, "<000A> <%04X>", 0x4E00 + entry++);
            ASSERT_EQ(line, expected);
        }
    }
    EXPECT_EQ(blocks, GetParam().Blocks);
    EXPECT_EQ(entry, GetParam().Used);
}

INSTANTIATE_TEST_SUITE_P(Counts, TTFDataToUnicodeBlocks,
                         testing::Values(BlockCase{0, {0}}, BlockCase{3, {3}},
                                         BlockCase{100, {100}}, BlockCase{101, {100, 1}},
                                         BlockCase{250, {100, 100, 50}}));

// ---------------------------------------------------------------------------------------
// Font program

// fontTools decodes every table, the used glyphs (and their components) keep their outlines,
// the others are empty and cmap and hmtx are the face's; FreeType opens the program, draws
// the used glyphs like the face, and runs the hinting programs on them.
void ExpectSoundProgram(const FontFile& file, const TTTFData& font, const std::string& program) {
    // Status 0 means fontTools found nothing wrong. Only the first 4000 characters of its report
    // are shown.
    const ProgramReport report = CheckProgram("unicode", program, &file, UsedCodes(font));
    EXPECT_EQ(report.Status, 0) << report.Output.substr(0, 4000);

    FTFace face(file.Bytes, file.Face);
    FTFace subset(std::span(reinterpret_cast<const uint8_t*>(program.data()), program.size()), 0);
    ASSERT_EQ(subset.OpenError(), 0);
    // Unused glyphs stay as empty slots, so every glyph keeps its number and the CIDs remain glyph
    // indices.
    ASSERT_EQ(subset.NumGlyphs(), face.NumGlyphs());
    for (uint16_t code : UsedCodes(font)) {
        const uint32_t glyph = face.CharIndex(code);
        EXPECT_EQ(subset.CharIndex(code), glyph);
        // Whatever Load reports for the subset must equal the face's report for the same glyph.
        EXPECT_EQ(subset.Load(glyph), face.Load(glyph)) << "code " << code;
        EXPECT_EQ(subset.LoadHinted(glyph), 0) << "code " << code;
    }
    // Every glyph, the emptied ones included, must load without error.
    for (long g = 0; g < subset.NumGlyphs(); ++g) ASSERT_EQ(subset.Load(uint32_t(g)).Error, 0);
}

TEST(TTFDataProgram, KeepsNestedCompositesWithTheirComponents) {
    FontFile file = LoadGenerated("test2048.ttf");
    TTTFData font(file.Source(), false);
    font.UseChar(0xC1);  // Aacute = Agrave + grave; Agrave = grave (2x2 transform) + A
    font.UseChar(0x4E00);
    std::string program;
    font.WriteSubset(program);
    ExpectSoundProgram(file, font, program);

    const ProgramReport report = CheckProgram("dump", program);
    // The program keeps all 16 glyphs of the face.
    ASSERT_EQ(report.Glyphs.size(), 16u);
    // Aacute (11) lists Agrave (7) then grave (6), and Agrave lists grave then A (3), in that
    // order.
    EXPECT_EQ(report.Glyphs[11].Components, (std::vector<uint32_t>{7, 6}));
    EXPECT_EQ(report.Glyphs[7].Components, (std::vector<uint32_t>{6, 3}));
    std::vector<int> withOutline;
    for (size_t g = 0; g < report.Glyphs.size(); ++g)
        if (report.Glyphs[g].Points > 0) withOutline.push_back(int(g));
    // Outlines remain only for A, grave, Agrave, the ideograph and Aacute: the glyphs reached from
    // the used codes and their components.
    EXPECT_EQ(withOutline, (std::vector<int>{3, 6, 7, 10, 11}));
}

class TTFDataProgramTables : public testing::TestWithParam<TablesCase> {};

TEST_P(TTFDataProgramTables, WritesThePresentHintingTablesInTheirPlaces) {
    const TablesCase& c = GetParam();
    FontFile file = LoadGenerated("test2048.ttf");
    // Without takes the dropped tables out of the source before creation, so the written program
    // can hold only the hinting tables that remain.
    TTTFData font(Without(file.Source(), c.Dropped), false);
    font.UseChar(0x41);
    font.UseChar(0x42);
    std::string program;
    font.WriteSubset(program);
    ExpectDirectory(program, c);
    FTFace subset(std::span(reinterpret_cast<const uint8_t*>(program.data()), program.size()), 0);
    EXPECT_EQ(subset.OpenError(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Hinting, TTFDataProgramTables,
    testing::Values(
        TablesCase{{},
                   {"hhea", "loca", "cmap", "head", "maxp", "cvt_", "prep", "glyf", "hmtx", "fpgm"},
                   10,
                   128,
                   3,
                   32},
        TablesCase{{SfntTag("fpgm")},
                   {"hhea", "loca", "cmap", "head", "maxp", "cvt_", "prep", "glyf", "hmtx"},
                   9,
                   128,
                   3,
                   16},
        TablesCase{{SfntTag("fpgm"), SfntTag("prep")},
                   {"hhea", "loca", "cmap", "head", "maxp", "cvt_", "glyf", "hmtx"},
                   8,
                   128,
                   3,
                   0},
        TablesCase{{SfntTag("cvt "), SfntTag("fpgm"), SfntTag("prep")},
                   {"hhea", "loca", "cmap", "head", "maxp", "glyf", "hmtx"},
                   7,
                   64,
                   2,
                   48}));

struct InstalledCase {
    const char* Path;
    uint32_t Face;
    bool FixedPitch;
    std::u16string Text;
};

void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.Path << " #" << c.Face; }

class TTFDataInstalled : public testing::TestWithParam<InstalledCase> {};

TEST_P(TTFDataInstalled, ProgramIsSound) {
    const InstalledCase& c = GetParam();
    FontFile file = LoadInstalled(c.Path, c.Face);
    ASSERT_FALSE(file.Bytes.empty()) << "font not installed: " << c.Path;
    TTTFData font(file.Source(), c.FixedPitch);
    // Each UTF-16 unit is used as a code. The texts stay within the 16-bit plane, so each unit is
    // one character.
    for (char16_t ch : c.Text) font.UseChar(ch);
    std::string program;
    font.WriteSubset(program);
    ExpectSoundProgram(file, font, program);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, TTFDataInstalled,
    testing::Values(InstalledCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, false,
                                  u"Hello, W\u00f6rld \u00c5\u00e9\u03a9\u20ac\ufb01"},
                    InstalledCase{
                        "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", 0, true,
                        u"Mono 123 \u00fc\u00c7"},
                    InstalledCase{"/usr/share/fonts/truetype/arphic/uming.ttc", 0, false,
                                  u"\u4e2d\u6587\u5b57\u4f53\u6d4b\u8bd5A\u3002"},
                    InstalledCase{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, false,
                                  u"\u4e2d\u6587\u5b57\u4f53\u6d4b\u8bd5Ab\uff0c"}));

// ---------------------------------------------------------------------------------------
// Damaged and unusual faces

struct ErrorCase {
    const char* Name;
    std::function<TFontTableSource(const TFontTableSource&)> Damage;
    // When false, the constructor itself must throw.
    bool AtWrite;  // raised by WriteSubset rather than at creation
    const char* Message;
    bool Exact;  // the whole message, else a part of it
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Name; }

class TTFDataErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(TTFDataErrors, RaiseAClearMessage) {
    const ErrorCase& c = GetParam();
    FontFile file = LoadGenerated("test2048.ttf");
    const TFontTableSource source = c.Damage(file.Source());
    try {
        TTTFData font(source, false);
        // An error expected at creation that did not come fails here with "created".
        ASSERT_TRUE(c.AtWrite) << "created";
        font.UseChar(0x41);
        std::string program;
        font.WriteSubset(program);
        // Reaching this point means the write finished without throwing.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        if (c.Exact)
            EXPECT_STREQ(e.what(), c.Message);
        else
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
}

// Compared exactly, so the text must match the thrown message character for character.
const char* const kNoData = "Cannot recieve data from font";
const char* const kFormat = "Incorrect or unknown font format";

TFontTableSource Drop(const TFontTableSource& s, const char (&tag)[5]) {
    return Without(s, {SfntTag(tag)});
}

std::vector<uint8_t> TableOf(const TFontTableSource& s, const char (&tag)[5]) {
    platform::FontBytes t;
    // The source fills t with the table's bytes for the tag, and those bytes are copied into a
    // vector that can be edited.
    s(SfntTag(tag), t);
    return std::vector<uint8_t>(t.begin(), t.end());
}

TFontTableSource WithUnitsPerEm(const TFontTableSource& s, uint16_t unitsPerEm) {
    std::vector<uint8_t> head = TableOf(s, "head");
    // Big-endian: 16385 = 0x4001 becomes bytes 0x40 then 0x01.
    head[platform::HeadTable::unitsPerEm] = uint8_t(unitsPerEm >> 8);
    head[platform::HeadTable::unitsPerEm + 1] = uint8_t(unitsPerEm & 0xFF);
    return Replacing(s, SfntTag("head"), head);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, TTFDataErrors,
    testing::Values(
        ErrorCase{"NoCmap", [](auto& s) { return Drop(s, "cmap"); }, false, kNoData, true},
        ErrorCase{"NoHhea", [](auto& s) { return Drop(s, "hhea"); }, false, kNoData, true},
        ErrorCase{"NoGlyf", [](auto& s) { return Drop(s, "glyf"); }, true, kNoData, true},
        ErrorCase{"NoLoca", [](auto& s) { return Drop(s, "loca"); }, true, kNoData, true},
        ErrorCase{"MacintoshCmapOnly",
                  [](auto& s) {
                      // Only a Macintosh (1, 0) record, with no Windows record at all.
                      return Replacing(s, kCmap, CmapTable({{1, 0, Format0()}}));
                  },
                  false, kFormat, true},
        ErrorCase{"WindowsCmapNotFormat4",
                  [](auto& s) {
                      // The Windows record is present, but its subtable is format 0, not format 4.
                      return Replacing(s, kCmap, CmapTable({{3, 1, Format0()}}));
                  },
                  false, kFormat, true},
        ErrorCase{"CmapOffsetBeyondTable",
                  [](auto& s) {
                      // Version 0, one record (3, 1), whose 32-bit offset 0x00001000 = 4096 lies
                      // far past this 12-byte table.
                      return Replacing(s, kCmap, {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0x10, 0});
                  },
                  false, kFormat, true},
        ErrorCase{"TwoMappedCodes",
                  [](auto& s) {
                      // A single segment mapping U+0041 → 3 and U+0042 → 4, plus the terminator.
                      return Replacing(s, kCmap, CmapTable({{3, 1, Format4({{0x41, 0x42, -62}})}}));
                  },
                  false, kFormat, true},
        ErrorCase{"OverlappingSegments",
                  [](auto& s) {
                      // Three identical segments, each covering codes 0 to 0xFFF0 with idDelta 0.
                      return Replacing(
                          s, kCmap,
                          CmapTable(
                              {{3, 1, Format4({{0, 0xFFF0, 0}, {0, 0xFFF0, 0}, {0, 0xFFF0, 0}})}}));
                  },
                  false, kFormat, true},
        ErrorCase{"CmapCutInsideSegments",
                  [](auto& s) {
                      std::vector<uint8_t> cmap = TableOf(s, "cmap");
                      // Cutting the table to 40 bytes leaves the segment arrays short. Only part
                      // of the message is checked, since it names the table.
                      cmap.resize(40);
                      return Replacing(s, kCmap, cmap);
                  },
                  false, "table 'cmap'", false},
        ErrorCase{"HeadCutShort",
                  [](auto& s) {
                      std::vector<uint8_t> head = TableOf(s, "head");
                      head.resize(20);
                      return Replacing(s, SfntTag("head"), head);
                  },
                  false, kFormat, true},
        ErrorCase{"UnitsPerEmZero", [](auto& s) { return WithUnitsPerEm(s, 0); }, false, kFormat,
                  true},
        // Usable is 16..16384, as for the metrics the platform reports.
        ErrorCase{"UnitsPerEmFifteen", [](auto& s) { return WithUnitsPerEm(s, 15); }, false,
                  kFormat, true},
        ErrorCase{"UnitsPerEm16385", [](auto& s) { return WithUnitsPerEm(s, 16385); }, false,
                  kFormat, true},
        ErrorCase{"LocaShorterThanGlyphCount",
                  [](auto& s) {
                      // A loca of just four bytes, too few entries for the face's glyphs. The
                      // failure comes only at write.
                      return Replacing(s, SfntTag("loca"), {0, 0, 0, 13});
                  },
                  true, kFormat, true}),
    [](const testing::TestParamInfo<ErrorCase>& p) { return p.param.Name; });

// A composite whose component list runs past its outline is reported, not followed.
TEST(TTFDataErrorsGlyf, CutComponentListIsAReadError) {
    FontFile file = LoadGenerated("test2048.ttf");
    const TFontTableSource source = file.Source();
    std::vector<uint8_t> glyf = TableOf(source, "glyf");
    std::vector<uint8_t> loca = TableOf(source, "loca");
    // Agrave (glyph 7) claims more components after its last one.
    const size_t agrave = size_t(loca[14] << 8 | loca[15]) * 2;
    // 10 bytes of glyph header, then grave's flags and glyph index (4), its word arguments (4) and
    // its 2x2 transform (8). That puts A's flags at byte 26.
    const size_t second = 10 + 4 + 4 + 8;  // after grave: word arguments, 2x2 transform
    // 0x20 is the composite MORE_COMPONENTS flag, so the last component claims another one that
    // would be read past the glyph's end.
    glyf[agrave + second + 1] |= 0x20;     // low byte of A's flags
    TTTFData font(Replacing(source, SfntTag("glyf"), glyf), false);
    font.UseChar(0xC0);
    std::string program;
    try {
        font.WriteSubset(program);
        FAIL() << "no error";
    } catch (const platform::EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("table 'glyf'"), std::string::npos) << e.what();
    }
}

}  // namespace

// Faces asked for by name go through the system's font services.
namespace {

TEST(TTFDataSystem, ReadsTheFaceTheSystemSelects) {
    // The system's font services pick the file and face index for the family, and the by-file
    // object reads exactly that face.
    const std::optional<platform::FontFace> face = platform::SelectFace("DejaVu Sans", 0);
    ASSERT_TRUE(face.has_value());
    FontFile file = LoadInstalled(face->File, uint32_t(face->Index));
    TTTFData byFile(file.Source(), false);
    TTTFData byName("DejaVu Sans", 0);
    EXPECT_FALSE(byName.FixedPitch);
    ASSERT_EQ(byName.CodeMap().size(), byFile.CodeMap().size());
    // Codes from Latin, Latin-1, Greek and the euro sign, so both objects are compared beyond
    // ASCII.
    for (uint16_t code : std::initializer_list<uint16_t>{0x41, 0xE9, 0x3A9, 0x20AC}) {
        EXPECT_EQ(byName.UseChar(code), byFile.UseChar(code));
        EXPECT_EQ(byName.GetCharWidth(code), byFile.GetCharWidth(code));
    }
    std::string a, b;
    byName.WriteSubset(a);
    byFile.WriteSubset(b);
    // Both programs must be byte-identical, so loading by name adds nothing to the data.
    EXPECT_EQ(a, b);

    // The pitch flag read from a monospaced family must be set.
    EXPECT_TRUE(TTTFData("Liberation Mono", 0).FixedPitch);
}

TEST(TTFDataSystem, MissingFaceCannotBeRead) {
    try {
        TTTFData font("No Such Face Anywhere", 0);
        FAIL() << "created";
    } catch (const std::runtime_error& e) {
        // A family the system cannot find raises the same message as a missing table.
        EXPECT_STREQ(e.what(), "Cannot recieve data from font");
    }
}

}  // namespace
