// Chinese line-break rules in the byte-wrapped run: the pieces of a line, and a whole
// book judged by pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CjkLineBreak.h"
#include "ConvertSettings.h"
#include "TestUtil.h"
#include "platform/CodePages.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::u16string> Pieces(std::u16string_view line, int limit, bool rules) {
    const TAnsiByteCounts& counts = TAnsiByteCounts::For(936);
    std::vector<TLineSpan> spans;
    (rules ? WrapLineByBytesCJK : WrapLineByBytes)(limit, line, 0, counts, spans);
    std::vector<std::u16string> out;
    for (const TLineSpan& s : spans) out.emplace_back(line.substr(s.Start, s.Length));
    return out;
}

std::string Joined(const std::vector<std::u16string>& pieces) {
    std::string out;
    for (const auto& p : pieces) out += platform::WideToMultiByte(65001, p) + "|";
    return out;
}

TEST(CjkLineBreak, PiecesFollowTheRules) {
    struct Case {
        const char16_t* line;
        int limit;
        const char* expected;  // pieces, each followed by "|"
    };
    const Case cases[] = {
        // Plain text wraps as without the rules.
        {u"一二三四五六七八", 6, "一二三|四五六|七八|"},
        // One closing mark hangs at the end of the line.
        {u"一二三。四五六", 6, "一二三。|四五六|"},
        {u"一二三，", 6, "一二三，|"},
        // Two closing marks: the last character goes down with them.
        {u"一二三。”四五", 6, "一二|三。”|四五|"},
        // An opening mark at the end of a line goes down to the next.
        {u"一二“三四五", 6, "一二|“三四|五|"},
        {u"一（「三四五", 6, "一|（「三|四五|"},
        // Half-width forms count too.
        {u"abcdef,gh", 6, "abcdef,|gh|"},
        {u"abcde(fg", 6, "abcde|(fg|"},
        // A space before a closing mark is no place to break.
        {u"一二三 。四", 6, "一二|三 。四|"},
        {u"一二三  ，四", 6, "一二|三  ，|四|"},
        // A Latin word or number goes down whole when it fits a line; a longer one splits.
        {u"一二abcd三", 6, "一二|abcd三|"},
        {u"一二2026年", 6, "一二|2026年|"},
        {u"一abcdefgh", 6, "一abcd|efgh|"},
        {u"一二abc 。四", 6, "一二|abc 。|四|"},
        {u"一二三abc！”", 8, "一二三|abc！”|"},
        // A line of nothing but marks still wraps, and never with an empty piece.
        {u"。。。。。。", 4, "。。。|。。。|"},
        {u"（（（（（（", 4, "（（|（（|（（|"},
        {u"", 6, "|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(Pieces(c.line, c.limit, true)), c.expected)
            << platform::WideToMultiByte(65001, c.line) << " / " << c.limit;
}

TEST(CjkLineBreak, NothingLostOrRepeatedAtAnyWidth) {
    const std::u16string line =
        u"“玄德曰：「汝何人也？」”其人曰：『某姓張，名飛，字翼德。』（世居涿郡，頗有莊田。）"
        u"《三國》〈一〉【注】abc, def. (ghi) 吾輩は猫である。";
    // From four characters a line up, the rules can always be kept.
    for (int limit = 8; limit <= 40; ++limit) {
        const auto pieces = Pieces(line, limit, true);
        std::u16string all;
        for (size_t i = 0; i < pieces.size(); ++i) {
            all += pieces[i];
            ASSERT_FALSE(pieces[i].empty()) << limit;
            if (i > 0) {
                EXPECT_FALSE(IsClosingMark(pieces[i][0])) << limit << ": " << Joined(pieces);
            }
            if (i + 1 < pieces.size()) {
                EXPECT_FALSE(IsOpeningMark(pieces[i].back())) << limit << ": " << Joined(pieces);
            }
        }
        EXPECT_TRUE(all == line) << limit;
    }
}

// The non-space characters of UTF-8 text, in order, ideographic spaces left out.
std::u16string Comparable(const std::string& utf8) {
    std::u16string out;
    for (char16_t c : platform::MultiByteToWide(65001, utf8))
        if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f' && c != u'\u3000')
            out.push_back(c);
    return out;
}

TEST(CjkLineBreakCorpus, SanguoyanyiKeepsTheRulesOnEveryPage) {
    const fs::path book = testutil::CorpusDir() / "txt" / "sanguoyanyi.gbk.txt";
    FOLIMER_NEED_CORPUS_FILE(book);
    const fs::path dir = testutil::TempDir("cjk-rules");
    int pages[2] = {0, 0};
    for (bool rules : {false, true}) {
        TConvertSettings s;
        s.InputFile = book.string();
        s.OutputFile = (dir / (rules ? "rules.pdf" : "plain.pdf")).string();
        s.CJKRules = rules;
        const TConvertOutcome r = RunConversion(s);
        ASSERT_TRUE(r.Ok) << r.Message;
        pages[rules] = r.Pages;
    }
    const double grown = static_cast<double>(pages[1] - pages[0]) / pages[0];
    EXPECT_LE(std::abs(grown), 0.01) << pages[0] << " -> " << pages[1];

    const std::string source =
        platform::WideToMultiByte(65001, platform::MultiByteToWide(936, testutil::ReadFile(book)));
    // What no line break can mend: a paragraph of the book that itself begins with a
    // closing mark or ends with an opening one (三国演义 has one, a mistyped quote).
    std::vector<std::u16string> ownEnds, ownStarts;
    {
        std::istringstream paragraphs(source);
        for (std::string line; std::getline(paragraphs, line);) {
            const std::u16string p = Comparable(line);
            if (p.size() < 6) continue;
            if (IsOpeningMark(p.back())) ownEnds.push_back(p.substr(p.size() - 6));
            if (IsClosingMark(p.front())) ownStarts.push_back(p.substr(0, 6));
        }
    }
    auto listed = [](const std::vector<std::u16string>& list, const std::u16string& piece) {
        return std::find(list.begin(), list.end(), piece) != list.end();
    };

    const std::string text =
        testutil::Run({"pdftotext", "-raw", "-enc", "UTF-8", (dir / "rules.pdf").string(), "-"})
            .out;
    std::istringstream lines(text);
    size_t checked = 0, bad = 0, own = 0;
    std::string firstBad;
    for (std::string line; std::getline(lines, line);) {
        const std::u16string l = Comparable(line);
        if (l.empty()) continue;
        ++checked;
        const bool badStart = IsClosingMark(l.front());
        const bool badEnd = IsOpeningMark(l.back());
        if (!badStart && !badEnd) continue;
        if ((!badStart || (l.size() >= 6 && listed(ownStarts, l.substr(0, 6)))) &&
            (!badEnd || (l.size() >= 6 && listed(ownEnds, l.substr(l.size() - 6))))) {
            ++own;
            continue;
        }
        if (bad++ == 0) firstBad = line;
    }
    EXPECT_GT(checked, 10000u);
    EXPECT_EQ(bad, 0u) << "first: " << firstBad;
    EXPECT_EQ(own, ownEnds.size() + ownStarts.size());
    EXPECT_TRUE(Comparable(text) == Comparable(source)) << "the text differs";
}

}  // namespace
