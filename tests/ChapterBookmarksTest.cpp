// Chapter bookmarks of converted books, read back as a reader follows them: the outline
// through qpdf's object view, the pages' text through pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "platform/CodePages.h"

namespace fs = std::filesystem;

namespace {

std::string Gbk(const std::string& utf8) {
    return platform::WideToMultiByte(936, platform::MultiByteToWide(65001, utf8));
}

// One item of the outline: its title, the page it opens (from 1) and the height there.
struct Bookmark {
    std::string title;
    int page = 0;
    double top = 0;
    bool operator==(const Bookmark&) const = default;
};
void PrintTo(const Bookmark& b, std::ostream* os) {
    *os << "{" << b.title << ", page " << b.page << ", top " << b.top << "}";
}

using testutil::Normalized;

bool OpensWithOutline(const fs::path& pdf) {
    return Normalized(pdf).find("/PageMode /UseOutlines") != std::string::npos;
}

// The top-level items as qpdf_walk.py reports them; none when the catalog has no outline.
// Items at a deeper level or without a /XYZ target to a page fail the test.
std::vector<Bookmark> Bookmarks(const fs::path& pdf) {
    std::vector<Bookmark> out;
    const testutil::CommandResult walk =
        testutil::PdfCheck({"qpdf_walk.py", "outline", pdf.string()});
    if (walk.status != 0 && walk.err.find("KeyError: '/Outlines'") != std::string::npos) return out;
    EXPECT_EQ(walk.status, 0) << walk.output;
    std::istringstream in(walk.out);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("root ")) continue;
        // item 0 TITLE|-|-|-|page N /XYZ null TOP null
        const size_t target = line.rfind("|page ");
        if (!line.starts_with("item 0 ") || target == std::string::npos) {
            ADD_FAILURE() << "unexpected outline line: " << line;
            continue;
        }
        Bookmark b;
        b.title = line.substr(7, line.find('|') - 7);
        std::istringstream t(line.substr(target + 6));
        std::string xyz, left;
        t >> b.page >> xyz >> left >> b.top;
        EXPECT_EQ(xyz + " " + left, "/XYZ null") << line;
        out.push_back(b);
    }
    return out;
}

TConvertOutcome Convert(const fs::path& in, const fs::path& out, TConvertSettings s) {
    s.InputFile = in.string();
    s.OutputFile = out.string();
    s.Title = "Title";
    return RunConversion(s);
}

// A small book of three chapters that starts each where the page grid makes the place
// easy to predict: 25 lines of 31 units a page at 800 high. "filler" lines are no
// headings.
std::string ThreeChapters(const char* first, const char* second, const char* third,
                          const char* lineEnd) {
    std::string s = std::string(first) + lineEnd;
    for (int i = 0; i < 30; ++i) s += "filler " + std::to_string(i) + lineEnd;
    s += std::string(second) + lineEnd;
    for (int i = 0; i < 18; ++i) s += "filler " + std::to_string(i) + lineEnd;
    s += std::string(third) + lineEnd + "the end" + lineEnd;
    return s;
}

// Line 0 on page 1, line 31 (page 2, row 6) and line 50 (page 3, row 0). The double-byte
// run draws row k at 1 + 31k from the top, the English run at 31k.
TEST(ChapterBookmarks, EachHeadingOpensItsPageAtItsLineInBothRuns) {
    struct Case {
        const char* name;
        bool english;
        std::string text;
        std::vector<Bookmark> expected;
    };
    const Case cases[] = {
        {"gbk",
         false,
         Gbk(ThreeChapters("第一回　宴桃园豪杰三结义", "第二回 张翼德怒鞭督邮", "　　第三回",
                           "\r\n")),
         {{"第一回　宴桃园豪杰三结义", 1, 799},
          {"第二回 张翼德怒鞭督邮", 2, 613},
          {"第三回", 3, 799}}},
        {"english",
         true,
         ThreeChapters("CHAPTER I.", "Chapter 2", "EPILOGUE", "\r\n"),
         {{"CHAPTER I.", 1, 800}, {"Chapter 2", 2, 614}, {"EPILOGUE", 3, 800}}},
        // The English run swallows the character after a lone CR; the heading is still
        // found on the line that holds the rest of it.
        {"english-cr",
         true,
         ThreeChapters("PROLOGUE", "Chapter 2", "Chapter 3", "\r"),
         {{"PROLOGUE", 1, 800}, {"Chapter 2", 2, 614}, {"Chapter 3", 3, 800}}},
        {"english-lf",
         true,
         ThreeChapters("[Chapter I.]", "BOOK TWO", "Chapter 3", "\n"),
         {{"Chapter I.", 1, 800}, {"BOOK TWO", 2, 614}, {"Chapter 3", 3, 800}}},
    };
    const fs::path dir = testutil::TempDir("chapter-bookmarks");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::WriteFile(dir / "book.txt", c.text);
        TConvertSettings s;
        s.English = c.english;
        const fs::path pdf = dir / (std::string(c.name) + ".pdf");
        const TConvertOutcome r = Convert(dir / "book.txt", pdf, s);
        ASSERT_TRUE(r.Ok) << r.Message;
        EXPECT_EQ(r.Pages, 3);
        EXPECT_EQ(testutil::QpdfProblems(pdf), "");
        EXPECT_EQ(Bookmarks(pdf), c.expected);
        EXPECT_TRUE(OpensWithOutline(pdf));

        // Turned off, the same pages and no outline.
        s.Bookmarks = false;
        const fs::path off = dir / (std::string(c.name) + "-off.pdf");
        ASSERT_TRUE(Convert(dir / "book.txt", off, s).Ok);
        EXPECT_EQ(Bookmarks(off), std::vector<Bookmark>{});
        EXPECT_FALSE(OpensWithOutline(off));
        const std::string on = testutil::Run({"pdftotext", "-raw", pdf.string(), "-"}).out;
        EXPECT_EQ(testutil::Run({"pdftotext", "-raw", off.string(), "-"}).out, on);
        EXPECT_NE(on.find("iller 17"), std::string::npos);
    }
}

// A book without headings is written as it was before bookmarks existed: the file with
// bookmarks on is the file with them off.
TEST(ChapterBookmarks, ABookWithoutHeadingsKeepsItsFile) {
    const fs::path samples = fs::path(FOLIMER_SOURCE_DIR) / "samples";
    const fs::path dir = testutil::TempDir("chapter-bookmarks-none");
    for (const char* sample : {"chinese-sample.txt", "english-sample.txt"}) {
        SCOPED_TRACE(sample);
        TConvertSettings s;
        s.English = std::string(sample).starts_with("english");
        const fs::path on = dir / "on.pdf", off = dir / "off.pdf";
        ASSERT_TRUE(Convert(samples / sample, on, s).Ok);
        s.Bookmarks = false;
        ASSERT_TRUE(Convert(samples / sample, off, s).Ok);
        EXPECT_EQ(testutil::ReadFile(on).find("/Outlines"), std::string::npos);
        EXPECT_NE(testutil::ReadFile(on).find("/PageMode /UseNone"), std::string::npos);
        EXPECT_TRUE(Normalized(on) == Normalized(off));
    }
}

// ---------------------------------------------------------------------------------------
// The real books: every chapter once, each on the page that shows its heading.

struct CorpusBook {
    const char* name;
    const char* file;
    bool english;
    size_t chapters;
    double firstTop;  // the top of the first row of a page
};

void PrintTo(const CorpusBook& b, std::ostream* os) { *os << b.name; }

class CorpusBookmarks : public testing::TestWithParam<CorpusBook> {};

// The text as compared: no white space, and no ideographic space, which pdftotext turns
// into layout.
std::string Comparable(const std::string& utf8) {
    std::u16string kept;
    for (char16_t c : platform::MultiByteToWide(65001, testutil::NoSpace(utf8)))
        if (c != u'\u3000') kept.push_back(c);
    return platform::WideToMultiByte(65001, kept);
}

TEST_P(CorpusBookmarks, EveryChapterOnThePageThatShowsItsHeading) {
    const CorpusBook& b = GetParam();
    const fs::path book = testutil::CorpusDir() / "txt" / b.file;
    FOLIMER_NEED_CORPUS_FILE(book);
    const fs::path dir = testutil::TempDir(std::string("corpus-bookmarks-") + b.name);
    const fs::path pdf = dir / "book.pdf";
    TConvertSettings s;
    s.English = b.english;
    const TConvertOutcome r = Convert(book, pdf, s);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");

    // The pages' text in drawing order, split at pdftotext's form feeds.
    const std::string all =
        testutil::Run({"pdftotext", "-raw", "-enc", "UTF-8", pdf.string(), "-"}).out;
    std::vector<std::string> pages;
    for (size_t at = 0, ff; (ff = all.find('\f', at)) != std::string::npos; at = ff + 1)
        pages.push_back(Comparable(all.substr(at, ff - at)));
    ASSERT_EQ(static_cast<int>(pages.size()), r.Pages);

    const std::vector<Bookmark> marks = Bookmarks(pdf);
    EXPECT_EQ(marks.size(), b.chapters);
    std::set<std::string> titles;
    int lastPage = 0;
    for (const Bookmark& m : marks) {
        SCOPED_TRACE(m.title);
        EXPECT_TRUE(titles.insert(m.title).second) << "twice";
        EXPECT_GE(m.page, lastPage) << "out of order";
        lastPage = m.page;
        ASSERT_TRUE(m.page >= 1 && m.page <= r.Pages);
        // The heading begins on its page; a long one may run on to the next.
        const std::string& here = pages[static_cast<size_t>(m.page - 1)];
        const std::string next = static_cast<size_t>(m.page) < pages.size()
                                     ? pages[static_cast<size_t>(m.page)]
                                     : std::string();
        const size_t at = (here + next).find(Comparable(m.title));
        EXPECT_TRUE(at != std::string::npos && at < here.size()) << "page " << m.page;
        // The height is the top of a row of the page's grid.
        const double row = (b.firstTop - m.top) / 31;
        EXPECT_TRUE(row >= 0 && row < 25 && row == static_cast<int>(row)) << m.top;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, CorpusBookmarks,
    testing::Values(CorpusBook{"sanguoyanyi", "sanguoyanyi.gbk.txt", false, 120, 799},
                    CorpusBook{"pride_and_prejudice", "pride_and_prejudice.cp1252.txt", true, 62,
                               800}),
    [](const testing::TestParamInfo<CorpusBook>& p) { return std::string(p.param.name); });

}  // namespace
