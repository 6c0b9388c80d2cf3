// The reference device context and the page canvas. A canvas records GDI-like drawing
// into an enhanced metafile, as real metafile records, that the page converts into PDF
// operators when it closes. A metafile nothing was drawn on has empty bounds, so
// converting it changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "metafile/dc/DeviceContext.h"
#include "metafile/records/EmfWriter.h"

namespace platform {

// The screen-compatible memory device context the document keeps as reference.
struct ReferenceDC {
    int LogPixelsX = 96;
    int LogPixelsY = 96;
};

// The recording device a metafile names in its header: a 508 × 381 mm screen at the
// reference context's resolution, so that the fixed mapping modes measure exactly.
DeviceMetrics ReferenceMetrics(const ReferenceDC& dc);

// A device-unit rectangle; Right and Bottom lie outside it.
struct Rect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// An enhanced metafile being recorded, sized in reference-device pixels.
class Metafile {
  public:
    Metafile(int width, int height) : width_(width), height_(height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int w) { width_ = w; }
    void SetHeight(int h) { height_ = h; }
    // The picture's bounds: the union of what was drawn; empty when nothing was.
    const Rect& Bounds() const { return bounds_; }
    const std::vector<uint8_t>& Records() const { return records_; }
    bool Empty() const { return records_.empty(); }
    uint32_t RecordCount() const { return recordCount_; }
    // Object slots in use, slot 0 included: the header's nHandles.
    uint32_t HandleCount() const { return handles_; }
    const ReferenceDC& Reference() const { return reference_; }

    // Used by the recording canvas. AppendRecord throws std::length_error when the file
    // would outgrow the format's 32-bit sizes.
    void AppendRecord(const std::vector<uint8_t>& record, const Rect& drawn);
    void NoteHandle(uint32_t slot);
    void SetReference(const ReferenceDC& dc) { reference_ = dc; }

    // The whole metafile file: the header (bounds, the frame of the picture size in
    // 0.01 mm, sizes and counts), the records, and the end record.
    std::vector<uint8_t> Serialize() const;

  private:
    int width_;
    int height_;
    Rect bounds_;
    std::vector<uint8_t> records_;
    uint32_t recordCount_ = 0;
    uint32_t handles_ = 1;
    ReferenceDC reference_;
};

// Where and how a device-independent bitmap is drawn; a source size of 0 takes the
// bitmap's whole width or height.
struct DibPlacement {
    int32_t x = 0, y = 0, width = 0, height = 0;  // destination, logical units
    int32_t srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    uint32_t usage = 0;         // DIB_RGB_COLORS
    uint32_t rop = 0x00CC0020;  // SRCCOPY
};

// A drawing surface recording into a metafile on the reference context. Each call
// appends the record the system would write and widens the picture's bounds by what it
// drew, pen width included. Objects live in the metafile's object slots: a handle is the
// slot number, a stock object is StockObject(n), and 0 means the object was refused.
// Calls the system refuses (a slot that holds nothing, a transform that cannot be
// inverted, …) return false and record nothing. A canvas made on a metafile that already
// holds records goes on with the state those records left.
class Canvas {
  public:
    Canvas(Metafile& target, const ReferenceDC& dc);
    Metafile& Target() { return *target_; }
    const ReferenceDC& DC() const { return dc_; }
    // The state the records so far leave, as a replay sees it.
    const DeviceContext& State() const { return state_; }

    static uint32_t StockObject(uint32_t stock) { return ENHMETA_STOCK_OBJECT | stock; }
    uint32_t CreatePen(uint32_t style, int32_t width, uint32_t color);
    // A geometric or cosmetic pen with caps, joins and user dashes.
    uint32_t ExtCreatePen(const EmfExtPen& pen);
    uint32_t CreateBrush(const LogBrush& brush);
    uint32_t CreateSolidBrush(uint32_t color) { return CreateBrush({BS_SOLID, color, 0}); }
    uint32_t CreateHatchBrush(uint32_t hatch, uint32_t color) {
        return CreateBrush({2, color, hatch});
    }
    uint32_t CreateFont(const LogFontW& font);
    bool SelectObject(uint32_t handle);
    bool DeleteObject(uint32_t handle);

    bool SetMapMode(uint32_t mode);
    bool SetWindowOrg(int32_t x, int32_t y);
    bool SetWindowExt(int32_t cx, int32_t cy);
    bool SetViewportOrg(int32_t x, int32_t y);
    bool SetViewportExt(int32_t cx, int32_t cy);
    bool SetWorldTransform(const XForm& x);
    bool ModifyWorldTransform(const XForm& x, uint32_t mode);
    // The new save level, 0 when refused.
    int SaveDC();
    bool RestoreDC(int32_t n);
    bool SetBkMode(uint32_t mode);
    bool SetBkColor(uint32_t color);
    bool SetTextColor(uint32_t color);
    bool SetTextAlign(uint32_t flags);
    bool SetPolyFillMode(uint32_t mode);
    bool SetArcDirection(uint32_t dir);

    bool MoveTo(int32_t x, int32_t y);
    bool LineTo(int32_t x, int32_t y);
    bool Rectangle(const RectL& box);
    bool RoundRect(const RectL& box, int32_t cornerWidth, int32_t cornerHeight);
    bool Ellipse(const RectL& box);
    bool Arc(const RectL& box, PointL start, PointL end);
    bool Chord(const RectL& box, PointL start, PointL end);
    bool Pie(const RectL& box, PointL start, PointL end);
    bool Polyline(std::span<const PointL> points);
    bool PolylineTo(std::span<const PointL> points);
    bool Polygon(std::span<const PointL> points);
    bool PolyBezier(std::span<const PointL> points);
    bool PolyBezierTo(std::span<const PointL> points);
    // The counts add up to the number of points.
    bool PolyPolygon(std::span<const PointL> points, std::span<const uint32_t> counts);
    bool PolyPolyline(std::span<const PointL> points, std::span<const uint32_t> counts);

    bool BeginPath();
    bool EndPath();
    bool CloseFigure();
    bool AbortPath();
    bool FillPath();
    bool StrokePath();
    bool StrokeAndFillPath();
    bool SelectClipPath(uint32_t mode);  // RGN_AND 1 … RGN_COPY 5
    bool IntersectClipRect(const RectL& r);
    bool ExcludeClipRect(const RectL& r);

    // Text at (x, y) with the text alignment; `rect` (logical units) is the clipping or
    // opaque rectangle of ETO_CLIPPED / ETO_OPAQUE. `dx` is empty, one advance per
    // character, or two with ETO_PDY.
    bool ExtTextOut(int32_t x, int32_t y, uint32_t options, const RectL* rect,
                    std::u16string_view text, std::span<const int32_t> dx = {});
    bool TextOut(int32_t x, int32_t y, std::u16string_view text) {
        return ExtTextOut(x, y, 0, nullptr, text);
    }
    // A bitmap from its BITMAPINFO (header and colour table) and bits.
    bool StretchDIBits(const DibPlacement& at, std::span<const uint8_t> bmi,
                       std::span<const uint8_t> bits);

  private:
    // A logical-unit box of what a call draws.
    struct Box {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty = true;
        void Add(double x, double y);
        void Add(const Box& b);
    };
    static Box BoxOf(std::span<const PointL> points);
    static Box BoxOf(const RectL& r);

    // A logical box in device units, through the world transform, window and viewport.
    Box ToDevice(const Box& logical) const;
    // The pixels a device box covers, widened by half the pen's width when stroked.
    Rect Covered(const Box& device, bool stroked) const;
    static RectL Inclusive(const Rect& r);
    bool PenDraws() const;

    // Appends a state record that the replay accepts; nothing when it refuses it.
    bool Apply(const std::vector<uint8_t>& record);
    // Appends a drawing record that covers `drawn`; inside a path bracket its device box
    // only adds to the path's.
    bool Draw(const std::vector<uint8_t>& record, const Box& device, const Rect& drawn);
    uint32_t FreeSlot();
    uint32_t AddObject(uint32_t slot, const std::vector<uint8_t>& record);
    void Replay(uint32_t capacity);
    bool Shape(uint32_t iType, const EmfBoxPoints& b);
    // `fromCurrent`: the figure starts at the current position.
    bool Poly(uint32_t type32, uint32_t type16, std::span<const PointL> points, bool fromCurrent);
    bool PolyPoly(uint32_t type32, uint32_t type16, std::span<const PointL> points,
                  std::span<const uint32_t> counts);
    bool PathPaint(uint32_t iType, bool stroked);

    Metafile* target_;
    ReferenceDC dc_;
    DeviceContext state_;
    bool inPath_ = false;   // between BeginPath and EndPath
    bool hasPath_ = false;  // a closed bracket waits to be painted or clipped with
    Box pathBox_;           // device units
};

}  // namespace platform
