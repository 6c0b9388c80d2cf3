// The records that draw: lines, polylines and polygons (32- and 16-bit points), Béziers,
// point-and-type drawing, rectangles, ellipses, arcs and single pixels.
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "metafile/replay/EMWParser.h"
#include "pdf/PDFPage.h"

using namespace platform;

namespace {

// The factor for a quarter circle as one cubic Bézier: each control point lies this fraction of
// the radius along the tangent at its end. It is the well-known 4(√2−1)/3.
constexpr double kKappa = 0.5522847498;
// Point types of the PolyDraw records. PT_MOVETO (6) carries both the PT_LINETO (2) and
// PT_BEZIERTO (4) bits, so PolyDraw must test it by equality before it tests any bit.
constexpr uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

// Rounds with std::nearbyint under the current rounding mode, which by default sends 2.5 to 2. The
// negated test also rejects NaN, and both bounds are exclusive. The exception reaches Execute,
// which counts the record as damaged.
int32_t TEMWParser::RoundToInt(double v) {
    const double r = std::nearbyint(v);
    if (!(r > -2147483648.0 && r < 2147483647.0))
        throw std::range_error("a coordinate leaves the 32-bit range");
    return static_cast<int32_t>(r);
}

// Painting rules ------------------------------------------------------------------------

void TEMWParser::StrokeFigure() {
    // With the null pen the path that was built is thrown away unpainted; otherwise it is stroked.
    if (PenStyle == PS_NULL)
        Page.NewPath();
    else
        Page.Stroke();
}

// For figures that honour the fill mode. A hollow brush leaves only the outline, or nothing with
// the null pen. Otherwise ALTERNATE fills by even-odd and WINDING by nonzero.
void TEMWParser::PaintFigure() {
    if (HollowBrush())
        StrokeFigure();
    else if (PenStyle == PS_NULL)
        EvenOddFill() ? Page.EoFill() : Page.Fill();
    else
        EvenOddFill() ? Page.EoFillAndStroke() : Page.FillAndStroke();
}

// For closed shapes. Unlike PaintFigure, a zero PenWidth also drops the outline, and the fill is
// always nonzero whatever the fill mode. A hollow brush with no outline only ends the path.
void TEMWParser::PaintShape() {
    if (PenWidth != 0 && PenStyle != PS_NULL)
        HollowBrush() ? Page.Stroke() : Page.FillAndStroke();
    else
        HollowBrush() ? Page.NewPath() : Page.Fill();
}

// Returns false for any type it does not draw, so Dispatch can try the next handler.
bool TEMWParser::HandleDrawing(const EmfRecord& rec) {
    switch (rec.iType) {
        case EMR_MOVETOEX:
            MoveToEx(rec);
            return true;
        case EMR_LINETO:
            LineTo(rec);
            return true;
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            Poly(rec);
            return true;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
            PolyPoly(rec);
            return true;
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16:
            PolyDraw(rec);
            return true;
        case EMR_RECTANGLE:
            RectangleRecord(rec);
            return true;
        case EMR_ROUNDRECT:
            RoundRectRecord(rec);
            return true;
        case EMR_ELLIPSE:
            EllipseRecord(rec);
            return true;
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
            ArcRecord(rec);
            return true;
        case EMR_ARCTO:
            ArcToRecord(rec);
            return true;
        case EMR_ANGLEARC:
            AngleArcRecord(rec);
            return true;
        case EMR_SETPIXELV:
            SetPixelV(rec);
            return true;
        default:
            return false;
    }
}

// Current position and lines --------------------------------------------------------------

void TEMWParser::MoveToEx(const EmfRecord& rec) {
    // The position moves on `RefDC` first, so CurrentPos is right even outside a path. Outside a
    // path the page is not touched: each later line starts its own figure from CurrentPos.
    RefDC.MoveTo(EmfPointParam(rec));
    if (!InPath) return;
    // Dispatch lets MoveToEx keep the text colour, so it is left here, before a path operator goes
    // to the page.
    if (TextColorActive) LeaveTextColor();
    const TPDFPoint p = Point(CurrentPos());
    Page.MoveTo(p.x, p.y);
}

// Outside a path each LineTo is a figure of its own, from the current position, stroked at once.
// Inside a bracket it only adds a segment. `from` is read before `RefDC` moves to `to`.
void TEMWParser::LineTo(const EmfRecord& rec) {
    const PointL to = EmfPointParam(rec);
    const TPDFPoint from = Point(CurrentPos()), p = Point(to);
    if (!InPath) Page.MoveTo(from.x, from.y);
    Page.LineTo(p.x, p.y);
    RefDC.MoveTo(to);
    if (!InPath) StrokeFigure();
}

// Polylines, polygons and Béziers ----------------------------------------------------------

void TEMWParser::Poly(const EmfRecord& rec) {
    const std::vector<PointL> pts = ReadEmfPoly(rec).points;
    const size_t n = pts.size();
    auto moveTo = [&](const PointL& q) {
        const TPDFPoint p = Point(q);
        Page.MoveTo(p.x, p.y);
    };
    auto lineTo = [&](const PointL& q) {
        const TPDFPoint p = Point(q);
        Page.LineTo(p.x, p.y);
    };
    auto curveTo = [&](const PointL& a, const PointL& b, const PointL& c) {
        const TPDFPoint p1 = Point(a), p2 = Point(b), p3 = Point(c);
        Page.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    };
    // Inside a path bracket each figure adds to the path that the bracket builds.
    auto startFigure = [&] {
        if (!InPath) Page.NewPath();
    };
    switch (rec.iType) {
        case EMR_POLYLINE:
        case EMR_POLYLINE16:
            // An empty record draws nothing and leaves the current position as it was.
            if (n == 0) return;
            startFigure();
            moveTo(pts[0]);
            for (size_t i = 1; i < n; ++i) lineTo(pts[i]);
            // Unlike the ...TO variants, a plain polyline neither starts from nor moves the
            // current position.
            if (!InPath) StrokeFigure();
            return;
        case EMR_POLYLINETO:
        case EMR_POLYLINETO16:
            if (n == 0) return;
            // Outside a bracket the figure starts at the current position. Inside one, the first
            // segment continues from the point the path already reached.
            if (!InPath) {
                Page.NewPath();
                moveTo(CurrentPos());
            }
            for (const PointL& q : pts) lineTo(q);
            if (!InPath) StrokeFigure();
            // Only the last point becomes the current position.
            RefDC.MoveTo(pts.back());
            return;
        case EMR_POLYGON:
        case EMR_POLYGON16:
            if (n == 0) return;
            startFigure();
            moveTo(pts[0]);
            for (size_t i = 1; i < n; ++i) lineTo(pts[i]);
            // ClosePath joins the last point back to the first before the fill.
            Page.ClosePath();
            if (!InPath) PaintFigure();
            return;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIER16:
            // A Bézier needs a start and three points per curve. (n − 1) / 3 curves are drawn and
            // any points left over are ignored. For example, n = 8 gives 2 curves on points 1 to
            // 6, and point 7 is dropped.
            if (n < 4) return;
            moveTo(pts[0]);
            for (size_t k = 0; k < (n - 1) / 3; ++k)
                curveTo(pts[3 * k + 1], pts[3 * k + 2], pts[3 * k + 3]);
            if (!InPath) StrokeFigure();
            return;
        default:  // EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16
            // Each curve takes three points, starting from the current position. For example, n =
            // 7 gives curves at k = 0 and k = 3, and point 6 is dropped. The current position
            // follows each curve's end.
            if (n < 3) return;
            if (!InPath) moveTo(CurrentPos());
            for (size_t k = 0; k + 2 < n; k += 3) {
                curveTo(pts[k], pts[k + 1], pts[k + 2]);
                RefDC.MoveTo(pts[k + 2]);
            }
            if (!InPath) StrokeFigure();
            return;
    }
}

// The counts cut the point array into consecutive figures, with `at` as the running offset. All
// figures go into one path and are painted once, so with even-odd filling overlapping polygons
// make holes. The current position never moves.
void TEMWParser::PolyPoly(const EmfRecord& rec) {
    const EmfPolyPoly pp = ReadEmfPolyPoly(rec);
    const bool polygon = rec.iType == EMR_POLYPOLYGON || rec.iType == EMR_POLYPOLYGON16;
    if (!InPath) Page.NewPath();
    size_t at = 0;
    for (uint32_t count : pp.counts) {
        // A zero count adds no figure and does not advance `at`.
        if (count == 0) continue;
        // The reader must supply at least the sum of the counts in points.
        const TPDFPoint first = Point(pp.points[at]);
        Page.MoveTo(first.x, first.y);
        for (uint32_t i = 1; i < count; ++i) {
            const TPDFPoint p = Point(pp.points[at + i]);
            Page.LineTo(p.x, p.y);
        }
        // A polygon is closed with an explicit line back to its first point.
        if (polygon) Page.LineTo(first.x, first.y);
        at += count;
    }
    if (InPath) return;
    polygon ? PaintFigure() : StrokeFigure();
}

void TEMWParser::PolyDraw(const EmfRecord& rec) {
    const EmfPolyDraw pd = ReadEmfPolyDraw(rec);
    const bool small = rec.iType == EMR_POLYDRAW16;
    if (small) {
        // For the 16-bit variant, line cap 2 and line join 2 are set for this stroke. Afterwards
        // the cap goes back to 1, the one Execute set.
        Page.SetLineCap(2);
        Page.SetLineJoin(2);
    }
    if (!InPath) Page.NewPath();
    // The start of the figure that PT_CLOSEFIGURE returns to. It begins at the current position
    // and is reset by each move.
    PointL figureStart = CurrentPos();
    TPDFPoint p = Point(CurrentPos());
    Page.MoveTo(p.x, p.y);
    const size_t n = pd.points.size();
    auto closeFigure = [&] {
        const TPDFPoint s = Point(figureStart);
        Page.LineTo(s.x, s.y);
        RefDC.MoveTo(figureStart);
    };
    for (size_t i = 0; i < n;) {
        const uint8_t t = pd.types[i];
        // Equality, because 6 contains both drawing bits. A type of 7 fails this test and falls
        // into the line branch, where its close bit is honoured. A type of 3 draws a line and then
        // closes the figure.
        if (t == PT_MOVETO) {
            figureStart = pd.points[i];
            p = Point(pd.points[i]);
            Page.MoveTo(p.x, p.y);
            RefDC.MoveTo(pd.points[i]);
            i += 1;
        } else if (t & PT_LINETO) {
            p = Point(pd.points[i]);
            Page.LineTo(p.x, p.y);
            RefDC.MoveTo(pd.points[i]);
            if (t & PT_CLOSEFIGURE) closeFigure();
            i += 1;
        } else if (t & PT_BEZIERTO) {
            // A Bézier run needs three points. With fewer left, the walk ends and the remaining
            // points are dropped. The close flag is read from the run's third point.
            if (n - i < 3) break;
            const TPDFPoint a = Point(pd.points[i]), b = Point(pd.points[i + 1]),
                            c = Point(pd.points[i + 2]);
            Page.CurveTo(a.x, a.y, b.x, b.y, c.x, c.y);
            RefDC.MoveTo(pd.points[i + 2]);
            if (pd.types[i + 2] & PT_CLOSEFIGURE) closeFigure();
            i += 3;
        } else {
            // Types with neither drawing bit, such as 0 or a bare 1, are skipped.
            i += 1;
        }
    }
    if (!InPath) StrokeFigure();
    if (small) Page.SetLineCap(1);
}

// Rectangles and ellipses -----------------------------------------------------------------

void TEMWParser::LogicalPolygon(const std::vector<TLogPoint>& points) {
    // The first point moves and the rest draw lines. An empty list produces only a ClosePath.
    for (size_t i = 0; i < points.size(); ++i) {
        const TPDFPoint p = Point(points[i].x, points[i].y);
        i == 0 ? Page.MoveTo(p.x, p.y) : Page.LineTo(p.x, p.y);
    }
    Page.ClosePath();
}

void TEMWParser::LogicalEllipse(const RectL& box) {
    // Half-extents keep their sign, so a box given right-to-left traces the same ellipse in the
    // other direction. For example, the box (0, 0, 100, 50) gives rx 50, ry 25 and centre (50,
    // 25).
    const double rx = (double(box.right) - box.left) / 2, ry = (double(box.bottom) - box.top) / 2;
    const double cx = box.left + rx, cy = box.top + ry;
    // Four quarters, each a cubic Bézier in logical space; an affine map keeps them exact.
    const double quarter[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    TPDFPoint start = Point(cx + rx, cy);
    Page.MoveTo(start.x, start.y);
    // Each quarter runs from direction a to direction b, with control points a + κb and b + κa
    // scaled by the radii. For q = 0: start (cx+rx, cy), controls (cx+rx, cy+κry) and (cx+κrx,
    // cy+ry), end (cx, cy+ry).
    for (int q = 0; q < 4; ++q) {
        const double* a = quarter[q];
        const double* b = quarter[(q + 1) % 4];
        const TPDFPoint c1 =
            Point(cx + rx * (a[0] + kKappa * b[0]), cy + ry * (a[1] + kKappa * b[1]));
        const TPDFPoint c2 =
            Point(cx + rx * (b[0] + kKappa * a[0]), cy + ry * (b[1] + kKappa * a[1]));
        const TPDFPoint e = Point(cx + rx * b[0], cy + ry * b[1]);
        Page.CurveTo(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    }
}

void TEMWParser::BoxPath(const RectL& r) {
    // Under an axis-aligned transform two mapped corners fix the rectangle. Otherwise all four
    // corners are mapped one by one.
    if (AxisAligned()) {
        const TPDFPoint a = Point(r.left, r.top), b = Point(r.right, r.bottom);
        Page.Rectangle(a.x, a.y, b.x, b.y);
    } else {
        LogicalPolygon({{double(r.left), double(r.top)},
                        {double(r.right), double(r.top)},
                        {double(r.right), double(r.bottom)},
                        {double(r.left), double(r.bottom)}});
    }
}

void TEMWParser::RectangleRecord(const EmfRecord& rec) {
    const RectL r = EmfRectParam(rec);
    // A box with no width or no height draws nothing. NewPath is written here whether or not a
    // bracket is open.
    if (r.left == r.right || r.top == r.bottom) {
        Page.NewPath();
        return;
    }
    BoxPath(r);
    if (!InPath) PaintShape();
}

void TEMWParser::RoundRectRecord(const EmfRecord& rec) {
    const EmfBoxPoints bp = ReadEmfBoxPoints(rec);
    const RectL& r = bp.rclBox;
    const TPDFPoint a = Point(r.left, r.top), b = Point(r.right, r.bottom);
    // The record's second point pair, read as ptlStart, is the corner's size. It is scaled to page
    // device units like the box. RoundToInt throws when a value is out of range, and the record
    // then counts as damaged.
    Page.RoundRect(RoundToInt(a.x), RoundToInt(a.y), RoundToInt(b.x), RoundToInt(b.y),
                   RoundToInt(ScaleX() * bp.ptlStart.x * UnitX),
                   RoundToInt(ScaleY() * bp.ptlStart.y * UnitY));
    if (!InPath) PaintShape();
}

void TEMWParser::EllipseRecord(const EmfRecord& rec) {
    const RectL r = EmfRectParam(rec);
    // An axis-aligned ellipse maps from its two corners; otherwise it is built in logical space.
    if (AxisAligned()) {
        const TPDFPoint a = Point(r.left, r.top), b = Point(r.right, r.bottom);
        Page.Ellipse(a.x, a.y, b.x, b.y);
    } else {
        LogicalEllipse(r);
    }
    if (!InPath) PaintShape();
}

// Arcs ----------------------------------------------------------------------------------

void TEMWParser::ArcRecord(const EmfRecord& rec) {
    const EmfBoxPoints bp = ReadEmfBoxPoints(rec);
    const TPDFPoint a = Point(bp.rclBox.left, bp.rclBox.top);
    const TPDFPoint b = Point(bp.rclBox.right, bp.rclBox.bottom);
    TPDFPoint s = Point(bp.ptlStart), e = Point(bp.ptlEnd);
    // Swapping the ends turns a clockwise arc into the counter-clockwise one that covers the same
    // points.
    if (!CounterClockwise()) std::swap(s, e);
    if (rec.iType == EMR_PIE) {
        Page.Pie(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
        if (!InPath) PaintFigure();
        return;
    }
    // Arc returns the point where the drawn arc begins. A chord closes with a line back to it.
    // None of these three records moves the current position.
    const TPDFPoint start = Page.Arc(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
    if (rec.iType == EMR_CHORD) {
        Page.LineTo(start.x, start.y);
        if (!InPath) PaintFigure();
    } else if (!InPath) {
        StrokeFigure();
    }
}

// A line runs from the current position to the arc's start, then the arc is drawn, and the current
// position ends on the arc.
void TEMWParser::ArcToRecord(const EmfRecord& rec) {
    EmfBoxPoints bp = ReadEmfBoxPoints(rec);
    const TPDFPoint from = Point(CurrentPos());
    Page.MoveTo(from.x, from.y);
    if (!CounterClockwise()) std::swap(bp.ptlStart, bp.ptlEnd);
    const RectL& r = bp.rclBox;
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    const double rx = std::fabs(double(r.left) - r.right) / 2;
    const double ry = std::fabs(double(r.top) - r.bottom) / 2;
    // The parametric angle of the ray through q, with y negated because logical y grows downward.
    // For example, with centre (0, 0), radius 10 and q = (10, −10): atan2(100, 100) = 45°, so the
    // arc starts at (7.07, −7.07).
    auto angle = [&](const PointL& q) { return std::atan2(-(q.y - cy) * rx, (q.x - cx) * ry); };
    const double ts = angle(bp.ptlStart), te = angle(bp.ptlEnd);
    const TPDFPoint startOnArc = Point(cx + rx * std::cos(ts), cy - ry * std::sin(ts));
    Page.LineTo(startOnArc.x, startOnArc.y);
    const TPDFPoint a = Point(r.left, r.top), b = Point(r.right, r.bottom);
    const TPDFPoint s = Point(bp.ptlStart), e = Point(bp.ptlEnd);
    Page.Arc(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
    // The point where the parametric end angle lands on the ellipse, rounded. It throws when that
    // point leaves the 32-bit range.
    RefDC.MoveTo({RoundToInt(cx + rx * std::cos(te)), RoundToInt(cy - ry * std::sin(te))});
    if (!InPath) StrokeFigure();
}

void TEMWParser::AngleArcRecord(const EmfRecord& rec) {
    const EmfAngleArc aa = ReadEmfAngleArc(rec);
    if (!std::isfinite(aa.eStartAngle) || !std::isfinite(aa.eSweepAngle))
        throw std::range_error("EMR_ANGLEARC with an angle that is not a number");
    const double cx = aa.ptlCenter.x, cy = aa.ptlCenter.y, rr = aa.nRadius;
    // Whole turns of the start change nothing; without them a huge angle would leave the
    // arc's end a rounding error of many turns away.
    const double s = std::fmod(double(aa.eStartAngle), 360.0), sweep = aa.eSweepAngle;
    const TPDFPoint from = Point(CurrentPos());
    Page.MoveTo(from.x, from.y);
    const TPDFPoint start = Point(cx + rr * std::cos(Radians(s)), cy - rr * std::sin(Radians(s)));
    Page.LineTo(start.x, start.y);
    const TPDFPoint a = Point(cx - rr, cy - rr), b = Point(cx + rr, cy + rr);
    // A sweep of a whole turn or more, in either direction, draws the full circle. For example, s
    // = 30 with sweep −90 draws from −60° to 30°.
    if (std::fabs(sweep) >= 360)
        Page.Ellipse(a.x, a.y, b.x, b.y);
    else if (sweep >= 0)
        Page.ArcByAngles(a.x, a.y, b.x, b.y, s, s + sweep);
    else  // a clockwise sweep covers the same points as the counter-clockwise one back
        Page.ArcByAngles(a.x, a.y, b.x, b.y, s + sweep, s);
    // The unreduced s + sweep is used, since sine and cosine repeat every turn. Here −60° puts the
    // current position at the arc's clockwise end.
    const double end = Radians(s + sweep);
    RefDC.MoveTo({RoundToInt(cx + rr * std::cos(end)), RoundToInt(cy - rr * std::sin(end))});
    if (!InPath) StrokeFigure();
}

// Single pixel ----------------------------------------------------------------------------

void TEMWParser::SetPixelV(const EmfRecord& rec) {
    // The pixel is a stroke one unit wide over a 0.01 offset, so the segment has some length. The
    // stroke colour and width are switched only when they differ from what the page holds, then
    // written back. Under the null pen StrokeFigure draws nothing.
    const EmfPixel px = ReadEmfPixel(rec);
    Page.NewPath();
    if (px.crColor != PenColor) WriteStrokeColor(ResolveColor(px.crColor));
    if (PenWidth != 1) Page.SetLineWidth(1);
    const TPDFPoint p = Point(px.ptlPixel);
    Page.MoveTo(p.x, p.y);
    Page.LineTo(p.x + 0.01, p.y + 0.01);
    StrokeFigure();
    if (PenWidth != 1) WriteLineWidth();
    if (px.crColor != PenColor) WriteStrokeColor(PenColor);
}
