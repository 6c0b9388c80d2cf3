// Making a large picture smaller by averaging: each pixel of the result is the mean of the
// source area it covers (parts of pixels weighed by how much of them it covers), so that
// fine detail blends rather than flickers as it would with the nearest pixel.
#pragma once

#include <cstdint>

#include "platform/Bitmap.h"

namespace platform {

// The bitmap (24 or 32 bits per pixel; other depths through their colours) made width x
// height pixels, no larger than it is. A 32-bit result keeps the alpha of a source with
// alpha, and its colours are weighed by that alpha, so that see-through pixels lend the
// visible ones none of their (meaningless) colour.
Bitmap ShrinkBitmap(const Bitmap& source, int32_t width, int32_t height);

}  // namespace platform
