// JPEG files, damaged or not: a picture the checker accepts must decode, at its own size
// and reduced, and one it refuses must be refused with a reason, never a crash, a read
// outside the input or a picture built up beyond the bitmap limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/JpegPicture.h"

namespace {

// Larger pictures are checked but not decoded again, to keep each run short.
constexpr int64_t kMaxDecodedPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    std::optional<platform::JpegPicture> picture;
    try {
        picture =
            platform::JpegPicture::FromData(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const platform::EImageError& e) {
        if (std::string(e.what()).empty()) std::abort();
        return 0;
    }
    if (int64_t{picture->Width()} * picture->Height() > kMaxDecodedPixels) return 0;
    // Accepted: decoding can no longer fail.
    try {
        const platform::Bitmap whole = picture->Decode();
        if (whole.Width() != picture->Width() || whole.Height() != picture->Height()) std::abort();
        const platform::Bitmap reduced =
            picture->DecodeReduced(picture->Width() / 3, picture->Height() / 3);
        if (reduced.Width() < picture->Width() / 3 || reduced.Height() < picture->Height() / 3 ||
            reduced.Width() > picture->Width() || reduced.Height() > picture->Height())
            std::abort();
    } catch (const platform::EImageError&) {
        std::abort();
    }
    return 0;
}
