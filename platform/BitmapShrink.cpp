#include "platform/BitmapShrink.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform {

namespace {

// For each of `count` result pixels along an axis of `length` source pixels: the source
// pixels it covers and how much of each, in units of 1/count of a source pixel.
struct Span {
    int32_t First = 0, Last = 0;  // inclusive
    int64_t FirstWeight = 0, LastWeight = 0;
};

std::vector<Span> Spans(int32_t count, int32_t length) {
    std::vector<Span> spans(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // The pixel covers [i * length, (i + 1) * length) in units of 1/count.
        const int64_t from = int64_t{i} * length, to = int64_t{i + 1} * length;
        Span& s = spans[static_cast<size_t>(i)];
        s.First = static_cast<int32_t>(from / count);
        s.Last = static_cast<int32_t>((to - 1) / count);
        if (s.First == s.Last) {
            s.FirstWeight = s.LastWeight = to - from;
        } else {
            s.FirstWeight = int64_t{s.First + 1} * count - from;
            s.LastWeight = to - int64_t{s.Last} * count;
        }
    }
    return spans;
}

int64_t WeightAt(const Span& s, int32_t at, int32_t count) {
    if (at == s.First) return s.FirstWeight;
    if (at == s.Last) return s.LastWeight;
    return count;
}

}  // namespace

Bitmap ShrinkBitmap(const Bitmap& source, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > source.Width() || height > source.Height())
        throw EImageError("A bitmap of " + std::to_string(source.Width()) + " x " +
                          std::to_string(source.Height()) + " pixels cannot shrink to " +
                          std::to_string(width) + " x " + std::to_string(height));
    const bool alpha = source.HasAlpha();
    Bitmap out(width, height, alpha ? 32 : 24);
    out.SetHasAlpha(alpha);
    const std::vector<Span> xs = Spans(width, source.Width());
    const std::vector<Span> ys = Spans(height, source.Height());
    // One result row at a time: the sums of its pixels (blue, green, red, alpha), the
    // colours already weighed by alpha.
    std::vector<uint64_t> sums(static_cast<size_t>(width) * 4);
    const int bytes = out.BitsPerPixel() / 8;
    const bool direct = source.BitsPerPixel() >= 24;
    const size_t sourceBytes = static_cast<size_t>(source.BitsPerPixel() / 8);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const Span& sy = ys[static_cast<size_t>(y)];
        for (int32_t row = sy.First; row <= sy.Last; ++row) {
            const auto wy = static_cast<uint64_t>(WeightAt(sy, row, height));
            const uint8_t* line = source.ScanLine(row).data();
            for (int32_t x = 0; x < width; ++x) {
                const Span& sx = xs[static_cast<size_t>(x)];
                uint64_t* sum = sums.data() + 4 * static_cast<size_t>(x);
                for (int32_t col = sx.First; col <= sx.Last; ++col) {
                    const uint64_t w = wy * static_cast<uint64_t>(WeightAt(sx, col, width));
                    uint64_t blue = 0, green = 0, red = 0, a = 255;
                    if (direct) {
                        // Blue, green, red (and alpha) bytes: read in place.
                        const uint8_t* px = line + static_cast<size_t>(col) * sourceBytes;
                        blue = px[0], green = px[1], red = px[2];
                        if (alpha) a = px[3];
                    } else {
                        const uint32_t c = source.PixelColor(col, row);
                        blue = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, red = c & 0xFF;
                    }
                    const uint64_t wa = w * a;
                    sum[0] += wa * blue;
                    sum[1] += wa * green;
                    sum[2] += wa * red;
                    sum[3] += wa;
                }
            }
        }
        // Every result pixel covers the same area: width x height units squared per source
        // pixel, source.Width() x source.Height() pixels' worth in all.
        const uint64_t area = uint64_t(source.Width()) * uint64_t(source.Height());
        uint8_t* dest = out.ScanLine(y).data();
        for (int32_t x = 0; x < width; ++x) {
            const uint64_t* sum = sums.data() + 4 * static_cast<size_t>(x);
            uint8_t* px = dest + static_cast<size_t>(x) * static_cast<size_t>(bytes);
            for (int i = 0; i < 3; ++i)
                px[i] = static_cast<uint8_t>(sum[3] == 0 ? 0 : (sum[i] + sum[3] / 2) / sum[3]);
            if (alpha) px[3] = static_cast<uint8_t>((sum[3] + area / 2) / area);
        }
    }
    return out;
}

}  // namespace platform
