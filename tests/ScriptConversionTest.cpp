// Simplified <-> traditional conversion: OpenCC's phrases, what passes through untouched,
// a whole book against the opencc command, and the command line's title, bookmarks and
// refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "BookText.h"
#include "ScriptConversion.h"
#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

std::string Converted(std::string utf8, TChineseConversion conversion) {
    ConvertChineseScript(utf8, conversion);
    return utf8;
}

}  // namespace

// Words a one-to-one character table gets wrong: 发 is 髮 in 头发 but 發 in 发现, 后 is 後
// in 后来 but stays in 皇后, and Taiwan writes 麵 where the standard has 麪.
TEST(ChineseScript, PhrasesChooseTheRightCharacter) {
    struct Case {
        TChineseConversion conversion;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {TChineseConversion::S2T, "头发", "頭髮"},
        {TChineseConversion::S2T, "发现", "發現"},
        {TChineseConversion::S2T, "后来", "後來"},
        {TChineseConversion::S2T, "皇后", "皇后"},
        {TChineseConversion::S2T, "面条", "麪條"},
        {TChineseConversion::S2TW, "面条", "麵條"},
        {TChineseConversion::S2TWP, "软件", "軟體"},
        {TChineseConversion::S2TW, "软件", "軟件"},
        {TChineseConversion::T2S, "頭髮後來皇后", "头发后来皇后"},
        {TChineseConversion::TW2SP, "軟體", "软件"},
        {TChineseConversion::None, "头发", "头发"},
        {TChineseConversion::S2T, "ABC 123", "ABC 123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Converted(c.in, c.conversion), c.out)
            << ChineseConversionName(c.conversion) << " " << c.in;
}

// OpenCC stops at a NUL and cannot carry an unpaired surrogate; both, a U+FEFF inside
// the text and line ends come through where they were, and the text around them is
// still converted.
TEST(ChineseScript, WhatOpenCCCannotReadPassesThrough) {
    std::u16string text = u"头发\r\n";
    text += u'\0';
    text += u"后来\uFEFF面条";
    text += char16_t(0xD800);
    text += u"头发\U00020000后来";
    text += char16_t(0xDC00);
    ConvertChineseScript(text, TChineseConversion::S2T);
    std::u16string expected = u"頭髮\r\n";
    expected += u'\0';
    expected += u"後來\uFEFF麪條";
    expected += char16_t(0xD800);
    expected += u"頭髮\U00020000後來";
    expected += char16_t(0xDC00);
    EXPECT_EQ(text, expected);
}

// The whole of a real book, converted as the runs convert it, equals what the opencc
// command writes for the same configuration.
TEST(ChineseScript, ACorpusBookEqualsTheOpenCCCommand) {
    const fs::path book = testutil::CorpusDir() / "txt/sanguoyanyi.utf8.txt";
    FOLIMER_NEED_CORPUS_FILE(book);
    const fs::path dir = testutil::TempDir("opencc-book");
    for (TChineseConversion conversion : {TChineseConversion::S2T, TChineseConversion::S2TWP}) {
        const std::string name = ChineseConversionName(conversion);
        const fs::path theirs = dir / (name + ".txt");
        const auto r = testutil::Run(
            {"opencc", "-c", name + ".json", "-i", book.string(), "-o", theirs.string()});
        ASSERT_EQ(r.status, 0) << r.output;
        std::u16string ours = DecodeBookText(testutil::ReadFile(book), TTextEncoding::Auto).Text;
        const std::u16string before = ours;
        ConvertChineseScript(ours, conversion);
        EXPECT_NE(ours, before);
        EXPECT_EQ(ours, DecodeBookText(testutil::ReadFile(theirs), TTextEncoding::Auto).Text)
            << name;
    }
}

class ChineseScriptCli : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = testutil::TempDir("opencc-cli");
        // A UTF-8 book named in simplified characters, with two chapter headings.
        testutil::WriteFile(dir_ / "头发.txt",
                            "第一回 后来\r\n头发很长。\r\n第二回 面条\r\n皇后来了。\r\n");
    }
    testutil::CommandResult Cli(std::vector<std::string> args,
                                std::vector<std::string> env = {}) const {
        args.insert(args.begin(), testutil::CliPath().string());
        return testutil::Run(args, {.workDir = dir_, .env = std::move(env)});
    }
    fs::path dir_;
};

// The text, the chapter bookmarks and the title taken from the file name all follow.
TEST_F(ChineseScriptCli, TextBookmarksAndTitleAreConverted) {
    const auto r = Cli({"--chinese", "s2t", "--output-dir", ".", "头发.txt"});
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path pdf = dir_ / "头发.txt.pdf";
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(pdf)),
              "第一回後來頭髮很長。第二回麪條皇后來了。");
    const auto outline = testutil::PdfCheck({"qpdf_walk.py", "outline", pdf.string()});
    ASSERT_EQ(outline.status, 0) << outline.output;
    EXPECT_NE(outline.out.find("item 0 第一回 後來|"), std::string::npos) << outline.out;
    EXPECT_NE(outline.out.find("item 0 第二回 麪條|"), std::string::npos) << outline.out;
    const auto info = testutil::Run({"pdfinfo", pdf.string()});
    EXPECT_NE(info.out.find("Title:           頭髮\n"), std::string::npos) << info.out;

    // A title given on the command line is the user's own and stays as typed.
    ASSERT_EQ(Cli({"--chinese", "s2t", "--title", "头发", "--output-dir", ".", "头发.txt"}).status,
              0);
    EXPECT_NE(testutil::Run({"pdfinfo", pdf.string()}).out.find("Title:           头发\n"),
              std::string::npos);
}

// Without OpenCC's configuration nothing is written, and the message says what is missing
// and how to get it.
TEST_F(ChineseScriptCli, AMissingConfigurationIsRefusedBeforeAnyFile) {
    const auto r = Cli({"--chinese", "s2tw", "--output-dir", "out", "头发.txt"},
                       {"FOLIMER_OPENCC_DIR=" + (dir_ / "nowhere").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "folimer-cli: the Chinese conversion s2tw needs OpenCC's configuration " +
                         (dir_ / "nowhere/s2tw.json").string() +
                         ", which is missing; install OpenCC's data (apt-get install "
                         "libopencc-data) or name its folder in FOLIMER_OPENCC_DIR; nothing was "
                         "converted.\n");
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}
