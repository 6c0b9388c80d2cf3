// Helpers of the font tests: the faces built by tests/fonttools/make_test_fonts.py, table
// sources over font files, and the two outside judges of a font program, fontTools
// (through tests/fonttools/check_program.py) and FreeType.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/pdfttfcodes.h"

namespace fonttest {

std::vector<uint8_t> ReadBinary(const std::string& path);
std::string WriteTemp(const std::string& name, const std::string& bytes);

// Directory holding test2048.ttf and test256.ttf, built once per run; "" (and a test
// failure) when /usr/bin/python3 with fontTools cannot build them.
const std::string& GeneratedFontDir();

// A font file in memory and a table source over one of its faces.
struct FontFile {
    std::vector<uint8_t> Bytes;
    uint32_t Face = 0;
    std::string Path;
    TFontTableSource Source() const;
};
FontFile LoadGenerated(const std::string& name);  // from GeneratedFontDir()
FontFile LoadInstalled(const std::string& path, uint32_t face = 0);

// The source with some tables taken away, or one replaced.
TFontTableSource Without(TFontTableSource source, std::set<uint32_t> tags);
TFontTableSource Replacing(TFontTableSource source, uint32_t tag, std::vector<uint8_t> table);

// What check_program.py reports about a program.
struct ProgramReport {
    int Status = -1;  // 0 sound, 1 mismatches, 2 did not decode
    std::string Output;
    std::vector<std::string> Tables;  // in directory order
    int NumTables = 0, SearchRange = 0, EntrySelector = 0, RangeShift = 0;
    int NumGlyphs = 0;
    // (platform, encoding) -> code -> glyph
    std::map<std::pair<int, int>, std::map<uint32_t, uint32_t>> Cmap;
    struct Glyph {
        int Contours = 0, Points = 0, Advance = 0, Lsb = 0;
        std::vector<uint32_t> Components;
    };
    std::vector<Glyph> Glyphs;
    std::vector<std::string> Names;  // "PLATFORM ENCODING LANGUAGE NAMEID 'TEXT'"
    std::string Post;                // "UNDERLINEPOSITION UNDERLINETHICKNESS ISFIXEDPITCH"
};
// mode: "dump", "unicode" or "ansi"; the original face and used codes for the comparisons.
ProgramReport CheckProgram(const std::string& mode, const std::string& program,
                           const FontFile* original = nullptr,
                           const std::vector<uint16_t>& codes = {});

// A program's expected table directory when the face it is made from lacks `Dropped`.
struct TablesCase {
    std::set<uint32_t> Dropped;
    std::vector<std::string> Tables;
    int NumTables, SearchRange, EntrySelector, RangeShift;
};
inline void PrintTo(const TablesCase& c, std::ostream* os) { *os << c.NumTables << " tables"; }

// The program's directory as fontTools reads it ("dump" mode) against the case.
void ExpectDirectory(const std::string& program, const TablesCase& c);

// fontTools' mapping of the face's (3,1) or (3,0) subtable: code -> glyph.
std::map<uint32_t, uint32_t> FontToolsCmap(const FontFile& font);

// Glyph ids of characters in the face the system selects for the family, as FreeType
// reads them from the font file; empty when the family has no face.
std::vector<uint16_t> GlyphIds(const std::string& family, std::u32string_view text);

// FreeType's view of one glyph, unscaled and unhinted, composites flattened.
struct FTGlyph {
    int Error = 0;
    int Contours = 0;
    std::vector<std::pair<long, long>> Points;
    long Advance = 0;
    bool operator==(const FTGlyph&) const = default;
};
class FTFace {
  public:
    FTFace(std::span<const uint8_t> data, uint32_t face);
    ~FTFace();
    FTFace(const FTFace&) = delete;
    FTFace& operator=(const FTFace&) = delete;
    int OpenError() const { return error_; }
    long NumGlyphs() const;
    uint32_t CharIndex(uint32_t code) const;  // through the Unicode charmap
    FTGlyph Load(uint32_t glyph) const;
    // Loads the glyph hinted at 40 pixels, so the face's hinting programs run.
    int LoadHinted(uint32_t glyph) const;

  private:
    std::vector<uint8_t> data_;
    void* face_ = nullptr;
    int error_ = 0;
};

}  // namespace fonttest
