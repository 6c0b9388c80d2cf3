// The metafile converter record by record: the operator lines each record family writes
// on the page, the mapping of logical points, and what a damaged or unknown record costs.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EmfBuilder.h"
#include "MemoryDocument.h"
#include "metafile/replay/EMWParser.h"

using namespace platform;
using emftest::EmfBuilder;
using emftest::F;
using emftest::I;

namespace {

// Two 16-bit coordinates in one field, x in the low half.
uint32_t P16(int16_t x, int16_t y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

// Region data of the given rectangles, as the clip and fill records carry it.
std::vector<uint32_t> Region(const std::vector<RectL>& rects) {
    std::vector<uint32_t> v = {32, 1, uint32_t(rects.size()), uint32_t(16 * rects.size()), 0, 0,
                               0,  0};
    for (const RectL& r : rects)
        for (int32_t c : {r.left, r.top, r.right, r.bottom}) v.push_back(I(c));
    return v;
}

// A page at 96 device units per inch, as the recording device of EmfBuilder: one metafile
// pixel is one page device unit, 0.75 point.
struct EmfConverterTest : MemoryDocumentFixture {
    TEMWStats stats;
    std::vector<std::string> Replay(const EmfBuilder& b, TEMWSettings settings = {}) {
        if (!page) Begin(96);
        const size_t before = page->Content().size();
        TEMWParser parser(*page, settings);
        parser.SetMetafile(b.Bytes());
        parser.Execute();
        stats = parser.Stats();
        const auto& c = page->Content();
        return std::vector<std::string>(c.begin() + long(before), c.end());
    }
    // The lines after the set-up ("1 J" and the default pen's width).
    std::vector<std::string> Drawn(const EmfBuilder& b, TEMWSettings settings = {}) {
        std::vector<std::string> lines = Replay(b, settings);
        EXPECT_GE(lines.size(), 2u);
        lines.erase(lines.begin(), lines.begin() + std::min<long>(2, long(lines.size())));
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(EmfConverterTest, EmptyMetafileWritesOnlyTheSetUp) {
    EmfBuilder b;
    EXPECT_EQ(Replay(b), (Lines{"1 J", "0.75 w"}));
}

// Where the logical point (x, y) lands, in metafile pixels, after the state records.
struct MappingCase {
    const char* name;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> records;
    int32_t x, y;
    double dx, dy;
    bool fallback = false;
};

TEST_F(EmfConverterTest, MapsLogicalPointsThroughEveryMappingAndTransform) {
    const uint32_t kMap = EMR_SETMAPMODE, kWOrg = EMR_SETWINDOWORGEX, kWExt = EMR_SETWINDOWEXTEX,
                   kVOrg = EMR_SETVIEWPORTORGEX, kVExt = EMR_SETVIEWPORTEXTEX;
    const std::vector<MappingCase> cases = {
        {"text", {}, 10, 20, 10, 20},
        // The window origin counts in the text mode too, as the system maps it.
        {"text window origin", {{kWOrg, {50, 50}}, {kVOrg, {5, 6}}}, 10, 10, -35, -34},
        {"anisotropic",
         {{kMap, {8}}, {kWOrg, {100, 100}}, {kWExt, {200, 200}}, {kVExt, {400, 400}}},
         150,
         150,
         100,
         100},
        {"anisotropic scaled",
         {{kMap, {8}},
          {kWExt, {10, 10}},
          {kVExt, {10, 10}},
          {EMR_SCALEVIEWPORTEXTEX, {3, 1, 1, 2}}},
         10,
         10,
         30,
         5},
        {"isotropic keeps units square",
         {{kMap, {7}}, {kWExt, {100, 100}}, {kVExt, {400, 200}}},
         10,
         10,
         20,
         20},
        // A tenth of a millimetre, y up: 25.4 mm is 96 pixels.
        {"lometric", {{kMap, {2}}}, 254, -254, 96, 96},
        {"world scale and offset",
         {{EMR_SETWORLDTRANSFORM, {F(2), F(0), F(0), F(1), F(10), F(0)}}},
         10,
         10,
         30,
         10},
        {"world rotation",
         {{EMR_SETWORLDTRANSFORM, {F(0), F(1), F(-1), F(0), F(100), F(0)}}},
         10,
         20,
         80,
         10},
        {"world then viewport",
         {{kMap, {8}},
          {kWExt, {1, 1}},
          {kVExt, {2, 2}},
          {EMR_MODIFYWORLDTRANSFORM, {F(1), F(0), F(0), F(1), F(5), F(0), 2}}},
         10,
         10,
         30,
         20},
        {"restore brings the transform back",
         {{EMR_SAVEDC, {}},
          {EMR_SETWORLDTRANSFORM, {F(3), F(0), F(0), F(3), F(0), F(0)}},
          {EMR_RESTOREDC, {I(-1)}}},
         10,
         10,
         10,
         10},
        {"fallback stack: set, save, multiply, restore",
         {{EMR_SETWORLDTRANSFORM, {F(2), F(0), F(0), F(2), F(0), F(0)}},
          {EMR_SAVEDC, {}},
          {EMR_MODIFYWORLDTRANSFORM, {F(1), F(0), F(0), F(1), F(7), F(0), 3}},
          {EMR_RESTOREDC, {I(-1)}}},
         10,
         10,
         20,
         20,
         true},
        {"fallback stack: right multiply",
         {{EMR_SETWORLDTRANSFORM, {F(2), F(0), F(0), F(2), F(0), F(0)}},
          {EMR_MODIFYWORLDTRANSFORM, {F(1), F(0), F(0), F(1), F(7), F(0), 3}}},
         10,
         10,
         27,
         20,
         true},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b;
        for (const auto& [type, fields] : c.records) b.Record(type, fields);
        b.Record(EMR_MOVETOEX, {I(c.x), I(c.y)});
        b.Record(EMR_LINETO, {I(c.x), I(c.y)});
        const Lines lines = Drawn(b, {.WorldTransformOnRefDC = !c.fallback});
        const std::string m = FormatNumber(c.dx * 0.75) + " " + FormatNumber(842 - c.dy * 0.75);
        EXPECT_NE(std::find(lines.begin(), lines.end(), m + " m"), lines.end())
            << m << " m not among " << ::testing::PrintToString(lines);
    }
}

TEST_F(EmfConverterTest, PensSetColourDashAndWidth) {
    EmfBuilder b;
    b.Record(EMR_CREATEPEN, {1, 1, 1, 0, 0x0000FF});  // dashed red, width 1
    b.Record(EMR_SELECTOBJECT, {1});
    b.Record(EMR_CREATEPEN, {2, 1, 4, 0, 0x0000FF});  // dashed but 4 wide: solid
    b.Record(EMR_SELECTOBJECT, {2});
    b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN});
    b.Record(EMR_RECTANGLE, {0, 0, 10, 10});
    b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | BLACK_PEN});
    b.Record(EMR_RECTANGLE, {0, 0, 10, 10});
    EXPECT_EQ(Drawn(b), (Lines{"1 0 0 RG", "[4 4] 0 d", "[] 0 d", "3 w",
                               // null pen: filled, not outlined
                               "0 834.5 7.5 7.5 re", "f",
                               // the black pen strokes again, one pixel wide
                               "0 0 0 RG", "0.75 w", "0 834.5 7.5 7.5 re", "B"}));
}

TEST_F(EmfConverterTest, BrushesStockObjectsAndPaletteColours) {
    EmfBuilder b;
    b.Record(EMR_CREATEBRUSHINDIRECT, {3, 0, 0x01000005, 0});
    b.Record(EMR_SELECTOBJECT, {3});
    b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | LTGRAY_BRUSH});
    b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_BRUSH});
    b.Record(EMR_ELLIPSE, {0, 0, 4, 4});
    b.Record(EMR_SELECTOBJECT, {99});  // beyond the object table: nothing
    const Lines lines = Drawn(b);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "0.502 0 0.502 rg");         // entry 5 of the default palette
    EXPECT_EQ(lines[1], "0.7529 0.7529 0.7529 rg");  // Windows' light grey, 0xC0C0C0
    EXPECT_EQ(lines[2], "1 1 1 rg");
    EXPECT_EQ(lines.back(), "S");  // hollow brush: outline only
}

// How a polygon is painted by pen, brush and fill mode.
TEST_F(EmfConverterTest, PolygonPaintingFollowsPenBrushAndFillMode) {
    struct Case {
        uint32_t pen, brush, fillMode;
        const char* paint;
    } cases[] = {
        {BLACK_PEN, BLACK_BRUSH, ALTERNATE, "B*"}, {BLACK_PEN, BLACK_BRUSH, WINDING, "B"},
        {NULL_PEN, BLACK_BRUSH, ALTERNATE, "f*"},  {NULL_PEN, BLACK_BRUSH, WINDING, "f"},
        {BLACK_PEN, NULL_BRUSH, ALTERNATE, "S"},   {NULL_PEN, NULL_BRUSH, WINDING, "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paint);
        for (bool small : {false, true}) {
            EmfBuilder b;
            b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | c.pen});
            b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | c.brush});
            b.Record(EMR_SETPOLYFILLMODE, {c.fillMode});
            if (small)
                b.Record(EMR_POLYGON16, {0, 0, 0, 0, 3, P16(0, 0), P16(40, 0), P16(0, 40)});
            else
                b.Record(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 0, 40, 0, 0, 40});
            const Lines lines = Drawn(b);
            ASSERT_GE(lines.size(), 6u);
            const Lines tail(lines.end() - 6, lines.end());
            EXPECT_EQ(tail, (Lines{"n", "0 842 m", "30 842 l", "0 812 l", "h", c.paint}));
        }
    }
}

TEST_F(EmfConverterTest, LinesBeziersAndPolyDraw) {
    EmfBuilder b;
    b.Record(EMR_POLYBEZIER, {0, 0, 0, 0, 3, 0, 0, 4, 0, 8, 0});  // too few points: nothing
    b.Record(EMR_POLYBEZIER16, {0, 0, 0, 0, 7, P16(0, 0), P16(4, 0), P16(8, 0), P16(12, 0),
                                P16(16, 0), P16(20, 0), P16(24, 0)});
    b.Record(EMR_MOVETOEX, {40, 40});
    // Move, line, and a line that closes the figure back to the move.
    b.Record(EMR_POLYDRAW, {0, 0, 0, 0, 3, 0, 0, 4, 0, 4, 4, 0x030206});
    b.Record(EMR_LINETO, {8, 8});  // starts where the closed figure left the position
    EXPECT_EQ(Drawn(b), (Lines{"0 842 m", "3 842 6 842 9 842 c", "12 842 15 842 18 842 c", "S", "n",
                               "30 812 m", "0 842 m", "3 842 l", "3 839 l", "0 842 l", "S",
                               "0 842 m", "6 836 l", "S"}));
}

TEST_F(EmfConverterTest, PolyPolygonAndPolyPolylineWriteEverySubpath) {
    EmfBuilder b;
    b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN});
    b.Record(EMR_POLYPOLYGON16, {0, 0, 0, 0, 2, 6, 3, 3, P16(0, 0), P16(4, 0), P16(0, 4), P16(8, 8),
                                 P16(12, 8), P16(8, 12)});
    b.Record(EMR_POLYPOLYLINE, {0, 0, 0, 0, 1, 2, 2, 0, 0, 4, 4});
    EXPECT_EQ(Drawn(b),
              (Lines{"n", "0 842 m", "3 842 l", "0 839 l", "0 842 l", "6 836 m", "9 836 l",
                     "6 833 l", "6 836 l", "f*", "n", "0 842 m", "3 839 l", "n"}));
}

TEST_F(EmfConverterTest, ShapesAndArcs) {
    EmfBuilder b;
    b.Record(EMR_RECTANGLE, {10, 10, 10, 50});  // zero width: only a new path
    b.Record(EMR_SETARCDIRECTION, {AD_CLOCKWISE});
    b.Record(EMR_ARC, {0, 0, 40, 40, 40, 20, 20, 0});
    b.Record(EMR_SAVEDC, {});
    b.Record(EMR_RESTOREDC, {I(-1)});  // brings the counter-clockwise direction back
    b.Record(EMR_ARC, {0, 0, 40, 40, 40, 20, 20, 0});
    const Lines lines = Drawn(b);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "n");
    // The two arcs run between the same points in opposite senses: a quarter one way,
    // three quarters the other.
    const auto firstS = std::find(lines.begin(), lines.end(), "S");
    ASSERT_NE(firstS, lines.end());
    const long first =
        std::count_if(lines.begin(), firstS, [](auto& l) { return l.back() == 'c'; });
    const long second = std::count_if(firstS, lines.end(), [](auto& l) { return l.back() == 'c'; });
    EXPECT_EQ(first + second, 4) << ::testing::PrintToString(lines);
    EXPECT_NE(first, second);
}

TEST_F(EmfConverterTest, AngleArcLeavesThePositionAtItsEnd) {
    EmfBuilder b;
    b.Record(EMR_MOVETOEX, {0, 0});
    b.Record(EMR_ANGLEARC, {40, 40, 20, F(0), F(90)});
    b.Record(EMR_LINETO, {0, 0});
    const Lines lines = Drawn(b);
    // A line to the start at angle 0, one quarter, and the next line from the top (40, 20).
    EXPECT_EQ(lines[0], "0 842 m");
    EXPECT_EQ(lines[1], "45 812 l");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.back() == 'c'; }),
              1);
    EXPECT_EQ(lines[lines.size() - 3], "30 827 m");
}

TEST_F(EmfConverterTest, PathBracketKeepsEveryFigureUntilItIsPainted) {
    EmfBuilder b;
    b.Record(EMR_BEGINPATH, {});
    b.Record(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 0, 40, 0, 0, 40});
    b.Record(EMR_POLYGON, {0, 0, 0, 0, 3, 8, 8, 16, 8, 8, 16});
    b.Record(EMR_ENDPATH, {});
    b.Record(EMR_FILLPATH, {0, 0, 0, 0});
    EXPECT_EQ(Drawn(b), (Lines{"n", "0 842 m", "0 842 m", "30 842 l", "0 812 l", "h", "6 836 m",
                               "12 836 l", "6 830 l", "h", "f*", "n"}));
}

TEST_F(EmfConverterTest, ClippingReplacesTheClipAndRestoresTheState) {
    EmfBuilder b;
    b.Record(EMR_INTERSECTCLIPRECT, {0, 0, 40, 40});
    b.Record(EMR_INTERSECTCLIPRECT, {4, 4, 8, 8});
    b.Record(EMR_EXTSELECTCLIPRGN, {0, 5});  // no region: the clip goes
    b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_BRUSH});
    std::vector<uint32_t> fill = {0, 0, 0, 0, 48, 1};
    const std::vector<uint32_t> rgn = Region({{0, 0, 4, 4}});
    fill.insert(fill.end(), rgn.begin(), rgn.end());
    b.Record(EMR_FILLRGN, fill);
    const Lines again = {"Q", "0 0 0 RG", "0 0 0 rg", "0.75 w"};
    Lines want = {"q", "n", "0 812 30 30 re", "W", "n"};
    want.insert(want.end(), again.begin(), again.end());
    for (const char* l : {"q", "n", "3 836 3 3 re", "W", "n"}) want.push_back(l);
    want.insert(want.end(), again.begin(), again.end());
    for (const char* l : {"1 1 1 rg", "n", "0 839 3 3 re", "n"}) want.push_back(l);
    EXPECT_EQ(Drawn(b), want);
}

TEST_F(EmfConverterTest, PixelInThePenColourWritesNoColourOrWidth) {
    EmfBuilder b;
    b.Record(EMR_SETPIXELV, {4, 4, 0});
    b.Record(EMR_SETPIXELV, {4, 4, 0x00FF00});
    EXPECT_EQ(Drawn(b), (Lines{"n", "3 839 m", "3.0075 838.9925 l", "S", "n", "0 1 0 RG", "3 839 m",
                               "3.0075 838.9925 l", "S", "0 0 0 RG"}));
}

TEST_F(EmfConverterTest, DamagedRecordsAreSkippedAndCounted) {
    EmfBuilder b;
    b.Record(EMR_POLYLINE, {0, 0, 0, 0, 1000, 1, 2});  // claims far more points than it has
    b.Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0});
    b.Record(0x7777, {1});
    b.Record(EMR_CREATEPEN, {60000, 0, 1, 0, 0xFF});  // slot beyond the table: ignored
    b.Record(EMR_SELECTOBJECT, {60000});
    b.Record(EMR_MOVETOEX, {0, 0});
    b.Record(EMR_LINETO, {4, 0});
    EXPECT_EQ(Drawn(b), (Lines{"0 842 m", "3 842 l", "S"}));
    // The text record is shorter than its fixed part.
    EXPECT_EQ(stats.Damaged, (std::map<uint32_t, size_t>{{EMR_POLYLINE, 1}, {EMR_EXTTEXTOUTW, 1}}));
    EXPECT_EQ(stats.Unsupported, (std::map<uint32_t, size_t>{{0x7777, 1}}));
    EXPECT_EQ(stats.Records, 9u);  // the header and the end record included
}

TEST_F(EmfConverterTest, PictureSizeComesFromTheBounds) {
    Begin(72);
    EmfBuilder b;
    b.bounds = {0, 0, 95, 191};
    TEMWParser parser(*page);
    parser.SetMetafile(b.Bytes());
    int32_t w = 0, h = 0;
    parser.GetPictureSize(w, h);
    EXPECT_EQ(w, 72);  // 95 × 0.75 rounds to 71, and the edge pixel counts
    EXPECT_EQ(h, 144);
    EXPECT_THROW(parser.SetMetafile(std::vector<uint8_t>{1, 2, 3}), EMetafileError);
}

}  // namespace
