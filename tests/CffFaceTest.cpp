// OpenType faces with CFF outlines (Noto CJK collections, URW .otf): chosen by family name,
// cut to the glyphs a book uses and embedded as CIDFontType0C whose codes select the
// face's own glyphs; text copies out whole and characters they lack go to other faces.
// Then the subset tags, which every CFF subset carries and the others only when asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "platform/FontFile.h"
#include "platform/Fonts.h"

namespace fs = std::filesystem;

namespace {

struct FontRow {
    std::string name, type, emb, sub, uni;
};

// pdffonts' table: the name and type columns by their widths, the flags from the right.
std::vector<FontRow> PdfFonts(const fs::path& pdf) {
    const testutil::CommandResult r = testutil::Run({"pdffonts", pdf.string()});
    std::vector<FontRow> rows;
    std::istringstream lines(r.out);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2 || line.size() < 60) continue;
        auto trim = [](std::string s) {
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        std::istringstream tail(line.substr(line.size() - 22));
        FontRow row{trim(line.substr(0, 37)), trim(line.substr(37, 18)), "", "", ""};
        tail >> row.emb >> row.sub >> row.uni;
        rows.push_back(row);
    }
    return rows;
}

bool HasSubsetTag(const std::string& name) {
    if (name.size() < 8 || name[6] != '+') return false;
    for (size_t i = 0; i < 6; ++i)
        if (name[i] < 'A' || name[i] > 'Z') return false;
    return true;
}

// The face's name in a font name: without the subset tag, and without the CMap's name that
// a Type0 font over a CIDFontType0 carries.
std::string WithoutTag(const std::string& name) {
    std::string face = HasSubsetTag(name) ? name.substr(7) : name;
    const std::string cmap = "-Identity-H";
    if (face.size() > cmap.size() &&
        face.compare(face.size() - cmap.size(), cmap.size(), cmap) == 0)
        face.resize(face.size() - cmap.size());
    return face;
}

// The line cff_fonts.py gives for the program of the font named `family`; "" when none.
std::string CffLine(const fs::path& pdf, const platform::FontFace& face,
                    const std::string& family) {
    const testutil::CommandResult r =
        testutil::PdfCheck({"cff_fonts.py", pdf.string(), face.File, std::to_string(face.Index)});
    EXPECT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("font ", 0) == 0 &&
            line.find("+" + family + "-Identity-H ") != std::string::npos)
            return line;
    return "";
}

int Field(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size() + 2));
}

testutil::CommandResult Convert(const fs::path& dir, const std::string& text,
                                const std::vector<std::string>& options) {
    testutil::WriteFile(dir / "book.txt", text);
    std::vector<std::string> args = {testutil::CliPath().string(), "--output-dir", dir.string(),
                                     "--encoding", "utf-8"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back((dir / "book.txt").string());
    return testutil::Run(args);
}

platform::FontFace CffFace(const std::string& family) {
    const std::optional<platform::FontFace> face = platform::SelectFace(family, 0);
    EXPECT_TRUE(face && face->Cff) << family << " is not installed as a CFF face";
    return face.value_or(platform::FontFace{});
}

TEST(CffFace, ChosenByFamilyNameButNeverToCoverACharacter) {
    const platform::FontFace regular = CffFace("noto serif cjk sc");
    EXPECT_EQ(fs::path(regular.File).filename(), "NotoSerifCJK-Regular.ttc");
    EXPECT_EQ(platform::SfntFileOutlines(regular.File, regular.Index), platform::SfntOutlines::Cff);
    // The SC face sits at its own index of the collection, the JP face at another.
    EXPECT_NE(regular.Index, CffFace("Noto Serif CJK JP").Index);
    const std::optional<platform::FontFace> bold =
        platform::SelectFace("Noto Serif CJK SC", platform::fsBold);
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->Bold && bold->Cff) << bold->File;
    std::string name = "Noto Sans CJK SC";
    uint8_t style = 0;
    EXPECT_TRUE(platform::FindSystemFont(name, style));
    // A family with TrueType faces keeps them, and the faces that show a character the
    // chosen face lacks stay TrueType ones, so that books set as before stay the same.
    for (const char* family : {"AR PL UMing CN", "DejaVu Sans"}) {
        const std::optional<platform::FontFace> f = platform::SelectFace(family, 0);
        ASSERT_TRUE(f) << family;
        EXPECT_FALSE(f->Cff) << family;
        EXPECT_EQ(platform::SfntFileOutlines(f->File, f->Index), platform::SfntOutlines::Glyf);
    }
    for (char32_t c : {U'中', U'あ', U'한'}) {
        const std::string family = platform::FindFaceForChar(c, 0);
        ASSERT_FALSE(family.empty()) << uint32_t(c);
        EXPECT_FALSE(platform::SelectFace(family, 0)->Cff) << family;
    }
}

// A short book in Noto Serif CJK SC: one CID-keyed CFF subset of the used glyphs only,
// each code selecting the face's glyph for its character; Georgian, which the face lacks,
// in a TrueType face that has it, and a character no face has as a stand-in box.
TEST(CffFace, ChineseBookEmbedsASmallSubsetThatCopiesOutWhole) {
    const platform::FontFace face = CffFace("Noto Serif CJK SC");
    const fs::path dir = testutil::TempDir("cff-chinese-book");
    const std::string text =
        "第一回 宴桃园豪杰三结义\n“天下大势，分久必合，合久必分。”Latin 123 … — "
        "ქართული 缺\xF4\x8F\xBF\xBD字\n";
    const testutil::CommandResult r = Convert(dir, text, {"--font", "Noto Serif CJK SC"});
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path pdf = dir / "book.txt.pdf";
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)), testutil::NoSpace(text));
    EXPECT_NE(r.err.find("no installed face has"), std::string::npos) << r.err;

    const std::vector<FontRow> rows = PdfFonts(pdf);
    int noto = 0, others = 0;
    for (const FontRow& row : rows) {
        if (WithoutTag(row.name) == "Noto Serif CJK SC") {
            ++noto;
            EXPECT_TRUE(HasSubsetTag(row.name)) << row.name;
            EXPECT_EQ(row.type, "CID Type 0C");
            EXPECT_EQ(row.emb + row.sub + row.uni, "yesyesyes") << row.name;
        } else {
            ++others;
            EXPECT_EQ(row.type, "CID TrueType") << row.name;
        }
    }
    // Latin text and the quotes are shown by the same font as the ideographs.
    EXPECT_EQ(noto, 1);
    EXPECT_GE(others, 1) << "the Georgian and the box come from TrueType faces";

    const std::string line = CffLine(pdf, face, "Noto Serif CJK SC");
    ASSERT_NE(line, "");
    EXPECT_NE(line.find(" CIDFontType0C keyed=cid "), std::string::npos) << line;
    EXPECT_EQ(Field(line, "wrong"), 0) << line;
    // About forty characters out of the face's 65535 glyphs.
    EXPECT_GT(Field(line, "outlined"), 30) << line;
    EXPECT_LT(Field(line, "outlined"), 60) << line;
    EXPECT_LT(fs::file_size(pdf) * 20, fs::file_size(face.File));
}

struct FaceCase {
    const char* name;  // of the test case
    const char* family;
    const char* text;
    bool english;
    const char* keyed;
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.family; }

class CffFaces : public testing::TestWithParam<FaceCase> {};

TEST_P(CffFaces, EmbedTheirGlyphsAsTheFaceHasThem) {
    const FaceCase& c = GetParam();
    const platform::FontFace face = CffFace(c.family);
    const fs::path dir = testutil::TempDir("cff-faces");
    std::vector<std::string> options = {"--font", c.family};
    if (c.english) options.push_back("--english");
    const testutil::CommandResult r = Convert(dir, c.text, options);
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path pdf = dir / "book.txt.pdf";
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)), testutil::NoSpace(c.text));
    const std::vector<FontRow> rows = PdfFonts(pdf);
    ASSERT_EQ(rows.size(), 1u) << c.family;
    EXPECT_EQ(WithoutTag(rows[0].name), c.family);
    EXPECT_EQ(rows[0].type, "CID Type 0C");
    const std::string line = CffLine(pdf, face, c.family);
    EXPECT_NE(line.find(std::string("keyed=") + c.keyed), std::string::npos) << line;
    EXPECT_EQ(Field(line, "wrong"), 0) << line;
    EXPECT_GT(Field(line, "codes"), 5) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Faces, CffFaces,
    testing::Values(
        FaceCase{"NotoSansSC", "Noto Sans CJK SC", "简体中文，“引号”与 ASCII 123。\n", false,
                 "cid"},
        FaceCase{"NotoSerifTC", "Noto Serif CJK TC", "繁體中文的書，說明。\n", false, "cid"},
        FaceCase{"NotoSansJP", "Noto Sans CJK JP", "日本語のテキスト、カタカナ。\n", false, "cid"},
        // A plain .otf with a name-keyed program: codes are glyph indices.
        FaceCase{"NimbusRomanOtf", "Nimbus Roman", "Œuvre — “quoted” café naïve €5 Łódź…\n", true,
                 "name"}),
    [](const testing::TestParamInfo<FaceCase>& c) { return std::string(c.param.name); });

// Tags are off by default (stored files stay as they were), on for every embedded subset
// when asked, and the same for the same book.
TEST(SubsetTags, OnlyWhenAskedAndTheSameForTheSameBook) {
    const fs::path dir = testutil::TempDir("subset-tags");
    const std::string text = "第一回 Latin text，中文。\n";
    auto names = [&](const std::vector<std::string>& options, const std::string& book) {
        const testutil::CommandResult r = Convert(dir, book, options);
        EXPECT_EQ(r.status, 0) << r.output;
        std::vector<std::string> found;
        for (const FontRow& row : PdfFonts(dir / "book.txt.pdf")) found.push_back(row.name);
        return found;
    };
    const std::vector<std::string> plain = names({}, text);
    ASSERT_EQ(plain.size(), 2u) << "a single-byte and a Unicode font of the default face";
    for (const std::string& n : plain) EXPECT_FALSE(HasSubsetTag(n)) << n;

    const std::vector<std::string> tagged = names({"--subset-tags"}, text);
    ASSERT_EQ(tagged.size(), plain.size());
    for (size_t i = 0; i < tagged.size(); ++i) {
        EXPECT_TRUE(HasSubsetTag(tagged[i])) << tagged[i];
        EXPECT_EQ(WithoutTag(tagged[i]), plain[i]);
    }
    EXPECT_NE(tagged[0].substr(0, 6), tagged[1].substr(0, 6));
    EXPECT_EQ(names({"--subset-tags"}, text), tagged);
    // Other glyphs, another tag.
    const std::vector<std::string> other = names({"--subset-tags"}, "别的字 Other，文字。\n");
    ASSERT_EQ(other.size(), tagged.size());
    EXPECT_NE(other[1], tagged[1]);
}

}  // namespace
