// Code page conversion (the system's multi-byte <-> UTF-16 calls) over iconv, and the
// system ANSI code page / default character set, which here are one setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Like the system call without flags: a byte sequence that cannot be converted becomes
// U+FFFD (or the code page's replacement) and the rest of the text is kept.
std::u16string MultiByteToWide(uint32_t codePage, std::string_view text);
// The same conversion written at the end of `out`, which a large text reserves ahead.
void AppendMultiByteToWide(uint32_t codePage, std::string_view text, std::u16string& out);

// The same conversion one character at a time, telling for every UTF-16 unit of the result
// how many bytes of the text it comes from: a character's bytes count on its first unit,
// 0 on any further unit (the low half of a pair). Meant for the stateless code pages of
// the Windows character sets, whose text it converts exactly as MultiByteToWide does.
// Empty for a code page the system does not know.
std::u16string MultiByteToWideByChar(uint32_t codePage, std::string_view text,
                                     std::vector<uint8_t>& unitBytes);

// UTF-16 to a code page; a character the code page lacks becomes '?'. `lossless`, when
// given, is cleared if any character had to be replaced.
std::string WideToMultiByte(uint32_t codePage, std::u16string_view text, bool* lossless = nullptr);

// True when iconv knows the code page.
bool CodePageSupported(uint32_t codePage);

// The one code page 1252 table. The UTF-16 value of a byte (the five bytes the table
// leaves unassigned, 0x81 0x8D 0x8F 0x90 0x9D, map to themselves, as the system maps
// them), and its inverse: the byte of a character, or -1 when code page 1252 lacks it.
char16_t Cp1252ToUnicode(uint8_t b);
int UnicodeToCp1252(char32_t c);

// The character a code of the Symbol font's encoding stands for (Greek letters,
// mathematical signs, arrows); 0 for the codes it leaves empty. Text for that font
// arrives as these codes, as bytes or as U+F020 to U+F0FF.
char16_t SymbolToUnicode(uint8_t code);

// The system ANSI code page and the default character set (defaults 936 and 134).
uint32_t SystemAnsiCodePage();
uint8_t DefaultCharset();
void SetSystemLocale(uint32_t ansiCodePage, uint8_t defaultCharset);

}  // namespace platform
