// Pieces shared by the two TrueType subsetters: glyph records cut from glyf by loca,
// composite component walking, and the font program written from whole tables. Tags,
// checksums and the table directory are those of platform/Sfnt.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/BinaryReader.h"
#include "platform/Sfnt.h"

namespace sfnt {

inline std::string AsString(std::span<const uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The leading bytes of a table whose fields sit at fixed offsets; "Incorrect or unknown
// font format" when the table is shorter.
std::vector<uint8_t> FixedPart(std::span<const uint8_t> table, size_t size);

// A damaged table reads past its end somewhere; the error then says which table of which
// face it was.
template <typename F>
void ParseTable(const std::string& fontName, uint32_t tag, F&& parse) {
    try {
        parse();
    } catch (const platform::EReadError& e) {
        throw platform::EReadError("font '" + fontName + "', table '" + platform::SfntTagText(tag) +
                                   "': " + e.what());
    }
}

// One glyph of a face: a slice of the face's glyf table.
struct GlyphRecord {
    size_t Offset = 0;
    size_t Length = 0;
    bool Used = false;
};

// Cuts glyf into numGlyphs records by loca (long form: 32-bit offsets, short form: 16-bit
// offsets halved). Slices are clipped to the glyf table; a slice that ends before it starts
// is empty. Raises "Incorrect or unknown font format" when loca is too short.
std::vector<GlyphRecord> CutGlyphs(std::span<const uint8_t> loca, bool longLoca, uint16_t numGlyphs,
                                   size_t glyfSize);

bool IsComposite(std::span<const uint8_t> glyf, const GlyphRecord& g);

// Calls visit(offset of the component's glyph index inside the outline, glyph index) for
// every component of a composite outline. A list that runs past the outline raises
// platform::EReadError.
void ForEachComponent(std::span<const uint8_t> outline,
                      const std::function<void(size_t, uint16_t)>& visit);

// Marks the components of every used composite used, down through nested composites.
// Each glyph is walked at most once, so cycles and deep nesting in a damaged face end.
void MarkComponents(std::vector<GlyphRecord>& glyphs, std::span<const uint8_t> glyf);

struct Table {
    uint32_t Tag = 0;
    std::string Data;
};

// A TrueType program of the tables in the given order (see platform::WriteSfnt).
void WriteFont(std::string& out, const std::vector<Table>& tables, bool padded);

}  // namespace sfnt
