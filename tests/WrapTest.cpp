// Reading books and wrapping them by bytes: line ends, the byte limit, encodings.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ByteWrap.h"
#include "CjkLineBreak.h"
#include "PageLayout.h"
#include "TestUtil.h"
#include "platform/CodePages.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"

namespace {

using Entries = std::vector<std::string>;

std::string Utf8(std::u16string_view s) { return platform::WideToMultiByte(65001, s); }
std::string Gbk(const std::string& utf8) {
    return platform::WideToMultiByte(936, platform::MultiByteToWide(65001, utf8));
}
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

Entries Wrapped(const std::string& bytes, int limit, TTextEncoding encoding = TTextEncoding::Auto) {
    TLineList list;
    WrapBookText(DecodeBookText(bytes, encoding), list, limit);
    Entries out;
    for (size_t i = 0; i < list.Count(); ++i) out.push_back(Utf8(list[i]));
    return out;
}

struct WrapCase {
    const char* name;
    std::string bytes;  // the file's bytes
    int limit;
    Entries expected;  // UTF-8
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

const std::string k40Chinese = Repeat("汉", 40);

class WrapCases : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapCases, GiveTheseEntries) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(Wrapped(c.bytes, c.limit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Wrap, WrapCases,
    testing::Values(
        // Width 600 and size 30: 19 characters a line, 38 bytes.
        WrapCase{"FortyChineseSplit19_19_2",
                 Gbk(k40Chinese),
                 38,
                 {Repeat("汉", 19), Repeat("汉", 19), Repeat("汉", 2)}},
        WrapCase{"TwoByteCharacterAtLimitMinusOneMakesLimitPlusOne",
                 Gbk(Repeat("a", 37) + "汉汉"),
                 38,
                 {Repeat("a", 37) + "汉", "汉"}},
        WrapCase{"FullPieceTakesNothingMore", Repeat("a", 39), 38, {Repeat("a", 38), "a"}},
        WrapCase{"LfOnly", "one\ntwo\n\nthree", 38, {"one", "two", "", "three"}},
        WrapCase{"CrOnly", "one\rtwo\r\rthree", 38, {"one", "two", "", "three"}},
        WrapCase{"CrLf", "one\r\ntwo\r\n\r\nthree", 38, {"one", "two", "", "three"}},
        WrapCase{"LfCrIsTwoLineEnds", "one\n\rtwo", 38, {"one", "", "two"}},
        WrapCase{"LineEndAtTheEndAddsNoEntry", "one\r\n", 38, {"one"}},
        WrapCase{"LoneLineEnd", "\r\n", 38, {""}}, WrapCase{"EmptyFile", "", 38, {}},
        WrapCase{"LimitZeroGivesEmptyPieceThenOnePerCharacter", Gbk("a汉"), 0, {"", "a", "汉"}},
        WrapCase{"LimitZeroKeepsEmptyLine", "\r\nx", -4, {"", "", "x"}},
        WrapCase{"LimitOneTakesOneCharacter", Gbk("汉字a"), 1, {"汉", "字", "a"}},
        // A lead byte before the line end does not decode; the code page shows it as "?".
        WrapCase{"BrokenDoubleByteBecomesQuestionMark", "ab\x81\r\n\x81\x30x", 38, {"ab?", "?0x"}},
        // UTF-8: characters code page 936 cannot hold count two bytes and stay as they are.
        WrapCase{"Utf8HangulCountsTwo", Repeat("a", 3) + "한한", 4, {"aaa한", "한"}},
        WrapCase{"Utf8SurrogatePairCountsTwoAndStaysWhole",
                 "a\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
                 2,
                 {"a\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}}),
    [](const testing::TestParamInfo<WrapCase>& p) { return std::string(p.param.name); });

// A NUL is dropped and the text after it kept, wherever it stands; a file whose first
// kilobytes hold NULs outside UTF-16 is refused as binary unless its encoding is named.
TEST(WrapNul, IsDroppedAndTheRestKept) {
    const std::string nul(1, '\0');
    struct Case {
        std::string bytes;
        TTextEncoding encoding;
        Entries expected;
    };
    const std::vector<Case> cases = {
        {"ab" + nul + "cd\r\nef", TTextEncoding::AnsiCodePage, {"abcd", "ef"}},
        {nul + nul + Gbk("汉字") + nul, TTextEncoding::AnsiCodePage, {"汉字"}},
        {nul + "\xE6\xB1\x89", TTextEncoding::Utf8, {"汉"}},
        // Past the first kilobytes a stray NUL is damage inside a book, not a binary file.
        {Repeat("a", 9000) + nul + "z", TTextEncoding::Auto, {Repeat("a", 9000) + "z"}},
        // UTF-16 text is full of NUL bytes but holds no NUL character.
        {std::string("\xFF\xFE") + "a" + nul + "b" + nul, TTextEncoding::Auto, {"ab"}},
        {std::string("\xFF\xFE") + "a" + nul + nul + nul + "b" + nul, TTextEncoding::Auto, {"ab"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Wrapped(c.bytes, 1 << 20, c.encoding), c.expected);
}

TEST(WrapNul, BinaryFileIsRefusedUnlessTheEncodingIsNamed) {
    const std::string binary = std::string(
                                   "\x7F"
                                   "ELF\x02\x01\x01",
                                   7) +
                               std::string(9, '\0') + "text";
    for (const std::string& bytes :
         {binary, std::string("\0starts with NUL", 16), Repeat("a", 8000) + std::string(1, '\0')}) {
        try {
            DecodeBookText(bytes, TTextEncoding::Auto);
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("looks like a binary file"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(Wrapped(std::string("\0starts with NUL", 16), 38, TTextEncoding::AnsiCodePage),
              Entries{"starts with NUL"});
}

// The same text in every encoding a book comes in wraps to the same entries.
TEST(WrapEncodings, EveryEditionOfATextGivesTheSameEntries) {
    const std::string utf8 = "第一回 宴桃园豪杰三结义，斩黄巾英雄首立功 “quoted” e-mail\r\n" +
                             Repeat("滚滚长江东逝水，浪花淘尽英雄。", 5) + "\r\nend";
    const std::u16string wide = platform::MultiByteToWide(65001, utf8);
    const Entries expected = Wrapped(Gbk(utf8), 38);
    ASSERT_GT(expected.size(), 4u);
    EXPECT_EQ(Wrapped(utf8, 38), expected);
    EXPECT_EQ(Wrapped("\xEF\xBB\xBF" + utf8, 38), expected);
    EXPECT_EQ(Wrapped("\xFF\xFE" + platform::WideToMultiByte(1200, wide), 38), expected);
    EXPECT_EQ(Wrapped("\xFE\xFF" + platform::WideToMultiByte(1201, wide), 38), expected);
    EXPECT_EQ(Wrapped(platform::WideToMultiByte(1200, wide), 38, TTextEncoding::Utf16LE), expected);
}

TEST(WrapEncodings, DetectionAndItsOverride) {
    // C3 A9 is "é" in UTF-8 and one Chinese character in GBK.
    const std::string bytes = "caf\xC3\xA9";
    EXPECT_EQ(DecodeBookText(bytes, TTextEncoding::Auto).Encoding, TTextEncoding::Utf8);
    EXPECT_EQ(Wrapped(bytes, 38), Entries{"café"});
    EXPECT_EQ(Wrapped(bytes, 38, TTextEncoding::AnsiCodePage),
              Entries{Utf8(platform::MultiByteToWide(936, bytes))});
    EXPECT_NE(Wrapped(bytes, 38, TTextEncoding::AnsiCodePage), Entries{"café"});
    // Plain ASCII and text that is not UTF-8 stay with the run's own code page.
    EXPECT_EQ(DecodeBookText("plain", TTextEncoding::Auto).Encoding, TTextEncoding::AnsiCodePage);
    EXPECT_EQ(DecodeBookText(Gbk("汉字"), TTextEncoding::Auto).Encoding,
              TTextEncoding::AnsiCodePage);
    const TBookText english =
        DecodeBookText("\x93quoted\x94", TTextEncoding::Auto, TTextEncoding::Cp1252);
    EXPECT_EQ(english.Encoding, TTextEncoding::Cp1252);
    EXPECT_EQ(english.Text, u"\u201Cquoted\u201D");
    EXPECT_EQ(DecodeBookText("\xEF\xBB\xBFx", TTextEncoding::Utf8).Text, u"x");
}

TEST(WrapEncodings, Utf8Validity) {
    EXPECT_TRUE(IsValidUtf8("a\xC3\xA9\xE6\xB1\x89\xF0\x9F\x98\x80"));
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xE6\xB1", "\x80", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << testing::PrintToString(std::string(bad));
}

// The counts come from the converter a block of characters at a time; they must agree
// with converting each character on its own.
TEST(AnsiByteCounts, AgreeWithTheConverterCharacterByCharacter) {
    const TAnsiByteCounts& counts = TAnsiByteCounts::For(936);
    EXPECT_EQ(counts[u'a'], 1);
    EXPECT_EQ(counts[u'汉'], 2);
    EXPECT_EQ(counts[u'\n'], 1);
    EXPECT_EQ(counts[u'한'], 0);
    EXPECT_EQ(counts[u'\uFFFD'], 0);
    int checked = 0;
    for (uint32_t c = 1; c < 0xD800; c += 7) {
        const char16_t ch = static_cast<char16_t>(c);
        bool lossless = false;
        const std::string bytes =
            platform::WideToMultiByte(936, std::u16string_view(&ch, 1), &lossless);
        ASSERT_EQ(counts[ch], lossless ? bytes.size() : 0u) << "U+" << std::hex << c;
        ++checked;
    }
    EXPECT_GT(checked, 7000);
}

// Books converted side by side share one table whose blocks fill on first use: threads
// asking for the same blocks at once all get the converter's answers.
TEST(AnsiByteCounts, ConcurrentLookupsAgree) {
    const TAnsiByteCounts fresh(936);  // not the shared one, so every block starts empty
    std::vector<uint8_t> expected(0x10000);
    for (uint32_t c = 0; c < 0x10000; c += 5) {
        const char16_t ch = static_cast<char16_t>(c);
        if (platform::IsSurrogate(ch)) continue;
        bool lossless = false;
        const std::string bytes =
            platform::WideToMultiByte(936, std::u16string_view(&ch, 1), &lossless);
        expected[c] = c == u'\n' ? 1 : lossless ? static_cast<uint8_t>(bytes.size()) : 0;
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (uint32_t c = 0; c < 0x10000; c += 5)
                if (!platform::IsSurrogate(static_cast<char16_t>(c)) &&
                    fresh[static_cast<char16_t>(c)] != expected[c])
                    ++wrong;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A book long enough to be wrapped in stretches side by side gives the lines a single pass
// gives: line ends of every kind around the places where stretches may start (a CR LF
// across one, runs of empty lines, a last line without its end), NULs and characters the
// code page lacks, with and without the Chinese line-break rules.
TEST(WrapStretches, GiveTheLinesOfOnePassWhateverTheWorkers) {
    std::u16string text;
    const std::u16string kinds[] = {u"\r\n", u"\n", u"\r\n", u"\r", u"\r\n\r\n\n", u"\r\r\n"};
    for (int i = 0; text.size() < 1'300'000; ++i) {
        // Paragraphs of varying length, some far beyond a line, some empty.
        text.append(size_t(i * 37 % 300), u'汉');
        text += u"，。」「 a\u00E9";
        text.push_back(u'\0');
        text += u"\u20AC\u4E00";
        if (i % 11 == 0) text += u"\u0E01\u0E02";  // no GBK bytes: "?"
        text += kinds[i % 6];
    }
    text.append(500, u'字');  // no line end at the very end
    const TAnsiByteCounts& counts = TAnsiByteCounts::For(platform::SystemAnsiCodePage());
    platform::TWorkerPool pool(2);
    for (const bool cjk : {false, true}) {
        // One pass over the whole text, line by line.
        TLineList taken;
        TakeBookText(TBookText{text, TTextEncoding::AnsiCodePage}, taken);
        const std::u16string_view all(taken.Text);
        std::vector<TLineSpan> expected;
        platform::ForEachTextLine(all, [&](size_t start, size_t length) {
            (cjk ? WrapLineByBytesCJK : WrapLineByBytes)(38, all.substr(start, length),
                                                         uint32_t(start), counts, expected);
        });
        ASSERT_GT(expected.size(), 10'000u);
        for (platform::TWorkerPool* workers :
             {static_cast<platform::TWorkerPool*>(nullptr), &pool}) {
            TLineList wrapped;
            WrapBookText(TBookText{text, TTextEncoding::AnsiCodePage}, wrapped, 38, cjk, workers);
            EXPECT_EQ(wrapped.Text, taken.Text);
            ASSERT_EQ(wrapped.Count(), expected.size()) << cjk;
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(wrapped.Lines[i].Start, expected[i].Start) << i;
                ASSERT_EQ(wrapped.Lines[i].Length, expected[i].Length) << i;
            }
        }
    }
}

TEST(LoadWrappedLines, ReadsTheFileAndRefusesWhatCannotBeOpened) {
    auto dir = testutil::TempDir("wrap-load");
    testutil::WriteFile(dir / "book.txt", Gbk(k40Chinese) + "\r\nend");
    TLineList list;
    LoadWrappedLines((dir / "book.txt").string(), list, 38);
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(Utf8(list[3]), "end");
    EXPECT_THROW(LoadWrappedLines((dir / "missing.txt").string(), list, 38), EFOpenError);
    EXPECT_THROW(LoadWrappedLines(dir.string(), list, 38), EFOpenError);
}

struct SettingsCase {
    bool english;
    int height, width, size, spacing;
    bool accepted;
};

TEST(CheckLayoutSettings, RefusesWhatPlacesNoLine) {
    const SettingsCase cases[] = {
        {false, 800, 600, 30, 1, true},
        {false, 800, 600, 0, 1, false},
        {false, 800, 600, 30, -30, false},
        {false, 800, 600, 30, -29, true},
        {false, 30, 600, 30, 1, false},
        {false, 31, 600, 30, 1, true},
        // Characters per line is (width - 1) div size: with none, each character went on
        // a line of its own, sticking out of the page (blank pages from a width of 4 down).
        {false, 800, 5, 30, 1, false},
        {false, 800, 30, 30, 1, false},
        {false, 800, 31, 30, 1, true},
        {false, 14400, 14400, 30, 1, true},
        {false, 14401, 600, 30, 1, false},
        {true, 800, 14401, 30, 1, false},
        {true, 800, 50, 30, 1, false},
        {true, 800, 51, 30, 1, true},
        {true, 800, -600, 30, 1, false},
        {true, 800, 600, 30, 1, true},
    };
    for (const SettingsCase& c : cases) {
        const std::string why =
            CheckLayoutSettings(c.english, c.height, c.width, c.size, c.spacing);
        EXPECT_EQ(why.empty(), c.accepted) << c.english << " " << c.height << " " << c.width << " "
                                           << c.size << " " << c.spacing << ": " << why;
    }
}

}  // namespace
