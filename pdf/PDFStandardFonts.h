// Built-in metrics of the 14 standard Type1 fonts, indexed by a font's StandardIndex:
// 0..3 Helvetica, 4..7 Times, 8..11 Courier (regular, bold, italic, bold italic), 12 Symbol,
// 13 ZapfDingbats. Widths are in 1/1000 em, per single-byte code: under WinAnsiEncoding for
// rows 0..11, under the font's built-in encoding for Symbol and ZapfDingbats.
#pragma once

#include <cstdint>

extern const char* const StandardFontNames[14];
extern const int32_t StandardAscents[14];
extern const uint16_t StandardWidths[14][256];
