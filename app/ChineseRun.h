// The double-byte conversion run: text in the ANSI code page (936), wrapped by bytes.
#pragma once

#include <string>

#include "RunTypes.h"

// An input file that cannot be read raises EFOpenError (BookText.h) before any output
// exists; every other failure comes back in the result, and its message is also written
// as one line on the standard output (unless Options turn that off). A failed run leaves
// the output file as it was before the run.
TConvertResult ConvertRun(const std::string& InputFile, const std::string& OutputFile,
                          const std::string& FontName, const std::string& Author,
                          const std::string& Title, int PageHeight, int PageWidth, int FontSize,
                          int LineSpacing, const TConvertOptions& Options = {});
