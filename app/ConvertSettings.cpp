#include "ConvertSettings.h"

#include "ChineseRun.h"
#include "EnglishRun.h"

TConvertOutcome RunConversion(const TConvertSettings& Settings, TProgress* Progress) {
    return Settings.English ? ConvertRunEn(Settings, Progress) : ConvertRun(Settings, Progress);
}
