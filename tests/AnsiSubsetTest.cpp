// The single-byte font program: which glyphs are kept, how they are renumbered, the new
// cmap, hmtx and loca, and the fixed tables. fontTools and FreeType read every program.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "FontTestSupport.h"
#include "fuzz/FuzzEntries.h"
#include "pdf/fonts/pdfttf.h"
#include "platform/BinaryReader.h"
#include "platform/Fonts.h"

using namespace fonttest;
using platform::SfntTag;

namespace {

// Views the string's bytes without copying, so the string must outlive the span; it is used to
// hand generated programs to the font readers.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Builds the program for the given codes by passing their count and a pointer to SubsetAnsiFont.
// Output is appended to a fresh string, so a call that writes nothing returns an empty string.
std::string Subset(const TFontTableSource& source, std::vector<uint16_t> codes,
                   const std::string& name = "Test") {
    std::string program;
    SubsetAnsiFont(source, name, 0, program, uint16_t(codes.size()), codes.data());
    return program;
}

// Without glyph-0 entries, which fontTools lists for every unmapped byte of format 0.
std::map<uint32_t, uint32_t> Mapped(const std::map<uint32_t, uint32_t>& m) {
    std::map<uint32_t, uint32_t> out;
    for (const auto& [code, glyph] : m)
        if (glyph != 0) out[code] = glyph;
    return out;
}

// Reads the big-endian 16-bit value at byte 282 + 6 of the program's cmap and halves it; the
// result is compared with SubsetCase::Segments. It returns -1 when the program has no cmap.
int SegCount(const std::string& program) {
    platform::FontBytes cmap;
    if (!SfntTableSource(Bytes(program))(SfntTag("cmap"), cmap)) return -1;
    return platform::BEReader(cmap).U16At(282 + 6) / 2;
}

// ---------------------------------------------------------------------------------------
// Glyph selection in the generated face, whose glyphs are:
//   0 .notdef  1 space  2 quotedbl  3 A  4 B  5 C  6 grave (U+0300 only)
//   7 Agrave = grave (2x2) + A  8 Euro (U+0080 first, then U+20AC)  9 ydieresis
//   10 uni4E00  11 Aacute = Agrave + grave  12 t1  13 t2  14 t3  15 exclam (U+0021)
// with numberOfHMetrics 13.

struct SubsetCase {
    // Used both as the gtest case name and by PrintTo, so each value must be a unique identifier.
    const char* Name;
    std::vector<uint16_t> Codes;
    std::vector<uint32_t> Kept;                            // face glyphs that become ids 3, 4, …
    std::map<uint32_t, uint32_t> Cmap;                     // (3,1): code -> new id
    int Segments;                                          // of the format 4 subtable
    std::map<uint32_t, std::vector<uint32_t>> Components;  // new id -> component ids
};

// gtest finds this overload and prints only the case name instead of dumping the whole struct.
void PrintTo(const SubsetCase& c, std::ostream* os) { *os << c.Name; }

class AnsiSubset : public testing::TestWithParam<SubsetCase> {};

TEST_P(AnsiSubset, KeepsRenumbersAndMapsTheUsedGlyphs) {
    // Segment counts include the closing 0xFFFF segment. For example, codes 32, 34 and 65 map to
    // ids 2, 3 and 4, which gives three one-code segments plus the closing one, 4 in all.
    const SubsetCase& c = GetParam();
    FontFile file = LoadGenerated("test2048.ttf");
    const std::string program = Subset(file.Source(), c.Codes);

    // Passing the face and codes lets the "ansi" check compare the program against them.
    const ProgramReport report = CheckProgram("ansi", program, &file, c.Codes);
    ASSERT_EQ(report.Status, 0) << report.Output.substr(0, 4000);
    // New ids 0, 1 and 2 come before the kept glyphs, so the count is the number of kept glyphs
    // plus three.
    EXPECT_EQ(report.NumGlyphs, int(c.Kept.size() + 3));
    EXPECT_EQ(Mapped(report.Cmap.at({3, 1})), c.Cmap);
    // The (1,0) subtable must hold exactly the (3,1) entries whose code is below 256.
    std::map<uint32_t, uint32_t> bytes;  // every expected code here is its own 1252 byte
    for (const auto& [code, glyph] : c.Cmap)
        if (code < 256) bytes[code] = glyph;
    EXPECT_EQ(Mapped(report.Cmap.at({1, 0})), bytes);
    EXPECT_EQ(SegCount(program), c.Segments);
    // Component ids are the new ids. In CompositeKeepsItsComponents, face grave 6 and A 3 become 5
    // and 4.
    for (const auto& [id, components] : c.Components)
        EXPECT_EQ(report.Glyphs.at(id).Components, components) << "glyph " << id;

    // Ids 0..2 are empty; id 2 carries the face's long metric 1 (the space).
    FTFace original(file.Bytes, 0);
    // Both faces are opened through FreeType, so the drawing comparison below does not rest on the
    // program's own report.
    FTFace subset(Bytes(program), 0);
    ASSERT_EQ(subset.OpenError(), 0);
    for (uint32_t id = 0; id < 3; ++id) EXPECT_EQ(report.Glyphs.at(id).Points, 0);
    // Only id 2 has an advance, taken from the face's space.
    EXPECT_EQ(report.Glyphs.at(2).Advance, 512);
    EXPECT_EQ(report.Glyphs.at(0).Advance, 0);
    // Each kept glyph draws as in the face (composites through their renumbered
    // components) with the face's advance.
    for (size_t k = 0; k < c.Kept.size(); ++k) {
        // The k-th kept face glyph must have become new id k + 3, in the order of Kept.
        const FTGlyph ours = subset.Load(uint32_t(k + 3));
        EXPECT_EQ(ours.Error, 0);
        EXPECT_EQ(ours, original.Load(c.Kept[k])) << "id " << k + 3;
    }
}

// Kept lists glyphs in face order, not code order. In SingleLowCodeComesBeforeTheQuotationMark,
// quotedbl (face 2) becomes id 3 and exclam (face 15) becomes id 4, so 34→3 and 33→4. A single
// usable code also pulls in quotedbl, while two codes add nothing. 0xA0 does not count as a second
// code, and 0x5000 is missing from the face. Kept composites also get codes of their own: Agrave
// appears at 192 although only 0xC1 was asked for.
INSTANTIATE_TEST_SUITE_P(
    Codes, AnsiSubset,
    testing::Values(
        SubsetCase{
            "SingleCodeGetsTheQuotationMark", {0x41}, {2, 3}, {{32, 2}, {34, 3}, {65, 4}}, 4, {}},
        SubsetCase{"AdjacentCodesAndGlyphsShareASegment",
                   {0x41, 0x42, 0x43},
                   {3, 4, 5},
                   {{32, 2}, {65, 3}, {66, 4}, {67, 5}},
                   3,
                   {}},
        SubsetCase{
            "TwoCodesGetNothingAdded", {0x41, 0x42}, {3, 4}, {{32, 2}, {65, 3}, {66, 4}}, 3, {}},
        SubsetCase{"NoBreakSpaceSecondGetsTheQuotationMark",
                   {0x41, 0xA0},
                   {2, 3},
                   {{32, 2}, {34, 3}, {65, 4}},
                   4,
                   {}},
        SubsetCase{"CompositeKeepsItsComponents",
                   {0xC0},
                   {2, 3, 6, 7},
                   {{32, 2}, {34, 3}, {65, 4}, {192, 6}},
                   5,
                   {{6, {5, 4}}}},
        // 192 and 193 are adjacent codes on new ids 6 and 7, but not adjacent glyphs of
        // the face: two segments.
        SubsetCase{"NestedComposite",
                   {0xC1},
                   {2, 3, 6, 7, 11},
                   {{32, 2}, {34, 3}, {65, 4}, {192, 6}, {193, 7}},
                   6,
                   {{6, {5, 4}}, {7, {6, 5}}}},
        // The Euro glyph is reached first through U+0080, which has no 1252 byte.
        SubsetCase{"GlyphWithoutAByteKeepsItsOutlineButNoCode",
                   {0x20AC},
                   {2, 8},
                   {{32, 2}, {34, 3}},
                   3,
                   {}},
        SubsetCase{"GlyphsBeyondNumberOfHMetrics",
                   {0x61, 0x62, 0x63},
                   {12, 13, 14},
                   {{32, 2}, {97, 3}, {98, 4}, {99, 5}},
                   3,
                   {}},
        SubsetCase{"SingleLowCodeComesBeforeTheQuotationMark",
                   {0x21},
                   {2, 15},
                   {{32, 2}, {33, 4}, {34, 3}},
                   4,
                   {}},
        SubsetCase{"CodeOutsideTheFaceIsDropped", {0x41, 0x5000}, {3}, {{32, 2}, {65, 3}}, 3, {}}),
    [](const testing::TestParamInfo<SubsetCase>& p) { return p.param.Name; });

// The "dump" check takes no face, so it reports only what the program itself holds.
TEST(AnsiSubsetMetrics, KeptGlyphsTakeTheirAdvanceAndSideBearingFromTheFace) {
    FontFile file = LoadGenerated("test2048.ttf");
    const std::string program = Subset(file.Source(), {0x61, 0x62, 0x63});
    const ProgramReport report = CheckProgram("dump", program);
    ASSERT_EQ(report.Status, 0) << report.Output.substr(0, 4000);
    // Three fixed ids plus t1, t2 and t3.
    ASSERT_EQ(report.Glyphs.size(), 6u);
    // t1 is the last long metric; t2 and t3 lie beyond numberOfHMetrics and have their
    // own side bearings.
    const std::pair<int, int> expected[] = {{0, 0},    {0, 0},    {512, 0},
                                            {900, 30}, {900, 50}, {900, 70}};
    // The advance of 900 carries from t1, the last long metric, to t2 and t3. Their side bearings
    // of 50 and 70 must still come from the face's extra side-bearing array.
    for (size_t id = 0; id < 6; ++id) {
        EXPECT_EQ(report.Glyphs[id].Advance, expected[id].first) << "id " << id;
        EXPECT_EQ(report.Glyphs[id].Lsb, expected[id].second) << "id " << id;
    }
}

// ---------------------------------------------------------------------------------------
// Tables

class AnsiSubsetTables : public testing::TestWithParam<TablesCase> {};

TEST_P(AnsiSubsetTables, AreSortedUnpaddedAndCountedInTheDirectory) {
    const TablesCase& c = GetParam();
    FontFile file = LoadGenerated("test2048.ttf");
    // Dropping hinting tables from the face must drop them from the program as well; the other
    // tables stay and keep tag order.
    const std::string program = Subset(Without(file.Source(), c.Dropped), {0x41, 0x42});
    EXPECT_EQ(CheckFontDirectory(Bytes(program), false), "");
    ExpectDirectory(program, c);
}

// The last four values agree with the sfnt directory search fields for 12, 11 and 9 tables.
// searchRange is 128 and entrySelector is 3 in every case, and rangeShift is tables × 16 − 128,
// for example 12 × 16 − 128 = 64.
INSTANTIATE_TEST_SUITE_P(
    Hinting, AnsiSubsetTables,
    testing::Values(TablesCase{{},
                               {"cmap", "cvt_", "fpgm", "glyf", "head", "hhea", "hmtx", "loca",
                                "maxp", "name", "post", "prep"},
                               12,
                               128,
                               3,
                               64},
                    TablesCase{{SfntTag("fpgm")},
                               {"cmap", "cvt_", "glyf", "head", "hhea", "hmtx", "loca", "maxp",
                                "name", "post", "prep"},
                               11,
                               128,
                               3,
                               48},
                    TablesCase{
                        {SfntTag("cvt "), SfntTag("fpgm"), SfntTag("prep")},
                        {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"},
                        9,
                        128,
                        3,
                        16}));

TEST(AnsiSubsetTables, NameAndPostAreFixed) {
    FontFile file = LoadGenerated("test2048.ttf");
    // Name and post contents do not depend on the face.
    const ProgramReport report = CheckProgram("dump", Subset(file.Source(), {0x41}));
    ASSERT_EQ(report.Status, 0) << report.Output.substr(0, 4000);
    // The platform 1 record 3 ends in sixteen NUL bytes while its platform 3 counterpart does not.
    // Both sides are compared as multisets, so record order is not checked.
    const std::vector<std::string> expected = {
        "1 0 0 1 'Arial'",
        "1 0 0 2 'Regular'",
        "1 0 0 4 'Arial'",
        "1 0 0 6 'ArialMT'",
        "1 0 0 3 'Vellary: Arial\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
        "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00'",
        "3 1 1033 1 'Arial'",
        "3 1 1033 2 'Regular'",
        "3 1 1033 4 'Arial'",
        "3 1 1033 6 'ArialMT'",
        "3 1 1033 3 'Vellary: Arial'"};
    EXPECT_EQ(std::multiset<std::string>(report.Names.begin(), report.Names.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(report.Post, "-217 150 0");
}

// A long-loca face may hold outlines of odd length; the short loca of the program can only
// point at even offsets, so the outline after an odd one must not shift.
TEST(AnsiSubsetLoca, OddOutlineIsPaddedForTheShortLoca) {
    FontFile file = LoadGenerated("test2048.ttf");
    const TFontTableSource source = file.Source();
    // Copies one table out of the generated face so that it can be rebuilt.
    auto table = [&](const char(&tag)[5]) {
        platform::FontBytes t;
        source(SfntTag(tag), t);
        return std::vector<uint8_t>(t.begin(), t.end());
    };
    const std::vector<uint8_t> glyf = table("glyf"), loca = table("loca");
    std::vector<uint8_t> head = table("head");
    // The generated face uses a short loca, which stores offsets halved. Each entry is therefore
    // doubled, and the entry count minus one is the glyph count.
    platform::BEReader shortLoca(loca);
    std::vector<uint8_t> oddGlyf;
    std::string longLoca;
    // Each glyph's outline is copied unchanged, and its start is recorded in a 32-bit loca. The
    // extra byte after glyph 3 (A) makes the start of glyph 4 (B) odd.
    for (size_t g = 0; g + 1 < loca.size() / 2; ++g) {
        platform::PutU32BE(longLoca, uint32_t(oddGlyf.size()));
        const size_t from = shortLoca.U16At(2 * g) * 2u, to = shortLoca.U16At(2 * g + 2) * 2u;
        oddGlyf.insert(oddGlyf.end(), glyf.begin() + from, glyf.begin() + to);
        if (g == 3) oddGlyf.push_back(0xAB);  // A gets a stray trailing byte
    }
    // The closing loca entry marks the end of the last outline.
    platform::PutU32BE(longLoca, uint32_t(oddGlyf.size()));
    // The low byte of the head field at offset 50 is set to 1, which marks the face as using the
    // long loca just built.
    head[51] = 1;
    const TFontTableSource odd =
        Replacing(Replacing(Replacing(source, SfntTag("glyf"), oddGlyf), SfntTag("loca"),
                            std::vector<uint8_t>(longLoca.begin(), longLoca.end())),
                  SfntTag("head"), head);

    // The subset keeps A and B as ids 3 and 4, which are the same ids they have in the face, so
    // the two faces can be compared id for id.
    const std::string program = Subset(odd, {0x41, 0x42});
    FTFace original(file.Bytes, 0);
    FTFace subset(Bytes(program), 0);
    ASSERT_EQ(subset.OpenError(), 0);
    EXPECT_EQ(subset.Load(3), original.Load(3));  // A
    EXPECT_EQ(subset.Load(4), original.Load(4));  // B, right after the odd A
    EXPECT_EQ(CheckProgram("ansi", program, &file, {0x41, 0x42}).Status, 0);
}

// The mixed-case name shows that the face-name match ignores letter case. The whole face is
// appended after the stream's existing contents instead of being subset.
TEST(AnsiSubsetEntry, MarlettIsCopiedWholeAndNoCodesWriteNothing) {
    FontFile file = LoadGenerated("test256.ttf");
    std::string stream = "before";
    const uint16_t codes[] = {0x41};
    SubsetAnsiFont(file.Source(), "mArLeTt", 0, stream, 1, codes);
    EXPECT_EQ(stream, "before" + std::string(file.Bytes.begin(), file.Bytes.end()));

    std::string empty;
    // With a count of zero, nothing is written even for the name that is otherwise copied whole.
    SubsetAnsiFont(file.Source(), "Test", 0, empty, 0, codes);
    SubsetAnsiFont(file.Source(), "Marlett", 0, empty, 0, codes);
    EXPECT_EQ(empty, "");
}

// ---------------------------------------------------------------------------------------
// Damaged faces

struct AnsiErrorCase {
    const char* Name;
    // Takes the intact face's table source and returns a damaged one.
    std::function<TFontTableSource(const TFontTableSource&)> Damage;
    const char* Message;
};

void PrintTo(const AnsiErrorCase& c, std::ostream* os) { *os << c.Name; }

class AnsiSubsetErrors : public testing::TestWithParam<AnsiErrorCase> {};

TEST_P(AnsiSubsetErrors, RaiseTheMessage) {
    FontFile file = LoadGenerated("test2048.ttf");
    // Subsetting must throw std::runtime_error, and the message must match exactly.
    try {
        Subset(GetParam().Damage(file.Source()), {0x41, 0x42});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, AnsiSubsetErrors,
    testing::Values(
        AnsiErrorCase{"NoName", [](auto& s) { return Without(s, {SfntTag("name")}); },
                      "Cannot recieve data from font"},
        AnsiErrorCase{"NoPost", [](auto& s) { return Without(s, {SfntTag("post")}); },
                      "Cannot recieve data from font"},
        AnsiErrorCase{"NoHmtx", [](auto& s) { return Without(s, {SfntTag("hmtx")}); },
                      "Cannot recieve data from font"},
        AnsiErrorCase{
            "CmapOffsetBeyondTable",
            [](auto& s) {
                // A whole replacement cmap is given as raw bytes; this one must be rejected with
                // "Offset Error".
                return Replacing(s, SfntTag("cmap"), {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0x10, 0});
            },
            "Offset Error"},
        AnsiErrorCase{
            "NoWindowsCmap",
            [](auto& s) {
                // This replacement cmap must be rejected as an unknown format.
                return Replacing(s, SfntTag("cmap"), {0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 12});
            },
            "Incorrect or unknown font format"}),
    [](const testing::TestParamInfo<AnsiErrorCase>& p) { return p.param.Name; });

// ---------------------------------------------------------------------------------------
// Installed faces

struct InstalledAnsiCase {
    const char* Path;
    uint32_t Face;
};

void PrintTo(const InstalledAnsiCase& c, std::ostream* os) { *os << c.Path << " #" << c.Face; }

class AnsiSubsetInstalled : public testing::TestWithParam<InstalledAnsiCase> {};

TEST_P(AnsiSubsetInstalled, ProgramDrawsTheUsedCodesLikeTheFace) {
    FontFile file = LoadInstalled(GetParam().Path, GetParam().Face);
    // A missing font fails the test and names the path, rather than skipping.
    ASSERT_FALSE(file.Bytes.empty()) << "font not installed: " << file.Path;
    std::set<uint16_t> used;
    // The text mixes ASCII letters with accented letters, the euro sign and curly quotation marks,
    // so the program must handle codes outside ASCII.
    for (char16_t c :
         std::u16string(u"The quick brown fox, \u00e9\u00fc\u00c7 \u20ac \u201cok\u201d"))
        used.insert(uint16_t(c));
    const std::vector<uint16_t> codes(used.begin(), used.end());
    const std::string program = Subset(file.Source(), codes);

    const ProgramReport report = CheckProgram("ansi", program, &file, codes);
    EXPECT_EQ(report.Status, 0) << report.Output.substr(0, 4000);
    FTFace original(file.Bytes, file.Face);
    FTFace subset(Bytes(program), 0);
    ASSERT_EQ(subset.OpenError(), 0);
    for (uint16_t code : codes) {
        const uint32_t glyph = original.CharIndex(code);
        // Controls, the space and codes the face cannot map are skipped, since no drawn glyph is
        // expected for them.
        if (code <= 32 || glyph == 0) continue;
        const uint32_t ours = subset.CharIndex(code);
        ASSERT_NE(ours, 0u) << "code " << code;
        EXPECT_EQ(subset.Load(ours), original.Load(glyph)) << "code " << code;
        // A hinted load must also succeed, so the hinting tables kept in the program still run on
        // the renumbered glyphs.
        EXPECT_EQ(subset.LoadHinted(ours), 0) << "code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, AnsiSubsetInstalled,
    testing::Values(InstalledAnsiCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
                    InstalledAnsiCase{
                        "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", 0},
                    InstalledAnsiCase{"/usr/share/fonts/truetype/arphic/uming.ttc", 0},
                    InstalledAnsiCase{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0}));

}  // namespace

namespace {

// Subsetting by family name must pick the same file and face index that the system selection
// reports.
TEST(AnsiSubsetSystem, ReadsTheFaceTheSystemSelects) {
    const std::optional<platform::FontFace> face = platform::SelectFace("DejaVu Sans", 0);
    ASSERT_TRUE(face.has_value());
    FontFile file = LoadInstalled(face->File, uint32_t(face->Index));
    const uint16_t codes[] = {0x41, 0x42, 0xE9};
    std::string byName;
    SubsetAnsiFont("DejaVu Sans", 0, byName, 3, codes);
    // The output is compared byte for byte with subsetting that face's tables directly.
    EXPECT_EQ(byName, Subset(file.Source(), {0x41, 0x42, 0xE9}));
}

}  // namespace
