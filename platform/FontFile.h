// Reading TrueType/OpenType font files (sfnt): the table directory of one face of a
// font file or collection, the character map, and the metrics the system reports for a
// logical font of height -1000. Every read goes through BEReader; every table record is
// checked to lie inside the file before anything uses it, so a damaged file yields
// "no face" or false, never a read outside the data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/FontFileBytes.h"
#include "platform/Fonts.h"
#include "platform/Sfnt.h"

namespace platform {

// One face of a font file: its table directory, validated against the file size.
// The face refers to the file bytes; the caller keeps them alive.
class SfntFace {
  public:
    // nullopt when the data is not an sfnt or collection, the face index does not exist,
    // the directory is cut short or any table lies outside the data.
    static std::optional<SfntFace> Parse(std::span<const uint8_t> file, int faceIndex = 0);

    std::span<const uint8_t> File() const { return file_; }
    uint32_t SfntVersion() const { return sfntVersion_; }
    bool InCollection() const { return inCollection_; }
    const std::vector<SfntTableRecord>& Tables() const { return tables_; }
    const SfntTableRecord* Find(uint32_t tag) const;
    // The bytes of a table; empty when the face has none.
    std::span<const uint8_t> Table(uint32_t tag) const;
    // Outlines in a glyf table (with its loca): what the system calls TrueType.
    bool HasTrueTypeOutlines() const;
    // A stand-alone single-face font file holding this face's tables (for a face of a
    // collection; for a single font the file itself), head.checkSumAdjustment recomputed.
    // Empty when the face's tables together claim more bytes than the file holds.
    std::vector<uint8_t> StandaloneFont() const;

  private:
    std::span<const uint8_t> file_;
    uint32_t sfntVersion_ = 0;
    bool inCollection_ = false;
    std::vector<SfntTableRecord> tables_;
};

// Number of faces in a font file: 1 for a single sfnt, numFonts of a collection, 0 when
// the data is neither.
int SfntFaceCount(std::span<const uint8_t> file);

// Whether face `faceIndex` of the file on disk has a glyf table, by its table directory.
// false on any read or format error.
bool SfntFileHasGlyf(const std::string& path, int faceIndex);

// What a face's outlines are stored in: a glyf table (TrueType), a CFF table (OpenType with
// PostScript outlines; CFF2 variable outlines are not counted), or neither. Read as
// SfntFileHasGlyf reads; glyf wins when a face has both.
enum class SfntOutlines { None, Glyf, Cff };
SfntOutlines SfntFileOutlines(const std::string& path, int faceIndex);

// A single-face sfnt holding only those of the given tables that the face has; empty when
// one of them cannot be read.
std::vector<uint8_t> ReadFaceTables(const FaceOnDisk& face, std::span<const uint32_t> tags);

// The character map the system uses for text: (3,10) format 12, else (3,1), else a
// Unicode-platform subtable, else the (3,0) symbol map, where codes 0..255 are looked up
// at U+F000 + code as the system does for symbol fonts. Formats 0, 4, 6 and 12.
class SfntCmap {
  public:
    static std::optional<SfntCmap> Load(const SfntFace& face);
    // Glyph id of a code point; 0 when unmapped or when the subtable is damaged there.
    uint32_t Glyph(uint32_t codePoint) const;
    bool Symbol() const { return symbol_; }
    uint16_t Format() const { return format_; }

  private:
    uint32_t Lookup(uint32_t c) const;
    std::span<const uint8_t> cmap_;
    size_t sub_ = 0;     // subtable offset inside the cmap table
    SfntCmap4 format4_;  // read whole at load; the other formats are read in place
    uint16_t format_ = 0;
    bool symbol_ = false;
};

// Text and outline metrics at a 1000-unit em (see Fonts.h). false when head or hhea is
// missing or damaged.
bool ReadFaceMetrics(const SfntFace& face, TextMetrics& tm, OutlineMetrics& om);

// Advance widths of code page 1252 codes 0..255 at a 1000-unit em through the cmap and
// hmtx; a code without a glyph takes glyph 0's advance. false when a needed table is
// missing or damaged.
bool ReadAnsiWidths(const SfntFace& face, int32_t widths[256]);

// value * 1000 / unitsPerEm, rounded half away from zero.
int32_t ScaleToThousand(int32_t value, uint16_t unitsPerEm);

}  // namespace platform
