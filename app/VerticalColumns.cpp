/*
 * Cuts a column's text into upright, turned and across pieces and sets them one under the other on
 * a PDF page. SplitColumn picks each code point's kind from its vertical orientation and whether
 * the face has a vertical form for it. SetColumn walks those pieces either drawing them or only
 * adding up their advances, so DrawColumn and ColumnLength go through the same steps with drawing
 * on or off.
 */
#include "VerticalColumns.h"

#include <string>

#include "pdf/PDF.h"
#include "platform/Text.h"
#include "platform/VerticalOrientation.h"

namespace {

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::vector<TColumnPiece> SplitColumn(std::u16string_view Line,
                                      const std::function<bool(char32_t)>& HasVerticalForm) {
    using platform::TVerticalOrientation;
    std::vector<TColumnPiece> pieces;
    // A stretch joins the last piece when it is of the same kind and starts where that piece ends,
    // so consecutive code points of one kind make a single piece.
    auto add = [&](TColumnPieceKind kind, size_t start, size_t length) {
        if (!pieces.empty() && pieces.back().Kind == kind &&
            pieces.back().Start + pieces.back().Length == start)
            pieces.back().Length += uint32_t(length);
        else
            pieces.push_back({kind, uint32_t(start), uint32_t(length)});
    };
    // Start and Length count UTF-16 units: a code point beyond the Basic Multilingual Plane moves
    // i on by 2.
    for (size_t i = 0; i < Line.size();) {
        const platform::TCodePoint cp = platform::CodePointAt(Line, i);
        const TVerticalOrientation o = platform::VerticalOrientation(cp.Value);
        const bool upright = platform::UprightWithoutForm(o) ||
                             (o == TVerticalOrientation::Tr && HasVerticalForm(cp.Value));
        add(upright ? TColumnPieceKind::Upright : TColumnPieceKind::Turned, i, cp.Units);
        i += cp.Units;
    }
    // Runs after merging so that a number's full length is known: in 第12章 the turned piece 12
    // (Start 1, Length 2) becomes Across, while 123 is 3 units long and stays turned.
    for (TColumnPiece& p : pieces) {
        if (p.Kind != TColumnPieceKind::Turned || p.Length > 2) continue;
        const std::u16string_view text = Line.substr(p.Start, p.Length);
        bool digits = true;
        for (char16_t c : text) digits = digits && IsAsciiDigit(c);
        if (digits) p.Kind = TColumnPieceKind::Across;
    }
    return pieces;
}

namespace {

// Sets the column's pieces one under the other from y, drawn when Draw, else only
// measured; returns how far down they reach.
double SetColumn(TPDFPage& Page, double X, double Y, std::u16string_view Line, bool Draw) {
    // The pieces index this copy, not Line; each character below 32 is split and measured as a
    // space.
    std::u16string text(Line);
    for (char16_t& c : text)
        if (c < 32) c = u' ';
    const std::vector<TColumnPiece> pieces =
        SplitColumn(text, [&Page](char32_t c) { return Page.HasVerticalForm(c); });
    double y = Y;
    for (const TColumnPiece& p : pieces) {
        const char16_t* start = text.data() + p.Start;
        const int count = static_cast<int>(p.Length);
        switch (p.Kind) {
            case TColumnPieceKind::Upright:
                y += Draw ? Page.VerticalTextOut(X, y, start, count)
                          : Page.VerticalTextAdvance(start, count);
                break;
            case TColumnPieceKind::Turned:
                y += Draw ? Page.TurnedTextOut(X, y, start, count)
                          : Page.GetWideTextWidth(start, count);
                break;
            case TColumnPieceKind::Across:
                // Measured, an across piece takes one cell, the font size in device units.
                y += Draw ? Page.CellTextOut(X, y, start, count) : Page.FontSize * Page.UnitFactor;
                break;
        }
    }
    return y - Y;
}

}  // namespace

void DrawColumn(TPDFPage& Page, double X, double Y, std::u16string_view Line) {
    if (Line.empty()) return;
    SetColumn(Page, X, Y, Line, true);
    Page.EndText();
}

double ColumnLength(TPDFPage& Page, std::u16string_view Line) {
    return Line.empty() ? 0 : SetColumn(Page, 0, 0, Line, false);
}
