// What the two conversion runs share: their options and the result each gives back.
#pragma once

#include <string>
#include <vector>

#include "BookEncoding.h"
#include "BookText.h"
#include "DocumentProtection.h"
#include "Progress.h"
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
