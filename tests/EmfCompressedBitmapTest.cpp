// Run-length, JPEG and PNG bits inside the DIBs of metafile bitmap records, replayed into
// a PDF and judged from outside: pdftoppm renders the page, pdfimages names the filters.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "EmfBitmapRecords.h"
#include "platform/JpegPicture.h"

using namespace emfbitmap;
using emftest::I;
using imagefixture::BmpLayout;

namespace {

// The colour of an index of a 16-colour rainbow palette, 0x00RRGGBB.
uint32_t RainbowRGB(int index) {
    const platform::RGBQuad q = imagefixture::Rainbow(16)[size_t(index)];
    return uint32_t(q.Red) << 16 | uint32_t(q.Green) << 8 | q.Blue;
}

std::string Chars(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Run-length codes and JPEG or PNG files inside the DIB draw as any other bitmap does. A
// JPEG copied whole goes into the document as it is; a part of one is decoded.
TEST(EmfBitmap, CompressedDibsDrawAsAnyOtherBitmap) {
    // 4 x 3, scan lines from the bottom: 5557 / 2222 / 99aa, and 1234 / 6789 / 0000.
    const std::string rle8 = Chars({3, 5, 1, 7, 0, 0, 4, 2, 0, 0, 2, 9, 2, 10, 0, 1});
    const std::string rle4 = Chars({0, 4, 0x12, 0x34, 0, 0, 0, 3, 0x67, 0x80, 1, 0x99, 0, 1});
    const auto indexes = [](std::vector<std::string> rows) {
        return [rows](int x, int y) {
            const char d = rows[size_t(y)][size_t(x)];
            return RainbowRGB(d <= '9' ? d - '0' : d - 'a' + 10);
        };
    };
    // A PNG with a transparent pixel at the lower right, which leaves the page white.
    const std::string rgba = Chars({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0});
    Bitmap solid(8, 8, 24);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) solid.SetPixelColor(x, y, ColorRef(0xC0, 0x80, 0x40));
    const std::string jpeg = JpegPicture::FromBitmap(solid, 95).Data();
    const auto info = [](int32_t w, int32_t h, int depth, uint32_t compression) {
        BmpLayout s{w, h, depth, {}, false, nullptr, compression};
        if (depth > 0) s.Palette = imagefixture::Rainbow(16);
        return imagefixture::DibInfo(s);
    };
    const struct {
        const char* name;
        std::string bmi, bits;
        int32_t size;  // of the square drawn
        PixelRect src;
        std::function<uint32_t(int, int)> colour;
        std::vector<std::string> encodings;
        int tolerance;
    } cases[] = {
        {"eight-bit run-length code",
         info(4, 3, 8, 1),
         rle8,
         3,
         {0, 0, 3, 3},
         indexes({"99a", "222", "555"}),
         {"image"},
         2},
        {"four-bit run-length code",
         info(4, 3, 4, 2),
         rle4,
         3,
         {0, 0, 3, 3},
         indexes({"000", "678", "123"}),
         {"image"},
         2},
        {"PNG",
         info(2, -2, 0, 5),
         imagefixture::PngFile(2, 2, rgba),
         2,
         {0, 0, 2, 2},
         [](int x, int y) {
             return std::array<uint32_t, 4>{0xFF0000, 0x00FF00, 0x0000FF,
                                            0xFFFFFF}[size_t(2 * y + x)];
         },
         {"image", "image"},
         2},
        {"whole JPEG",
         info(8, 8, 0, 4),
         jpeg,
         8,
         {0, 0, 8, 8},
         [](int, int) { return 0xC08040u; },
         {"jpeg"},
         6},
        {"part of a JPEG",
         info(8, 8, 0, 4),
         jpeg,
         4,
         {2, 2, 4, 4},
         [](int, int) { return 0xC08040u; },
         {"image"},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b;
        b.bounds = {0, 0, 199, 199};
        b.Raw(StretchRecord(c.bmi, c.bits, c.size, c.size, 10, 20, 8, c.src));
        const Replayed r = Replay(b);
        EXPECT_TRUE(r.stats.Damaged.empty());
        EXPECT_EQ(r.Encodings(), c.encodings);
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const uint32_t got = r.At(14 + 8 * x, 24 + 8 * y);
                EXPECT_TRUE(Near(got, c.colour(x, y), c.tolerance))
                    << "pixel " << x << "," << y << ": " << std::hex << got;
            }
        EXPECT_EQ(r.At(14 + 8 * c.size, 24), 0xFFFFFFu);
    }

    // SetDIBitsToDevice takes the whole picture of a run-length code.
    EmfBuilder b;
    b.bounds = {0, 0, 199, 199};
    b.Record(EMR_SETMAPMODE, {8});
    b.Record(EMR_SETWINDOWEXTEX, {1, 1});
    b.Record(EMR_SETVIEWPORTEXTEX, {8, 8});
    b.Raw(EncodeSetDIBits({10, 10, 41, 33}, 0, 0, 0, 0, 4, 3, 0, 3, info(4, 3, 8, 1), rle8));
    const Replayed r = Replay(b);
    EXPECT_TRUE(r.stats.Damaged.empty());
    const auto want = indexes({"99aa", "2222", "5557"});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(Near(r.At(14 + 8 * x, 14 + 8 * y), want(x, y), 2))
                << x << "," << y << ": " << std::hex << r.At(14 + 8 * x, 14 + 8 * y);
}

}  // namespace
