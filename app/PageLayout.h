// The checks on the layout settings that both runs share.
#pragma once

#include <string>
// The largest page side a PDF viewer must accept, in units of 1/72 inch.
inline constexpr int kMaxPageSize = 14400;

// "" when a run can place lines with these settings, else why it cannot: a line must fit
// the page height, one character the width (English books between two margins of 10
// units), and neither side may pass kMaxPageSize.
std::string CheckLayoutSettings(bool English, int PageHeight, int PageWidth, int FontSize,
                                int LineSpacing);
