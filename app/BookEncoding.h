// Telling the encoding of a book that does not name it: a byte order mark, valid UTF-8,
// then uchardet's answer, checked against the bytes; the run's own code page when none of
// them is sure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "BookText.h"

// What detection found for one book.
struct TEncodingGuess {
    TTextEncoding Encoding = TTextEncoding::AnsiCodePage;  // never Auto
    std::string Source;  // how it was found, e.g. "byte order mark", "uchardet (BIG5)"
    bool Sure = false;   // false: nothing was sure, so the run's own code page was taken
};

// The encoding of Bytes. SingleByte is what a text that shows no sign of another encoding
// is read in: the ANSI code page for Chinese books, 1252 for English ones.
//
// uchardet does not look for UTF-16 without a byte order mark; that case is found here:
// the text holds zero bytes (the high bytes of its ASCII: line ends, spaces, digits), and
// read in one byte order it holds no control codes other than tab, line and form feed and
// carriage return, no unpaired surrogates, no private-use characters and no
// noncharacters. When both orders pass, the zero bytes must stand on one side of the code
// units. A text in UTF-16 with not one ASCII character is not recognised.
TEncodingGuess DetectBookEncoding(std::string_view Bytes,
                                  TTextEncoding SingleByte = TTextEncoding::AnsiCodePage);

// DecodeBookText, with an Auto encoding first resolved by DetectBookEncoding; Guess, when
// given, receives what was found (for a named encoding: that encoding, sure).
TBookText ReadBookText(std::string_view Bytes, TTextEncoding Encoding, TTextEncoding SingleByte,
                       TEncodingGuess* Guess = nullptr);

// One line for --verbose: what was taken and how sure detection was.
std::string DescribeGuess(const TEncodingGuess& Guess);
