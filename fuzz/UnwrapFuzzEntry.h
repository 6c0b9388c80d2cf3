// The paragraph unwrapper as the fuzz entry point of fuzz_unwrap, shared with its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "BookText.h"
#include "TextBlanks.h"
#include "Unwrap.h"
#include "platform/Text.h"

// The text without line ends and blanks: what unwrapping must keep, in order.
inline std::u16string UnwrapKeeps(std::u16string_view text) {
    std::u16string kept;
    for (char16_t c : text)
        if (!IsBlank(c) && c != u'\r' && c != u'\n') kept.push_back(c);
    return kept;
}

// The number of lines that hold nothing but blanks.
inline size_t BlankLines(std::u16string_view text) {
    size_t blank = 0;
    platform::ForEachTextLine(text, [&](size_t start, size_t length) {
        if (UnwrapKeeps(text.substr(start, length)).empty()) ++blank;
    });
    return blank;
}

// 0 when the unwrapped text of Text keeps its invariants: nothing but blanks and line ends
// gone or added, never longer, the blank lines all there, the text as it was when off, and
// under auto as it was unless the text looks hard-wrapped.
inline int CheckUnwrap(std::u16string_view text, TUnwrapMode mode) {
    const std::u16string out = UnwrapText(text, mode);
    if (out.size() > text.size()) return 1;
    if (UnwrapKeeps(out) != UnwrapKeeps(text)) return 2;
    if (BlankLines(out) != BlankLines(text)) return 3;
    if (mode == TUnwrapMode::Off && out != text) return 4;
    if (mode == TUnwrapMode::Auto && out != text && HardWrapColumn(text) == 0) return 5;
    return 0;
}

// Byte 0 picks the mode and the encoding; the rest is the book.
inline int FuzzUnwrap(const uint8_t* data, size_t size) {
    constexpr size_t kMaxInput = 1 << 20;
    if (size < 1 || size > kMaxInput) return 0;
    const auto mode = static_cast<TUnwrapMode>(data[0] % 3);
    const auto encoding = static_cast<TTextEncoding>(data[0] / 3 % 6);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TBookText book;
    try {
        book = DecodeBookText(bytes, encoding,
                              data[0] & 0x80 ? TTextEncoding::Cp1252 : TTextEncoding::AnsiCodePage);
    } catch (const std::runtime_error&) {
        return 0;  // a binary file, refused while the encoding is detected
    }
    return CheckUnwrap(book.Text, mode);
}
