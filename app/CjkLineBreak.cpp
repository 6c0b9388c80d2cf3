#include "CjkLineBreak.h"

#include <algorithm>

#include "platform/Text.h"

bool IsClosingMark(char16_t c) {
    static constexpr std::u16string_view kClosing =
        u"，。、；：？！）」』》〉】”’"  // full width
        u",.;:?!)]}"                     // ASCII
        u"｡｣､";                          // half-width forms
    return kClosing.find(c) != std::u16string_view::npos;
}

bool IsOpeningMark(char16_t c) {
    static constexpr std::u16string_view kOpening = u"（「『《〈【“‘([{｢";
    return kOpening.find(c) != std::u16string_view::npos;
}

namespace {

// Where WrapLineByBytes ends the first piece of Line: the length of that piece. At most
// ByteLimit + 1 characters fit in one, so only that much of the line is looked at.
size_t NaturalEnd(int ByteLimit, std::u16string_view Line, const TAnsiByteCounts& Counts) {
    const size_t window = static_cast<size_t>(std::max(ByteLimit, 0)) * 2 + 4;
    std::vector<TLineSpan> first;
    WrapLineByBytes(ByteLimit, Line.substr(0, window), 0, Counts, first);
    return first.size() > 1 ? first[0].Length : std::min(Line.size(), window);
}

// The start of the character before position i (a surrogate pair is one character).
size_t PreviousChar(std::u16string_view Line, size_t i) {
    if (i >= 2 && platform::IsSurrogatePairAt(Line, i - 2)) return i - 2;
    return i - 1;
}

// A Latin word or number that End would split goes down whole, when it fits a line of its
// own and the line keeps something before it.
size_t KeepWordWhole(std::u16string_view Line, size_t Start, size_t End, int ByteLimit) {
    if (End <= Start || End >= Line.size() || !platform::IsAsciiAlnum(Line[End - 1]) ||
        !platform::IsAsciiAlnum(Line[End]))
        return End;
    size_t first = End, last = End;
    while (first > Start && platform::IsAsciiAlnum(Line[first - 1])) --first;
    while (last < Line.size() && platform::IsAsciiAlnum(Line[last])) ++last;
    const bool fits = static_cast<int>(last - first) <= ByteLimit;  // one byte a letter
    return first > Start && fits ? first : End;
}

// A break among spaces that come before a closing mark is no break: the character before
// the spaces goes down with them and the mark, when the line keeps one of its own.
size_t NoBreakBeforeSpacedMark(std::u16string_view Line, size_t Start, size_t End) {
    size_t before = End, after = End;
    while (before > Start && Line[before - 1] == u' ') --before;
    while (after < Line.size() && Line[after] == u' ') ++after;
    if (before == after || after >= Line.size() || !IsClosingMark(Line[after])) return End;
    if (before == Start) return End;
    const size_t moved = PreviousChar(Line, before);
    return moved > Start ? moved : End;
}

}  // namespace

void WrapLineByBytesCJK(int ByteLimit, std::u16string_view Line, uint32_t Offset,
                        const TAnsiByteCounts& Counts, std::vector<TLineSpan>& Pieces) {
    const size_t n = Line.size();
    size_t start = 0;
    do {
        const std::u16string_view rest = Line.substr(start);
        size_t end = start + NaturalEnd(ByteLimit, rest, Counts);
        end = KeepWordWhole(Line, start, end, ByteLimit);
        end = NoBreakBeforeSpacedMark(Line, start, end);
        if (end < n && end > start && IsClosingMark(Line[end])) {
            if (end + 1 >= n || !IsClosingMark(Line[end + 1])) {
                ++end;  // hangs one mark over the limit
            } else {
                // Give the character before the marks to the next line, when this line
                // keeps one of its own.
                size_t run = end;
                while (run > start && IsClosingMark(Line[run - 1])) --run;
                if (run > start && PreviousChar(Line, run) > start) {
                    end = PreviousChar(Line, run);
                } else {
                    ++end;  // nothing but marks: the rules cannot hold, the limit does
                }
            }
        }
        // The character the marks took down may end a Latin word: the word goes with it.
        end = KeepWordWhole(Line, start, end, ByteLimit);
        if (end < n) {
            size_t kept = end;
            while (kept > start && IsOpeningMark(Line[kept - 1])) kept = PreviousChar(Line, kept);
            if (kept > start) end = kept;  // a line of nothing but opening marks keeps them
        }
        if (end == start && n > start) end = start + 1;  // never an empty piece mid-line
        Pieces.push_back(
            {Offset + static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
        start = end;
    } while (start < n);
}
