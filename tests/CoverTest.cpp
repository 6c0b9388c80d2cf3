// Book covers: a JPEG or PNG picture alone on the first page, from the command line or a
// profile, judged by pdfimages and by the rendered page.
#include <gtest/gtest.h>

#include "ConvertSettings.h"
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
