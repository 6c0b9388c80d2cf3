// folimer-cli --profile: the profile of the "setting" folder beside the program fills the
// settings, and the options given on the command line override them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "Profiles.h"
#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

class CliProfile : public testing::Test {
  protected:
    void SetUp() override {
        std::error_code ec;
        cli_ = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() /
               "app/cli/folimer-cli";
        ASSERT_TRUE(fs::exists(cli_)) << "folimer-cli not built at " << cli_;
        // ctest runs the tests of a suite side by side: a folder for each.
        dir_ = testutil::TempDir(std::string("cli-profile-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
        book_ = dir_ / "book.txt";
        testutil::WriteFile(book_, "It is a truth universally acknowledged.\n");
    }
    testutil::CommandResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), cli_.string());
        args.push_back(book_.string());
        return testutil::Run(args, {.workDir = dir_, .env = {}});
    }
    // "width x height" of the first page, and the x of the first word (10 for the English
    // run's margin, 4 for the double-byte run).
    std::string PageSize(const fs::path& pdf) const {
        std::smatch m;
        std::string info = testutil::Run({"pdfinfo", pdf.string()}).out;
        return std::regex_search(info, m, std::regex("Page size: +([0-9.]+) x ([0-9.]+)"))
                   ? m[1].str() + "x" + m[2].str()
                   : info;
    }
    std::string FirstWordX(const fs::path& pdf) const {
        std::smatch m;
        std::string boxes = testutil::Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
        return std::regex_search(boxes, m, std::regex("<word xMin=\"([0-9.]+)\"")) ? m[1].str()
                                                                                   : boxes;
    }
    fs::path cli_, dir_, book_;
};

TEST_F(CliProfile, FillsTheSettingsOfTheProfile) {
    // What the window would show for the shipped phone profile.
    TIniFile phone = OpenProfile(fs::path(FOLIMER_SOURCE_DIR) / "setting", "Phone");
    TProfileFields f = LoadProfile(phone);
    ASSERT_EQ(f.Error, "");
    auto r = Cli({"--profile", "Phone"});
    ASSERT_EQ(r.status, 0) << r.output;
    fs::path pdf = dir_ / f.Settings.OutputDir / "book.txt.pdf";
    EXPECT_EQ(PageSize(pdf),
              std::to_string(f.Settings.PageWidth) + "x" + std::to_string(f.Settings.PageHeight));
    EXPECT_EQ(FirstWordX(pdf), "4.000000");
}

// The vertical profile, named in Chinese: columns from the right in a traditional face, the
// text converted to traditional characters with corner quotes.
TEST_F(CliProfile, VerticalTraditionalProfile) {
    testutil::WriteFile(book_, "话说天下大势，“分久必合”。\n");
    TIniFile profile = OpenProfile(fs::path(FOLIMER_SOURCE_DIR) / "setting", "竖排繁体");
    TProfileFields f = LoadProfile(profile);
    ASSERT_EQ(f.Error, "");
    EXPECT_TRUE(f.Settings.Vertical);
    EXPECT_TRUE(f.Settings.CornerQuotes);
    EXPECT_EQ(f.Settings.Chinese, TChineseConversion::S2T);
    auto r = Cli({"--profile", "竖排繁体", "--encoding", "utf-8"});
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path pdf = dir_ / f.Settings.OutputDir / "book.txt.pdf";
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)),
              "話說天下大勢，「分久必合」。1");  // and the page number
    const std::string fonts = testutil::Run({"pdffonts", pdf.string()}).out;
    EXPECT_NE(fonts.find("Noto Serif CJK TC-Identity-V"), std::string::npos) << fonts;
}

TEST_F(CliProfile, OptionsOverrideTheProfile) {
    auto r = Cli({"--profile", "EnglishBook", "--output-dir", "out", "--width", "300"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(PageSize(dir_ / "out/book.txt.pdf"), "300x800");
    EXPECT_EQ(FirstWordX(dir_ / "out/book.txt.pdf"), "10.000000");

    r = Cli({"--profile", "EnglishBook", "--output-dir", "plain", "--no-english"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(FirstWordX(dir_ / "plain/book.txt.pdf"), "4.000000");
}

TEST_F(CliProfile, MissingProfileConvertsNothing) {
    auto r = Cli({"--profile", "NoSuchDevice", "--output-dir", "out"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("NoSuchDevice"), std::string::npos) << r.output;
    // It used to say only "List index out of bounds (0)", from reading the empty profile.
    EXPECT_EQ(r.output.find("List index"), std::string::npos) << r.output;
    EXPECT_NE(r.err.find("folimer-cli: there is no profile \"NoSuchDevice\""), std::string::npos)
        << r.output;
    EXPECT_NE(r.err.find("Phone"), std::string::npos) << r.output;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

}  // namespace
