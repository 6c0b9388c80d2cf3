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

// "" when a run can place lines with these settings, else why it cannot: a line must fit
// the page height, one character the width (English books between two margins of 10
// units), and neither side may pass kMaxPageSide.
std::string CheckLayoutSettings(bool English, int PageHeight, int PageWidth, int FontSize,
                                int LineSpacing);
// The same for the settings' run, with the bands below.
struct TConvertSettings;
std::string CheckLayoutSettings(const TConvertSettings& Settings);

// The bands of the margin that the running head (at the top) and the page number (at the
// foot) take from the text area when they are on, in page units, and the size of their type:
// two thirds of the text size, with a third of that free above and below it. Both zero
// when neither is on, which leaves the page as it always was.
struct TPageBands {
    double TypeSize = 0;
    int Head = 0;
    int Foot = 0;
};
TPageBands PageBandsFor(const TConvertSettings& Settings);
// "" when a line (font size plus line spacing) still fits between the bands.
std::string CheckPageBands(const TConvertSettings& Settings);
