// A book's cover picture, shown alone on the first page of the converted book.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"

class TPDFDocument;

class TBookCover {
  public:
    // Reads a JPEG or PNG file (told apart by their first bytes). Raises
    // platform::EImageError naming the file when it cannot be read or is neither.
    static TBookCover Load(const std::filesystem::path& path);

    // Whether the picture has see-through parts, kept through a soft mask (PDF 1.4).
    bool Translucent() const { return bitmap_ && bitmap_->Translucent(); }

    // Shows the picture on the document's current page, made pageHeight x pageWidth
    // points: as large as fits with its aspect ratio kept, centred. A JPEG goes into the
    // file byte for byte. The caller starts the next page.
    void Draw(TPDFDocument& doc, int pageHeight, int pageWidth) const;

  private:
    std::optional<platform::JpegPicture> jpeg_;
    std::optional<platform::Bitmap> bitmap_;  // from a PNG, alpha included
};

// The cover file of a book: a relative cover path is taken from the book's folder.
std::filesystem::path CoverPathFor(const std::filesystem::path& cover,
                                   const std::filesystem::path& inputFile);
