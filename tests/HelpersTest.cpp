/*
 * Checks the PDF writer's helper functions against fixed inputs and exact expected outputs,
 * without building a document. The helpers covered are number formatting, string escaping and
 * padding, the mapping from charset to code page, UTF-16 hex text, the WinAnsi table, and the
 * rectangle, rotation and int32 clamping geometry.
 */
#include <gtest/gtest.h>

#include <limits>

#include "pdf/PDFHelpers.h"
#include "platform/CodePages.h"

// Values are rounded at the fourth decimal, so 0.00005 gives 0.0001 and 1.23456 gives 1.2346.
// Trailing zeros are dropped, and a result that rounds to zero prints as "0" even from a negative
// input such as -0.00004 or -0.0.
TEST(FormatNumber, RoundsToFourDecimalsWithoutTrailingZeros) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {12, "12"},          {823.264, "823.264"}, {0.00004, "0"},
        {-0.5, "-0.5"},      {-0.00004, "0"},      {-0.0, "0"},
        {0.00005, "0.0001"}, {1.23456, "1.2346"},  {-1.23456, "-1.2346"},
        {100.1, "100.1"},    {0.1 + 0.2, "0.3"},   {1e6, "1000000"},
        {0.5, "0.5"},        {-12.00001, "-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.v), c.text) << c.v;
}

TEST(StringHelpers, EscapeZeroPadReplace) {
    // Parentheses and backslashes get a backslash put before them, and CR and LF become the
    // two-character escapes \r and \n.
    EXPECT_EQ(EscapeSpecialChars("a(b)c\\d\re\nf"), "a\\(b\\)c\\\\d\\re\\nf");
    std::string withNul("x\0\xE9y", 4);
    // A NUL and a byte above 0x7F pass through unchanged, so the length stays at 4.
    EXPECT_EQ(EscapeSpecialChars(withNul), withNul);
    EXPECT_EQ(ZeroPad(42, 10), "0000000042");
    // A number wider than the requested width is written whole, not cut.
    EXPECT_EQ(ZeroPad(1234567, 3), "1234567");
    EXPECT_EQ(ReplaceChar("Times New Roman", ' ', "#20"), "Times#20New#20Roman");
}

TEST(StringHelpers, CharsetToCodePage) {
    const std::pair<int, uint32_t> cases[] = {
        {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
        {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
        {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {2, 1252},   {255, 1252}};
    // Charsets missing from the table, here 2 and 255, fall back to 1252.
    for (auto [cs, cp] : cases) EXPECT_EQ(CharsetToCodePage(static_cast<uint8_t>(cs)), cp) << cs;
    // Charset 1 is the system default (134 unless changed).
    EXPECT_EQ(CharsetToCodePage(1), 936u);
}

TEST(StringHelpers, UnicodeHexText) {
    EXPECT_EQ(UnicodeHexText("Ab", 0), "FEFF00410062");
    // The bytes are read through charset 134's code page, then each UTF-16 unit is written as four
    // uppercase hex digits after the FEFF mark.
    EXPECT_EQ(UnicodeHexText("\xD6\xD0", 134), "FEFF4E2D");
    // Empty input gives an empty string, without the FEFF mark that every nonempty result starts
    // with.
    EXPECT_EQ(UnicodeHexText("", 0), "");
}

TEST(WinAnsi, MembershipAndBytes) {
    EXPECT_TRUE(IsWinAnsi(u'A'));
    EXPECT_TRUE(IsWinAnsi(0x20AC));
    EXPECT_TRUE(IsWinAnsi(0xFE));
    // 0xFE is a member but 0xFF is not.
    EXPECT_FALSE(IsWinAnsi(0xFF));
    EXPECT_FALSE(IsWinAnsi(0x4E2D));
    EXPECT_EQ(WinAnsiByte(0x20AC), 128);
    EXPECT_EQ(WinAnsiByte(0x0178), 159);
    EXPECT_EQ(WinAnsiByte(0x2122), 153);
    EXPECT_EQ(WinAnsiByte(0xE9), 0xE9);
    // A character outside the set maps to 0.
    EXPECT_EQ(WinAnsiByte(0x4E2D), 0);
    // Every member has a byte, and no two members share one.
    int seen[256] = {};
    // Every UTF-16 unit is scanned. Byte 0 is allowed only for unit 0, because 0 is also what a
    // non-member gets.
    for (int c = 0; c < 0x10000; ++c)
        if (IsWinAnsi(static_cast<char16_t>(c))) {
            uint8_t b = WinAnsiByte(static_cast<char16_t>(c));
            EXPECT_TRUE(b != 0 || c == 0) << c;
            ++seen[b];
        }
    // No byte may be counted twice, so the mapping from members to bytes is one-to-one.
    for (int b = 0; b < 256; ++b) EXPECT_LE(seen[b], 1) << b;
    EXPECT_EQ(HexWord(258), "0102");
    EXPECT_EQ(HexWord(0xABCD), "ABCD");
}

TEST(Geometry, NormalizeAndRotate) {
    int l = 10, t = 20, r = 5, b = 2;
    // The edges are swapped so that left <= right and top <= bottom: 10,20,5,2 becomes 5,2,10,20.
    NormalizeRect(l, t, r, b);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(b, 20);
    // The angle is in degrees and turns counterclockwise: (1, 0) turned by 90 lands at (0, 1).
    TPDFPoint p = RotatePoint(1, 0, 90);
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
}

// Rectangle edges far off the page are held at the ends of the range, never wrapped.
TEST(Geometry, ClampToInt32HoldsTheRange) {
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    const struct {
        double whole;
        int32_t expected;
    } cases[] = {
        {0, 0},
        {-7, -7},
        {2147483647.0, hi},
        {2147483648.0, hi},
        {1e300, hi},
        {-2147483648.0, lo},
        {-2147483649.0, lo},
        {-1e300, lo},
        {std::numeric_limits<double>::infinity(), hi},
        {-std::numeric_limits<double>::infinity(), lo},
        {std::numeric_limits<double>::quiet_NaN(), lo},
    };
    // NaN is held at the low end, like negative infinity.
    for (const auto& c : cases) EXPECT_EQ(ClampToInt32(c.whole), c.expected) << c.whole;
}
