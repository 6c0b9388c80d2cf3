// The page-size rules: the size a book gets when nothing names one, the presets a profile
// lists, the largest side a page may have, and the checks on the layout settings that both
// runs share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdf/PDFPageLimits.h"

// The window's page before a profile chooses a preset, and a preset's size when the
// profile does not give one.
inline constexpr int kDefaultPageHeight = 800;
inline constexpr int kDefaultPageWidth = 600;

// A preset value "height*width", split at the first "*"; without one, the height is empty
// and the whole value is the width.
struct TPresetSize {
    std::string Height;
    std::string Width;
    bool operator==(const TPresetSize&) const = default;
};
TPresetSize SplitPreset(std::string_view value);

// The page size of a preset of the loaded profile (default "800*600").
class TIniFile;
TPresetSize PresetSize(const TIniFile& profile, const std::string& presetName);
// The manual preset is the last one of the list: choosing it lets the user type the size.
bool IsManualPreset(const std::vector<std::string>& presets, int index);

// The page's margins in points, when the user gives them. Without them each run keeps its
// own placement: the Chinese run draws its lines from 4 points in and 1 point down, the
// English run 10 points in from either side.
struct TPageMargins {
    bool Given = false;
    int Top = 0, Right = 0, Bottom = 0, Left = 0;
    bool operator==(const TPageMargins&) const = default;
};
// The largest margin accepted, before the page size is known: a PDF page's largest side.
inline constexpr int kMaxMargin = kMaxPageSide;
// Reads "36" (all four sides) or "top,right,bottom,left", whole points from 0 to
// kMaxMargin, blanks around the numbers allowed; "" gives no margins (each run's own).
// Returns "" and sets Margins, or why the text is refused, which the caller shows.
std::string ParseMargins(std::string_view Text, TPageMargins& Margins);
// The margins as ParseMargins reads them: "36" when all four are one, else the four; ""
// when none are given.
std::string MarginsText(const TPageMargins& Margins);

// "" when a run can place lines with these settings, else why it cannot: a line must fit
// the page height, one character the width (English books between two margins of 10
// units, or between the margins given), and neither side may pass kMaxPageSide.
std::string CheckLayoutSettings(bool English, int PageHeight, int PageWidth, int FontSize,
                                int LineSpacing, const TPageMargins& Margins = {});
// The same for the settings' run, with the bands below.
struct TConvertSettings;
std::string CheckLayoutSettings(const TConvertSettings& Settings);
// The margins the settings' run lays its text within: those given, else the run's own
// (the Chinese run 4 points at either side, the English run 10; none at top and bottom).
TPageMargins RunMargins(const TConvertSettings& Settings);

// The bands of the margin that the running head (at the top) and the page number (at the
// foot) take from the text area when they are on, in page units, and the size of their type:
// two thirds of the text size, with a third of that free above and below it. All zero
// when neither is on, which leaves the page as it always was. A vertical book keeps its
// number at the foot but sets its head as a column in a band at the left side of the
// page, where the columns end: Side takes the place of Head there.
struct TPageBands {
    double TypeSize = 0;
    int Head = 0;
    int Foot = 0;
    int Side = 0;
};
TPageBands PageBandsFor(const TConvertSettings& Settings);
// "" when a line (font size plus line spacing) still fits between the bands, and on a
// vertical page a column (the font size) beside the side band.
std::string CheckPageBands(const TConvertSettings& Settings);
