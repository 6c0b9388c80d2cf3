#include "Unwrap.h"

#include <algorithm>
#include <vector>

#include "ChapterHeadings.h"
#include "TextBlanks.h"
#include "platform/Text.h"

namespace {

using View = std::u16string_view;

// Wrapping at fewer columns than this is verse or a list, not a wrapped paragraph.
constexpr size_t kMinWrapColumn = 40;
// Too few lines to tell a wrapping column from chance.
constexpr size_t kMinWrappedLines = 5;
// A run of this many blanks inside a line lays out columns or a table.
constexpr size_t kLayoutGap = 3;

constexpr bool IsIndent(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }

// East Asian wide characters, which a text wrapped at a column counts as two. The high
// half of a surrogate pair stands for the pair: most characters beyond the Basic
// Multilingual Plane that books use are ideographs of the extensions.
constexpr bool IsWide(char16_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || platform::IsHighSurrogate(c) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}
// Punctuation and symbols of ambiguous width: wide in Chinese text, where the fonts draw
// them full width and a byte-counting wrapper counts them as two, narrow elsewhere.
bool IsAmbiguous(char16_t c) {
    return View(u"“”‘’…—―·‥※§°±×÷‖‰′″℃№").find(c) != View::npos || (c >= 0x2160 && c <= 0x216B) ||
           (c >= 0x2190 && c <= 0x2199) || (c >= 0x2460 && c <= 0x24FF) ||
           (c >= 0x2500 && c <= 0x25FF) || c == 0x2605 || c == 0x2606;
}

// How a line's length is counted: in columns, wide characters two, the ambiguous ones
// too when the text is mostly Chinese.
class TColumns {
  public:
    explicit TColumns(View text) {
        size_t wide = 0, latin = 0;
        for (char16_t c : text) {
            if (IsWide(c)) ++wide;
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
                ++latin;
        }
        chinese_ = wide > latin;
    }
    size_t operator()(char16_t c) const {
        if (platform::IsLowSurrogate(c)) return 0;
        return IsWide(c) || (chinese_ && IsAmbiguous(c)) ? 2 : 1;
    }
    size_t operator()(View s) const {
        size_t n = 0;
        for (char16_t c : s) n += (*this)(c);
        return n;
    }

  private:
    bool chinese_ = false;
};

// One line of the text: its characters and its line end as the text has it.
struct TLine {
    View Text;     // without the line end, blanks at the end removed
    View Content;  // without the line end
    View End;      // CR LF, CR, LF, or empty for the last line
    size_t Columns = 0;
    // A chapter heading or a line laid out in columns: a line of its own, either way.
    bool Apart = false;
    bool Blank() const { return Text.empty(); }
};

std::vector<TLine> SplitLines(View text, const TColumns& columns) {
    std::vector<TLine> lines;
    platform::ForEachTextLine(text, [&](size_t start, size_t length) {
        TLine line;
        line.Content = text.substr(start, length);
        line.Text = TrimBlanksEnd(line.Content);
        line.Columns = columns(line.Text);
        lines.push_back(line);
    });
    // The line end of each line runs to the start of the next.
    for (size_t i = 0; i < lines.size(); ++i) {
        const char16_t* end = lines[i].Content.data() + lines[i].Content.size();
        const char16_t* next =
            i + 1 < lines.size() ? lines[i + 1].Content.data() : text.data() + text.size();
        lines[i].End = View(end, static_cast<size_t>(next - end));
    }
    return lines;
}

// The column nine in ten non-blank lines stay within, and how many lines end within a
// quarter of it.
struct TColumnCount {
    size_t Column = 0;
    size_t Lines = 0;
    size_t NearColumn = 0;
};

TColumnCount CountColumns(const std::vector<TLine>& lines) {
    std::vector<size_t> widths;
    for (const TLine& l : lines)
        if (!l.Blank()) widths.push_back(l.Columns);
    TColumnCount count;
    count.Lines = widths.size();
    if (widths.empty()) return count;
    std::sort(widths.begin(), widths.end());
    count.Column = widths[(widths.size() * 9 + 9) / 10 - 1];
    const size_t from = count.Column - count.Column / 4;
    for (size_t w : widths)
        if (w >= from && w <= count.Column) ++count.NearColumn;
    return count;
}

size_t WrapColumn(const TColumnCount& count) {
    const bool wrapped = count.Lines >= kMinWrappedLines && count.Column >= kMinWrapColumn &&
                         count.NearColumn * 2 > count.Lines;
    return wrapped ? count.Column : 0;
}

// Quotes and brackets that may close a sentence or open a line; the seam between two
// lines is judged by the characters inside them.
bool IsQuoteOrBracket(char16_t c) {
    return View(u"\"'“”‘’()[]「」『』《》〈〉【】（）").find(c) != View::npos;
}

bool EndsSentence(View s) {
    while (!s.empty() && IsQuoteOrBracket(s.back())) s.remove_suffix(1);
    return !s.empty() && View(u".!?…。！？．｡").find(s.back()) != View::npos;
}

// A word broken or ended by a hyphen or dash ("good-", "go--"); a dash standing alone
// ("in ---- Street", a name left out) is a word of its own.
bool EndsInHyphen(View s) {
    const size_t end = s.size();
    while (!s.empty() && View(u"-\u2010\u2013\u2014").find(s.back()) != View::npos)
        s.remove_suffix(1);
    return s.size() < end && !s.empty() && !IsBlank(s.back());
}

// Chinese meets Chinese without a space: the last letter of one line or the first of
// the next is wide.
bool WideSeam(View before, View after) {
    while (!before.empty() && IsQuoteOrBracket(before.back())) before.remove_suffix(1);
    while (!after.empty() && IsQuoteOrBracket(after.front())) after.remove_prefix(1);
    if (!before.empty() && (IsWide(before.back()) || platform::IsLowSurrogate(before.back())))
        return true;
    return !after.empty() && IsWide(after.front());
}

// The columns of the first word of a line: up to a blank, or one wide character, which
// a wrapper may move to the next line on its own.
size_t FirstWordColumns(View s, const TColumns& columns) {
    if (s.empty()) return 0;
    if (IsWide(s.front())) return columns(s.front());
    size_t n = 0;
    for (size_t i = 0; i < s.size() && !IsBlank(s[i]) && !IsWide(s[i]); ++i) n += columns(s[i]);
    return n;
}

bool HasLayoutGap(View s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    size_t run = 0;
    for (char16_t c : s) {
        run = IsBlank(c) ? run + 1 : 0;
        if (run >= kLayoutGap) return true;
    }
    return false;
}

View Indent(View s) {
    size_t n = 0;
    while (n < s.size() && IsIndent(s[n])) ++n;
    return s.substr(0, n);
}

// Whether the line after `a` continues a's paragraph; sep is the separator they meet with.
bool Continues(const TLine& a, const TLine& b, size_t column, View sep, const TColumns& columns) {
    if (a.Blank() || b.Blank()) return false;
    if (a.Apart || b.Apart) return false;
    const View indent = Indent(b.Text);
    // Whether the first word of b would have fitted at the end of a.
    const bool room =
        a.Columns + sep.size() + FirstWordColumns(b.Text.substr(indent.size()), columns) <= column;
    // An indent begins a paragraph, except inside a block that is indented as a whole (a
    // letter quoted in a novel), where a full line with the same indent goes on. Centred
    // lines are short, so they stay apart.
    if (!indent.empty()) return indent == Indent(a.Text) && !room;
    // A sentence that ends where the next word would still have fitted ends its paragraph.
    return !(EndsSentence(a.Text) && room);
}

}  // namespace

size_t HardWrapColumn(std::u16string_view Text) {
    return WrapColumn(CountColumns(SplitLines(Text, TColumns(Text))));
}

std::u16string UnwrapText(std::u16string_view Text, TUnwrapMode Mode) {
    if (Mode == TUnwrapMode::Off) return std::u16string(Text);
    const TColumns columns(Text);
    std::vector<TLine> lines = SplitLines(Text, columns);
    const TColumnCount count = CountColumns(lines);
    size_t column = WrapColumn(count);
    if (column == 0) {
        if (Mode == TUnwrapMode::Auto) return std::u16string(Text);
        column = count.Column;
    }

    for (TLine& line : lines)
        line.Apart = !line.Blank() && (HasLayoutGap(line.Text) || IsChapterHeading(line.Text));

    std::u16string out;
    out.reserve(Text.size());
    bool joined = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TLine& line = lines[i];
        // A joined line's indent was layout; the separator stands for it.
        out += joined ? line.Content.substr(Indent(line.Content).size()) : line.Content;
        if (i + 1 == lines.size()) {
            out += line.End;
            break;
        }
        const TLine& next = lines[i + 1];
        const View nextWords = next.Text.substr(Indent(next.Text).size());
        const View sep = EndsInHyphen(line.Text) || WideSeam(line.Text, nextWords) ? u"" : u" ";
        joined = Continues(line, next, column, sep, columns);
        if (joined) {
            out.resize(out.size() - (line.Content.size() - line.Text.size()));
            out += sep;
        } else {
            out += line.End;
        }
    }
    return out;
}
