// What became of one conversion, as the runs, the batch runner, the command line and the
// window all hand it on: whether it worked, for which book, and why not.
#pragma once

#include <string>
#include <vector>

#include "BookEncoding.h"

struct TConvertOutcome {
    bool Ok = false;
    std::string File;     // the book (the input file)
    std::string Message;  // why it failed; empty on success
    int Pages = 0;
    // Said about a run that succeeded anyway (a face that is not installed).
    std::vector<std::string> Warnings;
    TEncodingGuess Encoding;  // what the text was read in, once it was read
};

// A failed outcome for File.
inline TConvertOutcome FailedOutcome(std::string File, std::string Message) {
    TConvertOutcome outcome;
    outcome.File = std::move(File);
    outcome.Message = std::move(Message);
    return outcome;
}
