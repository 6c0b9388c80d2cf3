#include "ConvertSettings.h"

#include "ChineseRun.h"
#include "EnglishRun.h"

TConvertOutcome RunConversion(const TConvertSettings& Settings, TProgress* Progress) {
    return Settings.English ? ConvertRunEn(Settings, Progress) : ConvertRun(Settings, Progress);
}

std::string BookFace(const TConvertSettings& Settings) {
    if (!Settings.FontName.empty()) return Settings.FontName;
    return Settings.English ? kDefaultEnglishFace : kDefaultChineseFace;
}
