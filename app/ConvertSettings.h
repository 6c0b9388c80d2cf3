// The settings of one conversion: what the window's fields hold when Convert is pressed.
// The defaults are the window's initial values, in this one place; the command line, the
// tests and the benchmark start from them too, and a profile changes what it carries.
// Options of the runs go here rather than into the runs' parameter lists.
#pragma once

#include <string>

#include "DocumentProtection.h"
#include "RunTypes.h"

// The output folder when no profile names one.
inline constexpr const char* kDefaultOutputDir = "ebook";

struct TConvertSettings {
    std::string InputFile;
    std::string OutputFile;
    std::string FontName = "宋体";
    std::string Author = "Folimer by Kestovar";
    std::string Title;  // the window's title field starts empty
    int PageHeight = 800;
    int PageWidth = 600;
    int FontSize = 30;
    int LineSpacing = 1;
    bool English = false;  // word-wrapped by measured width instead of counted bytes
    TTextEncoding Encoding = TTextEncoding::Auto;
    TProtectionSettings Protection;  // none unless a password or restriction is set
    // The runs' failure line on the standard output; off where the caller reports.
    bool FailureLineOnStdout = true;
    // Double-byte run: no line starts with closing or ends with opening punctuation.
    bool CJKRules = false;
    // The cover picture (JPEG or PNG) for a first page of its own; a relative path is
    // taken from the book's folder. None when empty.
    std::string Cover;
    // A bookmark for every chapter heading of the book.
    bool Bookmarks = true;
    // Both runs: the lines of hard-wrapped paragraphs are joined before layout.
    TUnwrapMode Unwrap = TUnwrapMode::Off;
    // Threads that compress while the book is written (0: one per core); the PDF is the
    // same whatever the number.
    int Workers = 0;
};

// ConvertRunEn for an English book, else ConvertRun, with the settings; failures as those
// runs report them (EFOpenError for an input that cannot be read).
TConvertResult RunConversion(const TConvertSettings& Settings, TProgress* Progress = nullptr);

// CheckLayoutSettings for the settings' run.
std::string CheckLayoutSettings(const TConvertSettings& Settings);
