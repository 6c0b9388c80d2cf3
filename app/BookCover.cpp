#include "BookCover.h"

#include <algorithm>

#include "pdf/PDF.h"
#include "platform/PngReader.h"

TBookCover TBookCover::Load(const std::filesystem::path& path) {
    const std::vector<uint8_t> data = platform::ReadPictureFile(path);
    TBookCover cover;
    try {
        if (platform::LooksLikeJpeg(data))
            cover.jpeg_ = platform::JpegPicture::FromData(std::string(data.begin(), data.end()));
        else if (platform::LooksLikePng(data))
            cover.bitmap_ = platform::ReadPng(data);
        else
            throw platform::EImageError("neither a JPEG nor a PNG picture");
    } catch (const platform::EImageError& e) {
        throw platform::EImageError("Cover picture \"" + path.string() + "\": " + e.what());
    }
    return cover;
}

void TBookCover::Draw(TPDFDocument& doc, int pageHeight, int pageWidth) const {
    TPDFPage& page = *doc.CurrentPage();
    page.SetHeight(pageHeight);
    page.SetWidth(pageWidth);
    const int index = jpeg_ ? doc.AddImage(*jpeg_, icJpeg) : doc.AddImage(*bitmap_, icFlate);
    const double w = jpeg_ ? jpeg_->Width() : bitmap_->Width();
    const double h = jpeg_ ? jpeg_->Height() : bitmap_->Height();
    // Sizes in device units, which are points at the document's default resolution.
    const double pageW = page.Width() * page.UnitFactor, pageH = page.Height() * page.UnitFactor;
    const double scale = std::min(pageW / w, pageH / h);
    const double drawW = w * scale, drawH = h * scale;
    page.ShowImage(index, (pageW - drawW) / 2, (pageH - drawH) / 2, drawW, drawH, 0);
}

std::filesystem::path CoverPathFor(const std::filesystem::path& cover,
                                   const std::filesystem::path& inputFile) {
    if (cover.empty() || cover.is_absolute()) return cover;
    return inputFile.parent_path() / cover;
}
