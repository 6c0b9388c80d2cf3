// Links over the web, FTP and mail addresses found in the text a page draws.
#include <cmath>

#include "pdf/PDFActions.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "platform/Text.h"

namespace {

// Calls found(d, e) for every address in s (already lowered): d is the 1-based position of
// its prefix, e that of the space ending it, or 0 when it runs to the end. Only an address
// at the start of the text or right after a space counts.
template <typename Found>
void FindURLs(std::string_view s, Found found) {
    for (const char* prefix : kURLPrefixes) {
        int d = PosFrom(prefix, s, 1);
        while (d > 0) {
            if (d != 1 && s[d - 2] != ' ') {
                d = PosFrom(prefix, s, d + 1);
                continue;
            }
            int e = PosFrom(" ", s, d + 1);
            found(d, e);
            if (e == 0) break;
            d = PosFrom(prefix, s, e);
        }
    }
}

// The code unit as a byte for the search; units beyond one byte match no prefix and no
// space (their low byte could look like either).
char SearchByte(char16_t c) {
    if (c > 0xFF) return '\0';
    return platform::AsciiLower(static_cast<char>(c));
}

// The URL text of wide code units: single-byte units as they are, the others as
// percent-encoded UTF-8, since their low byte alone names another character.
std::string WideURLText(const char16_t* text, int count) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (int i = 0; i < count;) {
        if (text[i] <= 0xFF) {
            url.push_back(static_cast<char>(text[i++]));
            continue;
        }
        const auto [c, units] = platform::CodePointAt(
            std::u16string_view(text, static_cast<size_t>(count)), static_cast<size_t>(i));
        i += static_cast<int>(units);
        std::string bytes;
        platform::AppendUtf8(bytes, c);
        for (unsigned char b : bytes) {
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 15];
        }
    }
    return url;
}

// The sum of n given widths from `from` on; a width that is no finite number counts as 0,
// as it does where the text is drawn.
double SumWidths(std::span<const float> widths, size_t from, size_t n) {
    double sum = 0;
    for (size_t i = from; i < from + n && i < widths.size(); ++i)
        if (std::isfinite(widths[i])) sum += widths[i];
    return sum;
}

}  // namespace

TPDFActionAnnotation* TPDFPage::CreateURLLink(const TPDFRect& rect, const std::string& url) {
    if (IsFormPage) throw TPDFException("Cannot create URL to watermark");
    // The URL is checked first, so that a refused one leaves no half-made link on the page.
    auto action = std::make_unique<TPDFURLAction>();
    action->SetURL(url);
    TPDFActionAnnotation* link = TPDFActionAnnotation::Create(this);
    link->SetRect(rect);
    link->SetAction(std::move(action));
    link->Border = "[]";
    return link;
}

void TPDFPage::CreateLinkAt(double l, double width, double y, const std::string& url) {
    // From the top of the text down to its baseline; with baseline text y is the baseline
    // and the link reaches one font size above it.
    double bottom = baselineText_ ? y - FontSize * UnitFactor : y + TextAscent() * UnitFactor;
    // Each edge toward zero.
    auto edge = [](double v) { return ClampToInt32(std::trunc(v)); };
    TPDFRect rect{edge(l), edge(y), edge(l + width), edge(bottom)};
    CreateURLLink(rect, url);
}

void TPDFPage::CreateTextLinks(double x, double y, std::string_view text,
                               std::span<const float> widths) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FindURLs(s, [&](int d, int e) {
        std::string url(text.substr(d - 1, e == 0 ? std::string_view::npos : size_t(e - d)));
        if (!widths.empty()) {
            CreateLinkAt(x + SumWidths(widths, 0, d - 1), SumWidths(widths, d - 1, url.size()), y,
                         url);
            return;
        }
        double l = x + GetTextWidth(text.substr(0, d - 1));
        CreateLinkAt(l, GetTextWidth(url), y, url);
    });
}

void TPDFPage::CreateWideTextLinks(double x, double y, const char16_t* text, int count,
                                   std::span<const float> widths) {
    // Every address prefix holds a colon: most lines of a book have none to search.
    if (std::u16string_view(text, size_t(count)).find(u':') == std::u16string_view::npos) return;
    std::string s(count, '\0');
    for (int i = 0; i < count; ++i) s[i] = SearchByte(text[i]);
    FindURLs(s, [&](int d, int e) {
        int units = (e == 0 ? count + 1 : e) - d;
        std::string url = WideURLText(text + d - 1, units);
        if (!widths.empty()) {
            CreateLinkAt(x + SumWidths(widths, 0, d - 1), SumWidths(widths, d - 1, units), y, url);
            return;
        }
        double l = x + GetWideTextWidth(text, d - 1);
        CreateLinkAt(l, GetWideTextWidth(text + d - 1, units), y, url);
    });
}
