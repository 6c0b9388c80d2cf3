// The page canvas: drawing calls recorded as metafile records, read back through the
// metafile reader, the typed record views and a replay on a device context, and one
// drawing rendered by an independent metafile renderer.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "TestUtil.h"
#include "metafile/canvas/Canvas.h"
#include "metafile/dc/DeviceContext.h"
#include "metafile/records/EmfReader.h"
#include "metafile/records/EmfRecords.h"

using namespace platform;

namespace {

// A canvas on an A4-sized picture of the 96-dpi reference context.
struct Recording {
    Metafile meta{794, 1123};
    Canvas canvas{meta, ReferenceDC{}};

    EmfFile File() const {
        EmfFile f = EmfFile::FromMemory(meta.Serialize(), "canvas");
        EXPECT_EQ(f.Problem(), "");
        for (const EmfRecord& r : f.Records())
            EXPECT_EQ(r.Size() % 4, 0u) << EmfRecordName(r.iType);
        return f;
    }
    // The file's records replayed the way the converter sets its context up.
    DeviceContext Replayed() const {
        const EmfFile f = File();
        DeviceContext dc(DeviceMetrics::FromHeader(f.Header()), f.Header().nHandles);
        dc.SetGraphicsMode(GM_ADVANCED);
        for (const EmfRecord& r : f.Records()) dc.Play(r);
        return dc;
    }
    // The last record of the type.
    EmfRecord Last(const EmfFile& f, uint32_t type) const {
        for (size_t i = f.Records().size(); i-- > 0;)
            if (f.Records()[i].iType == type) return f.Records()[i];
        ADD_FAILURE() << "no " << EmfRecordName(type);
        return {};
    }
};

TEST(Canvas, HeaderDescribesTheFileTheFrameAndTheDevice) {
    struct Case {
        ReferenceDC dc;
        RectL frame;
        SizeL device;
    };
    // 794 × 1123 pixels: 210.08 × 297.13 mm at 96 dpi, 168.06 × 237.70 mm at 120.
    for (const Case& c : {Case{{96, 96}, {0, 0, 21008, 29713}, {1920, 1440}},
                          Case{{120, 120}, {0, 0, 16806, 23770}, {2400, 1800}}}) {
        Metafile meta(794, 1123);
        Canvas canvas(meta, c.dc);
        const uint32_t pen = canvas.CreatePen(PS_SOLID, 1, 0);
        const uint32_t brush = canvas.CreateSolidBrush(0xFF);
        canvas.SelectObject(pen);
        canvas.SelectObject(brush);
        canvas.Rectangle({10, 20, 110, 70});
        const std::vector<uint8_t> bytes = meta.Serialize();
        const EmfFile f = EmfFile::FromMemory(bytes);
        const EmfHeader& h = f.Header();
        EXPECT_EQ(f.Problem(), "");
        EXPECT_EQ(h.nBytes, bytes.size());
        EXPECT_EQ(h.nRecords, f.Records().size());
        EXPECT_EQ(h.nRecords, 7u);  // header, 2 objects, 2 selections, rectangle, EOF
        EXPECT_EQ(h.nHandles, 3);
        EXPECT_EQ(h.rclFrame, c.frame);
        EXPECT_EQ(h.rclBounds, (RectL{10, 20, 110, 70}));
        EXPECT_EQ(h.szlDevice, c.device);
        EXPECT_EQ(h.szlMillimeters, (SizeL{508, 381}));
        EXPECT_EQ(h.szlMicrometers, (SizeL{508000, 381000}));
        EXPECT_EQ(f.Records().back().iType, EMR_EOF);
    }
}

TEST(Canvas, NothingDrawnLeavesTheBoundsEmpty) {
    Recording r;
    EXPECT_TRUE(r.meta.Bounds().Empty());
    // State and objects alone draw nothing.
    r.canvas.SelectObject(r.canvas.CreatePen(PS_SOLID, 5, 0xFF));
    r.canvas.SetMapMode(MM_LOMETRIC);
    r.canvas.MoveTo(100, 100);
    r.canvas.BeginPath();
    r.canvas.LineTo(500, -500);
    r.canvas.EndPath();
    EXPECT_TRUE(r.meta.Bounds().Empty());
    EXPECT_EQ(r.File().Header().rclBounds, (RectL{0, 0, -1, -1}));
    Metafile untouched(100, 100);
    Canvas c(untouched, {});
    EXPECT_TRUE(untouched.Empty());
    EXPECT_EQ(EmfFile::FromMemory(untouched.Serialize()).Records().size(), 2u);
}

TEST(Canvas, ObjectsComeBackThroughTheRecordsAndTheReplay) {
    Recording r;
    Canvas& c = r.canvas;
    const uint32_t dashed = c.CreatePen(1, 3, 0x00336699);
    EmfExtPen ext;
    ext.style = 0x10000 | 7 | 0x200 | 0x1000;  // geometric, user style, flat cap, bevel join
    ext.width = 12;
    ext.brush = {BS_SOLID, 0x00112233, 0};
    ext.dashes = {6, 2, 1, 2};
    const uint32_t extPen = c.ExtCreatePen(ext);
    const uint32_t hatched = c.CreateHatchBrush(3, 0x0000FF00);
    LogFontW font;
    font.lfHeight = -24, font.lfEscapement = 900, font.lfOrientation = 900, font.lfWeight = 700;
    font.lfItalic = 1, font.lfUnderline = 1, font.lfStrikeOut = 1, font.lfCharSet = 134;
    font.lfFaceName = u"宋体 Song";
    const uint32_t fontSlot = c.CreateFont(font);
    EXPECT_EQ((std::vector<uint32_t>{dashed, extPen, hatched, fontSlot}),
              (std::vector<uint32_t>{1, 2, 3, 4}));

    const EmfFile f = r.File();
    const EmfCreatePen p = ReadEmfCreatePen(r.Last(f, EMR_CREATEPEN));
    EXPECT_EQ(p.ihPen, dashed);
    EXPECT_EQ(p.pen, (LogPen{1, 3, 0x00336699}));
    const EmfCreatePen e = ReadEmfCreatePen(r.Last(f, EMR_EXTCREATEPEN));
    EXPECT_EQ(e.pen, (LogPen{ext.style, 12, 0x00112233}));
    EXPECT_EQ(e.styleEntries, ext.dashes);
    EXPECT_EQ(ReadEmfCreateBrush(r.Last(f, EMR_CREATEBRUSHINDIRECT)).brush,
              (LogBrush{2, 0x0000FF00, 3}));
    const EmfRecord fontRecord = r.Last(f, EMR_EXTCREATEFONTINDIRECTW);
    EXPECT_EQ(fontRecord.Size(), 332u);  // with the panose extension the system writes
    EXPECT_EQ(ReadEmfCreateFont(fontRecord).font, font);

    // Selected, the replay holds them; deleted, the selected copy stays and the slot is
    // given out again, lowest first.
    for (uint32_t h : {extPen, hatched, fontSlot}) EXPECT_TRUE(c.SelectObject(h));
    EXPECT_TRUE(c.DeleteObject(dashed));
    EXPECT_TRUE(c.DeleteObject(hatched));
    EXPECT_EQ(c.CreateSolidBrush(0), dashed);
    DeviceContext dc = r.Replayed();
    EXPECT_EQ(dc.State().pen, e.pen);
    EXPECT_EQ(dc.State().brush, (LogBrush{2, 0x0000FF00, 3}));
    EXPECT_EQ(dc.State().font, font);
    EXPECT_EQ(dc.ObjectKind(dashed), GdiObjectKind::Brush);
    EXPECT_EQ(dc.ObjectKind(hatched), GdiObjectKind::None);
    EXPECT_EQ(r.File().Header().nHandles, 5);

    // Stock objects by the high bit; a stock object cannot be deleted.
    EXPECT_TRUE(c.SelectObject(Canvas::StockObject(NULL_BRUSH)));
    EXPECT_FALSE(c.DeleteObject(Canvas::StockObject(BLACK_PEN)));
    EXPECT_EQ(r.Replayed().State().brush.lbStyle, BS_NULL);
}

TEST(Canvas, RefusedCallsRecordNothing) {
    Recording r;
    Canvas& c = r.canvas;
    EmfExtPen cosmeticWide;
    cosmeticWide.width = 5;
    EmfExtPen userWithoutDashes;
    userWithoutDashes.style = 0x10000 | 7;
    const std::vector<std::pair<const char*, std::function<bool()>>> refused = {
        {"pen style 9", [&] { return c.CreatePen(9, 1, 0) != 0; }},
        {"wide cosmetic pen", [&] { return c.ExtCreatePen(cosmeticWide) != 0; }},
        {"user style without dashes", [&] { return c.ExtCreatePen(userWithoutDashes) != 0; }},
        {"pattern brush",
         [&] {
             return c.CreateBrush({3, 0, 0}) != 0;
         }},
        {"empty slot", [&] { return c.SelectObject(7); }},
        {"flat transform",
         [&] {
             return c.SetWorldTransform({1, 2, 2, 4, 0, 0});
         }},
        {"map mode 9", [&] { return c.SetMapMode(9); }},
        {"restore without save", [&] { return c.RestoreDC(-1); }},
        {"polygon counts",
         [&] {
             const PointL pts[] = {{0, 0}, {1, 1}, {2, 0}};
             const uint32_t counts[] = {2, 2};
             return c.PolyPolygon(pts, counts);
         }},
        {"bezier of 3 points",
         [&] {
             const PointL pts[] = {{0, 0}, {1, 1}, {2, 0}};
             return c.PolyBezier(pts);
         }},
        {"advances of another length",
         [&] {
             const int32_t dx[] = {5};
             return c.ExtTextOut(0, 0, 0, nullptr, u"ab", dx);
         }},
        {"painting without a path", [&] { return c.FillPath(); }},
        {"clipping without a path", [&] { return c.SelectClipPath(5); }},
        {"clipped text without a rectangle", [&] { return c.ExtTextOut(0, 0, 4, nullptr, u"ab"); }},
    };
    for (const auto& [what, call] : refused) {
        EXPECT_FALSE(call()) << what;
        EXPECT_TRUE(r.meta.Empty()) << what;
    }
}

TEST(Canvas, MappingTransformsAndSaveRestoreReplayAsRecorded) {
    Recording r;
    Canvas& c = r.canvas;
    EXPECT_TRUE(c.SetMapMode(MM_ANISOTROPIC));
    EXPECT_TRUE(c.SetWindowOrg(100, 100));
    EXPECT_TRUE(c.SetWindowExt(200, 200));
    EXPECT_TRUE(c.SetViewportExt(400, 400));
    EXPECT_TRUE(c.SetViewportOrg(5, 6));
    EXPECT_EQ(c.SaveDC(), 1);
    const float k = std::sqrt(0.5f);
    EXPECT_TRUE(c.SetWorldTransform({k, k, -k, k, 10, 20}));
    EXPECT_TRUE(c.ModifyWorldTransform({2, 0, 0, 2, 0, 0}, MWT_LEFTMULTIPLY));
    EXPECT_TRUE(c.SetBkMode(TRANSPARENT));
    EXPECT_TRUE(c.SetTextAlign(24 | 6));
    EXPECT_EQ(c.SaveDC(), 2);
    EXPECT_TRUE(c.SetPolyFillMode(WINDING));
    const DeviceContext inner = r.Replayed();
    EXPECT_EQ(inner.State().world, (XForm{2 * k, 2 * k, -2 * k, 2 * k, 10, 20}));
    EXPECT_EQ(inner.State().polyFillMode, WINDING);
    EXPECT_EQ(inner.SaveLevel(), 2);

    EXPECT_TRUE(c.RestoreDC(1));
    const DeviceContext outer = r.Replayed();
    EXPECT_EQ(outer.SaveLevel(), 0);
    EXPECT_EQ(outer.State().world, XForm{});
    EXPECT_EQ(outer.State().bkMode, OPAQUE);
    EXPECT_EQ(outer.State().polyFillMode, ALTERNATE);
    EXPECT_EQ(outer.State().windowOrg, (PointL{100, 100}));
    EXPECT_EQ(outer.State().viewportOrg, (PointL{5, 6}));
    // The canvas's own view of the state agrees with the file's.
    EXPECT_EQ(c.State().State().world, outer.State().world);
    EXPECT_EQ(c.State().SaveLevel(), 0);
    const EmfTransform t = ReadEmfTransform(r.Last(r.File(), EMR_MODIFYWORLDTRANSFORM));
    EXPECT_EQ(t.iMode, MWT_LEFTMULTIPLY);
    EXPECT_EQ(t.xform, (XForm{2, 0, 0, 2, 0, 0}));
}

TEST(Canvas, DrawingRecordsCarryTheirPointsAndDeviceBounds) {
    Recording r;
    Canvas& c = r.canvas;
    const PointL small[] = {{10, 10}, {50, 80}, {90, 10}};
    const PointL large[] = {{10, 10}, {40000, -40000}};
    const PointL bezier[] = {{20, 20}, {40, 0}, {60, 40}};
    const PointL rings[] = {{0, 0}, {100, 0}, {100, 100}, {20, 20}, {80, 20}, {80, 80}};
    const uint32_t ringCounts[] = {3, 3};
    c.MoveTo(5, 6);
    c.LineTo(10, 45);
    c.Polygon(small);
    c.Polyline(large);
    c.PolyBezierTo(bezier);
    c.PolyPolygon(rings, ringCounts);
    c.RoundRect({0, 0, 40, 30}, 8, 6);
    c.Arc({0, 0, 100, 50}, {100, 25}, {0, 25});
    c.Chord({1, 2, 3, 4}, {5, 6}, {7, 8});
    c.Pie({10, 20, 30, 40}, {50, 60}, {70, 80});
    c.Ellipse({200, 210, 260, 250});
    c.IntersectClipRect({1, 2, 300, 400});
    c.ExcludeClipRect({5, 6, 7, 8});

    const EmfFile f = r.File();
    EXPECT_EQ(EmfPointParam(r.Last(f, EMR_MOVETOEX)), (PointL{5, 6}));
    EXPECT_EQ(EmfPointParam(r.Last(f, EMR_LINETO)), (PointL{10, 45}));
    const EmfPoly polygon = ReadEmfPoly(r.Last(f, EMR_POLYGON16));
    EXPECT_EQ(polygon.points, std::vector<PointL>(std::begin(small), std::end(small)));
    EXPECT_EQ(polygon.rclBounds, (RectL{10, 10, 90, 80}));
    // Coordinates beyond 16 bits take the 32-bit record.
    const EmfPoly line = ReadEmfPoly(r.Last(f, EMR_POLYLINE));
    EXPECT_EQ(line.points, std::vector<PointL>(std::begin(large), std::end(large)));
    EXPECT_EQ(line.rclBounds, (RectL{10, -40000, 40000, 10}));
    // A figure that goes on from the current position is bounded from there; a polyline
    // neither uses nor moves it.
    const EmfPoly curve = ReadEmfPoly(r.Last(f, EMR_POLYBEZIERTO16));
    EXPECT_EQ(curve.points, std::vector<PointL>(std::begin(bezier), std::end(bezier)));
    EXPECT_EQ(curve.rclBounds, (RectL{10, 0, 60, 45}));
    const EmfPolyPoly pp = ReadEmfPolyPoly(r.Last(f, EMR_POLYPOLYGON16));
    EXPECT_EQ(pp.counts, (std::vector<uint32_t>{3, 3}));
    EXPECT_EQ(pp.points.size(), 6u);
    EXPECT_EQ(pp.rclBounds, (RectL{0, 0, 100, 100}));
    EXPECT_EQ(ReadEmfBoxPoints(r.Last(f, EMR_ROUNDRECT)).ptlStart, (PointL{8, 6}));
    const EmfBoxPoints arc = ReadEmfBoxPoints(r.Last(f, EMR_ARC));
    EXPECT_EQ(arc.rclBox, (RectL{0, 0, 100, 50}));
    EXPECT_EQ(arc.ptlEnd, (PointL{0, 25}));
    EXPECT_EQ(ReadEmfBoxPoints(r.Last(f, EMR_CHORD)).ptlEnd, (PointL{7, 8}));
    EXPECT_EQ(ReadEmfBoxPoints(r.Last(f, EMR_PIE)).ptlStart, (PointL{50, 60}));
    EXPECT_EQ(EmfRectParam(r.Last(f, EMR_ELLIPSE)), (RectL{200, 210, 260, 250}));
    EXPECT_EQ(EmfRectParam(r.Last(f, EMR_INTERSECTCLIPRECT)), (RectL{1, 2, 300, 400}));
    EXPECT_EQ(EmfRectParam(r.Last(f, EMR_EXCLUDECLIPRECT)), (RectL{5, 6, 7, 8}));
    // The replay ends where the last figure left the pen.
    EXPECT_EQ(r.Replayed().State().currentPos, (PointL{60, 40}));
    EXPECT_EQ(f.Header().rclBounds, (RectL{0, -40000, 40000, 250}));
}

TEST(Canvas, BoundsCountThePenTheMappingAndThePath) {
    {
        // A geometric pen 10 wide reaches 5 beyond the line on every side.
        Recording r;
        EmfExtPen wide;
        wide.style = 0x10000;
        wide.width = 10;
        r.canvas.SelectObject(r.canvas.ExtCreatePen(wide));
        r.canvas.MoveTo(0, 0);
        r.canvas.LineTo(100, 0);
        EXPECT_EQ(r.File().Header().rclBounds, (RectL{-5, -5, 105, 5}));
    }
    {
        // Window 100 → viewport 200: logical units are two pixels; the pen scales too.
        Recording r;
        Canvas& c = r.canvas;
        c.SetMapMode(MM_ANISOTROPIC);
        c.SetWindowExt(100, 100);
        c.SetViewportExt(200, 200);
        c.SelectObject(c.CreatePen(PS_SOLID, 4, 0));
        c.Rectangle({10, 10, 50, 60});
        EXPECT_EQ(r.File().Header().rclBounds, (RectL{16, 16, 104, 124}));
    }
    {
        // A path draws nothing until it is painted; a filled path ignores the pen.
        Recording r;
        Canvas& c = r.canvas;
        c.SelectObject(c.CreatePen(PS_SOLID, 20, 0));
        c.BeginPath();
        c.MoveTo(10, 10);
        c.LineTo(60, 10);
        c.LineTo(60, 40);
        c.CloseFigure();
        c.EndPath();
        EXPECT_TRUE(r.meta.Bounds().Empty());
        c.FillPath();
        EXPECT_EQ(r.File().Header().rclBounds, (RectL{10, 10, 60, 40}));
        EXPECT_EQ(EmfRectParam(r.Last(r.File(), EMR_FILLPATH)), (RectL{10, 10, 60, 40}));
        c.BeginPath();
        c.Rectangle({100, 100, 120, 130});
        c.EndPath();
        c.StrokePath();
        EXPECT_EQ(r.File().Header().rclBounds, (RectL{10, 10, 130, 140}));
        c.BeginPath();
        c.Ellipse({0, 0, 500, 500});
        c.EndPath();
        EXPECT_TRUE(c.SelectClipPath(5));
        EXPECT_EQ(EmfU32Param(r.Last(r.File(), EMR_SELECTCLIPPATH)), 5u);
        EXPECT_EQ(r.File().Header().rclBounds, (RectL{10, 10, 130, 140}));
    }
}

TEST(Canvas, TextAndBitmapsCarryTheirDataAndCoverTheirBoxes) {
    Recording r;
    Canvas& c = r.canvas;
    LogFontW font;
    font.lfHeight = -20;
    font.lfWeight = 400;
    font.lfFaceName = u"DejaVu Sans";
    c.SelectObject(c.CreateFont(font));
    const int32_t dx[] = {12, 11, 13};
    c.ExtTextOut(100, 200, 0, nullptr, u"A中b", dx);
    const EmfFile f = r.File();
    const EmfExtTextOut t = ReadEmfExtTextOut(r.Last(f, EMR_EXTTEXTOUTW));
    EXPECT_EQ(t.ptlReference, (PointL{100, 200}));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(t.text.data()), t.nChars), u"A中b");
    EXPECT_EQ(t.dx, (std::vector<int32_t>{12, 11, 13}));
    // Top-left alignment: the box starts at the reference point and is as wide as the
    // advances and as tall as the font's cell.
    EXPECT_EQ(t.rclBounds.left, 100);
    EXPECT_EQ(t.rclBounds.top, 200);
    EXPECT_EQ(t.rclBounds.right, 136);
    EXPECT_GT(t.rclBounds.bottom, 218);
    EXPECT_LT(t.rclBounds.bottom, 230);
    EXPECT_EQ(t.rcl.right - t.rcl.left, 36);

    // Without advances the text is measured; centred, its box straddles the point.
    c.SetTextAlign(6 | 24);
    c.ExtTextOut(400, 300, 0, nullptr, u"Width");
    const EmfFile withCentred = r.File();
    const EmfExtTextOut centred = ReadEmfExtTextOut(r.Last(withCentred, EMR_EXTTEXTOUTW));
    EXPECT_TRUE(centred.dx.empty());
    EXPECT_GT(centred.rcl.right - centred.rcl.left, 40);
    EXPECT_NEAR(centred.rcl.left + centred.rcl.right, 800, 1);
    EXPECT_LT(centred.rcl.top, 300);
    EXPECT_GT(centred.rcl.bottom, 300);

    // A 2 × 2 bitmap of 24-bit pixels, rows padded to 8 bytes, drawn 4 times its size.
    std::vector<uint8_t> bmi(40, 0);
    for (auto [at, v] : {std::pair{0, 40}, {4, 2}, {8, 2}, {12, 1}, {14, 24}}) bmi[at] = uint8_t(v);
    const std::vector<uint8_t> bits = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    EXPECT_FALSE(c.StretchDIBits({}, bmi, std::span(bits).first(12)));  // rows cut short
    EXPECT_TRUE(c.StretchDIBits({300, 400, 8, 8}, bmi, bits));
    const EmfFile withBitmap = r.File();  // the record views point into it
    const EmfRecord rec = r.Last(withBitmap, EMR_STRETCHDIBITS);
    const std::optional<EmfDib> dib = ReadEmfDib(rec);
    ASSERT_TRUE(dib.has_value());
    EXPECT_TRUE(dib->bitsComplete);
    EXPECT_EQ(std::vector<uint8_t>(dib->bits.begin(), dib->bits.end()), bits);
    EXPECT_EQ(dib->biWidth, 2);
    const LEReader fields(rec.Bytes);
    EXPECT_EQ(fields.S32At(40), 2);  // source width and height: the whole bitmap
    EXPECT_EQ(fields.S32At(44), 2);
    EXPECT_EQ(fields.S32At(72), 8);
    EXPECT_EQ(EmfRectParam(rec), (RectL{300, 400, 308, 408}));
}

TEST(Canvas, ObjectTableGrowsAndACanvasOnARecordedMetafileGoesOn) {
    Metafile meta(200, 200);
    {
        Canvas first(meta, {});
        for (uint32_t i = 1; i <= 40; ++i) EXPECT_EQ(first.CreateSolidBrush(i), i);
        first.SelectObject(17);
        first.SetMapMode(MM_LOMETRIC);
    }
    // A page resize makes a new canvas on the same metafile: its objects and state stay.
    Canvas second(meta, {});
    EXPECT_EQ(second.State().State().brush.lbColor, 17u);
    EXPECT_EQ(second.State().State().mapMode, MM_LOMETRIC);
    EXPECT_EQ(second.CreateSolidBrush(99), 41u);
    EXPECT_TRUE(second.DeleteObject(3));
    EXPECT_EQ(second.CreateSolidBrush(98), 3u);
    const EmfFile f = EmfFile::FromMemory(meta.Serialize());
    EXPECT_EQ(f.Header().nHandles, 42);
    DeviceContext dc(DeviceMetrics::FromHeader(f.Header()), f.Header().nHandles);
    for (const EmfRecord& rec : f.Records()) dc.Play(rec);
    EXPECT_EQ(dc.ObjectKind(41), GdiObjectKind::Brush);
}

// The recording as an independent renderer draws it: emf2svg makes an SVG, librsvg turns
// it into a PDF and pdftoppm renders that.
std::string Rendered(const Metafile& meta, const std::string& name) {
    const auto dir = testutil::TempDir("canvas-" + name);
    const std::vector<uint8_t> bytes = meta.Serialize();
    testutil::WriteFile(dir / "c.emf", std::string(bytes.begin(), bytes.end()));
    const auto conv = testutil::Run(
        {"emf2svg-conv", "-i", (dir / "c.emf").string(), "-o", (dir / "c.svg").string()});
    EXPECT_EQ(conv.status, 0) << conv.output;
    const auto pdf = testutil::Run(
        {"rsvg-convert", "-f", "pdf", "-o", (dir / "c.pdf").string(), (dir / "c.svg").string()});
    EXPECT_EQ(pdf.status, 0) << pdf.output;
    const auto ppm = testutil::Run(
        {"pdftoppm", "-r", "72", "-singlefile", (dir / "c.pdf").string(), (dir / "c").string()});
    EXPECT_EQ(ppm.status, 0) << ppm.output;
    return testutil::ReadFile(dir / "c.ppm");
}

enum class Hue { Red, Green, Blue, White };

// The pixel at a fraction of the picture's width and height, whatever scale the renderer
// chose, is of the hue.
void ExpectHue(const std::string& image, double fx, double fy, Hue hue) {
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(image.c_str(), "P6 %d %d", &w, &h), 2);
    const testutil::Pixel p = testutil::PpmPixel(image, int(fx * w), int(fy * h));
    const bool ok = hue == Hue::Red     ? p.r > 200 && p.g < 60 && p.b < 60
                    : hue == Hue::Green ? p.g > 150 && p.r < 60 && p.b < 60
                    : hue == Hue::Blue  ? p.b > 200 && p.r < 60 && p.g < 60
                                        : p.r > 200 && p.g > 200 && p.b > 200;
    EXPECT_TRUE(ok) << "at " << fx << "," << fy << ": " << p.r << "," << p.g << "," << p.b;
}

TEST(Canvas, AnIndependentRendererDrawsShapesAndAWidePen) {
    Metafile meta(200, 100);
    Canvas c(meta, {});
    c.SelectObject(Canvas::StockObject(NULL_PEN));
    c.SelectObject(c.CreateSolidBrush(0x000000FF));  // red
    c.Rectangle({0, 0, 100, 100});
    c.SelectObject(c.CreateSolidBrush(0x00FF0000));  // blue
    const PointL triangle[] = {{120, 90}, {160, 10}, {199, 90}};
    c.Polygon(triangle);
    EmfExtPen green;
    green.style = 0x10000;
    green.width = 10;
    green.brush = {BS_SOLID, 0x0000C000, 0};
    c.SelectObject(c.ExtCreatePen(green));
    c.MoveTo(10, 50);
    c.LineTo(90, 50);
    const std::string image = Rendered(meta, "shapes");
    ExpectHue(image, 0.25, 0.15, Hue::Red);
    ExpectHue(image, 0.8, 0.7, Hue::Blue);
    ExpectHue(image, 0.25, 0.5, Hue::Green);
    ExpectHue(image, 0.7, 0.15, Hue::White);
}

TEST(Canvas, AnIndependentRendererMapsThroughViewportAndWorldTransform) {
    Metafile meta(200, 200);
    Canvas c(meta, {});
    c.SelectObject(Canvas::StockObject(NULL_PEN));
    c.SelectObject(c.CreateSolidBrush(0x00FF0000));  // blue ground
    c.Rectangle({0, 0, 200, 200});
    // Logical units of two pixels, moved 50 units right: the square lands on 100..150.
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(100, 100);
    c.SetViewportExt(200, 200);
    c.SetWorldTransform({1, 0, 0, 1, 50, 0});
    c.SelectObject(c.CreateSolidBrush(0x000000FF));  // red
    c.Rectangle({0, 0, 25, 25});
    EXPECT_EQ(EmfFile::FromMemory(meta.Serialize()).Header().rclBounds, (RectL{0, 0, 200, 200}));
    const std::string image = Rendered(meta, "mapped");
    ExpectHue(image, 0.625, 0.125, Hue::Red);
    ExpectHue(image, 0.375, 0.125, Hue::Blue);
    ExpectHue(image, 0.625, 0.375, Hue::Blue);
}

}  // namespace
