#include "PageLayout.h"

#include <cstdint>
#include <utility>

std::string CheckLayoutSettings(bool English, int PageHeight, int PageWidth, int FontSize,
                                int LineSpacing) {
    const int64_t pitch = int64_t{FontSize} + LineSpacing;
    if (FontSize < 1)
        return "The font size must be at least 1 (it is " + std::to_string(FontSize) + ")";
    if (pitch < 1)
        return "The font size plus the line spacing must be at least 1 (it is " +
               std::to_string(pitch) + ")";
    if (PageHeight < pitch)
        return "The page height " + std::to_string(PageHeight) +
               " is less than one line (font size plus line spacing, " + std::to_string(pitch) +
               ")";
    for (const auto& [side, size] : {std::pair{"height", PageHeight}, {"width", PageWidth}})
        if (size > kMaxPageSize)
            return std::string("The page ") + side + " " + std::to_string(size) +
                   " is more than a PDF page can be (" + std::to_string(kMaxPageSize) + ")";
    // Characters per line is (width - 1) div font size; with none, every page is blank.
    if (!English && PageWidth <= FontSize)
        return "The page width " + std::to_string(PageWidth) +
               " leaves no room for a character: it must be greater than the font size, " +
               std::to_string(FontSize);
    if (English && int64_t{PageWidth} <= 20 + int64_t{FontSize})
        return "The page width " + std::to_string(PageWidth) +
               " leaves no room for a character: it must be greater than 20 (the margins) "
               "plus the font size, " +
               std::to_string(20 + int64_t{FontSize});
    return "";
}
