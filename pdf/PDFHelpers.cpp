/*
 * Formats numbers, strings and hex digits for PDF output, maps Windows character sets to code
 * pages, converts text to UTF-16 forms, searches text for URL prefixes or substrings, rotates
 * points and clamps doubles into int32_t. UnicodeHexText builds on CharsetToCodePage and
 * UnicodeHex, UnicodeHex builds on HexWord, and WinAnsiByte builds on IsWinAnsi; the other
 * functions are independent, and none of them keeps state.
 */
#include "pdf/PDFHelpers.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/CodePages.h"
#include "platform/Text.h"

std::string FormatNumber(double value) {
    // NaN and infinities become "0" so that a content stream never gets an unreadable number.
    if (!std::isfinite(value)) return "0";
    // The cut at 1e14 keeps value * 10000 within long long (1e18 against about 9.2e18); values
    // this large print with no decimals.
    if (std::fabs(value) >= 1e14) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    // Work in ten-thousandths so the result never depends on printf rounding or locale.
    long long n = std::llround(value * 10000.0);
    if (n == 0) return "0";
    std::string out;
    if (n < 0) {
        out.push_back('-');
        // Here n is at most about 1e18 in magnitude, so negating it cannot overflow.
        n = -n;
    }
    out += std::to_string(n / 10000);
    long long frac = n % 10000;
    if (frac != 0) {
        // The four fraction digits keep their leading zeros, so 0.05 (frac 500) builds "0500",
        // which is trimmed to "05".
        char digits[5] = {char('0' + frac / 1000), char('0' + frac / 100 % 10),
                          char('0' + frac / 10 % 10), char('0' + frac % 10), 0};
        int len = 4;
        while (len > 0 && digits[len - 1] == '0') --len;
        out.push_back('.');
        out.append(digits, len);
    }
    return out;
}

std::string EscapeSpecialChars(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    // Escaping the parentheses lets unbalanced ones sit inside a ( ) literal string.
    for (char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '(':
                out += "\\(";
                break;
            case ')':
                out += "\\)";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

bool HoldsURLPrefix(std::u16string_view text) {
    // Every prefix holds a colon, so text without one is rejected before any scan.
    if (text.find(u':') == std::u16string_view::npos) return false;
    for (std::string_view prefix : kURLPrefixes) {
        for (size_t i = 0; i + prefix.size() <= text.size(); ++i) {
            size_t k = 0;
            while (k < prefix.size() &&
                   platform::AsciiLower(text[i + k]) == static_cast<char16_t>(prefix[k]))
                ++k;
            if (k == prefix.size()) return true;
        }
    }
    return false;
}

int PosFrom(std::string_view sub, std::string_view s, int start) {
    if (sub.empty() || s.empty() || sub.size() > s.size()) return 0;
    // A start below 1 is taken as 1, which searches the whole string.
    if (start < 1) start = 1;
    if (static_cast<size_t>(start) > s.size() - sub.size() + 1) return 0;
    // Example: sub "b", s "abcb", start 3 searches from index 2, finds index 3 and returns 4;
    // start 5 exceeds 4 - 1 + 1 = 4 and returns 0 at once.
    size_t at = s.find(sub, static_cast<size_t>(start) - 1);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string PdfTextString(std::string_view text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    if (ascii) return std::string(text);
    std::u16string wide = platform::MultiByteToWide(65001, text);
    // Converting back and comparing separates valid UTF-8 from other bytes: a text that does not
    // round-trip is read again in the system ANSI code page.
    if (platform::WideToMultiByte(65001, wide) != text)
        wide = platform::MultiByteToWide(platform::SystemAnsiCodePage(), text);
    // The FE FF byte order mark is followed by each UTF-16 unit, high byte first.
    std::string out = "\xFE\xFF";
    out.reserve(2 + wide.size() * 2);
    for (char16_t u : wide) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    return out;
}

std::string ZeroPad(long long n, int width) {
    std::string s = std::to_string(n);
    // A number already as wide as width, or wider, is returned whole.
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

uint32_t CharsetToCodePage(uint8_t charset) {
    // Charset 1 is resolved to the system default before the lookup, and any set not in the table
    // falls back to 1252, as 0 does.
    if (charset == 1) charset = platform::DefaultCharset();
    switch (charset) {
        case 0:
            return 1252;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        default:
            return 1252;
    }
}

std::string ReplaceChar(std::string_view text, char ch, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ch)
            out += replacement;
        else
            out.push_back(c);
    }
    return out;
}

std::string UnicodeHex(std::u16string_view text) {
    // An empty text gives "" without the "FEFF" mark.
    if (text.empty()) return "";
    std::string out = "FEFF";
    out.reserve(4 + 4 * text.size());
    for (char16_t u : text) out += HexWord(u);
    return out;
}

std::string UnicodeHexText(std::string_view text, uint8_t charset) {
    if (text.empty()) return "";
    // Every set that CharsetToCodePage knows, the system default (1) included: a title in
    // the default set of a Chinese system is GBK, not 1252.
    return UnicodeHex(platform::MultiByteToWide(CharsetToCodePage(charset), text));
}

TPDFPoint RotatePoint(double x, double y, double angle) {
    // The angle is in degrees and the point turns counterclockwise about the origin, so (1, 0) at
    // 90 gives about (0, 1).
    double a = angle * M_PI / 180.0;
    return {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// U+00FF is deliberately left out although code page 1252 holds it at 255: the writer
// has always drawn it through the Unicode variant of a face, and books rely on the same
// fonts and bytes from one version to the next.
bool IsWinAnsi(char16_t c) { return c != 0xFF && platform::UnicodeToCp1252(c) >= 0; }

uint8_t WinAnsiByte(char16_t c) {
    // Gives 0 for any character IsWinAnsi refuses, so check IsWinAnsi first wherever a real 0 byte
    // matters.
    return IsWinAnsi(c) ? static_cast<uint8_t>(platform::UnicodeToCp1252(c)) : 0;
}

std::string HexWord(uint16_t v) {
    std::string out(4, '0');
    WriteHexWord(out.data(), v);
    return out;
}

int32_t ClampToInt32(double whole) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // The test is written as !(whole >= lo) and not whole < lo because NaN makes both comparisons
    // false; only this form sends NaN to the minimum.
    if (!(whole >= lo)) return std::numeric_limits<int32_t>::min();  // also NaN
    if (whole > hi) return std::numeric_limits<int32_t>::max();
    // Within range, the cast drops any fraction toward zero.
    return static_cast<int32_t>(whole);
}
