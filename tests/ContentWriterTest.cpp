// The writer of content-stream lines: numbers, operand kinds and the one spacing rule, and
// a page written through it as an outside renderer reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "pdf/PDF.h"
#include "pdf/PDFContent.h"

namespace {

struct NumberCase {
    double value;
    const char* text;
};

// Each value goes through two paths: as the single operand of a "w" line, and as an operand's own
// text. Rounding is to four decimals, so 0.00004 and -0.00004 both become 0 and are written
// without a minus sign, and 0.99996 becomes 1.0000, written as "1". NaN also comes out as "0".
TEST(ContentWriter, NumbersAreRoundedToFourDecimalsWithoutTrailingZeros) {
    const NumberCase cases[] = {
        {12, "12"},
        {823.264, "823.264"},
        {100, "100"},
        {2.5, "2.5"},
        {1.0 / 3, "0.3333"},
        {2.0 / 3, "0.6667"},
        {-0.5, "-0.5"},
        {-3.14159, "-3.1416"},
        {0.00004, "0"},
        {-0.00004, "0"},
        {-0.0, "0"},
        {0.99996, "1"},
        {1234567.89, "1234567.89"},
        {-1e-9, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OperatorLine("w", {c.value}), std::string(c.text) + " w");
        // The operand's own text must equal FormatNumber's, so a number reads the same whether it
        // stands alone or inside an array.
        EXPECT_EQ(TPDFOperand(c.value).Text(), FormatNumber(c.value));
    }
}

TEST(ContentWriter, OperandsAndOperatorAreSeparatedBySingleSpaces) {
    using O = TPDFOperand;
    struct LineCase {
        std::string line;
        const char* expected;
    };
    // Covers several operand kinds. Negative zero is written as 0. In literal strings, parentheses
    // and backslashes are escaped, and CR and LF become \r and \n. Hex strings keep their digits.
    // Arrays nest with single spaces. A Syntax operand is copied as given.
    const LineCase cases[] = {
        {OperatorLine("BT"), "BT"},
        {OperatorLine("Tm", {12, 0, -0.0, 12, 4, 823.264}), "12 0 0 12 4 823.264 Tm"},
        {OperatorLine("Tf", {O::Name("TT2"), 1}), "/TT2 1 Tf"},
        {OperatorLine("Tj", {O::String("Hello (1) \\ end")}), "(Hello \\(1\\) \\\\ end) Tj"},
        {OperatorLine("Tj", {O::String("a\r\nb")}), "(a\\r\\nb) Tj"},
        {OperatorLine("Tj", {O::String("")}), "() Tj"},
        {OperatorLine("Tj", {O::HexString("0A3B1C02")}), "<0A3B1C02> Tj"},
        {OperatorLine("TJ", {O::Array({O::String("A"), -120.5, O::String("B")})}),
         "[(A) -120.5 (B)] TJ"},
        {OperatorLine("d", {O::Array({}), 0}), "[] 0 d"},
        {OperatorLine("d", {O::Array({3, 1.5}), 0.25}), "[3 1.5] 0.25 d"},
        {OperatorLine("d", {O::Syntax("[3 3] 0")}), "[3 3] 0 d"},
        {OperatorLine("\"", {1, 2, O::String("x")}), "1 2 (x) \""},
        {OperatorLine("ID", {O::Name("W"), 4, O::Name("H"), 2, O::Name("CS"), O::Name("G")}),
         "/W 4 /H 2 /CS /G ID"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(c.line, c.expected);
    // No operands give the empty string, so an operator with no operands, such as "BT", has no
    // leading space.
    EXPECT_EQ(JoinOperands(std::vector<TPDFOperand>{}), "");
    EXPECT_EQ(JoinOperands(std::vector<TPDFOperand>{7}), "7");
}

TEST(ContentWriter, ColoursHaveRedInTheLowByte) {
    EXPECT_EQ(JoinOperands(RGBOperands(0x0000FF)), "1 0 0");
    EXPECT_EQ(JoinOperands(RGBOperands(0x00FF00)), "0 1 0");
    EXPECT_EQ(JoinOperands(RGBOperands(0xFF0000)), "0 0 1");
    // 65535 is 0x00FFFF: full red and green, no blue.
    EXPECT_EQ(JoinOperands(RGBOperands(65535)), "1 1 0");  // the annotations' yellow
    // 0x80 is 128, and 128/255 = 0.50196, which rounds to 0.5020 and drops its trailing zero.
    EXPECT_EQ(JoinOperands(RGBOperands(0x0080FF)), "1 0.502 0");
    // The low byte 0x56 is 86, and 86/255 rounds to 0.3373. The 0xFF above blue is not part of the
    // colour.
    EXPECT_EQ(JoinOperands(RGBOperands(0xFF123456)), "0.3373 0.2039 0.0706");  // top byte ignored
}

TEST(ContentWriter, LinesJoinWithCrLfAfterEveryLine) {
    TPDFContentLines lines;
    EXPECT_TRUE(lines.Empty());
    EXPECT_EQ(lines.Text(), "");
    lines.Op("q");
    lines.Op("RG", RGBOperands(0xFF));
    lines.Append("% kept as given");
    lines.Op("re", {1, 2, 3.25, -4});
    EXPECT_EQ(lines.Lines(),
              (std::vector<std::string>{"q", "1 0 0 RG", "% kept as given", "1 2 3.25 -4 re"}));
    // Every line ends in CR LF, the last one included. An empty list gives "".
    EXPECT_EQ(lines.Text(), "q\r\n1 0 0 RG\r\n% kept as given\r\n1 2 3.25 -4 re\r\n");
    // Another list's lines go after these, an empty line among them, and the lines read
    // back after the list has grown.
    TPDFContentLines below;
    below.Append("");
    below.Op("Q");
    // Appending another list copies its lines after these, and an empty line stays a line of its
    // own.
    lines.Append(below);
    EXPECT_EQ(lines.Lines().size(), 6u);
    EXPECT_EQ(lines.Lines()[4], "");
    EXPECT_EQ(lines.Lines()[5], "Q");
    // TakeText returns the text and leaves the list empty. Clear below also empties it, with
    // nothing returned.
    EXPECT_EQ(lines.TakeText(), "q\r\n1 0 0 RG\r\n% kept as given\r\n1 2 3.25 -4 re\r\n\r\nQ\r\n");
    EXPECT_TRUE(lines.Empty());
    EXPECT_TRUE(lines.Lines().empty());
    lines.Op("q");
    lines.Clear();
    EXPECT_TRUE(lines.Empty());
    EXPECT_EQ(lines.Text(), "");
}

// Colours, shapes and text written through the writer are drawn where and as they were
// meant by an outside renderer, and the file passes qpdf's content checks.
TEST(ContentWriter, PageLinesRenderAsWritten) {
    auto dir = testutil::TempDir("content-writer");
    auto path = dir / "shapes.pdf";
    TPDFDocument doc;
    doc.SetFileName(path.string());
    doc.SetCompression(ctNone);
    doc.BeginDoc();
    TPDFPage* page = doc.CurrentPage();
    page->SetActiveFont("Helvetica", 0, 20, 0);
    page->TextOut(20, 20, 0, "a(b)c\\d");
    // This fill colour (1, 0.502, 0) is the one the rectangle is filled with, as the pixel checks
    // below show.
    page->AppendContent(OperatorLine("rg", RGBOperands(0x0080FF)));  // inside the text object
    page->RectanglePdf(100.25, 100.5, 200, 199.75);
    page->Fill();
    page->AppendContent(OperatorLine("RG", {0, 0, 1}));
    page->AppendContent(OperatorLine("w", {10.5}));
    page->AppendContent(OperatorLine("m", {400, 100}));
    page->AppendContent(OperatorLine("c", {430, 100, 470, 100, 500, 100}));
    page->AppendContent(OperatorLine("S"));
    page->AppendContent(OperatorLine("d", {TPDFOperand::Array({4, 2}), 0}));
    doc.EndDoc();

    EXPECT_EQ(testutil::QpdfProblems(path), "");
    // Spaces are stripped so that only the characters count. The parentheses and backslash must
    // survive escaping.
    EXPECT_NE(testutil::NoSpace(testutil::PdfToText(path)).find("a(b)c\\d"), std::string::npos);

    auto ppm = dir / "shapes";
    // At 72 dpi one pixel is one point, so PDF coordinates map straight onto pixels. -singlefile
    // writes shapes.ppm with no page number in the name.
    auto r = testutil::Run({"pdftoppm", "-r", "72", "-singlefile", path.string(), ppm.string()});
    ASSERT_EQ(r.status, 0) << r.output;
    std::string image = testutil::ReadFile(dir / "shapes.ppm");
    // PDF y runs upwards from the bottom of the 842-point page.
    testutil::Pixel fill = testutil::PpmPixel(image, 200, 842 - 200);
    EXPECT_EQ(fill.r, 255);
    // The tolerance allows for the renderer's rounding of 0.502 × 255 = 128.01.
    EXPECT_NEAR(fill.g, 128, 2);
    EXPECT_EQ(fill.b, 0);
    testutil::Pixel outside = testutil::PpmPixel(image, 50, 842 - 200);
    // The sum 3 × 255 means the pixel is white, so the fill stops before x = 50.
    EXPECT_EQ(outside.r + outside.g + outside.b, 3 * 255);
    testutil::Pixel line = testutil::PpmPixel(image, 450, 842 - 100);
    EXPECT_EQ(line.r, 0);
    EXPECT_EQ(line.g, 0);
    EXPECT_EQ(line.b, 255);
}

}  // namespace
