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

// The character of a high and a low surrogate.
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
