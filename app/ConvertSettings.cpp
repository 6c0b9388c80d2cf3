#include "ConvertSettings.h"

#include "BookCover.h"
#include "ChineseRun.h"
#include "EnglishRun.h"
#include "PageLayout.h"

TConvertResult RunConversion(const TConvertSettings& Settings, TProgress* Progress) {
    TConvertOptions options;
    options.Encoding = Settings.Encoding;
    options.Progress = Progress;
    options.Protection = Settings.Protection;
    options.FailureLineOnStdout = Settings.FailureLineOnStdout;
    options.CJKRules = Settings.CJKRules;
    options.Cover = CoverPathFor(Settings.Cover, Settings.InputFile).string();
    options.Bookmarks = Settings.Bookmarks;
    options.Unwrap = Settings.Unwrap;
    options.Workers = Settings.Workers;
    auto run = Settings.English ? ConvertRunEn : ConvertRun;
    return run(Settings.InputFile, Settings.OutputFile, Settings.FontName, Settings.Author,
               Settings.Title, Settings.PageHeight, Settings.PageWidth, Settings.FontSize,
               Settings.LineSpacing, options);
}

std::string CheckLayoutSettings(const TConvertSettings& Settings) {
    return CheckLayoutSettings(Settings.English, Settings.PageHeight, Settings.PageWidth,
                               Settings.FontSize, Settings.LineSpacing);
}
