// Coordinates, world transforms, saving and restoring, the object table and colours.
#include <cmath>
#include <stdexcept>

#include "metafile/replay/EMWParser.h"
#include "pdf/PDFPage.h"

using namespace platform;

namespace {

constexpr uint32_t kPenStyleMask = 0xF;

bool FiniteTransform(const XForm& x) {
    for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
        if (!std::isfinite(v)) return false;
    return true;
}

XForm ToXForm(const Matrix& m) {
    return {float(m.eM11), float(m.eM12), float(m.eM21), float(m.eM22), float(m.eDx), float(m.eDy)};
}

}  // namespace

// Coordinates ----------------------------------------------------------------------------

// Logical units to metafile device units: the world transform, then the window and
// viewport of the mapping mode. Every mapping mode goes through the context's extents, so
// the fixed metric modes and the scaled extents come out as the system draws them.
Matrix TEMWParser::LogicalToDevice() const {
    if (WorldTransformOk) return RefDC.LogicalToDevice();
    return Matrix::From(FallbackTransform).Then(RefDC.PageToDevice());
}

TPDFPoint TEMWParser::Point(double x, double y) const {
    const Matrix m = LogicalToDevice();
    const TPDFPoint p{SizeX(m.X(x, y)), SizeY(m.Y(x, y))};
    // Far beyond any page (a billion points is some 350 km): only a damaged record asks
    // for that.
    constexpr double kFar = 1e9;
    if (!(std::fabs(p.x) < kFar) || !(std::fabs(p.y) < kFar))
        throw std::range_error("a point maps outside the page's number range");
    return p;
}

// Device units per logical unit along each axis: lengths such as pen widths and corner
// sizes scale by them.
double TEMWParser::ScaleX() const {
    const Matrix m = LogicalToDevice();
    return std::hypot(m.eM11, m.eM12);
}

double TEMWParser::ScaleY() const {
    const Matrix m = LogicalToDevice();
    return std::hypot(m.eM21, m.eM22);
}

bool TEMWParser::AxisAligned() const {
    const Matrix m = LogicalToDevice();
    const double tolerance = 1e-9 * (std::fabs(m.eM11) + std::fabs(m.eM22));
    return std::fabs(m.eM12) <= tolerance && std::fabs(m.eM21) <= tolerance;
}

// World transforms -----------------------------------------------------------------------

void TEMWParser::SetWorldTransform(const EmfRecord& rec) {
    const EmfTransform t = ReadEmfTransform(rec);
    if (WorldTransformOk)
        RefDC.SetWorldTransform(t.xform);
    else if (FiniteTransform(t.xform))
        FallbackTransform = t.xform;
    SyncPenWidth();
}

void TEMWParser::ModifyWorldTransform(const EmfRecord& rec) {
    const EmfTransform t = ReadEmfTransform(rec);
    if (WorldTransformOk) {
        RefDC.ModifyWorldTransform(t.xform, t.iMode);
    } else if (FiniteTransform(t.xform)) {
        const Matrix record = Matrix::From(t.xform), current = Matrix::From(FallbackTransform);
        switch (t.iMode) {
            case MWT_IDENTITY:
                FallbackTransform = XForm{};
                break;
            case MWT_LEFTMULTIPLY:
                FallbackTransform = ToXForm(record.Then(current));
                break;
            case MWT_RIGHTMULTIPLY:
                FallbackTransform = ToXForm(current.Then(record));
                break;
            case MWT_SET:
                FallbackTransform = t.xform;
                break;
            default:
                break;
        }
    }
    SyncPenWidth();
}

// Saving and restoring -------------------------------------------------------------------

void TEMWParser::SaveDC() {
    // The context refuses levels beyond its limit; the parser's stack follows it, so the
    // two stay paired and neither grows without end.
    if (RefDC.SaveDC() == 0) return;
    if (!WorldTransformOk) TransformStack.push_back(FallbackTransform);
}

void TEMWParser::RestoreDC(const EmfRecord& rec) {
    const int32_t n = static_cast<int32_t>(EmfU32Param(rec));
    // The replay draws on from where it was and goes back to counter-clockwise arcs,
    // whatever the saved state says.
    const PointL position = CurrentPos();
    RefDC.RestoreDC(n);
    RefDC.MoveTo(position);
    RefDC.SetArcDirection(AD_COUNTERCLOCKWISE);
    if (ClipPushed) {
        LeaveTextColor();
        RestoreAfterClip();
    }
    if (!WorldTransformOk) {
        const int64_t depth = static_cast<int64_t>(TransformStack.size());
        if (n < 0) {
            if (depth + n >= 0) {
                FallbackTransform = TransformStack[size_t(depth + n)];
                TransformStack.resize(size_t(depth + n));
            } else {
                TransformStack.clear();
            }
        } else if (n >= 1 && n <= depth) {
            FallbackTransform = TransformStack[size_t(n - 1)];
            TransformStack.resize(size_t(n - 1));
        }
    }
    if (TextColorActive) ApplyTextColor();
    UpdatePen();
    if (DC().brush.lbColor != BrushColor) {
        BrushColor = DC().brush.lbColor;
        if (!TextColorActive) ApplyBrushColor(false);
    }
    UpdateFont(DC().font, false);
}

// Objects --------------------------------------------------------------------------------

void TEMWParser::CreatePen(const EmfRecord& rec) {
    EmfCreatePen p = ReadEmfCreatePen(rec);
    // An extended pen is replayed as a simple one: type, caps, joins and pattern go.
    if (rec.iType == EMR_EXTCREATEPEN) p.pen.lopnStyle &= kPenStyleMask;
    RefDC.CreatePen(p.ihPen, p.pen);
}

void TEMWParser::CreateBrush(const EmfRecord& rec) {
    const EmfCreateBrush b = ReadEmfCreateBrush(rec);
    RefDC.CreateBrush(b.ihBrush, b.brush);
}

void TEMWParser::CreateFont(const EmfRecord& rec) {
    const EmfCreateFont f = ReadEmfCreateFont(rec);
    RefDC.CreateFont(f.ihFont, f.font);
}

void TEMWParser::DeleteObject(const EmfRecord& rec) { RefDC.DeleteObject(EmfU32Param(rec)); }

void TEMWParser::SelectObject(const EmfRecord& rec) {
    const uint32_t index = EmfU32Param(rec);
    if (index & ENHMETA_STOCK_OBJECT) {
        // DC_PEN and DC_BRUSH take their colours from records the replay does not play;
        // the pen and brush in use stay.
        const uint32_t stock = index & ~ENHMETA_STOCK_OBJECT;
        if (stock != DC_PEN && stock != DC_BRUSH) RefDC.SelectObject(index);
        SelectStockObject(stock);
        return;
    }
    if (index >= HandleCount || !RefDC.SelectObject(index)) return;
    switch (RefDC.ObjectKind(index)) {
        case GdiObjectKind::Pen:
            UpdatePen();
            break;
        case GdiObjectKind::Brush:
            UpdateBrush();
            break;
        case GdiObjectKind::Font:
            UpdateFont(RefDC.State().font, true);
            break;
        default:
            break;
    }
}

void TEMWParser::SelectStockObject(uint32_t stock) {
    switch (stock) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH:
            // The grey brushes take the colours the device context gives them, so that the
            // page and the replayed state agree.
            BrushColor = platform::kStockBrushColors[stock];
            if (!TextColorActive) ApplyBrushColor(false);
            break;
        case NULL_BRUSH:
            BrushColor = 0xFFFFFF;
            if (!TextColorActive) ApplyBrushColor(false);
            break;
        case WHITE_PEN:
        case BLACK_PEN:
            // A stock pen is a solid cosmetic pen: after the null pen it strokes again.
            PenColor = DC().pen.lopnColor;
            ApplyPenColor();
            PenStyle = PS_SOLID;
            Page.NoDash();
            PenWidth = PenDeviceWidth(DC().pen);
            WriteLineWidth();
            break;
        case NULL_PEN:
            PenStyle = PS_NULL;
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
            LogFont.lfFaceName = u"Arial";
            FontDirty = true;
            break;
        default:
            break;
    }
}

double TEMWParser::PenDeviceWidth(const LogPen& pen) const {
    // A pen of width 0 is cosmetic: one device pixel, whatever the transform.
    if (pen.lopnWidth == 0) return 1;
    return std::fabs(double(pen.lopnWidth)) * ScaleX();
}

void TEMWParser::UpdatePen() {
    const LogPen& pen = DC().pen;
    if (pen.lopnColor != PenColor) {
        PenColor = pen.lopnColor;
        ApplyPenColor();
    }
    uint32_t style = pen.lopnStyle & kPenStyleMask;
    if (pen.lopnWidth > 1) style = PS_SOLID;  // wide pens are drawn solid
    if (style != PenStyle) {
        PenStyle = style;
        switch (style) {
            case 0:
            case 6:
                Page.NoDash();
                break;
            case 1:
                Page.SetDash("[4 4] 0");
                break;
            case 2:
                Page.SetDash("[1 1] 0");
                break;
            case 3:
                Page.SetDash("[4 1 1 1] 0");
                break;
            case 4:
                Page.SetDash("[4 1 1 1 1 1] 0");
                break;
            default:
                break;
        }
    }
    SyncPenWidth();
}

void TEMWParser::SyncPenWidth() {
    // A line width is state, which has no place inside a path under construction.
    if (InPath) return;
    const double width = PenDeviceWidth(DC().pen);
    if (width == PenWidth || !std::isfinite(width)) return;
    PenWidth = width;
    WriteLineWidth();
}

void TEMWParser::UpdateBrush() {
    if (DC().brush.lbColor != BrushColor) {
        BrushColor = DC().brush.lbColor;
        if (!TextColorActive) ApplyBrushColor(false);
    }
}

void TEMWParser::UpdateFont(const LogFontW& font, bool /*repairAndEscapement*/) {
    const LogFontW& f = LogFont;
    if (font.lfFaceName != f.lfFaceName || font.lfWeight != f.lfWeight ||
        font.lfItalic != f.lfItalic || font.lfUnderline != f.lfUnderline ||
        font.lfStrikeOut != f.lfStrikeOut || font.lfCharSet != f.lfCharSet ||
        font.lfHeight != f.lfHeight) {
        LogFont = font;
        FontDirty = true;
    } else if (font.lfEscapement != f.lfEscapement || font.lfOrientation != f.lfOrientation) {
        LogFont = font;
    }
}

// Alignment bits the system gives no meaning leave that alignment as it was.
void TEMWParser::SetTextAlign(uint32_t flags) {
    const uint32_t current = DC().textAlign;
    if ((flags & 6) == 4) flags = (flags & ~6u) | (current & 6);
    if ((flags & 24) == 16) flags = (flags & ~24u) | (current & 24);
    RefDC.SetTextAlign(flags);
}

uint8_t TEMWParser::HAlign() const {
    switch (DC().textAlign & 6) {
        case 2:
            return 2;
        case 6:
            return 1;
        default:
            return 0;
    }
}

uint8_t TEMWParser::VAlign() const {
    switch (DC().textAlign & 24) {
        case 8:
            return 2;
        case 24:
            return 1;
        default:
            return 0;
    }
}

// Colours --------------------------------------------------------------------------------

uint32_t TEMWParser::ResolveColor(uint32_t c) {
    if (c >= 0x01000000 && c < 0x01000000 + 20) return kDefaultPaletteColors[c - 0x01000000];
    return c;
}

void TEMWParser::ApplyPenColor() {
    PenColor = ResolveColor(PenColor);
    WriteStrokeColor(PenColor);
}

void TEMWParser::WriteStrokeColor(uint32_t c) {
    Page.SetRGBStrokeColor((c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c >> 16 & 0xFF) / 255.0);
}

void TEMWParser::WriteFillColor(uint32_t c) {
    Page.SetRGBFillColor((c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c >> 16 & 0xFF) / 255.0);
}

void TEMWParser::ApplyBrushColor(bool always) {
    BrushColor = ResolveColor(BrushColor);
    if (!always && BrushColor == FillColorCache) return;
    FillColorCache = BrushColor;
    WriteFillColor(BrushColor);
}

void TEMWParser::ApplyTextColor() {
    const uint32_t color = DC().textColor;
    if (color == FillColorCache && !FontDirty) return;
    FillColorCache = color;
    WriteFillColor(color);
}

void TEMWParser::ApplyBkColor() {
    const uint32_t color = DC().bkColor;
    if (color == FillColorCache) return;
    FillColorCache = color;
    WriteFillColor(color);
}

void TEMWParser::EnterTextColor() { TextColorActive = true; }

void TEMWParser::LeaveTextColor() {
    if (!TextColorActive) return;
    TextColorActive = false;
    ApplyBrushColor(false);
}

void TEMWParser::WriteLineWidth() { Page.SetLineWidth(UnitX * PenWidth); }
