// The image registry: every picture pages may show, compressed once when it is added and
// written once as an image XObject ("Im" + index) by the first page save that needs it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PDFTypes.h"

namespace platform {
class Bitmap;
class JpegPicture;
}  // namespace platform

class TPDFDocument;
class TPDFWriter;

enum TImageCompression : uint8_t { icFlate, icJpeg, icFaxG3, icFaxG3TwoD, icFaxG4 };

// What AddImage takes: a bitmap or a JPEG picture, which stays the caller's. A picture
// made from neither is refused with "Not valid image.".
class TPDFPicture {
  public:
    TPDFPicture() = default;
    TPDFPicture(const platform::Bitmap& bitmap) : Bitmap(&bitmap) {}
    TPDFPicture(const platform::JpegPicture& jpeg) : Jpeg(&jpeg) {}

    const platform::Bitmap* Bitmap = nullptr;
    const platform::JpegPicture* Jpeg = nullptr;
};

class TPDFImage {
  public:
    // Compresses the picture at once; raises TPDFException (or std::runtime_error for a
    // CCITT picture of more than one bit per pixel) and leaves nothing behind on failure.
    // A negative mask index means none. transparentColor is a colour value, or -1 for
    // the bitmap's own transparent colour.
    TPDFImage(const TPDFPicture& picture, TImageCompression compression, TPDFDocument* document,
              int32_t maskIndex, bool isMask, int32_t transparentColor);
    TPDFImage(const TPDFImage&) = delete;
    TPDFImage& operator=(const TPDFImage&) = delete;

    // Writes the XObject (after its mask) the first time; later calls do nothing.
    void Save(TPDFWriter& w);

    TPDFDocument* Document;
    TImageCompression Compression;
    std::string Name;
    int32_t ObjectNumber = -1;
    int32_t Height = 0;
    int32_t Width = 0;
    std::string Data;  // the compressed samples until written
    int32_t BitsPerComponent = 8;
    bool Grayscale = false;
    bool Written = false;
    bool IsMask = false;
    int32_t MaskIndex = -1;
    bool BlackIs1 = false;
    // The picture's alpha as deflated 8-bit grey samples, written as the image's /SMask;
    // empty for an opaque picture.
    std::string SoftMask;
    int32_t SoftMaskObjectNumber = -1;

  private:
    void CompressFlate(const platform::Bitmap& bitmap);
    void CompressMask(const platform::Bitmap& bitmap, int32_t transparentColor);
    void CompressJpeg(const TPDFPicture& picture);
    void CompressFax(const platform::Bitmap& bitmap);
    void KeepAlpha(const platform::Bitmap& bitmap);
    std::string Deflate(std::string_view samples) const;
    void WriteSoftMask(TPDFWriter& w);
};

class TPDFImages {
  public:
    explicit TPDFImages(TPDFDocument* document) : Document(document) {}
    ~TPDFImages();

    // Makes the image and appends it as "Im" + its index; a failure adds nothing.
    TPDFImage* Add(const TPDFPicture& picture, TImageCompression compression, int32_t maskIndex,
                   bool isMask, int32_t transparentColor);
    int Count() const { return static_cast<int>(list_.size()); }
    TPDFImage* Items(int index) const { return list_.at(static_cast<size_t>(index)).get(); }
    void Clear() { list_.clear(); }

    TPDFDocument* Document;

  private:
    std::vector<std::unique_ptr<TPDFImage>> list_;
};
