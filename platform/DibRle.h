// The run-length codes of device-independent bitmaps: BI_RLE8 (one palette index a byte)
// and BI_RLE4 (two indexes a byte, high nibble first). The code is a series of byte pairs:
// a count and the index (or two alternating indexes) it repeats, or 0 and an escape:
// 0 ends the scan line, 1 ends the bitmap, 2 moves right and up by the next two bytes,
// and 3 to 255 give that many indexes as they are, padded to a 16-bit boundary.
//
// Scan lines count from the bottom. Pixels the code never writes keep palette index 0.
// What would land past the end of a scan line or above the top line is dropped, and the
// code may stop without its end-of-bitmap mark (a lone byte after the last pair is left
// unread). A delta or absolute run that the data ends inside is refused.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Bitmap.h"

namespace platform {

// The picture of width × height pixels the code draws, at 8 bits per pixel (BI_RLE8) or 4
// (BI_RLE4), rows from the top. Raises EImageError for another compression, a size beyond
// Bitmap's limits and a code cut short.
Bitmap DecodeDibRle(std::span<const uint8_t> code, uint32_t compression, int32_t width,
                    int32_t height, std::vector<RGBQuad> palette);

}  // namespace platform
