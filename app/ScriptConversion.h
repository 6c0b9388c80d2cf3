// Simplified <-> traditional Chinese: the whole text of a book converted once, after it is
// decoded, through OpenCC's phrase dictionaries (a character table alone turns 皇后 into
// 皇後 and 头发 into 頭發; the phrases keep 皇后 and give 頭髮).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/Errors.h"

// The conversions offered; each is the OpenCC configuration of the same name ("s2t.json").
// tw: Taiwan's standard characters; twp: also Taiwan's words (软件 -> 軟體); hk: Hong Kong's.
enum class TChineseConversion { None, S2T, T2S, S2TW, TW2S, S2TWP, TW2SP, S2HK, HK2S };

// The conversion's name as the command line and profiles spell it ("s2t"); "none" for None.
const char* ChineseConversionName(TChineseConversion Conversion);

// OpenCC's configuration cannot be found or read; the message names the file and where it
// was looked for.
class EScriptConversionError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

// Converts Text in place; None leaves it as it is. Characters the dictionaries do not
// know, line ends, NUL characters and unpaired surrogates come through unchanged. Raises
// EScriptConversionError when the configuration is missing. The dictionaries are loaded
// once per process and shared by every book of a batch, also from several threads.
void ConvertChineseScript(std::u16string& Text, TChineseConversion Conversion);
// The same for UTF-8 text (a title).
void ConvertChineseScript(std::string& Utf8, TChineseConversion Conversion);

// Throws EScriptConversionError now if the conversion's configuration cannot be loaded, so
// that a batch is refused before any file is written.
void CheckChineseConversion(TChineseConversion Conversion);

// Curly quotes as vertical Chinese books set them: “ ” become 「 」 and ‘ ’ become 『 』. A
// ’ between two letters or digits is an apostrophe (don’t) and stays.
void UseCornerQuotes(std::u16string& Text);
