// Code page conversion over iconv: round trips, replacement of what cannot be converted
// (with everything after it kept), every code page CharsetToCodePage names, and the
// system ANSI code page setting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/CodePages.h"

using namespace platform;

namespace {

std::string Hex(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

TEST(CodePages, GbkRoundTrip) {
    const std::u16string text = u"中文测试 abc，《书》";
    bool lossless = false;
    std::string gbk = WideToMultiByte(936, text, &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(Hex(gbk.substr(0, 8)), "D6D0CEC4B2E2CAD4");  // 中文测试
    EXPECT_EQ(MultiByteToWide(936, gbk), text);
    EXPECT_EQ(MultiByteToWide(936, "\x80"), u"\u20AC");  // the euro sign of code page 936
}

TEST(CodePages, Cp1252CurlyQuotes) {
    const std::string bytes = "\x93quoted\x94 \x91single\x92 \x80 \x85";
    const std::u16string wide = MultiByteToWide(1252, bytes);
    EXPECT_EQ(wide, u"\u201Cquoted\u201D \u2018single\u2019 \u20AC \u2026");
    bool lossless = false;
    EXPECT_EQ(WideToMultiByte(1252, wide, &lossless), bytes);
    EXPECT_TRUE(lossless);
    // The unassigned bytes map to themselves, both ways.
    EXPECT_EQ(MultiByteToWide(1252, "\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(WideToMultiByte(1252, u"\u0081\u009D"), "\x81\x9D");
    EXPECT_EQ(Cp1252ToUnicode(128), 0x20AC);
    EXPECT_EQ(Cp1252ToUnicode(129), 129);
    EXPECT_EQ(Cp1252ToUnicode(159), 0x0178);
    EXPECT_EQ(Cp1252ToUnicode(255), 255);
}

TEST(CodePages, InvalidGbkByteKeepsTheRest) {
    // 0xFF is no lead byte of code page 936.
    const std::string bytes =
        "ab\xD6\xD0\xFF\xCE\xC4"
        "cd";
    EXPECT_EQ(MultiByteToWide(936, bytes), u"ab中\uFFFD文cd");
    // A lead byte followed by a byte that cannot trail it: only the lead byte is lost.
    EXPECT_EQ(MultiByteToWide(936, std::string("x\x81 y", 4)), u"x\uFFFD y");
    // A lead byte cut off at the end.
    EXPECT_EQ(MultiByteToWide(936, "ab\xD6"), u"ab\uFFFD");
    EXPECT_EQ(MultiByteToWide(936, std::string("\xD6\xD0\xD6\xD0\xD6", 5)), u"中中\uFFFD");
    // Every invalid byte counts once.
    EXPECT_EQ(MultiByteToWide(936, "\xFF\xFF\xFF"), u"\uFFFD\uFFFD\uFFFD");
}

TEST(CodePages, Utf8AndUtf16) {
    EXPECT_EQ(MultiByteToWide(65001, "\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"中\U0001F600");
    EXPECT_EQ(MultiByteToWide(65001, "\xC3(ok"), u"\uFFFD(ok");
    EXPECT_EQ(WideToMultiByte(65001, u"中\U0001F600"), "\xE4\xB8\xAD\xF0\x9F\x98\x80");
    bool lossless = true;
    EXPECT_EQ(WideToMultiByte(65001, std::u16string(1, char16_t(0xD800)), &lossless),
              "\xEF\xBF\xBD");
    EXPECT_FALSE(lossless);

    EXPECT_EQ(MultiByteToWide(1200, std::string("A\0-N", 4)), u"A\u4E2D");
    EXPECT_EQ(MultiByteToWide(1201, std::string("\0AN-", 4)), u"A\u4E2D");
    EXPECT_EQ(MultiByteToWide(1200, std::string("A\0x", 3)), u"A\uFFFD");
    EXPECT_EQ(WideToMultiByte(1200, u"A\u4E2D"), std::string("A\0-N", 4));
    EXPECT_EQ(WideToMultiByte(1201, u"A\u4E2D"), std::string("\0AN-", 4));
}

TEST(CodePages, MissingCharactersBecomeQuestionMarks) {
    bool lossless = true;
    EXPECT_EQ(WideToMultiByte(936, u"a\u0E01b", &lossless), "a?b");  // Thai is not in GBK
    EXPECT_FALSE(lossless);
    lossless = true;
    EXPECT_EQ(WideToMultiByte(936, u"a\U0001F600b", &lossless), "a?b");  // one ? for a pair
    EXPECT_FALSE(lossless);
    EXPECT_EQ(WideToMultiByte(1252, u"x\u4E2D\U0001F600y", &lossless), "x??y");
    EXPECT_EQ(WideToMultiByte(936, std::u16string(u"z") + char16_t(0xDC00) + u"中"), "z?\xD6\xD0");
    EXPECT_EQ(WideToMultiByte(936, std::u16string(u"z") + char16_t(0xD800)), "z?");  // cut-off pair
}

TEST(CodePages, EveryCodePageOfTheCharsetTable) {
    const uint32_t pages[] = {1252, 10000, 932,  949,  1361, 936,  950,   1253, 1254, 1258,
                              1255, 1256,  1257, 1251, 874,  1250, 65001, 1200, 1201};
    for (uint32_t cp : pages) {
        EXPECT_TRUE(CodePageSupported(cp)) << cp;
        std::string ascii = "Hello, World 123";
        if (cp == 1200 || cp == 1201) continue;
        EXPECT_EQ(WideToMultiByte(cp, MultiByteToWide(cp, ascii)), ascii) << cp;
        EXPECT_EQ(MultiByteToWide(cp, ascii), u"Hello, World 123") << cp;
    }
    EXPECT_EQ(Hex(WideToMultiByte(932, u"日本")), "93FA967B");
    EXPECT_EQ(Hex(WideToMultiByte(950, u"中文")), "A4A4A4E5");
    EXPECT_EQ(Hex(WideToMultiByte(949, u"한국")), "C7D1B1B9");
    EXPECT_EQ(MultiByteToWide(1251, "\xCF\xF0\xE8\xE2\xE5\xF2"), u"Привет");
    EXPECT_EQ(MultiByteToWide(1253, "\xE1\xE2\xE3"), u"αβγ");
    EXPECT_EQ(MultiByteToWide(874, "\xA1"), u"\u0E01");
    EXPECT_EQ(MultiByteToWide(10000, "\x80"), u"\u00C4");
    EXPECT_EQ(MultiByteToWide(1361, WideToMultiByte(1361, u"한국어")), u"한국어");
}

TEST(CodePages, UnknownCodePage) {
    EXPECT_FALSE(CodePageSupported(12345));
    EXPECT_TRUE(MultiByteToWide(12345, "abc").empty());
    bool lossless = true;
    EXPECT_TRUE(WideToMultiByte(12345, u"abc", &lossless).empty());
    EXPECT_FALSE(lossless);
    EXPECT_TRUE(MultiByteToWide(936, "").empty());
}

// Per character, the bytes each unit comes from, for text whose characters have one to
// four bytes, and for bytes that start no character.
TEST(CodePages, ByCharacterConversionCountsTheBytesOfEachUnit) {
    const struct {
        uint32_t CodePage;
        std::string Text;
        std::u16string Wide;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {936,
         "A\xD6\xD0"
         "B",
         u"A中B",
         {1, 2, 1}},
        {54936,
         "\x95\x32\x82\x36"
         "A",
         u"\U00020000A",
         {4, 0, 1}},
        {936, "A\xD6", u"A\uFFFD", {1, 1}},  // a lead byte cut off at the end
        {936,
         "\xFF"
         "A",
         u"\uFFFDA",
         {1, 1}},
        {1252, "\x80x", u"€x", {1, 1}},
        {950, "\xA4\xA4 ", u"中 ", {2, 1}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(MultiByteToWideByChar(c.CodePage, c.Text, bytes), c.Wide) << Hex(c.Text);
        EXPECT_EQ(bytes, c.Bytes) << Hex(c.Text);
        EXPECT_EQ(MultiByteToWide(c.CodePage, c.Text), c.Wide) << Hex(c.Text);
    }
    std::vector<uint8_t> bytes = {1};
    EXPECT_TRUE(MultiByteToWideByChar(12345, "abc", bytes).empty());
    EXPECT_TRUE(bytes.empty());
}

TEST(CodePages, SystemLocaleIsOneSetting) {
    EXPECT_EQ(SystemAnsiCodePage(), 936u);
    EXPECT_EQ(DefaultCharset(), 134);
    SetSystemLocale(1252, 0);
    EXPECT_EQ(SystemAnsiCodePage(), 1252u);
    EXPECT_EQ(DefaultCharset(), 0);
    SetSystemLocale(936, 134);
    EXPECT_EQ(SystemAnsiCodePage(), 936u);
}

TEST(CodePages, ManyLinesOnSeveralThreads) {
    // A book's worth of lines, converted line by line as the runs do.
    std::string line;
    for (int i = 0; i < 20; ++i) line += "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4 text ";
    const std::u16string expected = MultiByteToWide(936, line);
    ASSERT_EQ(expected.size(), 20u * 10u);
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < 20000; ++i)
            if (MultiByteToWide(936, line) != expected) ++failures;
    };
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work);
    for (auto& th : threads) th.join();
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LT(seconds, 30.0);  // generous; descriptors are reused, not opened per line
}
