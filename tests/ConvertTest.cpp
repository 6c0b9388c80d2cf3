// The two conversion runs, judged by what ends up in the PDF: the page content read back
// through qpdf, the text through pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ByteWrap.h"
#include "ChineseRun.h"
#include "ConvertSettings.h"
#include "EnglishRun.h"
#include "PageLayout.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/CodePages.h"
#include "platform/Fonts.h"

namespace fs = std::filesystem;

namespace {

using Page = std::vector<std::string>;  // content operator lines

std::string Gbk(const std::string& utf8) {
    return platform::WideToMultiByte(936, platform::MultiByteToWide(65001, utf8));
}

// Page content as written, one list of operator lines per page, in page order.
std::vector<Page> PageContents(const fs::path& pdf) {
    const std::string qdf = testutil::Run({"qpdf", "--qdf", "--normalize-content=n",
                                           "--object-streams=disable", pdf.string(), "-"})
                                .out;
    std::vector<Page> pages;
    size_t at = 0;
    while ((at = qdf.find("%% Contents for page ", at)) != std::string::npos) {
        const size_t begin = qdf.find("stream\n", at) + 7;
        const size_t end = qdf.find("endstream", begin);
        std::istringstream in(qdf.substr(begin, end - begin));
        Page page;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) page.push_back(line);
        }
        pages.push_back(page);
        at = end;
    }
    return pages;
}

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

struct Position {
    double x, y;
};
std::vector<Position> TextPositions(const Page& page) {
    std::vector<Position> out;
    for (const std::string& line : page)
        if (line.size() > 3 && line.compare(line.size() - 3, 3, " Tm") == 0) {
            const auto f = Fields(line);
            out.push_back({std::stod(f[4]), std::stod(f[5])});
        }
    return out;
}

// The strings of the Tj operators of literal strings, unescaped.
std::vector<std::string> ShownTexts(const std::vector<Page>& pages) {
    std::vector<std::string> out;
    for (const Page& page : pages)
        for (const std::string& line : page) {
            if (line.size() < 5 || line.front() != '(' ||
                line.compare(line.size() - 4, 4, ") Tj") != 0)
                continue;
            std::string text;
            for (size_t i = 1; i + 4 < line.size(); ++i) {
                if (line[i] == '\\') ++i;
                text += line[i];
            }
            out.push_back(text);
        }
    return out;
}

// The ascent the page subtracts from a line's top, in points.
double AscentOf(const std::string& font, int size) {
    TPDFDocument doc;
    std::ostringstream sink;
    doc.OutputStream = &sink;
    doc.BeginDoc();
    doc.CurrentPage()->SetActiveFont(font, 0, size, 1);
    const double a = doc.CurrentPage()->TextAscent();
    doc.Abort();
    return a;
}

// The rectangle and target of every link, in file order.
std::vector<std::string> Links(const fs::path& pdf) {
    const std::string qdf =
        testutil::Run({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"}).out;
    std::istringstream in(qdf);
    std::vector<std::string> out;
    std::string rect;
    bool inRect = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("/Rect [") != std::string::npos) {
            inRect = true;
            rect.clear();
        } else if (inRect && line.find(']') != std::string::npos) {
            inRect = false;
            out.push_back("Rect" + rect);
        } else if (inRect) {
            rect += " " + Fields(line).at(0);
        } else if (line.find("/URI (") != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

std::string PageSize(const fs::path& pdf) {
    const std::string info = testutil::Run({"pdfinfo", pdf.string()}).out;
    const size_t at = info.find("Page size:");
    return at == std::string::npos ? ""
                                   : Fields(info.substr(at, info.find('\n', at) - at))[2] + "x" +
                                         Fields(info.substr(at, info.find('\n', at) - at))[4];
}

using testutil::Normalized;

// The window's settings (800 x 600, 宋体 30, spacing 1) with a title, and where the run
// reports its progress.
struct Settings : TConvertSettings {
    Settings() { Title = "Title"; }
    TProgress* progress = nullptr;
};

TConvertOutcome Convert(const fs::path& in, const fs::path& out, const Settings& s) {
    TConvertSettings file = s;
    file.InputFile = in.string();
    file.OutputFile = out.string();
    return RunConversion(file, s.progress);
}

// A book converted in a fresh folder.
struct Converted {
    fs::path dir, pdf;
    TConvertOutcome result;
    std::vector<Page> pages;
};
Converted ConvertText(const std::string& name, const std::string& bytes, const Settings& s = {}) {
    Converted c;
    c.dir = testutil::TempDir("convert-" + name);
    testutil::WriteFile(c.dir / "book.txt", bytes);
    c.pdf = c.dir / "book.txt.pdf";
    testing::internal::CaptureStdout();
    c.result = Convert(c.dir / "book.txt", c.pdf, s);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(c.result.Ok) << c.result.Message;
    EXPECT_EQ(printed, "");
    EXPECT_EQ(testutil::QpdfProblems(c.pdf), "");
    c.pages = PageContents(c.pdf);
    EXPECT_EQ(static_cast<int>(c.pages.size()), c.result.Pages);
    return c;
}

std::string NumberedLines(int n, const char* lineEnd = "\r\n") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + lineEnd;
    return s;
}

void ExpectLinesAt(const Page& page, size_t count, double x, double firstTop, double ascent,
                   double height = 800) {
    const auto at = TextPositions(page);
    ASSERT_EQ(at.size(), count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_DOUBLE_EQ(at[i].x, x);
        EXPECT_NEAR(at[i].y, height - (firstTop + 31.0 * double(i)) - ascent, 1e-3) << "line " << i;
    }
}

// ---------------------------------------------------------------------------------------
// The double-byte run

TEST(ConvertRun, TwentyFiveLinesAPageAtFixedPositions) {
    const double a = AscentOf("宋体", 30);
    ASSERT_GT(a, 10);
    struct Case {
        int lines;
        std::vector<size_t> perPage;
    };
    for (const Case& c : {Case{25, {25}}, Case{26, {25, 1}}, Case{50, {25, 25}}}) {
        SCOPED_TRACE(c.lines);
        const Converted conv = ConvertText("positions", NumberedLines(c.lines));
        ASSERT_EQ(conv.pages.size(), c.perPage.size());
        for (size_t p = 0; p < conv.pages.size(); ++p)
            ExpectLinesAt(conv.pages[p], c.perPage[p], 4, 1, a);
        EXPECT_EQ(PageSize(conv.pdf), "600x800");
    }
}

// The page size must not depend on whether the book has text: an empty book used to get
// the page's default A4 (595x842) whatever the settings asked for.
TEST(ConvertRun, EmptyFileGivesOneEmptyPageOfTheRequestedSize) {
    const Converted conv = ConvertText("empty", "");
    ASSERT_EQ(conv.pages.size(), 1u);
    EXPECT_TRUE(TextPositions(conv.pages[0]).empty());
    EXPECT_EQ(PageSize(conv.pdf), "600x800");

    Settings small;
    small.PageHeight = 480;
    small.PageWidth = 320;
    EXPECT_EQ(PageSize(ConvertText("empty-small", "", small).pdf), "320x480");
}

// Pages drawn from UTF-16 must show what the page shows for the same text in the ANSI code
// page: the same operators, the same links.
TEST(ConvertRun, DrawsWhatTextOutDrawsForTheSameCodePageText) {
    const std::string gbk =
        Gbk("第一回　宴桃园豪杰三结义\tTab and ASCII, (parens) \\ back\r\n"
            "见 http://example.com/book 与 mailto:a@example.com 及 HTTP://Example.com/网址\r\n" +
            std::string(60, 'x') + "汉字\r\n\r\n末行");
    const Converted conv = ConvertText("textout", gbk);
    ASSERT_EQ(conv.pages.size(), 1u);

    TLineList list;
    LoadWrappedLines((conv.dir / "book.txt").string(), list, 38);
    TPDFDocument ref;
    std::ostringstream sink;
    ref.OutputStream = &sink;
    ref.BeginDoc();
    TPDFPage& page = *ref.CurrentPage();
    page.SetActiveFont("宋体", 0, 30, 1);
    page.SetHeight(800);
    page.SetWidth(600);
    for (size_t i = 0; i < list.Count(); ++i)
        page.TextOut(4, 1 + 31.0 * double(i), 0, platform::WideToMultiByte(936, list[i]));
    Page expected = page.Content();
    expected.push_back("ET");
    expected.push_back("Q");
    EXPECT_EQ(conv.pages[0], expected);

    // Links: the same rectangles and targets as TextOut gives.
    ref.EndDoc();
    testutil::WriteFile(conv.dir / "ref.pdf", sink.str());
    const std::vector<std::string> links = Links(conv.pdf);
    EXPECT_EQ(links, Links(conv.dir / "ref.pdf"));
    EXPECT_GE(links.size(), 6u);  // two lines for each of three addresses
}

// A book in GBK, UTF-8 (with and without BOM) and UTF-16 gives the same file, apart from
// the time stamp and the file identifier.
TEST(ConvertRun, EveryEncodingOfABookGivesTheSamePdf) {
    const std::string gbk =
        testutil::ReadFile(fs::path(FOLIMER_SOURCE_DIR) / "samples/chinese-sample.txt");
    ASSERT_FALSE(gbk.empty());
    const std::u16string wide = platform::MultiByteToWide(936, gbk);
    const std::string utf8 = platform::WideToMultiByte(65001, wide);
    const Converted base = ConvertText("enc-gbk", gbk);
    ASSERT_GE(base.pages.size(), 3u);
    const std::string expected = Normalized(base.pdf);
    const std::pair<const char*, std::string> editions[] = {
        {"utf8", utf8},
        {"utf8bom", "\xEF\xBB\xBF" + utf8},
        {"utf16le", "\xFF\xFE" + platform::WideToMultiByte(1200, wide)},
        {"utf16be", "\xFE\xFF" + platform::WideToMultiByte(1201, wide)},
    };
    for (const auto& [name, bytes] : editions) {
        const Converted conv = ConvertText(std::string("enc-") + name, bytes);
        EXPECT_TRUE(Normalized(conv.pdf) == expected) << name;
    }
}

// ---------------------------------------------------------------------------------------
// The English run

TEST(ConvertRunEn, TwentyFiveLinesAPageFromTheTop) {
    // A book that names no face is set in the English default face.
    const double a = AscentOf(kDefaultEnglishFace, 30);
    Settings en;
    en.English = true;
    const Converted conv = ConvertText("en-positions", NumberedLines(30), en);
    ASSERT_EQ(conv.pages.size(), 2u);
    ExpectLinesAt(conv.pages[0], 25, 10, 0, a);
    ExpectLinesAt(conv.pages[1], 5, 10, 0, a);
    EXPECT_EQ(PageSize(conv.pdf), "600x800");

    // With exactly a page of lines and a final line end, the line the run adds after the
    // text finds no room and begins an empty page.
    const Converted full = ConvertText("en-full", NumberedLines(25), en);
    ASSERT_EQ(full.pages.size(), 2u);
    EXPECT_TRUE(TextPositions(full.pages[1]).empty());

    const Converted empty = ConvertText("en-empty", "", en);
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_EQ(PageSize(empty.pdf), "600x800");
}

// Courier is 600 units wide for every printable character and 0 for control codes, so at
// size 10 a character is 6 units and the width 86 holds ten: 10 x 6 + the next 6 reach
// 86 - 20.
struct BreakCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class EnglishBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(EnglishBreaks, DrawTheseLines) {
    Settings s;
    s.English = true;
    s.FontName = "Courier";
    s.FontSize = 10;
    s.PageWidth = 86;
    s.PageHeight = 2000;
    const Converted conv = ConvertText("en-breaks", GetParam().text, s);
    EXPECT_EQ(ShownTexts(conv.pages), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Words, EnglishBreaks,
    testing::Values(
        BreakCase{"BackToTheLastSpace", "say the next word", {"say the ", "next word"}},
        BreakCase{"LongWordSplitWithoutLoss",
                  "abcdefghijklmnopqrstuvwxyz",
                  {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        BreakCase{"LetterThenDigitIsInsideAWord", "aaaa bbbbb1 cc", {"aaaa ", "bbbbb1 cc"}},
        // No line begins with closing punctuation or a space: the word before the mark
        // goes down with it.
        BreakCase{"CommaGoesDownWithItsWord", "aaaa bbbbb, cc", {"aaaa ", "bbbbb, cc"}},
        BreakCase{"FullStopGoesDownWithItsWord", "aaaa bbbbb. cc", {"aaaa ", "bbbbb. cc"}},
        BreakCase{"ClosingQuoteAfterFullStop", "aaaa bbbb.\x92 cc", {"aaaa ", "bbbb.\x92 cc"}},
        BreakCase{"ClosingMarkAfterASpaceToo", "aaaa bbbbb , cc", {"aaaa ", "bbbbb , cc"}},
        BreakCase{"NoSpaceToGoBackTo", "abcdefghij, cc", {"abcdefghi", "j, cc"}},
        BreakCase{"SpacesAtTheBreakEndTheLine", "aaaa bbbbb   cc", {"aaaa bbbbb", "cc"}},
        BreakCase{"IndentAfterALineEndStays", "aa\r\n  bb", {"aa", "  bb"}},
        BreakCase{"BackToTheLastHyphen", "aaa-bbbbbbbbbb", {"aaa-", "bbbbbbbbbb"}},
        BreakCase{"BackToTheLastFullStop", "aaa.bbbbbbbbbb", {"aaa.", "bbbbbbbbbb"}},
        // Quotes are measured as the control codes 1 and 2 (no width in Courier), so
        // twelve characters fit, and they are drawn as quotes.
        BreakCase{"ApostrophesMeasuredAsCodeOne", "''aaaaaaaaaa bb", {"''aaaaaaaaaa", "bb"}},
        BreakCase{"DoubleQuotesMeasuredAsCodeTwo", "\"aaaaaaaaaa\" b", {"\"aaaaaaaaaa\"", "b"}},
        BreakCase{"CrLfLineEnds", "ab\r\ncd\r\n\r\nef", {"ab", "cd", "ef"}},
        BreakCase{"LfLineEndsLoseNothing", "ab\ncd\n\nef", {"ab", "cd", "ef"}},
        BreakCase{"CrLineEndsLoseNothing", "ab\rcd\r\ref", {"ab", "cd", "ef"}},
        BreakCase{"LfCrIsTwoLineEnds", "ab\n\rcd", {"ab", "cd"}},
        BreakCase{"TabShownAsSpace", "a\tb", {"a b"}}),
    [](const testing::TestParamInfo<BreakCase>& p) { return std::string(p.param.name); });

// LF, CR and CR LF files lay out alike, empty lines included.
TEST(ConvertRunEn, LineEndsOfEveryKindGiveTheSamePages) {
    Settings en;
    en.English = true;
    const std::string text =
        "First line\r\n\r\nThird line, which is long enough to be wrapped "
        "by width at least once on a page this narrow.\r\nLast";
    const Converted crlf = ConvertText("en-crlf", text, en);
    for (const char* end : {"\n", "\r"}) {
        std::string other;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "\r\n") == 0) {
                other += end;
                ++i;
            } else {
                other += text[i];
            }
        }
        const Converted conv = ConvertText("en-ends", other, en);
        EXPECT_EQ(conv.pages, crlf.pages) << testing::PrintToString(std::string(end));
    }
}

// Curly quotes, dashes and accents of a code page 1252 book come out as themselves, and the
// UTF-8 edition of the book lays out identically.
TEST(ConvertRunEn, Cp1252AndUtf8EditionsDrawTheSameText) {
    Settings en;
    en.English = true;
    const std::string cp1252 =
        "\x93Paper keeps a diary,\x94 she said\x97"
        "caf\xE9 au lait\x85\r\n";
    const std::string utf8 =
        platform::WideToMultiByte(65001, platform::MultiByteToWide(1252, cp1252));
    const Converted a = ConvertText("en-1252", cp1252, en);
    const Converted b = ConvertText("en-utf8", utf8, en);
    EXPECT_EQ(a.pages, b.pages);
    EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(a.pdf)),
              testutil::NoSpace("“Paper keeps a diary,” she said—café au lait…"));
}

// ---------------------------------------------------------------------------------------
// Both runs: progress, refusals, failures

class RecordingProgress : public TProgress {
  public:
    void SetPercent(int percent) override { seen.push_back(percent); }
    std::vector<int> seen;
};

class FailingProgress : public TProgress {
  public:
    void SetPercent(int) override { throw std::runtime_error("The window was closed"); }
};

TEST(ConvertRuns, ProgressRisesToOneHundred) {
    for (bool english : {false, true}) {
        RecordingProgress progress;
        Settings s;
        s.English = english;
        s.progress = &progress;
        ConvertText(english ? "progress-en" : "progress", NumberedLines(60), s);
        ASSERT_FALSE(progress.seen.empty());
        EXPECT_EQ(progress.seen.back(), 100) << english;
        EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
        if (!english) {
            EXPECT_EQ(progress.seen, (std::vector<int>{41, 83, 100}));
        }
    }
}

TEST(ConvertRuns, RefuseSettingsThatPlaceNoLineBeforeWritingAnything) {
    struct Case {
        bool english;
        int height, width, size, spacing;
    };
    // A width in which no character fits gave pages of blank lines in the double-byte run
    // (and a MediaBox with a negative width); sides beyond 14,400 units are past what PDF
    // allows a page to be.
    const Case cases[] = {
        {false, 800, 600, 0, 1},   {false, 800, 600, 30, -31}, {false, 30, 600, 30, 1},
        {true, 800, 600, 0, 1},    {true, 20, 600, 30, 1},     {true, 800, 50, 30, 1},
        {false, 800, 30, 30, 1},   {false, 800, 4, 30, 1},     {false, 800, 0, 30, 1},
        {false, 800, -1, 30, 1},   {false, 14401, 600, 30, 1}, {false, 800, 14401, 30, 1},
        {true, 14401, 600, 30, 1}, {true, 800, 14401, 30, 1}};
    const fs::path dir = testutil::TempDir("refusals");
    testutil::WriteFile(dir / "book.txt", "some text\r\n");
    for (const Case& c : cases) {
        Settings s;
        s.English = c.english;
        s.PageHeight = c.height;
        s.PageWidth = c.width;
        s.FontSize = c.size;
        s.LineSpacing = c.spacing;
        testing::internal::CaptureStdout();
        const TConvertOutcome r = Convert(dir / "book.txt", dir / "out.pdf", s);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Message.empty());
        EXPECT_EQ(printed, "");
        EXPECT_FALSE(fs::exists(dir / "out.pdf")) << r.Message;
    }
    // The limits themselves are accepted.
    for (bool english : {false, true}) {
        Settings s;
        s.English = english;
        s.PageHeight = kMaxPageSide;
        s.PageWidth = english ? 51 : 31;
        EXPECT_EQ(CheckLayoutSettings(s), "") << english;
        s.PageWidth = kMaxPageSide;
        EXPECT_EQ(CheckLayoutSettings(s), "") << english;
    }
}

// Names in Dir that are neither of the given ones, such as leftover temporaries.
std::vector<std::string> OtherFiles(const fs::path& dir, const std::vector<std::string>& known) {
    std::vector<std::string> other;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) other.push_back(name);
    }
    return other;
}

// A failed run must leave the previous output as it was: it used to delete it.
TEST(ConvertRuns, FailuresKeepThePreviousFileAndReachTheCaller) {
    const fs::path dir = testutil::TempDir("failures");
    testutil::WriteFile(dir / "book.txt", NumberedLines(80));
    const std::string previous = "%PDF-1.3 the previous good file\n";
    for (bool english : {false, true}) {
        SCOPED_TRACE(english);
        testutil::WriteFile(dir / "out.pdf", previous);
        // A failure while the pages are drawn aborts the document.
        FailingProgress failing;
        Settings s;
        s.English = english;
        s.progress = &failing;
        // The run says nothing itself: the failure reaches the caller, who reports it.
        testing::internal::CaptureStdout();
        TConvertOutcome r = Convert(dir / "book.txt", dir / "out.pdf", s);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Message, "The window was closed");
        EXPECT_EQ(r.File, (dir / "book.txt").string());
        EXPECT_EQ(testutil::ReadFile(dir / "out.pdf"), previous);
        EXPECT_EQ(OtherFiles(dir, {"book.txt", "out.pdf"}), std::vector<std::string>{});

        // An output that cannot be created.
        s.progress = nullptr;
        testing::internal::CaptureStdout();
        r = Convert(dir / "book.txt", dir / "no-such-folder" / "out.pdf", s);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Message.find("no-such-folder"), std::string::npos) << r.Message;

        // An input that cannot be opened raises, before any output exists.
        EXPECT_THROW(Convert(dir / "missing.txt", dir / "out.pdf", s), EFOpenError);
        EXPECT_EQ(testutil::ReadFile(dir / "out.pdf"), previous);

        // A run that succeeds replaces the file, with the permissions it had.
        fs::permissions(dir / "out.pdf",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        testing::internal::CaptureStdout();
        r = Convert(dir / "book.txt", dir / "out.pdf", s);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.Ok) << r.Message;
        EXPECT_EQ(testutil::QpdfProblems(dir / "out.pdf"), "");
        EXPECT_EQ(fs::status(dir / "out.pdf").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_EQ(OtherFiles(dir, {"book.txt", "out.pdf"}), std::vector<std::string>{});
    }
}

// ---------------------------------------------------------------------------------------
// The real books

// A book of the corpus in its code page edition and its UTF-8 edition (the same text).
struct CorpusBook {
    const char* name;
    const char* ansiFile;
    uint32_t codePage;
    const char* utf8File;
    bool english;
};

void PrintTo(const CorpusBook& b, std::ostream* os) { *os << b.name; }

class CorpusBooks : public testing::TestWithParam<CorpusBook> {};

// Strips white space as NoSpace does, and the ideographic space, which pdftotext turns
// into layout. Every other character must come back, including those the book's face has
// no glyph for: another face shows them.
std::string Comparable(const std::string& utf8) {
    const std::u16string wide = platform::MultiByteToWide(65001, testutil::NoSpace(utf8));
    std::u16string kept;
    kept.reserve(wide.size());
    for (char16_t c : wide)
        if (c != u'\u3000') kept.push_back(c);
    return platform::WideToMultiByte(65001, kept);
}

TEST_P(CorpusBooks, ConvertToValidPdfWithAllTheirTextWhateverTheEncoding) {
    const CorpusBook& b = GetParam();
    const fs::path corpus = testutil::CorpusDir() / "txt";
    FOLIMER_NEED_CORPUS_FILE(corpus / b.ansiFile);
    FOLIMER_NEED_CORPUS_FILE(corpus / b.utf8File);
    const fs::path dir = testutil::TempDir(std::string("corpus-") + b.name);
    Settings s;
    s.English = b.english;
    std::vector<fs::path> pdfs;
    for (const char* file : {b.ansiFile, b.utf8File}) {
        pdfs.push_back(dir / (std::string(file) + ".pdf"));
        testing::internal::CaptureStdout();
        const TConvertOutcome r = Convert(corpus / file, pdfs.back(), s);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(r.Ok) << file << ": " << r.Message;
        EXPECT_GT(r.Pages, 1000) << file;
        EXPECT_EQ(testutil::QpdfProblems(pdfs.back()), "") << file;
    }
    // The UTF-8 edition gives the very same file.
    EXPECT_TRUE(Normalized(pdfs[0]) == Normalized(pdfs[1]));

    // Every character, in order, in content order (pdftotext's reading order would move
    // short lines about).
    const std::string text = platform::WideToMultiByte(
        65001, platform::MultiByteToWide(b.codePage, testutil::ReadFile(corpus / b.ansiFile)));
    const std::string expected = Comparable(text);
    const std::string got = Comparable(
        testutil::Run({"pdftotext", "-raw", "-enc", "UTF-8", pdfs[0].string(), "-"}).out);
    EXPECT_GT(expected.size(), text.size() / 2);
    if (got != expected) {
        size_t i = 0;
        while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
        ADD_FAILURE() << "text differs at byte " << i << " of " << expected.size()
                      << ": expected \"" << expected.substr(i, 40) << "\", got \""
                      << got.substr(i, 40) << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, CorpusBooks,
    testing::Values(CorpusBook{"sanguoyanyi", "sanguoyanyi.gbk.txt", 936, "sanguoyanyi.utf8.txt",
                               false},
                    CorpusBook{"pride_and_prejudice", "pride_and_prejudice.cp1252.txt", 1252,
                               "pride_and_prejudice.utf8.txt", true}),
    [](const testing::TestParamInfo<CorpusBook>& p) { return std::string(p.param.name); });

}  // namespace
