// A book's cover picture, shown alone on the first page of the converted book.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"

class TPDFDocument;

// The finest a cover is kept at: a picture with more pixels than this many to the inch
// of the page it fills is shrunk to it, since no reader shows more of it.
inline constexpr int kCoverDpi = 300;

class TBookCover {
  public:
    // Reads a JPEG or PNG file (told apart by their first bytes) as it is. Raises
    // platform::EImageError naming the file, with the reason, when it cannot be read, is
    // neither, or is damaged.
    static TBookCover Load(const std::filesystem::path& path);
    // The same, made ready for pages of pageHeight x pageWidth points: a picture that
    // would be shown at more than kCoverDpi is shrunk to that (by averaging; a JPEG is
    // decoded at a reduced size first and coded again). Any other picture stays as Load
    // reads it.
    static TBookCover Load(const std::filesystem::path& path, int pageHeight, int pageWidth);

    // Whether the picture has see-through parts, kept through a soft mask (PDF 1.4).
    bool Translucent() const { return bitmap_ && bitmap_->Translucent(); }
    int32_t Width() const { return jpeg_ ? jpeg_->Width() : bitmap_->Width(); }
    int32_t Height() const { return jpeg_ ? jpeg_->Height() : bitmap_->Height(); }

    // Shows the picture on the document's current page, made pageHeight x pageWidth
    // points: as large as fits with its aspect ratio kept, centred. A JPEG that was not
    // shrunk goes into the file byte for byte; a shrunk one is coded as JPEG again at the
    // document's JPEG quality. The caller starts the next page.
    void Draw(TPDFDocument& doc, int pageHeight, int pageWidth) const;

  private:
    std::optional<platform::JpegPicture> jpeg_;
    std::optional<platform::Bitmap> bitmap_;  // from a PNG (alpha included) or a shrunk JPEG
    bool codeAsJpeg_ = false;                 // a shrunk JPEG
};

// Covers shared by the books of a batch. While a TCoverBatch lives, a cover file is read
// (and shrunk) once for each page size and the books that name it share the picture,
// however many are converted at once; a file that cannot be read is tried once too. With
// no batch alive, every call reads the file afresh. Batches may nest.
class TCoverBatch {
  public:
    TCoverBatch();
    ~TCoverBatch();
    TCoverBatch(const TCoverBatch&) = delete;
    TCoverBatch& operator=(const TCoverBatch&) = delete;
};

// TBookCover::Load(path, pageHeight, pageWidth), shared as TCoverBatch says.
std::shared_ptr<const TBookCover> SharedCover(const std::filesystem::path& path, int pageHeight,
                                              int pageWidth);

// The cover file of a book: a relative cover path is taken from the book's folder.
std::filesystem::path CoverPathFor(const std::filesystem::path& cover,
                                   const std::filesystem::path& inputFile);
