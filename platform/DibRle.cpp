#include "platform/DibRle.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {

// The pen of the code: where the next index goes, in scan lines from the bottom.
class RlePainter {
  public:
    explicit RlePainter(Bitmap& out) : out_(out) {}

    bool Done() const { return line_ >= out_.Height(); }
    // One index at the pen, dropped when the pen is past the end of its line.
    void Put(uint8_t index) {
        if (x_ < out_.Width() && !Done())
            out_.SetPixelIndex(static_cast<int32_t>(x_),
                               static_cast<int32_t>(out_.Height() - 1 - line_), index);
        ++x_;
    }
    // `count` indexes, alternating between the two (the same two for BI_RLE8). Only the
    // part that lands on the line is written.
    void Run(uint32_t count, uint8_t first, uint8_t second) {
        const int64_t room = std::max<int64_t>(0, out_.Width() - x_);
        const int64_t drawn = std::min<int64_t>(count, room);
        for (int64_t i = 0; i < drawn; ++i) Put(i % 2 == 0 ? first : second);
        x_ += int64_t{count} - drawn;
    }
    void EndOfLine() {
        x_ = 0;
        ++line_;
    }
    void Move(uint8_t dx, uint8_t dy) {
        x_ += dx;
        line_ += dy;
    }

  private:
    Bitmap& out_;
    int64_t x_ = 0;     // may run past the line's end: what lands there is dropped
    int64_t line_ = 0;  // from the bottom
};

[[noreturn]] void CutShort(const char* what, size_t at) {
    throw EImageError(std::string("Run-length bitmap code ends inside ") + what + " at byte " +
                      std::to_string(at));
}

}  // namespace

Bitmap DecodeDibRle(std::span<const uint8_t> code, uint32_t compression, int32_t width,
                    int32_t height, std::vector<RGBQuad> palette) {
    if (compression != BI_RLE8 && compression != BI_RLE4)
        throw EImageError("Bitmap compression " + std::to_string(compression) +
                          " is not a run-length code");
    const int depth = compression == BI_RLE8 ? 8 : 4;
    Bitmap out(width, height, depth, std::move(palette));
    RlePainter pen(out);
    size_t at = 0;
    const size_t size = code.size();
    while (at + 2 <= size && !pen.Done()) {
        const uint8_t count = code[at], value = code[at + 1];
        at += 2;
        if (count > 0) {
            if (depth == 8)
                pen.Run(count, value, value);
            else
                pen.Run(count, static_cast<uint8_t>(value >> 4),
                        static_cast<uint8_t>(value & 0x0F));
            continue;
        }
        if (value == 0) {
            pen.EndOfLine();
        } else if (value == 1) {
            return out;
        } else if (value == 2) {
            if (size - at < 2) CutShort("a delta", at);
            pen.Move(code[at], code[at + 1]);
            at += 2;
        } else {
            // Absolute run: `value` indexes, then padding to a 16-bit boundary.
            const size_t bytes = depth == 8 ? value : (size_t{value} + 1) / 2;
            if (size - at < bytes) CutShort("an absolute run", at);
            for (size_t i = 0; i < value; ++i) {
                const uint8_t b = code[at + (depth == 8 ? i : i / 2)];
                pen.Put(depth == 8   ? b
                        : i % 2 == 0 ? static_cast<uint8_t>(b >> 4)
                                     : static_cast<uint8_t>(b & 0x0F));
            }
            // The padding byte may be missing at the very end of the code.
            at += std::min(size - at, (bytes + 1) / 2 * 2);
        }
    }
    return out;
}

}  // namespace platform
