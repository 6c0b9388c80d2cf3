// The font program of an OpenType face with CFF outlines, as a CIDFontType0C stream wants
// it: the bare CFF table, cut to the glyphs a document used, and the CID each glyph is
// selected by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cff {

// The CFF table of face `faceIndex` of the font file with outlines for .notdef and the
// given glyphs only; every glyph keeps its index, so a CID-keyed program keeps its charset
// entries and a name-keyed one its glyph order. "Cannot recieve data from font" when the
// face cannot be read or cut.
std::string SubsetProgram(const std::string& file, int faceIndex,
                          const std::vector<uint16_t>& glyphs);

// The CID of each glyph of a CID-keyed program, by glyph index. Empty when the program is
// name-keyed (a PDF reader then takes codes as glyph indices) or when every glyph's CID is
// its index, as in the Source Han and Noto CJK faces.
std::vector<uint16_t> GlyphCids(const std::string& file, int faceIndex);

}  // namespace cff
