// The device-independent bitmap, the JPEG picture and the PNG reader: every depth and row
// order read back pixel for pixel, and damaged or absurd pictures refused with a message.
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"
#include "platform/PngReader.h"

using imagefixture::BmpLayout;
using imagefixture::Bytes;
using platform::Bitmap;
using platform::EImageError;

namespace {

// Gives each pixel a value that changes along both axes, and the x*y term keeps rows from being
// shifted copies of each other. For example, Pattern(2, 3) = 14 + 39 + 6 = 59.
uint32_t Pattern(int32_t x, int32_t y) { return static_cast<uint32_t>(x * 7 + y * 13 + x * y); }

// One bitmap to build. PaletteSize is 0 for the direct-colour depths 24 and 32, which carry no
// colour table.
struct DepthCase {
    int Depth;
    size_t PaletteSize;
    bool TopDown;
};

}  // namespace

// Each case writes a 13x5 BMP file with the fixtures and reads it back. Every pixel is compared
// through PixelColor and through the packed RGBSamples buffer, against what ExpectedRGB derives
// from the same layout.
TEST(BitmapTest, ReadsEveryDepthInBothRowOrders) {
    const DepthCase cases[] = {{1, 2, false},   {1, 2, true},   {4, 16, false}, {4, 16, true},
                               {8, 256, false}, {8, 256, true}, {24, 0, false}, {24, 0, true},
                               {32, 0, false},  {32, 0, true}};
    for (const DepthCase& c : cases) {
        BmpLayout s;
        s.Width = 13;  // rows of every depth need padding
        s.Height = 5;
        s.Depth = c.Depth;
        s.TopDown = c.TopDown;
        s.Palette = imagefixture::Rainbow(c.PaletteSize);
        s.Pixel = [&](int32_t x, int32_t y) {
            const uint32_t v = Pattern(x, y);
            // Paletted depths get a valid index: at depth 4, Pattern(2, 3) = 59 gives 59 % 16 =
            // 11. Deeper pixels spread the value over three bytes and xor them so the channels
            // differ. 59 becomes 0x3B76B1, then 0xBB3691.
            return c.Depth <= 8 ? v % (1u << c.Depth) : (v * 0x010203u) ^ 0x804020u;
        };
        const Bitmap b = Bitmap::FromBmp(Bytes(imagefixture::BmpFile(s)));
        SCOPED_TRACE("depth " + std::to_string(c.Depth) + (c.TopDown ? " top-down" : ""));
        ASSERT_EQ(b.Width(), 13);
        ASSERT_EQ(b.Height(), 5);
        // RGBSamples holds rows top to bottom, with three bytes per pixel and no row padding. That
        // gives 13 * 5 * 3 = 195 bytes whatever the file's row order was.
        const std::string rgb = b.RGBSamples();
        ASSERT_EQ(rgb.size(), 13u * 5 * 3);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 13; ++x) {
                const uint32_t want = imagefixture::ExpectedRGB(s, x, y);
                ASSERT_EQ(imagefixture::RGBOf(b.PixelColor(x, y)), want) << x << "," << y;
                // The offset of pixel (x, y) in the packed samples: pixel (2, 1) starts at (13 +
                // 2) * 3 = 45.
                const size_t at = (static_cast<size_t>(y) * 13 + x) * 3;
                // Red is the first byte, so the three bytes reassemble into the 0xRRGGBB value
                // that ExpectedRGB gives.
                ASSERT_EQ((uint32_t(uint8_t(rgb[at])) << 16) |
                              (uint32_t(uint8_t(rgb[at + 1])) << 8) | uint8_t(rgb[at + 2]),
                          want);
            }
    }
}

// The pixel indexes are 0, 70, 140 and 210, but the table has two entries. Only pixel 0 finds a
// colour, and the other three must come back as black instead of reading past the table.
TEST(BitmapTest, IndexesPastAShortPaletteReadAsBlack) {
    BmpLayout s;
    s.Width = 4;
    s.Depth = 8;
    s.Palette = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    s.Pixel = [](int32_t x, int32_t) { return static_cast<uint32_t>(x * 70); };  // 0 70 140 210
    const Bitmap b = Bitmap::FromBmp(Bytes(imagefixture::BmpFile(s)));
    EXPECT_EQ(b.Palette().size(), 2u);
    // A palette quad is stored blue first, so {10, 20, 30} reads as red 30, green 20, blue 10.
    EXPECT_EQ(b.PixelColor(0, 0), platform::ColorRef(30, 20, 10));
    for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(b.PixelColor(x, 0), 0u);
    // Skipping the first pixel's three bytes leaves the other three pixels, which are nine zero
    // bytes.
    EXPECT_EQ(b.RGBSamples().substr(3), std::string(9, '\0'));
}

TEST(BitmapTest, SixteenBitsAndColourMasksWiden) {
    BmpLayout s;
    s.Width = 3;
    s.Depth = 16;
    // 5-5-5: full red, full green, full blue.
    s.Pixel = [](int32_t x, int32_t) { return std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}[x]; };
    // Each 5-bit field is widened to 8 bits, so a full field of 31 reads as 255.
    Bitmap b = Bitmap::FromBmp(Bytes(imagefixture::BmpFile(s)));
    EXPECT_EQ(b.PixelColor(0, 0), platform::ColorRef(255, 0, 0));
    EXPECT_EQ(b.PixelColor(1, 0), platform::ColorRef(0, 255, 0));
    EXPECT_EQ(b.PixelColor(2, 0), platform::ColorRef(0, 0, 255));

    // 32 bits with BI_BITFIELDS masks in an unusual order (R in the low byte).
    BmpLayout m;
    m.Width = 2;
    m.Depth = 32;
    // Compression 3 makes the reader take three masks after the info header, in the order red,
    // green, blue. With red in the low byte, 0x0000FF is full red and 0xFF0000 is full blue.
    m.Compression = 3;
    m.Pixel = [](int32_t x, int32_t) { return x == 0 ? 0x0000FFu : 0xFF0000u; };
    std::string info = imagefixture::DibInfo(m);
    for (uint32_t mask : {0x0000FFu, 0x00FF00u, 0xFF0000u}) platform::PutU32LE(info, mask);
    // FromDIB takes the info header and the bits separately, with no file header before them.
    b = Bitmap::FromDIB(Bytes(info), Bytes(imagefixture::DibBits(m)));
    EXPECT_EQ(b.PixelColor(0, 0), platform::ColorRef(255, 0, 0));
    EXPECT_EQ(b.PixelColor(1, 0), platform::ColorRef(0, 0, 255));
}

// Each bad header must throw EImageError, and its message must contain the expected phrase.
TEST(BitmapTest, RefusesWhatIsNotAReadableBitmap) {
    auto layout = [](int32_t w, int32_t h, int depth) {
        BmpLayout s;
        s.Width = w;
        s.Height = h;
        s.Depth = depth;
        s.Pixel = [](int32_t, int32_t) { return 0u; };
        return s;
    };
    struct Case {
        const char* Name;
        std::string Info, Bits;
        const char* Message;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const BmpLayout& s, const char* message) {
        // Each of these is refused on its header, before the bits are looked at.
        cases.push_back({name, imagefixture::DibInfo(s), std::string(64, '\0'), message});
    };
    add("zero width", layout(0, 4, 24), "no width");
    add("zero height", layout(4, 0, 24), "no height");
    // 1 << 20 is 1048576 pixels wide. It is refused even at 1 bit per pixel.
    add("absurd width", layout(1 << 20, 1, 1), "too large");
    // Each side alone is acceptable here, but 60000 * 60000 is 3.6 billion pixels, so the area
    // check must refuse it.
    add("absurd area", layout(60000, 60000, 1), "too large");
    add("depth 7", layout(2, 2, 7), "bits per pixel");
    BmpLayout unknown = layout(2, 2, 8);
    unknown.Compression = 7;
    unknown.Palette = imagefixture::Rainbow(2);
    add("unknown compression", unknown, "compression");
    BmpLayout longTable = layout(2, 2, 8);
    longTable.ClrUsed = 200;  // announces 200 entries, holds none
    add("colour table cut short", longTable, "colour table");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A call that returns counts as a failure. An exception of another type escapes the try
        // and fails the test as well.
        try {
            Bitmap::FromDIB(Bytes(c.Info), Bytes(c.Bits));
            ADD_FAILURE() << "accepted";
        } catch (const EImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    // Bits cut short, a header cut short, a file without its signature or whose pixel
    // offset lies past its end.
    const BmpLayout ok = [&] {
        BmpLayout s = layout(9, 9, 24);
        return s;
    }();
    const std::string info = imagefixture::DibInfo(ok), bits = imagefixture::DibBits(ok);
    // Dropping the last 30 bytes leaves the pixel rows incomplete for a header that is itself
    // valid.
    EXPECT_THROW(Bitmap::FromDIB(Bytes(info), Bytes(bits.substr(0, bits.size() - 30))),
                 EImageError);
    // Only std::runtime_error is required for a header cut to 20 bytes.
    EXPECT_THROW(Bitmap::FromDIB(Bytes(info.substr(0, 20)), Bytes(bits)), std::runtime_error);
    std::string file = imagefixture::BmpFile(ok);
    // The first byte of the BMP signature is overwritten.
    file[0] = 'X';
    EXPECT_THROW(Bitmap::FromBmp(Bytes(file)), EImageError);
    file = imagefixture::BmpFile(ok);
    // Bytes 10 and 11 are the low half of the little-endian pixel-data offset. Setting both to
    // 0xFF makes the offset at least 65535, far past the end of this small file.
    file[10] = '\xFF';
    file[11] = '\xFF';
    EXPECT_THROW(Bitmap::FromBmp(Bytes(file)), EImageError);
    EXPECT_THROW(Bitmap(0, 3, 24), EImageError);
}

TEST(BitmapTest, MaskWhitensTheTransparentColourOnly) {
    Bitmap b(3, 2, 24);
    const uint32_t green = platform::ColorRef(0, 255, 0), red = platform::ColorRef(255, 0, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) b.SetPixelColor(x, y, x == 1 ? red : green);
    EXPECT_EQ(b.TransparentColor(), green);  // the bottom-left pixel's
    // The mask is a 1-bit picture: index 1 where a pixel equals the given colour, 0 elsewhere.
    // Here that means the outer columns are 1 and the red middle column is 0.
    const Bitmap m = b.Mask(b.TransparentColor());
    ASSERT_EQ(m.BitsPerPixel(), 1);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(m.PixelIndex(x, y), x == 1 ? 0 : 1);
    // An explicit colour replaces the bottom-left default.
    b.SetTransparentColor(red);
    EXPECT_EQ(b.TransparentColor(), red);
}

TEST(BitmapTest, JpegHeaderAndRefusals) {
    // Odd sizes that fill neither 8- nor 16-pixel blocks exactly. The decoded colour may drift, so
    // each channel is allowed 6 levels of loss.
    Bitmap b(37, 21, 24);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 37; ++x) b.SetPixelColor(x, y, platform::ColorRef(200, 40, 90));
    const platform::JpegPicture jpeg = platform::JpegPicture::FromBitmap(b, 90);
    const platform::JpegPicture back = platform::JpegPicture::FromData(jpeg.Data());
    EXPECT_EQ(back.Width(), 37);
    EXPECT_EQ(back.Height(), 21);
    EXPECT_EQ(back.Components(), 3);
    const Bitmap decoded = back.Decode();
    const uint32_t c = decoded.PixelColor(18, 10);
    // PixelColor keeps red in the low byte, green in the next and blue in bits 16 to 23.
    EXPECT_NEAR(int(c & 0xFF), 200, 6);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 40, 6);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 90, 6);

    // Quality reaches the coder: a noisy picture grows with it.
    Bitmap noisy(64, 64, 24);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            noisy.SetPixelColor(x, y, Pattern(x, y) * 2654435761u & 0xFFFFFF);
    // At quality 95 the data must be more than twice the size it is at quality 10.
    EXPECT_LT(platform::JpegPicture::FromBitmap(noisy, 10).Data().size() * 2,
              platform::JpegPicture::FromBitmap(noisy, 95).Data().size());

    // Data that libjpeg rejects comes back as an error, never as a jump out of the program.
    const std::string& good = jpeg.Data();
    // A start marker with nothing after it, a good file cut after 40 bytes, a frame header
    // followed by junk, and a quantisation table whose length of 2 is followed by junk.
    const std::vector<std::string> bad = {"\xFF\xD8\xFF", good.substr(0, 40),
                                          "\xFF\xD8\xFF\xC0garbage",
                                          std::string("\xFF\xD8\xFF\xDB\x00\x02", 6) + "zzzz"};
    for (const std::string& data : bad)
        EXPECT_THROW(platform::JpegPicture::FromData(data), EImageError);
    EXPECT_THROW(platform::JpegPicture::FromData("not a jpeg"), EImageError);
}

TEST(BitmapTest, PngKeepsColourAndAlpha) {
    std::string rgba;
    for (int i = 0; i < 6; ++i)
        rgba += std::string{char(10 * i), char(200 - i), char(i), char(i * 50)};
    const std::string png = imagefixture::PngFile(3, 2, rgba);
    ASSERT_FALSE(png.empty());
    const Bitmap b = platform::ReadPng(Bytes(png));
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_TRUE(b.HasAlpha());
    EXPECT_TRUE(b.Translucent());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b.PixelColor(i % 3, i / 3),
                  platform::ColorRef(uint8_t(10 * i), uint8_t(200 - i), uint8_t(i)));
        EXPECT_EQ(b.Alpha(i % 3, i / 3), i * 50);
    }
    // A file cut in half and a bare PNG signature followed by junk must both throw rather than
    // return a partial picture.
    EXPECT_THROW(platform::ReadPng(Bytes(png.substr(0, png.size() / 2))), EImageError);
    EXPECT_THROW(platform::ReadPng(Bytes(std::string("\x89PNG\r\n\x1A\n", 8) + "junk")),
                 EImageError);
}
