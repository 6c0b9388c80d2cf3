// The double-byte conversion run: text in the ANSI code page (936), wrapped by bytes.
#pragma once

#include <string>

#include "Progress.h"

// The outcome of one conversion, so that callers can tell failure from success.
struct TConvertResult {
    bool Ok = false;
    std::string Message;  // empty on success
    int Pages = 0;
};

// Text encoding of the input file: detected (BOM, valid non-ASCII UTF-8) unless named.
enum class TTextEncoding { Auto, AnsiCodePage, Utf8, Utf16LE, Utf16BE, Cp1252 };

// The settings the window passes to a run, plus the input encoding.
struct TConvertOptions {
    TTextEncoding Encoding = TTextEncoding::Auto;
    TProgress* Progress = nullptr;
};

TConvertResult ConvertRun(const std::string& InputFile, const std::string& OutputFile,
                          const std::string& FontName, const std::string& Author,
                          const std::string& Title, int PageHeight, int PageWidth, int FontSize,
                          int LineSpacing, const TConvertOptions& Options = {});
