#include "PageLayout.h"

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
    return CheckLayoutSettings(Settings.English, Settings.PageHeight, Settings.PageWidth,
                               Settings.FontSize, Settings.LineSpacing);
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
