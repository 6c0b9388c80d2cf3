/*
 * Replays state records onto a DCState value: each setter checks its argument, refuses with false
 * and no change, or writes the new value into state_. The window and viewport extents and origins,
 * with the world transform applied first, make up the logical-to-device Matrix that drawing code
 * reads. SaveDC pushes a whole copy of state_ and RestoreDC moves one back and drops the newer
 * copies. The object table is a vector of variants filled by the Create calls; SelectObject copies
 * a slot's value into state_, so what is selected does not depend on the slot afterwards.
 */
#include "metafile/dc/DeviceContext.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

// All six components must be finite; a NaN or infinity in any of them fails the check.
bool Finite(const XForm& x) {
    for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
        if (!std::isfinite(v)) return false;
    return true;
}

// A transform that flattens the plane cannot be inverted, so the system refuses it.
bool Invertible(const XForm& x) {
    // The determinant is taken in double. For example {2,0,0,3} gives 6 and passes, while
    // {1,2,2,4} gives 1·4 − 2·2 = 0 and is refused.
    return Finite(x) && double(x.eM11) * x.eM22 - double(x.eM12) * x.eM21 != 0;
}

// Narrows each double component to float for storage in state_.world.
XForm ToXForm(const Matrix& m) {
    return {float(m.eM11), float(m.eM12), float(m.eM21), float(m.eM22), float(m.eDx), float(m.eDy)};
}

// ext × num / denom in 64 bits; false when it is 0 or leaves the 32-bit range.
bool ScaleExtent(int32_t& ext, int32_t num, int32_t denom) {
    if (denom == 0) return false;
    // The product is formed in 64 bits, so it cannot overflow before the division, and integer
    // division truncates toward zero. For example ext 1000 × 3 / 2 = 1500, while 1 × 1 / 3 = 0 is
    // refused, so an extent never becomes zero.
    const int64_t v = int64_t(ext) * num / denom;
    if (v == 0 || v > std::numeric_limits<int32_t>::max() ||
        v < std::numeric_limits<int32_t>::min())
        return false;
    ext = static_cast<int32_t>(v);
    return true;
}

int32_t ClampToInt(double v) {
    if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (!(v < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(v));
}

// True for both modes whose extents the metafile may set, not only the isotropic one.
bool Isotropic(uint32_t mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

}  // namespace

// All four sizes must be positive or the default is kept whole, so the later divisions by pixels
// and millimetres never divide by zero.
DeviceMetrics DeviceMetrics::FromHeader(const EmfHeader& h) {
    DeviceMetrics d;
    if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0 && h.szlMillimeters.cx > 0 &&
        h.szlMillimeters.cy > 0) {
        d.pixels = h.szlDevice;
        d.millimeters = h.szlMillimeters;
    }
    return d;
}

// Applies this matrix first, then b. For example, a scale by 2 followed by b's shift of 5 in x
// gives eM11 = 2 and eDx = 5, so X(1,0) = 2 + 5 = 7.
Matrix Matrix::Then(const Matrix& b) const {
    const Matrix& a = *this;
    return {a.eM11 * b.eM11 + a.eM12 * b.eM21,       a.eM11 * b.eM12 + a.eM12 * b.eM22,
            a.eM21 * b.eM11 + a.eM22 * b.eM21,       a.eM21 * b.eM12 + a.eM22 * b.eM22,
            a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

// Any stock value not listed, SYSTEM_FONT and DEVICE_DEFAULT_FONT among them, gets the bold System
// font of height 16.
LogFontW StockFont(uint32_t stock) {
    LogFontW f;
    f.lfCharSet = 0;
    switch (stock) {
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            f.lfHeight = 12, f.lfWeight = 400, f.lfPitchAndFamily = 0x31;  // fixed, modern
            f.lfFaceName = u"Courier";
            break;
        case ANSI_VAR_FONT:
        case DEFAULT_GUI_FONT:
            f.lfHeight = stock == DEFAULT_GUI_FONT ? -11 : 12, f.lfWeight = 400;
            f.lfPitchAndFamily = 0x22;  // variable, swiss
            f.lfFaceName = u"MS Sans Serif";
            break;
        default:
            f.lfHeight = 16, f.lfWeight = 700, f.lfPitchAndFamily = 0x22;
            f.lfFaceName = u"System";
            break;
    }
    return f;
}

// Every slot starts empty.
DeviceContext::DeviceContext(DeviceMetrics device, uint32_t nHandles) : device_(device) {
    state_.font = StockFont(SYSTEM_FONT);
    ResetObjectTable(nHandles);
}

// Mapping ------------------------------------------------------------------------------

bool DeviceContext::SetMapMode(uint32_t mode) {
    // Choosing the current mode again returns true without resetting the extents, so extents set
    // in the anisotropic mode survive it.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return false;
    if (mode == state_.mapMode) return true;
    DCState& s = state_;
    const SizeL mm = device_.millimeters, px = device_.pixels;
    // Logical units per millimetre of each mode as a fraction; 0 for the modes without
    // a fixed unit. The isotropic mode starts as the metric one.
    static constexpr int32_t kUnitsPerMm[][2] = {
        {0, 1}, {0, 1}, {10, 1}, {100, 1}, {1000, 254}, {10000, 254}, {14400, 254}, {10, 1}, {0, 1},
    };
    // The table is indexed by the mode itself, and row 0 only pads the index. With the default 508
    // mm width, MM_LOMETRIC gives windowExt.cx 5080, MM_HIENGLISH gives 508·1000/254 = 2000, and
    // MM_TWIPS gives 28800.
    const auto [num, denom] = kUnitsPerMm[mode];
    if (mode == MM_TEXT) {
        s.windowExt = s.viewportExt = {1, 1};
    } else if (num != 0) {
        s.windowExt = {ClampToInt(double(mm.cx) * num / denom),
                       ClampToInt(double(mm.cy) * num / denom)};
        // The negative y extent makes logical y run up on the device.
        s.viewportExt = {px.cx, -px.cy};
    }  // the anisotropic mode keeps the extents it had
    s.mapMode = mode;
    return true;
}

bool DeviceContext::SetWindowOrg(int32_t x, int32_t y) {
    state_.windowOrg = {x, y};
    return true;
}

bool DeviceContext::SetViewportOrg(int32_t x, int32_t y) {
    state_.viewportOrg = {x, y};
    return true;
}

// The extents mean something only in the two free modes; elsewhere the system accepts the
// call and leaves the extents the mode fixed.
bool DeviceContext::SetWindowExt(int32_t cx, int32_t cy) {
    // A zero extent is refused because PageToDevice divides by the window extent and scales by the
    // viewport extent.
    if (cx == 0 || cy == 0) return false;
    if (!Isotropic(state_.mapMode)) return true;
    state_.windowExt = {cx, cy};
    FixIsotropic();
    return true;
}

bool DeviceContext::SetViewportExt(int32_t cx, int32_t cy) {
    if (cx == 0 || cy == 0) return false;
    if (!Isotropic(state_.mapMode)) return true;
    state_.viewportExt = {cx, cy};
    FixIsotropic();
    return true;
}

// ScaleExtent refuses a zero result, so a scaled extent can still be divided by.
bool DeviceContext::ScaleWindowExt(const EmfScale& s) {
    if (!Isotropic(state_.mapMode)) return true;
    SizeL ext = state_.windowExt;
    if (!ScaleExtent(ext.cx, s.xNum, s.xDenom) || !ScaleExtent(ext.cy, s.yNum, s.yDenom))
        return false;
    state_.windowExt = ext;
    FixIsotropic();
    return true;
}

bool DeviceContext::ScaleViewportExt(const EmfScale& s) {
    if (!Isotropic(state_.mapMode)) return true;
    SizeL ext = state_.viewportExt;
    if (!ScaleExtent(ext.cx, s.xNum, s.xDenom) || !ScaleExtent(ext.cy, s.yNum, s.yDenom))
        return false;
    state_.viewportExt = ext;
    FixIsotropic();
    return true;
}

// In the isotropic mode one logical unit is as long on the device in x as in y: the
// viewport extent of the axis that would draw larger shrinks to match the other,
// measuring in millimetres so that pixels that are not square come out right.
void DeviceContext::FixIsotropic() {
    // Take the default device with square pixels, windowExt {100,100} and viewportExt {200,−100}.
    // Then xdim ≈ 0.529 and ydim ≈ 0.265, so viewportExt.cx shrinks by 0.5 to 100. The sign is
    // kept, and a result that rounds to 0 becomes ±1.
    DCState& s = state_;
    if (s.mapMode != MM_ISOTROPIC) return;
    const double xdim = std::fabs(double(s.viewportExt.cx) * device_.millimeters.cx /
                                  (double(device_.pixels.cx) * s.windowExt.cx));
    const double ydim = std::fabs(double(s.viewportExt.cy) * device_.millimeters.cy /
                                  (double(device_.pixels.cy) * s.windowExt.cy));
    auto shrink = [](int32_t& ext, double factor) {
        const int32_t sign = ext < 0 ? -1 : 1;
        ext = ClampToInt(ext * factor);
        if (ext == 0) ext = sign;
    };
    if (xdim > ydim)
        shrink(s.viewportExt.cx, ydim / xdim);
    else if (ydim > xdim)
        shrink(s.viewportExt.cy, xdim / ydim);
}

// For example, window origin (10,0), both extents 100 and viewport extent 200 give sx = 2, so
// logical x 10 maps to 0 + 2·10 − 2·10 = 0.
Matrix DeviceContext::PageToDevice() const {
    const DCState& s = state_;
    const double sx = double(s.viewportExt.cx) / s.windowExt.cx;
    const double sy = double(s.viewportExt.cy) / s.windowExt.cy;
    return {
        sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
}

// The world transform applies before the window-to-viewport map.
Matrix DeviceContext::LogicalToDevice() const {
    return Matrix::From(state_.world).Then(PageToDevice());
}

// World transform ----------------------------------------------------------------------

bool DeviceContext::SetGraphicsMode(uint32_t mode) {
    if (mode != GM_COMPATIBLE && mode != GM_ADVANCED) return false;
    // Going back to the compatible mode needs the identity transform first.
    if (mode == GM_COMPATIBLE && !(state_.world == XForm{})) return false;
    state_.graphicsMode = mode;
    return true;
}

bool DeviceContext::SetWorldTransform(const XForm& x) {
    // Outside the advanced mode, and for a transform that flattens the plane, the world stays as
    // it was.
    if (state_.graphicsMode != GM_ADVANCED || !Invertible(x)) return false;
    state_.world = x;
    return true;
}

bool DeviceContext::ModifyWorldTransform(const XForm& x, uint32_t mode) {
    if (state_.graphicsMode != GM_ADVANCED) return false;
    // Left multiply applies x before the current world and right multiply applies it after. Every
    // result, MWT_SET included, must pass Invertible before it is stored.
    XForm result;
    switch (mode) {
        case MWT_IDENTITY:
            result = XForm{};
            break;
        case MWT_LEFTMULTIPLY:
            result = ToXForm(Matrix::From(x).Then(Matrix::From(state_.world)));
            break;
        case MWT_RIGHTMULTIPLY:
            result = ToXForm(Matrix::From(state_.world).Then(Matrix::From(x)));
            break;
        case MWT_SET:
            result = x;
            break;
        default:
            return false;
    }
    if (!Invertible(result)) return false;
    state_.world = result;
    return true;
}

// Saving and restoring -------------------------------------------------------------------

int DeviceContext::SaveDC() {
    // The returned level is the stack size after the push, so the first save returns 1.
    if (saved_.size() >= kMaxSaveDepth) return 0;
    saved_.push_back(state_);
    return SaveLevel();
}

bool DeviceContext::RestoreDC(int32_t n) {
    const int64_t depth = static_cast<int64_t>(saved_.size());
    // With three saved states, n = −1 gives level 3, the newest, and n = −3 gives level 1. n = 2
    // restores the second save and discards saves 2 and 3, keeping only the first.
    const int64_t level = n < 0 ? depth + n + 1 : n;  // 1-based level to go back to
    if (n == 0 || level < 1 || level > depth) return false;
    state_ = std::move(saved_[size_t(level - 1)]);
    saved_.resize(size_t(level - 1));
    return true;
}

// Objects --------------------------------------------------------------------------------

void DeviceContext::ResetObjectTable(uint32_t nHandles) { objects_.assign(nHandles, GdiObject{}); }

// Slot 0 and slots beyond the table are refused. An occupied slot is overwritten without a delete.
bool DeviceContext::CreatePen(uint32_t slot, const LogPen& pen) {
    if (!ValidSlot(slot)) return false;
    objects_[slot] = pen;
    return true;
}

bool DeviceContext::CreateBrush(uint32_t slot, const LogBrush& brush) {
    if (!ValidSlot(slot)) return false;
    objects_[slot] = brush;
    return true;
}

bool DeviceContext::CreateFont(uint32_t slot, const LogFontW& font) {
    if (!ValidSlot(slot)) return false;
    objects_[slot] = font;
    return true;
}

// The enum's order None, Pen, Brush, Font matches the variant's alternatives, so the variant index
// converts directly. A slot beyond the table reads as None.
GdiObjectKind DeviceContext::ObjectKind(uint32_t slot) const {
    if (slot >= objects_.size()) return GdiObjectKind::None;
    return static_cast<GdiObjectKind>(objects_[slot].index());
}

bool DeviceContext::SelectObject(uint32_t index) {
    DCState& s = state_;
    // The high bit marks a stock object, which lives outside the table.
    if (index & ENHMETA_STOCK_OBJECT) {
        const uint32_t stock = index & ~ENHMETA_STOCK_OBJECT;
        switch (stock) {
            case WHITE_BRUSH:
            case LTGRAY_BRUSH:
            case GRAY_BRUSH:
            case DKGRAY_BRUSH:
            case BLACK_BRUSH:
                // Stock values 0 to 4 index the five entries of kStockBrushColors.
                s.brush = {BS_SOLID, kStockBrushColors[stock], 0};
                return true;
            case DC_BRUSH:
                s.brush = {BS_SOLID, 0xFFFFFF, 0};
                return true;
            case NULL_BRUSH:
                s.brush = {BS_NULL, 0, 0};
                return true;
            case WHITE_PEN:
                s.pen = {PS_SOLID, 0, 0xFFFFFF};
                return true;
            case BLACK_PEN:
            case DC_PEN:
                s.pen = {PS_SOLID, 0, 0};
                return true;
            case NULL_PEN:
                s.pen = {PS_NULL, 0, 0};
                return true;
            case OEM_FIXED_FONT:
            case ANSI_FIXED_FONT:
            case ANSI_VAR_FONT:
            case SYSTEM_FONT:
            case DEVICE_DEFAULT_FONT:
            case SYSTEM_FIXED_FONT:
            case DEFAULT_GUI_FONT:
                s.font = StockFont(stock);
                return true;
            case DEFAULT_PALETTE:
                return true;
            default:
                return false;
        }
    }
    // The stored object is copied into the state, so deleting or replacing the slot later leaves
    // the selection unchanged.
    if (index >= objects_.size()) return false;
    const GdiObject& o = objects_[index];
    if (const LogPen* pen = std::get_if<LogPen>(&o))
        s.pen = *pen;
    else if (const LogBrush* brush = std::get_if<LogBrush>(&o))
        s.brush = *brush;
    else if (const LogFontW* font = std::get_if<LogFontW>(&o))
        s.font = *font;
    else
        return false;
    return true;
}

bool DeviceContext::DeleteObject(uint32_t index) {
    // An empty slot is refused, so deleting the same object twice fails the second time.
    if (!ValidSlot(index) || std::holds_alternative<std::monostate>(objects_[index])) return false;
    objects_[index] = GdiObject{};
    return true;
}

// Simple state ---------------------------------------------------------------------------

bool DeviceContext::SetTextAlign(uint32_t flags) {
    // Any flags are accepted unchecked; ExtTextOut reads only the bits it knows.
    state_.textAlign = flags;
    return true;
}
bool DeviceContext::SetTextColor(uint32_t color) {
    state_.textColor = color;
    return true;
}
bool DeviceContext::SetBkColor(uint32_t color) {
    state_.bkColor = color;
    return true;
}
bool DeviceContext::SetBkMode(uint32_t mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return false;
    state_.bkMode = mode;
    return true;
}
bool DeviceContext::SetPolyFillMode(uint32_t mode) {
    if (mode != ALTERNATE && mode != WINDING) return false;
    state_.polyFillMode = mode;
    return true;
}
bool DeviceContext::SetArcDirection(uint32_t dir) {
    if (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE) return false;
    state_.arcDirection = dir;
    return true;
}
bool DeviceContext::SetStretchBltMode(uint32_t mode) {
    // Only modes 1 to 4 are accepted.
    if (mode < 1 || mode > 4) return false;
    state_.stretchBltMode = mode;
    return true;
}
bool DeviceContext::SetROP2(uint32_t rop) {
    // Raster operations 1 to 16 are accepted; the default is 13.
    if (rop < 1 || rop > 16) return false;
    state_.rop2 = rop;
    return true;
}
bool DeviceContext::SetMiterLimit(float limit) {
    // NaN fails isfinite, and a limit below 1 is refused.
    if (!std::isfinite(limit) || limit < 1) return false;
    state_.miterLimit = limit;
    return true;
}

}  // namespace platform
