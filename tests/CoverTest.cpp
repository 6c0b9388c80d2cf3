// Book covers: a JPEG or PNG picture alone on the first page, from the command line or a
// profile, judged by pdfimages and by the rendered page.
#include <gtest/gtest.h>

#include "BookCover.h"
#include "ConvertSettings.h"
#include "DamagedJpegs.h"
#include "ImageFixtures.h"
#include "Profiles.h"
#include "TestUtil.h"
#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"

namespace {

const std::string kBook = std::string(FOLIMER_SOURCE_DIR) + "/samples/chinese-sample.txt";

// A portrait picture: orange with a blue band across its middle.
platform::JpegPicture PortraitJpeg() {
    platform::Bitmap b(60, 90, 24);
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 60; ++x)
            b.SetPixelColor(x, y,
                            y >= 40 && y < 50 ? platform::ColorRef(0, 0, 255)
                                              : platform::ColorRef(255, 140, 0));
    return platform::JpegPicture::FromBitmap(b, 92);
}

// A square PNG, opaque red on the left half and fully transparent on the right.
std::string HalfTransparentPng() {
    std::string rgba;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            rgba +=
                x < 20 ? std::string("\xFF\x00\x00\xFF", 4) : std::string("\x00\xFF\x00\x00", 4);
    return imagefixture::PngFile(40, 40, rgba);
}

bool Near(const testutil::Pixel& p, int r, int g, int b, int tolerance = 24) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

std::string RenderFirstPage(const std::filesystem::path& pdf, const std::filesystem::path& dir) {
    const std::string prefix = (dir / "page1").string();
    const testutil::CommandResult r = testutil::Run(
        {"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf.string(), prefix});
    EXPECT_EQ(r.status, 0) << r.output;
    // Kept as PNG too, to be looked at.
    testutil::Run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png",
                   pdf.string(), prefix});
    return testutil::ReadFile(prefix + ".ppm");
}

}  // namespace

TEST(CoverTest, JpegCoverGoesInUnchangedOnAPageOfItsOwn) {
    const auto dir = testutil::TempDir("cover-jpeg");
    const platform::JpegPicture jpeg = PortraitJpeg();
    testutil::WriteFile(dir / "cover.jpg", jpeg.Data());
    const testutil::CommandResult r = testutil::Run(
        {testutil::CliPath().string(), "--cover", "cover.jpg", "--output-dir", "out", kBook},
        {dir, {}});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto pdf = dir / "out/chinese-sample.txt.pdf";
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    const std::string file = testutil::ReadFile(pdf);
    EXPECT_NE(file.find(jpeg.Data()), std::string::npos);
    EXPECT_NE(file.find("/Filter /DCTDecode"), std::string::npos);

    const testutil::CommandResult list = testutil::Run({"pdfimages", "-list", pdf.string()});
    EXPECT_NE(list.out.find("   1     0 image      60    90  rgb     3   8  jpeg"),
              std::string::npos)
        << list.out;
    EXPECT_EQ(
        testutil::Run({"pdfimages", "-list", "-f", "2", "-l", "2", pdf.string()}).out.find("image"),
        std::string::npos);
    // The first page shows no text; the book begins on the second.
    EXPECT_EQ(testutil::NoSpace(
                  testutil::Run({"pdftotext", "-f", "1", "-l", "1", pdf.string(), "-"}).out),
              "");
    EXPECT_NE(testutil::NoSpace(
                  testutil::Run({"pdftotext", "-f", "2", "-l", "2", pdf.string(), "-"}).out),
              "");

    // 600 x 800 page: the picture is scaled by 800 / 90 to 533 x 800, centred across.
    const std::string ppm = RenderFirstPage(pdf, dir);
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 300, 100), 255, 140, 0));
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 300, 400), 0, 0, 255));
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 40, 700), 255, 140, 0));
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 560, 700), 255, 140, 0));
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 20, 400), 255, 255, 255, 0));
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 580, 400), 255, 255, 255, 0));
}

TEST(CoverTest, TransparentPngCoverKeepsItsTransparency) {
    const auto dir = testutil::TempDir("cover-png");
    const std::string png = HalfTransparentPng();
    ASSERT_FALSE(png.empty());
    testutil::WriteFile(dir / "cover.png", png);
    const testutil::CommandResult r =
        testutil::Run({testutil::CliPath().string(), "--cover", (dir / "cover.png").string(),
                       "--output-dir", (dir / "out").string(), kBook});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto pdf = dir / "out/chinese-sample.txt.pdf";
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    EXPECT_EQ(testutil::ReadFile(pdf).rfind("%PDF-1.4", 0), 0u);
    const testutil::CommandResult list = testutil::Run({"pdfimages", "-list", pdf.string()});
    EXPECT_NE(list.out.find("image      40    40  rgb     3   8  image"), std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("smask      40    40  gray    1   8  image"), std::string::npos)
        << list.out;
    // 600 x 800 page: the square fills the width, rows 100 to 700.
    const std::string ppm = RenderFirstPage(pdf, dir);
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 150, 400), 255, 0, 0, 0));
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 450, 400), 255, 255, 255, 0));
    EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 150, 50), 255, 255, 255, 0));
}

TEST(CoverTest, AnUnreadableCoverStopsBeforeAnyFileIsMade) {
    const auto dir = testutil::TempDir("cover-bad");
    testutil::WriteFile(dir / "cover.jpg", "\xFF\xD8\xFF\xE0 this is no picture");
    testutil::WriteFile(dir / "cover.png", "plain text");
    for (const char* cover : {"cover.jpg", "cover.png", "missing.jpg"}) {
        SCOPED_TRACE(cover);
        const testutil::CommandResult r = testutil::Run(
            {testutil::CliPath().string(), "--cover", cover, "--output-dir", "out", kBook},
            {dir, {}});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.err.find(cover), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out/chinese-sample.txt.pdf"));
    }
}

TEST(CoverTest, ProfileCoverIsTakenFromTheBooksFolder) {
    const auto dir = testutil::TempDir("cover-profile");
    std::filesystem::copy_file(kBook, dir / "book.txt");
    const TProfileFields fields = LoadProfile(
        TIniFile::Parse("[Settings]\nCover=pictures/"
                        "front.jpg\ndeviceIndex=0\n[DeviceHeightWidth]\nReader=400*300\n"));
    ASSERT_EQ(fields.Error, "");
    TConvertSettings settings;
    ApplyProfileFields(fields, settings);
    EXPECT_EQ(settings.Cover, "pictures/front.jpg");
    settings.InputFile = (dir / "book.txt").string();
    settings.OutputFile = (dir / "book.pdf").string();

    // Missing: the run fails and leaves no file.
    TConvertOutcome result = RunConversion(settings);
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Message.find("front.jpg"), std::string::npos) << result.Message;
    EXPECT_FALSE(std::filesystem::exists(settings.OutputFile));

    std::filesystem::create_directories(dir / "pictures");
    const platform::JpegPicture jpeg = PortraitJpeg();
    testutil::WriteFile(dir / "pictures/front.jpg", jpeg.Data());
    settings.English = false;
    result = RunConversion(settings);
    ASSERT_TRUE(result.Ok) << result.Message;
    TConvertSettings plain = settings;
    plain.Cover.clear();
    plain.OutputFile = (dir / "plain.pdf").string();
    const TConvertOutcome without = RunConversion(plain);
    ASSERT_TRUE(without.Ok);
    EXPECT_EQ(result.Pages, without.Pages + 1);
    EXPECT_NE(testutil::ReadFile(settings.OutputFile).find(jpeg.Data()), std::string::npos);

    // The English run shows it the same way.
    settings.English = true;
    settings.OutputFile = (dir / "english.pdf").string();
    result = RunConversion(settings);
    ASSERT_TRUE(result.Ok) << result.Message;
    EXPECT_NE(testutil::ReadFile(settings.OutputFile).find(jpeg.Data()), std::string::npos);
}

// A damaged JPEG is refused as an unreadable picture is: from the command line before any
// file is made, from a profile by failing the book; either way with the reason.
TEST(CoverTest, DamagedJpegCoverIsRefusedWithItsReason) {
    const auto dir = testutil::TempDir("cover-damaged");
    std::filesystem::copy_file(kBook, dir / "book.txt");
    for (const imagefixture::DamagedJpeg& d : imagefixture::DamagedJpegs()) {
        SCOPED_TRACE(d.Name);
        testutil::WriteFile(dir / "cover.jpg", d.Data);
        const testutil::CommandResult r =
            testutil::Run({testutil::CliPath().string(), "--cover", "cover.jpg", "--output-dir",
                           "out", "book.txt"},
                          {dir, {}});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.err.find("cover.jpg"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(d.Reason), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out/book.txt.pdf"));

        TConvertSettings settings;
        settings.Cover = "cover.jpg";
        settings.InputFile = (dir / "book.txt").string();
        settings.OutputFile = (dir / "book.pdf").string();
        const TConvertOutcome result = RunConversion(settings);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Message.find(d.Reason), std::string::npos) << result.Message;
        EXPECT_FALSE(std::filesystem::exists(settings.OutputFile));
    }
}

// A cover with more pixels than kCoverDpi at the size it is shown is kept at that; a PNG
// stays deflated with its transparency, a JPEG is coded again. pdfimages gives the sizes.
TEST(CoverTest, LargeCoverIsShrunkToThePage) {
    const auto dir = testutil::TempDir("cover-large");
    // 1.5 x 2 inch pages: at most 450 x 600 pixels of picture.
    const std::vector<std::string> page = {"--width", "108",         "--height",
                                           "144",     "--font-size", "12"};
    platform::Bitmap big(1200, 1500, 24);
    std::string rgba;
    for (int32_t y = 0; y < 1500; ++y)
        for (int32_t x = 0; x < 1200; ++x) {
            const bool left = x < 600;
            big.SetPixelColor(
                x, y, left ? platform::ColorRef(255, 140, 0) : platform::ColorRef(0, 0, 255));
            rgba += left ? std::string("\xFF\x8C\x00\xFF", 4) : std::string("\x00\x00\xFF\x80", 4);
        }
    testutil::WriteFile(dir / "big.jpg", platform::JpegPicture::FromBitmap(big, 90).Data());
    testutil::WriteFile(dir / "big.png", imagefixture::PngFile(1200, 1500, rgba));
    // 1200 x 1500 into 108 x 144 points: 108 points across, 1.5 inches, 450 pixels.
    const struct {
        const char* cover;
        const char* list;
    } cases[] = {{"big.jpg", "image     450   562  rgb     3   8  jpeg"},
                 {"big.png", "image     450   562  rgb     3   8  image"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cover);
        std::vector<std::string> args = {testutil::CliPath().string(), "--cover", c.cover,
                                         "--output-dir", "out"};
        args.insert(args.end(), page.begin(), page.end());
        args.push_back(kBook);
        const testutil::CommandResult r = testutil::Run(args, {dir, {}});
        ASSERT_EQ(r.status, 0) << r.output;
        const auto pdf = dir / "out/chinese-sample.txt.pdf";
        EXPECT_EQ(testutil::QpdfProblems(pdf), "");
        const std::string list =
            testutil::Run({"pdfimages", "-list", "-f", "1", "-l", "1", pdf.string()}).out;
        EXPECT_NE(list.find(c.list), std::string::npos) << list;
        // Orange on the left, blue (half see-through over white for the PNG) on the right.
        const std::string ppm = RenderFirstPage(pdf, dir);
        EXPECT_TRUE(Near(testutil::PpmPixel(ppm, 20, 70), 255, 140, 0));
        const testutil::Pixel right = testutil::PpmPixel(ppm, 90, 70);
        EXPECT_TRUE(Near(right, 0, 0, 255) || Near(right, 127, 127, 255)) << int(right.r);
        std::filesystem::remove_all(dir / "out");
    }
}

// Within a batch the books share one reading of a cover for each page size.
TEST(CoverTest, BooksOfABatchShareTheirCover) {
    const auto dir = testutil::TempDir("cover-shared");
    testutil::WriteFile(dir / "cover.jpg", PortraitJpeg().Data());
    const auto path = dir / "cover.jpg";
    EXPECT_NE(SharedCover(path, 800, 600), SharedCover(path, 800, 600));
    {
        TCoverBatch batch;
        const auto first = SharedCover(path, 800, 600);
        EXPECT_EQ(SharedCover(dir / "." / "cover.jpg", 800, 600), first);
        EXPECT_NE(SharedCover(path, 400, 300), first);
        // A file that cannot be read is refused alike each time.
        EXPECT_THROW(SharedCover(dir / "missing.jpg", 800, 600), platform::EImageError);
        EXPECT_THROW(SharedCover(dir / "missing.jpg", 800, 600), platform::EImageError);
    }
    EXPECT_NE(SharedCover(path, 800, 600), SharedCover(path, 800, 600));
}
