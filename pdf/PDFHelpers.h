// Small string, number and geometry helpers shared by the writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Windows character-set numbers.
enum : uint8_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    GB2312_CHARSET = 134,
};

// The value rounded to at most four decimals, "." as point, no trailing zeros; anything
// that rounds to zero is "0". Independent of the locale.
std::string FormatNumber(double value);

// LF -> \n, CR -> \r, ( -> \(, ) -> \), backslash doubled; every other byte copied.
std::string EscapeSpecialChars(std::string_view text);

// Decimal text of n, left-padded with "0" up to width (never cut).
std::string ZeroPad(long long n, int width);

// A text string for the document information: ASCII as it is; anything else as UTF-16BE
// with a byte order mark, read as UTF-8 when it is valid UTF-8 and otherwise in the system
// ANSI code page. Readers take other bytes as PDFDocEncoding and would show the titles
// and authors of Chinese books as garbage.
std::string PdfTextString(std::string_view text);

// Code page of a Windows character set (1 is first replaced by the system default).
uint32_t CharsetToCodePage(uint8_t charset);

// Every occurrence of ch replaced by the replacement text.
std::string ReplaceChar(std::string_view text, char ch, std::string_view replacement);

// "FEFF" + four upper-case hex digits per UTF-16 unit of the text converted from the
// charset's code page (CharsetToCodePage); "" for empty or unconvertible text.
std::string UnicodeHexText(std::string_view text, uint8_t charset);
// "FEFF" + four upper-case hex digits per UTF-16 unit; "" for an empty text.
std::string UnicodeHex(std::u16string_view text);

template <typename T>
void NormalizeRect(T& left, T& top, T& right, T& bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// A whole number (already rounded or truncated) as int32_t; values beyond the range are
// held at its ends instead of overflowing, and NaN is taken as the lower end.
int32_t ClampToInt32(double whole);

struct TPDFPoint {
    double x = 0, y = 0;
};
inline TPDFPoint PDFPoint(double x, double y) { return {x, y}; }
TPDFPoint RotatePoint(double x, double y, double angle);

// 1-based position of the first occurrence of sub in s that begins at or after start, or 0
// (also for an empty sub or s, or a start past the last place where sub fits).
int PosFrom(std::string_view sub, std::string_view s, int start);

// Addresses that become links, searched for in this order. Each holds a colon, which the
// search of a line of wide text looks for first.
inline constexpr const char* kURLPrefixes[] = {"http://", "ftp://", "mailto:"};
// Whether a page's address search could find an address in the text: it holds one of the
// prefixes, in any ASCII letter case. Units beyond one byte match no prefix.
bool HoldsURLPrefix(std::u16string_view text);

// Windows-1252 membership of a UTF-16 unit, its byte, and a 16-bit value as 4 hex digits.
bool IsWinAnsi(char16_t c);
uint8_t WinAnsiByte(char16_t c);
std::string HexWord(uint16_t v);
// The four digits written at `to`; inline, as pages call it for every character they show.
inline void WriteHexWord(char* to, uint16_t v) {
    constexpr char kHex[] = "0123456789ABCDEF";
    to[0] = kHex[v >> 12];
    to[1] = kHex[(v >> 8) & 15];
    to[2] = kHex[(v >> 4) & 15];
    to[3] = kHex[v & 15];
}
// The value of one hex digit of either case, -1 for any other character.
int HexDigitValue(char c);
