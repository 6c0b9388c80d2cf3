// Images on pages, judged from outside: pdfimages lists and extracts them, pdftoppm renders
// them, qpdf decrypts them.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "ImageFixtures.h"
#include "MemoryDocument.h"
#include "TestUtil.h"
#include "pdf/PDF.h"
#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"

using imagefixture::BmpLayout;
using imagefixture::Bytes;
using platform::Bitmap;

namespace {

// One row of `pdfimages -list`.
struct Listed {
    // The type, colour and encoding columns, kept as the text pdfimages prints.
    std::string Type, Color, Enc;
    // Object is the object-number column, so two rows with the same value are the same image
    // object.
    int Width = 0, Height = 0, Comp = 0, Bpc = 0, Object = 0;
};

// Runs pdfimages -list and parses every row after the two heading lines into page, number, type,
// width, height, colour, components, bits, encoding, interpolation and object. A nonzero exit is
// reported as a test failure, but the rows parsed so far are still returned.
std::vector<Listed> ListImages(const std::string& pdf, const std::string& password = "") {
    std::vector<std::string> args = {"pdfimages", "-list"};
    // The user password is passed only when one is given; pdfimages would fail on an encrypted
    // file without it.
    if (!password.empty()) args.insert(args.end(), {"-upw", password});
    args.push_back(pdf);
    const testutil::CommandResult r = testutil::Run(args);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Listed> rows;
    std::istringstream in(r.out);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        if (++lineNo <= 2) continue;  // the heading and the rule under it
        std::istringstream f(line);
        std::string page, num, interp, gen;
        Listed l;
        f >> page >> num >> l.Type >> l.Width >> l.Height >> l.Color >> l.Comp >> l.Bpc >> l.Enc >>
            interp >> l.Object;
        // A line that does not yield all eleven fields is dropped rather than kept half filled.
        if (f) rows.push_back(l);
    }
    return rows;
}

// The files pdfimages writes (PPM, PGM or PBM, or the JPEG itself with -j), in order.
std::vector<std::string> ExtractImages(const std::string& pdf, const std::filesystem::path& dir,
                                       std::vector<std::string> options = {}) {
    const std::filesystem::path out = dir / "extract";
    // Clearing the folder first keeps files left by an earlier call in the same test out of the
    // result.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::vector<std::string> args = {"pdfimages"};
    args.insert(args.end(), options.begin(), options.end());
    // pdfimages writes one file per image under the prefix "im" in the clean folder.
    args.insert(args.end(), {pdf, (out / "im").string()});
    const testutil::CommandResult r = testutil::Run(args);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(out)) names.push_back(e.path());
    // Directory iteration has no fixed order, so the names are sorted to get the images back in
    // the order pdfimages numbered them.
    std::sort(names.begin(), names.end());
    std::vector<std::string> files;
    for (const std::string& n : names) files.push_back(testutil::ReadFile(n));
    return files;
}

// Page 1 rendered at 72 pixels per inch, so that a point is a pixel.
std::string Render(const std::string& pdf, const std::filesystem::path& dir,
                   const std::string& tool = "pdftoppm") {
    const std::string prefix = (dir / "render").string();
    // mutool draw renders page 1 at 72 dpi straight to the PPM path that is read afterwards.
    if (tool == "mutool") {
        const testutil::CommandResult r =
            testutil::Run({"mutool", "draw", "-q", "-r", "72", "-o", prefix + ".ppm", pdf, "1"});
        EXPECT_EQ(r.status, 0) << r.output;
    } else {
        const testutil::CommandResult r = testutil::Run(
            {"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
        EXPECT_EQ(r.status, 0) << r.output;
    }
    return testutil::ReadFile(prefix + ".ppm");
}

uint32_t PixelRGB(const std::string& ppm, int x, int y) {
    const testutil::Pixel p = testutil::PpmPixel(ppm, x, y);
    // Packed as 0x00RRGGBB, the same layout ExpectedRGB returns, so the two compare directly.
    return (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | uint32_t(p.b);
}

// Each test gets its own temporary folder and a fresh document, and Write may be called on that
// document again and again within one test.
struct ImagesTest : ::testing::Test {
    std::filesystem::path dir = testutil::TempDir("images");
    TPDFDocument doc;

    // Writes a file with the page sized height x width, drawing with `draw`.
    std::string Write(const std::string& name, int height, int width,
                      const std::function<void(TPDFDocument&)>& draw) {
        const std::string path = (dir / (name + ".pdf")).string();
        // The file name is set before BeginDoc, and the page size after it, because CurrentPage is
        // used only once the document has begun.
        doc.SetFileName(path);
        doc.BeginDoc();
        // Height is the second argument and width the third, so Write("bilevel", 40, 80, ...)
        // gives a page 80 wide and 40 high.
        doc.CurrentPage()->SetHeight(height);
        doc.CurrentPage()->SetWidth(width);
        draw(doc);
        doc.EndDoc();
        // A protected file is checked once decrypted.
        if (!doc.ProtectionEnabled()) {
            // qpdf must report no problems in the written file; an encrypted file is checked after
            // qpdf has decrypted it.
            EXPECT_EQ(testutil::QpdfProblems(path), "") << name;
        }
        return path;
    }
};

// Builds the bitmap by passing the fixture's BMP bytes through Bitmap::FromBmp, so the BMP reader
// is part of every test that uses it.
Bitmap FromLayout(const BmpLayout& s) { return Bitmap::FromBmp(Bytes(imagefixture::BmpFile(s))); }

}  // namespace

// Works on a document kept in memory: Begin starts it and gives page, and End returns the PDF
// text.
struct ImageOperatorsTest : MemoryDocumentFixture {};

TEST_F(ImageOperatorsTest, ShowImageWritesItsLinesAndOnlyThem) {
    Begin();
    const Bitmap b(2, 2, 24);
    const int index = doc.AddImage(b, icFlate);
    EXPECT_EQ(index, 0);
    auto tail = [&](size_t n) {
        const auto& c = page->Content();
        return std::vector<std::string>(c.end() - static_cast<long>(n), c.end());
    };
    // A show writes exactly five content lines. The placement and the size go into separate cm
    // lines inside q and Q, and y 20 appears as 772 in the translation.
    page->ShowImage(index, 10, 20, 100, 50, 0);
    EXPECT_EQ(tail(5), (std::vector<std::string>{"q", "1 0 0 1 10 772 cm", "100 0 0 50 0 0 cm",
                                                 "/Im0 Do", "Q"}));
    page->ShowImage(index, 10, 20, 100, 50, 0.0005);
    EXPECT_EQ(tail(4)[1], "100 0 0 50 0 0 cm");
    // A rotation of 90 puts its matrix between the translation and the size, so the image turns
    // about its placed corner.
    page->ShowImage(index, 10, 20, 100, 50, 90);
    EXPECT_EQ(tail(6), (std::vector<std::string>{"q", "1 0 0 1 10 772 cm", "0 1 -1 0 0 0 cm",
                                                 "100 0 0 50 0 0 cm", "/Im0 Do", "Q"}));
    const size_t before = page->Content().size();
    // A width or height of zero writes nothing at all.
    page->ShowImage(index, 10, 20, 0, 50, 0);
    page->ShowImage(index, 10, 20, 100, 0, 0);
    EXPECT_EQ(page->Content().size(), before);
    // Three visible shows of one image register it on the page only once.
    EXPECT_EQ(page->Images().size(), 1u);
    // Only index 0 exists, so index 1 and index -1 are both refused with TPDFException.
    EXPECT_THROW(page->ShowImage(1, 0, 0, 5, 5, 0), TPDFException);
    EXPECT_THROW(page->ShowImage(-1, 0, 0, 5, 5, 0), TPDFException);
    const std::string pdf = End();
    // The colour image puts /ImageC in the page's ProcSet and /Im0 in its XObject resources.
    EXPECT_NE(pdf.find(" /ProcSet [/PDF /ImageC ]"), std::string::npos);
    EXPECT_NE(pdf.find(" /XObject <<\r\n/Im0 "), std::string::npos);
}

// A show refused for a zero width must not register the image: the page then has no XObject
// dictionary and no /ImageC.
TEST_F(ImageOperatorsTest, AShownWidthOfZeroLeavesThePageWithoutImages) {
    Begin();
    const Bitmap b(2, 2, 24);
    page->ShowImage(doc.AddImage(b, icFlate), 0, 0, 0, 10, 0);
    const std::string pdf = End();
    EXPECT_EQ(pdf.find(" /XObject <<"), std::string::npos);
    EXPECT_EQ(pdf.find("/ImageC"), std::string::npos);
}

TEST_F(ImageOperatorsTest, RefusalsLeaveTheRegistryAsItWas) {
    TPDFDocument idle;
    const Bitmap colour(4, 4, 24);
    // A document that has not begun refuses to add an image.
    EXPECT_THROW(idle.AddImage(colour, icFlate), TPDFException);

    Begin();
    const Bitmap mono(4, 4, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    const platform::JpegPicture jpeg = platform::JpegPicture::FromBitmap(colour, 80);
    // The two images accepted here are the only ones the registry may ever hold in this test.
    const int plain = doc.AddImage(colour, icFlate);
    const int mask = doc.AddImage(colour, icFlate, -1, true);
    struct Case {
        std::function<void()> Add;
        std::string Message;
    };
    // Each refusal is matched by its exact message, so these strings must stay word for word as
    // the writer throws them.
    const Case cases[] = {
        {[&] { doc.AddImage(colour, icFlate, mask, true); }, "Mask Image cannot have mask"},
        {[&] { doc.AddImage(colour, icFlate, 9); }, "Unknow Mask Image. Out of bound."},
        {[&] { doc.AddImage(colour, icFlate, plain); }, "Mask Image not marked as \"Mask Image\"."},
        {[&] { doc.AddImage(jpeg, icFlate, -1, true); },
         "Create Mask available only for bitmap images"},
        {[&] { doc.AddImage(TPDFPicture(), icFlate); }, "Not valid image."},
        {[&] { doc.AddImage(jpeg, icFaxG4); }, "CCITT compression work only for bitmap"},
        {[&] { doc.AddImage(colour, icFaxG3); }, "Cannot compress not monochrome image via CCITT"},
    };
    for (const Case& c : cases) {
        try {
            c.Add();
            ADD_FAILURE() << "accepted: " << c.Message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        // After every refusal the count is still 2, so a refused image never takes a slot.
        EXPECT_EQ(doc.Images().Count(), 2);
    }
    // Only the CCITT depth refusal is not the writer's own exception.
    EXPECT_THROW(doc.AddImage(jpeg, icFaxG4), TPDFException);
    try {
        // A colour bitmap with CCITT is refused by something other than TPDFException, and it must
        // still be a std::runtime_error.
        doc.AddImage(colour, icFaxG4);
    } catch (const TPDFException&) {
        ADD_FAILURE() << "a TPDFException";
    } catch (const std::runtime_error&) {
    }
    // A negative index other than -1 is no mask either, rather than a reach outside.
    const int odd = doc.AddImage(mono, icFaxG4, -7);
    // Index -7 is taken as no mask, so MaskIndex is -1 and the image can still be shown and the
    // document finished.
    EXPECT_EQ(doc.Images().Items(odd)->MaskIndex, -1);
    page->ShowImage(odd, 0, 0, 4, 4, 0);
    EXPECT_NO_THROW(End());
}

TEST_F(ImagesTest, EachImageIsWrittenOnceHoweverOftenShown) {
    // Both writing modes must share one object among all shows of an image.
    for (bool onePass : {true, false}) {
        SCOPED_TRACE(onePass ? "one pass" : "at the end");
        doc.SetOnePass(onePass);
        Bitmap b(6, 3, 24);
        Bitmap unused(2, 2, 24);
        const std::string pdf = Write("once", 200, 200, [&](TPDFDocument& d) {
            const int i = d.AddImage(b, icFlate);
            d.AddImage(unused, icFlate);
            // Three shows on page 1 and one rotated show on page 2 make four listed rows, all with
            // the object number of the first.
            for (int k = 0; k < 3; ++k) d.CurrentPage()->ShowImage(i, k * 10, 0, 6, 3, 0);
            d.NewPage();
            d.CurrentPage()->ShowImage(i, 0, 0, 60, 30, 45);
        });
        const std::vector<Listed> rows = ListImages(pdf);
        ASSERT_EQ(rows.size(), 4u);
        for (const Listed& l : rows) EXPECT_EQ(l.Object, rows[0].Object);
        const std::string file = testutil::ReadFile(pdf);
        size_t images = 0;
        // Each match moves the search one byte on, so every image object is counted once.
        for (size_t at = 0; (at = file.find("/Subtype /Image", at)) != std::string::npos; ++at)
            ++images;
        // In one pass an image no page shows is not written.
        EXPECT_EQ(images, onePass ? 1u : 2u);
    }
}

// The kinds of image the writer makes, as pdfimages sees them, in the order they were shown.
TEST_F(ImagesTest, ListedWithTheirFilterSizeDepthAndColourSpace) {
    Bitmap colour(7, 5, 24);
    Bitmap mono(9, 4, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    Bitmap grey(3, 3, 24);
    const platform::JpegPicture colourJpeg = platform::JpegPicture::FromBitmap(colour, 75);
    const std::string pdf = Write("list", 300, 300, [&](TPDFDocument& d) {
        TPDFPage& p = *d.CurrentPage();
        p.ShowImage(d.AddImage(colour, icFlate), 0, 0, 7, 5, 0);
        p.ShowImage(d.AddImage(colourJpeg, icJpeg), 10, 0, 7, 5, 0);
        // A bitmap with icJpeg is coded to JPEG by the writer and lists the same as a JPEG
        // picture.
        p.ShowImage(d.AddImage(colour, icJpeg), 20, 0, 7, 5, 0);
        p.ShowImage(d.AddImage(mono, icFaxG3), 30, 0, 9, 4, 0);
        p.ShowImage(d.AddImage(mono, icFaxG3TwoD), 40, 0, 9, 4, 0);
        p.ShowImage(d.AddImage(mono, icFaxG4), 50, 0, 9, 4, 0);
        // A mask made from a 24-bit bitmap comes out as a 1-bit stencil with no colour space and
        // CCITT encoding.
        p.ShowImage(d.AddImage(grey, icFlate, -1, true), 60, 0, 3, 3, 0);
    });
    const std::vector<Listed> rows = ListImages(pdf);
    ASSERT_EQ(rows.size(), 7u);
    struct Want {
        const char* Type;
        int W, H;
        const char* Color;
        int Comp, Bpc;
        const char* Enc;
    };
    const Want want[] = {
        {"image", 7, 5, "rgb", 3, 8, "image"},  {"image", 7, 5, "rgb", 3, 8, "jpeg"},
        {"image", 7, 5, "rgb", 3, 8, "jpeg"},   {"image", 9, 4, "gray", 1, 1, "ccitt"},
        {"image", 9, 4, "gray", 1, 1, "ccitt"}, {"image", 9, 4, "gray", 1, 1, "ccitt"},
        {"stencil", 3, 3, "-", 1, 1, "ccitt"}};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Type, want[i].Type);
        EXPECT_EQ(rows[i].Width, want[i].W);
        EXPECT_EQ(rows[i].Height, want[i].H);
        EXPECT_EQ(rows[i].Color, want[i].Color);
        EXPECT_EQ(rows[i].Comp, want[i].Comp);
        EXPECT_EQ(rows[i].Bpc, want[i].Bpc);
        EXPECT_EQ(rows[i].Enc, want[i].Enc);
    }
    const std::string file = testutil::ReadFile(pdf);
    // Group 3 one-dimensional coding is written as K 0, Group 3 two-dimensional as K 1, and Group
    // 4 as K -1.
    EXPECT_NE(file.find("/DecodeParms [<</K 0 /Columns 9 /Rows 4>>]"), std::string::npos);
    EXPECT_NE(file.find("/DecodeParms [<</K 1 /Columns 9 /Rows 4>>]"), std::string::npos);
    EXPECT_NE(file.find("/DecodeParms [<</K -1 /Columns 9 /Rows 4>>]"), std::string::npos);
    // A bilevel image and a colour image on one page put both /ImageB and /ImageC in the ProcSet.
    EXPECT_NE(file.find(" /ProcSet [/PDF /ImageB /ImageC ]"), std::string::npos);
}

TEST_F(ImagesTest, ExtractedFlateImagesEqualTheSourcePixels) {
    struct Case {
        int Depth;
        std::vector<platform::RGBQuad> Palette;
        bool TopDown;
    };
    // Every BMP depth the reader takes is covered, in both row orders.
    const std::vector<Case> cases = {
        {1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, false},
        {1, {{20, 200, 30, 0}, {250, 10, 100, 0}}, true},
        {4, imagefixture::Rainbow(16), false},
        {4, imagefixture::Rainbow(5), true},  // a short palette: the rest is black
        {8, imagefixture::Rainbow(256), false},
        {24, {}, false},
        {24, {}, true},
        {32, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.Depth) + " palette " +
                     std::to_string(c.Palette.size()));
        BmpLayout s;
        // A width of 11 leaves every row short of a 4-byte boundary: 33 bytes at 24 bits and 2
        // bytes at 1 bit. Row padding is therefore exercised at each depth.
        s.Width = 11;
        s.Height = 6;
        s.Depth = c.Depth;
        s.Palette = c.Palette;
        s.TopDown = c.TopDown;
        s.Pixel = [&](int32_t x, int32_t y) {
            const uint32_t v = static_cast<uint32_t>(x * 5 + y * 3 + x * y);
            // Palette indexes wrap to the depth. At x 3, y 2, v is 15 + 6 + 6 = 27, which gives
            // index 11 at 4 bits. Deeper pixels scramble v into a colour whose top byte
            // ExpectedRGB masks off.
            return c.Depth <= 8 ? v % (1u << c.Depth) : (v * 0x0A0705u) ^ 0x306090u;
        };
        const Bitmap b = FromLayout(s);
        const std::string pdf =
            Write("pixels" + std::to_string(c.Depth), 100, 100, [&](TPDFDocument& d) {
                d.CurrentPage()->ShowImage(d.AddImage(b, icFlate), 0, 0, 11, 6, 0);
            });
        const std::vector<std::string> files = ExtractImages(pdf, dir);
        ASSERT_EQ(files.size(), 1u);
        // Every depth, even 1 bit with a coloured palette, must come out as a colour image (P6).
        ASSERT_EQ(files[0].rfind("P6", 0), 0u) << "not a PPM";
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 11; ++x)
                ASSERT_EQ(PixelRGB(files[0], x, y), imagefixture::ExpectedRGB(s, x, y))
                    << x << "," << y;
    }
}

TEST_F(ImagesTest, JpegPicturesPassThroughByteForByte) {
    Bitmap b(40, 30, 24);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            b.SetPixelColor(x, y, platform::ColorRef(uint8_t(x * 6), uint8_t(y * 8), 120));
    const platform::JpegPicture jpeg = platform::JpegPicture::FromBitmap(b, 85);
    const std::string pdf = Write("jpeg", 100, 100, [&](TPDFDocument& d) {
        d.CurrentPage()->ShowImage(d.AddImage(jpeg, icJpeg), 0, 0, 40, 30, 0);
    });
    // The JPEG stream is stored unchanged, so its bytes occur as they are in the file.
    EXPECT_NE(testutil::ReadFile(pdf).find(jpeg.Data()), std::string::npos);
    // With -j, pdfimages writes the JPEG stream itself, and it must equal the source byte for
    // byte.
    const std::vector<std::string> files = ExtractImages(pdf, dir, {"-j"});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], jpeg.Data());
}

TEST_F(ImagesTest, JpegQualityOfTheDocumentCodesBitmaps) {
    Bitmap noisy(64, 64, 24);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            noisy.SetPixelColor(x, y, (static_cast<uint32_t>(x * 64 + y) * 2654435761u) & 0xFFFFFF);
    size_t sizes[2] = {};
    const int qualities[2] = {15, 95};
    for (int i = 0; i < 2; ++i) {
        // The quality is a document setting, applied when the writer codes a bitmap with icJpeg.
        doc.SetJPEGQuality(qualities[i]);
        const std::string pdf = Write("quality", 100, 100, [&](TPDFDocument& d) {
            d.CurrentPage()->ShowImage(d.AddImage(noisy, icJpeg), 0, 0, 64, 64, 0);
        });
        const std::vector<std::string> files = ExtractImages(pdf, dir, {"-j"});
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(files[0].rfind("\xFF\xD8\xFF", 0), 0u);
        sizes[i] = files[0].size();
    }
    // Quality 15 must give less than half the bytes of quality 95.
    EXPECT_LT(sizes[0] * 2, sizes[1]);
}

// Each test pixel becomes a 10 x 10 square on the rendered page.
TEST_F(ImagesTest, BilevelImagesRenderInTheirPaletteColours) {
    // 8 x 4 pixels: a checkerboard with a solid black first column.
    auto dark = [](int32_t x, int32_t y) { return x == 0 || (x + y) % 2 == 1; };
    struct Case {
        TImageCompression Compression;
        // The palette order decides which index is dark, so both orders check that the CCITT
        // writer keeps the colours right.
        bool DarkIsOne;  // the palette: entry 1 black and entry 0 white, or the usual way
        // /BlackIs1 true is expected only for CCITT with the inverted palette; Flate with the same
        // palette needs no such flag.
        bool BlackIs1;
    };
    const Case cases[] = {{icFaxG3, false, false}, {icFaxG3TwoD, false, false},
                          {icFaxG4, false, false}, {icFaxG4, true, true},
                          {icFaxG3, true, true},   {icFlate, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Compression) + (c.DarkIsOne ? " inverted palette" : ""));
        const std::vector<platform::RGBQuad> usual = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        const std::vector<platform::RGBQuad> inverted = {{255, 255, 255, 0}, {0, 0, 0, 0}};
        Bitmap b(8, 4, 1, c.DarkIsOne ? inverted : usual);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                b.SetPixelIndex(x, y, dark(x, y) == c.DarkIsOne ? 1 : 0);
        // The 8 x 4 image is drawn at 80 x 40 points, so each pixel covers 10 x 10 pixels at 72
        // dpi and is sampled at its centre.
        const std::string pdf = Write("bilevel", 40, 80, [&](TPDFDocument& d) {
            d.CurrentPage()->ShowImage(d.AddImage(b, c.Compression), 0, 0, 80, 40, 0);
        });
        EXPECT_EQ(testutil::ReadFile(pdf).find("/BlackIs1 true") != std::string::npos, c.BlackIs1);
        // Both renderers must agree, so the flag and the data are read the same way by each.
        for (const char* tool : {"pdftoppm", "mutool"}) {
            const std::string ppm = Render(pdf, dir, tool);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    ASSERT_EQ(PixelRGB(ppm, x * 10 + 5, y * 10 + 5),
                              dark(x, y) ? 0x000000u : 0xFFFFFFu)
                        << tool << " " << x << "," << y;
        }
    }
}

TEST_F(ImagesTest, MasksCutOutTheTransparentColourAndStencilsPaintTheRest) {
    // 4 x 2: red pixels on green, green being the bottom-left pixel's colour.
    Bitmap b(4, 2, 24);
    // Red sits at (1,0), (2,0) and (2,1); every other pixel, the bottom-left one included, is
    // green.
    const uint32_t red = platform::ColorRef(255, 0, 0), green = platform::ColorRef(0, 255, 0);
    auto isRed = [](int32_t x, int32_t y) { return (x == 1 && y == 0) || x == 2; };
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) b.SetPixelColor(x, y, isRed(x, y) ? red : green);
    const std::string pdf = Write("mask", 20, 80, [&](TPDFDocument& d) {
        TPDFPage& p = *d.CurrentPage();
        const int mask = d.AddImage(b, icFlate, -1, true, -1);
        // The image names the mask by its index, so the mask must be added first.
        const int image = d.AddImage(b, icFlate, mask);
        p.ShowImage(image, 0, 0, 40, 20, 0);
        // A stencil paints in the current fill colour, so the second copy should show blue where
        // the source was red.
        p.SetRGBFillColor(0, 0, 1);
        p.ShowImage(mask, 40, 0, 40, 20, 0);
    });
    // The mask object comes first, without a colour space, and the image names it.
    const std::string file = testutil::ReadFile(pdf);
    // "/Mask " with its leading slash does not match inside "/ImageMask", so the two searches find
    // different objects.
    const size_t maskAt = file.find("/ImageMask true"), imageAt = file.find("/Mask ");
    ASSERT_NE(maskAt, std::string::npos);
    ASSERT_NE(imageAt, std::string::npos);
    // Only the part of the mask object between its header and /ImageMask is searched for
    // /ColorSpace.
    const size_t maskStart = file.rfind(" 0 obj", maskAt);
    EXPECT_EQ(file.substr(maskStart, maskAt - maskStart).find("/ColorSpace"), std::string::npos);
    EXPECT_LT(maskAt, imageAt);
    for (const char* tool : {"pdftoppm", "mutool"}) {
        const std::string ppm = Render(pdf, dir, tool);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                SCOPED_TRACE(std::string(tool) + " " + std::to_string(x) + "," + std::to_string(y));
                // Green is cut out, so the white page shows through; red stays red in the masked
                // image and turns to the fill colour in the stencil.
                EXPECT_EQ(PixelRGB(ppm, x * 10 + 5, y * 10 + 5),
                          isRed(x, y) ? 0xFF0000u : 0xFFFFFFu);
                EXPECT_EQ(PixelRGB(ppm, 40 + x * 10 + 5, y * 10 + 5),
                          isRed(x, y) ? 0x0000FFu : 0xFFFFFFu);
            }
    }
}

TEST_F(ImagesTest, AlphaBecomesASoftMask) {
    // A 32-bit bitmap with alpha on: the left pixel is opaque blue and the right one fully
    // transparent.
    Bitmap b(2, 1, 32);
    b.SetHasAlpha(true);
    b.SetPixelColor(0, 0, platform::ColorRef(0, 0, 255));
    b.SetAlpha(0, 0, 255);
    b.SetPixelColor(1, 0, platform::ColorRef(0, 0, 255));
    b.SetAlpha(1, 0, 0);
    // Soft masks are a PDF 1.4 feature, so the version is raised before writing.
    doc.SetVersion(v14);
    const std::string pdf = Write("smask", 10, 20, [&](TPDFDocument& d) {
        d.CurrentPage()->ShowImage(d.AddImage(b, icFlate), 0, 0, 20, 10, 0);
    });
    const std::vector<Listed> rows = ListImages(pdf);
    // The alpha channel is written as its own grey image, listed after the colour image as an
    // smask.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Type, "smask");
    EXPECT_EQ(rows[1].Color, "gray");
    const std::string ppm = Render(pdf, dir);
    EXPECT_EQ(PixelRGB(ppm, 5, 5), 0x0000FFu);
    // The transparent pixel shows the white page.
    EXPECT_EQ(PixelRGB(ppm, 15, 5), 0xFFFFFFu);
}

TEST_F(ImagesTest, ProtectedFilesWithImagesOpenWithThePassword) {
    BmpLayout s;
    s.Width = 5;
    s.Height = 4;
    s.Depth = 8;
    s.Palette = imagefixture::Rainbow(20);
    // Indexes run up to 4 * 4 + 3 = 19, all inside the 20-entry palette, so no pixel falls back to
    // black.
    s.Pixel = [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 4 + y); };
    const Bitmap b = FromLayout(s);
    Bitmap mono(9, 3, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    const platform::JpegPicture jpeg = platform::JpegPicture::FromBitmap(b, 80);
    for (TPDFKeyLength key : {kl40, kl128}) {
        SCOPED_TRACE(key == kl40 ? "40-bit" : "128-bit");
        // The protection settings are set again before each key length; the same document is
        // written once for each.
        doc.SetProtectionEnabled(true);
        doc.SetUserPassword("reader");
        doc.SetOwnerPassword("owner");
        doc.SetProtectionKeyLength(key);
        const std::string pdf = Write("protected", 100, 100, [&](TPDFDocument& d) {
            TPDFPage& p = *d.CurrentPage();
            p.ShowImage(d.AddImage(b, icFlate), 0, 0, 5, 4, 0);
            p.ShowImage(d.AddImage(jpeg, icJpeg), 10, 0, 5, 4, 0);
            p.ShowImage(d.AddImage(mono, icFaxG4), 20, 0, 9, 3, 0);
            // The inner call adds the mask before the image that uses it, as the mask must come
            // first.
            p.ShowImage(d.AddImage(b, icFlate, d.AddImage(b, icFlate, -1, true)), 30, 0, 5, 4, 0);
        });
        // The JPEG bytes must not occur in the file, as they would if the stream were stored
        // unencrypted.
        EXPECT_EQ(testutil::ReadFile(pdf).find(jpeg.Data()), std::string::npos) << "not encrypted";
        const std::string plain = (dir / "plain.pdf").string();
        const testutil::CommandResult q =
            testutil::Run({"qpdf", "--password=reader", "--decrypt", pdf, plain});
        ASSERT_EQ(q.status, 0) << q.output;
        EXPECT_EQ(testutil::QpdfProblems(plain), "");
        EXPECT_NE(testutil::ReadFile(plain).find(jpeg.Data()), std::string::npos);
        // Five rows: the palette image, the JPEG, the Group 4 image, and the masked image with its
        // mask.
        EXPECT_EQ(ListImages(pdf, "reader").size(), 5u);
        // Files come back in show order: the palette image as a PPM first, then the JPEG stream
        // itself.
        const std::vector<std::string> files = ExtractImages(pdf, dir, {"-upw", "reader", "-j"});
        ASSERT_GE(files.size(), 2u);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                ASSERT_EQ(PixelRGB(files[0], x, y), imagefixture::ExpectedRGB(s, x, y));
        EXPECT_EQ(files[1], jpeg.Data());
    }
}
