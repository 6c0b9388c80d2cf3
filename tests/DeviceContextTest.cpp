// The scratch device context: mapping modes with numbers, window and viewport scaling,
// world transforms, the saved-state stack and the object table, directly and through
// replayed metafile records.

#include <gtest/gtest.h>

#include <cmath>

#include "EmfBuilder.h"
#include "metafile/dc/DeviceContext.h"

using namespace platform;
using emftest::EmfBuilder;
using emftest::F;
using emftest::I;

namespace {

struct DevicePoint {
    double x, y;
};

// Builds the whole logical-to-device matrix, which includes the world transform and the window and
// viewport mapping, and applies it to one point, so tests can check the combined result of every
// setting at once.
DevicePoint Map(const DeviceContext& dc, double x, double y) {
    const Matrix m = dc.LogicalToDevice();
    return {m.X(x, y), m.Y(x, y)};
}

// The do/while(0) wrapper makes the macro act as one statement; each axis is checked within 1e-4
// device units, and a failure names the logical point.
#define EXPECT_MAPS(dc, lx, ly, dx, dy)                           \
    do {                                                          \
        const DevicePoint p = Map(dc, lx, ly);                    \
        EXPECT_NEAR(p.x, dx, 1e-4) << "x of " << lx << "," << ly; \
        EXPECT_NEAR(p.y, dy, 1e-4) << "y of " << lx << "," << ly; \
    } while (0)

// The reference device: 1920 × 1440 pixels on 508 × 381 mm, 96 pixels per inch.
TEST(DeviceContext, EveryMappingModeMapsWithItsUnitAndYDirection) {
    // One mapping mode, its name for failure messages, and the window extent the mode sets up.
    struct Case {
        uint32_t mode;
        const char* name;
        SizeL windowExt;
        double x, y;  // device position of the logical point (100, 200)
    };
    // Worked example for lometric on the reference device: the viewport is (1920, -1440) and the
    // window (5080, 3810). So x = 100 × 1920 / 5080 = 37.795 and y = 200 × -1440 / 3810 = -75.591.
    const Case cases[] = {
        {MM_TEXT, "text", {1, 1}, 100, 200},
        // 0.1 mm: 100 units are 1 cm = 37.795 pixels; y grows upwards.
        {MM_LOMETRIC, "lometric", {5080, 3810}, 37.79528, -75.59055},
        {MM_HIMETRIC, "himetric", {50800, 38100}, 3.779528, -7.559055},
        // 0.01 inch: 100 units are an inch = 96 pixels.
        {MM_LOENGLISH, "loenglish", {2000, 1500}, 96, -192},
        {MM_HIENGLISH, "hienglish", {20000, 15000}, 9.6, -19.2},
        // 1/1440 inch.
        {MM_TWIPS, "twips", {28800, 21600}, 6.666667, -13.33333},
        // Isotropic starts as the metric mode.
        {MM_ISOTROPIC, "isotropic", {5080, 3810}, 37.79528, -75.59055},
        // Anisotropic keeps the extents of the mode before it (text: 1 to 1).
        {MM_ANISOTROPIC, "anisotropic", {1, 1}, 100, 200},
    };
    // Each case starts from a fresh context. This matters for anisotropic, which inherits its
    // extents from the mode before it, here text.
    for (const Case& c : cases) {
        DeviceContext dc;
        ASSERT_TRUE(dc.SetMapMode(c.mode)) << c.name;
        EXPECT_EQ(dc.State().windowExt, c.windowExt) << c.name;
        EXPECT_MAPS(dc, 100, 200, c.x, c.y);
        // The window origin is subtracted and the viewport origin added in every mode.
        dc.SetWindowOrg(100, 200);
        dc.SetViewportOrg(7, 9);
        // With the window origin on the point, the offset from it is zero and no scale applies, so
        // only the viewport origin (7, 9) is left.
        EXPECT_MAPS(dc, 100, 200, 7, 9);
    }
    DeviceContext dc;
    // Only the eight defined modes are accepted. A refused value leaves the mode as it was.
    EXPECT_FALSE(dc.SetMapMode(0));
    EXPECT_FALSE(dc.SetMapMode(9));
    EXPECT_EQ(dc.State().mapMode, MM_TEXT);
}

TEST(DeviceContext, FixedModesIgnoreExtentsAndTheFreeModesRefuseZero) {
    DeviceContext dc;
    dc.SetMapMode(MM_LOENGLISH);
    // The setters report success in a fixed mode but leave the extents as the mode defines them.
    // Lo-English is 20 × 15 inches at 100 units an inch, with y negative so it grows upwards.
    EXPECT_TRUE(dc.SetWindowExt(5, 5));
    EXPECT_TRUE(dc.SetViewportExt(5, 5));
    EXPECT_EQ(dc.State().windowExt, (SizeL{2000, 1500}));
    EXPECT_EQ(dc.State().viewportExt, (SizeL{1920, -1440}));
    dc.SetMapMode(MM_ANISOTROPIC);
    // The anisotropic mode kept the lo-English extents. A zero on either axis is refused and
    // changes nothing.
    EXPECT_FALSE(dc.SetWindowExt(0, 5));
    EXPECT_FALSE(dc.SetViewportExt(5, 0));
    EXPECT_EQ(dc.State().windowExt, (SizeL{2000, 1500}));
}

TEST(DeviceContext, AnisotropicWindowAndViewport) {
    DeviceContext dc;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrg(100, 100);
    dc.SetWindowExt(200, 200);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(400, 400);
    // (150 - 100) × 400 / 200 + 0 = 100 on each axis.
    EXPECT_MAPS(dc, 150, 150, 100, 100);
    dc.SetViewportExt(400, -100);  // y flipped, squeezed: nothing ties the axes together
    // x: (300 - 100) × 400 / 200 = 400; y: 200 × -100 / 200 = -100.
    EXPECT_MAPS(dc, 300, 300, 400, -100);
}

TEST(DeviceContext, IsotropicShrinksTheLargerAxisAndCountsNonSquarePixels) {
    DeviceContext dc;
    dc.SetMapMode(MM_ISOTROPIC);
    dc.SetWindowExt(1000, 500);
    dc.SetViewportExt(400, -400);
    // x would draw 0.4 and y 0.8 pixels per unit: y shrinks to 0.4, keeping its sign.
    EXPECT_EQ(dc.State().viewportExt, (SizeL{400, -200}));
    // x: 1000 × 400 / 1000 = 400; y: 500 × -200 / 500 = -200. The corner of the window lands on
    // the corner of the shrunk viewport.
    EXPECT_MAPS(dc, 1000, 500, 400, -200);
    // x draws 0.1 pixels per unit and y draws 4, so y shrinks to 500 × 0.1 = 50.
    dc.SetViewportExt(100, 2000);  // now x is the smaller one
    EXPECT_EQ(dc.State().viewportExt, (SizeL{100, 50}));

    // Pixels twice as tall as wide: a unit square is 10 pixels wide and 5 high.
    DeviceContext tall(DeviceMetrics{{1000, 1000}, {100, 200}});
    // A y pixel here is twice as long as an x pixel. Equal physical units therefore need half as
    // many pixels in y, and 1000 becomes 500.
    tall.SetMapMode(MM_ISOTROPIC);
    tall.SetWindowExt(100, 100);
    tall.SetViewportExt(1000, 1000);
    EXPECT_EQ(tall.State().viewportExt, (SizeL{1000, 500}));

    // An extent shrunk below one pixel stays at one, with its sign.
    DeviceContext thin;
    thin.SetMapMode(MM_ISOTROPIC);
    thin.SetWindowExt(1, 1000000);
    // x would draw 100 pixels per unit and y 0.000001. Shrinking x to the same rate gives -0.0001
    // pixels, which is held at -1.
    thin.SetViewportExt(-100, 1);
    EXPECT_EQ(thin.State().viewportExt, (SizeL{-1, 1}));
}

TEST(DeviceContext, ScalingRecordsMultiplyTheExtents) {
    DeviceContext dc;
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(100, 100);
    // Each scale is {xNum, xDenom, yNum, yDenom}. The viewport becomes 100 × 3 / 1 = 300 by 100 ×
    // 2 / 1 = 200, and the window becomes 100 / 2 = 50 by 100 / 4 = 25.
    EXPECT_TRUE(dc.ScaleViewportExt({3, 1, 2, 1}));
    EXPECT_TRUE(dc.ScaleWindowExt({1, 2, 1, 4}));
    EXPECT_EQ(dc.State().viewportExt, (SizeL{300, 200}));
    EXPECT_EQ(dc.State().windowExt, (SizeL{50, 25}));
    // x: 10 × 300 / 50 = 60; y: 10 × 200 / 25 = 80.
    EXPECT_MAPS(dc, 10, 10, 60, 80);
    // A zero denominator, a result of zero, and one beyond 32 bits are refused whole.
    EXPECT_FALSE(dc.ScaleWindowExt({1, 0, 1, 1}));
    EXPECT_FALSE(dc.ScaleWindowExt({1, 1, 0, 1}));
    EXPECT_FALSE(dc.ScaleViewportExt({INT32_MAX, 1, 1, 1}));
    // The refused records left both extents exactly as the successful scalings set them.
    EXPECT_EQ(dc.State().windowExt, (SizeL{50, 25}));
    EXPECT_EQ(dc.State().viewportExt, (SizeL{300, 200}));
    // Isotropic scaling keeps the axes equal.
    dc.SetMapMode(MM_ISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(100, 100);
    // Doubling x alone would give 200 × 100. The isotropic fit then shrinks x back to match y
    // against the 100 × 100 window.
    dc.ScaleViewportExt({2, 1, 1, 1});
    EXPECT_EQ(dc.State().viewportExt, (SizeL{100, 100}));
    // In a fixed mode the scaling changes nothing.
    DeviceContext text;
    // Text is a fixed mode, yet scaling still reports success; the window stays 1 × 1.
    EXPECT_TRUE(text.ScaleWindowExt({5, 1, 5, 1}));
    EXPECT_EQ(text.State().windowExt, (SizeL{1, 1}));
}

TEST(DeviceContext, RotatedWorldTransformComesBeforeTheMapping) {
    DeviceContext dc;
    // cos 30° ≈ 0.866 and sin 30° = 0.5. The transform maps (x, y) to (x·c - y·s + 10, x·s + y·c +
    // 20).
    const float c = std::cos(float(M_PI) / 6), s = std::sin(float(M_PI) / 6);
    const XForm rotate30{c, s, -s, c, 10, 20};
    EXPECT_FALSE(dc.SetWorldTransform(rotate30)) << "the compatible mode has no world transform";
    ASSERT_TRUE(dc.SetGraphicsMode(GM_ADVANCED));
    ASSERT_TRUE(dc.SetWorldTransform(rotate30));
    // (100, 0) goes to (86.603 + 10, 50 + 20) = (96.603, 70).
    EXPECT_MAPS(dc, 100, 0, 96.60254, 70);
    // (0, 100) goes to (-50 + 10, 86.603 + 20) = (-40, 106.603).
    EXPECT_MAPS(dc, 0, 100, -40, 106.60254);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(2, -2);
    dc.SetViewportOrg(1000, 1000);
    // The world result (96.603, 70) is then scaled by 2 and -2 and moved to 1000, so y becomes
    // 1000 - 140 = 860.
    EXPECT_MAPS(dc, 100, 0, 1000 + 2 * 96.60254, 1000 - 2 * 70);
    EXPECT_FALSE(dc.SetGraphicsMode(GM_COMPATIBLE)) << "needs the identity first";
    ASSERT_TRUE(dc.ModifyWorldTransform({}, MWT_IDENTITY));
    EXPECT_TRUE(dc.SetGraphicsMode(GM_COMPATIBLE));
}

TEST(DeviceContext, ModifyWorldTransformMultipliesOnTheSideItSays) {
    DeviceContext dc;
    dc.SetGraphicsMode(GM_ADVANCED);
    const XForm shift{1, 0, 0, 1, 10, 0}, twice{2, 0, 0, 2, 0, 0};
    dc.SetWorldTransform(shift);
    // Left multiplication applies the given transform first. (5, 5) is doubled to (10, 10) and
    // then shifted to (20, 10).
    ASSERT_TRUE(dc.ModifyWorldTransform(twice, MWT_LEFTMULTIPLY));  // scale, then shift
    EXPECT_MAPS(dc, 5, 5, 20, 10);
    dc.SetWorldTransform(shift);
    // This starts from the shift alone. Right multiplication applies the given transform last: (5,
    // 5) is shifted to (15, 5) and then doubled to (30, 10).
    ASSERT_TRUE(dc.ModifyWorldTransform(twice, MWT_RIGHTMULTIPLY));  // shift, then scale
    EXPECT_MAPS(dc, 5, 5, 30, 10);
    // Set replaces the doubled transform with the shift, so (5, 5) goes only to (15, 5).
    ASSERT_TRUE(dc.ModifyWorldTransform(shift, MWT_SET));
    EXPECT_MAPS(dc, 5, 5, 15, 5);
    EXPECT_FALSE(dc.ModifyWorldTransform(twice, 9));
    // A transform that flattens the plane or holds no numbers is refused.
    EXPECT_FALSE(dc.SetWorldTransform({1, 2, 2, 4, 0, 0}));
    EXPECT_FALSE(dc.SetWorldTransform({NAN, 0, 0, 1, 0, 0}));
    EXPECT_FALSE(dc.ModifyWorldTransform({0, 0, 0, 0, 0, 0}, MWT_LEFTMULTIPLY));
    // None of the refused calls touched the transform left by the set.
    EXPECT_EQ(dc.State().world, shift);
}

TEST(DeviceContext, SaveAndRestoreTheWholeStateAcrossTransforms) {
    DeviceContext dc;
    dc.SetGraphicsMode(GM_ADVANCED);
    dc.SetWorldTransform({2, 0, 0, 2, 0, 0});
    dc.SetMapMode(MM_LOENGLISH);
    dc.SetTextColor(0x0000FF);
    // SaveDC returns the new depth. Level 1 holds the doubled world, lo-English and the red text
    // colour.
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetWorldTransform({1, 0, 0, 1, 50, 50});
    dc.SetMapMode(MM_TEXT);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(ENHMETA_STOCK_OBJECT | NULL_PEN);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetWorldTransform({1, 0, 0, 1, -5, -5});
    dc.SetPolyFillMode(WINDING);
    dc.SetArcDirection(AD_CLOCKWISE);
    EXPECT_EQ(dc.SaveDC(), 3);

    // A negative argument counts back from the top. -2 restores the state saved at level 2,
    // leaving one save below it.
    ASSERT_TRUE(dc.RestoreDC(-2));  // back to the second save
    EXPECT_EQ(dc.SaveLevel(), 1);
    // Level 2 had the shift of 50 in text mode: (10, 10) goes to (60, 60). The fill mode and arc
    // direction were changed after that save, so they are back at their defaults.
    EXPECT_MAPS(dc, 10, 10, 60, 60);
    EXPECT_EQ(dc.State().bkMode, TRANSPARENT);
    EXPECT_EQ(dc.State().pen.lopnStyle, PS_NULL);
    EXPECT_EQ(dc.State().polyFillMode, ALTERNATE);
    EXPECT_EQ(dc.State().arcDirection, AD_COUNTERCLOCKWISE);

    EXPECT_FALSE(dc.RestoreDC(2)) << "level 2 is gone";
    EXPECT_FALSE(dc.RestoreDC(0));
    // -2 would need two saves, but only one remains.
    EXPECT_FALSE(dc.RestoreDC(-2)) << "only one level is left";
    ASSERT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.SaveLevel(), 0);
    EXPECT_EQ(dc.State().mapMode, MM_LOENGLISH);
    // The doubled world gives (200, 200). Lo-English maps that to 200 × 1920 / 2000 = 192 and 200
    // × -1440 / 1500 = -192.
    EXPECT_MAPS(dc, 100, 100, 192, -192);
    EXPECT_EQ(dc.State().textColor, 0x0000FFu);
    EXPECT_EQ(dc.State().bkMode, OPAQUE);
    EXPECT_EQ(dc.State().pen.lopnStyle, PS_SOLID);
    // The stack is empty now, so no relative restore can succeed.
    EXPECT_FALSE(dc.RestoreDC(-1));
    EXPECT_FALSE(dc.RestoreDC(INT32_MIN));
}

TEST(DeviceContext, TheSaveStackHasALimit) {
    DeviceContext dc;
    // Every save up to the limit returns a non-zero level.
    for (size_t i = 0; i < DeviceContext::kMaxSaveDepth; ++i) ASSERT_NE(dc.SaveDC(), 0);
    // The save past the limit returns 0 and leaves the depth at the limit.
    EXPECT_EQ(dc.SaveDC(), 0);
    EXPECT_EQ(size_t(dc.SaveLevel()), DeviceContext::kMaxSaveDepth);
    // Restoring to level 1 unwinds the whole full stack in one call.
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.SaveLevel(), 0);
}

TEST(DeviceContext, ObjectTableSlotsSelectionAndDeletion) {
    // A table of 4 handles gives the usable slots 1 to 3.
    DeviceContext dc(DeviceMetrics{}, 4);
    EXPECT_EQ(dc.HandleCount(), 4u);
    EXPECT_FALSE(dc.CreatePen(0, {PS_SOLID, 1, 0})) << "slot 0 is reserved";
    EXPECT_FALSE(dc.CreatePen(4, {PS_SOLID, 1, 0})) << "beyond nHandles";
    // This index carries the stock-object flag, and such an index cannot be created.
    EXPECT_FALSE(dc.CreateBrush(0x80000001, {BS_SOLID, 0, 0}));
    // The pen is {style, width, colour}.
    ASSERT_TRUE(dc.CreatePen(1, {2, 3, 0x00FF00}));
    ASSERT_TRUE(dc.CreateBrush(2, {BS_SOLID, 0x0000FF, 0}));
    LogFontW font;
    font.lfHeight = -20;
    font.lfFaceName = u"Arial";
    ASSERT_TRUE(dc.CreateFont(3, font));
    EXPECT_EQ(dc.ObjectKind(1), GdiObjectKind::Pen);
    EXPECT_EQ(dc.ObjectKind(2), GdiObjectKind::Brush);
    EXPECT_EQ(dc.ObjectKind(3), GdiObjectKind::Font);
    // An index outside the table has no kind rather than failing.
    EXPECT_EQ(dc.ObjectKind(99), GdiObjectKind::None);

    EXPECT_TRUE(dc.SelectObject(1));
    EXPECT_TRUE(dc.SelectObject(2));
    EXPECT_TRUE(dc.SelectObject(3));
    EXPECT_EQ(dc.State().pen, (LogPen{2, 3, 0x00FF00}));
    EXPECT_EQ(dc.State().brush, (LogBrush{BS_SOLID, 0x0000FF, 0}));
    EXPECT_EQ(dc.State().font, font);
    // Slot 4 lies outside the table. 0x7FFFFFFF lacks the stock flag and is far out of range.
    EXPECT_FALSE(dc.SelectObject(4));
    EXPECT_FALSE(dc.SelectObject(0x7FFFFFFF));

    // A deleted object's slot is empty; what was selected stays in use.
    EXPECT_TRUE(dc.DeleteObject(1));
    // The slot is empty now, so a second delete and a select both fail.
    EXPECT_FALSE(dc.DeleteObject(1));
    EXPECT_FALSE(dc.SelectObject(1));
    EXPECT_EQ(dc.State().pen, (LogPen{2, 3, 0x00FF00}));
    EXPECT_FALSE(dc.DeleteObject(9));
    EXPECT_FALSE(dc.DeleteObject(0));
    // A slot can be filled again, with another kind.
    EXPECT_TRUE(dc.CreateBrush(1, {BS_NULL, 0, 0}));
    EXPECT_TRUE(dc.SelectObject(1));
    EXPECT_EQ(dc.State().brush.lbStyle, BS_NULL);
}

TEST(DeviceContext, StockObjectsCannotBeDeletedAndSelectTheirValues) {
    DeviceContext dc(DeviceMetrics{}, 4);
    EXPECT_FALSE(dc.DeleteObject(ENHMETA_STOCK_OBJECT | BLACK_PEN));
    EXPECT_FALSE(dc.DeleteObject(ENHMETA_STOCK_OBJECT | WHITE_BRUSH));
    struct Case {
        uint32_t stock;
        LogBrush brush;
    };
    const Case brushes[] = {
        {WHITE_BRUSH, {BS_SOLID, 0xFFFFFF, 0}}, {LTGRAY_BRUSH, {BS_SOLID, 0xC0C0C0, 0}},
        {GRAY_BRUSH, {BS_SOLID, 0x808080, 0}},  {DKGRAY_BRUSH, {BS_SOLID, 0x404040, 0}},
        {BLACK_BRUSH, {BS_SOLID, 0, 0}},        {NULL_BRUSH, {BS_NULL, 0, 0}}};
    for (const Case& c : brushes) {
        // Selecting a stock brush copies its fixed values into the state.
        ASSERT_TRUE(dc.SelectObject(ENHMETA_STOCK_OBJECT | c.stock)) << c.stock;
        EXPECT_EQ(dc.State().brush, c.brush) << c.stock;
    }
    ASSERT_TRUE(dc.SelectObject(ENHMETA_STOCK_OBJECT | NULL_PEN));
    EXPECT_EQ(dc.State().pen.lopnStyle, PS_NULL);
    ASSERT_TRUE(dc.SelectObject(ENHMETA_STOCK_OBJECT | WHITE_PEN));
    EXPECT_EQ(dc.State().pen, (LogPen{PS_SOLID, 0, 0xFFFFFF}));
    ASSERT_TRUE(dc.SelectObject(ENHMETA_STOCK_OBJECT | ANSI_FIXED_FONT));
    EXPECT_EQ(dc.State().font.lfFaceName, u"Courier");
    // The last loop case left the null brush selected, and the later pen and font selections did
    // not change it.
    EXPECT_EQ(dc.State().brush.lbStyle, BS_NULL) << "a pen or font leaves the brush alone";
    // A palette selection is accepted, although no state field is checked for it.
    EXPECT_TRUE(dc.SelectObject(ENHMETA_STOCK_OBJECT | DEFAULT_PALETTE));
    // 9 and 20 are refused as stock indexes.
    EXPECT_FALSE(dc.SelectObject(ENHMETA_STOCK_OBJECT | 9));
    EXPECT_FALSE(dc.SelectObject(ENHMETA_STOCK_OBJECT | 20));
    // The defaults of a new context: black pen, white brush, system font.
    DeviceContext fresh;
    EXPECT_EQ(fresh.State().pen, (LogPen{PS_SOLID, 0, 0}));
    EXPECT_EQ(fresh.State().brush, (LogBrush{BS_SOLID, 0xFFFFFF, 0}));
    EXPECT_EQ(fresh.State().font, StockFont(SYSTEM_FONT));
}

TEST(DeviceContext, SimpleStateSettersRefuseValuesTheSystemRefuses) {
    DeviceContext dc;
    // Each refused value leaves the default checked below.
    EXPECT_FALSE(dc.SetBkMode(3));
    EXPECT_FALSE(dc.SetPolyFillMode(0));
    EXPECT_FALSE(dc.SetArcDirection(3));
    EXPECT_FALSE(dc.SetStretchBltMode(0));
    // A miter limit below 1 and an infinite one are both refused.
    EXPECT_FALSE(dc.SetMiterLimit(0.5f));
    EXPECT_FALSE(dc.SetMiterLimit(INFINITY));
    EXPECT_FALSE(dc.SetGraphicsMode(3));
    EXPECT_EQ(dc.State().bkMode, OPAQUE);
    EXPECT_EQ(dc.State().polyFillMode, ALTERNATE);
    EXPECT_EQ(dc.State().arcDirection, AD_COUNTERCLOCKWISE);
    EXPECT_EQ(dc.State().miterLimit, 10.f);
    EXPECT_TRUE(dc.SetMiterLimit(4));
    EXPECT_EQ(dc.State().miterLimit, 4.f);
}

// The same state built from metafile records, as the converter replays them.
TEST(DeviceContext, ReplayedRecordsSetTheState) {
    EmfBuilder b;
    // Three handles leave slots 1 and 2 usable for objects.
    b.nHandles = 3;
    b.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC})
        .Record(EMR_SETWINDOWORGEX, {100, 100})
        .Record(EMR_SETWINDOWEXTEX, {200, 200})
        .Record(EMR_SETVIEWPORTEXTEX, {400, 400})
        .Record(EMR_SAVEDC, {})
        .Record(EMR_SCALEVIEWPORTEXTEX, {1, 2, 1, 2})
        .Record(EMR_SETWORLDTRANSFORM, {F(1), F(0), F(0), F(1), F(5), F(5)})
        .Record(EMR_CREATEPEN, {1, 1, 4, 0, 0x0000FF})
        .Record(EMR_CREATEPEN, {3, 1, 4, 0, 0x0000FF})  // beyond nHandles
        .Record(EMR_SELECTOBJECT, {1})
        .Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_BRUSH})
        .Font(2, -16, 400, u"Liberation Sans")
        .Record(EMR_SELECTOBJECT, {2})
        .Record(EMR_SETTEXTALIGN, {24})
        .Record(EMR_SETTEXTCOLOR, {0x00FF00})
        .Record(EMR_SETBKMODE, {TRANSPARENT})
        .Record(EMR_SETPOLYFILLMODE, {WINDING})
        .Record(EMR_SETARCDIRECTION, {AD_CLOCKWISE})
        .Record(EMR_SETMITERLIMIT, {F(3)})
        .Record(EMR_MOVETOEX, {I(-7), 8})
        .Record(EMR_POLYLINETO16, {0, 0, 9, 9, 2, 0x00020001, 0x00040003})
        .Record(EMR_SETMAPMODE, {})  // damaged: no mode
        .Record(EMR_DELETEOBJECT, {1});
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    // The context takes its device size and handle count from the file header.
    DeviceContext dc(DeviceMetrics::FromHeader(f.Header()), f.Header().nHandles);
    // The advanced mode lets the world-transform record take effect.
    dc.SetGraphicsMode(GM_ADVANCED);
    // Only thrown read errors are counted. Replay continues after one, and exactly one record must
    // throw.
    size_t refused = 0;
    for (const EmfRecord& r : f.Records()) {
        try {
            dc.Play(r);
        } catch (const EReadError&) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, 1u);
    const DCState& s = dc.State();
    EXPECT_EQ(s.mapMode, MM_ANISOTROPIC);
    // The save came before the scaling record, which halved 400 to 200.
    EXPECT_EQ(s.viewportExt, (SizeL{200, 200}));
    // The world shift gives (200, 200), and (200 - 100) × 200 / 200 = 100.
    EXPECT_MAPS(dc, 195, 195, 100, 100);
    EXPECT_EQ(s.pen, (LogPen{1, 4, 0x0000FF}));
    EXPECT_EQ(s.brush.lbStyle, BS_NULL);
    EXPECT_EQ(s.font.lfFaceName, u"Liberation Sans");
    EXPECT_EQ(s.font.lfHeight, -16);
    EXPECT_EQ(s.textAlign, 24u);
    EXPECT_EQ(s.textColor, 0x00FF00u);
    EXPECT_EQ(s.bkMode, TRANSPARENT);
    EXPECT_EQ(s.polyFillMode, WINDING);
    EXPECT_EQ(s.arcDirection, AD_CLOCKWISE);
    EXPECT_EQ(s.miterLimit, 3.f);
    // The polyline packs each point into one 32-bit word of two 16-bit halves. 0x00040003 is (3,
    // 4), the last point, which becomes the current position.
    EXPECT_EQ(s.currentPos, (PointL{3, 4}));
    EXPECT_EQ(dc.ObjectKind(1), GdiObjectKind::None);
    EXPECT_EQ(dc.ObjectKind(2), GdiObjectKind::Font);

    // Restoring brings back the state of the save: no world transform, no scaling.
    ASSERT_TRUE(dc.Play(f.Records()[1]));  // replaying is idempotent for the mode
    const EmfFile restore =
        EmfFile::FromMemory(EmfBuilder().Record(EMR_RESTOREDC, {I(-1)}).Bytes());
    // The new file's record 1 restores the one save made before the scaling, the world shift and
    // the selections.
    ASSERT_TRUE(dc.Play(restore.Records()[1]));
    EXPECT_EQ(dc.State().viewportExt, (SizeL{400, 400}));
    // Without the scaling or shift, (150 - 100) × 400 / 200 = 100.
    EXPECT_MAPS(dc, 150, 150, 100, 100);
    EXPECT_EQ(dc.State().pen, (LogPen{PS_SOLID, 0, 0}));
    EXPECT_EQ(dc.State().font, StockFont(SYSTEM_FONT));
}

}  // namespace

namespace {

// Arial is Liberation Sans here: usWinAscent 1854, usWinDescent 434 of 2048 units, "A"
// 1366, "W" 1933, "g" 1139 (read with fontTools).
TEST(DeviceContextText, MetricsAndWidthsFollowTheSignOfTheFontHeight) {
    // The unknown face must fall back to the same metrics as Arial, since both loops expect the
    // same numbers.
    for (const char16_t* face : {u"Arial", u"No Such Face Anywhere"}) {
        DeviceContext dc(DeviceMetrics{}, 2);
        LogFontW lf;
        lf.lfHeight = -200;  // an em of 200 units
        lf.lfWeight = 400;
        lf.lfFaceName = face;
        ASSERT_TRUE(dc.CreateFont(1, lf));
        ASSERT_TRUE(dc.SelectObject(1));
        FontTextMetrics tm;
        ASSERT_TRUE(dc.GetTextMetrics(tm));
        // The ascent is 1854 / 2048 × 200 ≈ 181 and the descent is 434 / 2048 × 200 ≈ 42, each
        // within one unit.
        EXPECT_NEAR(tm.tmAscent, 1854.0 / 2048 * 200, 1)
            << (face[0] == u'A' ? "Arial" : "unknown face");
        EXPECT_NEAR(tm.tmDescent, 434.0 / 2048 * 200, 1);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // A negative height fixes the em at 200, so everything above it is leading, about 223 -
        // 200 = 23.
        EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 200);
        int32_t width = 0;
        ASSERT_TRUE(dc.GetTextExtent("A", width));
        EXPECT_NEAR(width, 1366.0 / 2048 * 200, 1);
        ASSERT_TRUE(dc.GetTextExtent("Wg", width));
        // (1933 + 1139) / 2048 × 200 = 300.
        EXPECT_NEAR(width, (1933.0 + 1139) / 2048 * 200, 1);

        // A positive height is the cell: ascent + descent, the em smaller by the leading.
        lf.lfHeight = 2288;  // (1854 + 434) / 2048 × 2048
        dc.CreateFont(1, lf);
        dc.SelectObject(1);
        ASSERT_TRUE(dc.GetTextMetrics(tm));
        // The cell is 2288 and the em is 2048, so the internal leading is 240 and the widths come
        // out at font-unit size.
        EXPECT_NEAR(tm.tmHeight, 2288, 2);
        EXPECT_NEAR(tm.tmAscent, 1854, 2);
        EXPECT_NEAR(tm.tmInternalLeading, 2288 - 2048, 2);
        ASSERT_TRUE(dc.GetTextExtent("A", width));
        EXPECT_NEAR(width, 1366, 2);
    }
}

}  // namespace
