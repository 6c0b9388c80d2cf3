// Pictures built byte by byte for the bitmap, JPEG, PNG and image tests: .bmp files with
// any depth, palette and row order, and the colours their pixels must come out as.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"

namespace imagefixture {

// What a test bitmap holds: its size, depth, colour table and the value of every pixel
// (a palette index up to 8 bits per pixel, else 0x00RRGGBB as written to the file).
struct BmpLayout {
    int32_t Width = 1;
    int32_t Height = 1;
    int Depth = 24;
    std::vector<platform::RGBQuad> Palette;  // written as it is; its size is biClrUsed
    bool TopDown = false;
    std::function<uint32_t(int32_t x, int32_t y)> Pixel;  // y counted from the top
    uint32_t Compression = 0;
    uint32_t ClrUsed = 0xFFFFFFFF;  // written as the palette's size unless set
};

// The DIB bits, rows padded to 4 bytes, bottom-up unless TopDown.
inline std::string DibBits(const BmpLayout& s) {
    const size_t stride = (static_cast<size_t>(s.Width) * s.Depth + 31) / 32 * 4;
    std::string bits(stride * static_cast<size_t>(s.Height), '\0');
    for (int32_t y = 0; y < s.Height; ++y) {
        const size_t row = static_cast<size_t>(s.TopDown ? y : s.Height - 1 - y) * stride;
        for (int32_t x = 0; x < s.Width; ++x) {
            const uint32_t v = s.Pixel(x, y);
            if (s.Depth <= 8) {
                const size_t bit = static_cast<size_t>(x) * s.Depth;
                const int shift = 8 - s.Depth - static_cast<int>(bit % 8);
                bits[row + bit / 8] = static_cast<char>(static_cast<uint8_t>(bits[row + bit / 8]) |
                                                        ((v & ((1u << s.Depth) - 1)) << shift));
            } else {
                const size_t bytes = static_cast<size_t>(s.Depth / 8);
                for (size_t b = 0; b < bytes; ++b)
                    bits[row + x * bytes + b] = static_cast<char>(v >> (8 * b));
            }
        }
    }
    return bits;
}

// BITMAPINFOHEADER and the colour table.
inline std::string DibInfo(const BmpLayout& s) {
    std::string info;
    platform::PutU32LE(info, 40);
    platform::PutU32LE(info, static_cast<uint32_t>(s.Width));
    platform::PutU32LE(info, static_cast<uint32_t>(s.TopDown ? -s.Height : s.Height));
    platform::PutU16LE(info, 1);
    platform::PutU16LE(info, static_cast<uint16_t>(s.Depth));
    platform::PutU32LE(info, s.Compression);
    platform::PutU32LE(info, 0);  // biSizeImage
    platform::PutU32LE(info, 2835);
    platform::PutU32LE(info, 2835);
    platform::PutU32LE(
        info, s.ClrUsed == 0xFFFFFFFF ? static_cast<uint32_t>(s.Palette.size()) : s.ClrUsed);
    platform::PutU32LE(info, 0);
    for (const platform::RGBQuad& q : s.Palette) {
        info.push_back(static_cast<char>(q.Blue));
        info.push_back(static_cast<char>(q.Green));
        info.push_back(static_cast<char>(q.Red));
        info.push_back(0);
    }
    return info;
}

inline std::string BmpFile(const BmpLayout& s) {
    const std::string info = DibInfo(s), bits = DibBits(s);
    std::string file = "BM";
    platform::PutU32LE(file, static_cast<uint32_t>(14 + info.size() + bits.size()));
    platform::PutU32LE(file, 0);
    platform::PutU32LE(file, static_cast<uint32_t>(14 + info.size()));
    return file + info + bits;
}

inline std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The colour the layout's pixel must read as, 0x00RRGGBB; indexes past the table are black.
inline uint32_t ExpectedRGB(const BmpLayout& s, int32_t x, int32_t y) {
    const uint32_t v = s.Pixel(x, y);
    if (s.Depth > 8) return v & 0xFFFFFF;
    if (v >= s.Palette.size()) return 0;
    const platform::RGBQuad& q = s.Palette[v];
    return (uint32_t{q.Red} << 16) | (uint32_t{q.Green} << 8) | q.Blue;
}

// 0x00RRGGBB of a colour reference (red in the low byte).
inline uint32_t RGBOf(uint32_t colorRef) {
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

// A palette of n distinct colours.
inline std::vector<platform::RGBQuad> Rainbow(size_t n) {
    std::vector<platform::RGBQuad> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = {static_cast<uint8_t>(i * 37 + 11), static_cast<uint8_t>(255 - i * 53),
                static_cast<uint8_t>(i * 97), 0};
    return p;
}

// An RGBA PNG written by libpng's simplified interface; rgba holds width * height * 4 bytes.
inline std::string PngFile(int32_t width, int32_t height, const std::string& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

}  // namespace imagefixture
