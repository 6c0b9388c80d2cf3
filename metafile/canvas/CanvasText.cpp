// The canvas's text and bitmap records. Text is measured in the selected font on the
// canvas's own replay, so that its record and the picture's bounds cover the box the
// text will take; a bitmap covers its destination rectangle.
#include <cmath>
#include <cstdlib>
#include <string>

#include "metafile/canvas/Canvas.h"

namespace platform {

namespace {

constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_NO_RECT = 0x100, ETO_PDY = 0x2000;
constexpr uint32_t TA_UPDATECP = 1;

// The font's cell: ascent and descent, and the em of characters the width table of
// single-byte text does not hold.
struct TextCell {
    double ascent = 0, descent = 0, em = 0;
};

}  // namespace

bool Canvas::ExtTextOut(int32_t x, int32_t y, uint32_t options, const RectL* rect,
                        std::u16string_view text, std::span<const int32_t> dx) {
    const size_t n = text.size();
    const bool pdy = options & ETO_PDY;
    if (!dx.empty() && dx.size() != (pdy ? 2 * n : n)) return false;
    if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !rect) return false;
    // The rectangle is always written, which a reader knows by this flag being clear.
    options &= ~ETO_NO_RECT;
    const DCState& s = state_.State();
    const PointL ref = (s.textAlign & TA_UPDATECP) ? s.currentPos : PointL{x, y};

    TextCell cell;
    FontTextMetrics tm;
    if (state_.GetTextMetrics(tm)) {
        cell = {double(tm.tmAscent), double(tm.tmDescent),
                double(tm.tmHeight - tm.tmInternalLeading)};
    } else {
        const double h = s.font.lfHeight == 0 ? 16 : std::fabs(double(s.font.lfHeight));
        cell = {h * 0.8, h * 0.2, h};
    }
    double width = 0;
    if (!dx.empty()) {
        for (size_t i = 0; i < dx.size(); i += pdy ? 2 : 1) width += dx[i];
    } else {
        // Characters beyond the single-byte table are taken as one em wide.
        std::string bytes;
        size_t wide = 0;
        for (char16_t c : text) {
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
                bytes.push_back(static_cast<char>(c));
            else
                ++wide;
        }
        int32_t extent = 0;
        width = (state_.GetTextExtent(bytes, extent) ? extent : cell.em * double(bytes.size())) +
                cell.em * double(wide);
    }

    // The text's box around the reference point, by the alignment, in logical units; a
    // mapping whose y runs up turns the box over.
    double left = 0, top = 0;
    switch (s.textAlign & 6) {
        case 2:
            left = -width;
            break;  // TA_RIGHT
        case 6:
            left = -width / 2;
            break;  // TA_CENTER
        default:
            break;
    }
    const double height = cell.ascent + cell.descent;
    switch (s.textAlign & 24) {
        case 8:
            top = -height;
            break;  // TA_BOTTOM
        case 24:
            top = -cell.ascent;
            break;  // TA_BASELINE
        default:
            break;
    }
    const Matrix m = state_.LogicalToDevice();
    const double ySign = m.eM22 < 0 ? -1 : 1;
    Box box;
    if (s.font.lfEscapement % 3600 != 0) {
        // A turned line of text stays within the circle its far corner sweeps.
        const double r = std::hypot(std::fabs(left) + width, std::fabs(top) + height);
        box.Add(ref.x - r, ref.y - r);
        box.Add(ref.x + r, ref.y + r);
    } else {
        box.Add(ref.x + left, ref.y + ySign * top);
        box.Add(ref.x + left + width, ref.y + ySign * (top + height));
    }
    Box drawn = box;
    if (rect && (options & ETO_OPAQUE)) drawn.Add(BoxOf(*rect));
    const Box device = ToDevice(drawn);
    const Rect covered = n == 0 && !(options & ETO_OPAQUE) ? Rect{} : Covered(device, false);

    EmfExtTextOut t;
    t.rclBounds = Inclusive(covered);
    const XForm& w = s.world;
    if (w == XForm{}) {
        // Page units to 0.01 mm, as the compatible graphics mode records it.
        const Matrix page = state_.PageToDevice();
        const DeviceMetrics& d = state_.Device();
        t.iGraphicsMode = GM_COMPATIBLE;
        t.exScale = float(std::fabs(page.eM11) * 100 * d.millimeters.cx / d.pixels.cx);
        t.eyScale = float(std::fabs(page.eM22) * 100 * d.millimeters.cy / d.pixels.cy);
    } else {
        t.iGraphicsMode = GM_ADVANCED;
    }
    t.ptlReference = ref;
    t.fOptions = options;
    // Without a rectangle of its own, the record carries the text's box, whose width a
    // reader takes for the text's when no advances are given.
    t.rcl = rect ? *rect
                 : RectL{int32_t(std::lround(box.x0)), int32_t(std::lround(box.y0)),
                         int32_t(std::lround(box.x1)), int32_t(std::lround(box.y1))};
    const std::vector<uint8_t> units = Utf16LeBytes(text);
    t.text = units;
    t.dx.assign(dx.begin(), dx.end());
    return Draw(EncodeEmfExtTextOutW(t), device, covered);
}

bool Canvas::StretchDIBits(const DibPlacement& at, std::span<const uint8_t> bmi,
                           std::span<const uint8_t> bits) {
    if (bmi.size() < 12 || bits.empty()) return false;
    const LEReader h(bmi);
    const uint32_t biSize = h.U32At(0);
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = 0;
    if (biSize == 12) {  // BITMAPCOREHEADER
        width = h.U16At(4), height = h.U16At(6), bitCount = h.U16At(10);
    } else if (biSize >= 40 && biSize <= bmi.size()) {
        width = h.S32At(4), height = h.S32At(8), bitCount = h.U16At(14);
        compression = h.U32At(16);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || bitCount == 0) return false;
    const uint64_t lines = static_cast<uint64_t>(std::llabs(height));
    // Uncompressed scan lines are padded to 32 bits; the bits must cover them all.
    if (compression == 0 || compression == 3) {
        const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
        if (stride * lines > bits.size()) return false;
    }
    Box dest;
    dest.Add(at.x, at.y);
    dest.Add(double(at.x) + at.width, double(at.y) + at.height);
    const Box device = ToDevice(dest);
    const Rect covered = at.width == 0 || at.height == 0 ? Rect{} : Covered(device, false);
    EmfStretchDib d;
    d.bounds = Inclusive(covered);
    d.xDest = at.x, d.yDest = at.y, d.cxDest = at.width, d.cyDest = at.height;
    d.xSrc = at.srcX, d.ySrc = at.srcY;
    d.cxSrc = at.srcWidth ? at.srcWidth : int32_t(width);
    d.cySrc = at.srcHeight ? at.srcHeight : int32_t(lines);
    d.usage = at.usage;
    d.rop = at.rop;
    d.bmi = bmi;
    d.bits = bits;
    return Draw(EncodeEmfStretchDIBits(d), device, covered);
}

}  // namespace platform
