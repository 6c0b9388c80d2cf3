// The double-byte conversion run: text in the ANSI code page (936), wrapped by bytes.
#pragma once

#include <string>
#include <vector>

#include "BookEncoding.h"
#include "DocumentProtection.h"
#include "Progress.h"
#include "UnitCommon.h"
#include "Unwrap.h"

// The outcome of one conversion, so that callers can tell failure from success.
struct TConvertResult {
    bool Ok = false;
    std::string Message;  // empty on success
    int Pages = 0;
    // Said about a run that succeeded anyway (a face that is not installed).
    std::vector<std::string> Warnings;
    TEncodingGuess Encoding;  // what the text was read in, once it was read
};

// The settings the window passes to a run, plus the input encoding.
struct TConvertOptions {
    TTextEncoding Encoding = TTextEncoding::Auto;
    TProgress* Progress = nullptr;
    TProtectionSettings Protection;  // no passwords: not protected
    // The failure line on the standard output, which callers of the runs read; a caller
    // that reports failures itself turns it off so that nothing is said twice.
    bool FailureLineOnStdout = true;
    bool CJKRules = false;  // Chinese line-break rules in the double-byte run
    // A JPEG or PNG picture shown alone on a first page of its own; none when empty. A
    // picture that cannot be read fails the run before the output file is made.
    std::string Cover;
    // A bookmark for every chapter heading; the document then opens with them shown.
    bool Bookmarks = true;
    // Both runs: the lines of hard-wrapped paragraphs are joined before layout.
    TUnwrapMode Unwrap = TUnwrapMode::Off;
    int Workers = 0;  // compressing threads of the document; 0: the number of cores
};

// An input file that cannot be read raises EFOpenError (UnitCommon.h) before any output
// exists; every other failure comes back in the result, and its message is also written
// as one line on the standard output (unless Options turn that off). A failed run leaves
// the output file as it was before the run.
TConvertResult ConvertRun(const std::string& InputFile, const std::string& OutputFile,
                          const std::string& FontName, const std::string& Author,
                          const std::string& Title, int PageHeight, int PageWidth, int FontSize,
                          int LineSpacing, const TConvertOptions& Options = {});
