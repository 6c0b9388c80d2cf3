// Chapter headings: which lines read as headings, and which heading-like lines of a whole
// book are none (a table of contents, captions, sentences that mention a chapter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "BookText.h"
#include "ChapterHeadings.h"
#include "TestUtil.h"
#include "fuzz/ChapterFuzzEntry.h"
#include "platform/CodePages.h"

namespace {

namespace fs = std::filesystem;

std::u16string U(std::string_view utf8) { return platform::MultiByteToWide(65001, utf8); }
std::string Utf8(std::u16string_view s) { return platform::WideToMultiByte(65001, s); }

std::u16string_view LineOf(std::u16string_view text, const TChapterHeading& h) {
    return text.substr(h.Start, h.Length);
}

struct LineCase {
    const char* line;
    bool heading;
};

TEST(ChapterHeadings, TellsHeadingLinesFromOtherLines) {
    const LineCase cases[] = {
        // Chinese numbered headings: Chinese numerals or digits, half or full width, any
        // indent, a title or none.
        {"第一回 宴桃园豪杰三结义 斩黄巾英雄首立功", true},
        {"第七十三回　玄德进位汉中王　云长攻拔襄阳郡", true},
        {"第一百二十回", true},
        {"第一百一回　出陇上诸葛妆神　奔剑阁张郃中计", true},
        {"第12章 风起", true},
        {"第１２章　风起", true},
        {"　　第三章　故人来", true},
        {"    第三卷", true},
        {"第五节：夜雨", true},
        {"第8话", true},
        {"卷三", true},
        {"卷一 风起长安", true},
        {"正文 第一章 开始", true},
        {"【第一章】", true},
        {"序", true},
        {"　　序", true},
        {"序言", true},
        {"楔子", true},
        {"楔子　少年", true},
        {"尾声", true},
        {"后记：写在长安", true},
        // Sentences and other lines that mention a chapter.
        {"作者写到第三回的时候，才想明白结尾。", false},
        {"第三回合开始了，他又败下阵来。", false},
        {"第三回，他又败了。", false},
        {"第十二章讲的是另一件事，这里不说。", false},
        {"第十二章 讲的是曹操的故事。", false},
        {"他翻到第一百二十回，才发现书已经读完了。", false},
        {"“第二章写完了吗？”编辑问道。", false},
        {"第二章 “写完了吗”", false},
        {"1. 第一步，先把马牵回来。", false},
        {"一、第一章里提到的人", false},
        {"第一部分 总论", false},
        {"第1二章", false},
        {"第章", false},
        {"第", false},
        {"卷起千堆雪", false},
        {"序幕拉开了", false},
        {"第一章 风起……………………12", false},
        {"第一章 "
         "风起云涌，天下大乱，群雄并起，各据一方，百姓流离失所，十室九空，民不聊生，哀鸿遍野",
         false},
        // English headings.
        {"CHAPTER II.", true},
        {"CHAPTER XIII", true},
        {"Chapter XLVI.", true},
        {"Chapter 12", true},
        {"  Chapter 12: The Return", true},
        {"Chapter 1 — The Storm", true},
        {"Chapter 1. The Storm", true},
        {"Chapter Twenty-One", true},
        {"CHAPTER THE LAST", true},
        {"BOOK ONE", true},
        {"Book the First", true},
        {"Part III", true},
        {"VOLUME 2", true},
        {"PROLOGUE", true},
        {"Epilogue", true},
        {"EPILOGUE: Ten Years Later", true},
        {"PREFACE.", true},
        {"Chapter I.]", true},
        {"[Chapter 4]", true},
        {"_Chapter IV._", true},
        // Sentences, dialogue, list items, captions, contents entries.
        {"chapter 12", false},
        {"In chapter 2 nothing happened, which was itself remarkable.", false},
        {"Chapter 3 was what the keeper called the hardest.", false},
        {"CHAPTER 3 and CHAPTER 4 are missing", false},
        {"Chapter one, he thought, was enough.", false},
        {"Book one of the log was lost.", false},
        {"Part of the trouble was the fog.", false},
        {"Part I think is true.", false},
        {"\"Chapter two,\" he said, \"will be longer.\"", false},
        {"\u201cChapter two,\u201d he said.", false},
        {"1. Chapter One: trim the wick.", false},
        {"  2. Chapter Two", false},
        {"- Chapter 3", false},
        {"[Illustration: Chapter 2. The keeper at his lamp]", false},
        {"Heading to Chapter I.                                                  1", false},
        {"Chapter I.                                 1", false},
        {"Chapter 2 ........ 12", false},
        {"Chapter XIIII", false},
        {"Chapter IC", false},
        {"Chapter 12a", false},
        {"Chapter", false},
        {"Chapters", false},
        {"Prologue to the Canterbury Tales", false},
        {"The prologue was short.", false},
        {"prologue", false},
        {"CHAPTER I. It is a truth universally acknowledged, that a single man in possession of a "
         "good fortune must be in want of a wife.",
         false},
        {"", false},
        {"   ", false},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(IsChapterHeading(U(c.line)), c.heading) << "\"" << c.line << "\"";
}

TEST(ChapterHeadings, TitleIsTheLineWithoutBlanksAndBrackets) {
    const std::pair<const char*, const char*> cases[] = {
        {"　　第三章　故人来　", "第三章　故人来"},
        {"  CHAPTER II.  ", "CHAPTER II."},
        {"Chapter I.]", "Chapter I."},
        {"[Chapter 4]", "Chapter 4"},
        {"【第一章】", "第一章"},
        {"_Chapter IV._", "Chapter IV."},
        {"\tPROLOGUE\t", "PROLOGUE"},
    };
    for (const auto& [line, title] : cases)
        EXPECT_EQ(Utf8(ChapterHeadingTitle(U(line))), title) << line;
}

std::vector<size_t> HeadingLines(const std::string& utf8Text) {
    std::vector<size_t> lines;
    for (const TChapterHeading& h : FindChapterHeadings(U(utf8Text))) lines.push_back(h.Line);
    return lines;
}

TEST(ChapterHeadings, TableOfContentsGivesNoHeadings) {
    // Entries one a line, two lines an entry, or with blank lines between: the headings are
    // only the ones in the text.
    EXPECT_EQ(HeadingLines("Contents\nChapter 1\nChapter 2\nChapter 3\n\nIntro text here.\n\n"
                           "Chapter 1\nIt began.\nChapter 2\nIt went on.\nChapter 3\nIt ended.\n"),
              (std::vector<size_t>{7, 9, 11}));
    EXPECT_EQ(HeadingLines("CONTENTS\n\nCHAPTER I.\nThe Storm\n\nCHAPTER II.\nThe Wreck\n\n"
                           "CHAPTER III.\nThe Letter\n\nA foreword of some words.\n\nCHAPTER I.\n"
                           "The Storm\n\nIt began.\n"),
              (std::vector<size_t>{13}));
    EXPECT_EQ(HeadingLines("目录\n第一章 风起\n第二章 夜雨\n第三章 故人\n正文\n这是开头。\n"
                           "第一章 风起\n风来了。\n"),
              (std::vector<size_t>{6}));
}

TEST(ChapterHeadings, FirstChapterRightAfterTheContentsIsKept) {
    // The table lists the first chapter again; its own heading follows with no text between.
    EXPECT_EQ(
        HeadingLines("目录\n序\n第一章 风起\n第二章 夜雨\n\n序\n这是序。\n第一章 风起\n风来了。\n"
                     "第二章 夜雨\n雨来了。\n"),
        (std::vector<size_t>{5, 7, 9}));
    // The last line of a table that is not listed in it is the table's own.
    EXPECT_EQ(HeadingLines("Chapter 1\nChapter 2\nChapter 3\nEpilogue\n\nText.\n"),
              (std::vector<size_t>{}));
}

TEST(ChapterHeadings, StackedHeadingsOfDifferentLevelsAreKept) {
    EXPECT_EQ(HeadingLines("BOOK ONE\n\nPART ONE\n\nCHAPTER 1\n\nIt began.\n\nCHAPTER 2\n\nOn.\n"),
              (std::vector<size_t>{0, 2, 4, 8}));
    EXPECT_EQ(HeadingLines("卷一\n第一回 开篇\n话说天下大势。\n卷二\n楔子\n又说一段。\n"),
              (std::vector<size_t>{0, 1, 3, 4}));
    // Short chapters whose text is sentences are no table either.
    EXPECT_EQ(HeadingLines("Chapter 1\nYes.\nChapter 2\nNo.\nChapter 3\nMaybe.\n"),
              (std::vector<size_t>{0, 2, 4}));
}

TEST(ChapterHeadings, OffsetsPointIntoTheTextWhateverTheLineEnds) {
    // CR LF, a lone CR and a lone LF end lines as the runs end them; an empty line counts.
    const std::u16string text =
        U("Preface text.\r\n\r\nCHAPTER I.\rIt began.\nCHAPTER II.\r\nEnd.");
    const std::vector<TChapterHeading> found = FindChapterHeadings(text);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].Line, 2u);
    EXPECT_EQ(Utf8(LineOf(text, found[0])), "CHAPTER I.");
    EXPECT_EQ(found[1].Line, 4u);
    EXPECT_EQ(Utf8(LineOf(text, found[1])), "CHAPTER II.");
    EXPECT_EQ(found[1].Start, text.find(u"CHAPTER II."));

    EXPECT_TRUE(FindChapterHeadings(u"").empty());
    EXPECT_TRUE(FindChapterHeadings(u"\r\n\n\r").empty());
}

// Every file of fuzz/corpus/chapters goes through the fuzz entry point, so whatever the
// fuzzer finds stays fixed.
TEST(ChapterHeadingsFuzzReplay, SeedsHoldTheInvariants) {
    const fs::path dir = fs::path(FOLIMER_SOURCE_DIR) / "fuzz/corpus/chapters";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string data = testutil::ReadFile(entry.path());
        EXPECT_EQ(FuzzChapterHeadings(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
                  0)
            << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

// ---------------------------------------------------------------------------------------
// Books

struct Score {
    double precision = 0;
    double recall = 0;
};

Score Scored(size_t found, size_t right, size_t expected) {
    return {found ? static_cast<double>(right) / static_cast<double>(found) : 1.0,
            expected ? static_cast<double>(right) / static_cast<double>(expected) : 1.0};
}

void Report(const std::string& book, size_t found, size_t expected, const Score& s) {
    std::cout << "[ headings ] " << book << ": " << found << " found, " << expected
              << " expected, precision " << s.precision << ", recall " << s.recall << "\n";
}

std::string Listed(std::u16string_view text, const std::vector<TChapterHeading>& found) {
    std::string out;
    for (const TChapterHeading& h : found)
        out += std::to_string(h.Line + 1) + ": " + Utf8(LineOf(text, h)) + "\n";
    return out;
}

// Small books of our own with mixed heading styles, their traps and the heading lines
// (counted from 1) a reader would bookmark.
struct FixtureBook {
    const char* file;
    TTextEncoding encoding;
    std::vector<size_t> headings;
};

void PrintTo(const FixtureBook& b, std::ostream* os) { *os << b.file; }

class FixtureBooks : public testing::TestWithParam<FixtureBook> {};

TEST_P(FixtureBooks, GetTheirChaptersAndNoOtherLines) {
    const FixtureBook& b = GetParam();
    const fs::path file = fs::path(FOLIMER_SOURCE_DIR) / "tests/data/chapters" / b.file;
    const std::string bytes = testutil::ReadFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    const TBookText book = DecodeBookText(bytes, b.encoding);
    const std::vector<TChapterHeading> found = FindChapterHeadings(book.Text);

    std::vector<size_t> lines;
    for (const TChapterHeading& h : found) lines.push_back(h.Line + 1);
    const std::set<size_t> expected(b.headings.begin(), b.headings.end());
    const size_t right = static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](size_t l) { return expected.count(l) != 0; }));
    const Score s = Scored(lines.size(), right, expected.size());
    Report(b.file, lines.size(), expected.size(), s);
    EXPECT_EQ(lines, b.headings) << Listed(book.Text, found);
}

INSTANTIATE_TEST_SUITE_P(
    Chapters, FixtureBooks,
    testing::Values(
        // A web edition: a contents block ending where the preface begins, digits of both
        // widths, an indented heading, 正文, sentences and dialogue about chapters.
        FixtureBook{"webnovel.utf8.txt", TTextEncoding::Auto, {11, 15, 24, 30, 34, 38, 42}},
        // A classic in the ANSI code page: 卷 over 回, a 楔子, mentions of 第二回 in the text.
        FixtureBook{"classic.gbk.txt", TTextEncoding::AnsiCodePage, {3, 5, 10, 15, 17, 21, 25}},
        // An English novel: contents and a list of illustrations, books over chapters,
        // numbers in digits and words, a caption, list items and dialogue that name
        // chapters, a heading apart from its title line.
        FixtureBook{"english.utf8.txt", TTextEncoding::Auto, {19, 24, 26, 41, 46, 48, 54, 58}}),
    [](const testing::TestParamInfo<FixtureBook>& p) {
        std::string name = p.param.file;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

// The corpus: real books in their code page and UTF-8 editions.

// 第N回 the way this edition numbers its chapters: 一百一回, 一百十回, 一百二十回.
std::string ChineseChapterNumber(int n) {
    static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string out;
    if (n >= 100) {
        out += std::string(kDigits[n / 100]) + "百";
        n %= 100;
        if (n >= 10) out += std::string(n >= 20 ? kDigits[n / 10] : "") + "十";
    } else if (n >= 10) {
        out += std::string(n >= 20 ? kDigits[n / 10] : "") + "十";
    }
    return out + kDigits[n % 10];
}

std::string Roman(int n) {
    static const std::pair<int, const char*> kForms[] = {
        {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    std::string out;
    for (const auto& [v, letters] : kForms)
        for (; n >= v; n -= v) out += letters;
    return out;
}

using ChapterTest = std::function<bool(const std::string&)>;

// Matches the headings found against the book's chapters in order and reports the score.
void ExpectChapters(const std::string& book, std::u16string_view text,
                    const std::vector<TChapterHeading>& found,
                    const std::vector<ChapterTest>& chapters) {
    size_t right = 0, next = 0;
    for (const TChapterHeading& h : found) {
        const std::string title = Utf8(ChapterHeadingTitle(LineOf(text, h)));
        if (next < chapters.size() && chapters[next](title)) {
            ++right;
            ++next;
        } else {
            ADD_FAILURE() << book << ": line " << h.Line + 1 << " \"" << title
                          << "\" is not chapter " << next + 1;
        }
    }
    const Score s = Scored(found.size(), right, chapters.size());
    Report(book, found.size(), chapters.size(), s);
    EXPECT_EQ(right, chapters.size()) << book << "\n" << Listed(text, found);
    EXPECT_EQ(found.size(), chapters.size()) << book;
}

// 三国演义: its 120 chapters, each the number and then the title after a space of either
// width.
std::vector<ChapterTest> SanguoyanyiChapters() {
    std::vector<ChapterTest> chapters;
    for (int n = 1; n <= 120; ++n) {
        const std::string number = "第" + ChineseChapterNumber(n) + "回";
        chapters.push_back([number](const std::string& title) {
            return title.starts_with(number + " ") || title.starts_with(number + "\u3000");
        });
    }
    return chapters;
}

// Pride and Prejudice: the preface and chapters I to LXI. Its list of illustrations names
// chapters ("Heading to Chapter I.   1") and its captions sit among the text; the first
// chapter's heading closes the caption of the picture it is drawn in ("Chapter I.]"), and
// three headings differ in case or stop.
std::vector<ChapterTest> PrideAndPrejudiceChapters() {
    std::vector<ChapterTest> chapters;
    chapters.push_back([](const std::string& title) { return title == "PREFACE."; });
    for (int n = 1; n <= 61; ++n) {
        const std::string roman = Roman(n);
        chapters.push_back([roman](const std::string& title) {
            std::string upper = title;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper.ends_with(".")) upper.pop_back();
            return upper == "CHAPTER " + roman;
        });
    }
    return chapters;
}

struct CorpusBook {
    const char* name;
    const char* editions[2];  // the code page edition and the UTF-8 one
    TTextEncoding singleByte;
    std::vector<ChapterTest> (*chapters)();
};

void PrintTo(const CorpusBook& b, std::ostream* os) { *os << b.name; }

class CorpusChapters : public testing::TestWithParam<CorpusBook> {};

TEST_P(CorpusChapters, EveryChapterInOrderAndNoOtherLine) {
    const CorpusBook& b = GetParam();
    const std::vector<ChapterTest> chapters = b.chapters();
    std::vector<size_t> linesOfEach[2];
    for (size_t i = 0; i < 2; ++i) {
        const fs::path file = testutil::CorpusDir() / "txt" / b.editions[i];
        FOLIMER_NEED_CORPUS_FILE(file);
        const TBookText book =
            DecodeBookText(testutil::ReadFile(file), TTextEncoding::Auto, b.singleByte);
        const std::vector<TChapterHeading> found = FindChapterHeadings(book.Text);
        ExpectChapters(b.editions[i], book.Text, found, chapters);
        for (const TChapterHeading& h : found) linesOfEach[i].push_back(h.Line);
    }
    EXPECT_EQ(linesOfEach[0], linesOfEach[1]) << "the two editions differ";
}

INSTANTIATE_TEST_SUITE_P(
    Books, CorpusChapters,
    testing::Values(CorpusBook{"sanguoyanyi",
                               {"sanguoyanyi.gbk.txt", "sanguoyanyi.utf8.txt"},
                               TTextEncoding::AnsiCodePage,
                               SanguoyanyiChapters},
                    CorpusBook{"pride_and_prejudice",
                               {"pride_and_prejudice.cp1252.txt", "pride_and_prejudice.utf8.txt"},
                               TTextEncoding::Cp1252,
                               PrideAndPrejudiceChapters}),
    [](const testing::TestParamInfo<CorpusBook>& p) { return std::string(p.param.name); });

}  // namespace
