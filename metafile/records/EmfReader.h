// Reading enhanced metafiles (.emf): the header record, the records in file order, and
// typed views of the record families the metafile converter replays. A metafile is
// outside data: every size, count and offset is checked against the bytes present before
// use, through LEReader. A file that is not a metafile at all is refused with EMetafileError;
// a damaged record inside one ends the walk there (its size cannot be trusted to find
// the next one), and a damaged field makes its typed view throw EReadError, which the
// converter discards for that one record.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BinaryReader.h"
#include "platform/Errors.h"

namespace platform {

class EMetafileError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

// Record types of the enhanced-metafile format.
enum EmfRecordType : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETCOLORADJUSTMENT = 23,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_RESIZEPALETTE = 51,
    EMR_REALIZEPALETTE = 52,
    EMR_EXTFLOODFILL = 53,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_MASKBLT = 78,
    EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_POLYTEXTOUTA = 96,
    EMR_POLYTEXTOUTW = 97,
    EMR_SETICMMODE = 98,
    EMR_CREATECOLORSPACE = 99,
    EMR_SETCOLORSPACE = 100,
    EMR_DELETECOLORSPACE = 101,
    EMR_GLSRECORD = 102,
    EMR_GLSBOUNDEDRECORD = 103,
    EMR_PIXELFORMAT = 104,
    EMR_DRAWESCAPE = 105,
    EMR_EXTESCAPE = 106,
    EMR_SMALLTEXTOUT = 108,
    EMR_FORCEUFIMAPPING = 109,
    EMR_NAMEDESCAPE = 110,
    EMR_COLORCORRECTPALETTE = 111,
    EMR_SETICMPROFILEA = 112,
    EMR_SETICMPROFILEW = 113,
    EMR_ALPHABLEND = 114,
    EMR_SETLAYOUT = 115,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
    EMR_SETLINKEDUFIS = 119,
    EMR_SETTEXTJUSTIFICATION = 120,
    EMR_COLORMATCHTOTARGETW = 121,
    EMR_CREATECOLORSPACEW = 122,
};

// "EMR_POLYLINE16" and so on; "EMR_#<n>" for a type the format does not define.
std::string EmfRecordName(uint32_t iType);

// " EMF" read as a little-endian 32-bit value.
constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;

struct PointL {
    int32_t x = 0, y = 0;
    bool operator==(const PointL&) const = default;
};
struct SizeL {
    int32_t cx = 0, cy = 0;
    bool operator==(const SizeL&) const = default;
};
struct RectL {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RectL&) const = default;
};
struct XForm {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
    bool operator==(const XForm&) const = default;
};

struct EmfHeader {
    RectL rclBounds;  // device units, inclusive
    RectL rclFrame;   // 0.01 mm, inclusive
    uint32_t dSignature = 0;
    uint32_t nVersion = 0;
    uint32_t nBytes = 0;  // as the file claims; the walk trusts the bytes present instead
    uint32_t nRecords = 0;
    uint16_t nHandles = 0;  // object table size, slot 0 included
    uint32_t nDescription = 0;
    uint32_t offDescription = 0;
    uint32_t nPalEntries = 0;
    SizeL szlDevice;       // reference device in pixels
    SizeL szlMillimeters;  // the same in millimetres
    bool hasExtension1 = false;
    uint32_t cbPixelFormat = 0;
    uint32_t offPixelFormat = 0;
    uint32_t bOpenGL = 0;
    bool hasExtension2 = false;
    SizeL szlMicrometers;
    std::u16string description;  // empty when absent or outside the header record
};

// One record: where it lies in the data and its type. `Bytes` is the whole record, type
// and size fields included, so the format's offsets apply to it directly.
struct EmfRecord {
    uint32_t iType = 0;
    std::span<const uint8_t> Bytes;
    size_t Offset = 0;
    uint32_t Size() const { return static_cast<uint32_t>(Bytes.size()); }
    LEReader Reader() const { return LEReader(Bytes); }
};

class EmfFile {
  public:
    // The bytes of a metafile in memory; `name` is used in messages. Throws EMetafileError when
    // the data does not start with a sound header record.
    static EmfFile FromMemory(std::vector<uint8_t> bytes, const std::string& name = "memory block");
    // Throws EMetafileError naming the file when it cannot be read or is not a metafile.
    static EmfFile Load(const std::string& path);

    EmfFile(EmfFile&&) = default;
    EmfFile& operator=(EmfFile&&) = default;
    EmfFile(const EmfFile&) = delete;
    EmfFile& operator=(const EmfFile&) = delete;

    const std::string& Name() const { return name_; }
    const EmfHeader& Header() const { return header_; }
    std::span<const uint8_t> Data() const { return bytes_; }
    // The header record first, then every sound record in file order, up to and with
    // EMR_EOF, or up to the first record whose size is damaged.
    const std::vector<EmfRecord>& Records() const { return records_; }
    // Why the walk stopped before EMR_EOF ("" when it reached it).
    const std::string& Problem() const { return problem_; }

  private:
    EmfFile() = default;
    void Parse();
    void Walk();

    std::string name_;
    std::vector<uint8_t> bytes_;
    EmfHeader header_;
    std::vector<EmfRecord> records_;
    std::string problem_;
};

}  // namespace platform
