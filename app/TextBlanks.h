// The blanks of a book's lines, as the readers of lines (chapter headings, unwrapping) see
// them: what pads, indents or ends a line without being part of its text.
#pragma once

// Space, tab, form feed, vertical tab, the ideographic and the no-break space, and a byte
// order mark left inside the text.
constexpr bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\f' || c == u'\v' || c == u'\u3000' ||
           c == u'\u00A0' || c == u'\uFEFF';
}
