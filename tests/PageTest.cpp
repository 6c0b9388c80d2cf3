/*
 * Tests the content stream and objects a page writes, through MemoryDocumentFixture: Begin opens a
 * document with one page, the test draws through `page`, Lines reads the content lines gathered so
 * far, and End returns the whole file as a string. Lines never holds the closing ET and Q; End
 * appends them when the page is written. The tests cover the exact text operators, when font and
 * spacing operators are repeated, the page size rules at another resolution, underline and
 * strike-out drawn as filled rectangles, the object layout under Flate, and the resources of an
 * empty page.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "MemoryDocument.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"

namespace {

// Adds only a shortcut to the current page's content lines to the shared fixture.
struct PageFixture : MemoryDocumentFixture {
    std::vector<std::string> Lines() const { return page->Content(); }
};

using testutil::Inflate;

}  // namespace

TEST_F(PageFixture, WorkedExampleLines) {
    Begin();
    page->SetActiveFont("Helvetica", 0, 12, 0);
    page->TextOut(4, 10, 0, "Hello (1)");
    page->TextOut(4, 30, 0, "Hello (1)");
    // The baseline is 842 - y - 12 * 0.728 (Helvetica at 12): 842 - 10 - 8.736 = 823.264. The font
    // size goes into the Tm scale, so Tf always selects size 1. The parentheses of the text are
    // escaped. The second TextOut repeats only Tm, because BT and the font are still current.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"q", "BT", "12 0 0 12 4 823.264 Tm", "/F0 1 Tf",
                                                 "(Hello \\(1\\)) Tj", "12 0 0 12 4 803.264 Tm",
                                                 "(Hello \\(1\\)) Tj"}));
    // Rebuilds the uncompressed stream body by hand so that its exact length can be matched
    // against /Length.
    std::string text;
    for (auto& l : Lines()) text += l + "\r\n";
    text += "ET\r\nQ\r\n";
    std::string pdf = End();
    // With compression off the stream is the lines with CR LF, ET and Q appended, and one
    // more CR LF that /Length does not count.
    EXPECT_NE(pdf.find("/Length " + std::to_string(text.size()) + "\r\n>>\r\nstream\r\n" + text +
                       "\r\nendstream"),
              std::string::npos);
    // The closing Q and the extra CR LF sit right before endstream.
    EXPECT_NE(pdf.find("(Hello \\(1\\)) Tj\r\nET\r\nQ\r\n\r\nendstream"), std::string::npos);
}

TEST_F(PageFixture, FlateContentAndObjectLayout) {
    // Flate with one pass gives the numbering checked below: pages tree 1, page 2, font 3,
    // resources 4, content 5.
    doc.SetCompression(ctFlate);
    doc.SetOnePass(true);
    Begin();
    page->SetActiveFont("Helvetica", 0, 12, 0);
    page->TextOut(4, 10, 0, "Hello");
    std::string pdf = End();
    // font 3, resources 4, content 5, page 2
    EXPECT_NE(
        pdf.find(
            "4 0 obj\r\n<< /ProcSet [/PDF /Text ]\r\n/Font <<\r\n/F0 3 0 R\r\n>>\r\n>>\r\nendobj"),
        std::string::npos);
    EXPECT_NE(
        pdf.find(
            "2 0 obj\r\n<</Type /Page\r\n/Parent 1 0 R\r\n/Resources 4 0 R\r\n/Contents [5 0 R]\r\n"
            "/MediaBox [0 0 595 842]\r\n>>\r\nendobj"),
        std::string::npos);
    // The prefix "5 0 obj\r\n<</Length " is 19 characters long, so s + 19 is where the length
    // digits start, and stoul stops at the first byte that is not a digit.
    size_t s = pdf.find("5 0 obj\r\n<</Length ");
    ASSERT_NE(s, std::string::npos);
    size_t len = std::stoul(pdf.substr(s + 19));
    // 8 skips "stream\r\n"; the 11 bytes compared at data + len are "\r\nendstream", so /Length
    // covers exactly the compressed bytes.
    size_t data = pdf.find("stream\r\n", s) + 8;
    EXPECT_EQ(pdf.compare(data + len, 11, "\r\nendstream"), 0);
    EXPECT_EQ(Inflate(pdf.substr(data, len)),
              "q\r\nBT\r\n12 0 0 12 4 823.264 Tm\r\n/F0 1 Tf\r\n(Hello) Tj\r\nET\r\nQ\r\n");
    EXPECT_NE(pdf.find("3 0 obj\r\n<</Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Helvetica\r\n"
                       "/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n/LastChar 255\r\n>>"),
              std::string::npos);
}

TEST_F(PageFixture, TextStateIsWrittenOnlyWhenItChanges) {
    Begin();
    // An empty string writes nothing, so the first BT comes from "a" and stands at lines[1].
    page->TextOut(0, 0, 0, "");
    EXPECT_EQ(Lines(), std::vector<std::string>{"q"});  // an empty text writes nothing, not even BT
    page->SetActiveFont("Times", fsBold, 10, 0);
    page->TextOut(0, 0, 0, "a");
    page->SetActiveFont("Times", fsBold, 20, 0);  // new size: new Tf at the next text only
    page->TextOut(0, 50, 0, "b\tc");
    page->GSave();
    page->TextOut(0, 100, 0, "d");  // same font inside q: nothing to select
    page->GRestore();
    page->GSave();
    page->SetActiveFont("Times", fsBold, 30, 0);
    page->TextOut(0, 100, 0, "d");
    page->GRestore();
    // Tf count: "a", "b" (new size), the size 30 inside the second q, and "e" after the Q that
    // dropped that selection. Each is "/F5 1 Tf" because the size goes into Tm.
    page->TextOut(0, 150, 0, "e");  // the font was selected inside q ... Q: Tf again
    std::vector<std::string> tf;
    for (auto& l : Lines())
        if (l.ends_with(" Tf")) tf.push_back(l);
    EXPECT_EQ(tf, (std::vector<std::string>{"/F5 1 Tf", "/F5 1 Tf", "/F5 1 Tf", "/F5 1 Tf"}));
    auto lines = Lines();
    // Times-Bold at 20 from y = 50: 842 - 50 - 779.34 = 12.66, so the offset below the top depends
    // on the font and not only on the 0.728 used for Helvetica.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "20 0 0 20 0 779.34 Tm"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(b c) Tj"),
              lines.end());  // tab shown as space
    EXPECT_EQ(lines[1], "BT");
    // The three ETs: the first GSave closes the text object around "a" and "b", and each GRestore
    // closes the text opened inside its q. The second GSave finds no text open, and the final ET
    // is not in Lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("ET")),
              3);  // q and Q close open text
    std::string pdf = End();
    EXPECT_NE(pdf.find("/BaseFont /Times-Bold"), std::string::npos);
}

TEST_F(PageFixture, SpacingOperatorsAreNotRepeated) {
    Begin();
    page->SetCharacterSpacing(2);
    page->SetCharacterSpacing(2);
    page->SetWordSpacing(3);
    page->SetHorizontalScaling(100);
    page->SetHorizontalScaling(50);
    // A repeated value, and scaling 100 (the starting value), write nothing; the first spacing
    // operator opens BT.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"q", "BT", "2 Tc", "3 Tw", "50 Tz"}));
    page->SetActiveFont("Helvetica", 0, 10, 0);
    // (556 + 556) * 10 / 1000 * 50% + 1 space * 3 + 3 glyphs * 2
    EXPECT_NEAR(page->GetTextWidth("a a"), (556 + 278 + 556) * 0.01 * 0.5 + 3 + 3 * 2, 1e-9);
}

TEST_F(PageFixture, SizeRulesAtResolution144) {
    // At resolution 144, sizes given to the page are halved into points: 842 becomes 421 and 1684
    // becomes 842.
    Begin(144);
    page->SetHeight(842);
    EXPECT_EQ(page->Height(), 421);
    page->SetHeight(1684);
    EXPECT_EQ(page->Height(), 842);
    page->SetSize(7);
    EXPECT_EQ(page->Height(), 792);
    EXPECT_EQ(page->Width(), 595);
    page->SetSize(0);
    EXPECT_EQ(page->Height(), 792);
    page->SetHeight(200);
    // Whatever height was set last, SetSize keeps the height at least the width.
    page->SetSize(0);  // never a landscape page
    EXPECT_GE(page->Height(), page->Width());
    page->SetActiveFont("Helvetica", 0, 10, 0);
    page->TextOut(10, 10, 0, "x");
    // Once text has been drawn the page size can no longer change: SetWidth and SetSize both throw
    // TPDFException.
    try {
        page->SetWidth(300);
        FAIL() << "no exception";
    } catch (const TPDFException& e) {
        EXPECT_STREQ(e.what(), "Page in progress");
    }
    EXPECT_THROW(page->SetSize(1), TPDFException);
}

TEST_F(PageFixture, DecorationsAreFilledRectangles) {
    Begin();
    page->SetActiveFont("Helvetica", fsUnderline | fsStrikeOut, 20, 0);
    page->TextOut(0, 0, 0, "a");  // width 556 * 20 / 1000 = 11.12
    auto lines = Lines();
    // Baseline for Helvetica 20 at y = 0: 842 - 14.56 = 827.44. The underline is a rectangle 1
    // point high hanging below baseline - 1, and the strike-out is 1 point high from baseline + 5;
    // both are 11.12 wide and are filled by the final "f".
    double baseline = 842 - 20 * 0.728;
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "0 " + FormatNumber(baseline - 1) + " 11.12 -1 re"),
        lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "0 " + FormatNumber(baseline + 5) + " 11.12 1 re"),
        lines.end());
    EXPECT_EQ(lines.back(), "f");
    // Rotated by 90 degrees: the underline lies 3 points from the baseline, 1 point thick.
    page->TextOut(100, 100, 90, "a");
    lines = Lines();
    auto m = std::find_if(lines.rbegin(), lines.rend(), [](auto& l) { return l.ends_with(" m"); });
    ASSERT_NE(m, lines.rend());
    std::string tm =
        *std::find_if(lines.rbegin(), lines.rend(), [](auto& l) { return l.ends_with("Tm"); });
    // Reads the six Tm operands so that the rotated underline's path start can be checked against
    // the text origin x, y.
    std::istringstream in(tm);
    double a, b, c, d, x, y;
    in >> a >> b >> c >> d >> x >> y;
    std::string expect = FormatNumber(x + 3) + " " + FormatNumber(y) + " m";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expect), lines.end()) << tm;
}

// A page with nothing drawn lists only /PDF in ProcSet and writes no Font, XObject or Annots
// entries.
TEST_F(PageFixture, ResourcesWithoutTextImagesOrLinks) {
    Begin();
    std::string pdf = End();
    EXPECT_NE(pdf.find("<< /ProcSet [/PDF ]\r\n>>"), std::string::npos);
    EXPECT_EQ(pdf.find("/Font"), std::string::npos);
    EXPECT_EQ(pdf.find("/XObject"), std::string::npos);
    EXPECT_EQ(pdf.find("/Annots"), std::string::npos);
}
