// The records that draw bitmaps: each rebuilds its picture as a bitmap (platform/
// BitmapStretch), registers it as a new image of the document and shows it where the
// record's bounds say.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "metafile/replay/BitmapStretch.h"
#include "metafile/replay/EMWParser.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFImages.h"
#include "pdf/PDFPage.h"
#include "platform/JpegPicture.h"

using namespace platform;

namespace {

// The operation text output and charts use to paint a monochrome glyph or symbol in the
// brush's colour: where the source is white the brush, elsewhere the destination stays.
constexpr uint32_t kDSPDxax = 0x00E20746;

// The raster operations EMR_BITBLT replays; any other makes it draw nothing.
constexpr uint32_t kReplayedOperations[] = {
    kDSPDxax, SRCCOPY,   BLACKNESS, DSTINVERT, MERGECOPY, MERGEPAINT, NOTSRCCOPY, NOTSRCERASE,
    PATCOPY,  PATINVERT, PATPAINT,  SRCAND,    SRCERASE,  SRCINVERT,  SRCPAINT,   WHITENESS};

bool BitBltOperation(uint32_t rop) {
    return std::find(std::begin(kReplayedOperations), std::end(kReplayedOperations), rop) !=
           std::end(kReplayedOperations);
}

// The replayed operation whose index (the third byte of its code) is `index`; 0 (none)
// for any other, such as 0xAA, which leaves the destination as it is.
uint32_t TernaryOperation(uint32_t index) {
    for (const uint32_t rop : kReplayedOperations)
        if (((rop >> 16) & 0xFF) == (index & 0xFF)) return rop;
    return 0;
}

// The operation StretchDIBits records for a brush-through copy; replayed as a plain copy.
constexpr uint32_t kPSDPxax = 0x00B8074A;

// How an operation that reads the destination is shown: the source drawn as a plain copy,
// then combined with the page beneath by a blend mode, or turned into a stencil that the
// brush paints through. The blend modes give the system's result exactly where either
// side is black or white, which is how the two-pass transparent pictures use them: a
// mask ANDed in (multiply) and the picture XORed (difference) or ORed (screen) over it.
struct Showing {
    uint32_t rop;  // what the source is rebuilt with
    TPDFBlendMode blend = bmNormal;
    bool stencil = false;
};

Showing ShowingFor(uint32_t rop) {
    switch (rop) {
        case SRCAND:
            return {SRCCOPY, bmMultiply};
        case SRCPAINT:
            return {SRCCOPY, bmScreen};
        case SRCINVERT:
            return {SRCCOPY, bmDifference};
        case kDSPDxax:
            return {SRCCOPY, bmNormal, true};
        case DSTINVERT:  // white painted in difference: 1 - destination, exactly
            return {DSTINVERT, bmDifference};
        default:
            return {rop};
    }
}

// The fields of the blit records at their offsets.
struct Blit {
    RectL bounds;
    int32_t x = 0, y = 0, width = 0, height = 0;  // destination, logical units
    uint32_t rop = 0;                             // or the blend function / transparent colour
    int32_t srcX = 0, srcY = 0;
    uint32_t usage = 0;
    int32_t srcWidth = 0, srcHeight = 0;  // the stretching records only
};

Blit ReadBlit(const EmfRecord& rec, bool stretching) {
    const LEReader r = rec.Reader();
    Blit b;
    b.bounds = EmfRectParam(rec);
    b.x = r.S32At(24), b.y = r.S32At(28), b.width = r.S32At(32), b.height = r.S32At(36);
    b.rop = r.U32At(40);
    b.srcX = r.S32At(44), b.srcY = r.S32At(48);
    b.usage = r.U32At(80);
    if (stretching) b.srcWidth = r.S32At(100), b.srcHeight = r.S32At(104);
    return b;
}

// Bounds that hold a rectangle; writers that do not work them out leave them empty
// (right < left), and the destination rectangle places the picture instead.
bool UsableBounds(const RectL& b) { return b.right >= b.left && b.bottom >= b.top; }

// The record's bitmap when it has bits to draw.
std::optional<EmfDib> SourceDib(const EmfRecord& rec) {
    std::optional<EmfDib> dib = ReadEmfDib(rec);
    if (dib && dib->bits.empty()) dib.reset();
    return dib;
}

int32_t Magnitude(int32_t v) {
    if (v == INT32_MIN) throw EMetafileError("a bitmap size of -2^31 pixels");
    return std::abs(v);
}

// A blank bitmap the size of |width| × |height| (within kMaxRebuiltPixels): monochrome
// for a 1-bit source, with alpha for a PNG file so that its transparency survives a plain
// copy.
Bitmap Target(int32_t width, int32_t height, const EmfDib& dib) {
    const PixelSize size = RebuiltSize(Magnitude(width), Magnitude(height));
    if (dib.biCompression == BI_PNG) {
        Bitmap b = BlankBitmap(size.width, size.height, 32);
        b.SetHasAlpha(true);
        return b;
    }
    return BlankBitmap(size.width, size.height, dib.biBitCount == 1 ? 1 : 24);
}

// A JPEG file inside the DIB when the record copies the whole of it, upright: it can go
// into the document as it is instead of being decoded and coded again.
std::optional<JpegPicture> WholeJpeg(const EmfDib& dib, PixelRect src, uint32_t rop) {
    if (dib.biCompression != BI_JPEG || rop != SRCCOPY) return std::nullopt;
    const std::span<const uint8_t> file = DibCompressedBits(dib.bmi, dib.bits);
    JpegPicture jpeg = JpegPicture::FromData(std::string(file.begin(), file.end()));
    if (src.x != 0 || src.y != 0 || src.width != jpeg.Width() || src.height != jpeg.Height())
        return std::nullopt;
    return jpeg;
}

}  // namespace

bool TEMWParser::HandleBitmap(const EmfRecord& rec) {
    try {
        switch (rec.iType) {
            case EMR_BITBLT:
                BitBltRecord(rec, false);
                return true;
            case EMR_TRANSPARENTBLT:
                BitBltRecord(rec, true);
                return true;
            case EMR_MASKBLT:
                MaskBltRecord(rec);
                return true;
            case EMR_STRETCHBLT:
                StretchBltRecord(rec);
                return true;
            case EMR_STRETCHDIBITS:
                StretchDIBitsRecord(rec);
                return true;
            case EMR_SETDIBITSTODEVICE:
                SetDIBitsToDeviceRecord(rec);
                return true;
            case EMR_ALPHABLEND:
                AlphaBlendRecord(rec);
                return true;
            default:
                return false;
        }
    } catch (const EImageError& e) {
        throw EMetafileError(EmfRecordName(rec.iType) + ": " + e.what());
    }
}

bool TEMWParser::BlendsWithTheBackdrop() const {
    for (const EmfRecord& rec : metafile_->Records()) {
        uint32_t rop = 0;
        try {
            if (rec.iType == EMR_BITBLT || rec.iType == EMR_STRETCHBLT || rec.iType == EMR_MASKBLT)
                rop = rec.Reader().U32At(40);
            else if (rec.iType == EMR_STRETCHDIBITS)
                rop = rec.Reader().U32At(68);
        } catch (const std::exception&) {
            continue;  // too short to be drawn; the replay counts it as damaged
        }
        if (rec.iType == EMR_MASKBLT && ShowingFor(TernaryOperation(rop >> 24)).blend != bmNormal)
            return true;
        if (ShowingFor(rop & 0x00FFFFFF).blend != bmNormal) return true;
    }
    return false;
}

void TEMWParser::PaintPaper() {
    Page.GSave();
    Page.SetRGBFillColor(1, 1, 1);
    Page.RectanglePdf(0, 0, Page.Width(), Page.Height());
    Page.Fill();
    Page.GRestore();
}

TEMWParser::ShownImage TEMWParser::RegisterBlit(const Bitmap& bitmap, uint32_t rop) {
    const Showing showing = ShowingFor(rop);
    if (!showing.stencil) return {RegisterBitmap(bitmap), showing.blend};
    // Black stays clear, every other colour takes the brush.
    ApplyBrushColor(true);
    return {Page.Document->AddImage(TPDFPicture(bitmap), icFaxG4, -1, true, 0x000000), bmNormal};
}

int TEMWParser::RegisterBitmap(const Bitmap& bitmap, int32_t maskIndex) {
    TPDFDocument& doc = *Page.Document;
    const TImageCompression compression = bitmap.BitsPerPixel() == 1 ? icFaxG4
                                          : doc.EMFImageAsJpeg()     ? icJpeg
                                                                     : icFlate;
    return doc.AddImage(TPDFPicture(bitmap), compression, maskIndex, false, -1);
}

void TEMWParser::PlaceByBounds(ShownImage image, const RectL& b, bool inclusive) {
    const double extra = inclusive ? 1 : 0;
    Page.ShowImage(image.index, SizeX(b.left), SizeY(b.top),
                   (double(b.right) - b.left + extra) * UnitX,
                   (double(b.bottom) - b.top + extra) * UnitY, 0, image.blend);
}

void TEMWParser::PlaceBlit(ShownImage image, const RectL& bounds, bool inclusive, int32_t x,
                           int32_t y, int32_t width, int32_t height) {
    if (UsableBounds(bounds)) {
        PlaceByBounds(image, bounds, inclusive);
        return;
    }
    // A side that runs against the page's axes (a negative size, or a y-up mapping) mirrors
    // the picture about the destination point, as the system mirrors it on the device.
    const TPDFPoint from = Point(x, y);
    const TPDFPoint to = Point(double(x) + width, double(y) + height);
    Page.ShowImage(image.index, from.x, from.y, to.x - from.x, to.y - from.y, 0, image.blend);
}

double TEMWParser::ImageWidth(int32_t width) const {
    // A mirroring world transform mirrors the picture; the mapping mode's direction does not.
    const XForm& world = WorldTransformOk ? RefDC.State().world : FallbackTransform;
    return std::copysign(ScaleX(), world.eM11) * UnitX * width;
}

double TEMWParser::ImageHeight(int32_t height) const {
    const XForm& world = WorldTransformOk ? RefDC.State().world : FallbackTransform;
    return std::copysign(ScaleY(), world.eM22) * UnitY * height;
}

void TEMWParser::FillDestination(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width == 0 || height == 0) {
        Page.NewPath();
        return;
    }
    BoxPath(RectL{x, y, x + width, y + height});
    Page.Fill();
}

void TEMWParser::InvertDestination(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width == 0 || height == 0) return;
    Page.GSave();
    Page.SetBlendMode(ShowingFor(DSTINVERT).blend);
    Page.SetRGBFillColor(1, 1, 1);
    BoxPath(RectL{x, y, x + width, y + height});
    Page.Fill();
    Page.GRestore();
}

void TEMWParser::BitBltRecord(const EmfRecord& rec, bool transparent) {
    const std::optional<EmfDib> dib = SourceDib(rec);
    const Blit b = ReadBlit(rec, transparent);
    // The transparent colour takes the place of the operation: a plain copy.
    const uint32_t rop = transparent ? SRCCOPY : b.rop;
    if (!BitBltOperation(rop)) return;
    const bool textColor = TextColorActive;
    if (textColor) LeaveTextColor();
    if (b.width != 0 && b.height != 0) {
        if (rop == DSTINVERT) {
            InvertDestination(b.x, b.y, b.width, b.height);
        } else if (dib) {
            Bitmap bitmap = Target(b.width, b.height, *dib);
            StretchDibInto(bitmap, dib->bmi, dib->bits, {b.srcX, b.srcY, b.width, b.height},
                           b.usage, ShowingFor(rop).rop);
            PlaceBlit(RegisterBlit(bitmap, rop), b.bounds, true, b.x, b.y, b.width, b.height);
        } else {
            // No source: the brush paints the rectangle, blackness and whiteness included.
            ApplyBrushColor(FontDirty);
            BoxPath(RectL{b.x, b.y, b.x + b.width, b.y + b.height});
            Page.Fill();
        }
    }
    if (textColor) EnterTextColor();
}

void TEMWParser::MaskBltRecord(const EmfRecord& rec) {
    const std::optional<EmfDib> dib = SourceDib(rec);
    const Blit b = ReadBlit(rec, false);
    if (!dib || b.width == 0 || b.height == 0) return;
    // A four-way code: the low three bytes are the operation where the mask is 1, the top
    // byte the index of the one where it is 0.
    const uint32_t foreground = b.rop & 0x00FFFFFF;
    const uint32_t background = TernaryOperation(b.rop >> 24);
    const LEReader r = rec.Reader();
    const std::optional<EmfDib> mask = ReadEmfMaskDib(rec);
    const bool textColor = TextColorActive;
    if (textColor) LeaveTextColor();
    const auto source = [&](uint32_t rop) {
        Bitmap bitmap = Target(b.width, b.height, *dib);
        StretchDibInto(bitmap, dib->bmi, dib->bits, {b.srcX, b.srcY, b.width, b.height}, b.usage,
                       ShowingFor(rop).rop);
        return bitmap;
    };
    if (!mask || mask->biBitCount != 1 || ShowingFor(foreground).stencil) {
        // Without a usable mask the foreground operation applies everywhere.
        if (BitBltOperation(foreground))
            PlaceBlit(RegisterBlit(source(foreground), foreground), b.bounds, true, b.x, b.y,
                      b.width, b.height);
    } else {
        if (BitBltOperation(background))
            PlaceBlit(RegisterBlit(source(background), background), b.bounds, true, b.x, b.y,
                      b.width, b.height);
        if (BitBltOperation(foreground)) {
            // The mask's 1 bits (white in a monochrome bitmap's usual palette) show the
            // foreground; its 0 bits are cut out of it.
            const PixelSize size = RebuiltSize(Magnitude(b.width), Magnitude(b.height));
            Bitmap cut = BlankBitmap(size.width, size.height, 1);
            StretchDibInto(cut, mask->bmi, mask->bits,
                           {r.S32At(100), r.S32At(104), b.width, b.height}, r.U32At(108), SRCCOPY);
            TPDFDocument& doc = *Page.Document;
            const int stencil = doc.AddImage(TPDFPicture(cut), icFaxG4, -1, true, 0x000000);
            const ShownImage shown{RegisterBitmap(source(foreground), stencil),
                                   ShowingFor(foreground).blend};
            PlaceBlit(shown, b.bounds, true, b.x, b.y, b.width, b.height);
        }
    }
    if (textColor) EnterTextColor();
}

void TEMWParser::StretchBltRecord(const EmfRecord& rec) {
    const std::optional<EmfDib> dib = SourceDib(rec);
    const Blit b = ReadBlit(rec, true);
    if (b.rop == DSTINVERT) {
        InvertDestination(b.x, b.y, b.width, b.height);
        return;
    }
    if (!dib) {
        FillDestination(b.x, b.y, b.width, b.height);
        return;
    }
    // The whole source at its own size (within kMaxRebuiltPixels); the record's source
    // rectangle is not used.
    const int32_t w = dib->biWidth, h = Magnitude(dib->biHeight);
    const int depth = dib->biBitCount == 1 ? 1 : 24;
    const PixelSize size = RebuiltSize(w, h);
    Bitmap first = BlankBitmap(size.width, size.height, depth);
    StretchDibInto(first, dib->bmi, dib->bits, {0, 0, w, h}, b.usage, SRCCOPY);
    ShownImage image;
    if (ShowingFor(b.rop).rop == SRCCOPY) {
        image = RegisterBlit(first, b.rop);
    } else {
        Bitmap second = BlankBitmap(size.width, size.height, depth);
        StretchBits(second, first, {0, 0, size.width, size.height}, b.rop);
        image.index = RegisterBitmap(second);
    }
    PlaceBlit(image, b.bounds, true, b.x, b.y, b.width, b.height);
}

void TEMWParser::StretchDIBitsRecord(const EmfRecord& rec) {
    const std::optional<EmfDib> dib = SourceDib(rec);
    const LEReader r = rec.Reader();
    const RectL bounds = EmfRectParam(rec);
    const int32_t x = r.S32At(24), y = r.S32At(28);
    const PixelRect src{r.S32At(32), r.S32At(36), r.S32At(40), r.S32At(44)};
    const uint32_t usage = r.U32At(64);
    uint32_t rop = r.U32At(68);
    const int32_t destWidth = r.S32At(72), destHeight = r.S32At(76);
    // Without bounds only a destination that comes out next to nothing draws nothing.
    if (!UsableBounds(bounds)) {
        const TPDFPoint from = Point(x, y);
        const TPDFPoint to = Point(double(x) + destWidth, double(y) + destHeight);
        if (std::fabs(to.x - from.x) < 0.01 || std::fabs(to.y - from.y) < 0.01) return;
    }
    if (!dib || src.width == 0 || src.height == 0) return;

    if (rop == kPSDPxax) rop = SRCCOPY;
    ShownImage image;
    if (const std::optional<JpegPicture> jpeg = WholeJpeg(*dib, src, rop)) {
        image.index = Page.Document->AddImage(TPDFPicture(*jpeg), icJpeg, -1, false, -1);
    } else {
        Bitmap bitmap = Target(src.width, src.height, *dib);
        StretchDibInto(bitmap, dib->bmi, dib->bits, src, usage, ShowingFor(rop).rop);
        image = RegisterBlit(bitmap, rop);
    }
    PlaceBlit(image, bounds, true, x, y, destWidth, destHeight);
}

void TEMWParser::SetDIBitsToDeviceRecord(const EmfRecord& rec) {
    const std::optional<EmfDib> dib = SourceDib(rec);
    const LEReader r = rec.Reader();
    const RectL bounds = EmfRectParam(rec);
    const int32_t srcX = r.S32At(32), srcY = r.S32At(36);
    const int32_t width = r.S32At(40), height = r.S32At(44);
    const uint32_t usage = r.U32At(64), startScan = r.U32At(68), scanLines = r.U32At(72);
    if (!dib || width <= 0 || height <= 0) return;
    Bitmap bitmap = Target(width, height, *dib);
    SetDibBitsInto(bitmap, dib->bmi, dib->bits, srcX, srcY, startScan, scanLines, usage);
    Page.ShowImage(RegisterBitmap(bitmap), SizeX(bounds.left), SizeY(bounds.top), ImageWidth(width),
                   ImageHeight(height), 0);
}

void TEMWParser::AlphaBlendRecord(const EmfRecord& rec) {
    const std::optional<EmfDib> dib = SourceDib(rec);
    const Blit b = ReadBlit(rec, true);
    if (b.srcWidth < 1 || b.srcHeight < 1) {
        FillDestination(b.x, b.y, b.width, b.height);
        return;
    }
    if (!dib) return;
    // Never monochrome; a 32-bit source keeps its alpha for the blend.
    const PixelSize size = RebuiltSize(b.srcWidth, b.srcHeight);
    Bitmap first = BlankBitmap(size.width, size.height, dib->biBitCount == 32 ? 32 : 24);
    StretchDibInto(first, dib->bmi, dib->bits, {b.srcX, b.srcY, b.srcWidth, b.srcHeight}, b.usage,
                   SRCCOPY);
    Bitmap second = BlankBitmap(size.width, size.height, 24);
    AlphaBlendInto(second, first, b.rop);
    PlaceBlit({RegisterBitmap(second), bmNormal}, b.bounds, false, b.x, b.y, b.width, b.height);
}
