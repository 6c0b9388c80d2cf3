#include "ChapterHeadings.h"

#include <array>
#include <cstdint>
#include <string>

#include "TextBlanks.h"
#include "platform/Text.h"

namespace {

using View = std::u16string_view;

// A heading is a short line: longer ones are sentences that begin like a heading.
constexpr size_t kMaxChineseHeading = 40;
constexpr size_t kMaxEnglishHeading = 80;
constexpr size_t kMaxEnglishTitleWords = 12;
// Chapter numbers are short; a longer run of numerals is something else.
constexpr size_t kMaxNumberLength = 12;
// A table of contents: this many heading-like lines, at most kMaxContentsGap non-blank
// lines apart, none of those a sentence.
constexpr size_t kMinContentsEntries = 3;
constexpr size_t kMaxContentsGap = 2;

bool Contains(View set, char16_t c) { return set.find(c) != View::npos; }

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsDigit(char16_t c) { return IsAsciiDigit(c) || (c >= u'\uFF10' && c <= u'\uFF19'); }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLetter(char16_t c) { return IsLower(c) || IsUpper(c); }
char16_t ToLower(char16_t c) { return IsUpper(c) ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// A kind of heading, so that a table of contents can be told from a stack of headings of
// different levels ("BOOK ONE", "PART ONE", "CHAPTER 1"): its entries repeat a kind.
using TKind = uint32_t;
constexpr TKind kNoHeading = 0;

// ---------------------------------------------------------------------------------------
// Chinese headings

constexpr View kChineseNumerals = u"零〇一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟";
// The units a numbered heading counts in: 回 for the classic novels, 章 for most books.
constexpr View kChineseUnits = u"回章节節卷部篇集册冊幕话話";
// What may stand between a heading's number and its title.
constexpr View kChineseSeparators = u"：:、.．·—-–_";
// Headings that carry no number.
constexpr std::array<View, 17> kChineseWords = {
    u"序",   u"序言", u"序章", u"自序", u"代序", u"前言", u"引子", u"引言", u"楔子",
    u"尾声", u"尾聲", u"后记", u"後記", u"跋",   u"终章", u"終章", u"番外"};

// The length of the chapter number at the start of s: a run of Chinese numerals, or of
// digits (half or full width), not the two mixed. 0 when there is none.
size_t ChineseNumberLength(View s) {
    if (s.empty()) return 0;
    const bool digits = IsDigit(s.front());
    size_t n = 0;
    while (n < s.size() && (digits ? IsDigit(s[n]) : Contains(kChineseNumerals, s[n]))) ++n;
    return n <= kMaxNumberLength ? n : 0;
}

// What follows the numbered part: nothing, or a separator and a title that is not a
// sentence or a line of dialogue.
bool IsChineseTitleRest(View rest) {
    if (rest.empty()) return true;
    if (!IsBlank(rest.front()) && !Contains(kChineseSeparators, rest.front())) return false;
    const View title = TrimBlanks(rest.substr(1));
    if (title.empty()) return true;
    for (char16_t c : title)
        if (Contains(u"。；;“”「」『』\"", c)) return false;
    return !Contains(u"，,、：:", title.back());
}

TKind MatchChinese(View s) {
    if (s.size() > kMaxChineseHeading) return kNoHeading;
    // Web editions put 正文 ("main text") before the first heading.
    if (s.starts_with(u"正文") && s.size() > 2 && IsBlank(s[2])) s = TrimBlanks(s.substr(2));

    if (s.starts_with(u'第')) {
        const size_t n = ChineseNumberLength(s.substr(1));
        if (n == 0 || 1 + n >= s.size() || !Contains(kChineseUnits, s[1 + n])) return kNoHeading;
        return IsChineseTitleRest(s.substr(2 + n)) ? 0x10000 + s[1 + n] : kNoHeading;
    }
    if (s.starts_with(u'卷')) {
        const size_t n = ChineseNumberLength(s.substr(1));
        if (n == 0) return kNoHeading;
        return IsChineseTitleRest(s.substr(1 + n)) ? 0x10000 + u'卷' : kNoHeading;
    }
    for (size_t i = 0; i < kChineseWords.size(); ++i) {
        const View word = kChineseWords[i];
        if (s.starts_with(word) && IsChineseTitleRest(s.substr(word.size())))
            return static_cast<TKind>(0x20000 + i);
    }
    return kNoHeading;
}

// ---------------------------------------------------------------------------------------
// English headings

constexpr std::array<View, 4> kEnglishKeywords = {u"chapter", u"book", u"part", u"volume"};
constexpr std::array<View, 6> kEnglishWords = {u"prologue", u"epilogue",  u"preface",
                                               u"foreword", u"afterword", u"introduction"};
constexpr std::array<View, 20> kUnitWords = {
    u"one",     u"two",     u"three",     u"four",     u"five",     u"six",      u"seven",
    u"eight",   u"nine",    u"ten",       u"eleven",   u"twelve",   u"thirteen", u"fourteen",
    u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen", u"twenty"};
constexpr std::array<View, 8> kTensWords = {u"twenty", u"thirty",  u"forty",  u"fifty",
                                            u"sixty",  u"seventy", u"eighty", u"ninety"};
constexpr std::array<View, 21> kOrdinalWords = {
    u"first",      u"second",     u"third",     u"fourth",    u"fifth",       u"sixth",
    u"seventh",    u"eighth",     u"ninth",     u"tenth",     u"eleventh",    u"twelfth",
    u"thirteenth", u"fourteenth", u"fifteenth", u"sixteenth", u"seventeenth", u"eighteenth",
    u"nineteenth", u"twentieth",  u"last"};

// The letters at the start of s.
View LeadingWord(View s) {
    size_t n = 0;
    while (n < s.size() && IsLetter(s[n])) ++n;
    return s.substr(0, n);
}

bool SameLetters(View word, View lowerCase) {
    if (word.size() != lowerCase.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (ToLower(word[i]) != lowerCase[i]) return false;
    return true;
}

// Keywords are written as headings write them, "CHAPTER" or "Chapter"; "chapter" is prose.
bool IsHeadingCase(View word) {
    if (word.empty() || !IsUpper(word.front())) return false;
    bool allUpper = true, restLower = true;
    for (char16_t c : word.substr(1)) {
        allUpper = allUpper && IsUpper(c);
        restLower = restLower && IsLower(c);
    }
    return allUpper || restLower;
}

template <size_t N>
int FindWord(const std::array<View, N>& words, View word) {
    for (size_t i = 0; i < N; ++i)
        if (SameLetters(word, words[i])) return static_cast<int>(i);
    return -1;
}

// A Roman numeral in its usual form (XIV, not XIIII), upper case.
bool IsRomanNumeral(View s) {
    if (s.empty() || s.size() > 15) return false;
    auto value = [](char16_t c) {
        switch (c) {
            case u'I':
                return 1;
            case u'V':
                return 5;
            case u'X':
                return 10;
            case u'L':
                return 50;
            case u'C':
                return 100;
            case u'D':
                return 500;
            case u'M':
                return 1000;
            default:
                return 0;
        }
    };
    int total = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const int v = value(s[i]);
        if (v == 0) return false;
        const int next = i + 1 < s.size() ? value(s[i + 1]) : 0;
        total += next > v ? -v : v;
    }
    if (total <= 0 || total >= 4000) return false;
    // Written back in the usual form, the value must give the same letters.
    static constexpr std::array<std::pair<int, View>, 13> kForms = {{{1000, u"M"},
                                                                     {900, u"CM"},
                                                                     {500, u"D"},
                                                                     {400, u"CD"},
                                                                     {100, u"C"},
                                                                     {90, u"XC"},
                                                                     {50, u"L"},
                                                                     {40, u"XL"},
                                                                     {10, u"X"},
                                                                     {9, u"IX"},
                                                                     {5, u"V"},
                                                                     {4, u"IV"},
                                                                     {1, u"I"}}};
    std::u16string canonical;
    for (const auto& [v, letters] : kForms)
        for (; total >= v; total -= v) canonical += letters;
    return canonical == s;
}

// The length of the number at the start of s: digits, a Roman numeral, or a number in
// words ("ONE", "Twenty-One", "the First"). 0 when there is none.
size_t EnglishNumberLength(View s) {
    size_t pos = 0;
    const View article = LeadingWord(s);
    if (SameLetters(article, u"the") && article.size() < s.size() && s[article.size()] == u' ')
        pos = article.size() + 1;
    const View rest = s.substr(pos);

    size_t digits = 0;
    while (digits < rest.size() && IsAsciiDigit(rest[digits])) ++digits;
    if (digits > 0) {
        const bool ends = digits == rest.size() || !IsLetter(rest[digits]);
        return digits <= 4 && ends ? pos + digits : 0;
    }
    const View word = LeadingWord(rest);
    if (word.empty()) return 0;
    if (IsRomanNumeral(word)) return pos + word.size();
    if (FindWord(kOrdinalWords, word) >= 0) return pos + word.size();
    if (FindWord(kTensWords, word) >= 0 && word.size() + 1 < rest.size() &&
        (rest[word.size()] == u'-' || rest[word.size()] == u' ')) {
        const View unit = LeadingWord(rest.substr(word.size() + 1));
        if (FindWord(kUnitWords, unit) >= 0 || FindWord(kOrdinalWords, unit) >= 0)
            return pos + word.size() + 1 + unit.size();
    }
    if (FindWord(kUnitWords, word) >= 0 || FindWord(kTensWords, word) >= 0)
        return pos + word.size();
    return 0;
}

size_t CountWords(View s) {
    size_t words = 0;
    bool inWord = false;
    for (char16_t c : s) {
        const bool blank = IsBlank(c);
        if (!blank && !inWord) ++words;
        inWord = !blank;
    }
    return words;
}

// What follows the keyword and its number: nothing, a full stop, or a title set off by
// punctuation or by a blank. A title that runs on in lower case ("Chapter 3 was long")
// shows a sentence, as does one that ends on a comma.
bool IsEnglishTitleRest(View rest) {
    if (rest.empty()) return true;
    const char16_t first = rest.front();
    if (!IsBlank(first) && !Contains(u".:—–-", first)) return false;
    const View title = TrimBlanks(rest.substr(1));
    if (title.empty()) return true;
    if (IsLower(title.front()) || Contains(u",;", title.front())) return false;
    if (Contains(u",;:", title.back())) return false;
    return CountWords(title) <= kMaxEnglishTitleWords;
}

TKind MatchEnglish(View s) {
    if (s.size() > kMaxEnglishHeading) return kNoHeading;
    const View word = LeadingWord(s);
    if (!IsHeadingCase(word)) return kNoHeading;
    const View afterWord = s.substr(word.size());

    const int keyword = FindWord(kEnglishKeywords, word);
    if (keyword >= 0) {
        if (afterWord.empty() || !IsBlank(afterWord.front())) return kNoHeading;
        const View numbered = TrimBlanks(afterWord);
        const size_t n = EnglishNumberLength(numbered);
        if (n == 0 || !IsEnglishTitleRest(numbered.substr(n))) return kNoHeading;
        return static_cast<TKind>(0x30000 + keyword);
    }
    const int named = FindWord(kEnglishWords, word);
    if (named >= 0 && IsEnglishTitleRest(afterWord)) return static_cast<TKind>(0x30100 + named);
    return kNoHeading;
}

// ---------------------------------------------------------------------------------------
// Lines

// The line without its blanks and without the brackets or underscores round a heading
// that a text edition shows as a picture or in italics. A bracket on one side only is
// dropped too: a picture's caption can close on the heading's own line.
View Unwrapped(View line) {
    View s = TrimBlanks(line);
    if (!s.empty() && Contains(u"[［【", s.front())) s.remove_prefix(1);
    if (!s.empty() && Contains(u"]］】", s.back())) s.remove_suffix(1);
    s = TrimBlanks(s);
    if (s.size() >= 2 && s.front() == u'_' && s.back() == u'_')
        s = TrimBlanks(s.substr(1, s.size() - 2));
    return s;
}

TKind MatchUnwrapped(View s) {
    if (s.empty()) return kNoHeading;
    const TKind chinese = MatchChinese(s);
    return chinese != kNoHeading ? chinese : MatchEnglish(s);
}

// An entry of a table of contents ends in its page number after a wide gap or leader
// dots: "Chapter I.          1", "第一章 风起……12". Prefix receives what precedes the gap.
bool EndsWithPageNumber(View s, View& Prefix) {
    size_t end = s.size();
    while (end > 0 && (IsDigit(s[end - 1]) || Contains(u"ivxlc", s[end - 1]))) --end;
    if (end == s.size()) return false;
    size_t gap = end, blanks = 0, leaders = 0;
    bool tab = false;
    while (gap > 0 && (IsBlank(s[gap - 1]) || Contains(u".…·・", s[gap - 1]))) {
        const char16_t c = s[gap - 1];
        tab = tab || c == u'\t';
        if (IsBlank(c))
            ++blanks;
        else
            leaders += c == u'…' ? 2 : 1;
        --gap;
    }
    if (gap == 0 || !(tab || blanks >= 3 || leaders >= 3)) return false;
    Prefix = s.substr(0, gap);
    return true;
}

TKind HeadingKind(View line) {
    const View s = Unwrapped(line);
    View prefix;
    if (EndsWithPageNumber(s, prefix) && MatchUnwrapped(Unwrapped(prefix)) != kNoHeading)
        return kNoHeading;
    return MatchUnwrapped(s);
}

// The heading with blanks, full stops and case set aside, to see a table of contents
// entry again in the heading it lists.
std::u16string ComparableTitle(View line) {
    std::u16string out;
    for (char16_t c : ChapterHeadingTitle(line))
        if (!IsBlank(c) && !Contains(u".．。", c)) out.push_back(ToLower(c));
    return out;
}

// A line of a table of contents between its heading-like lines: a short title, not a
// sentence of the book's text.
bool IsContentsLine(View line) {
    const View s = TrimBlanks(line);
    return s.size() <= kMaxEnglishHeading && !Contains(u".!?。！？…”\"'’", s.back());
}

}  // namespace

bool IsChapterHeading(std::u16string_view Line) { return HeadingKind(Line) != kNoHeading; }

std::u16string_view ChapterHeadingTitle(std::u16string_view Line) { return Unwrapped(Line); }

std::vector<size_t> FindChapterHeadingLines(const std::vector<std::u16string_view>& Lines) {
    struct Candidate {
        size_t line;
        TKind kind;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < Lines.size(); ++i)
        if (const TKind kind = HeadingKind(Lines[i]); kind != kNoHeading)
            candidates.push_back({i, kind});

    // Whether nothing but a few short lines stands between two heading-like lines.
    auto close = [&](size_t from, size_t to) {
        size_t between = 0;
        for (size_t i = from + 1; i < to; ++i) {
            if (TrimBlanks(Lines[i]).empty()) continue;
            if (++between > kMaxContentsGap || !IsContentsLine(Lines[i])) return false;
        }
        return true;
    };

    std::vector<size_t> headings;
    size_t first = 0;
    while (first < candidates.size()) {
        size_t last = first;
        while (last + 1 < candidates.size() &&
               close(candidates[last].line, candidates[last + 1].line))
            ++last;
        const size_t count = last - first + 1;
        bool repeatsKind = false;
        for (size_t i = first; i <= last && !repeatsKind; ++i)
            for (size_t j = first; j < i && !repeatsKind; ++j)
                repeatsKind = candidates[i].kind == candidates[j].kind;

        if (count < kMinContentsEntries || !repeatsKind) {
            for (size_t i = first; i <= last; ++i) headings.push_back(candidates[i].line);
        } else {
            // A table of contents. Its last line may be the first chapter's own heading,
            // when the table listed that chapter.
            const std::u16string lastTitle = ComparableTitle(Lines[candidates[last].line]);
            for (size_t i = first; i < last; ++i) {
                if (ComparableTitle(Lines[candidates[i].line]) == lastTitle) {
                    headings.push_back(candidates[last].line);
                    break;
                }
            }
        }
        first = last + 1;
    }
    return headings;
}

std::vector<TChapterHeading> FindChapterHeadings(std::u16string_view Text) {
    std::vector<std::u16string_view> lines;
    std::vector<size_t> starts;
    platform::ForEachTextLine(Text, [&](size_t start, size_t length) {
        lines.push_back(Text.substr(start, length));
        starts.push_back(start);
    });
    std::vector<TChapterHeading> headings;
    for (size_t i : FindChapterHeadingLines(lines))
        headings.push_back({i, starts[i], lines[i].size()});
    return headings;
}
