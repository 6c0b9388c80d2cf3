// The bitmap records of a metafile replayed into a PDF, judged from outside: pdftoppm
// renders the page at one pixel per metafile pixel, pdfimages names the filters, qpdf
// checks the file.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EmfBitmapRecords.h"
#include "metafile/replay/PageCanvas.h"
#include "platform/BinaryReader.h"
#include "platform/JpegPicture.h"

using namespace emfbitmap;
using emftest::I;
using imagefixture::BmpLayout;

namespace {

// Pixel values: a palette index up to 8 bits, else 0x00RRGGBB as the DIB stores it.
uint32_t Checker(int32_t x, int32_t y) { return uint32_t((x + y) % 2); }
uint32_t Ramp(int32_t x, int32_t y) { return uint32_t(x + 3 * y); }
uint32_t Colours(int32_t x, int32_t y) {
    static const uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                        0xFF00FF, 0x202020, 0xC08040, 0x4080C0};
    return kColours[(x + 3 * y) % 9];
}

struct DepthCase {
    const char* name;
    BmpLayout layout;
    bool jpeg;
    const char* encoding;  // as pdfimages lists it
    int tolerance;
};

TEST(EmfBitmap, EveryDepthAndPaletteRendersItsColoursWithItsFilter) {
    const std::vector<platform::RGBQuad> blackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const std::vector<platform::RGBQuad> whiteBlack = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    const std::vector<DepthCase> cases = {
        {"1-bit", {3, 3, 1, blackWhite, false, Checker}, false, "ccitt", 0},
        {"1-bit white first", {3, 3, 1, whiteBlack, false, Checker}, false, "ccitt", 0},
        // One bit per pixel stays a fax image when colour pictures go as JPEG.
        {"1-bit jpeg setting", {3, 3, 1, blackWhite, true, Checker}, true, "ccitt", 0},
        {"4-bit", {3, 3, 4, imagefixture::Rainbow(16), false, Ramp}, false, "image", 2},
        // Indexes past a short table are black.
        {"4-bit short table", {3, 3, 4, imagefixture::Rainbow(5), false, Ramp}, false, "image", 2},
        {"8-bit", {3, 3, 8, imagefixture::Rainbow(256), false, Ramp}, false, "image", 2},
        // The header announces 256 colours (biClrUsed 0) and the record holds five.
        {"8-bit table cut short",
         {3, 3, 8, imagefixture::Rainbow(5), false, Ramp, 0, 0},
         false,
         "image",
         2},
        {"8-bit top-down", {3, 3, 8, imagefixture::Rainbow(9), true, Ramp}, false, "image", 2},
        {"16-bit",
         {3, 3, 16, {}, false, [](int32_t x, int32_t y) { return 0x7C00u >> (5 * ((x + y) % 3)); }},
         false,
         "image",
         2},
        {"24-bit", {3, 3, 24, {}, false, Colours}, false, "image", 2},
        // A colour table with a 24-bit picture is only a hint for palette devices.
        {"24-bit with table",
         {3, 3, 24, imagefixture::Rainbow(4), false, Colours},
         false,
         "image",
         2},
        {"32-bit", {3, 3, 32, {}, false, Colours}, false, "image", 2},
        // One colour throughout: the coder's subsampling smears neighbouring colours.
        {"24-bit jpeg",
         {3, 3, 24, {}, false, [](int32_t, int32_t) { return 0xC08040u; }},
         true,
         "jpeg",
         12},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmi = imagefixture::DibInfo(c.layout),
                          bits = imagefixture::DibBits(c.layout);
        EmfBuilder b;
        b.Raw(StretchRecord(bmi, bits, 3, 3, 10, 20, 8));
        const Replayed r = Replay(b, c.jpeg);
        EXPECT_TRUE(r.stats.Damaged.empty());
        EXPECT_EQ(r.Encodings(), std::vector<std::string>{c.encoding});
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                uint32_t want = imagefixture::ExpectedRGB(c.layout, x, y);
                if (c.layout.Depth == 16) {
                    const uint32_t v = c.layout.Pixel(x, y);  // 5-5-5 widened
                    want = ((v >> 10 & 31) * 255 / 31) << 16 | ((v >> 5 & 31) * 255 / 31) << 8 |
                           (v & 31) * 255 / 31;
                }
                const uint32_t got = r.At(10 + 8 * x + 4, 20 + 8 * y + 4);
                EXPECT_TRUE(Near(got, want, c.tolerance))
                    << "pixel " << x << "," << y << ": " << std::hex << got << " for " << want;
            }
        // Around the picture the page stays white.
        EXPECT_EQ(r.At(9, 19), 0xFFFFFFu);
        EXPECT_EQ(r.At(36, 46), 0xFFFFFFu);
    }
}

// A colour of its own for every pixel of a picture up to 4 x 4, 0x00RRGGBB.
uint32_t Unique(int32_t x, int32_t y) {
    return uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8 | 0x80;
}

struct PlacementCase {
    const char* name;
    bool topDown;
    PixelRect src;
    int32_t cells;                                    // shown cells across and down
    std::function<std::pair<int, int>(int, int)> of;  // the picture pixel a cell shows
};

TEST(EmfBitmap, SourceRectanglesCountFromTheDibsOwnOriginAndNegativeSizesMirror) {
    using Cell = std::pair<int, int>;
    const std::vector<PlacementCase> cases = {
        {"whole bottom-up",
         false,
         {0, 0, 4, 4},
         4,
         [](int x, int y) {
             return Cell{x, y};
         }},
        {"whole top-down",
         true,
         {0, 0, 4, 4},
         4,
         [](int x, int y) {
             return Cell{x, y};
         }},
        // The lower-left quarter of a bottom-up DIB, the upper-left one of a top-down DIB.
        {"corner bottom-up",
         false,
         {0, 0, 2, 2},
         2,
         [](int x, int y) {
             return Cell{x, y + 2};
         }},
        {"corner top-down",
         true,
         {0, 0, 2, 2},
         2,
         [](int x, int y) {
             return Cell{x, y};
         }},
        {"offset bottom-up",
         false,
         {1, 2, 2, 2},
         2,
         [](int x, int y) {
             return Cell{x + 1, y};
         }},
        {"mirrored across",
         false,
         {4, 0, -4, 4},
         4,
         [](int x, int y) {
             return Cell{3 - x, y};
         }},
        {"mirrored down",
         true,
         {0, 4, 4, -4},
         4,
         [](int x, int y) {
             return Cell{x, 3 - y};
         }},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BmpLayout layout{4, 4, 24, {}, c.topDown, Unique};
        EmfBuilder b;
        b.bounds = {0, 0, 199, 199};
        b.Raw(StretchRecord(imagefixture::DibInfo(layout), imagefixture::DibBits(layout), c.cells,
                            c.cells, 10, 10, 8, c.src));
        const Replayed r = Replay(b);
        EXPECT_TRUE(r.stats.Damaged.empty());
        for (int y = 0; y < c.cells; ++y)
            for (int x = 0; x < c.cells; ++x) {
                const auto [px, py] = c.of(x, y);
                EXPECT_TRUE(Near(r.At(14 + 8 * x, 14 + 8 * y), Unique(px, py), 2))
                    << "cell " << x << "," << y << ": " << std::hex << r.At(14 + 8 * x, 14 + 8 * y);
            }
    }
}

TEST(EmfBitmap, PaletteIndexTablesTakeTheDefaultPalettesColours) {
    std::string bmi = imagefixture::DibInfo({3, 1, 8, {{}, {}, {}}, false, nullptr});
    bmi.resize(40);
    for (int index : {13, 14, 16, 0}) platform::PutU16LE(bmi, uint16_t(index));  // red, lime, blue
    const std::string bits = {0, 1, 2, 0};
    EmfBuilder b;
    b.Raw(StretchRecord(bmi, bits, 3, 1, 10, 10, 8, {}, DIB_PAL_COLORS));
    const Replayed r = Replay(b);
    EXPECT_TRUE(r.stats.Damaged.empty());
    EXPECT_EQ(r.At(14, 14), 0xFF0000u);
    EXPECT_EQ(r.At(22, 14), 0x00FF00u);
    EXPECT_EQ(r.At(30, 14), 0x0000FFu);
}

// A 2 x 2 picture of one colour as the records carry it.
const BmpLayout kSolid{2, 2, 24, {}, false, [](int32_t, int32_t) { return 0x3366CCu; }};
constexpr uint32_t kSolidInverted = 0xCC9933;

// Recorders that leave a record's bounds empty: the picture goes at the destination
// point with the destination size. A negative height mirrors it upwards from the point,
// as the system draws it; a size of nothing draws nothing.
TEST(EmfBitmap, StretchDIBitsWithoutBoundsPlacesByTheDestination) {
    const struct {
        const char* name;
        int32_t width, height;
        int images;
        int probeY;  // a row inside the picture when one is drawn
    } cases[] = {{"positive size", 24, 24, 1, 20},
                 {"negative height", 24, -24, 1, 4},
                 {"no width", 0, 24, 0, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfStretchDib d;
        d.bounds = {0, 0, -1, -1};
        d.xDest = 10, d.yDest = 10, d.cxDest = c.width, d.cyDest = c.height;
        d.cxSrc = d.cySrc = 2;
        const std::string bmi = imagefixture::DibInfo(kSolid), bits = imagefixture::DibBits(kSolid);
        d.bmi = imagefixture::Bytes(bmi);
        d.bits = imagefixture::Bytes(bits);
        EmfBuilder b;
        b.Raw(Str(EncodeEmfStretchDIBits(d)));
        const Replayed r = Replay(b);
        EXPECT_TRUE(r.stats.Damaged.empty());
        EXPECT_EQ(r.images, c.images);
        const uint32_t want = c.images ? 0x3366CC : 0xFFFFFF;
        EXPECT_TRUE(Near(r.At(20, c.probeY), want, 2)) << std::hex << r.At(20, c.probeY);
        // Nothing beside the picture, nor on the far side of the point from it.
        EXPECT_EQ(r.At(37, 20), 0xFFFFFFu);
        if (c.height < 0) {
            EXPECT_EQ(r.At(20, 20), 0xFFFFFFu);
        }
    }
}

// The other bitmap records from the same recorders: left at their empty bounds they drew
// nothing at all.
TEST(EmfBitmap, BlitRecordsWithoutBoundsPlaceByTheDestination) {
    const BmpLayout solid{24, 24, 24, {}, false, [](int32_t, int32_t) { return 0x3366CCu; }};
    const struct {
        const char* name;
        uint32_t type, rop;
    } cases[] = {{"bit block", EMR_BITBLT, SRCCOPY},
                 {"stretched", EMR_STRETCHBLT, SRCCOPY},
                 {"masked", EMR_MASKBLT, SRCCOPY},
                 {"transparent", EMR_TRANSPARENTBLT, 0xFFFFFF},
                 {"alpha blended", EMR_ALPHABLEND, 0x00FF0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlitRecord blit;
        blit.type = c.type;
        blit.bounds = {0, 0, -1, -1};
        blit.x = 10, blit.y = 10, blit.width = 24, blit.height = 24;
        blit.rop = c.rop;
        blit.srcWidth = blit.srcHeight = 24;
        blit.bmi = imagefixture::DibInfo(solid);
        blit.bits = imagefixture::DibBits(solid);
        EmfBuilder b;
        b.Raw(Encode(blit));
        const Replayed r = Replay(b);
        EXPECT_TRUE(r.stats.Damaged.empty());
        EXPECT_EQ(r.images, 1);
        for (const auto& [x, y] : {std::pair{11, 11}, std::pair{20, 20}, std::pair{32, 32}})
            EXPECT_TRUE(Near(r.At(x, y), 0x3366CC, 2))
                << x << "," << y << std::hex << " " << r.At(x, y);
        for (const auto& [x, y] : {std::pair{8, 20}, std::pair{36, 20}, std::pair{20, 36}})
            EXPECT_EQ(r.At(x, y), 0xFFFFFFu) << x << "," << y;
    }
}

struct BlitCase {
    const char* name;
    uint32_t type;
    uint32_t rop;
    bool source;
    uint32_t colour;  // at the middle of the destination; 0xFFFFFFFF for nothing drawn
    int images;
};

TEST(EmfBitmap, BlitRecordsApplyTheirRasterOperationsToAFreshWhiteBitmap) {
    constexpr uint32_t kNothing = 0xFFFFFFFF, kWhite = 0xFFFFFF, kRed = 0xFF0000, kSrc = 0x3366CC;
    const std::vector<BlitCase> cases = {
        {"copy", EMR_BITBLT, SRCCOPY, true, kSrc, 1},
        {"not-source copy", EMR_BITBLT, NOTSRCCOPY, true, kSolidInverted, 1},
        {"source and", EMR_BITBLT, SRCAND, true, kSrc, 1},
        {"source paint", EMR_BITBLT, SRCPAINT, true, kWhite, 1},
        {"source invert", EMR_BITBLT, SRCINVERT, true, kSolidInverted, 1},
        {"source erase", EMR_BITBLT, SRCERASE, true, 0, 1},
        {"not-source erase", EMR_BITBLT, NOTSRCERASE, true, 0, 1},
        {"merge copy", EMR_BITBLT, MERGECOPY, true, kSrc, 1},
        {"merge paint", EMR_BITBLT, MERGEPAINT, true, kWhite, 1},
        {"pattern copy", EMR_BITBLT, PATCOPY, true, kWhite, 1},
        {"pattern invert", EMR_BITBLT, PATINVERT, true, 0, 1},
        {"pattern paint", EMR_BITBLT, PATPAINT, true, kWhite, 1},
        // The page beneath inverted: white paper turns black.
        {"destination invert", EMR_BITBLT, DSTINVERT, false, 0, 0},
        {"stretch destination invert", EMR_STRETCHBLT, DSTINVERT, false, 0, 0},
        {"blackness", EMR_BITBLT, BLACKNESS, true, 0, 1},
        {"whiteness", EMR_BITBLT, WHITENESS, true, kWhite, 1},
        // Operations outside the replayed list draw nothing at all.
        {"destination as it is", EMR_BITBLT, 0x00AA0029, true, kNothing, 0},
        {"source and not destination, unlisted", EMR_BITBLT, 0x00220326, true, kNothing, 0},
        // Without a source bitmap the brush paints the rectangle, whatever the operation.
        {"pattern copy, no source", EMR_BITBLT, PATCOPY, false, kRed, 0},
        {"blackness, no source", EMR_BITBLT, BLACKNESS, false, kRed, 0},
        {"unlisted, no source", EMR_BITBLT, 0x00AA0029, false, kNothing, 0},
        {"stretch copy", EMR_STRETCHBLT, SRCCOPY, true, kSrc, 1},
        {"stretch not-source copy", EMR_STRETCHBLT, NOTSRCCOPY, true, kSolidInverted, 1},
        // The current fill colour: the brush selected before.
        {"stretch, no source", EMR_STRETCHBLT, SRCCOPY, false, kRed, 0},
        // The transparent colour is not replayed: a plain copy.
        {"transparent", EMR_TRANSPARENTBLT, 0x3366CC, true, kSrc, 1},
        {"mask copy", EMR_MASKBLT, SRCCOPY, true, kSrc, 1},
        // The foreground operation of a four-way code.
        {"mask, four-way", EMR_MASKBLT, 0xAACC0020, true, kSrc, 1},
        {"mask, no source", EMR_MASKBLT, SRCCOPY, false, kNothing, 0},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b;
        b.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000FF, 0});
        b.Record(EMR_SELECTOBJECT, {1});
        BlitRecord blit;
        blit.type = c.type;
        blit.bounds = {10, 10, 41, 41};
        blit.x = 10, blit.y = 10, blit.width = 32, blit.height = 32;
        blit.rop = c.rop;
        blit.srcWidth = blit.srcHeight = 2;
        if (c.source) {
            blit.width = blit.height = 2;  // the bounds stretch it
            blit.bmi = imagefixture::DibInfo(kSolid);
            blit.bits = imagefixture::DibBits(kSolid);
        }
        b.Raw(Encode(blit));
        const Replayed r = Replay(b);
        EXPECT_TRUE(r.stats.Damaged.empty());
        EXPECT_TRUE(r.stats.Unsupported.empty());
        EXPECT_EQ(r.images, c.images);
        if (c.colour == kNothing) {
            EXPECT_EQ(r.At(26, 26), kWhite);
            EXPECT_EQ(r.content, std::vector<std::string>{"1 0 0 rg"});  // the brush only
        } else {
            EXPECT_TRUE(Near(r.At(26, 26), c.colour, 2)) << std::hex << r.At(26, 26);
        }
        EXPECT_EQ(r.At(45, 26), kWhite);
    }
}

TEST(EmfBitmap, AlphaBlendComposesOverWhiteAndFillsWithoutASource) {
    struct Case {
        const char* name;
        BmpLayout layout;
        uint32_t blend;  // operation, flags, constant alpha, format from the low byte
        int32_t srcSize;
        uint32_t colour;
    };
    const std::vector<Case> cases = {
        // Premultiplied red at half alpha.
        {"source alpha",
         {2, 2, 32, {}, false, [](int32_t, int32_t) { return 0x80800000u; }},
         0x01FF0000,
         2,
         0xFF7F7F},
        {"constant alpha",
         {2, 2, 24, {}, false, [](int32_t, int32_t) { return 0x0000FFu; }},
         0x00800000,
         2,
         0x7F7FFF},
        // No source size: the destination takes the current fill colour, black.
        {"empty source",
         {2, 2, 24, {}, false, [](int32_t, int32_t) { return 0x0000FFu; }},
         0x00FF0000,
         0,
         0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlitRecord blit;
        blit.type = EMR_ALPHABLEND;
        blit.bounds = {10, 10, 42, 42};
        blit.x = 10, blit.y = 10, blit.width = 32, blit.height = 32;
        blit.rop = c.blend;
        blit.srcWidth = blit.srcHeight = c.srcSize;
        blit.bmi = imagefixture::DibInfo(c.layout);
        blit.bits = imagefixture::DibBits(c.layout);
        EmfBuilder b;
        b.Raw(Encode(blit));
        const Replayed r = Replay(b);
        EXPECT_TRUE(r.stats.Damaged.empty());
        EXPECT_TRUE(Near(r.At(26, 26), c.colour, 2)) << std::hex << r.At(26, 26);
        // The bounds without the extra pixel of the other records.
        EXPECT_TRUE(Near(r.At(41, 26), c.colour, 2)) << std::hex << r.At(41, 26);
        EXPECT_EQ(r.At(43, 26), 0xFFFFFFu);
    }
}

TEST(EmfBitmap, SetDIBitsToDeviceDrawsTheBandOfScanLinesItCarries) {
    const BmpLayout full{3, 4, 24, {}, false, Unique};
    // Scan lines 1 and 2 from the bottom: rows 2 and 1 from the top.
    const BmpLayout band{3,  2,     24,
                         {}, false, [](int32_t x, int32_t y) { return Unique(x, y + 1); }};
    EmfBuilder b;
    b.bounds = {0, 0, 199, 199};
    // Eight device pixels per logical unit, so that each pixel is a block of 8 x 8.
    b.Record(EMR_SETMAPMODE, {8});
    b.Record(EMR_SETWINDOWEXTEX, {1, 1});
    b.Record(EMR_SETVIEWPORTEXTEX, {8, 8});
    b.Raw(EncodeSetDIBits({10, 10, 33, 41}, 0, 0, 0, 0, 3, 4, 1, 2, imagefixture::DibInfo(full),
                          imagefixture::DibBits(band)));
    const Replayed r = Replay(b);
    EXPECT_TRUE(r.stats.Damaged.empty());
    EXPECT_EQ(r.images, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint32_t want = y == 1 || y == 2 ? Unique(x, y) : 0xFFFFFF;
            EXPECT_TRUE(Near(r.At(14 + 8 * x, 14 + 8 * y), want, 2))
                << x << "," << y << ": " << std::hex << r.At(14 + 8 * x, 14 + 8 * y);
        }
}

// A record changed after encoding: the 32-bit field at `at` set to `value`.
std::string Patched(std::string record, size_t at, uint32_t value) {
    std::string v;
    platform::PutU32LE(v, value);
    record.replace(at, 4, v);
    return record;
}

TEST(EmfBitmap, DamagedBitmapRecordsAreCountedAndTheNextOneStillDraws) {
    const std::string bmi = imagefixture::DibInfo(kSolid), bits = imagefixture::DibBits(kSolid);
    const std::string good = StretchRecord(bmi, bits, 2, 2, 10, 10, 8);
    BlitRecord huge;
    huge.bounds = {0, 0, 9, 9};
    huge.width = huge.height = 70000;  // a destination bitmap beyond any limit
    huge.bmi = bmi, huge.bits = bits;
    std::string rle = bmi;
    rle[16] = 1;  // BI_RLE8 at 24 bits per pixel
    const std::string rle8 =
        imagefixture::DibInfo({2, 2, 8, imagefixture::Rainbow(2), false, nullptr, 1});
    const std::string png = imagefixture::DibInfo({2, 2, 0, {}, false, nullptr, 5});
    const struct {
        const char* name;
        uint32_t type;
        std::string record;
    } cases[] = {
        {"bits past the end", EMR_STRETCHDIBITS, Patched(good, 60, 4000)},
        {"header past the end", EMR_STRETCHDIBITS, Patched(good, 48, 0xFFFFFFF0)},
        {"header size", EMR_STRETCHDIBITS, Patched(good, 80, 7)},
        {"absurd size", EMR_STRETCHDIBITS, Patched(Patched(good, 84, 100000), 88, 100000)},
        {"rows cut short", EMR_STRETCHDIBITS, Patched(Patched(good, 84, 40), 88, 40)},
        {"run-length code at 24 bits", EMR_STRETCHDIBITS,
         StretchRecord(rle, bits, 2, 2, 10, 10, 8)},
        {"run-length code cut short", EMR_STRETCHDIBITS,
         StretchRecord(rle8, std::string("\0\x05\x01", 3), 2, 2, 10, 10, 8)},
        {"PNG that is not a PNG", EMR_STRETCHDIBITS, StretchRecord(png, bits, 2, 2, 10, 10, 8)},
        {"short fixed part", EMR_STRETCHDIBITS, good.substr(0, 8) + std::string(32, '\0')},
        {"huge destination", EMR_BITBLT, Encode(huge)},
        {"scan lines beyond the bits", EMR_SETDIBITSTODEVICE,
         EncodeSetDIBits({0, 0, 1, 1}, 0, 0, 0, 0, 2, 2, 0, 90000, bmi, bits)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = c.record;
        if (c.type == EMR_STRETCHDIBITS && c.record.size() == 40) damaged = Patched(damaged, 4, 40);
        EmfBuilder b;
        b.Raw(damaged).Raw(good);
        const Replayed r = Replay(b);
        EXPECT_EQ(r.stats.Damaged, (std::map<uint32_t, size_t>{{c.type, 1}}));
        EXPECT_EQ(r.images, 1);
        EXPECT_TRUE(Near(r.At(14, 14), 0x3366CC, 2)) << std::hex << r.At(14, 14);
    }
}

// The whole path a program's drawing takes: a bitmap drawn on a page's canvas is an image
// of the PDF once the canvas closes.
TEST(EmfBitmap, ABitmapDrawnOnAPagesCanvasBecomesAnImage) {
    const std::string bmi = imagefixture::DibInfo(kSolid), bits = imagefixture::DibBits(kSolid);
    TPDFDocument doc;
    doc.SetResolution(72);
    const std::string pdf = GenerateInMemory(doc, [&](TPDFDocument& d) {
        TPDFPage& page = *d.CurrentPage();
        // One inch from the corner, one inch square: the canvas counts 96 pixels to the inch.
        ASSERT_TRUE(PageCanvas(page).StretchDIBits({96, 96, 96, 96}, imagefixture::Bytes(bmi),
                                                   imagefixture::Bytes(bits)));
        page.CloseUnderlay();
        EXPECT_EQ(d.Images().Count(), 1);
    });
    const auto dir = testutil::TempDir("emfbitmap-canvas");
    testutil::WriteFile(dir / "c.pdf", pdf);
    EXPECT_EQ(testutil::QpdfProblems(dir / "c.pdf"), "");
    const auto run = testutil::Run(
        {"pdftoppm", "-r", "96", "-singlefile", (dir / "c.pdf").string(), (dir / "c").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string ppm = testutil::ReadFile(dir / "c.ppm");
    EXPECT_TRUE(Near(RGB(testutil::PpmPixel(ppm, 144, 144)), 0x3366CC, 2));
    EXPECT_TRUE(Near(RGB(testutil::PpmPixel(ppm, 100, 188)), 0x3366CC, 2));
    EXPECT_EQ(RGB(testutil::PpmPixel(ppm, 200, 144)), 0xFFFFFFu);
    EXPECT_EQ(RGB(testutil::PpmPixel(ppm, 144, 90)), 0xFFFFFFu);
}

}  // namespace

// Operations that read the destination, over a red page: the two-pass transparent picture
// (a mask ANDed, then the picture XORed or ORed into the hole) shows the picture on the
// red, not an inverted picture on black; the glyph operation paints the brush through the
// white of a monochrome source and leaves the rest. Both MuPDF and poppler are asked.
TEST(EmfBitmap, OperationsThatReadTheDestinationShowWhatIsBeneath) {
    constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
    // Left column of the 2 x 1 sources is the picture's, the right one is outside it.
    const auto layout = [](int depth, uint32_t left, uint32_t right) {
        BmpLayout m;
        m.Width = 2;
        m.Depth = depth;
        if (depth == 1) m.Palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        m.Pixel = [=](int32_t x, int32_t) { return x == 0 ? left : right; };
        return m;
    };
    const auto mono = [&](uint32_t left, uint32_t right) { return layout(1, left, right); };
    const auto colour = [&](uint32_t left, uint32_t right) { return layout(24, left, right); };
    const auto blit = [](uint32_t type, uint32_t rop, const BmpLayout& source) {
        BlitRecord r;
        r.type = type;
        r.bounds = {10, 10, 49, 29};
        r.x = 10, r.y = 10, r.width = 2, r.height = 1;
        r.srcWidth = 2, r.srcHeight = 1;
        r.rop = rop;
        r.bmi = imagefixture::DibInfo(source);
        r.bits = imagefixture::DibBits(source);
        return Encode(r);
    };
    const auto masked = [&](uint32_t rop) {
        BlitRecord r;
        r.type = EMR_MASKBLT;
        r.bounds = {10, 10, 49, 29};
        r.x = 10, r.y = 10, r.width = 2, r.height = 1;
        r.rop = rop;
        r.bmi = imagefixture::DibInfo(colour(kBlue, kBlue));
        r.bits = imagefixture::DibBits(colour(kBlue, kBlue));
        r.maskBmi = imagefixture::DibInfo(mono(1, 0));
        r.maskBits = imagefixture::DibBits(mono(1, 0));
        return Encode(r);
    };
    // DSTINVERT over the columns from x = 10 + left to 10 + right, with no source.
    const auto invert = [](int32_t left, int32_t right) {
        BlitRecord r;
        r.type = EMR_BITBLT;
        r.bounds = {10 + left, 10, 9 + right, 29};
        r.x = 10 + left, r.y = 10, r.width = right - left, r.height = 20;
        r.rop = DSTINVERT;
        return Encode(r);
    };
    struct Case {
        const char* name;
        std::vector<std::string> records;
        uint32_t picture, outside;  // the colours left and right of the middle
    };
    const Case cases[] = {
        {"mask and, picture xor",
         {blit(EMR_STRETCHBLT, SRCAND, mono(0, 1)),
          blit(EMR_STRETCHBLT, SRCINVERT, colour(kBlue, 0))},
         kBlue,
         kRed},
        {"inverse mask or, picture and",
         {blit(EMR_BITBLT, SRCPAINT, mono(1, 0)),
          blit(EMR_BITBLT, SRCAND, colour(kBlue, 0xFFFFFF))},
         kBlue,
         kRed},
        {"glyph through the brush", {blit(EMR_STRETCHBLT, 0x00E20746, mono(1, 0))}, kGreen, kRed},
        // The mask's white shows the source, its black the background operation: the
        // page as it is (0xAA), or the source inverted (0x33, NOTSRCCOPY).
        {"mask, destination kept where black", {masked(0xAACC0020)}, kBlue, kRed},
        {"mask, two operations", {masked(0x33CC0020)}, kBlue, kBlue ^ 0xFFFFFF},
        {"destination inverted", {invert(0, 40)}, kRed ^ 0xFFFFFF, kRed ^ 0xFFFFFF},
        {"destination inverted twice", {invert(0, 40), invert(0, 20)}, kRed, kRed ^ 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b;
        // The red page beneath, then a green brush for the glyph.
        b.Record(EMR_CREATEBRUSHINDIRECT, {1, 0, 0x0000FF, 0});
        b.Record(EMR_SELECTOBJECT, {1});
        BlitRecord fill;
        fill.bounds = {0, 0, 59, 39};
        fill.width = 60, fill.height = 40, fill.rop = PATCOPY;
        b.Raw(Encode(fill));
        b.Record(EMR_CREATEBRUSHINDIRECT, {2, 0, 0x00FF00, 0});
        b.Record(EMR_SELECTOBJECT, {2});
        for (const std::string& r : c.records) b.Raw(r);
        const Replayed r = Replay(b);
        EXPECT_TRUE(r.stats.Unsupported.empty());
        EXPECT_TRUE(Near(r.At(20, 20), c.picture, 2)) << std::hex << r.At(20, 20);
        EXPECT_TRUE(Near(r.At(40, 20), c.outside, 2)) << std::hex << r.At(40, 20);
        EXPECT_EQ(r.At(5, 5), kRed);
        const auto mu = testutil::Run({"mutool", "draw", "-q", "-r", "96", "-o",
                                       (r.dir / "mu.ppm").string(), (r.dir / "b.pdf").string()});
        ASSERT_EQ(mu.status, 0) << mu.output;
        const std::string ppm = testutil::ReadFile(r.dir / "mu.ppm");
        EXPECT_TRUE(Near(RGB(testutil::PpmPixel(ppm, 20, 20)), c.picture, 2));
        EXPECT_TRUE(Near(RGB(testutil::PpmPixel(ppm, 40, 20)), c.outside, 2));
    }
}
