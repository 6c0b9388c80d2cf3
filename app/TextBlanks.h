// The blanks of a book's lines, as the readers of lines (chapter headings, unwrapping) see
// them: what pads, indents or ends a line without being part of its text.
#pragma once

#include <string_view>

// Space, tab, form feed, vertical tab, the ideographic and the no-break space, and a byte
// order mark left inside the text.
constexpr bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == u'\u3000' ||
           c == u'\u00A0' || c == u'\uFEFF';
}

// The line without the blanks at its end (TrimBlanksEnd) or at both ends (TrimBlanks).
constexpr std::u16string_view TrimBlanksEnd(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}
constexpr std::u16string_view TrimBlanks(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return TrimBlanksEnd(s);
}
