// The system's character placement with diacritics, glyph shaping and reordering, over
// HarfBuzz: text shaped in one face, as the glyphs that show it and where each one goes.
// Base characters and combining marks become the face's composed glyph where it has one;
// marks it cannot compose are placed on their bases by the face's own rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PlacedGlyph {
    uint16_t Glyph = 0;    // glyph index of the face
    uint32_t Cluster = 0;  // index of the first UTF-16 unit of the characters it shows
    double Advance = 0;    // to the next glyph's origin, at a 1000-unit em
};

// The text shaped in the face the system selects for the family name and style, in
// visual order. A glyph the shaper moves sideways (a mark over its base) is given to the
// advances: each glyph's origin is where the shaper put it, so a caller that places glyphs
// by their advances alone shows them as shaped; vertical moves are not kept. Empty when
// the face cannot be had or the text is empty.
std::vector<PlacedGlyph> PlaceCharacters(const std::string& name, uint8_t style,
                                         std::u16string_view text);

// Vertical text in the face the system selects for the name and style, at a 1000-unit em.
// The glyph of c after the face's vertical substitutions (its 'vert' feature, as a shaper
// running top to bottom applies it); 0 when the face has none for c, or no glyph for it.
uint16_t VerticalAlternate(const std::string& name, uint8_t style, char32_t c);
// A glyph's vertical metrics: the advance down the line and the vertical origin's height
// above the baseline, read from the face's vmtx (and VORG) tables.
struct VerticalGlyphMetrics {
    int Advance = 1000;
    int OriginY = 880;
};
// Whether the face carries vertical metrics (vhea and vmtx) that can be trusted: those of
// its ideographs for one and middle (U+4E00, U+4E2D) advance them by about an em and put
// their origins within the em above the baseline. Some faces carry the tables with values
// no line could use (WenQuanYi's).
bool HasUsableVerticalMetrics(const std::string& name, uint8_t style);
VerticalGlyphMetrics GlyphVerticalMetrics(const std::string& name, uint8_t style, uint16_t glyph);

// The text holds a combining diacritical mark (U+0300 to U+036F).
bool HasCombiningMark(std::u16string_view text);

}  // namespace platform
