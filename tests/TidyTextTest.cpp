// Tidied paragraphs: each begins with the run's one indent, one blank line at most stands
// between two, and nothing but blanks changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "TextBlanks.h"
#include "TidyText.h"
#include "platform/CodePages.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

std::u16string U16(const std::string& utf8) { return platform::MultiByteToWide(65001, utf8); }
std::string U8(std::u16string_view text) { return platform::WideToMultiByte(65001, text); }

// The text without its blanks and line ends: what tidying must leave as it was.
std::u16string Ink(std::u16string_view text) {
    std::u16string ink;
    for (char16_t c : text)
        if (!IsBlank(c) && c != u'\r' && c != u'\n') ink += c;
    return ink;
}

// The lines of a text, without their line ends.
std::vector<std::u16string> Lines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    platform::ForEachTextLine(
        text, [&](size_t start, size_t length) { lines.emplace_back(text.substr(start, length)); });
    return lines;
}

// What a tidied text promises, whatever the source: the same ink; every line empty or the
// indent followed by text that neither begins nor ends with a blank; no empty line first,
// last or after another.
void ExpectTidy(std::u16string_view source, std::u16string_view tidy, std::u16string_view indent) {
    EXPECT_EQ(U8(Ink(source)), U8(Ink(tidy)));
    const std::vector<std::u16string> lines = Lines(tidy);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        if (line.empty()) {
            EXPECT_TRUE(i > 0 && i + 1 < lines.size()) << "blank line " << i << " at an end";
            EXPECT_FALSE(i > 0 && lines[i - 1].empty()) << "two blank lines at " << i;
            continue;
        }
        ASSERT_EQ(line.substr(0, indent.size()), indent) << "line " << i << ": " << U8(line);
        const std::u16string_view words = std::u16string_view(line).substr(indent.size());
        ASSERT_FALSE(words.empty());
        EXPECT_FALSE(IsBlank(words.front()) || IsBlank(words.back()))
            << "line " << i << ": " << U8(line);
    }
}

// A book as it comes from the web: indents of spaces, tabs, ideographic and no-break
// spaces, none at all, blank lines with blanks on them, runs of them, line ends of all
// three kinds.
const std::string kRagged =
    "\r\n \r\n"
    "第一章 桃园\r\n"
    "\r\n\r\n\u3000\r\n"
    "    天下大势，分久必合。\r\n"
    "\t周末七国分争，并入于秦。 \r\n"
    "\u3000\u3000及秦灭之后，楚、汉分争。\n"
    "\u3000 \t\u00A0又并入于汉 184 年。\r"
    "\r"
    "没有缩进的段落 with English words.\r\n"
    "\t\t\r\n";

TEST(TidyText, RaggedBookGetsOneIndentAndSingleBlankLines) {
    const std::u16string source = U16(kRagged);
    const std::u16string chinese = TidyText(source, TidyIndent(false));
    EXPECT_EQ(U8(chinese),
              "\u3000\u3000第一章 桃园\r\n"
              "\r\n"
              "\u3000\u3000天下大势，分久必合。\r\n"
              "\u3000\u3000周末七国分争，并入于秦。\r\n"
              "\u3000\u3000及秦灭之后，楚、汉分争。\n"
              "\u3000\u3000又并入于汉 184 年。\r"
              "\r"
              "\u3000\u3000没有缩进的段落 with English words.\r\n");
    ExpectTidy(source, chinese, u"\u3000\u3000");

    const std::u16string english = TidyText(source, TidyIndent(true));
    EXPECT_EQ(english.find(u"\u3000\u3000"), std::u16string::npos);
    ExpectTidy(source, english, u"");
    // A tidy text stays as it is.
    EXPECT_EQ(U8(TidyText(chinese, TidyIndent(false))), U8(chinese));
}

TEST(TidyText, TextsWithoutParagraphsOrLineEnds) {
    struct Case {
        const char* source;
        const char* tidy;
    } cases[] = {
        {"", ""},
        {" \t\u3000\r\n\r\n", ""},
        {"  lone paragraph", "\u3000\u3000lone paragraph"},
        {"a\r\n\r\n\r\n", "\u3000\u3000a\r\n"},
        {"a\n \n\t\nb", "\u3000\u3000a\n\n\u3000\u3000b"},
        // Blanks inside a line (a table's columns) stay.
        {"\u3000\u3000甲  乙\t丙", "\u3000\u3000甲  乙\t丙"},
    };
    for (const Case& c : cases) {
        const std::u16string tidy = TidyText(U16(c.source), TidyIndent(false));
        EXPECT_EQ(U8(tidy), c.tidy) << c.source;
        ExpectTidy(U16(c.source), tidy, u"\u3000\u3000");
    }
}

// Both runs lay out the tidied text: each paragraph's first word stands one indent (two
// characters) in from the Chinese run's left edge and at the English run's left edge,
// whatever blanks it began with; untidied, they stand where their blanks put them.
TEST(TidyText, BothRunsLayOutTidiedParagraphs) {
    const fs::path dir = testutil::TempDir("tidy-runs");
    const fs::path book = dir / "ragged.txt";
    testutil::WriteFile(book,
                        "\xEF\xBB\xBF"
                        "    天下大势\r\n\r\n\r\n\t周末七国\r\n\u3000\u3000及秦灭之后\r\n"
                        "  \u3000汉朝\r\n无缩进\r\n");
    const fs::path english = dir / "ragged-en.txt";
    testutil::WriteFile(english, "    The first.\r\n\r\n\r\n\tThe second.\r\nThe third.\r\n");
    struct Case {
        bool english;
        double left;  // where a tidied paragraph's first word begins
    } cases[] = {{false, 4 + 2 * 20}, {true, 10}};
    for (const Case& c : cases) {
        TConvertSettings s;
        s.English = c.english;
        s.FontSize = 20;
        s.InputFile = (c.english ? english : book).string();
        std::vector<double> firsts[2];
        std::vector<double> tops[2];
        for (bool tidy : {false, true}) {
            s.Tidy = tidy;
            s.OutputFile =
                (dir / (std::string(tidy ? "tidy" : "raw") + (c.english ? "-en" : "") + ".pdf"))
                    .string();
            const TConvertOutcome r = RunConversion(s);
            ASSERT_TRUE(r.Ok) << r.Message;
            double lastTop = -1;
            for (const testutil::WordBox& w : testutil::WordBoxes(s.OutputFile)) {
                if (w.YMin == lastTop) continue;
                lastTop = w.YMin;
                firsts[tidy].push_back(w.XMin);
                tops[tidy].push_back(w.YMin);
            }
        }
        ASSERT_EQ(firsts[1].size(), c.english ? 3u : 5u);
        for (double x : firsts[1]) EXPECT_NEAR(x, c.left, 0.5) << "english " << c.english;
        bool ragged = false;
        for (double x : firsts[0]) ragged |= std::abs(x - c.left) > 0.5;
        EXPECT_TRUE(ragged) << "english " << c.english;
        // One blank line is left of the two: the second paragraph stands two pitches below
        // the first, the rest one pitch apart.
        const double pitch = s.FontSize + s.LineSpacing;
        EXPECT_NEAR(tops[1][1] - tops[1][0], 2 * pitch, 0.5);
        EXPECT_NEAR(tops[0][1] - tops[0][0], 3 * pitch, 0.5);
        for (size_t i = 2; i < tops[1].size(); ++i)
            EXPECT_NEAR(tops[1][i] - tops[1][i - 1], pitch, 0.5);
        // Nothing but blanks changed.
        EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(
                      dir / (std::string("tidy") + (c.english ? "-en" : "") + ".pdf"))),
                  testutil::NoSpace(testutil::PdfToText(
                      dir / (std::string("raw") + (c.english ? "-en" : "") + ".pdf"))));
    }
}

}  // namespace
