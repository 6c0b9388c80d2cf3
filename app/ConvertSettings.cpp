#include "ConvertSettings.h"

#include <filesystem>
#include <string_view>

#include "ChineseRun.h"
#include "EnglishRun.h"
#include "platform/Text.h"

TConvertOutcome RunConversion(const TConvertSettings& Settings, TProgress* Progress) {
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
