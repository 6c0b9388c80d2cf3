// The picture readers on damaged files: .bmp files and bare DIBs, JPEG headers and PNG
// files must come back as pictures or as EImageError, never as a crash or a read outside
// the input. What is read is then compressed as the image writer compresses it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>

#include "pdf/PDF.h"
#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"
#include "platform/PngReader.h"

namespace {

// Larger pictures are read but not compressed, to keep each run short.
constexpr int64_t kMaxCompressedPixels = 1 << 18;

void Compress(const platform::Bitmap& b) {
    if (int64_t{b.Width()} * b.Height() > kMaxCompressedPixels) return;
    const std::string rgb = b.RGBSamples();
    if (rgb.size() != size_t(b.Width()) * size_t(b.Height()) * 3) std::abort();
    TPDFDocument doc;
    std::string out;
    std::ostringstream sink;
    doc.OutputStream = &sink;
    doc.BeginDoc();
    doc.AddImage(b, icFlate);
    doc.AddImage(b, icFlate, -1, true);
    if (b.BitsPerPixel() == 1) doc.AddImage(b, icFaxG4);
    doc.Abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    const std::span<const uint8_t> bytes(data, size);
    try {
        if (platform::LooksLikeJpeg(bytes)) {
            platform::JpegPicture::FromData(std::string(reinterpret_cast<const char*>(data), size));
        } else if (platform::LooksLikePng(bytes)) {
            Compress(platform::ReadPng(bytes));
        } else {
            Compress(platform::Bitmap::FromBmp(bytes));
        }
    } catch (const std::runtime_error&) {
    }
    // The same bytes as a metafile record's BITMAPINFO, with the bits after its first 40.
    try {
        if (size >= 40) Compress(platform::Bitmap::FromDIB(bytes, bytes.subspan(40)));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
