// TEMWParser: replays the records of an enhanced metafile as the operations of one page,
// so that drawing recorded on a canvas (or read from an .emf file) becomes vector paths in
// the page's content stream.
//
// The work is spread over files by job: EMWParser.cpp (set-up, the walk, dispatch and the
// counts of what was not replayed), EMWState.cpp (coordinates, world transforms, saving
// and restoring, the object table and colours), EMWDrawing.cpp (lines, polygons, curves,
// shapes, arcs and pixels), EMWPaths.cpp (paths, clipping and regions) and EMWBitmaps.cpp
// (the bitmap records).
//
// State records are replayed on a scratch device context (`RefDC`), the one home of the
// picture's state (mapping, transform, objects, colours, modes, position); the parser
// keeps only what it last wrote to the page, so as not to write an operator twice.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "metafile/dc/DeviceContext.h"
#include "metafile/records/EmfReader.h"
#include "metafile/records/EmfRecords.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFTypes.h"

class TPDFPage;
namespace platform {
class Bitmap;
}

// How one replay places the picture on the page.
struct TEMWSettings {
    // true puts the top-left corner of the header's frame at the page's top-left corner,
    // as a page sized to the frame needs; false keeps the device origin there, as a canvas
    // the size of the page does.
    bool FrameAtTopLeft = false;
    // false keeps world transforms in the parser's own stack instead of on `RefDC`.
    bool WorldTransformOnRefDC = true;
};

// What a replay did not turn into page operations, by record type.
struct TEMWStats {
    size_t Records = 0;                      // records walked, the header included
    std::map<uint32_t, size_t> Unsupported;  // types the converter has no handler for
    std::map<uint32_t, size_t> Damaged;      // records whose handling raised an error
    std::string Problem;                     // why the walk stopped before the end record
};

class TEMWParser {
  public:
    explicit TEMWParser(TPDFPage& page, TEMWSettings settings = {});
    TEMWParser(const TEMWParser&) = delete;
    TEMWParser& operator=(const TEMWParser&) = delete;

    // The metafile to convert. The bytes form throws platform::EMetafileError when they are not
    // a metafile.
    void SetMetafile(const platform::EmfFile& file);
    void SetMetafile(std::vector<uint8_t> bytes);
    // The picture's size in page device units from the header's bounds; below 1 in either
    // direction for an empty recording, which is then not converted.
    void GetPictureSize(int32_t& width, int32_t& height) const;
    // The frame the picture is shown in, in hundredths of a millimetre: the header's,
    // unless it is a frame of the drawing's own size that the drawing lies mostly outside
    // of (some writers put it at the origin while drawing above it); then the rectangle of
    // the drawing's bounds.
    static platform::RectL DisplayFrame(const platform::EmfHeader& h);
    // Converts every record into page operations.
    void Execute();

    const TEMWStats& Stats() const { return stats_; }

  private:
    struct TLogPoint {
        double x = 0, y = 0;
    };

    // The walk.
    void Dispatch(const platform::EmfRecord& rec);
    bool HandleState(const platform::EmfRecord& rec);
    bool HandleDrawing(const platform::EmfRecord& rec);
    bool HandlePath(const platform::EmfRecord& rec);

    // Coordinates (EMWState.cpp).
    platform::Matrix LogicalToDevice() const;
    TPDFPoint Point(double x, double y) const;
    TPDFPoint Point(const platform::PointL& p) const { return Point(p.x, p.y); }
    double SizeX(double v) const { return (v - originX_) * UnitX; }
    double SizeY(double v) const { return (v - originY_) * UnitY; }
    double ScaleX() const;
    double ScaleY() const;
    bool AxisAligned() const;

    // State records (EMWState.cpp).
    void SetWorldTransform(const platform::EmfRecord& rec);
    void ModifyWorldTransform(const platform::EmfRecord& rec);
    void SaveDC();
    void RestoreDC(const platform::EmfRecord& rec);
    void CreatePen(const platform::EmfRecord& rec);
    void CreateBrush(const platform::EmfRecord& rec);
    void CreateFont(const platform::EmfRecord& rec);
    void DeleteObject(const platform::EmfRecord& rec);
    void SelectObject(const platform::EmfRecord& rec);
    void SelectStockObject(uint32_t stock);
    void SetTextAlign(uint32_t flags);
    // The selected pen and brush of `RefDC` onto the page.
    void UpdatePen();
    void UpdateBrush();
    void UpdateFont(const platform::LogFontW& font, bool repairAndEscapement);

    // Colours (EMWState.cpp).
    static uint32_t ResolveColor(uint32_t c);
    void ApplyPenColor();
    void ApplyBrushColor(bool always);
    void ApplyTextColor();
    void ApplyBkColor();
    void EnterTextColor();
    void LeaveTextColor();
    void WriteLineWidth();
    void WriteStrokeColor(uint32_t c);
    void WriteFillColor(uint32_t c);
    // The width the selected pen strokes with under the current transform, device units.
    double PenDeviceWidth(const platform::LogPen& pen) const;
    // A transform changed since the pen was selected widens or narrows its strokes.
    void SyncPenWidth();

    // Drawing records (EMWDrawing.cpp).
    void StrokeFigure();
    void PaintFigure();
    void PaintShape();
    void MoveToEx(const platform::EmfRecord& rec);
    void LineTo(const platform::EmfRecord& rec);
    void Poly(const platform::EmfRecord& rec);
    void PolyPoly(const platform::EmfRecord& rec);
    void PolyDraw(const platform::EmfRecord& rec);
    void RectangleRecord(const platform::EmfRecord& rec);
    void RoundRectRecord(const platform::EmfRecord& rec);
    void EllipseRecord(const platform::EmfRecord& rec);
    void ArcRecord(const platform::EmfRecord& rec);
    void ArcToRecord(const platform::EmfRecord& rec);
    void AngleArcRecord(const platform::EmfRecord& rec);
    void SetPixelV(const platform::EmfRecord& rec);
    // Shapes under a rotating or shearing transform, built in logical space and mapped
    // point by point.
    void LogicalEllipse(const platform::RectL& box);
    void LogicalPolygon(const std::vector<TLogPoint>& points);
    // The box as a rectangle, or as the polygon of its corners under a turned transform.
    void BoxPath(const platform::RectL& r);
    // Page device units of a length along each axis, rounded for the integer operations.
    static int32_t RoundToInt(double v);

    // Bitmap records (EMWBitmaps.cpp): each picture becomes a new image of the document.
    bool HandleBitmap(const platform::EmfRecord& rec);
    void BitBltRecord(const platform::EmfRecord& rec, bool transparent);
    void MaskBltRecord(const platform::EmfRecord& rec);
    // The system's DSTINVERT: the rectangle of the page beneath turned to its inverse.
    void InvertDestination(int32_t x, int32_t y, int32_t width, int32_t height);
    void StretchBltRecord(const platform::EmfRecord& rec);
    void StretchDIBitsRecord(const platform::EmfRecord& rec);
    void SetDIBitsToDeviceRecord(const platform::EmfRecord& rec);
    void AlphaBlendRecord(const platform::EmfRecord& rec);
    // The image index of the bitmap: CCITT G4 for one bit per pixel, else JPEG or Flate
    // as the document's EMFImageAsJpeg says.
    int RegisterBitmap(const platform::Bitmap& bitmap, int32_t maskIndex = -1);
    // A registered image and how it combines with the page beneath it.
    struct ShownImage {
        int index = -1;
        TPDFBlendMode blend = bmNormal;
    };
    // Registers a blit's rebuilt source as its raster operation wants it shown: a stencil
    // that the brush paints through, or an image with the blend mode it is placed with.
    ShownImage RegisterBlit(const platform::Bitmap& bitmap, uint32_t rop);
    // The system draws a metafile onto white paper, and the operations that read the
    // destination combine with it; a PDF page starts transparent, where a blend has nothing
    // to combine with. A metafile that blends gets the paper painted first.
    bool BlendsWithTheBackdrop() const;
    void PaintPaper();
    // The image over the record's bounds (device units), one pixel wider and taller when
    // the bounds are inclusive.
    void PlaceByBounds(ShownImage image, const platform::RectL& bounds, bool inclusive);
    // The image over the record's bounds when they hold a rectangle, otherwise (writers that
    // leave the bounds empty) over the destination rectangle (logical units) taken through
    // the mapping and transform.
    void PlaceBlit(ShownImage image, const platform::RectL& bounds, bool inclusive, int32_t x,
                   int32_t y, int32_t width, int32_t height);
    // Page device units of a picture's logical width (height), signed by the world
    // transform.
    double ImageWidth(int32_t width) const;
    double ImageHeight(int32_t height) const;
    // The destination rectangle filled with the current fill colour; an empty one only
    // ends the path.
    void FillDestination(int32_t x, int32_t y, int32_t width, int32_t height);

    // Paths, clipping and regions (EMWPaths.cpp).
    void RestoreAfterClip();
    void IntersectClipRect(const platform::EmfRecord& rec);
    void SelectClipPath();
    void ExtSelectClipRgn(const platform::EmfRecord& rec);
    void FillRgn(const platform::EmfRecord& rec);
    void RegionPath(const platform::EmfRegion& rgn);

    // Text records (EMWText.cpp) ----------------------------------------------------------
    bool HandleText(const platform::EmfRecord& rec);
    void ExtTextOut(const platform::EmfRecord& rec);
    void SmallTextOut(const platform::EmfRecord& rec);
    // The page's font, style, size and horizontal scaling from LogFont, when FontDirty.
    void SelectTextFont();
    // The page's size in points of the logical font's em.
    double TextFontSize();
    // What OpenTextClip did, for CloseTextClip to undo.
    struct TTextClip {
        bool opened = false;     // a GSave holds the text's clip
        uint32_t fillColor = 0;  // FillColorCache before it
    };
    // Paints the background of ETO_OPAQUE (or of the opaque background mode) and opens
    // the clip of ETO_CLIPPED; CloseTextClip closes that clip after the text.
    TTextClip OpenTextClip(uint32_t options, const platform::RectL& rect, uint32_t count);
    void CloseTextClip(const TTextClip& clip);
    // Clips to the text's rectangle in a GSave of its own, painting it first when asked.
    TTextClip PushTextClip(const platform::RectL& rect, bool paint);
    bool TextRectHasArea(const platform::RectL& rect) const;
    // The top-left corner (or baseline point, page device units) and the angle (degrees)
    // of a text whose advances sum to total logical units; moves CurrentPos with
    // UpdateCP. Small text is placed by its vertical alignment only.
    struct TTextPlace {
        TPDFPoint at;
        double angle = 0;
        TPDFPoint along{1, 0};  // the baseline's direction on the page, a unit vector
        double stretch = 1;     // page units per logical unit along the baseline
        // The glyphs' upward direction on the page, square to the baseline.
        TPDFPoint Up() const { return {along.y, -along.x}; }
    };
    TTextPlace PlaceText(const platform::PointL& reference, double total, bool smallText);
    // The record's characters on the page.
    struct TTextRun;
    void ShowText(const TTextRun& run, const TTextPlace& place);
    // The opaque background mode's fill of the text's character cells.
    void PaintTextCells(const TTextPlace& place, double total);
    void ShowRun(const TTextRun& run, size_t first, size_t count, TPDFPoint at, double angle);
    // Shapes a UTF-16 run with combining marks into glyphs when that composes any; total
    // (logical units) follows advances the shaping gives.
    void ShapeCombiningMarks(TTextRun& run, double& total);
    bool SymbolFont = false;
    // The logical font is the Symbol face: its text comes as codes of its own encoding.
    bool SymbolText = false;
    // Symbol text as the characters its codes stand for.
    static void ToSymbolCharacters(TTextRun& run);
    // ---- end of text records

    TPDFPage& Page;
    TEMWSettings settings_;
    std::optional<platform::EmfFile> ownedFile_;  // the file made from bytes, when any
    const platform::EmfFile* metafile_ = nullptr;
    platform::DeviceContext RefDC;
    TEMWStats stats_;

    double UnitX = 1, UnitY = 1;
    double originX_ = 0, originY_ = 0;  // metafile device units at the page's top-left

    // The state the device context holds, as the replay reads it.
    const platform::DCState& DC() const { return RefDC.State(); }
    platform::PointL CurrentPos() const { return DC().currentPos; }
    bool HollowBrush() const { return DC().brush.lbStyle == platform::BS_NULL; }
    bool EvenOddFill() const { return DC().polyFillMode == platform::ALTERNATE; }
    bool OpaqueBackground() const { return DC().bkMode != platform::TRANSPARENT; }
    bool CounterClockwise() const { return DC().arcDirection != platform::AD_CLOCKWISE; }
    bool UpdateCP() const { return (DC().textAlign & 1) != 0; }
    // 0 left, 1 centre, 2 right.
    uint8_t HAlign() const;
    // 0 top, 1 baseline, 2 bottom.
    uint8_t VAlign() const;

    // World transforms when they are not kept on `RefDC` (TEMWSettings).
    bool WorldTransformOk = true;
    platform::XForm FallbackTransform;
    std::vector<platform::XForm> TransformStack;

    // What the page was last given.
    uint32_t PenStyle = 0;  // the pen style whose dash was written; PS_NULL strokes nothing
    double PenWidth = 0;    // the line width written, metafile device units
    uint32_t PenColor = 0;  // the stroke colour written, palette entries resolved
    // The colour shapes are filled with, palette entries resolved: black until a brush is
    // selected, white for the null brush.
    uint32_t BrushColor = 0;
    // The logical font the page's text font was chosen from; FontDirty when the page must
    // be given it again.
    platform::LogFontW LogFont;
    bool FontDirty = true;
    uint32_t FillColorCache = 0;
    bool TextColorActive = false;
    bool InPath = false;
    bool ClipPushed = false;
    double ClipRect[4] = {0, 0, 0, 0};
    bool ClipRectValid = false;

    uint32_t HandleCount = 0;
    size_t RecordCount = 0;
};

// Replays the metafile's bytes into the page's content as TEMWParser does for a closing
// canvas: nothing for an empty picture. Throws platform::EMetafileError when the bytes are not a
// metafile; returns what was not replayed.
TEMWStats ReplayMetafile(TPDFPage& page, const std::vector<uint8_t>& emfBytes,
                         const TEMWSettings& settings = {});
