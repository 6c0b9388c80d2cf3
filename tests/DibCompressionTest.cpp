// Compressed device-independent bitmaps: the run-length codes BI_RLE8 and BI_RLE4 decoded
// pixel for pixel from codes written by hand, JPEG and PNG files inside a DIB read at their
// own size, and damaged codes refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"

using imagefixture::BmpLayout;
using imagefixture::Bytes;
using platform::Bitmap;
using platform::EImageError;

namespace {

constexpr uint32_t kRle8 = platform::BI_RLE8, kRle4 = platform::BI_RLE4, kJpeg = platform::BI_JPEG,
                   kPng = platform::BI_PNG;

// The BITMAPINFO of a compressed DIB; `depth` 0 for a picture file. A 16-colour palette
// for the run-length codes.
std::string Info(int32_t width, int32_t height, int depth, uint32_t compression,
                 uint32_t sizeImage = 0) {
    BmpLayout s;
    s.Width = width, s.Height = height, s.Depth = depth, s.Compression = compression;
    if (depth > 0 && depth <= 8) s.Palette = imagefixture::Rainbow(16);
    std::string info = imagefixture::DibInfo(s);
    std::string v;
    platform::PutU32LE(v, sizeImage);
    info.replace(20, 4, v);
    return info;
}

std::string Code(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

struct RleCase {
    const char* name;
    uint32_t compression;
    std::vector<std::string> rows;  // the indexes expected, one hex digit a pixel, from the top
    std::string code;
    uint32_t sizeImage = 0;
};

TEST(DibCompression, RunLengthCodesDrawEveryPixelWhereTheCodeSays) {
    const std::vector<RleCase> cases = {
        {"encoded runs",
         kRle8,
         {"99aa", "2222", "5557"},
         Code({3, 5, 1, 7, 0, 0, 4, 2, 0, 0, 2, 9, 2, 10, 0, 1})},
        // Three indexes and a padding byte, which must not be read as a pair.
        {"absolute runs, odd and even",
         kRle8,
         {"ffff", "5678", "1234"},
         Code({0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 4, 5, 6, 7, 8, 0, 0, 4, 15, 0, 1})},
        // Two right and one up from after the first pixel; what is skipped stays index 0.
        {"delta", kRle8, {"0000", "0002", "1000"}, Code({1, 1, 0, 2, 2, 1, 1, 2, 0, 1})},
        {"end of line early",
         kRle8,
         {"6000", "5555", "3300"},
         Code({2, 3, 0, 0, 4, 5, 0, 0, 1, 6, 0, 1})},
        {"end of bitmap early", kRle8, {"0000", "0000", "1111"}, Code({4, 1, 0, 1, 4, 2, 0, 0})},
        // What runs past the end of a line is dropped, never carried to the next one; lines
        // past the top are dropped too.
        {"runs past the line's end and the top",
         kRle8,
         {"6600", "1234", "3333"},
         Code({6, 3, 2, 4, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 2, 6, 0, 0, 4, 7, 0, 1})},
        {"delta past the top", kRle8, {"0000", "0000", "1000"}, Code({1, 1, 0, 2, 0, 5, 3, 2})},
        // The code stops without its end-of-bitmap mark.
        {"no end mark", kRle8, {"0000", "2200", "1111"}, Code({4, 1, 0, 0, 2, 2})},
        // biSizeImage ends the code before the bits do.
        {"biSizeImage", kRle8, {"0000", "0000", "1111"}, Code({4, 1, 0, 0, 4, 2}), 4},
        {"encoded runs alternate nibbles",
         kRle4,
         {"aaaa", "3434", "1212"},
         Code({4, 0x12, 0, 0, 4, 0x34, 0, 0, 4, 0xAA, 0, 1})},
        // Five nibbles take three bytes, padded to four; three take two.
        {"absolute runs, four bits",
         kRle4,
         {"0000", "6789", "1234"},
         Code({0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 3, 0x67, 0x80, 1, 0x99, 0, 1})},
        {"four-bit run past the line's end",
         kRle4,
         {"0000", "0000", "abab"},
         Code({7, 0xAB, 0, 0, 0, 0, 0, 0})},
        {"four-bit delta", kRle4, {"0000", "00cd", "0000"}, Code({0, 2, 2, 1, 2, 0xCD, 0, 1})},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int depth = c.compression == kRle8 ? 8 : 4;
        const std::string info = Info(4, 3, depth, c.compression, c.sizeImage);
        Bitmap b;
        try {
            b = Bitmap::FromDIB(Bytes(info), Bytes(c.code));
        } catch (const EImageError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(b.Width(), 4);
        ASSERT_EQ(b.Height(), 3);
        ASSERT_EQ(b.BitsPerPixel(), depth);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const char digit = c.rows[size_t(y)][size_t(x)];
                const int want = digit <= '9' ? digit - '0' : digit - 'a' + 10;
                EXPECT_EQ(b.PixelIndex(x, y), want) << "pixel " << x << "," << y;
            }
    }
}

TEST(DibCompression, PictureFilesAreReadAtTheirOwnSize) {
    // A PNG of four colours, the last one transparent.
    const std::string rgba = Code({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0});
    const std::string png = imagefixture::PngFile(2, 2, rgba);
    for (const int32_t height : {2, -2, 7}) {  // top-down, and a header that says otherwise
        SCOPED_TRACE(height);
        const Bitmap b = Bitmap::FromDIB(Bytes(Info(2, height, 0, kPng)), Bytes(png));
        ASSERT_EQ(b.Width(), 2);
        ASSERT_EQ(b.Height(), 2);
        EXPECT_TRUE(b.HasAlpha());
        EXPECT_EQ(b.PixelColor(0, 0), platform::ColorRef(255, 0, 0));
        EXPECT_EQ(b.PixelColor(1, 0), platform::ColorRef(0, 255, 0));
        EXPECT_EQ(b.PixelColor(0, 1), platform::ColorRef(0, 0, 255));
        EXPECT_EQ(b.Alpha(0, 1), 255);
        EXPECT_EQ(b.Alpha(1, 1), 0);
    }

    Bitmap solid(16, 8, 24);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) solid.SetPixelColor(x, y, platform::ColorRef(30, 90, 200));
    const std::string jpeg = platform::JpegPicture::FromBitmap(solid, 95).Data();
    // Record padding after the file, cut off by biSizeImage.
    const Bitmap j = Bitmap::FromDIB(Bytes(Info(16, -8, 0, kJpeg, uint32_t(jpeg.size()))),
                                     Bytes(jpeg + std::string(3, '\xEE')));
    ASSERT_EQ(j.Width(), 16);
    ASSERT_EQ(j.Height(), 8);
    const uint32_t c = j.PixelColor(15, 7);
    EXPECT_NEAR(int(c & 0xFF), 30, 4);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 90, 4);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 200, 4);
}

TEST(DibCompression, DamagedCodesAndFilesAreRefusedWithAReason) {
    const std::string png = imagefixture::PngFile(2, 2, std::string(16, '\x7F'));
    const std::string jpeg = platform::JpegPicture::FromBitmap(Bitmap(8, 8, 24), 90).Data();
    const struct {
        const char* name;
        std::string info, bits;
        const char* reason;
    } cases[] = {
        {"absolute run cut short", Info(4, 3, 8, kRle8), Code({0, 5, 1, 2}), "absolute run"},
        {"four-bit absolute run cut short", Info(4, 3, 4, kRle4), Code({0, 5, 0x12, 0x34}),
         "absolute run"},
        {"delta cut short", Info(4, 3, 8, kRle8), Code({1, 1, 0, 2, 1}), "delta"},
        // biSizeImage cuts the absolute run that the bits hold whole.
        {"cut short by biSizeImage", Info(4, 3, 8, kRle8, 4), Code({0, 4, 1, 2, 3, 4}),
         "absolute run"},
        {"eight-bit code at four bits", Info(4, 3, 4, kRle8), Code({0, 1}), "needs 8 bits"},
        {"four-bit code at eight bits", Info(4, 3, 8, kRle4), Code({0, 1}), "needs 4 bits"},
        {"top-down run-length code", Info(4, -3, 8, kRle8), Code({0, 1}), "top-down"},
        {"absurd size", Info(70000, 70000, 8, kRle8), Code({0, 1}), "too large"},
        {"absurd PNG header", Info(-5, 2, 0, kPng), png, "no width"},
        {"a PNG that is not a PNG", Info(2, 2, 0, kPng), jpeg, "not a PNG"},
        {"a JPEG that is not a JPEG", Info(8, 8, 0, kJpeg), png, "not a JPEG"},
        {"PNG cut short", Info(2, 2, 0, kPng), png.substr(0, 30), "PNG picture rejected"},
        {"JPEG cut short", Info(8, 8, 0, kJpeg), jpeg.substr(0, 40), "JPEG picture rejected"},
        {"unknown compression", Info(4, 3, 8, 9), Code({0, 1}), "compression 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Bitmap::FromDIB(Bytes(c.info), Bytes(c.bits));
            ADD_FAILURE() << "accepted";
        } catch (const EImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
