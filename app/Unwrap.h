// Joining the lines of hard-wrapped paragraphs before layout. A book that was wrapped at a
// fixed column (Project Gutenberg texts at about 70 characters) would otherwise show each
// of its lines as a full line and a short one; joined, the runs wrap each paragraph to the
// page. Pure functions over the decoded text, so both runs share them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Off: the text as it is. On: lines inside a paragraph are joined. Auto: joined only when
// the text looks hard-wrapped (HardWrapColumn).
enum class TUnwrapMode { Off, Auto, On };

// Its names ("off", "auto", "on") are those of the Unwrap row of SettingsTable.h.

// The column the text was wrapped at, in columns where a Chinese (wide) character counts
// two, or 0 when the text does not look hard-wrapped: most of its non-blank lines end
// within a quarter of one column, and that column is at least 40.
size_t HardWrapColumn(std::u16string_view Text);

// The text with the lines of each paragraph joined into one. A paragraph ends at a blank
// line, before a line that starts with an indent (space, tab or the ideographic space),
// after a short line that ends a sentence (the next line's first word would have fitted
// on it), and on either side of a chapter heading; lines with runs of blanks inside them
// (tables, columns) stay apart too. In a block indented as a whole (a quoted letter) a
// full line goes on into the next line of the same indent, whose indent then goes. Joined lines
// meet with one space, with nothing where Chinese meets Chinese, and with nothing after a line that
// ends in a hyphen or dash, which is kept; blanks at the end of a joined line give way to that.
// Line ends that are kept stay as they were (CR LF, CR or LF), so blank lines and everything else
// survive. The result is never longer than Text.
std::u16string UnwrapText(std::u16string_view Text, TUnwrapMode Mode);
