// Coordinates, world transforms, saving and restoring, the object table and colours.
#include <cmath>
#include <stdexcept>

#include "pdf/PDFPage.h"
#include "pdf/emf/EMWParser.h"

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
    RefDC.RestoreDC(n);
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
    const DCState& s = RefDC.State();
    MapMode = s.mapMode;
    OpaqueBackground = s.bkMode != TRANSPARENT;
    TextColor = s.textColor;
    if (TextColorActive) ApplyTextColor();
    BkColor = s.bkColor;
    EvenOddFill = s.polyFillMode == ALTERNATE;
    UpdatePen(s.pen);
    if (s.brush.lbColor != BrushColor) {
        BrushColor = s.brush.lbColor;
        if (!TextColorActive) ApplyBrushColor(false);
    }
    HollowBrush = s.brush.lbStyle == BS_NULL;
    UpdateFont(s.font, false);
    SetTextAlign(s.textAlign);
    CounterClockwise = s.arcDirection != AD_CLOCKWISE;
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
        RefDC.SelectObject(index);
        SelectStockObject(index & ~ENHMETA_STOCK_OBJECT);
        return;
    }
    if (index >= HandleCount || !RefDC.SelectObject(index)) return;
    switch (RefDC.ObjectKind(index)) {
        case GdiObjectKind::Pen:
            UpdatePen(RefDC.State().pen);
            break;
        case GdiObjectKind::Brush:
            HollowBrush = false;
            UpdateBrush(RefDC.State().brush);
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
            HollowBrush = false;
            // The grey brushes take the colours the device context gives them, so that the
            // page and the replayed state agree.
            BrushColor = platform::kStockBrushColors[stock];
            if (!TextColorActive) ApplyBrushColor(false);
            break;
        case NULL_BRUSH:
            BrushColor = 0xFFFFFF;
            HollowBrush = true;
            if (!TextColorActive) ApplyBrushColor(false);
            break;
        case WHITE_PEN:
        case BLACK_PEN:
            // A stock pen is a solid cosmetic pen: after the null pen it strokes again.
            SelectedPen = {PS_SOLID, 0, stock == WHITE_PEN ? 0xFFFFFFu : 0u};
            PenColor = SelectedPen.lopnColor;
            ApplyPenColor();
            PenStyle = PS_SOLID;
            Page.NoDash();
            PenWidth = PenDeviceWidth(SelectedPen);
            WriteLineWidth();
            break;
        case NULL_PEN:
            SelectedPen = {PS_NULL, 0, PenColor};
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

void TEMWParser::UpdatePen(const LogPen& pen) {
    SelectedPen = pen;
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
    const double width = PenDeviceWidth(SelectedPen);
    if (width == PenWidth || !std::isfinite(width)) return;
    PenWidth = width;
    WriteLineWidth();
}

void TEMWParser::UpdateBrush(const LogBrush& brush) {
    if (brush.lbColor != BrushColor) {
        BrushColor = brush.lbColor;
        if (!TextColorActive) ApplyBrushColor(false);
    }
    HollowBrush = brush.lbStyle == BS_NULL;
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

void TEMWParser::SetTextAlign(uint32_t flags) {
    switch (flags & 6) {
        case 0:
            HAlign = 0;
            break;
        case 2:
            HAlign = 2;
            break;
        case 6:
            HAlign = 1;
            break;
        default:
            break;
    }
    switch (flags & 24) {
        case 0:
            VAlign = 0;
            break;
        case 8:
            VAlign = 2;
            break;
        case 24:
            VAlign = 1;
            break;
        default:
            break;
    }
    UpdateCP = (flags & 1) != 0;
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
    if (TextColor == FillColorCache && !FontDirty) return;
    FillColorCache = TextColor;
    WriteFillColor(TextColor);
}

void TEMWParser::ApplyBkColor() {
    if (BkColor == FillColorCache) return;
    FillColorCache = BkColor;
    WriteFillColor(BkColor);
}

void TEMWParser::EnterTextColor() { TextColorActive = true; }

void TEMWParser::LeaveTextColor() {
    if (!TextColorActive) return;
    TextColorActive = false;
    ApplyBrushColor(false);
}

void TEMWParser::WriteLineWidth() { Page.SetLineWidth(UnitX * PenWidth); }
