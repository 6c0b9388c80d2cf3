#include "platform/PngReader.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {

bool LooksLikePng(std::span<const uint8_t> data) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

Bitmap ReadPng(std::span<const uint8_t> data) {
    if (!LooksLikePng(data)) throw EImageError("Not a PNG file (no PNG signature)");
    // The simplified interface keeps libpng's error jumps inside libpng: a failure comes
    // back as a zero result with the message in the image.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        throw EImageError(std::string("PNG picture rejected: ") + image.message);
    const int64_t width = image.width, height = image.height;
    if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide ||
        width * height > Bitmap::kMaxPixels) {
        png_image_free(&image);
        throw EImageError("PNG picture of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels is refused");
    }
    image.format = PNG_FORMAT_BGRA;
    Bitmap out(static_cast<int32_t>(width), static_cast<int32_t>(height), 32);
    // The bitmap's rows are 4 * width bytes, so they lie back to back.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        throw EImageError(std::string("PNG picture rejected: ") + image.message);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < out.Height(); ++y)
        std::memcpy(out.ScanLine(y).data(), pixels.data() + rowBytes * static_cast<size_t>(y),
                    rowBytes);
    out.SetHasAlpha(true);
    return out;
}

Bitmap LoadPngFile(const std::filesystem::path& path) {
    const std::vector<uint8_t> data = ReadPictureFile(path);
    try {
        return ReadPng(data);
    } catch (const EImageError& e) {
        throw EImageError(path.string() + ": " + e.what());
    }
}

}  // namespace platform
