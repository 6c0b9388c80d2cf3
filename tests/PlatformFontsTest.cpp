// The platform font services: family look-up with substitutes and the retry order of
// the font enumeration, metrics and widths at a 1000-unit em (checked against fontTools),
// table data, character-set coverage, application fonts, and damaged font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "FontTestSupport.h"
#include "TestUtil.h"
#include "fuzz/FuzzSfnt.h"
#include "platform/BinaryReader.h"
#include "platform/CodePages.h"
#include "platform/FontFile.h"
#include "platform/Fonts.h"
#include "platform/Sfnt.h"

using namespace platform;

namespace {

// The interpreter that runs the fontTools scripts whose output the font services are checked
// against.
const char* const kPython = "/usr/bin/python3";

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    return Bytes(testutil::ReadFile(p));
}

// fontTools' raw bytes of one table of a font file, written to `out`.
std::vector<uint8_t> FontToolsTable(const std::filesystem::path& font, int faceIndex,
                                    const std::string& tag, const std::filesystem::path& out) {
    // The script takes the font file, face index, table tag and output path from argv; f.reader
    // gives the table's raw bytes as stored in the file, not recompiled, so the comparison is byte
    // for byte.
    std::string code =
        "import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1], "
        "fontNumber=int(sys.argv[2]), "
        "lazy=True); open(sys.argv[4], 'wb').write(f.reader[sys.argv[3]])";
    testutil::CommandResult r = testutil::Run(
        {kPython, "-c", code, font.string(), std::to_string(faceIndex), tag, out.string()});
    // A failing script, for example one without fontTools, fails the test here, but the function
    // still returns whatever the output file holds.
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadBytes(out);
}

// A minimal sfnt header: version, numTables and zeroed search fields.
std::string SfntHeader(uint16_t numTables) {
    // The 12-byte offset table: version 0x00010000, numTables, then searchRange, entrySelector and
    // rangeShift, all zero; the parser is expected to cope with them zeroed.
    std::string s;
    PutU32BE(s, 0x00010000);
    PutU16BE(s, numTables);
    PutU16BE(s, 0);
    PutU16BE(s, 0);
    PutU16BE(s, 0);
    return s;
}

// One 16-byte directory record: tag, checksum (always 0 here), offset and length, each big-endian.
void PutRecord(std::string& s, const char (&tag)[5], uint32_t offset, uint32_t length) {
    PutU32BE(s, SfntTag(tag));
    PutU32BE(s, 0);
    PutU32BE(s, offset);
    PutU32BE(s, length);
}

}  // namespace

// ----------------------------------------------------------------------------------------
// Family look-up

TEST(PlatformFonts, SubstitutesTableIsShippedAndFound) {
    std::string file = FontSubstitutesFile();
    ASSERT_FALSE(file.empty());
    // The shipped table is found by name on its own, without any environment setting.
    EXPECT_EQ(std::filesystem::path(file).filename(), "fontsubst.conf");
    const std::pair<const char*, const char*> cases[] = {
        {"宋体", "AR PL UMing CN"},
        {"simsun", "AR PL UMing CN"},  // ASCII case does not matter
        {"新宋体", "AR PL UMing CN"},
        {"黑体", "WenQuanYi Micro Hei"},
        {"SimHei", "WenQuanYi Micro Hei"},
        {"微软雅黑", "WenQuanYi Micro Hei"},
        {"楷体", "AR PL UKai CN"},
        {"ARIAL", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"No Such Face", ""},
    };
    // Lookup ignores ASCII case, and an unknown name gives an empty string rather than a fallback.
    for (const auto& [asked, substitute] : cases)
        EXPECT_EQ(FontSubstitute(asked), substitute) << asked;
}

// A family asked for settles to the name and style the system has: through the
// substitutes table, its localized names, its own spelling and the styles it offers.
struct FamilyCase {
    // The family name and style passed in; FindSystemFont rewrites both in place.
    const char* Asked;
    uint8_t Style;
    const char* Name;  // as handed back
    uint8_t SettledStyle;
};
class PlatformFamilies : public testing::TestWithParam<FamilyCase> {};

TEST_P(PlatformFamilies, SettleToTheSystemsNameAndStyle) {
    const FamilyCase& c = GetParam();
    std::string name = c.Asked;
    uint8_t style = c.Style;
    // FindSystemFont takes name and style by reference and, on success, leaves in them the
    // spelling and style the system has.
    ASSERT_TRUE(FindSystemFont(name, style));
    EXPECT_EQ(name, c.Name);
    EXPECT_EQ(style, c.SettledStyle);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, PlatformFamilies,
    testing::Values(
        FamilyCase{"宋体", 0, "AR PL UMing CN", 0}, FamilyCase{"SimSun", 0, "AR PL UMing CN", 0},
        FamilyCase{"黑体", 0, "WenQuanYi Micro Hei", 0},
        // The Chinese family name fontconfig knows for the face matches it too, and is the
        // spelling handed back.
        FamilyCase{"文泉驿微米黑", 0, "文泉驿微米黑", 0}, FamilyCase{"楷体", 0, "AR PL UKai CN", 0},
        FamilyCase{"liberation serif", 0, "Liberation Serif", 0},
        FamilyCase{"Times New Roman", fsBold, "Liberation Serif", fsBold},
        FamilyCase{"Liberation Serif", fsBold | fsItalic, "Liberation Serif", fsBold | fsItalic},
        // A regular-only family settles to regular; other bits are left alone.
        FamilyCase{"AR PL UMing CN", fsBold | fsItalic | fsUnderline, "AR PL UMing CN",
                   fsUnderline}));

// The face selected for a family and style: the file, the face of a collection, and the
// nominal face of a style where a family lists condensed or light faces beside it.
struct FaceCase {
    const char* Family;
    uint8_t Style;
    const char* File;
    int Index;
    bool Bold, Italic;
    // Compared only when not null, since some families resolve under another family string.
    const char* SelectedFamily;  // nullptr: not compared
};
class PlatformFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(PlatformFaces, SelectTheFileAndFace) {
    const FaceCase& c = GetParam();
    // An empty optional means no face; the assert stops the case before the face is dereferenced.
    std::optional<FontFace> face = SelectFace(c.Family, c.Style);
    ASSERT_TRUE(face);
    EXPECT_EQ(std::filesystem::path(face->File).filename(), c.File);
    EXPECT_EQ(face->Index, c.Index);
    EXPECT_EQ(face->Bold, c.Bold);
    EXPECT_EQ(face->Italic, c.Italic);
    if (c.SelectedFamily) {
        EXPECT_EQ(face->Family, c.SelectedFamily);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Selections, PlatformFaces,
    testing::Values(
        FaceCase{"宋体", 0, "uming.ttc", 0, false, false, "AR PL UMing CN"},
        FaceCase{"文泉驿微米黑", 0, "wqy-microhei.ttc", 0, false, false, nullptr},
        FaceCase{"Liberation Serif", fsBold | fsItalic, "LiberationSerif-BoldItalic.ttf", 0, true,
                 true, nullptr},
        FaceCase{"AR PL UMing CN", fsBold | fsItalic, "uming.ttc", 0, false, false, nullptr},
        FaceCase{"AR PL UMing TW", 0, "uming.ttc", 2, false, false, nullptr},
        // DejaVu Sans also lists its condensed and extra-light faces under the family name.
        FaceCase{"DejaVu Sans", 0, "DejaVuSans.ttf", 0, false, false, nullptr},
        FaceCase{"DejaVu Sans", fsBold, "DejaVuSans-Bold.ttf", 0, true, false, nullptr},
        FaceCase{"DejaVu Sans", fsBold | fsItalic, "DejaVuSans-BoldOblique.ttf", 0, true, true,
                 nullptr}));

TEST(PlatformFonts, RegularIsEnumeratedFirst) {
    // Liberation Serif has exactly four faces, and the first must be the regular one.
    std::vector<FontFace> faces = EnumTrueTypeFaces("Liberation Serif");
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_FALSE(faces[0].Bold);
    EXPECT_FALSE(faces[0].Italic);
}

TEST(PlatformFonts, NonexistentFamilyIsNotReplacedByAFallback) {
    std::string name = "Folimer Nonexistent Family";
    uint8_t style = fsBold;
    // A failed lookup leaves name and style as given, and every other service on the same name
    // fails too, so no fallback face is handed out silently.
    EXPECT_FALSE(FindSystemFont(name, style));
    EXPECT_EQ(name, "Folimer Nonexistent Family");
    EXPECT_EQ(style, fsBold);
    EXPECT_FALSE(SelectFace(name, 0));
    EXPECT_TRUE(EnumTrueTypeFaces(name).empty());
    FontBytes data;
    EXPECT_FALSE(GetFontData(name, 0, SfntTag("cmap"), data));
    TextMetrics tm;
    OutlineMetrics om;
    EXPECT_FALSE(GetFontMetrics(name, 0, tm, om));
    int32_t widths[256];
    EXPECT_FALSE(GetAnsiWidths(name, 0, widths));
    // Neither an empty name nor a generic alias that only fontconfig knows.
    name = "";
    // The empty name and the generic alias sans-serif must also fail.
    EXPECT_FALSE(FindSystemFont(name, style));
    name = "sans-serif";
    EXPECT_FALSE(FindSystemFont(name, style));
}

TEST(PlatformFonts, SubstitutesFileFromTheEnvironment) {
    auto dir = testutil::TempDir("fontsubst-env");
    // The file exercises the parser: a UTF-8 byte order mark, a comment, a blank line, whitespace
    // and CR LF around entries, a two-name cycle, a line without "=", an entry with an empty name,
    // and an override of a shipped name.
    testutil::WriteFile(dir / "subst.conf",
                        "\xEF\xBB\xBF# test table\n\n  Folimer Alias Face = Liberation Sans \r\n"
                        "Loop A=Loop B\nLoop B=Loop A\nbroken line\n=nothing\n"
                        "Courier New=DejaVu Sans Mono\n");
    // The variable names the extra table; ReloadFontSubstitutes is called after each change so
    // that the lookups below see the new table.
    setenv("FOLIMER_FONT_SUBSTITUTES", (dir / "subst.conf").c_str(), 1);
    ReloadFontSubstitutes();
    EXPECT_EQ(FontSubstitutesFile(), (dir / "subst.conf").string());
    std::string name = "FOLIMER ALIAS FACE";
    uint8_t style = fsItalic;
    // The key matches regardless of ASCII case, the style is kept, and the handed-back name is the
    // substitute with its whitespace trimmed.
    EXPECT_TRUE(FindSystemFont(name, style));
    EXPECT_EQ(name, "Liberation Sans");
    EXPECT_EQ(style, fsItalic);
    name = "Loop A";  // a substitute cycle ends without a face
    EXPECT_FALSE(FindSystemFont(name, style));
    // The file extends the shipped table: its names are still there, and a repeated name
    // takes the file's face.
    EXPECT_EQ(FontSubstitute("宋体"), "AR PL UMing CN");
    EXPECT_EQ(FontSubstitute("Arial"), "Liberation Sans");
    EXPECT_EQ(FontSubstitute("Courier New"), "DejaVu Sans Mono");

    // The variable is process-wide, so it is removed and the table reloaded; the shipped entries
    // come back and the file's entries are gone.
    unsetenv("FOLIMER_FONT_SUBSTITUTES");
    ReloadFontSubstitutes();
    EXPECT_EQ(FontSubstitute("宋体"), "AR PL UMing CN");
    EXPECT_EQ(FontSubstitute("Courier New"), "Liberation Mono");
    EXPECT_EQ(FontSubstitute("Folimer Alias Face"), "");
}

// ----------------------------------------------------------------------------------------
// Metrics and widths

TEST(PlatformFonts, DejaVuSansMetricsAndWidths) {
    TextMetrics tm;
    OutlineMetrics om;
    // Metrics come out in 1000 units per em, each rounded to the nearest integer.
    ASSERT_TRUE(GetFontMetrics("DejaVu Sans", 0, tm, om));
    // Values from fontTools: usWinAscent 1901, usWinDescent 483, sTypo 1556/-492, head box
    // -2090 -948 3673 2524 at 2048 units per em.
    EXPECT_EQ(tm.Ascent, 928);
    EXPECT_EQ(tm.Descent, 236);
    EXPECT_FALSE(tm.FixedPitch);
    EXPECT_TRUE(om.Valid);
    EXPECT_EQ(om.Ascent, 760);
    EXPECT_EQ(om.Descent, -240);
    EXPECT_EQ(om.BBoxLeft, -1021);
    EXPECT_EQ(om.BBoxBottom, -463);
    EXPECT_EQ(om.BBoxRight, 1793);
    EXPECT_EQ(om.BBoxTop, 1232);
    EXPECT_EQ(om.ItalicAngle, 0);

    int32_t widths[256];
    ASSERT_TRUE(GetAnsiWidths("DejaVu Sans", 0, widths));
    EXPECT_EQ(widths[0x41], 684);
    EXPECT_EQ(widths[0x20], 318);
    // Byte 0x80 maps to the euro sign in code page 1252, so its width is that glyph's width and
    // not glyph 0's.
    EXPECT_EQ(widths[0x80], 636);  // euro sign through the 1252 table
}

TEST(PlatformFonts, WidthsMatchFontToolsForEveryCode) {
    auto dir = testutil::TempDir("fonts-widths");
    // The script maps each byte through cp1252, takes bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which
    // cp1252 leaves undefined, as the same code point, falls back to glyph 0 where the cmap has no
    // entry, and rounds width * 1000 / unitsPerEm half away from zero.
    const char* code = R"PY(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); cmap = f.getBestCmap(); hmtx = f['hmtx']; upem = f['head'].unitsPerEm
order = f.getGlyphOrder(); out = []
for b in range(256):
    u = bytes([b]).decode('cp1252') if b not in (0x81, 0x8d, 0x8f, 0x90, 0x9d) else chr(b)
    g = cmap.get(ord(u), order[0])
    w = hmtx[g][0] * 1000 / upem
    out.append(str(int(w + 0.5) if w >= 0 else -int(-w + 0.5)))
open(sys.argv[2], 'w').write(' '.join(out))
)PY";
    testutil::WriteFile(dir / "widths.py", code);
    struct Case {
        const char* family;
        uint8_t style;
        const char* file;
    } cases[] = {{"DejaVu Sans", 0, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                 {"Liberation Serif", 3,
                  "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf"}};
    for (const Case& c : cases) {
        std::optional<FontFace> face = SelectFace(c.family, c.style);
        ASSERT_TRUE(face);
        // The face selected must be the very file the script reads, or the widths would be
        // compared against another font.
        ASSERT_EQ(face->File, c.file);
        auto r = testutil::Run(
            {kPython, (dir / "widths.py").string(), c.file, (dir / "w.txt").string()});
        ASSERT_EQ(r.status, 0) << r.output;
        std::istringstream expected(testutil::ReadFile(dir / "w.txt"));
        int32_t widths[256];
        ASSERT_TRUE(GetAnsiWidths(c.family, c.style, widths));
        for (int b = 0; b < 256; ++b) {
            int32_t want = 0;
            // Reads the 256 space-separated widths in byte order.
            expected >> want;
            EXPECT_EQ(widths[b], want) << c.family << " code " << b;
        }
    }
}

TEST(PlatformFonts, ItalicAngleInTenthsOfADegree) {
    TextMetrics tm;
    OutlineMetrics om;
    ASSERT_TRUE(GetFontMetrics("Liberation Serif", fsBold | fsItalic, tm, om));
    // -16.333 degrees gives -163 in tenths of a degree.
    EXPECT_EQ(om.ItalicAngle, -163);  // post.italicAngle -16.333
    EXPECT_EQ(tm.Ascent, 891);
    EXPECT_EQ(tm.Descent, 216);
}

TEST(PlatformFonts, LiberationMonoIsFixedPitch) {
    TextMetrics tm;
    OutlineMetrics om;
    ASSERT_TRUE(GetFontMetrics("Liberation Mono", 0, tm, om));
    EXPECT_TRUE(tm.FixedPitch);
    std::optional<FontFace> face = SelectFace("Courier New", 0);
    ASSERT_TRUE(face);
    // Courier New reaches Liberation Mono through the substitutes table, and every printable ASCII
    // code is 600 units wide.
    EXPECT_TRUE(face->FixedPitch);
    int32_t widths[256];
    ASSERT_TRUE(GetAnsiWidths("Courier New", 0, widths));
    for (int b = 32; b < 127; ++b) EXPECT_EQ(widths[b], 600) << b;
}

// Four threads run five rounds each of width and table lookups against a reference taken on the
// main thread; a count of failures is kept atomically, since the threads update it at the same
// time.
TEST(PlatformFonts, ConcurrentLookupsAgree) {
    int32_t reference[256];
    ASSERT_TRUE(GetAnsiWidths("宋体", 0, reference));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                int32_t widths[256];
                if (!GetAnsiWidths("宋体", 0, widths) ||
                    !std::equal(widths, widths + 256, reference))
                    ++failures;
                FontBytes head;
                // The head table of a TrueType font is 54 bytes long, so any other size shows a
                // wrong or damaged read.
                if (!GetFontData("Liberation Sans", fsBold, SfntTag("head"), head) ||
                    head.size() != 54)
                    ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

// ----------------------------------------------------------------------------------------
// Table data

TEST(PlatformFonts, CmapBytesMatchFontTools) {
    auto dir = testutil::TempDir("fonts-cmap");
    FontBytes ours;
    ASSERT_TRUE(GetFontData("DejaVu Sans", 0, SfntTag("cmap"), ours));
    std::vector<uint8_t> theirs = FontToolsTable("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                 0, "cmap", dir / "cmap.bin");
    ASSERT_FALSE(theirs.empty());
    // Our bytes of the cmap must equal the bytes stored in the file.
    EXPECT_TRUE(std::ranges::equal(ours, theirs));

    // A face of a collection: its own tables, by face index.
    std::optional<FontFace> face = SelectFace("AR PL UMing CN", 0);
    ASSERT_TRUE(face);
    ASSERT_TRUE(GetFontData("AR PL UMing CN", 0, SfntTag("name"), ours));
    theirs = FontToolsTable(face->File, face->Index, "name", dir / "name.bin");
    EXPECT_TRUE(std::ranges::equal(ours, theirs));
    face = SelectFace("AR PL UMing TW", 0);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->Index, 2);
    ASSERT_TRUE(GetFontData("AR PL UMing TW", 0, SfntTag("name"), ours));
    theirs = FontToolsTable(face->File, face->Index, "name", dir / "name2.bin");
    EXPECT_TRUE(std::ranges::equal(ours, theirs));
}

TEST(PlatformFonts, MissingTableAndWholeFile) {
    FontBytes data;
    // A table the face lacks gives false; tag 0 asks for the whole file, which for a single font
    // equals the file on disk.
    EXPECT_FALSE(GetFontData("DejaVu Sans", 0, SfntTag("CFF "), data));
    ASSERT_TRUE(GetFontData("DejaVu Sans", 0, 0, data));
    EXPECT_TRUE(
        std::ranges::equal(data, ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")));
}

TEST(PlatformFonts, WholeFileOfACollectionFaceIsAStandaloneFont) {
    FontBytes whole, cmap;
    // For a face of a collection, tag 0 gives a single font built from that face alone, not the
    // collection.
    ASSERT_TRUE(GetFontData("WenQuanYi Micro Hei", 0, 0, whole));
    ASSERT_TRUE(GetFontData("WenQuanYi Micro Hei", 0, SfntTag("cmap"), cmap));
    std::optional<SfntFace> face = SfntFace::Parse(whole.Span(), 0);
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->InCollection());
    EXPECT_EQ(SfntFaceCount(whole.Span()), 1);
    std::span<const uint8_t> table = face->Table(SfntTag("cmap"));
    EXPECT_TRUE(std::equal(table.begin(), table.end(), cmap.begin(), cmap.end()));
    EXPECT_TRUE(face->HasTrueTypeOutlines());
    // A whole font whose checkSumAdjustment is right sums to this value, as the sfnt format
    // requires.
    EXPECT_EQ(SfntChecksum(whole.Span()), 0xB1B0AFBAu);  // head.checkSumAdjustment recomputed
    // A table whose length is not a multiple of four sums as if padded with zeros.
    const std::vector<uint8_t> odd = {1, 2, 3, 4, 5, 6, 7};
    // Bytes are summed as big-endian 32-bit words with the tail padded with zeros: 7 bytes give
    // 0x01020304 + 0x05060700 = 0x06080A04, and 5 bytes give 0x01020304 + 0x05000000 = 0x06020304.
    const uint32_t sums[] = {0,          0x01000000, 0x01020000, 0x01020300,
                             0x01020304, 0x06020304, 0x06080304, 0x06080A04};
    for (size_t n = 0; n <= odd.size(); ++n)
        EXPECT_EQ(SfntChecksum(std::span(odd).first(n)), sums[n]) << n << " bytes";
}

// ----------------------------------------------------------------------------------------
// Character sets

TEST(PlatformFonts, CharsetFontForChinese) {
    // 134 is the character set whose face must hold the Chinese characters checked below through
    // its cmap.
    std::string family = FindCharsetFont(134);
    ASSERT_FALSE(family.empty());
    EXPECT_TRUE(TrueTypeFontExists(family, 134));
    // The face really has Chinese characters.
    FontBytes file;
    ASSERT_TRUE(GetFontData(family, 0, 0, file));
    std::optional<SfntFace> face = SfntFace::Parse(file.Span(), 0);
    ASSERT_TRUE(face);
    std::optional<SfntCmap> cmap = SfntCmap::Load(*face);
    ASSERT_TRUE(cmap);
    EXPECT_NE(cmap->Glyph(0x4E2D), 0u);  // 中
    EXPECT_NE(cmap->Glyph(0x6587), 0u);  // 文

    EXPECT_EQ(FindCharsetFont(1), family);  // the default charset is 134
    EXPECT_FALSE(FindCharsetFont(0).empty());
    EXPECT_FALSE(FindCharsetFont(204).empty());
    EXPECT_FALSE(FindCharsetFont(2).empty());
    // An unknown character set gives an empty name instead of a default face.
    EXPECT_EQ(FindCharsetFont(99), "");  // not a character set
}

TEST(PlatformFonts, TrueTypeFontExists) {
    EXPECT_FALSE(TrueTypeFontExists("", 0));
    EXPECT_TRUE(TrueTypeFontExists("Liberation Sans", 0));
    EXPECT_TRUE(TrueTypeFontExists("Liberation Sans", 204));
    // Liberation Sans covers 204 but not 134, so coverage is judged per character set and not by
    // the family existing.
    EXPECT_FALSE(TrueTypeFontExists("Liberation Sans", 134));
    EXPECT_TRUE(TrueTypeFontExists("宋体", 134));
    EXPECT_TRUE(TrueTypeFontExists("宋体", 1));
    EXPECT_TRUE(TrueTypeFontExists("AR PL UMing TW", 136));
    EXPECT_TRUE(TrueTypeFontExists("DejaVu Sans", 2));
    EXPECT_FALSE(TrueTypeFontExists("Folimer Nonexistent Family", 0));
}

// ----------------------------------------------------------------------------------------
// Application fonts

TEST(PlatformFonts, ApplicationFontsComeAndGo) {
    const std::filesystem::path dir = fonttest::GeneratedFontDir();
    ASSERT_FALSE(dir.empty());
    const std::filesystem::path ttf = dir / "FolimerTestSans.ttf", otf = dir / "FolimerTestCFF.otf";
    // The generated TrueType file has a glyf table and the CFF-flavoured one does not.
    EXPECT_TRUE(SfntFileHasGlyf(ttf, 0));
    EXPECT_FALSE(SfntFileHasGlyf(otf, 0));

    std::string name = "Folimer Test Sans";
    uint8_t style = 0;
    // The family is unknown until its file is registered.
    EXPECT_FALSE(FindSystemFont(name, style));

    ASSERT_TRUE(AddFontResource(ttf));
    ASSERT_TRUE(FindSystemFont(name, style));
    EXPECT_EQ(name, "Folimer Test Sans");
    TextMetrics tm;
    OutlineMetrics om;
    ASSERT_TRUE(GetFontMetrics(name, 0, tm, om));
    EXPECT_EQ(tm.Ascent, 900);
    EXPECT_EQ(tm.Descent, 250);
    EXPECT_EQ(om.Ascent, 800);
    EXPECT_EQ(om.Descent, -200);
    int32_t widths[256];
    ASSERT_TRUE(GetAnsiWidths(name, 0, widths));
    EXPECT_EQ(widths[0x41], 600);
    EXPECT_EQ(widths[0x20], 250);
    // Code 0x42 has no glyph in the generated font, so it takes glyph 0's advance of 500, as does
    // 0x80.
    EXPECT_EQ(widths[0x42], 500);  // no glyph: glyph 0's advance
    EXPECT_EQ(widths[0x80], 500);

    // CFF-flavoured OpenType is registered; it is no TrueType face, but its family name
    // finds it as a CFF face, which the PDF embeds as such.
    EXPECT_EQ(SfntFileOutlines(otf, 0), SfntOutlines::Cff);
    ASSERT_TRUE(AddFontResource(otf));
    std::string cffName = "Folimer Test CFF";
    EXPECT_TRUE(FindSystemFont(cffName, style));
    const std::optional<FontFace> cff = SelectFace(cffName, 0);
    ASSERT_TRUE(cff);
    EXPECT_TRUE(cff->Cff);
    EXPECT_EQ(cff->File, otf.string());
    EXPECT_TRUE(TrueTypeFontExists(cffName, 2));

    EXPECT_TRUE(RemoveFontResource(ttf));
    // Removing a file a second time fails, and after removal the family and its widths are gone.
    EXPECT_FALSE(RemoveFontResource(ttf));
    name = "Folimer Test Sans";
    EXPECT_FALSE(FindSystemFont(name, style));
    EXPECT_FALSE(GetAnsiWidths(name, 0, widths));
    EXPECT_TRUE(RemoveFontResource(otf));

    // The same file may come back.
    ASSERT_TRUE(AddFontResource(ttf));
    EXPECT_TRUE(FindSystemFont(name, style));
    EXPECT_TRUE(RemoveFontResource(ttf));
    // A file that does not exist is not registered.
    EXPECT_FALSE(AddFontResource((dir / "missing.ttf").string()));
}

// ----------------------------------------------------------------------------------------
// Damaged font files

namespace {

// A damaged table directory: the face is refused in memory and on disk, and the file is
// not taken as an application font.
struct DamagedDirectoryCase {
    const char* Name;
    std::string (*Build)();
    int Face;
};
void PrintTo(const DamagedDirectoryCase& c, std::ostream* os) { *os << c.Name; }

// Announces 10 records, so the directory needs 12 + 160 bytes, but the file holds only 2 records
// and 8 bytes of data, 52 bytes in all.
std::string TenRecordsAnnouncedTwoPresent() {
    std::string font = SfntHeader(10);
    PutRecord(font, "head", 44, 4);
    PutRecord(font, "glyf", 48, 4);
    font.append(8, '\0');
    return font;
}

// A collection whose second face's offset points outside the file.
std::string CollectionFaceBeyondTheEnd() {
    // A collection header of tag, version, font count 2, then the offsets 20 and 0x7FFFFFFF;
    // offset 20 is right after this 20-byte header, where an empty face follows, so face 0 is
    // sound and face 1 lies outside the file.
    std::string ttc;
    PutU32BE(ttc, SfntTag("ttcf"));
    PutU32BE(ttc, 0x00010000);
    PutU32BE(ttc, 2);
    PutU32BE(ttc, 20);
    PutU32BE(ttc, 0x7FFFFFFF);
    return ttc + SfntHeader(0);
}

}  // namespace

class PlatformDamagedDirectory : public testing::TestWithParam<DamagedDirectoryCase> {};

TEST_P(PlatformDamagedDirectory, IsRefused) {
    const DamagedDirectoryCase& c = GetParam();
    // Each damaged directory must be refused by the parser, by the file check, and when registered
    // as an application font.
    const std::string font = c.Build();
    EXPECT_FALSE(SfntFace::Parse(Bytes(font), c.Face));
    auto dir = testutil::TempDir("fonts-damaged-dir");
    const std::filesystem::path file = dir / (std::string(c.Name) + ".ttf");
    testutil::WriteFile(file, font);
    EXPECT_FALSE(SfntFileHasGlyf(file, c.Face));
    EXPECT_FALSE(AddFontResource(file));
}

INSTANTIATE_TEST_SUITE_P(
    Faces, PlatformDamagedDirectory,
    testing::Values(
        DamagedDirectoryCase{"TenRecordsAnnouncedTwoPresent", TenRecordsAnnouncedTwoPresent, 0},
        DamagedDirectoryCase{"CutInsideTheOffsetTable",
                             [] { return TenRecordsAnnouncedTwoPresent().substr(0, 7); }, 0},
        DamagedDirectoryCase{"Empty", [] { return std::string(); }, 0},
        DamagedDirectoryCase{"OffsetPlusLengthWrapsAround",
                             [] {
                                 std::string font = SfntHeader(2);
                                 PutRecord(font, "head", 44, 54);
                                 // 0xFFFFFFF0 + 0x20 overflows 32 bits to 0x10, which would fall
                                 // inside the file if the sum were taken unchecked.
                                 PutRecord(font, "glyf", 0xFFFFFFF0u, 0x20);
                                 return font + std::string(54, '\0');
                             },
                             0},
        DamagedDirectoryCase{"TableRunsPastTheEnd",
                             [] {
                                 std::string font = SfntHeader(1);
                                 // cmap starts at 28 with length 1000, but the file is only 44
                                 // bytes long.
                                 PutRecord(font, "cmap", 28, 1000);
                                 return font + std::string(16, '\0');
                             },
                             0},
        DamagedDirectoryCase{"CollectionFaceBeyondTheEnd", CollectionFaceBeyondTheEnd, 1},
        DamagedDirectoryCase{"CollectionFaceNotThere", CollectionFaceBeyondTheEnd, 2},
        DamagedDirectoryCase{"NegativeFaceIndex", CollectionFaceBeyondTheEnd, -1}),
    [](const testing::TestParamInfo<DamagedDirectoryCase>& p) { return p.param.Name; });

TEST(PlatformFonts, SoundFaceOfADamagedCollectionParses) {
    const std::vector<uint8_t> ttc = Bytes(CollectionFaceBeyondTheEnd());
    // Damage in one face of a collection does not stop the others from parsing.
    EXPECT_TRUE(SfntFace::Parse(ttc, 0));
}

TEST(PlatformFonts, DamagedTablesGiveFalseNotACrash) {
    // A face whose directory is sound but whose tables are cut short.
    std::string font = SfntHeader(4);
    // base is the end of the directory, 12 bytes of header plus four 16-byte records, so 76. The
    // tables are shorter than their formats need: cmap 6 bytes, head 20 where 54 are needed, hhea
    // 10, and hmtx 2.
    const uint32_t base = 12 + 4 * 16;
    PutRecord(font, "cmap", base, 6);
    PutRecord(font, "head", base + 8, 20);
    PutRecord(font, "hhea", base + 28, 10);
    PutRecord(font, "hmtx", base + 40, 2);
    // The 64 filler bytes cover every table, so the directory itself is sound and Parse succeeds;
    // only the readers can fail.
    font.append(64, '\x7F');
    std::vector<uint8_t> bytes = Bytes(font);
    std::optional<SfntFace> face = SfntFace::Parse(bytes, 0);
    ASSERT_TRUE(face);
    TextMetrics tm;
    OutlineMetrics om;
    EXPECT_FALSE(ReadFaceMetrics(*face, tm, om));
    int32_t widths[256];
    EXPECT_FALSE(ReadAnsiWidths(*face, widths));
    EXPECT_FALSE(SfntCmap::Load(*face));
}

TEST(PlatformFonts, MutatedRealFontNeverReadsOutside) {
    std::vector<uint8_t> original =
        ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_FALSE(original.empty());
    std::optional<SfntFace> clean = SfntFace::Parse(original, 0);
    ASSERT_TRUE(clean);
    const SfntTableRecord* cmapRecord = clean->Find(SfntTag("cmap"));
    ASSERT_NE(cmapRecord, nullptr);

    // A fixed seed makes all 300 rounds the same on every run.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = original;
        // Cut the file short, or scribble over the directory and the cmap.
        if (round % 3 == 0) bytes.resize(rng() % (cmapRecord->offset + cmapRecord->length + 64));
        for (int k = 0; k < 8; ++k) {
            // Eight bytes are overwritten, alternating between the first 400 bytes (header and
            // directory) and the inside of cmap; positions past a cut file are skipped.
            size_t at =
                (k % 2 ? cmapRecord->offset + rng() % std::max<uint32_t>(1, cmapRecord->length)
                       : rng() % 400);
            if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(rng());
        }
        std::optional<SfntFace> face = SfntFace::Parse(bytes, 0);
        if (!face) continue;
        TextMetrics tm;
        OutlineMetrics om;
        // Results are ignored: the readers only have to return without reading outside the buffer.
        ReadFaceMetrics(*face, tm, om);
        int32_t widths[256];
        ReadAnsiWidths(*face, widths);
        if (std::optional<SfntCmap> cmap = SfntCmap::Load(*face))
            for (uint32_t c : {0x20u, 0x41u, 0x4E2Du, 0xFFFFu, 0x1F600u}) cmap->Glyph(c);
        face->StandaloneFont();
    }
    SUCCEED();
}

TEST(PlatformFonts, FuzzSeedsAndInstalledFontsReplay) {
    // Every file of fuzz/corpus (crash files saved by the fuzz targets included) and a few
    // real fonts go through the sfnt fuzz entry point as an ordinary test.
    std::vector<std::filesystem::path> files = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
    std::error_code ec;
    const std::filesystem::path corpus = std::filesystem::path(FOLIMER_SOURCE_DIR) / "fuzz/corpus";
    // The error_code form of the iterator means a missing corpus directory ends the loop instead
    // of throwing, and only the two installed fonts are replayed.
    for (auto it = std::filesystem::recursive_directory_iterator(corpus, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    for (const auto& file : files) {
        std::vector<uint8_t> data = ReadBytes(file);
        // Files over 1 MiB are cut to that size, which damages the larger font on purpose.
        if (data.size() > (size_t(1) << 20))
            data.resize(size_t(1) << 20);  // cut: damaged on purpose
        // The fuzz entry point returns 0 for every input, damaged or not.
        EXPECT_EQ(FuzzSfnt(data.data(), data.size()), 0) << file;
    }
}
