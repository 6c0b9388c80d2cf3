/*
 * Builds metafile records as little-endian bytes, one record per call. The EmfRecordWriter
 * constructor writes the type and a zero size, chained field calls append the fields, and Finish
 * pads the record to 4 bytes and patches the real size in at offset 4. Every append passes Need,
 * which keeps a record within kMaxEmfBytes. Encoders with variable-length parts first run their
 * computed total through EmfPaddedSize, so a record that is too large throws std::length_error
 * before any byte is written. The poly encoders choose the 16-bit record type when every point
 * fits.
 */
#include "metafile/records/EmfWriter.h"

#include <bit>
#include <limits>
#include <stdexcept>

#include "platform/BinaryReader.h"

namespace platform {

namespace {

// The EOF record is 8 bytes of type and size plus three 32-bit fields, which makes 20. So
// nSizeLast equals the size that Finish writes.
constexpr uint32_t kEofBytes = 20;
// LOGFONTW (92 bytes), then the panose extension: full name, style, version fields,
// vendor, culture, panose and padding.
constexpr size_t kLogFontPanoseBytes = 320;

// Both coordinates must lie in -32768..32767. For example, (40000, 0) fails, which sends the whole
// list to the 32-bit form.
bool Fits16(const PointL& p) {
    return p.x >= std::numeric_limits<int16_t>::min() &&
           p.x <= std::numeric_limits<int16_t>::max() &&
           p.y >= std::numeric_limits<int16_t>::min() && p.y <= std::numeric_limits<int16_t>::max();
}

// Callers pass `small` only after AllFit16 succeeds, so the 16-bit cast keeps each value (-1 is
// written as 0xFFFF).
void PutPoints(EmfRecordWriter& w, std::span<const PointL> points, bool small) {
    for (const PointL& p : points) {
        if (small)
            w.U16(static_cast<uint16_t>(p.x)).U16(static_cast<uint16_t>(p.y));
        else
            w.Point(p);
    }
}

// This is true for an empty span, so an empty list takes the 16-bit type.
bool AllFit16(std::span<const PointL> points) {
    for (const PointL& p : points)
        if (!Fits16(p)) return false;
    return true;
}

// Writes exactly `units` values: at most units − 1 code units of the name, then zeros. A 40-unit
// name in 32 units keeps 31 units and a NUL.
void PutFace(EmfRecordWriter& w, const std::u16string& face, size_t units) {
    // The last unit stays NUL so that readers find the end of the name.
    for (size_t i = 0; i < units; ++i)
        w.U16(i + 1 < units && i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
}

}  // namespace

// Every record starts with these 8 bytes, so Size() is 8 before any field is added.
EmfRecordWriter::EmfRecordWriter(uint32_t iType) {
    PutU32LE(bytes_, iType);
    PutU32LE(bytes_, 0);  // the size, set by Finish
}

// The check subtracts rather than adds, so size plus `more` cannot wrap.
void EmfRecordWriter::Need(size_t more) const {
    if (more > kMaxEmfBytes - bytes_.size())
        throw std::length_error("metafile record larger than the format allows");
}

EmfRecordWriter& EmfRecordWriter::U8(uint8_t v) {
    Need(1);
    bytes_.push_back(static_cast<char>(v));
    return *this;
}

EmfRecordWriter& EmfRecordWriter::U16(uint16_t v) {
    Need(2);
    PutU16LE(bytes_, v);
    return *this;
}

EmfRecordWriter& EmfRecordWriter::U32(uint32_t v) {
    Need(4);
    PutU32LE(bytes_, v);
    return *this;
}

// Writes the float's IEEE bit pattern as an unsigned 32-bit value.
EmfRecordWriter& EmfRecordWriter::F32(float v) { return U32(std::bit_cast<uint32_t>(v)); }

EmfRecordWriter& EmfRecordWriter::Rect(const RectL& r) {
    return S32(r.left).S32(r.top).S32(r.right).S32(r.bottom);
}

EmfRecordWriter& EmfRecordWriter::Form(const XForm& x) {
    return F32(x.eM11).F32(x.eM12).F32(x.eM21).F32(x.eM22).F32(x.eDx).F32(x.eDy);
}

EmfRecordWriter& EmfRecordWriter::Bytes(std::span<const uint8_t> bytes) {
    Need(bytes.size());
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return *this;
}

// Reserves the worst case of 3 bytes. A record that is already aligned gets nothing.
EmfRecordWriter& EmfRecordWriter::Pad4() {
    Need(3);
    while (bytes_.size() % 4 != 0) bytes_.push_back('\0');
    return *this;
}

// The size field goes in little-endian at bytes 4..7 of the copy, while bytes_ keeps the zero. For
// example, EncodeEmfU32 gives 8 + 4 = 12.
std::vector<uint8_t> EmfRecordWriter::Finish() {
    Pad4();
    // This fits in 32 bits because Need holds bytes_ at most kMaxEmfBytes.
    const uint32_t size = static_cast<uint32_t>(bytes_.size());
    std::vector<uint8_t> out(bytes_.begin(), bytes_.end());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return out;
}

// Rounds up to a multiple of 4, so 5 becomes 8 and 8 stays 8. The limit is tested before rounding,
// and because kMaxEmfBytes is a multiple of 4, the result stays within it.
uint32_t EmfPaddedSize(uint64_t bytes) {
    if (bytes > kMaxEmfBytes)
        throw std::length_error("metafile record larger than the format allows");
    return static_cast<uint32_t>((bytes + 3) / 4 * 4);
}

// The fields add up to a 108-byte record. nBytes and nRecords are taken from the caller, not
// counted here.
std::vector<uint8_t> EncodeEmfHeader(const EmfHeader& h) {
    EmfRecordWriter w(EMR_HEADER);
    w.Rect(h.rclBounds).Rect(h.rclFrame);
    w.U32(ENHMETA_SIGNATURE).U32(0x10000).U32(h.nBytes).U32(h.nRecords);
    w.U16(h.nHandles).U16(0);
    w.U32(0).U32(0).U32(0);  // no description, no palette
    w.S32(h.szlDevice.cx).S32(h.szlDevice.cy).S32(h.szlMillimeters.cx).S32(h.szlMillimeters.cy);
    w.U32(0).U32(0).U32(0);  // no pixel format, no OpenGL
    w.S32(h.szlMicrometers.cx).S32(h.szlMicrometers.cy);
    return w.Finish();
}

std::vector<uint8_t> EncodeEmfEof() {
    EmfRecordWriter w(EMR_EOF);
    // offPalEntries 16 is the offset just past type, size, nPalEntries and offPalEntries.
    w.U32(0).U32(16).U32(kEofBytes);  // nPalEntries, offPalEntries, nSizeLast
    return w.Finish();
}

std::vector<uint8_t> EncodeEmfU32(uint32_t iType, uint32_t value) {
    return EmfRecordWriter(iType).U32(value).Finish();
}

std::vector<uint8_t> EncodeEmfPoint(uint32_t iType, const PointL& p) {
    return EmfRecordWriter(iType).Point(p).Finish();
}

std::vector<uint8_t> EncodeEmfRect(uint32_t iType, const RectL& r) {
    return EmfRecordWriter(iType).Rect(r).Finish();
}

std::vector<uint8_t> EncodeEmfBare(uint32_t iType) { return EmfRecordWriter(iType).Finish(); }

// 28 is type and size (8), bounds (16) and the count (4). For example, three 16-bit points give 28
// + 12 = 40 bytes.
std::vector<uint8_t> EncodeEmfPoly(uint32_t type32, uint32_t type16, const RectL& bounds,
                                   std::span<const PointL> points) {
    const bool small = AllFit16(points);
    EmfPaddedSize(28 + uint64_t(points.size()) * (small ? 4 : 8));
    EmfRecordWriter w(small ? type16 : type32);
    w.Rect(bounds).U32(static_cast<uint32_t>(points.size()));
    PutPoints(w, points, small);
    return w.Finish();
}

// 32 is the header, bounds and both counts. The counts are summed in 64 bits so they cannot wrap.
// For example, counts {3, 2} over 5 small points give 32 + 8 + 20 = 60 bytes.
std::vector<uint8_t> EncodeEmfPolyPoly(uint32_t type32, uint32_t type16, const RectL& bounds,
                                       std::span<const uint32_t> counts,
                                       std::span<const PointL> points) {
    uint64_t total = 0;
    for (uint32_t c : counts) total += c;
    if (total != points.size()) throw std::invalid_argument("polygon point counts");
    const bool small = AllFit16(points);
    EmfPaddedSize(32 + uint64_t(counts.size()) * 4 + uint64_t(points.size()) * (small ? 4 : 8));
    EmfRecordWriter w(small ? type16 : type32);
    w.Rect(bounds)
        .U32(static_cast<uint32_t>(counts.size()))
        .U32(static_cast<uint32_t>(points.size()));
    for (uint32_t c : counts) w.U32(c);
    PutPoints(w, points, small);
    return w.Finish();
}

// This is a 28-byte record: type, size, slot, style, a width point and the colour.
std::vector<uint8_t> EncodeEmfCreatePen(uint32_t slot, const LogPen& pen) {
    // The width is a point whose y is not used.
    return EmfRecordWriter(EMR_CREATEPEN)
        .U32(slot)
        .U32(pen.lopnStyle)
        .S32(pen.lopnWidth)
        .S32(0)
        .U32(pen.lopnColor)
        .Finish();
}

// 52 is the header (8), the slot (4), the four zero bitmap offset and size fields (16) and six pen
// fields (24), before the dash entries.
std::vector<uint8_t> EncodeEmfExtCreatePen(uint32_t slot, const EmfExtPen& pen) {
    EmfPaddedSize(52 + uint64_t(pen.dashes.size()) * 4);
    EmfRecordWriter w(EMR_EXTCREATEPEN);
    w.U32(slot).U32(0).U32(0).U32(0).U32(0);  // no pattern bitmap
    w.U32(pen.style).U32(pen.width).U32(pen.brush.lbStyle).U32(pen.brush.lbColor);
    w.U32(pen.brush.lbHatch).U32(static_cast<uint32_t>(pen.dashes.size()));
    for (uint32_t d : pen.dashes) w.U32(d);
    return w.Finish();
}

std::vector<uint8_t> EncodeEmfCreateBrush(uint32_t slot, const LogBrush& brush) {
    return EmfRecordWriter(EMR_CREATEBRUSHINDIRECT)
        .U32(slot)
        .U32(brush.lbStyle)
        .U32(brush.lbColor)
        .U32(brush.lbHatch)
        .Finish();
}

// The LOGFONTW takes 92 bytes. The face of 32 units, the full name of 64 units and the style of 32
// units take 256 bytes, which ends at offset 296. Zeros then fill the record to 332 bytes.
std::vector<uint8_t> EncodeEmfCreateFont(uint32_t slot, const LogFontW& f) {
    EmfRecordWriter w(EMR_EXTCREATEFONTINDIRECTW);
    w.U32(slot);
    w.S32(f.lfHeight).S32(f.lfWidth).S32(f.lfEscapement).S32(f.lfOrientation).S32(f.lfWeight);
    w.U8(f.lfItalic).U8(f.lfUnderline).U8(f.lfStrikeOut).U8(f.lfCharSet);
    w.U8(f.lfOutPrecision).U8(f.lfClipPrecision).U8(f.lfQuality).U8(f.lfPitchAndFamily);
    PutFace(w, f.lfFaceName, 32);
    PutFace(w, f.lfFaceName, 64);  // full name
    PutFace(w, u"", 32);           // style
    // Version, style size, match, reserved, vendor, culture, panose (any) and padding.
    while (w.Size() < 12 + kLogFontPanoseBytes) w.U8(0);
    return w.Finish();
}

// A set-world record is 32 bytes. The modify form adds the mode and makes 36 bytes.
std::vector<uint8_t> EncodeEmfTransform(const XForm& x, bool modify, uint32_t mode) {
    EmfRecordWriter w(modify ? EMR_MODIFYWORLDTRANSFORM : EMR_SETWORLDTRANSFORM);
    w.Form(x);
    if (modify) w.U32(mode);
    return w.Finish();
}

std::vector<uint8_t> EncodeEmfBoxPoints(uint32_t iType, const EmfBoxPoints& b) {
    EmfRecordWriter w(iType);
    w.Rect(b.rclBox).Point(b.ptlStart);
    // EMR_ROUNDRECT carries only the corner size, so it is 32 bytes against 40 for the arc
    // records.
    if (iType != EMR_ROUNDRECT) w.Point(b.ptlEnd);
    return w.Finish();
}

std::vector<uint8_t> EncodeEmfExtTextOutW(const EmfExtTextOut& t) {
    // 76 covers header, bounds, mode, two scales, reference, nChars, offString, options, rcl and
    // offDx.
    constexpr uint32_t kFixed = 76;
    // An odd last byte of text is dropped, and nChars counts whole units.
    const size_t units = t.text.size() / 2;
    const uint32_t textBytes = EmfPaddedSize(uint64_t(units) * 2);
    const uint64_t dxBytes = uint64_t(t.dx.size()) * 4;
    EmfPaddedSize(uint64_t(kFixed) + textBytes + dxBytes);
    EmfRecordWriter w(EMR_EXTTEXTOUTW);
    w.Rect(t.rclBounds).U32(t.iGraphicsMode).F32(t.exScale).F32(t.eyScale);
    w.Point(t.ptlReference).U32(static_cast<uint32_t>(units)).U32(kFixed);
    // The advances start after the text padded to 4. Three units (6 bytes) pad to 8, so offDx is
    // 84. offDx is 0 when there are no advances.
    w.U32(t.fOptions).Rect(t.rcl).U32(t.dx.empty() ? 0 : kFixed + textBytes);
    w.Bytes(t.text.first(units * 2));
    w.Pad4();
    for (int32_t d : t.dx) w.S32(d);
    return w.Finish();
}

std::vector<uint8_t> EncodeEmfStretchDIBits(const EmfStretchDib& s) {
    // 80 is the header, bounds, six coordinates, four offset and size fields, usage, rop and the
    // destination size.
    constexpr uint32_t kFixed = 80;
    const uint32_t bmiBytes = EmfPaddedSize(s.bmi.size());
    const uint32_t bitsBytes = EmfPaddedSize(s.bits.size());
    EmfPaddedSize(uint64_t(kFixed) + bmiBytes + bitsBytes);
    EmfRecordWriter w(EMR_STRETCHDIBITS);
    w.Rect(s.bounds).S32(s.xDest).S32(s.yDest).S32(s.xSrc).S32(s.ySrc).S32(s.cxSrc).S32(s.cySrc);
    w.U32(kFixed).U32(static_cast<uint32_t>(s.bmi.size()));
    // cbBmi and cbBits record the unpadded sizes, while offBits skips the padded header. For
    // example, a 42-byte header puts the bits at 80 + 44 = 124.
    w.U32(kFixed + bmiBytes).U32(static_cast<uint32_t>(s.bits.size()));
    w.U32(s.usage).U32(s.rop).S32(s.cxDest).S32(s.cyDest);
    w.Bytes(s.bmi).Pad4().Bytes(s.bits);
    return w.Finish();
}

}  // namespace platform
