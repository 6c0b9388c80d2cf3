#include "metafile/replay/BitmapStretch.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "metafile/dc/DeviceContext.h"
#include "platform/BinaryReader.h"

namespace platform {

namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint8_t AC_SRC_ALPHA = 1;

bool Bright(uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return 299 * r + 587 * g + 114 * b >= 128 * 1000;
}

// The ternary raster operation's truth table applied bit by bit: bit i of the table is
// the result for pattern, source and destination bits p s d with i = 4p + 2s + d.
uint32_t Ternary(uint8_t table, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((table >> i) & 1)) continue;
        out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return out;
}

bool UsesSource(uint8_t table) { return ((table >> 2) ^ table) & 0x33; }

bool TopDownDib(std::span<const uint8_t> bmi) {
    const LEReader h(bmi);
    return h.U32At(0) >= kInfoHeaderSize && h.S32At(8) < 0;
}

// Run-length codes and JPEG or PNG files: bits that hold the whole picture in a code of
// their own, not a band of scan lines.
bool CompressedDib(std::span<const uint8_t> bmi) {
    const LEReader h(bmi);
    if (h.U32At(0) < kInfoHeaderSize) return false;
    const uint32_t compression = h.U32At(16);
    return compression == BI_RLE8 || compression == BI_RLE4 || compression == BI_JPEG ||
           compression == BI_PNG;
}

// One pixel of the destination through the operation. A monochrome destination works on
// its single bit, anything else on the 24 colour bits.
void Put(Bitmap& dest, int32_t x, int32_t y, uint32_t source, uint8_t table, uint32_t brush) {
    if (dest.BitsPerPixel() == 1) {
        const uint32_t d = dest.PixelIndex(x, y) & 1u;
        const uint32_t v = Ternary(table, Bright(brush), Bright(source), d) & 1u;
        dest.SetPixelIndex(x, y, static_cast<uint8_t>(v));
        return;
    }
    const uint32_t d = dest.PixelColor(x, y);
    dest.SetPixelColor(x, y, Ternary(table, brush, source, d) & 0xFFFFFF);
}

// Where each of `count` destination pixels takes its source pixel from: the nearest
// pixel of `length` source pixels from `start`, mirrored on request.
std::vector<int64_t> SourceIndexes(int32_t count, int64_t start, int64_t length, bool mirror) {
    std::vector<int64_t> at(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const int64_t f = mirror ? count - 1 - i : i;
        at[static_cast<size_t>(i)] = start + (2 * f + 1) * length / (2 * int64_t{count});
    }
    return at;
}

// The BITMAPINFO as the decoder takes it: a DIB_PAL_COLORS table replaced by the colours
// it points at, and a table the record holds only in part cut to the entries present
// (biClrUsed set to their number), so that the missing indexes read as black.
std::vector<uint8_t> RecordInfo(std::span<const uint8_t> bmi, uint32_t usage) {
    const LEReader h(bmi);
    const uint32_t headerSize = h.U32At(0);
    if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > bmi.size()))
        throw EImageError("Bitmap header of " + std::to_string(headerSize) +
                          " bytes is not a BITMAPINFOHEADER");
    const bool core = headerSize == kCoreHeaderSize;
    const uint32_t depth = core ? h.U16At(10) : h.U16At(14);
    std::vector<uint8_t> out(bmi.begin(), bmi.end());
    // A JPEG or PNG file inside gives depth 0: it has no colour table.
    if (depth > 8 || depth == 0) return out;
    const size_t full = size_t{1} << depth;
    const uint32_t used = core ? 0 : h.U32At(32);
    size_t count = used == 0 ? full : std::min<size_t>(used, full);
    const bool indexes = usage == DIB_PAL_COLORS;
    const size_t present = (bmi.size() - headerSize) / (indexes ? 2 : core ? 3 : 4);
    if (present < count && present > 0 && !core) {
        count = present;
        for (size_t i = 0; i < 4; ++i) out[32 + i] = static_cast<uint8_t>(count >> (8 * i));
    }
    if (!indexes) return out;
    if (count > present)
        throw EImageError("Bitmap palette index table of " + std::to_string(count) +
                          " entries is cut short");
    out.resize(headerSize);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t index = h.U16At(headerSize + 2 * i);
        const uint32_t c = index < 20 ? kDefaultPaletteColors[index] : 0;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
        if (!core) out.push_back(0);
    }
    return out;
}

// A rectangle with a positive size, and whether it was mirrored.
PixelRect Normalized(PixelRect r, bool& mirrorX, bool& mirrorY) {
    mirrorX = r.width < 0;
    mirrorY = r.height < 0;
    if (mirrorX) r.x += r.width, r.width = -r.width;
    if (mirrorY) r.y += r.height, r.height = -r.height;
    return r;
}

}  // namespace

PixelSize RebuiltSize(int32_t width, int32_t height) {
    // No size at all, or one beyond the bitmap limits (a damaged record), is left for
    // BlankBitmap to refuse.
    const int64_t w = width, h = height;
    if (w <= 0 || h <= 0 || w * h <= kMaxRebuiltPixels || w > Bitmap::kMaxSide ||
        h > Bitmap::kMaxSide || w * h > Bitmap::kMaxPixels)
        return {width, height};
    const double factor = std::sqrt(double(kMaxRebuiltPixels) / double(w) / double(h));
    const auto side = [&](int64_t n) {
        return static_cast<int32_t>(
            std::clamp<int64_t>(int64_t(std::floor(double(n) * factor)), 1, n));
    };
    // A side held at 1 leaves the other within the bound: no side exceeds Bitmap::kMaxSide.
    return {side(w), side(h)};
}

Bitmap BlankBitmap(int32_t width, int32_t height, int bitsPerPixel) {
    std::vector<RGBQuad> palette;
    if (bitsPerPixel == 1) palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    Bitmap b(width, height, bitsPerPixel, std::move(palette));
    for (int32_t y = 0; y < height; ++y) {
        auto row = b.ScanLine(y);
        std::fill(row.begin(), row.end(), uint8_t{0xFF});
    }
    return b;
}

Bitmap DecodeDib(std::span<const uint8_t> bmi, std::span<const uint8_t> bits, uint32_t usage) {
    return Bitmap::FromDIB(RecordInfo(bmi, usage), bits);
}

void StretchBits(Bitmap& dest, const Bitmap& source, PixelRect src, uint32_t rop, bool mirrorX,
                 bool mirrorY, uint32_t brush) {
    bool flipX = false, flipY = false;
    src = Normalized(src, flipX, flipY);
    if (src.width == 0 || src.height == 0) return;
    const uint8_t table = static_cast<uint8_t>(rop >> 16);
    const bool usesSource = UsesSource(table);
    const int32_t w = dest.Width(), h = dest.Height();
    const std::vector<int64_t> xs = SourceIndexes(w, src.x, src.width, flipX != mirrorX);
    const std::vector<int64_t> ys = SourceIndexes(h, src.y, src.height, flipY != mirrorY);
    const bool copyAlpha =
        rop == SRCCOPY && dest.BitsPerPixel() == 32 && source.BitsPerPixel() == 32;
    for (int32_t y = 0; y < h; ++y) {
        const int64_t sy = ys[static_cast<size_t>(y)];
        const bool rowInside = sy >= 0 && sy < source.Height();
        if (usesSource && !rowInside) continue;
        for (int32_t x = 0; x < w; ++x) {
            const int64_t sx = xs[static_cast<size_t>(x)];
            const bool inside = rowInside && sx >= 0 && sx < source.Width();
            if (usesSource && !inside) continue;
            const auto px = static_cast<int32_t>(sx), py = static_cast<int32_t>(sy);
            if (copyAlpha) {
                const uint8_t* s = source.ScanLine(py).data() + 4 * static_cast<size_t>(px);
                std::copy(s, s + 4, dest.ScanLine(y).data() + 4 * static_cast<size_t>(x));
                continue;
            }
            Put(dest, x, y, inside ? source.PixelColor(px, py) : 0, table, brush);
        }
    }
}

void StretchDibInto(Bitmap& dest, std::span<const uint8_t> bmi, std::span<const uint8_t> bits,
                    PixelRect src, uint32_t usage, uint32_t rop) {
    const Bitmap source = DecodeDib(bmi, bits, usage);
    bool flipX = false, flipY = false;
    PixelRect r = Normalized(src, flipX, flipY);
    // A bottom-up DIB counts its rows from the bottom.
    if (!TopDownDib(bmi)) r.y = source.Height() - r.y - r.height;
    StretchBits(dest, source, r, rop, flipX, flipY);
}

void SetDibBitsInto(Bitmap& dest, std::span<const uint8_t> bmi, std::span<const uint8_t> bits,
                    int32_t srcX, int32_t srcY, uint32_t startScan, uint32_t scanLines,
                    uint32_t usage) {
    if (scanLines == 0) return;
    if (scanLines > static_cast<uint32_t>(Bitmap::kMaxSide))
        throw EImageError("Bitmap band of " + std::to_string(scanLines) +
                          " scan lines is too large");
    std::vector<uint8_t> band = RecordInfo(bmi, usage);
    const bool topDown = TopDownDib(band);
    Bitmap source;
    uint32_t first = startScan, lines = scanLines;
    if (CompressedDib(band)) {
        // A compressed DIB holds the whole picture, whatever band the record names.
        source = Bitmap::FromDIB(band, bits);
        first = 0;
        lines = static_cast<uint32_t>(source.Height());
    } else {
        // The bits hold the band only: decode them as a DIB of the band's height.
        const LEReader h(band);
        if (h.U32At(0) == kCoreHeaderSize) {
            if (band.size() < 8) throw EImageError("Bitmap header is cut short");
            band[6] = static_cast<uint8_t>(lines), band[7] = static_cast<uint8_t>(lines >> 8);
        } else {
            const uint32_t v = topDown ? 0u - lines : lines;
            for (size_t i = 0; i < 4; ++i) band[8 + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        source = Bitmap::FromDIB(band, bits);
    }
    const int64_t w = dest.Width(), hgt = dest.Height();
    for (int64_t y = 0; y < hgt; ++y) {
        // The scan line of the DIB, counted from its bottom (bottom-up) or top (top-down).
        const int64_t line = topDown ? srcY + y : srcY + (hgt - 1 - y);
        const int64_t inBand = line - int64_t{first};
        if (inBand < 0 || inBand >= int64_t{lines}) continue;
        const auto row = static_cast<int32_t>(topDown ? inBand : lines - 1 - inBand);
        for (int64_t x = 0; x < w; ++x) {
            const int64_t sx = srcX + x;
            if (sx < 0 || sx >= source.Width()) continue;
            Put(dest, static_cast<int32_t>(x), static_cast<int32_t>(y),
                source.PixelColor(static_cast<int32_t>(sx), row),
                static_cast<uint8_t>(SRCCOPY >> 16), 0xFFFFFF);
        }
    }
}

void AlphaBlendInto(Bitmap& dest, const Bitmap& source, uint32_t blendFunction) {
    if (dest.BitsPerPixel() < 24)
        throw EImageError("Alpha blending needs a destination of 24 or 32 bits per pixel");
    const uint32_t constant = (blendFunction >> 16) & 0xFF;
    const bool perPixel = ((blendFunction >> 24) & AC_SRC_ALPHA) && source.BitsPerPixel() == 32;
    const int32_t w = std::min(dest.Width(), source.Width());
    const int32_t hgt = std::min(dest.Height(), source.Height());
    for (int32_t y = 0; y < hgt; ++y) {
        auto srcRow = source.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t s = source.PixelColor(x, y), d = dest.PixelColor(x, y);
            uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                uint32_t v = 0;
                if (perPixel) {
                    // Premultiplied source: its colour already carries its alpha.
                    const uint32_t a = srcRow[4 * static_cast<size_t>(x) + 3] * constant / 255;
                    v = sc * constant / 255 + dc * (255 - a) / 255;
                } else {
                    v = (sc * constant + dc * (255 - constant)) / 255;
                }
                out |= std::min<uint32_t>(v, 255) << shift;
            }
            dest.SetPixelColor(x, y, out);
        }
    }
}

}  // namespace platform
