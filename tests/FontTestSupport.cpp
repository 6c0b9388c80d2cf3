#include "FontTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "TestUtil.h"
#include "fuzz/FuzzEntries.h"
#include "platform/Fonts.h"

namespace fonttest {

namespace {

const std::string kPython = "/usr/bin/python3";

std::string ScriptPath(const std::string& name) {
    return std::string(FOLIMER_SOURCE_DIR) + "/tests/fonttools/" + name;
}

// One scratch directory per test process, removed when the process ends.
struct ScratchDir {
    std::string Path;
    ScratchDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "vellary-fonts-XXXXXX";
        if (mkdtemp(pattern.data())) Path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    }
};

const std::string& TempDir() {
    static const ScratchDir dir;
    return dir.Path;
}

}  // namespace

std::vector<uint8_t> ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
    const std::string path = TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

const std::string& GeneratedFontDir() {
    static const std::string dir = [] {
        const std::string out = TempDir() + "/generated";
        testutil::CommandResult r = testutil::Run({kPython, ScriptPath("make_test_fonts.py"), out});
        if (r.status != 0) {
            ADD_FAILURE() << "make_test_fonts.py failed:\n" << r.output;
            return std::string();
        }
        return out;
    }();
    return dir;
}

TFontTableSource FontFile::Source() const {
    return SfntTableSource(std::span<const uint8_t>(Bytes), Face);
}

FontFile LoadGenerated(const std::string& name) {
    return LoadInstalled(GeneratedFontDir() + "/" + name);
}

FontFile LoadInstalled(const std::string& path, uint32_t face) {
    FontFile f;
    f.Path = path;
    f.Face = face;
    f.Bytes = ReadBinary(path);
    return f;
}

TFontTableSource Without(TFontTableSource source, std::set<uint32_t> tags) {
    return [source, tags](uint32_t tag, platform::FontBytes& out) {
        return !tags.count(tag) && source(tag, out);
    };
}

TFontTableSource Replacing(TFontTableSource source, uint32_t tag, std::vector<uint8_t> table) {
    return [source, tag, table](uint32_t t, platform::FontBytes& out) {
        if (t != tag) return source(t, out);
        out = platform::FontBytes(table);
        return true;
    };
}

ProgramReport CheckProgram(const std::string& mode, const std::string& program,
                           const FontFile* original, const std::vector<uint16_t>& codes) {
    static int serial = 0;
    const std::string path = WriteTemp("program-" + std::to_string(++serial) + ".ttf", program);
    std::vector<std::string> args = {kPython, ScriptPath("check_program.py"), mode, path};
    if (original) {
        std::string list;
        for (uint16_t c : codes) list += std::to_string(c) + ",";
        args.insert(args.end(), {original->Path, std::to_string(original->Face), list});
    }
    testutil::CommandResult r = testutil::Run(args);
    ProgramReport report;
    report.Status = r.status;
    report.Output = r.output;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "header") {
            in >> report.NumTables >> report.SearchRange >> report.EntrySelector >>
                report.RangeShift;
        } else if (kind == "table") {
            std::string tag;
            in >> tag;
            report.Tables.push_back(tag);
        } else if (kind == "numGlyphs") {
            in >> report.NumGlyphs;
        } else if (kind == "cmap") {
            int platform, encoding, format;
            uint32_t code, glyph;
            in >> platform >> encoding >> format >> code >> glyph;
            report.Cmap[{platform, encoding}][code] = glyph;
        } else if (kind == "name" || kind == "post") {
            std::string rest;
            std::getline(in >> std::ws, rest);
            if (kind == "name")
                report.Names.push_back(rest);
            else
                report.Post = rest;
        } else if (kind == "glyph") {
            ProgramReport::Glyph g;
            int id;
            in >> id >> g.Contours >> g.Points >> g.Advance >> g.Lsb;
            uint32_t component;
            while (in >> component) g.Components.push_back(component);
            report.Glyphs.push_back(g);
        }
    }
    return report;
}

std::map<uint32_t, uint32_t> FontToolsCmap(const FontFile& font) {
    testutil::CommandResult r = testutil::Run(
        {kPython, ScriptPath("check_program.py"), "cmap", font.Path, std::to_string(font.Face)});
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<uint32_t, uint32_t> map;
    std::istringstream lines(r.out);
    std::string kind;
    int platform, encoding, format;
    uint32_t code, glyph;
    while (lines >> kind >> platform >> encoding >> format >> code >> glyph) map[code] = glyph;
    return map;
}

FTFace::FTFace(std::span<const uint8_t> data, uint32_t face) : data_(data.begin(), data.end()) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    FT_Face f = nullptr;
    error_ = FT_New_Memory_Face(library, data_.data(), FT_Long(data_.size()), FT_Long(face), &f);
    if (error_ == 0) {
        face_ = f;
        FT_Select_Charmap(f, FT_ENCODING_UNICODE);
    }
}

FTFace::~FTFace() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

long FTFace::NumGlyphs() const { return face_ ? static_cast<FT_Face>(face_)->num_glyphs : 0; }

uint32_t FTFace::CharIndex(uint32_t code) const {
    return face_ ? FT_Get_Char_Index(static_cast<FT_Face>(face_), code) : 0;
}

FTGlyph FTFace::Load(uint32_t glyph) const {
    FTGlyph g;
    if (!face_) {
        g.Error = -1;
        return g;
    }
    FT_Face f = static_cast<FT_Face>(face_);
    g.Error = FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    if (g.Error) return g;
    const FT_Outline& o = f->glyph->outline;
    g.Contours = o.n_contours;
    for (int i = 0; i < o.n_points; ++i) g.Points.emplace_back(o.points[i].x, o.points[i].y);
    g.Advance = f->glyph->advance.x;
    return g;
}

int FTFace::LoadHinted(uint32_t glyph) const {
    if (!face_) return -1;
    FT_Face f = static_cast<FT_Face>(face_);
    if (int e = FT_Set_Pixel_Sizes(f, 0, 40)) return e;
    return FT_Load_Glyph(f, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_AUTOHINT);
}

void ExpectDirectory(const std::string& program, const TablesCase& c) {
    const ProgramReport report = CheckProgram("dump", program);
    EXPECT_EQ(report.Status, 0) << report.Output.substr(0, 4000);
    EXPECT_EQ(report.Tables, c.Tables);
    EXPECT_EQ(report.NumTables, c.NumTables);
    EXPECT_EQ(report.SearchRange, c.SearchRange);
    EXPECT_EQ(report.EntrySelector, c.EntrySelector);
    EXPECT_EQ(report.RangeShift, c.RangeShift);
}

std::vector<uint16_t> GlyphIds(const std::string& family, std::u32string_view text) {
    const std::optional<platform::FontFace> face = platform::SelectFace(family, 0);
    if (!face) return {};
    const FontFile file = LoadInstalled(face->File, uint32_t(face->Index));
    FTFace ft(file.Bytes, file.Face);
    std::vector<uint16_t> ids;
    for (char32_t c : text) ids.push_back(uint16_t(ft.CharIndex(c)));
    return ids;
}

}  // namespace fonttest
