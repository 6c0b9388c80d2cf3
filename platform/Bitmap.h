// A device-independent bitmap: 1, 4, 8, 16, 24 or 32 bits per pixel, with a palette for
// the depths up to 8, read from .bmp files and from the BITMAPINFO + bits pairs that
// metafile records carry. Rows are held top-down whatever order they came in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace platform {

// A picture that cannot be read or made: the message says what is wrong with it.
class EImageError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

// biCompression values of a BITMAPINFOHEADER.
enum : uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,  // see DibRle.h
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_JPEG = 4,  // the bits are a JPEG file
    BI_PNG = 5,   // the bits are a PNG file
    BI_ALPHABITFIELDS = 6,
};

struct RGBQuad {
    uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
    bool operator==(const RGBQuad&) const = default;
};

// A colour value with red in the low byte (0x00BBGGRR), as colour references are.
inline uint32_t ColorRef(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}

class Bitmap {
  public:
    // Pictures beyond these are refused before anything is allocated for them: no book
    // cover or metafile bitmap comes near, and every size computed from them fits.
    static constexpr int32_t kMaxSide = 1 << 16;
    static constexpr int64_t kMaxPixels = int64_t{1} << 26;

    Bitmap() = default;
    // A blank bitmap (every bit 0). Up to 8 bits per pixel the palette gives the colours;
    // an index beyond its end reads as black.
    Bitmap(int32_t width, int32_t height, int bitsPerPixel, std::vector<RGBQuad> palette = {});

    // BITMAPINFO (a BITMAPINFOHEADER or later header, or a BITMAPCOREHEADER, followed by the
    // masks and colour table it announces) and the pixel bits as a metafile record holds
    // them, bottom-up unless the height is negative. The bits may be run-length coded
    // (BI_RLE8, BI_RLE4: see DibRle.h) or a whole JPEG or PNG file (BI_JPEG, BI_PNG), read
    // at the file's own size into 24 bits per pixel (JPEG) or 32 with alpha (PNG).
    // Compressed bits end at biSizeImage when the span holds more. Raises EImageError for
    // what is not a readable DIB.
    static Bitmap FromDIB(std::span<const uint8_t> info, std::span<const uint8_t> bits);
    // A .bmp file: BITMAPFILEHEADER ("BM", bfOffBits), then the DIB.
    static Bitmap FromBmp(std::span<const uint8_t> file);
    static Bitmap LoadFromFile(const std::filesystem::path& path);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int BitsPerPixel() const { return bitsPerPixel_; }
    const std::vector<RGBQuad>& Palette() const { return palette_; }
    // Bytes from one row to the next: rows padded to 32 bits, as in a DIB.
    size_t Stride() const { return stride_; }
    // Row y, counted from the top.
    std::span<const uint8_t> ScanLine(int32_t y) const;
    std::span<uint8_t> ScanLine(int32_t y);
    std::span<const uint8_t> Bits() const { return bits_; }

    // The colour of a pixel (0x00BBGGRR). For 32 bits per pixel the fourth byte is alpha
    // when HasAlpha, and not part of the colour either way.
    uint32_t PixelColor(int32_t x, int32_t y) const;
    // The palette index at a pixel of a bitmap of 8 bits per pixel or fewer.
    uint8_t PixelIndex(int32_t x, int32_t y) const;
    void SetPixelIndex(int32_t x, int32_t y, uint8_t index);
    // For 16 bits and more; the alpha of a 32-bit pixel is set with SetAlpha.
    void SetPixelColor(int32_t x, int32_t y, uint32_t color);
    uint8_t Alpha(int32_t x, int32_t y) const;
    void SetAlpha(int32_t x, int32_t y, uint8_t alpha);

    // 32-bit pixels carry alpha in their fourth byte (a PNG, or a DIB with an alpha mask).
    bool HasAlpha() const { return hasAlpha_; }
    void SetHasAlpha(bool v) { hasAlpha_ = v && bitsPerPixel_ == 32; }
    // Whether any pixel is less than opaque; false without alpha.
    bool Translucent() const;

    // The colour that counts as transparent: the one set, else the bottom-left pixel's.
    uint32_t TransparentColor() const;
    void SetTransparentColor(uint32_t color) {
        transparentColor_ = color;
        transparentSet_ = true;
    }

    // The samples as rows of red, green and blue bytes from the top, no padding.
    std::string RGBSamples() const;
    // The alpha bytes from the top, 255 where the bitmap has no alpha.
    std::string AlphaSamples() const;
    // A one-bit bitmap of the same size, white (bit 1) where the pixel has the colour and
    // black (bit 0) everywhere else; palette black, white.
    Bitmap Mask(uint32_t color) const;

  private:
    size_t PixelOffset(int32_t x, int32_t y) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    int bitsPerPixel_ = 24;
    size_t stride_ = 0;
    std::vector<RGBQuad> palette_;
    std::vector<uint8_t> bits_;  // rows from the top
    bool hasAlpha_ = false;
    bool transparentSet_ = false;
    uint32_t transparentColor_ = 0;
};

// The bits of a DIB whose code has a length of its own (run-length, JPEG, PNG): the
// biSizeImage bytes the BITMAPINFO gives, when `bits` holds more, else all of `bits`.
std::span<const uint8_t> DibCompressedBits(std::span<const uint8_t> info,
                                           std::span<const uint8_t> bits);

// The file's bytes; EImageError naming the file when it cannot be read.
std::vector<uint8_t> ReadPictureFile(const std::filesystem::path& path);

}  // namespace platform
