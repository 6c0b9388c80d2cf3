// The double-byte conversion run: text in the ANSI code page (936), wrapped by bytes.
#pragma once

#include "ConvertSettings.h"

// An input file that cannot be read raises EFOpenError (BookText.h) before any output
// exists; every other failure comes back in the outcome. A failed run leaves the output
// file as it was before the run. The run itself says nothing: its caller reports.
TConvertOutcome ConvertRun(const TConvertSettings& Settings, TProgress* Progress = nullptr);
