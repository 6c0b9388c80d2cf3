// The canvas's lines, shapes, poly records, paths and clipping. Every drawing record
// carries the device rectangle it covers; the same rectangle widens the picture's bounds,
// except inside a path bracket, where the path's box grows until a record paints or
// clips with the path.
#include <numeric>

#include "metafile/canvas/Canvas.h"

namespace platform {

bool Canvas::MoveTo(int32_t x, int32_t y) {
    // Moving draws nothing, but it starts the figure a path is measured from.
    if (inPath_) {
        Box at;
        at.Add(x, y);
        pathBox_.Add(ToDevice(at));
    }
    return Apply(EncodeEmfPoint(EMR_MOVETOEX, {x, y}));
}

bool Canvas::LineTo(int32_t x, int32_t y) {
    const PointL from = state_.State().currentPos;
    const PointL ends[] = {from, {x, y}};
    const Box device = ToDevice(BoxOf(ends));
    return Draw(EncodeEmfPoint(EMR_LINETO, {x, y}), device, Covered(device, true));
}

bool Canvas::Shape(uint32_t iType, const EmfBoxPoints& b) {
    // Arcs are measured by their whole ellipse: a superset of what they draw.
    const Box device = ToDevice(BoxOf(b.rclBox));
    return Draw(EncodeEmfBoxPoints(iType, b), device, Covered(device, true));
}

bool Canvas::Rectangle(const RectL& box) {
    const Box device = ToDevice(BoxOf(box));
    return Draw(EncodeEmfRect(EMR_RECTANGLE, box), device, Covered(device, true));
}

bool Canvas::Ellipse(const RectL& box) {
    const Box device = ToDevice(BoxOf(box));
    return Draw(EncodeEmfRect(EMR_ELLIPSE, box), device, Covered(device, true));
}

bool Canvas::RoundRect(const RectL& box, int32_t cornerWidth, int32_t cornerHeight) {
    return Shape(EMR_ROUNDRECT, {box, {cornerWidth, cornerHeight}, {}});
}
bool Canvas::Arc(const RectL& box, PointL start, PointL end) {
    return Shape(EMR_ARC, {box, start, end});
}
bool Canvas::Chord(const RectL& box, PointL start, PointL end) {
    return Shape(EMR_CHORD, {box, start, end});
}
bool Canvas::Pie(const RectL& box, PointL start, PointL end) {
    return Shape(EMR_PIE, {box, start, end});
}

bool Canvas::Poly(uint32_t type32, uint32_t type16, std::span<const PointL> points, bool fromCP) {
    if (points.empty()) return false;
    Box logical = BoxOf(points);
    if (fromCP) logical.Add(state_.State().currentPos.x, state_.State().currentPos.y);
    const Box device = ToDevice(logical);
    const Rect drawn = Covered(device, true);
    return Draw(EncodeEmfPoly(type32, type16, Inclusive(drawn), points), device, drawn);
}

bool Canvas::Polyline(std::span<const PointL> points) {
    return points.size() >= 2 && Poly(EMR_POLYLINE, EMR_POLYLINE16, points, false);
}
bool Canvas::PolylineTo(std::span<const PointL> points) {
    return Poly(EMR_POLYLINETO, EMR_POLYLINETO16, points, true);
}
bool Canvas::Polygon(std::span<const PointL> points) {
    return points.size() >= 2 && Poly(EMR_POLYGON, EMR_POLYGON16, points, false);
}
bool Canvas::PolyBezier(std::span<const PointL> points) {
    // A start point, then three points for each curve.
    return points.size() % 3 == 1 && Poly(EMR_POLYBEZIER, EMR_POLYBEZIER16, points, false);
}
bool Canvas::PolyBezierTo(std::span<const PointL> points) {
    return points.size() % 3 == 0 && Poly(EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16, points, true);
}

bool Canvas::PolyPoly(uint32_t type32, uint32_t type16, std::span<const PointL> points,
                      std::span<const uint32_t> counts) {
    uint64_t total = 0;
    for (uint32_t c : counts) {
        if (c < 2) return false;
        total += c;
    }
    if (counts.empty() || total != points.size()) return false;
    const Box device = ToDevice(BoxOf(points));
    const Rect drawn = Covered(device, true);
    return Draw(EncodeEmfPolyPoly(type32, type16, Inclusive(drawn), counts, points), device, drawn);
}

bool Canvas::PolyPolygon(std::span<const PointL> points, std::span<const uint32_t> counts) {
    return PolyPoly(EMR_POLYPOLYGON, EMR_POLYPOLYGON16, points, counts);
}
bool Canvas::PolyPolyline(std::span<const PointL> points, std::span<const uint32_t> counts) {
    return PolyPoly(EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, points, counts);
}

// Paths -----------------------------------------------------------------------------------

bool Canvas::BeginPath() {
    // A new bracket drops the path being built, as the system does.
    inPath_ = true;
    hasPath_ = false;
    pathBox_ = {};
    target_->AppendRecord(EncodeEmfBare(EMR_BEGINPATH), {});
    return true;
}

bool Canvas::EndPath() {
    if (!inPath_) return false;
    inPath_ = false;
    hasPath_ = true;
    target_->AppendRecord(EncodeEmfBare(EMR_ENDPATH), {});
    return true;
}

bool Canvas::CloseFigure() {
    if (!inPath_) return false;
    target_->AppendRecord(EncodeEmfBare(EMR_CLOSEFIGURE), {});
    return true;
}

bool Canvas::AbortPath() {
    inPath_ = hasPath_ = false;
    pathBox_ = {};
    target_->AppendRecord(EncodeEmfBare(EMR_ABORTPATH), {});
    return true;
}

bool Canvas::PathPaint(uint32_t iType, bool stroked) {
    // Painting a path ends its bracket and uses the path up; without one it fails.
    if (inPath_) EndPath();
    if (!hasPath_) return false;
    hasPath_ = false;
    const Rect drawn = Covered(pathBox_, stroked);
    pathBox_ = {};
    target_->AppendRecord(EncodeEmfRect(iType, Inclusive(drawn)), drawn);
    return true;
}

bool Canvas::FillPath() { return PathPaint(EMR_FILLPATH, false); }
bool Canvas::StrokePath() { return PathPaint(EMR_STROKEPATH, true); }
bool Canvas::StrokeAndFillPath() { return PathPaint(EMR_STROKEANDFILLPATH, true); }

bool Canvas::SelectClipPath(uint32_t mode) {
    if (mode < 1 || mode > 5) return false;  // RGN_AND … RGN_COPY
    if (inPath_) EndPath();
    if (!hasPath_) return false;
    hasPath_ = false;
    pathBox_ = {};
    target_->AppendRecord(EncodeEmfU32(EMR_SELECTCLIPPATH, mode), {});
    return true;
}

bool Canvas::IntersectClipRect(const RectL& r) {
    target_->AppendRecord(EncodeEmfRect(EMR_INTERSECTCLIPRECT, r), {});
    return true;
}

bool Canvas::ExcludeClipRect(const RectL& r) {
    target_->AppendRecord(EncodeEmfRect(EMR_EXCLUDECLIPRECT, r), {});
    return true;
}

}  // namespace platform
