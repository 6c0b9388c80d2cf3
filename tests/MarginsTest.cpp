// Page margins: how they are written, refused, read from profiles and the command line, and
// that both runs keep their text inside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "PageLayout.h"
#include "PdfReadBack.h"
#include "Profiles.h"
#include "SettingsTable.h"
#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

TEST(Margins, ReadAsOneOrFourWholePoints) {
    struct Case {
        const char* text;
        TPageMargins margins;
        const char* shown;  // MarginsText of the result
    } cases[] = {
        {"36", {true, 36, 36, 36, 36}, "36"},
        {" 10, 20 ,30,40 ", {true, 10, 20, 30, 40}, "10,20,30,40"},
        {"0", {true, 0, 0, 0, 0}, "0"},
        {"007,7,7,7", {true, 7, 7, 7, 7}, "7"},
        {"14400", {true, 14400, 14400, 14400, 14400}, "14400"},
        {"", {}, ""},
        {"  ", {}, ""},
    };
    for (const Case& c : cases) {
        TPageMargins m{true, 1, 2, 3, 4};
        EXPECT_EQ(ParseMargins(c.text, m), "") << c.text;
        EXPECT_EQ(m, c.margins) << c.text;
        EXPECT_EQ(MarginsText(m), c.shown) << c.text;
    }
}

TEST(Margins, RefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"-5", "'-5' is not a margin: margins are whole points of 0 or more"},
        {"10,-1,10,10", "margins are whole points of 0 or more"},
        {"abc", "'abc' is not a margin: give one number of points for all four sides"},
        {"1.5", "is not a margin"},
        {"1,2,3", "'1,2,3' is not a margin"},
        {"1,2,3,4,5", "is not a margin"},
        {"1,,2,3", "is not a margin"},
        {"+3", "is not a margin"},
        {"14401", "'14401' is more than a margin can be (14400)"},
        {"99999999999999999999", "is more than a margin can be"},
    };
    for (const Case& c : cases) {
        TPageMargins m{true, 1, 2, 3, 4};
        const std::string why = ParseMargins(c.text, m);
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
        EXPECT_EQ(m, (TPageMargins{true, 1, 2, 3, 4})) << c.text;
    }
}

// Margins that leave no room for one character across or one line down are refused before
// anything is written; margins that leave exactly that much are taken.
TEST(Margins, MustLeaveRoomForALine) {
    struct Case {
        TPageMargins margins;
        bool english;
        const char* refusal;  // "" when accepted
    } cases[] = {
        {{true, 0, 290, 0, 290}, false, ""},  // 600 - 580 = 20, one character
        {{true, 0, 291, 0, 290}, false, "leave no room for a character on a page 600 wide"},
        {{true, 0, 291, 0, 290}, true, "leave no room for a character"},
        {{true, 400, 0, 379, 0}, false, ""},  // 800 - 779 = 21, one line
        {{true, 400, 0, 380, 0}, true, "leave no room for a line on a page 800 high"},
        {{true, 14400, 0, 0, 0}, false, "leave no room for a line"},
    };
    for (const Case& c : cases) {
        const std::string why = CheckLayoutSettings(c.english, 800, 600, 20, 1, c.margins);
        if (*c.refusal == 0)
            EXPECT_EQ(why, "") << MarginsText(c.margins);
        else
            EXPECT_NE(why.find(c.refusal), std::string::npos) << MarginsText(c.margins) << why;
    }
}

TEST(Margins, ProfilesCarryMarginsAndTidy) {
    const std::string kPresets = "[DeviceHeightWidth]\nA=800*600\n";
    const TProfileFields f =
        LoadProfile(TIniFile::Parse("[Settings]\nTidy=1\nMargins=10,20,30,40\n" + kPresets));
    EXPECT_EQ(f.Error, "");
    EXPECT_TRUE(f.Settings.Tidy);
    EXPECT_EQ(f.Settings.Margins, (TPageMargins{true, 10, 20, 30, 40}));
    EXPECT_TRUE(f.Has("Tidy") && f.Has("Margins"));
    // Missing keys are the defaults: no tidying, each run's own margins.
    const TProfileFields none =
        LoadProfile(TIniFile::Parse("[Settings]\nFontSize=20\n" + kPresets));
    EXPECT_FALSE(none.Settings.Tidy);
    EXPECT_FALSE(none.Settings.Margins.Given);

    const TProfileFields bad =
        LoadProfile(TIniFile::Parse("[Settings]\nMargins=wide\n" + kPresets));
    EXPECT_NE(bad.Error.find("'wide' is not a margin"), std::string::npos) << bad.Error;
}

class MarginsCli : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = testutil::TempDir("margins-cli");
        book_ = dir_ / "book.txt";
        testutil::WriteFile(book_, "天下大势，分久必合，合久必分。\r\n");
    }
    testutil::CommandResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), testutil::CliPath().string());
        args.insert(args.end(), {"--output-dir", "out", book_.string()});
        return testutil::Run(args, {.workDir = dir_, .env = {}});
    }
    fs::path dir_, book_;
};

TEST_F(MarginsCli, BadMarginsConvertNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--margins", "-5"}, "'-5' is not a margin: margins are whole points of 0 or more"},
        {{"--margins", "abc"}, "'abc' is not a margin"},
        {{"--margins", "1,2,3"}, "'1,2,3' is not a margin"},
        {{"--margins", "20000"}, "'20000' is more than a margin can be (14400)"},
        {{"--margins", "300"}, "The margins 300 leave no room for a character on a page 600 wide"},
        {{"--margins", "10,10,700,10", "--height", "720"}, "leave no room for a line"},
    };
    for (const Case& c : cases) {
        const auto r = Cli(c.args);
        EXPECT_EQ(r.status, 2) << c.args[1] << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "out" / "book.txt.pdf")) << c.args[1];
    }
    const auto ok = Cli({"--margins", "36", "--tidy"});
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "book.txt.pdf"));
}

// Both runs keep every word inside the margins, and fill the room the margins leave: a
// full line reaches to within one character of the right margin, a full page to within
// one line of the bottom one.
TEST(Margins, BothRunsKeepTheTextInside) {
    const fs::path dir = testutil::TempDir("margins-runs");
    std::string chinese, english;
    for (int i = 0; i < 60; ++i) {
        chinese +=
            "滚滚长江东逝水，浪花淘尽英雄。是非成败转头空 Green Hills 2024 年，几度夕阳红。\r\n";
        english += "The quick brown fox jumps over the lazy dog, and the dog sleeps on. ";
    }
    testutil::WriteFile(dir / "zh.txt", chinese);
    testutil::WriteFile(dir / "en.txt", english);
    const TPageMargins m{true, 36, 50, 60, 70};
    for (bool en : {false, true}) {
        TConvertSettings s;
        s.English = en;
        s.FontSize = 20;
        s.LineSpacing = 4;
        s.Margins = m;
        s.InputFile = (dir / (en ? "en.txt" : "zh.txt")).string();
        s.OutputFile = (dir / (en ? "en.pdf" : "zh.pdf")).string();
        const TConvertOutcome r = RunConversion(s);
        ASSERT_TRUE(r.Ok) << r.Message;
        ASSERT_GT(r.Pages, 1);
        std::vector<std::pair<double, double>> sizes;
        const std::vector<testutil::WordBox> words = testutil::WordBoxes(s.OutputFile, &sizes);
        ASSERT_FALSE(words.empty());
        double right = 0, bottom = 0, left = 1e9, top = 1e9;
        for (const testutil::WordBox& w : words) {
            const auto [width, height] = sizes.at(w.Page);
            EXPECT_GE(w.XMin, m.Left - 0.01) << w.Text;
            EXPECT_GE(w.YMin, m.Top - 0.01) << w.Text;
            EXPECT_LE(w.XMax, width - m.Right + 0.01) << w.Text;
            EXPECT_LE(w.YMax, height - m.Bottom + 0.01) << w.Text;
            right = std::max(right, w.XMax);
            bottom = std::max(bottom, w.YMax);
            left = std::min(left, w.XMin);
            top = std::min(top, w.YMin);
        }
        EXPECT_NEAR(left, m.Left, 0.5) << "english " << en;
        // The first line's box begins at the top margin, or below it by what the font's
        // ascent for placing lines exceeds the ascent pdftotext draws boxes with.
        EXPECT_NEAR(top, m.Top + s.FontSize / 8.0, s.FontSize / 8.0) << "english " << en;
        EXPECT_GT(right, s.PageWidth - m.Right - s.FontSize) << "english " << en;
        EXPECT_GT(bottom, s.PageHeight - m.Bottom - (s.FontSize + s.LineSpacing))
            << "english " << en;
    }
}

}  // namespace
