// Tidying a book's paragraphs the way a reader expects them: every paragraph begins with
// the same indent, and one blank line at most stands between paragraphs. Books from the
// web come with indents of spaces, tabs and ideographic spaces mixed, and with runs of
// blank lines; tidied, only those blanks change. A pure function over the decoded text,
// so both runs share it.
#pragma once

#include <string>
#include <string_view>

// The indent a tidied paragraph begins with: two ideographic spaces in a Chinese book,
// none in an English one (its paragraphs stand apart by their blank lines).
std::u16string_view TidyIndent(bool English);

// Text with each line that holds more than blanks (TextBlanks.h) made Indent, the line
// without the blanks at either end, and its own line end; each run of lines that hold
// nothing but blanks made one empty line with the first one's line end; the blank lines
// before the first paragraph and after the last go. Nothing but blanks is added or
// removed, apart from Indent.
std::u16string TidyText(std::u16string_view Text, std::u16string_view Indent);
