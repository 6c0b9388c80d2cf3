// PNG pictures read with libpng into 32-bit bitmaps whose fourth byte is alpha, so that
// transparency survives into the PDF as a soft mask.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/Bitmap.h"

namespace platform {

// Whether the bytes start with the PNG signature.
bool LooksLikePng(std::span<const uint8_t> data);

// Any PNG (grey, palette, colour, with or without alpha or a transparent colour, 16-bit
// samples reduced to 8) as a 32-bit bitmap with HasAlpha set. EImageError for data libpng
// rejects and for sizes beyond the bitmap's limits.
Bitmap ReadPng(std::span<const uint8_t> data);
Bitmap LoadPngFile(const std::filesystem::path& path);

}  // namespace platform
