// The contents page, the page numbers, the running heads and the page labels of converted
// books, read back as a reader meets them: links and labels through pikepdf, the outline
// through qpdf's object view, the placed text through pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "BookPages.h"
#include "ConvertSettings.h"
#include "Profiles.h"
#include "TestUtil.h"
#include "platform/CodePages.h"

namespace fs = std::filesystem;

namespace {

std::string Gbk(const std::string& utf8) {
    return platform::WideToMultiByte(936, platform::MultiByteToWide(65001, utf8));
}

// Text as compared: no white space and no ideographic space, which pdftotext lays out.
std::string Comparable(const std::string& utf8) {
    std::u16string kept;
    for (char16_t c : platform::MultiByteToWide(65001, testutil::NoSpace(utf8)))
        if (c != u'\u3000') kept.push_back(c);
    return platform::WideToMultiByte(65001, kept);
}

std::vector<std::string> Report(const std::vector<std::string>& args) {
    std::vector<std::string> call = {"book_pages.py"};
    call.insert(call.end(), args.begin(), args.end());
    const testutil::CommandResult r = testutil::PdfCheck(call);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The label of each page (from page 1); Present says whether the catalog has any.
struct Labels {
    bool Present = true;
    std::vector<std::string> Of;
};
Labels PageLabels(const fs::path& pdf) {
    Labels l;
    for (const std::string& line : Report({"labels", pdf.string()})) {
        if (line == "nolabels") l.Present = false;
        if (!line.starts_with("label ")) continue;
        const size_t text = line.find(' ', 6);
        l.Of.push_back(text == std::string::npos ? "" : line.substr(text + 1));
    }
    return l;
}

struct Link {
    int Page = 0;    // where the link is, from 1
    int Target = 0;  // the page its destination names, from 1
    double Top = 0;
};
std::vector<Link> Links(const fs::path& pdf) {
    std::vector<Link> out;
    for (const std::string& line : Report({"links", pdf.string()})) {
        std::istringstream in(line.substr(5));
        Link l;
        in >> l.Page >> l.Target >> l.Top;
        out.push_back(l);
    }
    return out;
}

// A line of placed text: the words pdftotext finds at one height.
struct TextLine {
    double YMin = 0, YMax = 0, XMin = 0, XMax = 0;
    std::string Text;
};
// The lines of every page, top down; pages from 0.
std::vector<std::vector<TextLine>> PageLines(const fs::path& pdf, int pages) {
    std::vector<std::vector<TextLine>> out(static_cast<size_t>(pages));
    for (const std::string& line : Report({"lines", pdf.string()})) {
        std::istringstream in(line.substr(5));
        int page = 0;
        TextLine t;
        in >> page >> t.YMin >> t.YMax >> t.XMin >> t.XMax;
        std::getline(in >> std::ws, t.Text);
        if (page >= 1 && page <= pages) out[static_cast<size_t>(page - 1)].push_back(t);
    }
    return out;
}

std::string PageText(const fs::path& pdf, int page) {
    const std::string n = std::to_string(page);
    return Comparable(
        testutil::Run({"pdftotext", "-enc", "UTF-8", "-f", n, "-l", n, pdf.string(), "-"}).out);
}

// The targets of the outline's items, "page N /XYZ null TOP null", in order.
std::vector<std::string> BookmarkTargets(const fs::path& pdf) {
    const testutil::CommandResult walk =
        testutil::PdfCheck({"qpdf_walk.py", "outline", pdf.string()});
    EXPECT_EQ(walk.status, 0) << walk.output;
    std::vector<std::string> out;
    std::istringstream in(walk.out);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("item ")) out.push_back(line.substr(line.rfind('|') + 1));
    return out;
}

// A book of Chapters chapters of uneven length, so that headings fall on all rows of the
// page grid; each line fits one line of the page.
struct Book {
    std::string Text;
    std::vector<std::string> Headings;  // as shown, UTF-8
};
// 1 to 99 in Chinese numerals; Chinese lines keep to ideographs, so that pdftotext finds
// each drawn line as one.
std::string ChineseNumber(int n) {
    static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 10) return kDigits[n];
    return std::string(n >= 20 ? kDigits[n / 10] : "") + "十" + kDigits[n % 10];
}

Book MakeBook(bool english, int chapters) {
    Book b;
    const char* end = "\r\n";
    for (int n = 1; n <= chapters; ++n) {
        const std::string heading =
            english ? "Chapter " + std::to_string(n) : "第" + ChineseNumber(n) + "回　英雄";
        b.Headings.push_back(heading);
        b.Text += (english ? heading : Gbk(heading)) + end;
        for (int k = 0; k < 3 + (n * 7) % 19; ++k)
            b.Text += english ? "The day went on, line " + std::to_string(k) + "." + end
                              : Gbk("天下大势，分久必合，合久必分。") + end;
    }
    return b;
}

TConvertOutcome Convert(const fs::path& dir, const Book& book, const std::string& name,
                        TConvertSettings s) {
    testutil::WriteFile(dir / "book.txt", book.Text);
    s.InputFile = (dir / "book.txt").string();
    s.OutputFile = (dir / (name + ".pdf")).string();
    return RunConversion(s);
}

// Labels i, ii, … for the front pages, then 1, 2, … for the text.
std::vector<std::string> ExpectedLabels(int front, int pages) {
    std::vector<std::string> l;
    for (int i = 0; i < pages; ++i)
        l.push_back(i < front ? LowerRoman(i + 1) : std::to_string(i - front + 1));
    return l;
}

void WriteCover(const fs::path& dir) {
    // The smallest PNG there is: one opaque white pixel.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xDC, 0xCC, 0x59,
        0xE7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    testutil::WriteFile(dir / "cover.png",
                        std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
}

// 30 headings at 25 rows a page: 23 under the title on the first contents page, the other
// 7 on a second. Every row names its heading and the printed number of the page the
// heading is on, and links to that page at the heading's line, as the bookmark does.
TEST(BookPages, ContentsRowsLinkToTheirHeadingsAndNumberTheirPages) {
    struct Case {
        const char* name;
        bool english;
        bool cover;
    };
    const Case cases[] = {{"chinese", false, false}, {"english-cover", true, true}};
    const fs::path dir = testutil::TempDir("book-pages-contents");
    WriteCover(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Book book = MakeBook(c.english, 30);
        TConvertSettings s;
        s.English = c.english;
        s.Contents = true;
        if (c.cover) s.Cover = (dir / "cover.png").string();
        const TConvertOutcome r = Convert(dir, book, c.name, s);
        ASSERT_TRUE(r.Ok) << r.Message;
        const fs::path pdf = dir / (std::string(c.name) + ".pdf");
        EXPECT_EQ(testutil::QpdfProblems(pdf), "");

        const int firstContents = c.cover ? 2 : 1;  // from 1
        const int front = firstContents + 1;        // cover and two contents pages
        const Labels labels = PageLabels(pdf);
        EXPECT_TRUE(labels.Present);
        EXPECT_EQ(labels.Of, ExpectedLabels(front, r.Pages));

        const std::vector<Link> links = Links(pdf);
        ASSERT_EQ(links.size(), book.Headings.size());
        // The rows of the contents pages, the title left out.
        std::vector<TextLine> rows;
        const auto lines = PageLines(pdf, r.Pages);
        for (int p = firstContents; p <= front; ++p)
            for (const TextLine& t : lines[static_cast<size_t>(p - 1)])
                if (t.Text != (c.english ? "Contents" : "目录")) rows.push_back(t);
        ASSERT_EQ(rows.size(), book.Headings.size());
        EXPECT_EQ(Comparable(lines[static_cast<size_t>(firstContents - 1)].front().Text),
                  c.english ? "Contents" : "目录");

        std::vector<std::string> targets;
        for (size_t i = 0; i < links.size(); ++i) {
            const Link& l = links[i];
            SCOPED_TRACE(book.Headings[i]);
            EXPECT_EQ(l.Page, i < 23 ? firstContents : firstContents + 1);
            ASSERT_TRUE(l.Target > front && l.Target <= r.Pages) << l.Target;
            // The heading is on the page the link opens, not on the page before it.
            EXPECT_NE(PageText(pdf, l.Target).find(Comparable(book.Headings[i])),
                      std::string::npos);
            EXPECT_TRUE(Comparable(rows[i].Text).starts_with(Comparable(book.Headings[i])))
                << rows[i].Text;
            const std::string printed = rows[i].Text.substr(rows[i].Text.rfind(' ') + 1);
            EXPECT_EQ(printed, labels.Of[static_cast<size_t>(l.Target - 1)]);
            // Right-aligned: every number ends at the right margin.
            EXPECT_NEAR(rows[i].XMax, rows[0].XMax, 0.5);
            std::ostringstream target;
            target << "page " << l.Target << " /XYZ null " << l.Top << " null";
            targets.push_back(target.str());
        }
        // The bookmarks lead where the rows lead: past the contents pages.
        EXPECT_EQ(BookmarkTargets(pdf), targets);
    }
}

// On every page the number at the foot is the page's label, and the head over the text
// is the chapter in force there; neither touches a line of text, and the text area gives
// them the room: 23 lines a page instead of 25.
TEST(BookPages, NumbersAndHeadsLieInTheirBandsAndMatchTheLabels) {
    const fs::path dir = testutil::TempDir("book-pages-bands");
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "english" : "chinese");
        const Book book = MakeBook(english, 20);  // 258 lines: 11 pages of 25, 12 of 23
        TConvertSettings s;
        s.English = english;
        s.Title = "A Book";
        const TConvertOutcome plain = Convert(dir, book, "plain", s);
        ASSERT_TRUE(plain.Ok) << plain.Message;
        s.Contents = true;
        s.PageNumbers = true;
        s.Header = TRunningHead::Chapter;
        const TConvertOutcome r = Convert(dir, book, "bands", s);
        ASSERT_TRUE(r.Ok) << r.Message;
        const fs::path pdf = dir / "bands.pdf";
        EXPECT_EQ(testutil::QpdfProblems(pdf), "");

        const Labels labels = PageLabels(pdf);
        ASSERT_EQ(labels.Of, ExpectedLabels(1, r.Pages));
        const std::vector<Link> links = Links(pdf);
        ASSERT_EQ(links.size(), book.Headings.size());
        const auto lines = PageLines(pdf, r.Pages);
        size_t inForce = 0, mostLines = 0;
        for (int p = 1; p <= r.Pages; ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            std::vector<TextLine> text = lines[static_cast<size_t>(p - 1)];
            ASSERT_GE(text.size(), 2u);
            const TextLine foot = text.back();
            text.pop_back();
            EXPECT_EQ(foot.Text, labels.Of[static_cast<size_t>(p - 1)]);
            if (p > 1) {
                while (inForce < links.size() && links[inForce].Target <= p) ++inForce;
                const TextLine head = text.front();
                text.erase(text.begin());
                EXPECT_EQ(Comparable(head.Text),
                          Comparable(inForce ? book.Headings[inForce - 1] : "A Book"));
                for (const TextLine& t : text) EXPECT_LE(head.YMax, t.YMin) << t.Text;
                mostLines = std::max(mostLines, text.size());
            }
            for (const TextLine& t : text) EXPECT_LE(t.YMax, foot.YMin) << t.Text;
        }
        EXPECT_EQ(mostLines, 23u);
        // The text pages alone: fewer lines a page make more of them.
        EXPECT_EQ(plain.Pages, 11);
        EXPECT_EQ(r.Pages - 1, 12);
    }
}

// A head wider than the line is cut with an ellipsis and stays between the margins.
TEST(BookPages, ALongHeadIsCutWithAnEllipsis) {
    const fs::path dir = testutil::TempDir("book-pages-long-head");
    TConvertSettings s;
    s.English = true;
    s.Header = TRunningHead::Title;
    s.Title = "A Title Far Too Long To Stand Over The Text Of One Narrow Page Whole";
    s.PageWidth = 300;
    const TConvertOutcome r = Convert(dir, MakeBook(true, 2), "long", s);
    ASSERT_TRUE(r.Ok) << r.Message;
    const auto lines = PageLines(dir / "long.pdf", r.Pages);
    for (const auto& page : lines) {
        ASSERT_FALSE(page.empty());
        const TextLine& head = page.front();
        ASSERT_TRUE(head.Text.ends_with("…")) << head.Text;
        const std::string kept = head.Text.substr(0, head.Text.size() - std::string("…").size());
        EXPECT_GT(kept.size(), 10u);
        EXPECT_TRUE(s.Title.starts_with(kept)) << head.Text;
        EXPECT_GE(head.XMin, 10 - 0.5);
        EXPECT_LE(head.XMax, 300 - 10 + 0.5);
    }
}

// With none of them on, a book is laid out as it always was: no labels, 25 lines a page
// from the top, and the number of pages the grid gives. A page too short for a line
// between the bands is refused before anything is written.
TEST(BookPages, OffTheyLeaveThePagesAsTheyWereAndOnTheyNeedRoom) {
    const fs::path dir = testutil::TempDir("book-pages-off");
    const Book book = MakeBook(false, 5);  // 5 headings and 63 other lines
    TConvertSettings s;
    const TConvertOutcome r = Convert(dir, book, "off", s);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(r.Pages, 3);
    const Labels labels = PageLabels(dir / "off.pdf");
    EXPECT_FALSE(labels.Present);
    const auto lines = PageLines(dir / "off.pdf", r.Pages);
    EXPECT_EQ(lines[0].size(), 25u);
    EXPECT_NEAR(lines[0].front().YMin, 1.5, 0.5);
    EXPECT_EQ(testutil::ReadFile(dir / "off.pdf").find("/PageLabels"), std::string::npos);

    s.PageHeight = 62;  // two lines, but not one beside both bands (2 x 34)
    s.PageNumbers = true;
    s.Header = TRunningHead::Chapter;
    const TConvertOutcome refused = Convert(dir, book, "short", s);
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Message.find("running head"), std::string::npos) << refused.Message;
    EXPECT_FALSE(fs::exists(dir / "short.pdf"));
    EXPECT_NE(CheckLayoutSettings(s), "");
}

// The three settings come from a profile's keys and from the command line.
TEST(BookPages, ProfileKeysAndOptionsTurnThemOn) {
    const TProfileFields fields = LoadProfile(
        TIniFile::Parse("[Settings]\nContents=1\nPageNumbers=true\nHeader=Chapter\ndeviceIndex=0\n"
                        "[DeviceHeightWidth]\nReader=800*600\n"));
    ASSERT_EQ(fields.Error, "");
    TConvertSettings s;
    ApplyProfileFields(fields, s);
    EXPECT_TRUE(s.Contents);
    EXPECT_TRUE(s.PageNumbers);
    EXPECT_EQ(s.Header, TRunningHead::Chapter);

    const fs::path dir = testutil::TempDir("book-pages-cli");
    testutil::WriteFile(dir / "book.txt", MakeBook(true, 3).Text);
    const testutil::CommandResult run =
        testutil::Run({testutil::CliPath().string(), "--english", "--toc", "--page-numbers",
                       "--header", "title", "--output-dir", "out", "book.txt"},
                      {.workDir = dir, .env = {}});
    ASSERT_EQ(run.status, 0) << run.output;
    const Labels labels = PageLabels(dir / "out/book.txt.pdf");
    EXPECT_TRUE(labels.Present);
    ASSERT_GE(labels.Of.size(), 2u);
    EXPECT_EQ(labels.Of[0], "i");
    EXPECT_EQ(labels.Of[1], "1");
    const auto lines = PageLines(dir / "out/book.txt.pdf", 2);
    EXPECT_EQ(lines[1].front().Text, "book");  // the title the command line gives

    const testutil::CommandResult bad =
        testutil::Run({testutil::CliPath().string(), "--header", "footer", "book.txt"},
                      {.workDir = dir, .env = {}});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.output.find("'footer' is not none, title or chapter"), std::string::npos)
        << bad.output;
}

// The real books with everything on: every row leads where the heading's bookmark leads
// and prints that page's label, and on every page the number is the label and the bands
// keep clear of the text.
struct CorpusBook {
    const char* name;
    const char* file;
    bool english;
    size_t chapters;
    int front;  // the contents pages
};
void PrintTo(const CorpusBook& b, std::ostream* os) { *os << b.name; }

class CorpusBookPages : public testing::TestWithParam<CorpusBook> {};

TEST_P(CorpusBookPages, RowsLeadToTheHeadingsAndNumbersAreTheLabels) {
    const CorpusBook& b = GetParam();
    const fs::path book = testutil::CorpusDir() / "txt" / b.file;
    FOLIMER_NEED_CORPUS_FILE(book);
    const fs::path dir = testutil::TempDir(std::string("corpus-book-pages-") + b.name);
    TConvertSettings s;
    s.English = b.english;
    s.InputFile = book.string();
    s.OutputFile = (dir / "book.pdf").string();
    s.Title = b.name;
    s.Contents = true;
    s.PageNumbers = true;
    s.Header = TRunningHead::Chapter;
    const TConvertOutcome r = RunConversion(s);
    ASSERT_TRUE(r.Ok) << r.Message;
    const fs::path pdf = dir / "book.pdf";
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");

    const Labels labels = PageLabels(pdf);
    ASSERT_EQ(labels.Of, ExpectedLabels(b.front, r.Pages));
    const std::vector<Link> links = Links(pdf);
    ASSERT_EQ(links.size(), b.chapters);
    std::vector<std::string> targets;
    for (const Link& l : links) {
        std::ostringstream target;
        target << "page " << l.Target << " /XYZ null " << l.Top << " null";
        targets.push_back(target.str());
    }
    EXPECT_EQ(BookmarkTargets(pdf), targets);

    const auto lines = PageLines(pdf, r.Pages);
    size_t row = 0;
    for (int p = 1; p <= r.Pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        std::vector<TextLine> text = lines[static_cast<size_t>(p - 1)];
        ASSERT_GE(text.size(), 1u);
        const TextLine foot = text.back();
        text.pop_back();
        EXPECT_EQ(foot.Text, labels.Of[static_cast<size_t>(p - 1)]);
        for (const TextLine& t : text) EXPECT_LE(t.YMax, foot.YMin) << t.Text;
        if (p <= b.front) {
            for (const TextLine& t : text) {
                if (t.Text.find(". ") == std::string::npos || row >= links.size()) continue;
                EXPECT_EQ(t.Text.substr(t.Text.rfind(' ') + 1),
                          labels.Of[static_cast<size_t>(links[row++].Target - 1)])
                    << t.Text;
            }
            continue;
        }
        ASSERT_GE(text.size(), 1u);
        for (size_t i = 1; i < text.size(); ++i) EXPECT_LE(text[0].YMax, text[i].YMin);
    }
    EXPECT_EQ(row, b.chapters);
}

INSTANTIATE_TEST_SUITE_P(
    Books, CorpusBookPages,
    testing::Values(CorpusBook{"sanguoyanyi", "sanguoyanyi.gbk.txt", false, 120, 6},
                    CorpusBook{"pride_and_prejudice", "pride_and_prejudice.cp1252.txt", true, 62,
                               3}),
    [](const testing::TestParamInfo<CorpusBook>& p) { return std::string(p.param.name); });

TEST(BookPages, LowerRomanNumbers) {
    const std::pair<int, const char*> cases[] = {{1, "i"},    {4, "iv"},  {9, "ix"},
                                                 {14, "xiv"}, {40, "xl"}, {1987, "mcmlxxxvii"}};
    for (const auto& [n, roman] : cases) EXPECT_EQ(LowerRoman(n), roman) << n;
}

}  // namespace
