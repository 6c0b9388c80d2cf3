// Vertical lines (竖排): a line of the book becomes a column read top to bottom, the first
// column of a page at the right. Within a column each character stands as Unicode's
// Vertical_Orientation says: Chinese characters upright, punctuation in its vertical
// forms, Latin words and long numbers turned 90 degrees clockwise, and a number of one or
// two digits upright side by side in one cell (縱中橫).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class TPDFPage;

enum class TColumnPieceKind : uint8_t { Upright, Turned, Across };

// A stretch of a column's text that is set one way.
struct TColumnPiece {
    TColumnPieceKind Kind = TColumnPieceKind::Upright;
    uint32_t Start = 0;
    uint32_t Length = 0;
    bool operator==(const TColumnPiece&) const = default;
};

// The column's text cut into pieces in order. HasVerticalForm tells whether the face shows
// a character that takes a vertical form (Tr) in one; one it cannot stands turned instead.
// A turned run of one or two ASCII digits and nothing else is set across.
std::vector<TColumnPiece> SplitColumn(std::u16string_view Line,
                                      const std::function<bool(char32_t)>& HasVerticalForm);

// Draws the column in the page's active font, centred on device x, from device y down, as
// a text object of its own so that it copies out whole and in order.
void DrawColumn(TPDFPage& Page, double X, double Y, std::u16string_view Line);

// How far down the page DrawColumn would set the column, in device units.
double ColumnLength(TPDFPage& Page, std::u16string_view Line);
