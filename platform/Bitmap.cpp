/*
 * Turns device-independent bitmaps (BMP files, or a DIB header and its bits taken from elsewhere)
 * into Bitmap objects, and gives per-pixel access and sample strings. FromBmp cuts off the file
 * header and hands the header and the bits to FromDIB. FromDIB checks the header, depth,
 * compression, colour table and size. It then passes embedded PNG or JPEG and run-length data to
 * other decoders, widens masked and 16-bit pixels to 24 or 32 bits, or copies the rows as they
 * stand. Stored rows run top row first, padded to 4 bytes, with wide pixels in blue, green, red
 * (and alpha) byte order.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/BinaryReader.h"
#include "platform/DibRle.h"
#include "platform/JpegPicture.h"
#include "platform/PngReader.h"

namespace platform {

namespace {

// The header size alone tells the layouts apart: the 12-byte core header has 16-bit fields, and
// the 40-byte and longer headers have 32-bit ones.
constexpr uint32_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr size_t kFileHeaderSize = 14;    // BITMAPFILEHEADER

// Rows are padded to a whole number of 32-bit words; for example 3 pixels at 24 bits give (72 +
// 31) / 32 * 4 = 12 bytes.
size_t StrideFor(int32_t width, int bitsPerPixel) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32 * 4;
}

// Zero and negative sides are refused first. The product is formed in 64 bits and only after both
// sides pass kMaxSide, so it cannot overflow.
void CheckSize(int64_t width, int64_t height) {
    if (width <= 0) throw EImageError("Bitmap has no width (" + std::to_string(width) + ")");
    if (height <= 0) throw EImageError("Bitmap has no height (" + std::to_string(height) + ")");
    if (width > Bitmap::kMaxSide || height > Bitmap::kMaxSide ||
        width * height > Bitmap::kMaxPixels)
        throw EImageError("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large");
}

// One channel taken out of a packed pixel by its mask and widened to 8 bits.
struct Channel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;

    // Shift is the mask's lowest set bit and Max is the mask moved down to bit 0. For 0x03E0 that
    // gives Shift 5 and Max 31, so a field of 31 becomes 255 and 16 becomes 131. A zero mask
    // leaves Max 0, so its channel always reads 0.
    explicit Channel(uint32_t mask) : Mask(mask) {
        if (mask == 0) return;
        Shift = std::countr_zero(mask);
        Max = mask >> Shift;
    }
    uint8_t From(uint32_t pixel) const {
        if (Max == 0) return 0;
        const uint64_t v = (pixel & Mask) >> Shift;
        // v * 255 is done in 64 bits, since a full 32-bit mask would overflow 32.
        return static_cast<uint8_t>(v * 255 / Max);
    }
};

// BI_JPEG and BI_PNG: the bits are a whole JPEG or PNG file. The header gives the size of
// the picture the file holds; where the two disagree the file's own size is taken, since
// its pixels are all there is to draw.
Bitmap EmbeddedPicture(uint32_t compression, std::span<const uint8_t> file) {
    if (compression == BI_PNG) {
        if (!LooksLikePng(file))
            throw EImageError("Bitmap compression 5 (BI_PNG): the bits are not a PNG file");
        return ReadPng(file);
    }
    if (!LooksLikeJpeg(file))
        throw EImageError("Bitmap compression 4 (BI_JPEG): the bits are not a JPEG file");
    // The JPEG decoder takes its data as a string, so the bytes are copied once here.
    return JpegPicture::FromData(std::string(file.begin(), file.end())).Decode();
}

}  // namespace

// Every byte starts at zero. A palette is dropped above 8 bits and cut to 2 to the power of the
// depth entries below that.
Bitmap::Bitmap(int32_t width, int32_t height, int bitsPerPixel, std::vector<RGBQuad> palette)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel), palette_(std::move(palette)) {
    CheckSize(width, height);
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
        throw EImageError("Bitmap of " + std::to_string(bitsPerPixel) +
                          " bits per pixel is not supported");
    if (bitsPerPixel > 8) palette_.clear();
    if (palette_.size() > (size_t{1} << std::min(bitsPerPixel, 8)))
        palette_.resize(size_t{1} << bitsPerPixel);
    stride_ = StrideFor(width, bitsPerPixel);
    bits_.assign(stride_ * static_cast<size_t>(height), 0);
}

Bitmap Bitmap::FromDIB(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    LEReader r(info);
    // Sizes from 13 to 39 bytes are refused. Anything of 40 or more is read by the
    // BITMAPINFOHEADER layout.
    const uint32_t headerSize = r.U32At(0);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)
        throw EImageError("Bitmap header of " + std::to_string(headerSize) +
                          " bytes is not a BITMAPINFOHEADER");
    if (headerSize > info.size()) throw EImageError("Bitmap header is cut short");

    int64_t width = 0, height = 0;
    int depth = 0;
    uint32_t compression = BI_RGB, colorsUsed = 0;
    size_t tableOffset = headerSize, entrySize = 4;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    // A core header has unsigned 16-bit sides and no compression field, so its colour entries are
    // 3-byte triples.
    if (headerSize == kCoreHeaderSize) {
        width = r.U16At(4);
        height = r.U16At(6);
        depth = r.U16At(10);
        entrySize = 3;
    } else {
        width = r.S32At(4);
        height = r.S32At(8);
        depth = r.U16At(14);
        compression = r.U32At(16);
        colorsUsed = r.U32At(32);
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            const size_t count = compression == BI_ALPHABITFIELDS ? 4 : 3;
            // A BITMAPINFOHEADER keeps its masks after itself; the later headers inside.
            const size_t at = headerSize == kInfoHeaderSize ? headerSize : kInfoHeaderSize;
            for (size_t i = 0; i < count; ++i) masks[i] = r.U32At(at + 4 * i);
            // Headers of 56 bytes or more carry an alpha mask at offset 52, even with plain
            // BI_BITFIELDS.
            if (headerSize >= 56) masks[3] = r.U32At(52);
            if (headerSize == kInfoHeaderSize) tableOffset += 4 * count;
        }
    }
    // A negative height marks rows stored top row first. It is made positive before the size
    // check.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    CheckSize(width, height);
    // The picture file is all there is; its rows are in its own order whatever the sign
    // of the height, which only says where source rectangles count from.
    if (compression == BI_JPEG || compression == BI_PNG)
        return EmbeddedPicture(compression, DibCompressedBits(info, bits));
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    if (!rle && compression != BI_RGB && compression != BI_BITFIELDS &&
        compression != BI_ALPHABITFIELDS)
        throw EImageError("Bitmap compression " + std::to_string(compression) +
                          " is not supported");
    if (rle && topDown)
        throw EImageError("Bitmap compression " + std::to_string(compression) +
                          " (run-length) with a negative height: a top-down bitmap cannot be "
                          "run-length coded");
    if (rle && depth != (compression == BI_RLE8 ? 8 : 4))
        throw EImageError("Bitmap compression " + std::to_string(compression) + " needs " +
                          (compression == BI_RLE8 ? "8" : "4") + " bits per pixel, not " +
                          std::to_string(depth));
    const bool masked = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    if (masked && depth != 16 && depth != 32)
        throw EImageError("Bitmap with colour masks at " + std::to_string(depth) +
                          " bits per pixel is not supported");
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        throw EImageError("Bitmap of " + std::to_string(depth) +
                          " bits per pixel is not supported");

    // The colour table: every entry it announces must be there. A table shorter than the
    // depth allows leaves the missing indexes black.
    std::vector<RGBQuad> palette;
    // A colorsUsed of 0 means the full 2 to the power of the depth entries. Larger counts are
    // clipped; at 4 bits, 20 gives 16. The size check divides rather than multiplies so it cannot
    // overflow. The fourth byte of each entry is not read.
    if (depth <= 8) {
        const size_t full = size_t{1} << depth;
        const size_t count = colorsUsed == 0 ? full : std::min<size_t>(colorsUsed, full);
        if (tableOffset > info.size() || count > (info.size() - tableOffset) / entrySize)
            throw EImageError("Bitmap colour table of " + std::to_string(count) +
                              " entries is cut short");
        palette.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t at = tableOffset + i * entrySize;
            palette[i] = {r.U8At(at), r.U8At(at + 1), r.U8At(at + 2), 0};
        }
    }

    const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    if (rle)
        return DecodeDibRle(DibCompressedBits(info, bits), compression, w, h, std::move(palette));
    // The source stride includes padding, while rowBytes is only the pixel data. At 3 pixels and
    // 24 bits they are 12 and 9.
    const size_t sourceStride = StrideFor(w, depth);
    const size_t rowBytes = (static_cast<size_t>(w) * static_cast<size_t>(depth) + 7) / 8;
    // The last row may go without its padding; some writers leave it off.
    if (bits.size() / sourceStride < static_cast<size_t>(h - 1) ||
        bits.size() - sourceStride * static_cast<size_t>(h - 1) < rowBytes)
        throw EImageError("Bitmap bits of " + std::to_string(bits.size()) + " bytes for " +
                          std::to_string(w) + " x " + std::to_string(h) + " at " +
                          std::to_string(depth) + " bits per pixel are cut short");
    // A bottom-up DIB stores the last row first, so output row y reads source row h - 1 - y unless
    // topDown.
    auto sourceRow = [&](int32_t y) {
        const size_t row = static_cast<size_t>(topDown ? y : h - 1 - y);
        return bits.subspan(row * sourceStride, rowBytes);
    };

    // Plain 16-bit pixels use 5-5-5 masks. The output has 24 bits, or 32 when a 32-bit source has
    // a nonzero alpha mask.
    if (depth == 16 || masked) {
        if (!masked) masks = {0x7C00, 0x03E0, 0x001F, 0};  // 5-5-5
        const bool alpha = depth == 32 && masks[3] != 0;
        Bitmap out(w, h, alpha ? 32 : 24);
        out.hasAlpha_ = alpha;
        const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alphaChannel(masks[3]);
        const size_t bytes = static_cast<size_t>(depth / 8), outBytes = alpha ? 4 : 3;
        for (int32_t y = 0; y < h; ++y) {
            auto src = sourceRow(y);
            auto dst = out.ScanLine(y);
            for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
                uint32_t pixel = 0;
                // Each pixel is assembled little-endian from its 2 or 4 bytes.
                for (size_t b = 0; b < bytes; ++b) pixel |= uint32_t{src[x * bytes + b]} << (8 * b);
                uint8_t* d = dst.data() + x * outBytes;
                // Blue, green, red order is the layout PixelColor and RGBSamples read back.
                d[0] = blue.From(pixel);
                d[1] = green.From(pixel);
                d[2] = red.From(pixel);
                if (alpha) d[3] = alphaChannel.From(pixel);
            }
        }
        return out;
    }

    // The remaining depths (1, 4, 8, 24, 32 uncompressed) are copied byte for byte, so the depth,
    // packing and palette carry over unchanged.
    Bitmap out(w, h, depth, std::move(palette));
    for (int32_t y = 0; y < h; ++y) {
        auto src = sourceRow(y);
        std::memcpy(out.ScanLine(y).data(), src.data(), src.size());
    }
    return out;
}

// "BM" read as a little-endian 16-bit value is 0x4D42. The span handed on as the header runs up to
// the bits offset, so it holds the colour table too.
Bitmap Bitmap::FromBmp(std::span<const uint8_t> file) {
    LEReader r(file);
    if (file.size() < kFileHeaderSize + 4 || r.U16At(0) != 0x4D42)
        throw EImageError("Not a BMP file (no \"BM\" signature)");
    const uint32_t bitsOffset = r.U32At(10);
    const uint32_t headerSize = r.U32At(kFileHeaderSize);
    // The pixels must start after both headers and no later than the end of the file.
    if (bitsOffset < kFileHeaderSize + headerSize || bitsOffset > file.size())
        throw EImageError("BMP file: the pixel offset " + std::to_string(bitsOffset) +
                          " lies outside the file");
    return FromDIB(file.subspan(kFileHeaderSize, bitsOffset - kFileHeaderSize),
                   file.subspan(bitsOffset));
}

// A std::runtime_error raised while parsing is thrown again as an EImageError prefixed with the
// path.
Bitmap Bitmap::LoadFromFile(const std::filesystem::path& path) {
    const std::vector<uint8_t> data = ReadPictureFile(path);
    try {
        return FromBmp(data);
    } catch (const std::runtime_error& e) {
        throw EImageError(path.string() + ": " + e.what());
    }
}

// The span covers the whole stride, padding included.
std::span<const uint8_t> Bitmap::ScanLine(int32_t y) const {
    return std::span<const uint8_t>(bits_).subspan(static_cast<size_t>(y) * stride_, stride_);
}
std::span<uint8_t> Bitmap::ScanLine(int32_t y) {
    return std::span<uint8_t>(bits_).subspan(static_cast<size_t>(y) * stride_, stride_);
}

// For depths under 8 the offset rounds down to the byte holding the pixel; at 4 bits, x = 3 gives
// byte 1.
size_t Bitmap::PixelOffset(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel outside the bitmap");
    return static_cast<size_t>(y) * stride_ +
           static_cast<size_t>(x) * static_cast<size_t>(bitsPerPixel_) / 8;
}

// Pixels are packed high bits first. At 1 bit, x = 2 gives shift 8 - 3 = 5.
uint8_t Bitmap::PixelIndex(int32_t x, int32_t y) const {
    if (bitsPerPixel_ > 8) throw std::logic_error("PixelIndex of a bitmap without a palette");
    const uint8_t byte = bits_[PixelOffset(x, y)];
    const int perByte = 8 / bitsPerPixel_;
    const int shift = 8 - bitsPerPixel_ * (x % perByte + 1);
    return static_cast<uint8_t>((byte >> shift) & ((1u << bitsPerPixel_) - 1));
}

void Bitmap::SetPixelIndex(int32_t x, int32_t y, uint8_t index) {
    if (bitsPerPixel_ > 8) throw std::logic_error("SetPixelIndex of a bitmap without a palette");
    uint8_t& byte = bits_[PixelOffset(x, y)];
    const int perByte = 8 / bitsPerPixel_;
    const int shift = 8 - bitsPerPixel_ * (x % perByte + 1);
    const unsigned mask = ((1u << bitsPerPixel_) - 1) << shift;
    // The pixel's bits are cleared before the index is ORed in. Index bits beyond the depth are
    // masked away.
    byte = static_cast<uint8_t>((byte & ~mask) | ((unsigned{index} << shift) & mask));
}

// An index past the palette reads as black. Wide pixels are stored blue, green, red and handed
// back in ColorRef order.
uint32_t Bitmap::PixelColor(int32_t x, int32_t y) const {
    if (bitsPerPixel_ <= 8) {
        const uint8_t index = PixelIndex(x, y);
        if (index >= palette_.size()) return 0;
        const RGBQuad& q = palette_[index];
        return ColorRef(q.Red, q.Green, q.Blue);
    }
    const uint8_t* p = bits_.data() + PixelOffset(x, y);
    return ColorRef(p[2], p[1], p[0]);
}

// The color keeps red in its low byte and blue in bits 16 to 23, which is why blue goes to p[0].
void Bitmap::SetPixelColor(int32_t x, int32_t y, uint32_t color) {
    if (bitsPerPixel_ <= 8) throw std::logic_error("SetPixelColor of a palette bitmap");
    uint8_t* p = bits_.data() + PixelOffset(x, y);
    p[0] = static_cast<uint8_t>(color >> 16);
    p[1] = static_cast<uint8_t>(color >> 8);
    p[2] = static_cast<uint8_t>(color);
}

// A bitmap without an alpha channel reads as fully opaque.
uint8_t Bitmap::Alpha(int32_t x, int32_t y) const {
    return hasAlpha_ ? bits_[PixelOffset(x, y) + 3] : 255;
}

void Bitmap::SetAlpha(int32_t x, int32_t y, uint8_t alpha) {
    if (bitsPerPixel_ != 32) throw std::logic_error("SetAlpha of a bitmap without alpha");
    bits_[PixelOffset(x, y) + 3] = alpha;
}

// Each pixel is checked until the first alpha below 255 is found.
bool Bitmap::Translucent() const {
    if (!hasAlpha_) return false;
    for (int32_t y = 0; y < height_; ++y) {
        auto row = ScanLine(y);
        for (size_t x = 0; x < static_cast<size_t>(width_); ++x)
            if (row[x * 4 + 3] != 255) return true;
    }
    return false;
}

// Unless a colour was set, the bottom-left pixel gives the colour; it lies in the last stored row,
// since rows run top first.
uint32_t Bitmap::TransparentColor() const {
    if (transparentSet_ || width_ == 0) return transparentColor_;
    return PixelColor(0, height_ - 1);
}

// Gives red, green, blue bytes per pixel, top row first, without row padding. Wide pixels are read
// directly, and palette pixels go through PixelColor.
std::string Bitmap::RGBSamples() const {
    std::string out;
    out.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
    for (int32_t y = 0; y < height_; ++y) {
        auto row = ScanLine(y);
        if (bitsPerPixel_ >= 24) {
            const size_t bytes = static_cast<size_t>(bitsPerPixel_ / 8);
            for (size_t x = 0; x < static_cast<size_t>(width_); ++x) {
                const uint8_t* p = row.data() + x * bytes;
                out.push_back(static_cast<char>(p[2]));
                out.push_back(static_cast<char>(p[1]));
                out.push_back(static_cast<char>(p[0]));
            }
            continue;
        }
        for (int32_t x = 0; x < width_; ++x) {
            const uint32_t c = PixelColor(x, y);
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>((c >> 8) & 0xFF));
            out.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
    }
    return out;
}

// Gives one byte per pixel, and all 0xFF when there is no alpha channel.
std::string Bitmap::AlphaSamples() const {
    std::string out(static_cast<size_t>(width_) * static_cast<size_t>(height_), '\xFF');
    if (!hasAlpha_) return out;
    size_t i = 0;
    for (int32_t y = 0; y < height_; ++y) {
        auto row = ScanLine(y);
        for (size_t x = 0; x < static_cast<size_t>(width_); ++x)
            out[i++] = static_cast<char>(row[x * 4 + 3]);
    }
    return out;
}

// Returns a 1-bit bitmap where index 1 (white) marks each pixel equal to color, ignoring its top
// byte. All other pixels stay index 0 (black).
Bitmap Bitmap::Mask(uint32_t color) const {
    Bitmap mask(width_, height_, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    color &= 0xFFFFFF;
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
            if (PixelColor(x, y) == color) mask.SetPixelIndex(x, y, 1);
    return mask;
}

// The image size field at offset 20 trims any trailing bytes. When it is 0 or not less than the
// bits, or the header is a core one, the whole span is kept.
std::span<const uint8_t> DibCompressedBits(std::span<const uint8_t> info,
                                           std::span<const uint8_t> bits) {
    const LEReader r(info);
    const uint32_t sizeImage =
        info.size() >= kInfoHeaderSize && r.U32At(0) >= kInfoHeaderSize ? r.U32At(20) : 0;
    return sizeImage != 0 && sizeImage < bits.size() ? bits.first(sizeImage) : bits;
}

// Reads the whole file. An open failure reports the system error text, and an empty file is
// refused.
std::vector<uint8_t> ReadPictureFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EImageError("Cannot open picture \"" + path.string() + "\": " + std::strerror(errno));
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) throw EImageError("Cannot read picture \"" + path.string() + "\"");
    if (data.empty()) throw EImageError("Picture \"" + path.string() + "\" is empty");
    return data;
}

}  // namespace platform
