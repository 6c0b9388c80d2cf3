// The contents pages, running heads and page numbers of vertical books, read back as a
// reader meets them: where mutool places every character, what pdftotext and mutool
// copy out and in what order, and where the links lead next to the bookmarks (qpdf).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BookPages.h"
#include "ConvertSettings.h"
#include "PageLayout.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "platform/CodePages.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// The page the tests lay out: 300 high, 200 wide, type of 20 on a pitch of 21, the
// Chinese run's margins of 4 at either side. The bands are ceil(20 / 1.5 * 5 / 3) = 23:
// the head's at the left, the number's at the foot.
constexpr double kSize = 20, kPitch = 21, kBand = 23, kHeight = 300, kWidth = 200;
constexpr double kTextLeft = 4 + kBand, kTextRight = kWidth - 4, kTextBottom = kHeight - kBand;
constexpr double kBandSize = kSize / 1.5;

std::string Utf8(std::u16string_view s) { return platform::WideToMultiByte(65001, s); }

std::string NoBlanks(const std::string& utf8) {
    std::u16string kept;
    for (char16_t c : platform::MultiByteToWide(65001, utf8))
        if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\u3000')
            kept.push_back(c);
    return Utf8(kept);
}

// Chapters of these many lines of twelve characters (one column each), so that the
// headings fall on pages numbered with one, two and three digits.
struct Chapter {
    const char16_t* heading;
    int lines;
};
const Chapter kChapters[] = {
    {u"第一回", 3}, {u"第二回", 20}, {u"第三回", 90}, {u"第四回", 700},
    {u"第五回", 5}, {u"第六回", 5},  {u"第七回", 5},  {u"第八回", 5},
};

fs::path Convert(const std::string& name, TConvertSettings s) {
    const fs::path dir = testutil::TempDir("vertical-pages-" + name);
    std::u16string text;
    for (const Chapter& c : kChapters) {
        text += c.heading;
        text += u"\r\n";
        for (int i = 0; i < c.lines; ++i) text += u"天下大势分久必合合久必分\r\n";
    }
    testutil::WriteFile(dir / "book.txt", platform::WideToMultiByte(936, text));
    s.InputFile = (dir / "book.txt").string();
    s.OutputFile = (dir / "book.pdf").string();
    s.FontSize = static_cast<int>(kSize);
    s.PageHeight = static_cast<int>(kHeight);
    s.PageWidth = static_cast<int>(kWidth);
    s.Bookmarks = true;
    const TConvertOutcome r = RunConversion(s);
    EXPECT_TRUE(r.Ok) << r.Message;
    return s.OutputFile;
}

std::vector<std::string> Report(const std::string& script, const std::string& mode,
                                const fs::path& pdf) {
    const testutil::CommandResult r = testutil::PdfCheck({script, mode, pdf.string()});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Labels(const fs::path& pdf) {
    std::vector<std::string> out;
    for (const std::string& line : Report("book_pages.py", "labels", pdf))
        if (line.starts_with("label ")) out.push_back(line.substr(line.find(' ', 6) + 1));
    return out;
}

// What each link and each bookmark leads to, "page N /XYZ LEFT TOP null", in order.
std::vector<std::string> Targets(const fs::path& pdf, const char* mode, const char* prefix) {
    std::vector<std::string> out;
    for (const std::string& line : Report("qpdf_walk.py", mode, pdf))
        if (line.starts_with(prefix)) out.push_back(line.substr(line.find("page ")));
    return out;
}

struct LinkBox {
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // PDF units
};
std::vector<LinkBox> LinkBoxes(const fs::path& pdf) {
    std::vector<LinkBox> out;
    for (const std::string& line : Report("book_pages.py", "links", pdf)) {
        std::istringstream in(line.substr(5));
        LinkBox b;
        double target = 0, top = 0;
        in >> b.page >> target >> top >> b.x0 >> b.y0 >> b.x1 >> b.y1;
        out.push_back(b);
    }
    return out;
}

// A character as mutool places it, in points from the page's top left. Upright in a
// column (Vertical), mutool gives the cell's sides and one point within its height.
struct Placed {
    double size = 0;
    bool vertical = false;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::string c;
};
std::map<int, std::vector<Placed>> Characters(const fs::path& pdf) {
    const std::string xml =
        testutil::Run({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf.string()}).out;
    std::map<int, std::vector<Placed>> pages;
    const std::regex tag(
        R"re(<page id="page(\d+)"|<line [^>]*wmode="(\d)"|<font [^>]*size="([-0-9.]+)"|<char quad="([^"]*)"[^>]* c="([^"]*)"/>)re");
    int page = 0;
    bool vertical = false;
    double size = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) page = std::stoi(m[1]);
        if (m[2].matched) vertical = m[2] == "1";
        if (m[3].matched) size = std::stod(m[3]);
        if (!m[4].matched) continue;
        std::istringstream q(m[4].str());
        double x[4], y[4];
        for (int i = 0; i < 4; ++i) q >> x[i] >> y[i];
        Placed p{size,
                 vertical,
                 *std::min_element(x, x + 4),
                 *std::max_element(x, x + 4),
                 *std::min_element(y, y + 4),
                 *std::max_element(y, y + 4),
                 m[5].str()};
        if (p.c.starts_with("&#x")) {
            std::u16string one;
            platform::AppendUtf16(one, char32_t(std::stoul(p.c.substr(3), nullptr, 16)));
            p.c = Utf8(one);
        }
        pages[page].push_back(p);
    }
    return pages;
}

std::string PageText(const fs::path& pdf, int page, bool mutool) {
    const std::string n = std::to_string(page);
    return NoBlanks(
        mutool
            ? testutil::Run({"mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf.string(), n}).out
            : testutil::Run({"pdftotext", "-enc", "UTF-8", "-f", n, "-l", n, pdf.string(), "-"})
                  .out);
}

}  // namespace

// Two contents pages of eight columns, read from the right: the title and a blank column,
// then one column per heading, its page number at the foot, a leader of dots between.
// Every column links where the heading's bookmark leads, both copy out in order, and the
// numbers (1, 2 and 3 digits) end at the foot of the text area, which the measure of a
// column must get right for each way a number is set.
TEST(VerticalBookPages, ContentsColumnsReadInOrderAndLeadToTheirHeadings) {
    TConvertSettings s;
    s.Vertical = true;
    s.Contents = true;
    s.PageNumbers = true;
    s.Header = TRunningHead::Chapter;
    const fs::path pdf = Convert("contents", s);
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");

    const std::vector<std::string> labels = Labels(pdf);
    ASSERT_GE(labels.size(), 100u);
    EXPECT_EQ(labels[0], "i");
    EXPECT_EQ(labels[1], "ii");
    EXPECT_EQ(labels[2], "1");

    // The links lead where the bookmarks do: to the heading's column, "/XYZ left top".
    const std::vector<std::string> bookmarks = Targets(pdf, "outline", "item ");
    ASSERT_EQ(bookmarks.size(), std::size(kChapters));
    EXPECT_EQ(Targets(pdf, "actions", "link "), bookmarks);
    const std::regex column(R"(page (\d+) /XYZ [0-9.]+ [0-9.]+ null)");
    std::vector<std::string> printed;
    for (const std::string& b : bookmarks) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(b, m, column)) << b;
        printed.push_back(labels[static_cast<size_t>(std::stoi(m[1]) - 1)]);
    }
    ASSERT_EQ(printed.front().size(), 1u);
    ASSERT_EQ(printed.back().size(), 3u);

    // Each link covers its column: six under the title on the first page, two on the next.
    const std::vector<LinkBox> boxes = LinkBoxes(pdf);
    ASSERT_EQ(boxes.size(), std::size(kChapters));
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const int page = i < 6 ? 1 : 2;
        const double columnIndex = page == 1 ? static_cast<double>(i) + 2 : double(i) - 6;
        EXPECT_EQ(boxes[i].page, page);
        EXPECT_NEAR(boxes[i].x0, kTextRight - columnIndex * kPitch - kSize, 1);
        EXPECT_NEAR(boxes[i].x1 - boxes[i].x0, kSize, 1);
        EXPECT_NEAR(boxes[i].y0, kHeight - kTextBottom, 1);
        EXPECT_NEAR(boxes[i].y1, kHeight, 1);
    }

    // mutool copies the columns out in order, the leader between heading and number.
    std::string contents[2] = {"目录", ""};
    for (size_t i = 0; i < std::size(kChapters); ++i)
        contents[i < 6 ? 0 : 1] += Utf8(kChapters[i].heading) + "(?:・)+" + printed[i];
    for (int page = 1; page <= 2; ++page) {
        const std::string text = PageText(pdf, page, true);
        EXPECT_TRUE(std::regex_match(
            text, std::regex(contents[page - 1] + labels[static_cast<size_t>(page - 1)])))
            << text;
        // pdftotext keeps the headings in order too.
        const std::string other = PageText(pdf, page, false);
        size_t at = 0;
        for (size_t i = page == 1 ? 0 : 6; i < (page == 1 ? 6u : std::size(kChapters)); ++i) {
            at = other.find(Utf8(kChapters[i].heading), at);
            ASSERT_NE(at, std::string::npos) << Utf8(kChapters[i].heading) << " in " << other;
        }
    }

    // Each number's lowest digit ends at the foot of the text area.
    const auto chars = Characters(pdf);
    std::map<long, double> lowest;  // by the column's left edge
    for (int page = 1; page <= 2; ++page)
        for (const Placed& p : chars.at(page)) {
            if (p.size != kSize || p.c.size() != 1 || !isdigit(static_cast<unsigned char>(p.c[0])))
                continue;
            // Set across, mutool boxes the digit; upright, it gives a point in its cell.
            const double bottom = p.vertical ? p.y0 + kSize : p.y1;
            const long key = page * 1000 + std::lround((p.x0 + p.x1) / 2 / kPitch);
            lowest[key] = std::max(lowest[key], bottom);
        }
    ASSERT_EQ(lowest.size(), std::size(kChapters));
    for (const auto& [key, bottom] : lowest) {
        EXPECT_LE(bottom, kTextBottom + 1) << key;
        EXPECT_GT(bottom, kTextBottom - kSize / 2) << key;
    }
}

// On every text page the head stands as a column in the band at the left and the number
// across the foot; the text's columns keep clear of both, one column fewer than without
// the head. The head is the chapter in force, or a title too long for the column cut
// with an ellipsis; the number is the page's label. Each copies out after the text.
TEST(VerticalBookPages, HeadAndNumberKeepToTheirBands) {
    const std::u16string longTitle = u"一部书名长得一列放不下的竖排小说演义全传另有续编若干";
    struct Case {
        const char* name;
        TRunningHead head;
    } cases[] = {{"chapter", TRunningHead::Chapter}, {"title", TRunningHead::Title}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TConvertSettings s;
        s.Vertical = true;
        s.PageNumbers = true;
        s.Header = c.head;
        s.Title = Utf8(longTitle);
        const fs::path pdf = Convert(c.name, s);
        EXPECT_EQ(testutil::QpdfProblems(pdf), "");
        const std::vector<std::string> labels = Labels(pdf);
        const auto chars = Characters(pdf);
        const std::vector<std::string> bookmarks = Targets(pdf, "outline", "item ");
        size_t inForce = 0;
        for (const auto& [page, placed] : chars) {
            SCOPED_TRACE("page " + std::to_string(page));
            std::string head, number, text;
            std::set<long> columns;
            for (const Placed& p : placed) {
                if (p.size == kSize) {
                    EXPECT_GE(p.x0, kTextLeft - 0.5) << p.c;
                    EXPECT_LE(p.x1, kTextRight + 0.5) << p.c;
                    EXPECT_LE(p.y1, kTextBottom + 0.5) << p.c;
                    columns.insert(std::lround(p.x0));
                    text += p.c;
                } else if (p.y0 < kTextBottom - 0.5) {
                    // The head, upright or (its ellipsis) turned, all in the band.
                    ASSERT_NEAR(p.size, kBandSize, 0.01);
                    EXPECT_GE(p.x0, 4 - 0.5) << p.c;
                    EXPECT_LE(p.x1, kTextLeft + 0.5) << p.c;
                    EXPECT_LE(p.y1, kTextBottom + 0.5) << p.c;
                    head += p.c;
                } else {
                    EXPECT_FALSE(p.vertical) << p.c;
                    EXPECT_LE(p.y1, kHeight + 0.5) << p.c;
                    number += p.c;
                }
            }
            EXPECT_EQ(number, labels[static_cast<size_t>(page - 1)]);
            EXPECT_LE(columns.size(), 8u);
            if (page == 1) {
                EXPECT_EQ(columns.size(), 8u);
            }
            if (c.head == TRunningHead::Chapter) {
                while (inForce < bookmarks.size() &&
                       std::stoi(bookmarks[inForce].substr(5)) <= page)
                    ++inForce;
                ASSERT_GT(inForce, 0u);
                EXPECT_EQ(head, Utf8(kChapters[inForce - 1].heading));
            } else {
                ASSERT_TRUE(head.ends_with("…")) << head;
                const std::string kept = head.substr(0, head.size() - std::string("…").size());
                EXPECT_GE(kept.size(), 3u * 10);  // at least ten characters fit
                EXPECT_TRUE(s.Title.starts_with(kept)) << head;
            }
            if (page <= 2 || page + 1 == static_cast<int>(chars.size())) {
                // The text reads first, then the head, then the number, in both tools.
                EXPECT_EQ(PageText(pdf, page, true), NoBlanks(text) + head + number);
                EXPECT_EQ(PageText(pdf, page, false), NoBlanks(text) + head + number);
            }
        }
    }
    // Without the head the text takes the band back: nine columns a page.
    TConvertSettings s;
    s.Vertical = true;
    s.PageNumbers = true;
    const auto chars = Characters(Convert("no-head", s));
    std::set<long> columns;
    for (const Placed& p : chars.at(1)) {
        EXPECT_FALSE(p.vertical && p.size != kSize) << p.c;
        if (p.size == kSize) columns.insert(std::lround(p.x0));
    }
    EXPECT_EQ(columns.size(), 9u);
}

// The head's band needs its room beside a column; the refusal names the head.
TEST(VerticalBookPages, ANarrowPageLeavesNoColumnBesideTheHead) {
    const struct {
        int width;
        TRunningHead head;
        bool vertical;
        bool refused;
    } cases[] = {
        {50, TRunningHead::Title, true, true},    // 50 - 8 - 23 < 20
        {51, TRunningHead::Title, true, false},   // a column just fits
        {50, TRunningHead::None, true, false},    // without the band
        {50, TRunningHead::Title, false, false},  // a horizontal head takes no width
    };
    for (const auto& c : cases) {
        TConvertSettings s;
        s.FontSize = static_cast<int>(kSize);
        s.PageWidth = c.width;
        s.Header = c.head;
        s.Vertical = c.vertical;
        const std::string refusal = CheckLayoutSettings(s);
        EXPECT_EQ(!refusal.empty(), c.refused) << c.width << " " << refusal;
        if (c.refused) {
            EXPECT_NE(refusal.find("running head"), std::string::npos) << refusal;
        }
    }
}

// The horizontal book with the same settings keeps its bands at the top and the foot:
// the head is the first line over the text, which starts at the left margin.
TEST(VerticalBookPages, AHorizontalBookKeepsItsHeadOverTheText) {
    TConvertSettings s;
    s.Contents = true;
    s.PageNumbers = true;
    s.Header = TRunningHead::Chapter;
    const fs::path pdf = Convert("horizontal", s);
    EXPECT_EQ(testutil::QpdfProblems(pdf), "");
    EXPECT_EQ(testutil::Normalized(pdf).find("/Direction"), std::string::npos);
    const auto chars = Characters(pdf);
    const std::vector<Placed>& page = chars.at(3);  // a text page
    double headBottom = 0, textTop = kHeight, textLeft = kWidth;
    for (const Placed& p : page) {
        EXPECT_FALSE(p.vertical) << p.c;
        if (p.size == kSize) {
            textTop = std::min(textTop, p.y0);
            textLeft = std::min(textLeft, p.x0);
        } else if (p.y1 < kHeight / 2) {
            headBottom = std::max(headBottom, p.y1);
        }
    }
    EXPECT_GT(headBottom, 0);
    EXPECT_LE(headBottom, textTop + 0.5);
    EXPECT_NEAR(textLeft, 4, 1);
}

// The cut that the heads and contents rows share, by any measure of length.
TEST(VerticalBookPages, FitWithEllipsisCutsByTheGivenMeasure) {
    // Every character one unit long, a surrogate pair one character.
    auto length = [](std::u16string_view t) {
        double n = 0;
        for (char16_t c : t) n += (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 1;
        return n;
    };
    const struct {
        std::u16string text;
        double room;
        std::u16string shown;
    } cases[] = {
        {u"第一回桃园", 5, u"第一回桃园"},
        {u"第一回桃园", 4, u"第一回…"},
        {u"第一\u3000 回", 4, u"第一…"},  // the blanks before the cut go with it
        {u"甲\U00020000乙", 2, u"甲…"},   // the pair is not split
        {u"甲\U00020000乙丙", 3, u"甲\U00020000…"},
        {u"第一回", 1, u"…"},
        {u"第一回", 0.5, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitWithEllipsis(c.text, c.room, length), c.shown) << Utf8(c.text) << c.room;
}
