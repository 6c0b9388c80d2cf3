// Small helpers of the writer: code page 1252 to Unicode, the 16-bit sort used when a
// single-byte font program is built, value helpers, and the two font-family queries the
// metafile converter uses to pick a face for a character set.
#pragma once

#include <cstdint>
#include <string>

// UTF-16 value of a code page 1252 byte; the five bytes the code page leaves unassigned
// (129, 141, 143, 144, 157) map to themselves, like every byte outside 128..159.
uint16_t WinAnsiToUnicode(uint8_t b);

// Sorts Words[0..LastIndex] ascending in place (quicksort, middle element as pivot).
// LastIndex < 0 sorts nothing.
void SortWords(uint16_t* Words, int LastIndex);

void SwapIntegers(int32_t& a, int32_t& b);
void SwapExtended(long double& a, long double& b);
int32_t IfThenInt(bool condition, int32_t a, int32_t b);
std::string IfThenStr(bool condition, const std::string& a, const std::string& b);

// First TrueType family with a face in the character set (1 = the system default set),
// or "" when none qualifies.
std::string FindCharsetFont(uint8_t Charset);
// The system offers the face in that character set as TrueType. An empty name is false
// without asking the system.
bool TrueTypeFontExists(const std::string& Name, uint8_t Charset);
