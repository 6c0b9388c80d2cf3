#include "PageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ConvertSettings.h"
#include "Profiles.h"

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
        if (size > kMaxPageSide)
            return std::string("The page ") + side + " " + std::to_string(size) +
                   " is more than a PDF page can be (" + std::to_string(kMaxPageSide) + ")";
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

std::string CheckLayoutSettings(const TConvertSettings& Settings) {
    std::string refusal =
        CheckLayoutSettings(Settings.English, Settings.PageHeight, Settings.PageWidth,
                            Settings.FontSize, Settings.LineSpacing);
    return refusal.empty() ? CheckPageBands(Settings) : refusal;
}

TPageBands PageBandsFor(const TConvertSettings& Settings) {
    TPageBands bands;
    const bool head = Settings.Header != TRunningHead::None;
    if (!head && !Settings.PageNumbers) return bands;
    bands.TypeSize = Settings.FontSize / 1.5;
    // Bounded so that an absurd font size, which the checks refuse, cannot overflow here.
    const int band = static_cast<int>(std::min(std::ceil(bands.TypeSize * 5 / 3), 1e9));
    if (head) bands.Head = band;
    if (Settings.PageNumbers) bands.Foot = band;
    return bands;
}

std::string CheckPageBands(const TConvertSettings& Settings) {
    const TPageBands bands = PageBandsFor(Settings);
    const int64_t pitch = int64_t{Settings.FontSize} + Settings.LineSpacing;
    if (int64_t{Settings.PageHeight} - bands.Head - bands.Foot >= pitch) return "";
    return "The page height " + std::to_string(Settings.PageHeight) +
           " leaves no room for a line (" + std::to_string(pitch) +
           ") beside the running head and the page number (" +
           std::to_string(bands.Head + bands.Foot) + ")";
}

TPresetSize SplitPreset(std::string_view value) {
    size_t star = value.find('*');
    if (star == std::string_view::npos) return {"", std::string(value)};
    return {std::string(value.substr(0, star)), std::string(value.substr(star + 1))};
}

TPresetSize PresetSize(const TIniFile& profile, const std::string& presetName) {
    return SplitPreset(profile.ReadString(
        "DeviceHeightWidth", presetName,
        std::to_string(kDefaultPageHeight) + "*" + std::to_string(kDefaultPageWidth)));
}

bool IsManualPreset(const std::vector<std::string>& presets, int index) {
    return index >= 0 && size_t(index) + 1 == presets.size();
}
