// The recorded metafile, and the canvas's object slots and state records. The canvas
// keeps its own replay of what it recorded (a DeviceContext fed every record it writes),
// so that the mapping, transform and selected pen it measures bounds with are the ones
// a reader of the file will see.
#include "metafile/canvas/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace platform {

namespace {

constexpr uint32_t kHeaderBytes = 108;
constexpr uint32_t kEofBytes = 20;
// The header stores nHandles in 16 bits.
constexpr uint32_t kMaxHandles = 0xFFFF;
constexpr uint32_t kFirstCapacity = 16;

int Resolution(int ppi) { return ppi > 0 && ppi <= 100000 ? ppi : 96; }

// Pixels to 0.01 mm, rounded to nearest.
int32_t HundredthsOfMm(int pixels, int ppi) {
    const int64_t v = (int64_t(pixels) * 2540 * 2 + ppi) / (2 * int64_t(ppi));
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

int32_t ClampToInt(double v) {
    if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (!(v < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(v));
}

EmfRecord View(const std::vector<uint8_t>& record) {
    EmfRecord r;
    r.iType = uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 |
              uint32_t(record[3]) << 24;
    r.Bytes = record;
    return r;
}

}  // namespace

DeviceMetrics ReferenceMetrics(const ReferenceDC& dc) {
    DeviceMetrics d;
    d.pixels = {20 * Resolution(dc.LogPixelsX), 15 * Resolution(dc.LogPixelsY)};
    d.millimeters = {508, 381};
    return d;
}

// Metafile ------------------------------------------------------------------------------

void Metafile::AppendRecord(const std::vector<uint8_t>& record, const Rect& drawn) {
    if (record.size() > kMaxEmfBytes - kHeaderBytes - kEofBytes - records_.size())
        throw std::length_error("metafile larger than the format allows");
    records_.insert(records_.end(), record.begin(), record.end());
    ++recordCount_;
    if (drawn.Empty()) return;
    if (bounds_.Empty()) {
        bounds_ = drawn;
    } else {
        bounds_.Left = std::min(bounds_.Left, drawn.Left);
        bounds_.Top = std::min(bounds_.Top, drawn.Top);
        bounds_.Right = std::max(bounds_.Right, drawn.Right);
        bounds_.Bottom = std::max(bounds_.Bottom, drawn.Bottom);
    }
}

void Metafile::NoteHandle(uint32_t slot) {
    if (slot < kMaxHandles) handles_ = std::max(handles_, slot + 1);
}

std::vector<uint8_t> Metafile::Serialize() const {
    const int ppiX = Resolution(reference_.LogPixelsX), ppiY = Resolution(reference_.LogPixelsY);
    const DeviceMetrics device = ReferenceMetrics(reference_);
    EmfHeader h;
    // The system's empty picture: right and bottom before left and top.
    h.rclBounds = bounds_.Empty()
                      ? RectL{0, 0, -1, -1}
                      : RectL{bounds_.Left, bounds_.Top, bounds_.Right - 1, bounds_.Bottom - 1};
    h.rclFrame = {0, 0, HundredthsOfMm(width_, ppiX), HundredthsOfMm(height_, ppiY)};
    h.nBytes = static_cast<uint32_t>(kHeaderBytes + records_.size() + kEofBytes);
    h.nRecords = recordCount_ + 2;
    h.nHandles = static_cast<uint16_t>(handles_);
    h.szlDevice = device.pixels;
    h.szlMillimeters = device.millimeters;
    h.szlMicrometers = {device.millimeters.cx * 1000, device.millimeters.cy * 1000};
    std::vector<uint8_t> out = EncodeEmfHeader(h);
    out.reserve(h.nBytes);
    out.insert(out.end(), records_.begin(), records_.end());
    const std::vector<uint8_t> eof = EncodeEmfEof();
    out.insert(out.end(), eof.begin(), eof.end());
    return out;
}

// Canvas: bounds ----------------------------------------------------------------------------

void Canvas::Box::Add(double x, double y) {
    if (empty) {
        x0 = x1 = x, y0 = y1 = y;
        empty = false;
        return;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
}

void Canvas::Box::Add(const Box& b) {
    if (b.empty) return;
    Add(b.x0, b.y0);
    Add(b.x1, b.y1);
}

Canvas::Box Canvas::BoxOf(std::span<const PointL> points) {
    Box b;
    for (const PointL& p : points) b.Add(p.x, p.y);
    return b;
}

Canvas::Box Canvas::BoxOf(const RectL& r) {
    Box b;
    b.Add(r.left, r.top);
    b.Add(r.right, r.bottom);
    return b;
}

Canvas::Box Canvas::ToDevice(const Box& logical) const {
    Box d;
    if (logical.empty) return d;
    const Matrix m = state_.LogicalToDevice();
    for (double x : {logical.x0, logical.x1})
        for (double y : {logical.y0, logical.y1}) d.Add(m.X(x, y), m.Y(x, y));
    return d;
}

bool Canvas::PenDraws() const { return (state_.State().pen.lopnStyle & 0xF) != PS_NULL; }

Rect Canvas::Covered(const Box& device, bool stroked) const {
    if (device.empty) return {};
    double half = 0;
    if (stroked && PenDraws()) {
        // A pen one unit wide or less is one pixel, the pixels of its ends included.
        const LogPen& pen = state_.State().pen;
        const Matrix m = state_.LogicalToDevice();
        const double scale = std::sqrt(std::fabs(m.eM11 * m.eM22 - m.eM12 * m.eM21));
        if (pen.lopnWidth > 1) half = pen.lopnWidth * scale / 2;
    }
    Rect r{ClampToInt(device.x0 - half), ClampToInt(device.y0 - half), ClampToInt(device.x1 + half),
           ClampToInt(device.y1 + half)};
    if (r.Right < std::numeric_limits<int32_t>::max()) ++r.Right;
    if (r.Bottom < std::numeric_limits<int32_t>::max()) ++r.Bottom;
    return r;
}

RectL Canvas::Inclusive(const Rect& r) {
    if (r.Empty()) return {0, 0, -1, -1};
    return {r.Left, r.Top, r.Right - 1, r.Bottom - 1};
}

// Canvas: records ----------------------------------------------------------------------------

Canvas::Canvas(Metafile& target, const ReferenceDC& dc)
    : target_(&target), dc_(dc), state_(ReferenceMetrics(dc), kFirstCapacity) {
    target.SetReference(dc);
    state_.SetGraphicsMode(GM_ADVANCED);
    if (!target.Empty()) Replay(std::max(kFirstCapacity, target.HandleCount()));
}

void Canvas::Replay(uint32_t capacity) {
    state_ = DeviceContext(ReferenceMetrics(dc_), capacity);
    state_.SetGraphicsMode(GM_ADVANCED);
    const std::vector<uint8_t>& all = target_->Records();
    const LEReader r{std::span<const uint8_t>(all)};
    for (size_t at = 0; at + 8 <= all.size();) {
        EmfRecord rec;
        rec.iType = r.U32At(at);
        const uint32_t size = r.U32At(at + 4);
        if (size < 8 || size > all.size() - at) break;
        rec.Bytes = std::span<const uint8_t>(all).subspan(at, size);
        rec.Offset = at;
        try {
            state_.Play(rec);
        } catch (const EReadError&) {
        }
        at += size;
    }
}

bool Canvas::Apply(const std::vector<uint8_t>& record) {
    if (!state_.Play(View(record))) return false;
    target_->AppendRecord(record, {});
    return true;
}

bool Canvas::Draw(const std::vector<uint8_t>& record, const Box& device, const Rect& drawn) {
    if (inPath_) {
        pathBox_.Add(device);
        target_->AppendRecord(record, {});
    } else {
        target_->AppendRecord(record, drawn);
    }
    state_.Play(View(record));  // the current position some drawing records leave
    return true;
}

// Canvas: objects -----------------------------------------------------------------------------

uint32_t Canvas::FreeSlot() {
    const uint32_t capacity = state_.HandleCount();
    for (uint32_t s = 1; s < capacity; ++s)
        if (state_.ObjectKind(s) == GdiObjectKind::None) return s;
    if (capacity >= kMaxHandles) return 0;
    Replay(std::min<uint32_t>(kMaxHandles, capacity * 2));
    return capacity;
}

uint32_t Canvas::AddObject(uint32_t slot, const std::vector<uint8_t>& record) {
    if (!Apply(record)) return 0;
    target_->NoteHandle(slot);
    return slot;
}

uint32_t Canvas::CreatePen(uint32_t style, int32_t width, uint32_t color) {
    if (style > 6) return 0;  // PS_SOLID … PS_INSIDEFRAME
    const uint32_t slot = FreeSlot();
    return slot ? AddObject(slot, EncodeEmfCreatePen(slot, {style, width, color})) : 0;
}

uint32_t Canvas::ExtCreatePen(const EmfExtPen& pen) {
    constexpr uint32_t kUserStyle = 7, kGeometric = 0x10000;
    const uint32_t kind = pen.style & 0xF;
    if (kind > 8 || pen.brush.lbStyle > 2 || (pen.brush.lbStyle == 2 && pen.brush.lbHatch > 5))
        return 0;
    // User dashes come with PS_USERSTYLE only, at most 16 of them.
    if (kind == kUserStyle ? pen.dashes.empty() || pen.dashes.size() > 16 : !pen.dashes.empty())
        return 0;
    // A cosmetic pen is one pixel wide and solid.
    if (!(pen.style & kGeometric) && (pen.width != 1 || pen.brush.lbStyle != BS_SOLID)) return 0;
    if (pen.width > uint32_t(std::numeric_limits<int32_t>::max())) return 0;
    const uint32_t slot = FreeSlot();
    return slot ? AddObject(slot, EncodeEmfExtCreatePen(slot, pen)) : 0;
}

uint32_t Canvas::CreateBrush(const LogBrush& brush) {
    // Solid, null and hatched brushes; patterns need a bitmap object.
    if (brush.lbStyle > 2 || (brush.lbStyle == 2 && brush.lbHatch > 5)) return 0;
    const uint32_t slot = FreeSlot();
    return slot ? AddObject(slot, EncodeEmfCreateBrush(slot, brush)) : 0;
}

uint32_t Canvas::CreateFont(const LogFontW& font) {
    const uint32_t slot = FreeSlot();
    return slot ? AddObject(slot, EncodeEmfCreateFont(slot, font)) : 0;
}

bool Canvas::SelectObject(uint32_t handle) { return Apply(EncodeEmfU32(EMR_SELECTOBJECT, handle)); }

bool Canvas::DeleteObject(uint32_t handle) { return Apply(EncodeEmfU32(EMR_DELETEOBJECT, handle)); }

// Canvas: state ---------------------------------------------------------------------------------

bool Canvas::SetMapMode(uint32_t mode) { return Apply(EncodeEmfU32(EMR_SETMAPMODE, mode)); }
bool Canvas::SetWindowOrg(int32_t x, int32_t y) {
    return Apply(EncodeEmfPoint(EMR_SETWINDOWORGEX, {x, y}));
}
bool Canvas::SetWindowExt(int32_t cx, int32_t cy) {
    return Apply(EncodeEmfPoint(EMR_SETWINDOWEXTEX, {cx, cy}));
}
bool Canvas::SetViewportOrg(int32_t x, int32_t y) {
    return Apply(EncodeEmfPoint(EMR_SETVIEWPORTORGEX, {x, y}));
}
bool Canvas::SetViewportExt(int32_t cx, int32_t cy) {
    return Apply(EncodeEmfPoint(EMR_SETVIEWPORTEXTEX, {cx, cy}));
}
bool Canvas::SetWorldTransform(const XForm& x) { return Apply(EncodeEmfTransform(x, false, 0)); }
bool Canvas::ModifyWorldTransform(const XForm& x, uint32_t mode) {
    return Apply(EncodeEmfTransform(x, true, mode));
}
int Canvas::SaveDC() { return Apply(EncodeEmfBare(EMR_SAVEDC)) ? state_.SaveLevel() : 0; }
bool Canvas::RestoreDC(int32_t n) {
    return Apply(EncodeEmfU32(EMR_RESTOREDC, static_cast<uint32_t>(n)));
}
bool Canvas::SetBkMode(uint32_t mode) { return Apply(EncodeEmfU32(EMR_SETBKMODE, mode)); }
bool Canvas::SetBkColor(uint32_t color) { return Apply(EncodeEmfU32(EMR_SETBKCOLOR, color)); }
bool Canvas::SetTextColor(uint32_t color) { return Apply(EncodeEmfU32(EMR_SETTEXTCOLOR, color)); }
bool Canvas::SetTextAlign(uint32_t flags) { return Apply(EncodeEmfU32(EMR_SETTEXTALIGN, flags)); }
bool Canvas::SetPolyFillMode(uint32_t mode) {
    return Apply(EncodeEmfU32(EMR_SETPOLYFILLMODE, mode));
}
bool Canvas::SetArcDirection(uint32_t dir) { return Apply(EncodeEmfU32(EMR_SETARCDIRECTION, dir)); }

}  // namespace platform
