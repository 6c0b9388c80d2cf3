// The text reading and byte wrapping of the conversion runs as the fuzz entry point of
// fuzz_wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ByteWrap.h"
#include "platform/Text.h"

// Byte 0 picks the encoding, byte 1 the byte limit (signed); the rest is the file. 0 when
// the wrapped entries keep their invariants: inside the text, in order, free of line
// ends, every character of every line placed exactly once, no piece more than one byte
// over the limit.
inline int FuzzWrapText(const uint8_t* data, size_t size) {
    constexpr size_t kMaxInput = 1 << 20;
    if (size < 2 || size > kMaxInput) return 0;
    const auto encoding = static_cast<TTextEncoding>(data[0] % 6);
    const int limit = static_cast<int8_t>(data[1]);
    const std::string_view raw(reinterpret_cast<const char*>(data + 2), size - 2);

    TBookText book;
    try {
        book = DecodeBookText(raw, encoding,
                              data[0] & 0x80 ? TTextEncoding::Cp1252 : TTextEncoding::AnsiCodePage);
    } catch (const std::runtime_error&) {
        // Only a binary file is refused, and only while the encoding is detected.
        if (encoding != TTextEncoding::Auto ||
            raw.substr(0, 8192).find('\0') == std::string_view::npos)
            return 6;
        return 0;
    }
    std::u16string text = book.Text;
    std::erase(text, u'\0');
    size_t placed = 0;
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n') ++placed;

    TLineList list;
    WrapBookText(std::move(book), list, limit);
    if (list.Text.size() != text.size()) return 1;
    const TAnsiByteCounts& counts = TAnsiByteCounts::For(936);
    size_t end = 0, total = 0;
    for (const TLineSpan& span : list.Lines) {
        if (span.Start < end || span.Start > list.Text.size() ||
            span.Length > list.Text.size() - span.Start)
            return 2;
        const std::u16string_view piece = list[&span - list.Lines.data()];
        int bytes = 0, characters = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            const char16_t c = piece[i];
            if (c == u'\r' || c == u'\n' || c == 0) return 3;
            const bool pair = platform::IsSurrogatePairAt(piece, i);
            bytes += pair || counts[c] == 0 ? 2 : counts[c];
            ++characters;
            if (pair) ++i;
        }
        if (limit > 0 && bytes > limit + 1) return 4;
        if (limit <= 0 && characters > 1) return 4;
        end = span.Start + span.Length;
        total += span.Length;
    }
    return total == placed ? 0 : 5;
}
