// Drawing device-independent bits into bitmaps, as the system's stretching, set-bits and
// alpha-blending calls do on a memory device context: the bitmaps the metafile replay
// rebuilds from its bitmap records are made here.
//
// What is drawn into is a blank bitmap of the window toolkit: white, either one bit per
// pixel (palette black, white) or 24 bits per pixel (32 when it keeps a source's alpha).
// Stretching picks the nearest source pixel (the system's COLORONCOLOR mode). A source
// rectangle counts from the lower-left corner of a bottom-up DIB and from the upper-left
// corner of a top-down one, so that both show the picture upright; a negative source or
// destination width (height) mirrors the picture across that axis. Pixels of the
// destination whose source pixel lies outside the bitmap keep their colour.
//
// Raster operations are ternary ones: the third byte of the code is the truth table over
// the pattern (the brush, white on a fresh context), the source and the destination, and
// every one of the 256 is evaluated bit by bit on the colour's channels (on the single
// bit of a monochrome destination). A colour becomes one bit by its brightness: white for
// half the range and more. Raises EImageError for bits that are not a readable DIB and for
// sizes beyond Bitmap's limits.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Bitmap.h"

namespace platform {

struct PixelSize {
    int32_t width = 0, height = 0;
};

// Raster operations by name.
enum : uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGECOPY = 0x00C000CA,
    MERGEPAINT = 0x00BB0226,
    PATCOPY = 0x00F00021,
    PATPAINT = 0x00FB0A09,
    PATINVERT = 0x005A0049,
    DSTINVERT = 0x00550009,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062,
};
// How a DIB's colour table is read: colours, or 16-bit indexes into the logical palette
// (the stock default palette here).
enum : uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };

// The most pixels a bitmap record is rebuilt at (12 MB at 24 bits per pixel). A record
// whose picture would be larger is rebuilt at RebuiltSize: smaller, its aspect kept, as
// the system's stretching would draw it at that size. No page shows more of it than that.
inline constexpr int64_t kMaxRebuiltPixels = int64_t{1} << 22;

// width x height when that is within kMaxRebuiltPixels, else the largest size within it of
// the same aspect (each side at least 1). A size that is none, or beyond Bitmap's limits,
// comes back as it is, for the bitmap to refuse.
PixelSize RebuiltSize(int32_t width, int32_t height);

// A white bitmap of the size at 1 (palette black, white), 24 or 32 bits per pixel; the
// fourth byte of a 32-bit one is 255.
Bitmap BlankBitmap(int32_t width, int32_t height, int bitsPerPixel);

// A rectangle of a picture's pixels; a negative width or height mirrors.
struct PixelRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The BITMAPINFO and bits as a record carries them, decoded with rows from the top; a
// DIB_PAL_COLORS table is resolved through the default palette, and a colour table that
// the BITMAPINFO holds only in part gives the entries present (the other indexes black). Keeps the
// fourth byte of 32-bit pixels (HasAlpha stays false unless the DIB has an alpha mask).
Bitmap DecodeDib(std::span<const uint8_t> bmi, std::span<const uint8_t> bits, uint32_t usage);

// The source rectangle of `source` (rows from the top) stretched over the whole of `dest`
// through the raster operation; `mirrorX`/`mirrorY` flip the destination's axes on top
// of the rectangle's own signs. A 32-bit destination takes the alpha of a 32-bit source
// under SRCCOPY.
void StretchBits(Bitmap& dest, const Bitmap& source, PixelRect src, uint32_t rop,
                 bool mirrorX = false, bool mirrorY = false, uint32_t brush = 0xFFFFFF);

// The system's StretchDIBits over the whole of `dest`: `src` in DIB coordinates as
// described above; a negative source width or height mirrors the picture.
void StretchDibInto(Bitmap& dest, std::span<const uint8_t> bmi, std::span<const uint8_t> bits,
                    PixelRect src, uint32_t usage, uint32_t rop);

// The system's SetDIBitsToDevice into `dest` at its origin, dest's size as the rectangle:
// the bits hold `scanLines` scan lines from `startScan` on (counted from the bottom of a
// bottom-up DIB), and (srcX, srcY) is the DIB point that lands on dest's bottom-left
// (bottom-up) or top-left (top-down) corner. Lines outside the band keep their colour.
// Compressed bits (run-length, JPEG, PNG) hold the whole picture: the band is all of it.
void SetDibBitsInto(Bitmap& dest, std::span<const uint8_t> bmi, std::span<const uint8_t> bits,
                    int32_t srcX, int32_t srcY, uint32_t startScan, uint32_t scanLines,
                    uint32_t usage);

// The system's AlphaBlend of a source of dest's size onto dest, with the BLENDFUNCTION
// as its four bytes in a 32-bit value (operation, flags, constant alpha, format): the
// constant alpha weighs every pixel, and format AC_SRC_ALPHA (1) adds the per-pixel alpha
// of a 32-bit source, whose colours are then premultiplied by it.
void AlphaBlendInto(Bitmap& dest, const Bitmap& source, uint32_t blendFunction);

}  // namespace platform
