// Writing enhanced-metafile records in the published layouts: one record at a time,
// little-endian, its size a multiple of 4 and filled in when the record is finished.
// The writer takes this program's own drawing data, so a value that cannot be encoded
// (a record beyond the format's 32-bit sizes) is refused with std::length_error rather
// than written wrongly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metafile/records/EmfRecords.h"

namespace platform {

// The largest record or file the format's 32-bit size fields can describe.
constexpr uint64_t kMaxEmfBytes = 0xFFFFFFFCu;

class EmfRecordWriter {
  public:
    explicit EmfRecordWriter(uint32_t iType);

    EmfRecordWriter& U8(uint8_t v);
    EmfRecordWriter& U16(uint16_t v);
    EmfRecordWriter& U32(uint32_t v);
    EmfRecordWriter& S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    EmfRecordWriter& F32(float v);
    EmfRecordWriter& Point(const PointL& p) { return S32(p.x).S32(p.y); }
    EmfRecordWriter& Rect(const RectL& r);
    EmfRecordWriter& Form(const XForm& x);
    EmfRecordWriter& Bytes(std::span<const uint8_t> bytes);
    // Zero bytes up to the next multiple of 4.
    EmfRecordWriter& Pad4();
    // Bytes written so far, the type and size fields included.
    size_t Size() const { return bytes_.size(); }

    // The record, padded to a multiple of 4, with its size field set. Throws
    // std::length_error when it is larger than a record can be.
    std::vector<uint8_t> Finish();

  private:
    void Need(size_t more) const;
    std::string bytes_;
};

// Sizes of the parts that follow a record's fixed fields, each a multiple of 4, added up
// without wrapping: throws std::length_error beyond what one record can hold.
uint32_t EmfPaddedSize(uint64_t bytes);

// The header record: the fields of `h` (bounds and frame inclusive), nBytes and nRecords
// as given, the two extensions, and no description or palette.
std::vector<uint8_t> EncodeEmfHeader(const EmfHeader& h);
// EMR_EOF with no palette.
std::vector<uint8_t> EncodeEmfEof();

// Records with one value, one point or one rectangle after the type and size.
std::vector<uint8_t> EncodeEmfU32(uint32_t iType, uint32_t value);
std::vector<uint8_t> EncodeEmfPoint(uint32_t iType, const PointL& p);
std::vector<uint8_t> EncodeEmfRect(uint32_t iType, const RectL& r);
// A record of the type and size alone (EMR_SAVEDC, EMR_BEGINPATH, …).
std::vector<uint8_t> EncodeEmfBare(uint32_t iType);

// EMR_POLYLINE and its family: the 16-bit form of `type16` when every point fits in 16
// bits, as the system records them, the 32-bit form of `type32` otherwise.
std::vector<uint8_t> EncodeEmfPoly(uint32_t type32, uint32_t type16, const RectL& bounds,
                                   std::span<const PointL> points);
// EMR_POLYPOLYLINE / EMR_POLYPOLYGON and their 16-bit forms; the counts add up to the
// number of points.
std::vector<uint8_t> EncodeEmfPolyPoly(uint32_t type32, uint32_t type16, const RectL& bounds,
                                       std::span<const uint32_t> counts,
                                       std::span<const PointL> points);

// Object records.
std::vector<uint8_t> EncodeEmfCreatePen(uint32_t slot, const LogPen& pen);
// An extended pen: the style with its type, end cap and join bits, a brush description and
// the user dash entries (PS_USERSTYLE).
struct EmfExtPen {
    uint32_t style = 0;
    uint32_t width = 0;
    LogBrush brush;
    std::vector<uint32_t> dashes;
};
std::vector<uint8_t> EncodeEmfExtCreatePen(uint32_t slot, const EmfExtPen& pen);
std::vector<uint8_t> EncodeEmfCreateBrush(uint32_t slot, const LogBrush& brush);
// The wide logical font with the panose extension the system writes (face name also as
// the full name); a face name longer than 31 units is cut.
std::vector<uint8_t> EncodeEmfCreateFont(uint32_t slot, const LogFontW& font);

std::vector<uint8_t> EncodeEmfTransform(const XForm& x, bool modify, uint32_t mode);
std::vector<uint8_t> EncodeEmfBoxPoints(uint32_t iType, const EmfBoxPoints& b);

// EMR_EXTTEXTOUTW: the text (its 16-bit units, as Utf16LeBytes gives them) and its
// advances (none, one per character, or two with ETO_PDY) after the fixed part.
std::vector<uint8_t> EncodeEmfExtTextOutW(const EmfExtTextOut& t);

// EMR_STRETCHDIBITS: the bitmap header (colour table included) and the bits follow the
// fixed part, each padded to 4 bytes.
struct EmfStretchDib {
    RectL bounds;
    int32_t xDest = 0, yDest = 0, cxDest = 0, cyDest = 0;
    int32_t xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    uint32_t usage = 0;
    uint32_t rop = 0x00CC0020;  // SRCCOPY
    std::span<const uint8_t> bmi;
    std::span<const uint8_t> bits;
};
std::vector<uint8_t> EncodeEmfStretchDIBits(const EmfStretchDib& s);

}  // namespace platform
