// A JPEG picture: the bytes of a JPEG file with the size and colour components read from
// its header, either taken as they are (so that they can be embedded unchanged) or made
// from a bitmap by libjpeg-turbo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/Bitmap.h"

namespace platform {

class JpegPicture {
  public:
    // Takes the bytes of a JPEG file once libjpeg has read all of them: EImageError with
    // the reason for data it rejects or could only read past damage (cut short, corrupt
    // codes, a bad marker), for a size beyond Bitmap's limits (judged from the header,
    // before any decoding), and for pictures of other than one (grey) or three (colour)
    // components: CMYK data would need a colour space the image writer does not give.
    static JpegPicture FromData(std::string data);
    static JpegPicture LoadFromFile(const std::filesystem::path& path);
    // A baseline (not progressive) JPEG of the bitmap's colours at quality 1 to 100
    // (values outside are held at the ends).
    static JpegPicture FromBitmap(const Bitmap& bitmap, int quality);

    const std::string& Data() const { return data_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int Components() const { return components_; }
    bool Grayscale() const { return components_ == 1; }
    // The picture decoded into a 24-bit bitmap.
    Bitmap Decode() const;
    // The same, decoded at the smallest of libjpeg's eighths of the size that is still at
    // least minWidth x minHeight (the full size when none is): a large picture shown small
    // is never built up at its own size.
    Bitmap DecodeReduced(int32_t minWidth, int32_t minHeight) const;

  private:
    std::string data_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int components_ = 0;
};

// Whether the bytes start like a JPEG file (the SOI marker).
bool LooksLikeJpeg(std::span<const uint8_t> data);

}  // namespace platform
