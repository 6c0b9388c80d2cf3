/*
 * Checks and derives the page geometry that both runs share. ParseMargins turns margin text into a
 * TPageMargins and MarginsText prints it back in the same form. CheckLayoutSettings refuses
 * settings where a line or a character cannot fit, and returns the refusal as message text, ""
 * when the settings pass. The overload that takes the settings runs those checks first and only
 * then CheckPageBands, which uses RunMargins and PageBandsFor, so its refusals match the area the
 * run later lays text in. The file also splits device preset values and tells which preset is the
 * manual one.
 */
#include "PageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ConvertSettings.h"
#include "Profiles.h"
#include "platform/Text.h"

namespace {

// With margins given, both runs place lines alike: one line's pitch must fit between the
// top and bottom margins, one character (a Chinese one, the font size wide) between the
// left and right ones.
std::string CheckMargins(int PageHeight, int PageWidth, int FontSize, int64_t pitch,
                         const TPageMargins& m) {
    // Worked in 64 bits so that a page side minus two int margins cannot overflow; a negative
    // result just fails the test below.
    const int64_t across = int64_t{PageWidth} - m.Left - m.Right;
    const int64_t down = int64_t{PageHeight} - m.Top - m.Bottom;
    // The across room must hold one character as wide as the font size.
    if (across < FontSize)
        return "The margins " + MarginsText(m) + " leave no room for a character on a page " +
               std::to_string(PageWidth) + " wide: the left and right margins (" +
               std::to_string(m.Left) + " and " + std::to_string(m.Right) +
               ") and the font size must add up to at most the page width";
    if (down < pitch)
        return "The margins " + MarginsText(m) + " leave no room for a line on a page " +
               std::to_string(PageHeight) + " high: the top and bottom margins (" +
               std::to_string(m.Top) + " and " + std::to_string(m.Bottom) +
               ") and one line (font size plus line spacing, " + std::to_string(pitch) +
               ") must add up to at most the page height";
    return "";
}

}  // namespace

// Text that is blank or only ASCII spaces resets Margins to the default (Given false) and is
// accepted.
std::string ParseMargins(std::string_view Text, TPageMargins& Margins) {
    if (platform::TrimAscii(Text).empty()) {
        Margins = {};
        return "";
    }
    const std::string shown = "'" + std::string(Text) + "'";
    std::vector<int> sides;
    // Splits at every comma; an empty part, as in "1,,2" or "36,", is refused by the general test
    // below.
    for (size_t from = 0;;) {
        const size_t comma = Text.find(',', from);
        const std::string_view part = platform::TrimAscii(Text.substr(
            from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        // A negative number gets its own message; a lone "-" falls through to the general one.
        if (!part.empty() && part.front() == '-' && part.size() > 1 &&
            part.find_first_not_of("0123456789", 1) == std::string_view::npos)
            return shown + " is not a margin: margins are whole points of 0 or more";
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos)
            return shown +
                   " is not a margin: give one number of points for all four sides, or four "
                   "as top,right,bottom,left";
        // Strips leading zeros but keeps at least one digit: "007" gives "7", and "000" gives "0"
        // because the min picks the last character when find_first_not_of finds nothing.
        const std::string_view digits =
            part.substr(std::min(part.find_first_not_of('0'), part.size() - 1));
        // More than five digits is refused before stoi, so stoi never sees a number too large for
        // int.
        if (digits.size() > 5 || std::stoi(std::string(digits)) > kMaxMargin)
            return shown + " is more than a margin can be (" + std::to_string(kMaxMargin) + ")";
        sides.push_back(std::stoi(std::string(digits)));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    // Two or three numbers are refused, as is more than four.
    if (sides.size() != 1 && sides.size() != 4)
        return shown +
               " is not a margin: give one number of points for all four sides, or four "
               "as top,right,bottom,left";
    // One number fills all four sides: "36" gives 36,36,36,36.
    if (sides.size() == 1) sides.assign(4, sides.front());
    Margins = {
        .Given = true, .Top = sides[0], .Right = sides[1], .Bottom = sides[2], .Left = sides[3]};
    return "";
}

// Gives "" when no margins are given, which ParseMargins reads back as no margins.
std::string MarginsText(const TPageMargins& Margins) {
    if (!Margins.Given) return "";
    const TPageMargins& m = Margins;
    // Four equal sides print as one number, for example 12,12,12,12 as "12".
    if (m.Top == m.Right && m.Right == m.Bottom && m.Bottom == m.Left) return std::to_string(m.Top);
    return std::to_string(m.Top) + "," + std::to_string(m.Right) + "," + std::to_string(m.Bottom) +
           "," + std::to_string(m.Left);
}

// The checks run in this order: font size, pitch, page height, the largest side, and then either
// the given margins or the run's own width rule.
std::string CheckLayoutSettings(bool English, int PageHeight, int PageWidth, int FontSize,
                                int LineSpacing, const TPageMargins& Margins) {
    // The pitch is summed in 64 bits; LineSpacing may be negative as long as the pitch stays at
    // least 1.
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
    // Given margins replace both run-specific width tests below.
    if (Margins.Given) return CheckMargins(PageHeight, PageWidth, FontSize, pitch, Margins);
    // Characters per line is (width - 1) div font size; with none, every page is blank.
    if (!English && PageWidth <= FontSize)
        return "The page width " + std::to_string(PageWidth) +
               " leaves no room for a character: it must be greater than the font size, " +
               std::to_string(FontSize);
    // The 20 is the English run's two default margins of 10: a font size of 12 needs a width of at
    // least 33.
    if (English && int64_t{PageWidth} <= 20 + int64_t{FontSize})
        return "The page width " + std::to_string(PageWidth) +
               " leaves no room for a character: it must be greater than 20 (the margins) "
               "plus the font size, " +
               std::to_string(20 + int64_t{FontSize});
    return "";
}

// Any refusal from the basic checks is returned before the bands are looked at.
std::string CheckLayoutSettings(const TConvertSettings& Settings) {
    const std::string refusal =
        CheckLayoutSettings(Settings.English, Settings.PageHeight, Settings.PageWidth,
                            Settings.FontSize, Settings.LineSpacing, Settings.Margins);
    return refusal.empty() ? CheckPageBands(Settings) : refusal;
}

// The result always has Given set, so callers can use its four sides without testing it.
TPageMargins RunMargins(const TConvertSettings& Settings) {
    if (Settings.Margins.Given) return Settings.Margins;
    // The Chinese run's lines begin 4 points in (and 1 point down, which it adds itself);
    // the English run keeps 10 points at either side.
    if (Settings.English) return {.Given = true, .Top = 0, .Right = 10, .Bottom = 0, .Left = 10};
    return {.Given = true, .Top = 0, .Right = 4, .Bottom = 0, .Left = 4};
}

TPageBands PageBandsFor(const TConvertSettings& Settings) {
    TPageBands bands;
    const bool head = Settings.Header != TRunningHead::None;
    if (!head && !Settings.PageNumbers) return bands;
    // For example, font size 12 gives type size 8 and a band of ceil(8 * 5 / 3) = ceil(13.33) =
    // 14.
    bands.TypeSize = Settings.FontSize / 1.5;
    // Bounded so that an absurd font size, which the checks refuse, cannot overflow here.
    const int band = static_cast<int>(std::min(std::ceil(bands.TypeSize * 5 / 3), 1e9));
    // On a vertical page the head's band goes to Side and Head stays 0.
    if (head) (Settings.Vertical ? bands.Side : bands.Head) = band;
    if (Settings.PageNumbers) bands.Foot = band;
    return bands;
}

// Uses RunMargins, so the run's own side margins of 10 or 4 count even when none are given.
std::string CheckPageBands(const TConvertSettings& Settings) {
    const TPageBands bands = PageBandsFor(Settings);
    const int64_t pitch = int64_t{Settings.FontSize} + Settings.LineSpacing;
    const TPageMargins frame = RunMargins(Settings);
    // Only vertical pages have a side band; the width left between the side margins and that band
    // must still hold one column, the font size wide.
    if (bands.Side > 0 &&
        int64_t{Settings.PageWidth} - frame.Left - frame.Right - bands.Side < Settings.FontSize)
        return "The page width " + std::to_string(Settings.PageWidth) +
               " leaves no room for a column (" + std::to_string(Settings.FontSize) +
               ") beside the running head (" + std::to_string(bands.Side) + ")";
    // For example, height 100 with default top and bottom margins of 0, head and foot bands of 14
    // each, and pitch 14 leaves 72, which is at least 14, so it passes.
    if (int64_t{Settings.PageHeight} - frame.Top - frame.Bottom - bands.Head - bands.Foot >= pitch)
        return "";
    return "The page height " + std::to_string(Settings.PageHeight) +
           " leaves no room for a line (" + std::to_string(pitch) +
           ") beside the running head and the page number (" +
           std::to_string(bands.Head + bands.Foot) + ")";
}

// Splits at the first "*" only: "800*600" gives {"800", "600"}, "600" gives {"", "600"}, and
// "1*2*3" gives {"1", "2*3"}.
TPresetSize SplitPreset(std::string_view value) {
    size_t star = value.find('*');
    if (star == std::string_view::npos) return {"", std::string(value)};
    return {std::string(value.substr(0, star)), std::string(value.substr(star + 1))};
}

// A preset missing from the DeviceHeightWidth section gets "800*600" from the default constants.
TPresetSize PresetSize(const TIniFile& profile, const std::string& presetName) {
    return SplitPreset(profile.ReadString(
        "DeviceHeightWidth", presetName,
        std::to_string(kDefaultPageHeight) + "*" + std::to_string(kDefaultPageWidth)));
}

// An index of -1 or an empty list never counts as manual, because index + 1 is then never equal to
// the size.
bool IsManualPreset(const std::vector<std::string>& presets, int index) {
    return index >= 0 && size_t(index) + 1 == presets.size();
}
