// Typed views of metafile records: each reads one record family through LEReader and
// throws EReadError when the record is too short for its fixed part, or a count, offset
// or size inside it points beyond the record. Offsets are the format's, counted from the
// start of the record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metafile/records/EmfReader.h"

namespace platform {

// Logical objects as the format stores them.
struct LogPen {
    uint32_t lopnStyle =
        0;  // PS_SOLID 0 … PS_INSIDEFRAME 6, with the PS_GEOMETRIC bits of an extended pen
    int32_t lopnWidth = 0;   // x of the width point, logical units
    uint32_t lopnColor = 0;  // colour reference, red in the low byte
    bool operator==(const LogPen&) const = default;
};

struct LogBrush {
    uint32_t lbStyle = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, BS_PATTERN 3, …
    uint32_t lbColor = 0;
    uint32_t lbHatch = 0;
    bool operator==(const LogBrush&) const = default;
};

struct LogFontW {
    int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
    uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
    uint8_t lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
    std::u16string lfFaceName;  // up to the first NUL of the 32 units
    bool operator==(const LogFontW&) const = default;
};

// Record views -----------------------------------------------------------------------

// One 32-bit value at offset 8: EMR_SETMAPMODE, EMR_SETBKMODE, EMR_SETTEXTCOLOR,
// EMR_SELECTOBJECT, EMR_RESTOREDC and the like.
uint32_t EmfU32Param(const EmfRecord& rec);
// A point at offset 8: EMR_MOVETOEX, EMR_LINETO, the origin and extent records.
PointL EmfPointParam(const EmfRecord& rec);
// A rectangle at offset 8: EMR_RECTANGLE, EMR_ELLIPSE, the clip rectangle records.
RectL EmfRectParam(const EmfRecord& rec);

// EMR_SCALEWINDOWEXTEX, EMR_SCALEVIEWPORTEXTEX.
struct EmfScale {
    int32_t xNum = 1, xDenom = 1, yNum = 1, yDenom = 1;
};
EmfScale ReadEmfScale(const EmfRecord& rec);

// EMR_SETWORLDTRANSFORM (iMode 0) and EMR_MODIFYWORLDTRANSFORM.
struct EmfTransform {
    XForm xform;
    uint32_t iMode = 0;
};
EmfTransform ReadEmfTransform(const EmfRecord& rec);

// EMR_ROUNDRECT, EMR_ARC, EMR_CHORD, EMR_PIE, EMR_ARCTO: a box with a corner size or a
// start and end point.
struct EmfBoxPoints {
    RectL rclBox;
    PointL ptlStart;  // corner width and height for EMR_ROUNDRECT
    PointL ptlEnd;
};
EmfBoxPoints ReadEmfBoxPoints(const EmfRecord& rec);

struct EmfAngleArc {
    PointL ptlCenter;
    uint32_t nRadius = 0;
    float eStartAngle = 0, eSweepAngle = 0;
};
EmfAngleArc ReadEmfAngleArc(const EmfRecord& rec);

struct EmfPixel {
    PointL ptlPixel;
    uint32_t crColor = 0;
};
EmfPixel ReadEmfPixel(const EmfRecord& rec);

// The poly records, 32-bit and 16-bit points alike (the 16-bit ones widened).
bool IsEmfPoly16(uint32_t iType);
struct EmfPoly {
    RectL rclBounds;
    std::vector<PointL> points;
};
// EMR_POLYLINE, EMR_POLYGON, EMR_POLYBEZIER(TO), EMR_POLYLINETO and their 16-bit forms.
EmfPoly ReadEmfPoly(const EmfRecord& rec);
// EMR_POLYPOLYLINE, EMR_POLYPOLYGON and their 16-bit forms: the point counts add up to
// no more than the points present.
struct EmfPolyPoly {
    RectL rclBounds;
    std::vector<uint32_t> counts;
    std::vector<PointL> points;
};
EmfPolyPoly ReadEmfPolyPoly(const EmfRecord& rec);
// EMR_POLYDRAW, EMR_POLYDRAW16: the points and one type byte per point.
struct EmfPolyDraw {
    RectL rclBounds;
    std::vector<PointL> points;
    std::vector<uint8_t> types;
};
EmfPolyDraw ReadEmfPolyDraw(const EmfRecord& rec);

// Object creation: the slot (ihObject) and the object.
struct EmfCreatePen {
    uint32_t ihPen = 0;
    LogPen pen;  // an extended pen keeps its full style bits, width and colour
    // EMR_EXTCREATEPEN only: the brush style and hatch of the extended pen and its dash
    // entries (checked against the record).
    uint32_t elpBrushStyle = 0;
    uint32_t elpHatch = 0;
    std::vector<uint32_t> styleEntries;
};
EmfCreatePen ReadEmfCreatePen(const EmfRecord& rec);  // EMR_CREATEPEN or EMR_EXTCREATEPEN

struct EmfCreateBrush {
    uint32_t ihBrush = 0;
    LogBrush brush;
};
EmfCreateBrush ReadEmfCreateBrush(const EmfRecord& rec);  // EMR_CREATEBRUSHINDIRECT

struct EmfCreateFont {
    uint32_t ihFont = 0;
    LogFontW font;
};
EmfCreateFont ReadEmfCreateFont(const EmfRecord& rec);  // EMR_EXTCREATEFONTINDIRECTW

// A device-independent bitmap carried by a record: the header (BITMAPINFO, colour table
// included) and the bits, both inside the record. Absent when the record's offsets and
// sizes are zero.
struct EmfDib {
    std::span<const uint8_t> bmi;
    std::span<const uint8_t> bits;
    uint32_t biSize = 0;
    int32_t biWidth = 0, biHeight = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    // Uncompressed bits cover every scan line of the header's size.
    bool bitsComplete = false;
};
// The source bitmap of EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT, EMR_TRANSPARENTBLT,
// EMR_ALPHABLEND, EMR_STRETCHDIBITS, EMR_SETDIBITSTODEVICE, EMR_CREATEDIBPATTERNBRUSHPT,
// EMR_CREATEMONOBRUSH and EMR_EXTCREATEPEN; nullopt when the record carries none.
std::optional<EmfDib> ReadEmfDib(const EmfRecord& rec);
// The monochrome mask of EMR_MASKBLT (its xMask and yMask are at offsets 100 and 104);
// nullopt when the record carries none.
std::optional<EmfDib> ReadEmfMaskDib(const EmfRecord& rec);

// The text of EMR_EXTTEXTOUTA / EMR_EXTTEXTOUTW, as read and as written.
struct EmfExtTextOut {
    RectL rclBounds;
    uint32_t iGraphicsMode = 1;  // GM_COMPATIBLE
    float exScale = 0, eyScale = 0;
    PointL ptlReference;
    uint32_t nChars = 0;  // as read; the writer counts the units of text
    uint32_t fOptions = 0;
    RectL rcl;
    std::span<const uint8_t> text;  // nChars bytes (A) or 16-bit little-endian units (W)
    std::vector<int32_t> dx;        // empty without advances; 2 × nChars with ETO_PDY
};
EmfExtTextOut ReadEmfExtTextOut(const EmfRecord& rec);

// UTF-16 text as the 16-bit little-endian units a record carries, and back (an odd last
// byte is no unit).
std::vector<uint8_t> Utf16LeBytes(std::u16string_view text);
std::u16string Utf16LeUnits(std::span<const uint8_t> bytes);

// EMR_SMALLTEXTOUT: a clip rectangle unless ETO_NO_RECT (0x100); the characters follow as
// bytes with ETO_SMALL_CHARS (0x200), else as 16-bit units (also glyph indices).
struct EmfSmallTextOut {
    PointL ptlReference;
    uint32_t nChars = 0;
    uint32_t fOptions = 0;
    uint32_t iGraphicsMode = 0;
    float exScale = 0, eyScale = 0;
    std::optional<RectL> rcl;
    std::span<const uint8_t> text;  // nChars bytes or 16-bit units
};
EmfSmallTextOut ReadEmfSmallTextOut(const EmfRecord& rec);

// The rectangles of a region (EMR_FILLRGN, EMR_EXTSELECTCLIPRGN, EMR_PAINTRGN, …).
struct EmfRegion {
    RectL rclBounds;
    std::vector<RectL> rects;
};
// The region data of the record, nullopt when its size is 0.
std::optional<EmfRegion> ReadEmfRegion(const EmfRecord& rec);

}  // namespace platform
