// A face that is not installed: the book converts in the stand-in faces, and the run says
// so once, naming it and the faces the PDF holds instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(FontWarning, AFaceThatIsNotInstalledIsNamedOnceWithTheFaceUsed) {
    const fs::path cli = testutil::CliPath();
    ASSERT_TRUE(fs::exists(cli)) << cli;
    const fs::path dir = testutil::TempDir("font-warning");
    const std::string sample =
        (fs::path(FOLIMER_SOURCE_DIR) / "samples/chinese-sample.txt").string();
    for (const char* mode : {"", "--english"}) {
        std::vector<std::string> args = {cli.string(), "--font", "Liberaton Sans", "--output-dir",
                                         dir.string()};
        if (*mode) args.push_back(mode);
        args.push_back(sample);
        const auto r = testutil::Run(args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Count(r.err, "\"Liberaton Sans\" is not installed"), 1u) << r.err;
        EXPECT_EQ(r.out.find("not installed"), std::string::npos) << r.out;
        // The warning names every face the PDF holds, and only those.
        const std::string fonts =
            testutil::Run({"pdffonts", (dir / "chinese-sample.txt.pdf").string()}).out;
        EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
        size_t named = 0;
        for (const char* face : {"Helvetica", "AR PL UMing TW", "AR PL UMing CN", "Liberation Sans",
                                 "WenQuanYi Micro Hei", "WenQuanYi Zen Hei Sharp", "DejaVu Sans"}) {
            const bool held = fonts.find(std::string(face) + " ") != std::string::npos;
            const bool told = r.err.find("\"" + std::string(face) + "\"") != std::string::npos;
            EXPECT_EQ(held, told) << face << "\n" << fonts << r.err;
            named += told;
        }
        EXPECT_GE(named, 2u) << r.err;
    }
    // Installed faces, and names the substitutes table knows, say nothing.
    for (const char* face : {"DejaVu Sans", "Arial", "宋体"}) {
        const auto r =
            testutil::Run({cli.string(), "--font", face, "--output-dir", dir.string(), sample});
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << face << ": " << r.err;
    }
}

// A substitutes file of the user's that lacks the Arial line still leaves the default
// face and the stand-in working: it extends the shipped table.
TEST(FontWarning, UserSubstitutesFileExtendsTheShippedTable) {
    const fs::path cli = testutil::CliPath();
    const fs::path dir = testutil::TempDir("font-subst-user");
    testutil::WriteFile(dir / "subst.conf", "My Book Face=DejaVu Serif\n");
    const std::string sample =
        (fs::path(FOLIMER_SOURCE_DIR) / "samples/chinese-sample.txt").string();
    setenv("FOLIMER_FONT_SUBSTITUTES", (dir / "subst.conf").c_str(), 1);
    const auto own = testutil::Run(
        {cli.string(), "--font", "My Book Face", "--output-dir", (dir / "own").string(), sample});
    const auto shipped = testutil::Run(
        {cli.string(), "--font", "Arial", "--output-dir", (dir / "shipped").string(), sample});
    unsetenv("FOLIMER_FONT_SUBSTITUTES");
    EXPECT_EQ(own.status, 0) << own.output;
    EXPECT_EQ(own.err.find("warning"), std::string::npos) << own.err;
    EXPECT_NE(testutil::Run({"pdffonts", (dir / "own/chinese-sample.txt.pdf").string()})
                  .out.find("DejaVu Serif"),
              std::string::npos);
    EXPECT_EQ(shipped.status, 0) << shipped.output;
    EXPECT_NE(testutil::Run({"pdffonts", (dir / "shipped/chinese-sample.txt.pdf").string()})
                  .out.find("Liberation Sans"),
              std::string::npos);
}

}  // namespace
