// The sfnt (TrueType/OpenType) file format as every font reader and writer of the system
// sees it: table tags, the table checksum, the table directory in both directions, the
// fixed fields of head, hhea, maxp, post and OS/2, the horizontal metrics and the rule for
// a usable unitsPerEm. Reads go through BEReader, so damaged data fails a read instead of
// reaching outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/BinaryReader.h"

namespace platform {

// A table tag as the big-endian 32-bit value the table directory stores ("glyf", "OS/2").
constexpr uint32_t SfntTag(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
// The four characters of a tag, for messages.
std::string SfntTagText(uint32_t tag);

// Sum of the big-endian 32-bit words of the bytes, the last word padded with zeros.
uint32_t SfntChecksum(std::span<const uint8_t> bytes);
inline uint32_t SfntChecksum(const std::string& bytes) {
    return SfntChecksum(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// ---------------------------------------------------------------------------------------
// Fixed fields: byte offsets inside each table, and the size the fields need.

struct HeadTable {
    static constexpr size_t checksumAdjustment = 8;
    static constexpr size_t unitsPerEm = 18;
    static constexpr size_t xMin = 36, yMin = 38, xMax = 40, yMax = 42;
    static constexpr size_t indexToLocFormat = 50;
    static constexpr size_t Size = 54;
};
struct HheaTable {
    static constexpr size_t ascender = 4, descender = 6;
    static constexpr size_t numberOfHMetrics = 34;
    static constexpr size_t Size = 36;
};
struct MaxpTable {
    static constexpr size_t numGlyphs = 4;
    static constexpr size_t Version05Size = 6;
    static constexpr size_t Size = 32;  // version 1.0, which TrueType outlines carry
};
struct PostTable {
    static constexpr size_t italicAngle = 4;
    static constexpr size_t isFixedPitch = 12;
    static constexpr size_t HeaderSize = 32;
};
struct OS2Table {
    static constexpr size_t sTypoAscender = 68, sTypoDescender = 70;
    static constexpr size_t usWinAscent = 74, usWinDescent = 76;
    static constexpr size_t Version0Size = 78;
};

// The one rule for a head.unitsPerEm the system can scale by; a face with any other value
// is treated as damaged.
constexpr bool UsableUnitsPerEm(uint32_t unitsPerEm) {
    return unitsPerEm >= 16 && unitsPerEm <= 16384;
}

// ---------------------------------------------------------------------------------------
// Table directory

constexpr size_t kSfntOffsetTableSize = 12;
constexpr size_t kSfntTableRecordSize = 16;

struct SfntTableRecord {
    uint32_t tableTag = 0;
    uint32_t checksum = 0;
    uint32_t offset = 0;  // from the start of the file (also inside a collection)
    uint32_t length = 0;
};

// 0x00010000, "OTTO", "true" or "typ1".
bool IsSfntVersion(uint32_t version);

// Where the table directory of face faceIndex starts, read from the first 16 bytes of the
// file and, for a collection, its offset entry: 0 for a single font. nullopt when the face
// does not exist; EReadError when the header is cut short.
std::optional<size_t> SfntDirectoryOffset(const BEReader& file, int faceIndex,
                                          bool* inCollection = nullptr);

struct SfntDirectory {
    uint32_t sfntVersion = 0;
    std::vector<SfntTableRecord> tables;
};
// The directory that starts at `at` in `r`, every record checked to lie inside a file of
// fileSize bytes; nullopt when the version is not an sfnt one, the records are cut short
// or any record lies outside the file.
std::optional<SfntDirectory> ReadSfntDirectory(const BEReader& r, size_t at, uint64_t fileSize);

// searchRange, entrySelector and rangeShift for `count` entries of `entrySize` bytes (16 for
// table records, 2 for the segments of a format-4 cmap); all zero for no entries.
struct SfntSearchFields {
    uint16_t searchRange = 0, entrySelector = 0, rangeShift = 0;
};
SfntSearchFields SfntSearchFieldsFor(uint16_t count, uint16_t entrySize);

struct SfntTableData {
    uint32_t tag = 0;
    std::span<const uint8_t> data;
};
// Appends a font: offset table, table records in the given order (checksums of the data),
// then the data in the same order. padded: each table starts on a 4-byte boundary (zero
// bytes fill the gaps); otherwise each starts right after the previous one. Returns where
// each table starts, from the start of the font.
std::vector<size_t> WriteSfnt(std::string& out, uint32_t sfntVersion,
                              std::span<const SfntTableData> tables, bool padded);

// ---------------------------------------------------------------------------------------
// Character map

// A format-4 cmap subtable, read whole: the segment arrays and the glyph id array, which
// runs to the subtable's length (clipped to the data), plus one word more where the data
// has it.
struct SfntCmap4 {
    uint16_t length = 0;
    std::vector<uint16_t> endCode, startCode, idRangeOffset;
    std::vector<int16_t> idDelta;
    std::vector<uint16_t> glyphIdArray;

    // r stands at the subtable's format field and reaches to the end of the cmap table.
    // EReadError when the subtable is not format 4 or its segment arrays are cut short.
    static SfntCmap4 Read(BEReader& r);

    size_t SegCount() const { return endCode.size(); }
    // Glyph of code c through segment i; 0 when c lies outside the segment or the glyph
    // id array has no entry for it.
    uint16_t GlyphOf(uint32_t c, size_t i) const;
    // Glyph of code c through the first segment whose endCode is not below it.
    uint16_t Glyph(uint32_t c) const;
};

// A format-12 cmap subtable (segmented coverage, 32-bit codes), read in place: only its
// groups are used, and every group is read through the bounds checks, so a count that
// promises more groups than the table holds is cut to the groups present.
class SfntCmap12 {
  public:
    // The subtable of the (platformID, encodingID) record of a cmap table when it is in
    // format 12; nullopt when there is no such record, it points outside the table or at
    // another format.
    static std::optional<SfntCmap12> Find(std::span<const uint8_t> cmap, uint16_t platformID,
                                          uint16_t encodingID);
    // The subtable that starts at `offset` of the cmap table; nullopt when it is not format 12
    // or its header is cut short.
    static std::optional<SfntCmap12> At(std::span<const uint8_t> cmap, size_t offset);

    // Glyph id of a code point; 0 when no group holds it.
    uint32_t Glyph(uint32_t c) const;
    // The lowest code point that maps to the glyph; 0 when none does.
    uint32_t CodeOf(uint32_t glyph) const;

  private:
    std::span<const uint8_t> cmap_;
    size_t groups_ = 0;  // offset of the first group inside the cmap table
    uint32_t numGroups_ = 0;
};

// ---------------------------------------------------------------------------------------
// Horizontal metrics

// The hmtx table read with hhea.numberOfHMetrics: glyphs past the long metrics share the
// last one's advance and take their side bearing from the array after them. A word beyond
// the table reads as 0 and a last odd byte as its high half.
class SfntHmtx {
  public:
    SfntHmtx(std::span<const uint8_t> hmtx, uint16_t numberOfHMetrics)
        : hmtx_(hmtx), numberOfHMetrics_(numberOfHMetrics) {}
    uint16_t Advance(uint32_t glyph) const;
    uint16_t LeftSideBearing(uint32_t glyph) const;

  private:
    uint16_t Word(size_t i) const;
    std::span<const uint8_t> hmtx_;
    uint16_t numberOfHMetrics_ = 0;
};

}  // namespace platform
