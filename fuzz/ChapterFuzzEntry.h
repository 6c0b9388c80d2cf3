// The chapter heading finder as a fuzz entry point, shared by fuzz_chapters and the replay
// test. Header-only, so the font fuzz targets need not link the conversion core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "BookText.h"
#include "ChapterHeadings.h"

// Byte 0 picks the encoding; the rest is the book. 0 when every heading found is a whole
// line of the text, in order, one that reads as a heading on its own, with a title inside it.
inline int FuzzChapterHeadings(const uint8_t* data, size_t size) {
    constexpr size_t kMaxInput = 1 << 20;
    if (size < 1 || size > kMaxInput) return 0;
    const auto encoding = static_cast<TTextEncoding>(data[0] % 6);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const TBookText book = DecodeBookText(
        bytes, encoding, data[0] & 0x80 ? TTextEncoding::Cp1252 : TTextEncoding::AnsiCodePage);
    const std::u16string_view text(book.Text);

    size_t next = 0, nextLine = 0;
    for (const TChapterHeading& h : FindChapterHeadings(text)) {
        if (h.Start < next || h.Line < nextLine || h.Start > text.size() ||
            h.Length > text.size() - h.Start)
            return 1;
        // A whole line: a line end or the text's edge on either side.
        const bool startsLine =
            h.Start == 0 || text[h.Start - 1] == u'\r' || text[h.Start - 1] == u'\n';
        const size_t end = h.Start + h.Length;
        if (!startsLine || (end < text.size() && text[end] != u'\r' && text[end] != u'\n'))
            return 2;
        const std::u16string_view line = text.substr(h.Start, h.Length);
        if (!IsChapterHeading(line)) return 3;
        const std::u16string_view title = ChapterHeadingTitle(line);
        if (title.empty() || title.data() < line.data() ||
            title.data() + title.size() > line.data() + line.size())
            return 4;
        next = end;
        nextLine = h.Line + 1;
    }
    return 0;
}
