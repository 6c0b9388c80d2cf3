// The embedded font program of a single-byte TrueType font: a small renumbered face that
// holds only the glyphs of the used WinAnsi codes, with a cmap for both the code page 1252
// byte and its Unicode value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/fonts/pdfsfnt.h"
#include "pdf/fonts/pdfttfcodes.h"

class TAnsiFontSubset {
  public:
    TAnsiFontSubset(std::string FontName, uint8_t FontStyle, TFontTableSource Source);

    // Codes: Count UTF-16 values, ascending. Appends the program to Stream.
    void Build(std::string& Stream, uint16_t Count, const uint16_t* Codes);

    std::string FontName;
    uint8_t FontStyle = 0;
    bool HasCvt = true, HasFpgm = true, HasPrep = true;
    bool IsFixedPitch = false;
    int GlyphCount = 0;

  private:
    struct GlyphEntry {
        uint8_t AnsiCode = 0;
        uint16_t UnicodeValue = 0;
        uint16_t OldGlyph = 0;  // 1-based number in the face
        uint16_t NewGlyph = 0;
    };

    void Loading();
    std::vector<uint16_t> RequestedCodes(uint16_t Count, const uint16_t* Codes) const;
    void SelectGlyphs(const std::vector<uint16_t>& codes);
    void Write(std::string& Stream);

    std::string NewCmap(const std::vector<GlyphEntry>& list) const;
    std::string NewHmtx(const std::vector<GlyphEntry>& list) const;
    void HMetric(uint32_t glyph, uint16_t& advance, uint16_t& lsb) const;
    std::vector<uint16_t> FirstCodes() const;

    TFontTableSource Source_;
    std::vector<uint8_t> Head, Hhea, Maxp;
    platform::FontBytes Hmtx, Loca, Cvt, Fpgm, Prep, Name, Glyf;
    TCMap4 Cmap;
    std::vector<sfnt::GlyphRecord> Glyphs;
    std::vector<uint16_t> NewIds;       // per face glyph; 0 = not written
    std::vector<std::string> Outlines;  // per face glyph, the kept outline with new indices
};

// The font program for Count codes of the face the system selects for the name and style.
// Count 0 writes nothing; the face named Marlett is copied whole.
void SubsetAnsiFont(const std::string& FontName, uint8_t FontStyle, std::string& Stream,
                    uint16_t Count, const uint16_t* Codes);
// The same over any table source (tag 0 = the whole file, used for Marlett).
void SubsetAnsiFont(const TFontTableSource& Source, const std::string& FontName, uint8_t FontStyle,
                    std::string& Stream, uint16_t Count, const uint16_t* Codes);
