// Reading a book's bytes and decoding them as text in a known or detected encoding.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Errors.h"

// Text encoding of the input file: detected (BookEncoding.h) unless named. The code pages
// after Cp1252 are books from elsewhere: Traditional Chinese, Japanese, Korean, and
// Simplified Chinese beyond what the ANSI code page holds.
enum class TTextEncoding {
    Auto,
    AnsiCodePage,
    Utf8,
    Utf16LE,
    Utf16BE,
    Cp1252,
    Gb18030,
    Big5,
    ShiftJis,
    EucKr
};

// An input file that cannot be opened or read. The runs let it reach their caller, which
// stops a batch on it; every later failure is reported in the run's result instead.
class EFOpenError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

// The whole file as bytes.
std::string ReadWholeFile(const std::string& FileName);

// A book as UTF-16, with the encoding it was read in (never Auto).
struct TBookText {
    std::u16string Text;
    TTextEncoding Encoding = TTextEncoding::AnsiCodePage;
};

// A NUL byte in the first kilobytes of text without a UTF-16 byte order mark: the file is
// not a book. RefuseBinaryText raises "The file looks like a binary file; ..." for it.
bool LooksBinary(std::string_view Bytes);
void RefuseBinaryText(std::string_view Bytes);

// Auto: a byte order mark, else valid UTF-8 that is not plain ASCII, else SingleByte
// (the run's own code page: the ANSI code page for Chinese, 1252 for English books).
// Auto also refuses a file with NUL bytes in its first 8 KB and no UTF-16 byte order mark
// ("looks like a binary file"); a named encoding reads it anyway.
// A byte order mark that matches the named encoding is dropped. Bytes that do not
// decode become U+FFFD; nothing else is lost.
TBookText DecodeBookText(std::string_view Bytes, TTextEncoding Encoding,
                         TTextEncoding SingleByte = TTextEncoding::AnsiCodePage);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool IsValidUtf8(std::string_view Bytes);

// The encoding's name as users know it ("GBK", "Big5", "UTF-16LE" ...), and the code page
// it is read in.
const char* EncodingName(TTextEncoding Encoding);
uint32_t EncodingCodePage(TTextEncoding Encoding);
