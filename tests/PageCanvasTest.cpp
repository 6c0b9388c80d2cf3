// Drawing made on a page's canvas reaches the page when the page closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "MemoryDocument.h"
#include "TestUtil.h"
#include "metafile/canvas/Canvas.h"
#include "metafile/replay/PageCanvas.h"
#include "pdf/PDF.h"

using platform::Canvas;

TEST(PageCanvas, CanvasDrawingLiesBelowThePagesOwn) {
    auto dir = testutil::TempDir("page-canvas");
    auto pdf = dir / "canvas.pdf";
    TPDFDocument doc;
    doc.SetResolution(72);
    doc.SetFileName(pdf.string());
    doc.BeginDoc();
    TPDFPage* page = doc.CurrentPage();

    // Text through the page first; then a red square one inch from the corner (the canvas
    // counts the reference context's 96 pixels to the inch) and black over its lower half.
    page->SetActiveFont("Helvetica", 0, 12, 0);
    page->TextOut(10, 10, 0, "Over");
    Canvas& canvas = PageCanvas(*page);
    ASSERT_TRUE(canvas.SelectObject(Canvas::StockObject(platform::NULL_PEN)));
    const uint32_t red = canvas.CreateSolidBrush(0x000000FF);
    ASSERT_TRUE(canvas.SelectObject(red));
    ASSERT_TRUE(canvas.Rectangle({96, 96, 192, 192}));
    ASSERT_TRUE(canvas.SelectObject(Canvas::StockObject(platform::BLACK_BRUSH)));
    ASSERT_TRUE(canvas.Rectangle({96, 144, 192, 192}));

    page->CloseUnderlay();
    EXPECT_EQ(page->Underlay(), nullptr);
    const std::vector<std::string> lines = page->Content();
    const auto blank = std::find(lines.begin(), lines.end(), "");
    ASSERT_NE(blank, lines.end());
    EXPECT_NE(std::find(lines.begin(), blank, "1 0 0 rg"), blank);
    EXPECT_NE(std::find(blank, lines.end(), "(Over) Tj"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), blank, "(Over) Tj"), blank);
    doc.EndDoc();
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");

    testutil::CommandResult run =
        testutil::Run({"pdftoppm", "-r", "72", "-aa", "no", "-aaVector", "no", "-singlefile",
                       pdf.string(), (dir / "page").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string image = testutil::ReadFile(dir / "page.ppm");
    struct Probe {
        int x, y, r, g, b;
    };
    // Device pixels at 96 per inch become points: 96..192 -> 72..144.
    const Probe probes[] = {{108, 90, 255, 0, 0},
                            {108, 126, 0, 0, 0},
                            {60, 90, 255, 255, 255},
                            {160, 90, 255, 255, 255}};
    for (const Probe& p : probes) {
        testutil::Pixel px = testutil::PpmPixel(image, p.x, p.y);
        EXPECT_TRUE(std::abs(px.r - p.r) < 40 && std::abs(px.g - p.g) < 40 &&
                    std::abs(px.b - p.b) < 40)
            << "at (" << p.x << ", " << p.y << "): " << px.r << " " << px.g << " " << px.b;
    }
}

namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct PageCanvasDocument : MemoryDocumentFixture {};

}  // namespace

// Pages nobody drew on keep no canvas, through the document's whole life.
TEST_F(PageCanvasDocument, PagesWithoutCanvasDrawingHoldNone) {
    Begin();
    page->SetActiveFont("Courier", 0, 10, 0);
    page->TextOut(0, 0, 0, "x");
    EXPECT_EQ(page->Underlay(), nullptr);
    doc.NewPage();
    EXPECT_EQ(doc.CurrentPage()->Underlay(), nullptr);
    EXPECT_NE(End().find("(x) Tj"), std::string::npos);
}

// A canvas asked for but left empty, or given only state, changes nothing; once the page
// has closed no canvas can be had.
TEST_F(PageCanvasDocument, UntouchedCanvasChangesNothing) {
    Begin();
    page->SetActiveFont("Courier", 0, 10, 0);
    page->TextOut(0, 0, 0, "x");
    const std::vector<std::string> before = page->Content();
    Canvas& canvas = PageCanvas(*page);
    EXPECT_EQ(&PageCanvas(*page), &canvas);
    ASSERT_TRUE(canvas.SelectObject(Canvas::StockObject(platform::BLACK_BRUSH)));
    page->CloseUnderlay();
    EXPECT_EQ(page->Content(), before);
    EXPECT_EQ(page->Underlay(), nullptr);
    EXPECT_THROW(PageCanvas(*page), TPDFException);
    End();
}

// A new page size makes a new canvas the size of the page, which goes on with the objects
// selected before.
TEST_F(PageCanvasDocument, ResizedPageKeepsTheCanvasState) {
    Begin();
    Canvas& first = PageCanvas(*page);
    ASSERT_TRUE(first.SelectObject(first.CreateSolidBrush(0x000000FF)));
    page->SetHeight(400);
    Canvas& canvas = PageCanvas(*page);
    EXPECT_EQ(canvas.Target().Height(), 400 * 96 / 72);
    ASSERT_TRUE(canvas.Rectangle({10, 10, 50, 50}));
    page->CloseUnderlay();
    EXPECT_TRUE(Has(page->Content(), "1 0 0 rg"));
    End();
}
