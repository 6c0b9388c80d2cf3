// Pictures are checked before they go into a document and kept within bounds: a damaged
// JPEG is refused with its reason wherever it comes from, a large picture is made smaller
// by averaging, and a huge metafile bitmap is rebuilt within a bounded number of pixels.
#include <gtest/gtest.h>

#include <sstream>

#include "DamagedJpegs.h"
#include "EmfBitmapRecords.h"
#include "metafile/replay/BitmapStretch.h"
#include "platform/BitmapShrink.h"
#include "platform/JpegPicture.h"

using namespace emfbitmap;

namespace {

// EMR_STRETCHDIBITS of the whole of a width x height DIB onto a square of `drawn` units
// at (10, 10), or of its upper-left quarter when `part`.
std::string StretchOnto(const std::string& bmi, const std::string& bits, int32_t width,
                        int32_t height, int32_t drawn, bool part = false) {
    EmfStretchDib d;
    d.bounds = {10, 10, 10 + drawn - 1, 10 + drawn - 1};
    d.xDest = 10, d.yDest = 10, d.cxDest = drawn, d.cyDest = drawn;
    d.xSrc = 0, d.ySrc = part ? height / 2 : 0;
    d.cxSrc = part ? width / 2 : width, d.cySrc = part ? height / 2 : height;
    d.usage = DIB_RGB_COLORS;
    d.bmi = imagefixture::Bytes(bmi);
    d.bits = imagefixture::Bytes(bits);
    return Str(EncodeEmfStretchDIBits(d));
}

std::string JpegInfo(int32_t width, int32_t height, size_t size) {
    imagefixture::BmpLayout s{width, height, 0, {}, false, nullptr, BI_JPEG};
    std::string info = imagefixture::DibInfo(s);
    for (size_t i = 0; i < 4; ++i) info[20 + i] = static_cast<char>(size >> (8 * i));
    return info;
}

// The width and height of each image pdfimages lists.
std::vector<std::pair<int, int>> ImageSizes(const std::filesystem::path& pdf) {
    const auto r = testutil::Run({"pdfimages", "-list", pdf.string()});
    std::vector<std::pair<int, int>> sizes;
    std::istringstream in(r.out);
    std::string line;
    for (int n = 0; std::getline(in, line);)
        if (++n > 2) {
            std::istringstream f(line);
            std::string page, num, type;
            int w = 0, h = 0;
            f >> page >> num >> type >> w >> h;
            sizes.emplace_back(w, h);
        }
    return sizes;
}

}  // namespace

TEST(PictureChecks, DamagedJpegIsRefusedWithItsReason) {
    const std::string sound = imagefixture::SoundJpeg();
    EXPECT_EQ(platform::JpegPicture::FromData(sound).Width(), 64);
    // Stray bytes before a marker, as editors leave them, cost the picture nothing.
    std::string stray = sound;
    stray.insert(imagefixture::MarkerAt(stray, 0xDA), "\x00\x00\x00");
    EXPECT_EQ(platform::JpegPicture::FromData(stray).Width(), 64);
    for (const imagefixture::DamagedJpeg& d : imagefixture::DamagedJpegs()) {
        SCOPED_TRACE(d.Name);
        try {
            platform::JpegPicture::FromData(d.Data);
            ADD_FAILURE() << "accepted";
        } catch (const platform::EImageError& e) {
            EXPECT_NE(std::string(e.what()).find(d.Reason), std::string::npos) << e.what();
        }
        // The same file inside a DIB.
        const std::string info = JpegInfo(64, 48, d.Data.size());
        EXPECT_THROW(
            platform::Bitmap::FromDIB(imagefixture::Bytes(info), imagefixture::Bytes(d.Data)),
            platform::EImageError);
    }
}

// A damaged JPEG in a metafile costs its record: counted as damaged, no image is made, and
// the rest of the page is drawn.
TEST(PictureChecks, DamagedJpegInAMetafileIsSkippedAndCounted) {
    for (const imagefixture::DamagedJpeg& d : imagefixture::DamagedJpegs()) {
        for (const bool part : {false, true}) {
            SCOPED_TRACE(std::string(d.Name) + (part ? ", part of it" : ", whole"));
            EmfBuilder b;
            b.bounds = {0, 0, 199, 199};
            b.Raw(StretchOnto(JpegInfo(64, 48, d.Data.size()), d.Data, 64, 48, 40, part));
            const std::string sound = imagefixture::SoundJpeg();
            b.Raw(StretchOnto(JpegInfo(64, 48, sound.size()), sound, 64, 48, 40, part));
            const Replayed r = Replay(b);
            EXPECT_EQ(r.stats.Damaged.size(), 1u);
            EXPECT_EQ(r.stats.Damaged.count(EMR_STRETCHDIBITS), 1u);
            EXPECT_EQ(r.images, 1);
            EXPECT_EQ(r.Encodings(), std::vector<std::string>{part ? "image" : "jpeg"});
        }
    }
}

// Each result pixel is the mean of what it covers; see-through pixels lend no colour.
TEST(PictureChecks, ShrinkingAverages) {
    platform::Bitmap stripes(6, 2, 24);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x)
            stripes.SetPixelColor(
                x, y, x % 3 == 0 ? platform::ColorRef(255, 0, 0) : platform::ColorRef(0, 0, 90));
    // 6 -> 2: thirds; 6 -> 4: one and a half pixels each.
    const platform::Bitmap thirds = platform::ShrinkBitmap(stripes, 2, 1);
    EXPECT_EQ(thirds.PixelColor(0, 0), platform::ColorRef(85, 0, 60));
    EXPECT_EQ(thirds.PixelColor(1, 0), platform::ColorRef(85, 0, 60));
    const platform::Bitmap halves = platform::ShrinkBitmap(stripes, 4, 2);
    EXPECT_EQ(halves.PixelColor(0, 1), platform::ColorRef(170, 0, 30));  // 1 red, 1/2 blue
    EXPECT_EQ(halves.PixelColor(1, 1), platform::ColorRef(0, 0, 90));    // 1/2 blue, 1 blue
    EXPECT_EQ(halves.PixelColor(2, 1), platform::ColorRef(170, 0, 30));

    platform::Bitmap seeThrough(2, 1, 32);
    seeThrough.SetHasAlpha(true);
    seeThrough.SetPixelColor(0, 0, platform::ColorRef(255, 0, 0));
    seeThrough.SetAlpha(0, 0, 0);
    seeThrough.SetPixelColor(1, 0, platform::ColorRef(0, 0, 200));
    seeThrough.SetAlpha(1, 0, 255);
    const platform::Bitmap one = platform::ShrinkBitmap(seeThrough, 1, 1);
    EXPECT_TRUE(one.HasAlpha());
    EXPECT_EQ(one.PixelColor(0, 0), platform::ColorRef(0, 0, 200));
    EXPECT_EQ(one.Alpha(0, 0), 128);
    EXPECT_THROW(platform::ShrinkBitmap(stripes, 7, 2), platform::EImageError);
}

// A large bitmap is decoded at its own size but rebuilt within the bound, its aspect kept,
// and still shows its picture.
TEST(PictureChecks, HugeMetafileBitmapIsRebuiltWithinTheBound) {
    // Run-length code: the left half colour 1, the right half colour 2, on every row.
    constexpr int32_t kWidth = 4096, kHeight = 2048;
    std::string rle;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; x += 256) {
            const char code = x < kWidth / 2 ? '\x11' : '\x22';
            rle += std::string{'\x80', code, '\x80', code};  // 2 x 128 pixels
        }
        rle += std::string("\0\0", 2);
    }
    rle += std::string("\0\1", 2);
    imagefixture::BmpLayout s{kWidth, kHeight, 4,      imagefixture::Rainbow(16),
                              false,  nullptr, BI_RLE4};
    std::string info = imagefixture::DibInfo(s);
    EmfBuilder b;
    b.bounds = {0, 0, 299, 299};
    b.Raw(StretchOnto(info, rle, kWidth, kHeight, 256));
    const Replayed r = Replay(b);
    EXPECT_TRUE(r.stats.Damaged.empty());
    const auto sizes = ImageSizes(r.dir / "b.pdf");
    ASSERT_EQ(sizes.size(), 1u);
    const auto [w, h] = sizes[0];
    EXPECT_LE(int64_t{w} * h, platform::kMaxRebuiltPixels);
    EXPECT_GT(int64_t{w} * h, platform::kMaxRebuiltPixels * 9 / 10);
    EXPECT_EQ(w, 2 * h);
    // Drawn on a 256 x 256 square from (10, 10): colour 1 left, colour 2 right.
    const auto rgb = [](int i) {
        const platform::RGBQuad q = imagefixture::Rainbow(16)[size_t(i)];
        return uint32_t(q.Red) << 16 | uint32_t(q.Green) << 8 | q.Blue;
    };
    EXPECT_TRUE(Near(r.At(60, 100), rgb(1), 2)) << std::hex << r.At(60, 100);
    EXPECT_TRUE(Near(r.At(200, 200), rgb(2), 2)) << std::hex << r.At(200, 200);
}
