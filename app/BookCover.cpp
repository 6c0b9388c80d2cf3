/*
 * Loads a book's cover picture (JPEG or PNG), shrinks it when the page would show it finer than
 * kCoverDpi, draws it centred on a page, and lets the books of a batch share loaded covers. The
 * sized Load calls the plain one, then uses KeptSize to decide whether to shrink. A process-wide
 * shelf, keyed by normalised path and page size, is filled by SharedCover only while at least one
 * TCoverBatch lives; the last batch to end empties it. SharedCover holds the shelf lock just long
 * enough to find the entry, then loads under that entry's own lock, so each entry is read once and
 * a failure is kept and raised again for later callers.
 */
#include "BookCover.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "pdf/PDF.h"
#include "platform/BitmapShrink.h"
#include "platform/PngReader.h"

namespace {

// The size the picture is kept at on a page of pageHeight x pageWidth points: its own, or
// kCoverDpi at the size it is shown at when that is less.
std::pair<int32_t, int32_t> KeptSize(int32_t w, int32_t h, int pageHeight, int pageWidth) {
    // Points per picture pixel once fitted: a 3000x4500 picture on a 800x600 page gives min(0.2,
    // 0.178) = 0.178, so pixels = 0.741 and the kept size is 2222x3333.
    const double shown = std::min(double(pageWidth) / w, double(pageHeight) / h);
    const double pixels = shown * kCoverDpi / 72.0;  // kept pixels per picture pixel
    if (!(pixels < 1)) return {w, h};
    const auto side = [&](int32_t n) {
        // Each side stays between one pixel and its original size.
        return std::clamp(static_cast<int32_t>(std::floor(n * pixels)), 1, n);
    };
    return {side(w), side(h)};
}

}  // namespace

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

TBookCover TBookCover::Load(const std::filesystem::path& path, int pageHeight, int pageWidth) {
    TBookCover cover = Load(path);
    // A page size that is zero or negative leaves the picture as read.
    if (pageHeight <= 0 || pageWidth <= 0) return cover;
    const auto [w, h] = KeptSize(cover.Width(), cover.Height(), pageHeight, pageWidth);
    // An unchanged size keeps a JPEG's own bytes, which Draw then copies into the file.
    if (w == cover.Width() && h == cover.Height()) return cover;
    try {
        if (cover.jpeg_) {
            // The JPEG is decoded at a reduced size, then averaged down to exactly w x h;
            // codeAsJpeg_ makes Draw code it as JPEG again.
            const platform::Bitmap reduced = cover.jpeg_->DecodeReduced(w, h);
            cover.jpeg_.reset();
            cover.bitmap_ = platform::ShrinkBitmap(reduced, w, h);
            cover.codeAsJpeg_ = true;
        } else {
            cover.bitmap_ = platform::ShrinkBitmap(*cover.bitmap_, w, h);
        }
    } catch (const platform::EImageError& e) {
        throw platform::EImageError("Cover picture \"" + path.string() + "\": " + e.what());
    }
    return cover;
}

void TBookCover::Draw(TPDFDocument& doc, int pageHeight, int pageWidth) const {
    TPDFPage& page = *doc.CurrentPage();
    page.SetHeight(pageHeight);
    page.SetWidth(pageWidth);
    const int index = jpeg_         ? doc.AddImage(*jpeg_, icJpeg)
                      : codeAsJpeg_ ? doc.AddImage(*bitmap_, icJpeg)
                                    : doc.AddImage(*bitmap_, icFlate);
    const double w = Width();
    const double h = Height();
    // Sizes in device units, which are points at the document's default resolution.
    const double pageW = page.Width() * page.UnitFactor, pageH = page.Height() * page.UnitFactor;
    // The picture is scaled to fit the page with its aspect ratio kept and is centred on the axis
    // with spare room.
    const double scale = std::min(pageW / w, pageH / h);
    const double drawW = w * scale, drawH = h * scale;
    page.ShowImage(index, (pageW - drawW) / 2, (pageH - drawH) / 2, drawW, drawH, 0);
}

namespace {

// One cover of the shelf: read by the first book that asks, under its own lock, so that
// books asking for other covers do not wait for it.
struct TShelfEntry {
    std::mutex Reading;
    bool Read = false;
    std::shared_ptr<const TBookCover> Cover;
    std::string Failure;
};

struct TCoverShelf {
    std::mutex Lock;
    int Batches = 0;
    std::map<std::tuple<std::filesystem::path, int, int>, std::shared_ptr<TShelfEntry>> Entries;
};

TCoverShelf& Shelf() {
    static TCoverShelf shelf;
    return shelf;
}

}  // namespace

TCoverBatch::TCoverBatch() {
    std::lock_guard<std::mutex> lock(Shelf().Lock);
    ++Shelf().Batches;
}

TCoverBatch::~TCoverBatch() {
    std::lock_guard<std::mutex> lock(Shelf().Lock);
    // Covers still held through shared pointers outlive the clearing.
    if (--Shelf().Batches == 0) Shelf().Entries.clear();
}

std::shared_ptr<const TBookCover> SharedCover(const std::filesystem::path& path, int pageHeight,
                                              int pageWidth) {
    std::shared_ptr<TShelfEntry> entry;
    {
        TCoverShelf& shelf = Shelf();
        std::lock_guard<std::mutex> lock(shelf.Lock);
        if (shelf.Batches > 0) {
            std::shared_ptr<TShelfEntry>& slot =
                shelf.Entries[{path.lexically_normal(), pageHeight, pageWidth}];
            if (!slot) slot = std::make_shared<TShelfEntry>();
            entry = slot;
        }
    }
    // With no batch alive, nothing is cached and each call reads the file.
    if (!entry)
        return std::make_shared<const TBookCover>(TBookCover::Load(path, pageHeight, pageWidth));
    std::lock_guard<std::mutex> lock(entry->Reading);
    if (!entry->Read) {
        try {
            entry->Cover =
                std::make_shared<const TBookCover>(TBookCover::Load(path, pageHeight, pageWidth));
        } catch (const platform::EImageError& e) {
            entry->Failure = e.what();
        }
        // Read is set even after a failure, so a bad file is not tried again.
        entry->Read = true;
    }
    if (!entry->Cover) throw platform::EImageError(entry->Failure);
    return entry->Cover;
}

std::filesystem::path CoverPathFor(const std::filesystem::path& cover,
                                   const std::filesystem::path& inputFile) {
    // An empty or absolute path is returned unchanged.
    if (cover.empty() || cover.is_absolute()) return cover;
    return inputFile.parent_path() / cover;
}
