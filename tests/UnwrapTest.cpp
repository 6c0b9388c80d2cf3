// Joining the lines of hard-wrapped paragraphs: the rules on small texts, the setting in
// profiles and on the command line, and whole books through both runs judged by pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChapterHeadings.h"
#include "ConvertSettings.h"
#include "Profiles.h"
#include "SettingsTable.h"
#include "TestUtil.h"
#include "Unwrap.h"
#include "fuzz/UnwrapFuzzEntry.h"
#include "platform/CodePages.h"

namespace fs = std::filesystem;

namespace {

std::u16string U(std::string_view utf8) { return platform::MultiByteToWide(65001, utf8); }
std::string Utf8(std::u16string_view s) { return platform::WideToMultiByte(65001, s); }

struct UnwrapCase {
    const char* name;
    const char* text;
    TUnwrapMode mode;
    const char* expected;
};

TEST(Unwrap, JoinsTheLinesOfEachParagraph) {
    const TUnwrapMode on = TUnwrapMode::On;
    const UnwrapCase cases[] = {
        {"hyphen kept, no space after it",
         "The quick brown fox jumps over the good-\nnatured dog and then it runs far away\nfrom "
         "the farm.\n",
         on,
         "The quick brown fox jumps over the good-natured dog and then it runs far away from "
         "the farm.\n"},
        {"dashes join the next word, a dash on its own is a word",
         "She could not say it, but she went on--\nand on until they were in ----\nStreet, "
         "where it ended at last.\n",
         on,
         "She could not say it, but she went on--and on until they were in ---- Street, "
         "where it ended at last.\n"},
        {"spaces and a tab indent a new paragraph",
         "First paragraph, its first line is long\nand its second line ends here.\n    Second "
         "paragraph starts with an indent\nand goes on.\n\tThird after a tab.\n",
         on,
         "First paragraph, its first line is long and its second line ends here.\n    "
         "Second paragraph starts with an indent and goes on.\n\tThird after a tab.\n"},
        {"ideographic space indents; Chinese joins with nothing",
         "\u3000\u3000第一段的第一行文字很长很长很长很长很长\n接着第二行还有“引号”\n和最后一行。\n"
         "\u3000\u3000第二段开始。\n",
         on,
         "\u3000\u3000第一段的第一行文字很长很长很长很长很长接着第二行还有“引号”和最后一行。\n"
         "\u3000\u3000第二段开始。\n"},
        {"a short line ending a sentence ends its paragraph, a full one does not",
         "He said nothing at all to any of them there.\nShe left the room.”\nThen the rain "
         "came down on the hills again,\nand on the town.\n",
         on,
         "He said nothing at all to any of them there. She left the room.”\nThen the rain "
         "came down on the hills again, and on the town.\n"},
        {"blank lines stay, blanks at the end give way to the space",
         "A paragraph with its first line ending in   \nblanks and a second line that is long\n"
         "\n \n\nNext paragraph, on its own line here.\n",
         on,
         "A paragraph with its first line ending in blanks and a second line that is long\n"
         "\n \n\nNext paragraph, on its own line here.\n"},
        {"chapter headings stay lines of their own",
         "CHAPTER I.\nIt was a bright cold day in April, and the\nclocks were striking "
         "thirteen\nChapter 2\nWinston Smith, his chin nuzzled into his\nbreast, slipped in.\n",
         on,
         "CHAPTER I.\nIt was a bright cold day in April, and the clocks were striking "
         "thirteen\nChapter 2\nWinston Smith, his chin nuzzled into his breast, slipped in.\n"},
        {"a block indented as a whole joins its full lines, centred lines stay",
         "     “I have just received your letter, and shall\n     devote this whole morning to "
         "it.\n                 Yours, etc.\n                 E. G.\n",
         on,
         "     “I have just received your letter, and shall devote this whole morning to it.\n"
         "                 Yours, etc.\n                 E. G.\n"},
        {"columns of a table stay apart",
         "Heading to Chapter I.                  1\nHeading to Chapter II.                 5\n", on,
         "Heading to Chapter I.                  1\nHeading to Chapter II.                 5\n"},
        {"CR LF and lone CR line ends: kept where lines stay apart",
         "Line one of the text that is wrapped at\r\nforty columns goes on to its end.\r\n\r\n"
         "A second paragraph whose lines end\rin a lone carriage return.\r",
         on,
         "Line one of the text that is wrapped at forty columns goes on to its end.\r\n\r\n"
         "A second paragraph whose lines end in a lone carriage return.\r"},
        {"auto joins a text wrapped at one column",
         "It is a truth universally acknowledged, that a single man in possession\nof a good "
         "fortune must be in want of a wife.\n\nHowever little known the feelings or views of "
         "such a man may be on his\nfirst entering a neighbourhood, this truth is so well fixed "
         "in the minds\nof the surrounding families, that he is considered as the rightful\n"
         "property of some one or other of their daughters.\n",
         TUnwrapMode::Auto,
         "It is a truth universally acknowledged, that a single man in possession of a good "
         "fortune must be in want of a wife.\n\nHowever little known the feelings or views of "
         "such a man may be on his first entering a neighbourhood, this truth is so well fixed "
         "in the minds of the surrounding families, that he is considered as the rightful "
         "property of some one or other of their daughters.\n"},
        {"off changes nothing", "a line that would be\njoined with the next.\n", TUnwrapMode::Off,
         "a line that would be\njoined with the next.\n"},
    };
    for (const UnwrapCase& c : cases) {
        const std::u16string text = U(c.text);
        EXPECT_EQ(Utf8(UnwrapText(text, c.mode)), c.expected) << c.name;
        EXPECT_EQ(CheckUnwrap(text, c.mode), 0) << c.name;
    }
}

TEST(Unwrap, AutoLeavesTextThatIsNotHardWrapped) {
    const char* const texts[] = {
        // Verse: lines of like length, but too short to be a wrapping column.
        "Tyger Tyger, burning bright,\nIn the forests of the night;\nWhat immortal hand or "
        "eye,\nCould frame thy fearful symmetry?\nIn what distant deeps or skies.\nBurnt the "
        "fire of thine eyes?\n",
        // One paragraph to a line, of any length.
        "A short one.\nA paragraph that is a good deal longer than the one before it, as "
        "paragraphs of a book that was never wrapped are.\nAnother.\n\u3000\u3000第一段很长很长"
        "很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长。\n"
        "Medium length paragraph here, neither short nor long.\n",
        // Too few lines to tell.
        "A line of text that is wrapped at a column\nnear forty characters and then goes\n",
        "",
        "\r\n\r\n",
    };
    for (const char* t : texts) {
        const std::u16string text = U(t);
        EXPECT_EQ(HardWrapColumn(text), 0u) << t;
        EXPECT_EQ(Utf8(UnwrapText(text, TUnwrapMode::Auto)), t);
        EXPECT_EQ(CheckUnwrap(text, TUnwrapMode::On), 0) << t;
    }
}

TEST(Unwrap, ModesByName) {
    const TSettingRow& row = SettingRow("Unwrap");
    TConvertSettings s;
    EXPECT_TRUE(SetChoice(row, "AUTO", s));
    EXPECT_EQ(s.Unwrap, TUnwrapMode::Auto);
    EXPECT_TRUE(SetChoice(row, "on", s));
    EXPECT_EQ(s.Unwrap, TUnwrapMode::On);
    EXPECT_EQ(SettingText(row, s), "on");
    for (const char* bad : {"", "yes", "1", "auto "}) EXPECT_FALSE(SetChoice(row, bad, s)) << bad;
    EXPECT_EQ(s.Unwrap, TUnwrapMode::On);
}

// ---------------------------------------------------------------------------------------
// Settings

TEST(UnwrapSetting, ReadFromProfiles) {
    struct Case {
        const char* settings;
        TUnwrapMode mode;
        const char* error;
    } cases[] = {
        {"", TUnwrapMode::Off, ""},
        {"Unwrap=auto\n", TUnwrapMode::Auto, ""},
        {"Unwrap=On\n", TUnwrapMode::On, ""},
        {"Unwrap=sideways\n", TUnwrapMode::Off,
         "'sideways' is not a valid unwrap value (off, auto or on)"},
    };
    for (const Case& c : cases) {
        const TProfileFields f = LoadProfile(TIniFile::Parse(
            std::string("[Settings]\n") + c.settings + "[DeviceHeightWidth]\nA=1*2\n"));
        EXPECT_EQ(f.Error, c.error) << c.settings;
        TConvertSettings s;
        s.Unwrap = TUnwrapMode::On;
        ApplyProfileFields(f, s);
        EXPECT_EQ(s.Unwrap, *c.error ? TUnwrapMode::On : c.mode) << c.settings;
    }
    const fs::path setting = fs::path(FOLIMER_SOURCE_DIR) / "setting";
    EXPECT_EQ(LoadProfile(OpenProfile(setting, "EnglishBook")).Settings.Unwrap, TUnwrapMode::Auto);
    EXPECT_EQ(LoadProfile(OpenProfile(setting, "default")).Settings.Unwrap, TUnwrapMode::Off);
}

TEST(UnwrapSetting, CommandLine) {
    const fs::path dir = testutil::TempDir("unwrap-cli");
    std::string book;
    for (int i = 0; i < 6; ++i)
        book += "Line " + std::to_string(i) +
                " of a paragraph that its editor hard-wrapped at about seventy columns\r\n";
    testutil::WriteFile(dir / "book.txt", book);
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), testutil::CliPath().string());
        args.push_back("book.txt");
        return testutil::Run(args, {.workDir = dir, .env = {}});
    };
    auto lines = [&](const std::string& folder) {
        std::istringstream text(testutil::PdfToText(dir / folder / "book.txt.pdf"));
        int n = 0;
        for (std::string line; std::getline(text, line);)
            n += line.find_first_not_of(" \f") != std::string::npos;
        return n;
    };

    auto r = cli({"--unwrap", "sideways", "--output-dir", "bad"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--unwrap"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'sideways' is not off, auto or on"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "bad"));

    // The English profile unwraps; the option overrides it.
    r = cli({"--profile", "EnglishBook", "--output-dir", "auto"});
    ASSERT_EQ(r.status, 0) << r.output;
    r = cli({"--profile", "EnglishBook", "--unwrap", "off", "--output-dir", "off"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_GE(lines("off"), 6);
    EXPECT_LT(lines("auto"), lines("off"));
}

// ---------------------------------------------------------------------------------------
// Books

struct Block {
    size_t first = 0, last = 0;  // global line positions
};

// The lines of the English run's pages, numbered across pages as the run places them (a
// line pitch apart, a page holding as many as fit), from pdftotext's word boxes; the
// rightmost end of each line's words, or -1 for a position left empty.
std::vector<double> PlacedLineEnds(const fs::path& pdf, const TConvertSettings& s) {
    const int pitch = s.FontSize + s.LineSpacing;
    const size_t perPage =
        static_cast<size_t>((s.PageHeight - s.FontSize - s.LineSpacing) / pitch) + 1;
    const std::string boxes = testutil::Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"");
    std::vector<double> ends;
    size_t page = 0;
    double top = -1;  // where the first line of a page begins in pdftotext's boxes
    std::istringstream in(boxes);
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
            continue;
        }
        std::smatch m;
        if (!std::regex_search(line, m, word)) continue;
        const double y = std::stod(m[2]);
        if (top < 0) top = y;
        const size_t at = (page - 1) * perPage + static_cast<size_t>((y - top) / pitch + 0.5);
        if (ends.size() <= at) ends.resize(at + 1, -1);
        ends[at] = std::max(ends[at], std::stod(m[3]));
    }
    return ends;
}

size_t BlankLineParagraphs(std::u16string_view text) {
    size_t blocks = 0;
    bool inBlock = false;
    platform::ForEachTextLine(text, [&](size_t start, size_t length) {
        const bool blank = UnwrapKeeps(text.substr(start, length)).empty();
        if (!blank && !inBlock) ++blocks;
        inBlock = !blank;
    });
    return blocks;
}

std::vector<std::string> HeadingTitles(std::u16string_view text) {
    std::vector<std::string> titles;
    for (const TChapterHeading& h : FindChapterHeadings(text))
        titles.push_back(Utf8(ChapterHeadingTitle(text.substr(h.Start, h.Length))));
    return titles;
}

TEST(UnwrapCorpus, PrideAndPrejudiceKeepsItsParagraphsHeadingsAndWords) {
    const fs::path file = testutil::CorpusDir() / "txt" / "pride_and_prejudice.cp1252.txt";
    FOLIMER_NEED_CORPUS_FILE(file);
    const std::u16string source =
        DecodeBookText(testutil::ReadFile(file), TTextEncoding::Auto, TTextEncoding::Cp1252).Text;
    EXPECT_EQ(HardWrapColumn(source), 72u);
    const std::u16string unwrapped = UnwrapText(source, TUnwrapMode::Auto);
    EXPECT_EQ(CheckUnwrap(source, TUnwrapMode::Auto), 0);
    const std::vector<std::string> headings = HeadingTitles(source);
    EXPECT_EQ(headings.size(), 62u);
    EXPECT_EQ(HeadingTitles(unwrapped), headings);

    const fs::path dir = testutil::TempDir("unwrap-pride");
    TConvertSettings s;
    s.English = true;
    s.FontName = "Times New Roman";
    s.FontSize = 24;
    s.InputFile = file.string();
    size_t ragged[2] = {0, 0};
    for (TUnwrapMode mode : {TUnwrapMode::Off, TUnwrapMode::Auto}) {
        const bool on = mode == TUnwrapMode::Auto;
        s.Unwrap = mode;
        s.OutputFile = (dir / (on ? "auto.pdf" : "off.pdf")).string();
        const TConvertOutcome r = RunConversion(s);
        ASSERT_TRUE(r.Ok) << r.Message;

        // The paragraphs on the pages: runs of lines between empty line positions.
        const std::vector<double> ends = PlacedLineEnds(s.OutputFile, s);
        size_t paragraphs = 0;
        for (size_t i = 0; i < ends.size(); ++i) {
            if (ends[i] < 0) continue;
            if (i == 0 || ends[i - 1] < 0) ++paragraphs;
            // A line that ends short of the measure with more of its paragraph after it.
            if (i + 1 < ends.size() && ends[i + 1] >= 0 && ends[i] < 0.75 * (s.PageWidth - 10))
                ++ragged[on];
        }
        // Unwrapped, the book's own; a source line as wide as the page adds an empty line
        // after it when the lines are kept.
        if (on) {
            EXPECT_EQ(paragraphs, BlankLineParagraphs(source));
        }

        // Every word of the book, in order, and nothing else.
        const std::string text =
            testutil::Run({"pdftotext", "-raw", "-enc", "UTF-8", s.OutputFile, "-"}).out;
        const std::string flat = testutil::NoSpace(text);
        std::istringstream words(Utf8(source));
        size_t at = 0, found = 0, total = 0;
        for (std::string w; words >> w; ++total) {
            const size_t where = flat.find(w, at);
            if (where == std::string::npos) continue;
            ++found;
            at = where + w.size();
        }
        EXPECT_EQ(found, total) << s.OutputFile;
        EXPECT_EQ(flat, testutil::NoSpace(Utf8(source))) << s.OutputFile;
        std::cout << "[ figures ] " << (on ? "auto" : "off") << ": " << r.Pages << " pages, "
                  << paragraphs << " paragraphs (source " << BlankLineParagraphs(source)
                  << "), words " << found << "/" << total << ", ragged lines " << ragged[on]
                  << "\n";
    }
    // Without unwrapping most paragraph lines end short; unwrapped, only the book's own
    // short lines do (title page, centred captions, signatures).
    EXPECT_GT(ragged[0], 5000u);
    EXPECT_LT(ragged[1], 100u);
}

// A Chinese book hard-wrapped at 70 bytes, as text editors and old bulletin boards did,
// comes out as the book itself in the double-byte run.
TEST(UnwrapCorpus, SanguoyanyiWrappedAt70BytesGivesTheBookBack) {
    const fs::path file = testutil::CorpusDir() / "txt" / "sanguoyanyi.gbk.txt";
    FOLIMER_NEED_CORPUS_FILE(file);
    const std::string bytes = testutil::ReadFile(file);
    const std::u16string book = platform::MultiByteToWide(936, bytes);
    EXPECT_EQ(HardWrapColumn(book), 0u);
    EXPECT_TRUE(UnwrapText(book, TUnwrapMode::Auto) == book);
    const std::vector<std::string> headings = HeadingTitles(book);
    EXPECT_EQ(headings.size(), 120u);
    EXPECT_EQ(HeadingTitles(UnwrapText(book, TUnwrapMode::On)), headings);

    // The first chapters, before the edition's damaged stretches, wrapped in GBK bytes.
    std::string head, wrapped;
    std::istringstream lines(bytes);
    for (int n = 0; n < 300; ++n) {
        std::string line;
        std::getline(lines, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        head += line + "\r\n";
        size_t used = 0;
        for (size_t i = 0; i < line.size();) {
            const size_t w = static_cast<uint8_t>(line[i]) >= 0x80 ? 2 : 1;
            if (used + w > 70) {
                wrapped += "\r\n";
                used = 0;
            }
            wrapped += line.substr(i, w);
            used += w;
            i += w;
        }
        wrapped += "\r\n";
    }
    const fs::path dir = testutil::TempDir("unwrap-sanguo");
    testutil::WriteFile(dir / "head.txt", head);
    testutil::WriteFile(dir / "wrapped.txt", wrapped);
    std::string text[2];
    for (int i = 0; i < 2; ++i) {
        TConvertSettings s;
        s.InputFile = (dir / (i ? "wrapped.txt" : "head.txt")).string();
        s.OutputFile = (dir / (i ? "wrapped.pdf" : "head.pdf")).string();
        s.Unwrap = i ? TUnwrapMode::Auto : TUnwrapMode::Off;
        const TConvertOutcome r = RunConversion(s);
        ASSERT_TRUE(r.Ok) << r.Message;
        text[i] = testutil::Run({"pdftotext", "-raw", "-enc", "UTF-8", s.OutputFile, "-"}).out;
    }
    EXPECT_GT(text[0].size(), 100000u);
    EXPECT_TRUE(text[1] == text[0]) << "the wrapped edition's pages differ";
}

}  // namespace
