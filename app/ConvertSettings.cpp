#include "ConvertSettings.h"

#include <filesystem>
#include <future>
#include <string_view>
#include <system_error>

#include "ChineseRun.h"
#include "EnglishRun.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

TConvertOutcome RunConversion(const TConvertSettings& Settings, TProgress* Progress) {
    // The first conversion of a process would wait for fontconfig to read its configuration
    // and list the faces; a thread of its own does that while the book is read and wrapped.
    std::future<void> fonts;
    try {
        fonts = std::async(std::launch::async, platform::PrepareFontRegistry);
    } catch (const std::system_error&) {
        // No thread to spare: the first look-up builds the registry itself.
    }
    return Settings.English ? ConvertRunEn(Settings, Progress) : ConvertRun(Settings, Progress);
}

std::string TitleFromFileName(const std::string& InputFile) {
    std::string name = std::filesystem::path(InputFile).filename().string();
    constexpr std::string_view kTxt = ".txt";
    if (name.size() > kTxt.size() &&
        platform::AsciiEqualNoCase(std::string_view(name).substr(name.size() - kTxt.size()), kTxt))
        name.resize(name.size() - kTxt.size());
    return name;
}

std::string BookFace(const TConvertSettings& Settings) {
    if (!Settings.FontName.empty()) return Settings.FontName;
    return Settings.English ? kDefaultEnglishFace : kDefaultChineseFace;
}
