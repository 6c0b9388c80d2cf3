// The English conversion run: single-byte text, word-wrapped by measured width.
#pragma once

#include <string>

#include "RunTypes.h"

TConvertResult ConvertRunEn(const std::string& InputFile, const std::string& OutputFile,
                            const std::string& FontName, const std::string& Author,
                            const std::string& Title, int PageHeight, int PageWidth, int FontSize,
                            int LineSpacing, const TConvertOptions& Options = {});
