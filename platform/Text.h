// Text primitives every layer uses: UTF-16 surrogates, UTF-8 encoding and ASCII letter
// case. Letter case is ASCII only on purpose: face names, profile names and URL prefixes
// are compared the way the Windows program compared them, whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// A letter or digit of ASCII: what Latin words and numbers are made of for line breaking.
constexpr bool IsAsciiAlnum(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// The character of a high and a low surrogate.
// Characters that leave no ink of their own: the space separators and the code points
// Unicode makes default-ignorable (joiners, variation selectors, direction marks, the byte
// order mark, soft hyphen, tags). A face that lacks one needs no stand-in glyph for it.
constexpr bool LeavesNoInk(char32_t c) {
    constexpr char32_t ranges[][2] = {
        {0x0020, 0x0020},   {0x00A0, 0x00A0}, {0x00AD, 0x00AD},   {0x034F, 0x034F},
        {0x061C, 0x061C},   {0x115F, 0x1160}, {0x1680, 0x1680},   {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x2000, 0x200F}, {0x202A, 0x202F},   {0x205F, 0x206F},
        {0x3000, 0x3000},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const auto& r : ranges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends the UTF-16 units of a character (at most U+10FFFF, not a surrogate): one unit,
// or a high and a low surrogate beyond U+FFFF.
inline void AppendUtf16(std::u16string& out, char32_t c) {
    if (c <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// True when text[i] and text[i + 1] are the two halves of one character.
constexpr bool IsSurrogatePairAt(std::u16string_view text, size_t i) {
    return i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
}

// The character that starts at text[i]: a surrogate pair is one character (units 2), a
// lone surrogate is U+FFFD (units 1).
struct TCodePoint {
    char32_t Value;
    size_t Units;
};
constexpr TCodePoint CodePointAt(std::u16string_view text, size_t i) {
    if (IsSurrogatePairAt(text, i)) return {CombineSurrogates(text[i], text[i + 1]), 2};
    if (IsSurrogate(text[i])) return {kReplacementCharacter, 1};
    return {text[i], 1};
}

// Appends the UTF-8 bytes of a character (at most U+10FFFF, not a surrogate).
void AppendUtf8(std::string& out, char32_t c);

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The text with its ASCII letters in upper (lower) case; other bytes unchanged.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

// Equal but for the case of ASCII letters.
bool AsciiEqualNoCase(std::string_view a, std::string_view b);

// The text without the spaces and tabs at either end.
constexpr std::string_view TrimAscii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// True when every byte is below 0x80.
constexpr bool IsAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Calls Visit(Start, Length) for each line of Text, in order: lines end at CR LF, a lone
// CR or a lone LF, and a line end at the very end adds no empty line.
template <class F>
void ForEachTextLine(std::u16string_view Text, F&& Visit) {
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        while (i < n && Text[i] != u'\r' && Text[i] != u'\n') ++i;
        Visit(start, i - start);
        if (i < n) i += (Text[i] == u'\r' && i + 1 < n && Text[i + 1] == u'\n') ? 2 : 1;
    }
}

}  // namespace platform
