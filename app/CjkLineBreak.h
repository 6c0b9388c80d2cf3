// The line-break rules of Chinese typesetting for the byte-wrapped run: no line begins
// with closing punctuation and none ends with opening punctuation.
#pragma once

#include <string_view>
#include <vector>

#include "ByteWrap.h"

// Closing marks may not begin a line: ，。、；：？！）」』》〉】”’ and their half-width
// forms. Opening marks may not end one: （「『《〈【“‘ and theirs. The ASCII quotes open and
// close alike and are neither.
bool IsClosingMark(char16_t c);
bool IsOpeningMark(char16_t c);

// WrapLineByBytes with the rules. Each piece starts where WrapLineByBytes would cut; then
// - a Latin word or number that the cut would split goes down whole, when it fits a line
//   of its own;
// - a cut among spaces before a closing mark moves to before the character ahead of the
//   spaces, so that the mark does not begin a line after them;
// - a piece followed by a single closing mark takes it in, one mark over the byte limit
//   (hanging punctuation, what typesetters do first);
// - a piece followed by two or more closing marks gives its last character to the next
//   piece instead, which then begins with that character and the marks;
// - a piece that ends with opening marks gives them to the next piece.
// A piece never gives away its only character: where marks alone follow one another
// the rules cannot hold, and the line takes one closing mark over the limit or keeps its
// opening marks. The pieces cover the line in order: nothing is lost or repeated.
void WrapLineByBytesCJK(int ByteLimit, std::u16string_view Line, uint32_t Offset,
                        const TAnsiByteCounts& Counts, std::vector<TLineSpan>& Pieces);
