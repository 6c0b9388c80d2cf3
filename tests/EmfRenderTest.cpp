// Metafile drawings converted to PDF and rendered by pdftoppm: mapping modes, world
// transforms, saved state, pens, fill rules and clipping judged by the pixels they paint.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EmfBuilder.h"
#include "MemoryDocument.h"
#include "TestUtil.h"
#include "metafile/replay/EMWParser.h"

using namespace platform;
using emftest::EmfBuilder;
using emftest::F;
using emftest::I;

namespace {

// OR'd with a stock index, this selects a stock object instead of a slot in the handle table.
constexpr uint32_t kStock = ENHMETA_STOCK_OBJECT;

// A metafile recorded at 72 pixels per inch, so that one of its pixels is one point.
EmfBuilder Picture() {
    // 720 pixels over 254 mm is 720 over 10 inches, that is 72 pixels per inch, so the coordinates
    // below read directly as page points.
    EmfBuilder b;
    b.bounds = {0, 0, 199, 199};
    b.device = {720, 720};
    b.millimeters = {254, 254};
    return b;
}

// Black fill without an outline.
EmfBuilder& SolidBlack(EmfBuilder& b) {
    // The null pen keeps outlines off, so each probe depends only on the fill.
    b.Record(EMR_SELECTOBJECT, {kStock | NULL_PEN});
    return b.Record(EMR_SELECTOBJECT, {kStock | BLACK_BRUSH});
}

// The picture on a 200 × 200 point page, rendered at 72 pixels per inch without
// anti-aliasing; the PDF must pass qpdf first.
std::string Render(const EmfBuilder& b, const std::string& name) {
    // A directory per name keeps the files of one render from overwriting another's.
    const auto dir = testutil::TempDir("emf-render-" + name);
    TPDFDocument doc;
    doc.SetResolution(72);
    const std::string pdf = GenerateInMemory(doc, [&](TPDFDocument& d) {
        TPDFPage& page = *d.CurrentPage();
        page.SetWidth(200);
        page.SetHeight(200);
        TEMWParser parser(page);
        parser.SetMetafile(b.Bytes());
        parser.Execute();
    });
    testutil::WriteFile(dir / "p.pdf", pdf);
    EXPECT_EQ(testutil::QpdfProblems(dir / "p.pdf"), "") << name;
    // Anti-aliasing is turned off for both text and vector art so that edges are hard and probes
    // near them are predictable. -singlefile writes p.ppm without a page-number suffix.
    const auto r = testutil::Run({"pdftoppm", "-r", "72", "-aa", "no", "-aaVector", "no",
                                  "-singlefile", (dir / "p.pdf").string(), (dir / "p").string()});
    EXPECT_EQ(r.status, 0) << "pdftoppm is needed: " << r.output;
    return testutil::ReadFile(dir / "p.ppm");
}

// Only the red channel is tested for dark, while white needs all three channels. A grey pixel in
// between fails both probes.
bool Dark(const std::string& ppm, int x, int y) { return testutil::PpmPixel(ppm, x, y).r < 100; }
bool White(const std::string& ppm, int x, int y) {
    const testutil::Pixel p = testutil::PpmPixel(ppm, x, y);
    return p.r > 200 && p.g > 200 && p.b > 200;
}

struct Probe {
    int x, y;
    bool dark;
};

void ExpectProbes(const std::string& ppm, const std::vector<Probe>& probes) {
    for (const Probe& p : probes)
        EXPECT_TRUE(p.dark ? Dark(ppm, p.x, p.y) : White(ppm, p.x, p.y))
            << "(" << p.x << ", " << p.y << ") should be " << (p.dark ? "dark" : "white");
}

TEST(EmfRender, MappingModes) {
    {
        SCOPED_TRACE("text mode with a window origin");
        EmfBuilder b = Picture();
        // With the window origin at (-50, -50), the rectangle 0..40 lands on 50..90: (70, 70) is
        // inside, while (20, 20) and (95, 95) are outside.
        SolidBlack(b).Record(EMR_SETWINDOWORGEX, {I(-50), I(-50)});
        b.Record(EMR_RECTANGLE, {0, 0, 40, 40});
        ExpectProbes(Render(b, "text"), {{70, 70, true}, {20, 20, false}, {95, 95, false}});
    }
    {
        SCOPED_TRACE("isotropic: the smaller scale for both axes");
        EmfBuilder b = Picture();
        SolidBlack(b).Record(EMR_SETMAPMODE, {MM_ISOTROPIC});
        b.Record(EMR_SETWINDOWEXTEX, {50, 50}).Record(EMR_SETVIEWPORTEXTEX, {200, 100});
        b.Record(EMR_RECTANGLE, {10, 10, 40, 40});
        // The window is 50 and the viewport 200 × 100, so the scales are 4 and 2, and isotropic
        // mode uses 2 for both. The rectangle 10..40 covers 20..80: (120, 50) stays white, though
        // a scale of 4 would have painted it.
        ExpectProbes(Render(b, "iso"), {{50, 50, true}, {120, 50, false}, {50, 90, false}});
    }
    {
        SCOPED_TRACE("anisotropic with a scaled viewport");
        EmfBuilder b = Picture();
        SolidBlack(b).Record(EMR_SETMAPMODE, {MM_ANISOTROPIC});
        b.Record(EMR_SETWINDOWEXTEX, {100, 100}).Record(EMR_SETVIEWPORTEXTEX, {100, 100});
        b.Record(EMR_SCALEVIEWPORTEXTEX, {3, 2, 1, 2}).Record(EMR_SETVIEWPORTORGEX, {10, 10});
        b.Record(EMR_RECTANGLE, {0, 0, 100, 100});
        // Scaling the 100 × 100 viewport by 3/2 and 1/2 gives 150 × 50 against a 100 window. With
        // the origin at 10, the rectangle covers x 10..160 and y 10..60.
        ExpectProbes(Render(b, "aniso"), {{150, 30, true}, {150, 80, false}, {5, 30, false}});
    }
}

TEST(EmfRender, WorldTransforms) {
    {
        SCOPED_TRACE("rotated by 45 degrees");
        EmfBuilder b = Picture();
        const float c = float(std::sqrt(0.5));
        // x' = c·x − c·y + 100 and y' = c·x + c·y + 20. The square's corners go to (100, 20),
        // (142, 62), (58, 62) and (100, 105), a diamond centred on (100, 62).
        SolidBlack(b).Record(EMR_SETWORLDTRANSFORM, {F(c), F(c), F(-c), F(c), F(100), F(20)});
        b.Record(EMR_RECTANGLE, {0, 0, 60, 60});
        // The ellipse centre (0, 110) maps to about (22, 98), where a probe expects dark.
        b.Record(EMR_ELLIPSE, {I(-40), 100, 40, 120});  // a thin ellipse turned the same way
        ExpectProbes(Render(b, "rotated"), {{100, 62, true},
                                            {65, 62, true},
                                            {140, 25, false},
                                            {155, 75, false},
                                            {22, 98, true},
                                            {43, 119, true},
                                            {52, 98, false}});
    }
    {
        SCOPED_TRACE("saved and restored around transforms");
        EmfBuilder b = Picture();
        SolidBlack(b).Record(EMR_SAVEDC, {});
        b.Record(EMR_SETWORLDTRANSFORM, {F(1), F(0), F(0), F(1), F(100), F(0)});
        b.Record(EMR_SAVEDC, {});
        b.Record(EMR_MODIFYWORLDTRANSFORM, {F(3), F(0), F(0), F(3), F(0), F(0), 2});
        b.Record(EMR_RESTOREDC, {I(-1)});  // the translation alone again
        b.Record(EMR_RECTANGLE, {0, 0, 20, 20});
        // Restoring to level 1 pops both saves and returns to the state before the first SAVEDC,
        // which had no transform.
        b.Record(EMR_RESTOREDC, {1});  // no transform at all
        b.Record(EMR_RECTANGLE, {0, 100, 20, 120});
        // The translated square covers 100..120, so (140, 40) would only be dark if the threefold
        // scale had survived the restore.
        ExpectProbes(Render(b, "savedc"), {{110, 10, true},
                                           {140, 40, false},
                                           {10, 10, false},
                                           {10, 110, true},
                                           {110, 110, false}});
    }
}

// The share of dark pixels on row y between x0 and x1.
double Coverage(const std::string& ppm, int y, int x0, int x1) {
    int dark = 0;
    for (int x = x0; x < x1; ++x) dark += Dark(ppm, x, y);
    // Dividing by the width gives a share between 0 and 1; the probed range starts and ends inside
    // the line's ends.
    return double(dark) / (x1 - x0);
}

TEST(EmfRender, DashedAndWidePens) {
    EmfBuilder b = Picture();
    // Each pen is given as handle index, style, width, an unused y width, then colour.
    b.Record(EMR_CREATEPEN, {1, 1, 1, 0, 0});   // dashed, one pixel
    b.Record(EMR_CREATEPEN, {2, 0, 12, 0, 0});  // solid, twelve pixels
    b.Record(EMR_CREATEPEN, {3, 1, 3, 0, 0});   // dashed but wide: drawn solid
    b.Record(EMR_SELECTOBJECT, {1});
    b.Record(EMR_MOVETOEX, {20, 20}).Record(EMR_LINETO, {180, 20});
    b.Record(EMR_SELECTOBJECT, {2});
    b.Record(EMR_MOVETOEX, {20, 60}).Record(EMR_LINETO, {180, 60});
    b.Record(EMR_SELECTOBJECT, {3});
    b.Record(EMR_MOVETOEX, {20, 100}).Record(EMR_LINETO, {180, 100});
    const std::string ppm = Render(b, "pens");
    const double dashed = Coverage(ppm, 20, 30, 170);
    EXPECT_GT(dashed, 0.3);
    EXPECT_LT(dashed, 0.85);
    EXPECT_GT(Coverage(ppm, 100, 30, 170), 0.95);
    // The 12-pixel line centred on y = 60 covers about 54..66: 56 and 64 are dark, while 51 and 69
    // are white.
    ExpectProbes(ppm, {{100, 56, true}, {100, 64, true}, {100, 69, false}, {100, 51, false}});
}

TEST(EmfRender, EvenOddAndWindingFills) {
    EmfBuilder b = Picture();
    SolidBlack(b);
    // Two squares, one inside the other, drawn in the same sense.
    auto nested = [&](int dx) {
        // Zero bounds, 2 polygons, 8 points in total and 4 per polygon; the points are appended
        // below, shifted by dx.
        std::vector<uint32_t> f = {0, 0, 0, 0, 2, 8, 4, 4};
        for (auto [x, y] : {std::pair{10, 110},
                            {90, 110},
                            {90, 190},
                            {10, 190},
                            {30, 130},
                            {70, 130},
                            {70, 170},
                            {30, 170}})
            f.push_back(I(x + dx)), f.push_back(I(y));
        b.Record(EMR_POLYPOLYGON, f);
    };
    b.Record(EMR_SETPOLYFILLMODE, {ALTERNATE});
    nested(0);
    b.Record(EMR_SETPOLYFILLMODE, {WINDING});
    nested(100);
    // (50, 150) is inside both squares. Alternate counts two crossings and leaves it white, while
    // winding sums 2 and fills it. (20, 150) lies in the outer ring only.
    ExpectProbes(Render(b, "fills"),
                 {{20, 150, true}, {50, 150, false}, {120, 150, true}, {150, 150, true}});
}

TEST(EmfRender, PathsAndClipping) {
    EmfBuilder b = Picture();
    SolidBlack(b);
    b.Record(EMR_BEGINPATH, {});
    b.Record(EMR_ELLIPSE, {20, 20, 180, 180});
    b.Record(EMR_ENDPATH, {});
    // Mode 5 replaces any clip with the path. The full-page rectangle then paints only the disc of
    // radius 80 around (100, 100): (100, 25) is 75 away and dark, while the corners stay white.
    b.Record(EMR_SELECTCLIPPATH, {5});
    b.Record(EMR_RECTANGLE, {0, 0, 200, 200});
    // A path with a hole, filled by the alternate rule after the clip is gone.
    b.Record(EMR_EXTSELECTCLIPRGN, {0, 5});
    b.Record(EMR_BEGINPATH, {});
    b.Record(EMR_RECTANGLE, {150, 150, 198, 198});
    b.Record(EMR_RECTANGLE, {165, 165, 183, 183});
    b.Record(EMR_ENDPATH, {});
    b.Record(EMR_FILLPATH, {0, 0, 0, 0});
    // The inner square 165..183 is a hole: (174, 174) stays white, while (155, 190) lies in the
    // frame and is dark.
    ExpectProbes(Render(b, "clip"), {{100, 100, true},
                                     {100, 25, true},
                                     {25, 25, false},
                                     {175, 25, false},
                                     {155, 190, true},
                                     {174, 174, false}});
}

}  // namespace
