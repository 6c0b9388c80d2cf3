/*
 * Compresses pictures into PDF image data as they are added and writes them as image XObjects. The
 * constructor checks the picture and its mask index, then takes one path: a mask becomes a CCITT
 * Group 4 stencil, JPEG keeps or encodes JPEG data, Flate deflates RGB samples, and the fax modes
 * code a one-bit bitmap. Translucent JPEG or Flate images also get deflated alpha samples. Save
 * writes the referenced mask image first, then any soft mask, then the image with its filter and
 * decode parameters, and clears the data. TPDFImages owns the images and names each one after its
 * position.
 */
#include "pdf/PDFImages.h"

#include <stdexcept>

#include "pdf/PDFDocument.h"
#include "pdf/PDFWriter.h"
#include "pdf/codecs/pdfCCITT.h"
#include "pdf/codecs/pdfZLib.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/JpegPicture.h"

namespace {

int32_t PictureWidth(const TPDFPicture& p) {
    // Bitmap takes precedence over Jpeg when a picture carries both; a picture with neither gives
    // 0.
    return p.Bitmap ? p.Bitmap->Width() : p.Jpeg ? p.Jpeg->Width() : 0;
}
int32_t PictureHeight(const TPDFPicture& p) {
    return p.Bitmap ? p.Bitmap->Height() : p.Jpeg ? p.Jpeg->Height() : 0;
}

// Perceived brightness of a palette entry; a missing entry reads as black.
int Brightness(const std::vector<platform::RGBQuad>& palette, size_t index) {
    if (index >= palette.size()) return 0;
    const platform::RGBQuad& q = palette[index];
    // These are the Rec. 601 luma weights scaled by 1000: white gives 255000 and black 0.
    return 299 * q.Red + 587 * q.Green + 114 * q.Blue;
}

TCCITTBitmap FaxView(const platform::Bitmap& bitmap) {
    // Describes the bitmap's bits, size and row stride to the CCITT coder.
    return {bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), 1, false};
}

}  // namespace

TPDFImage::TPDFImage(const TPDFPicture& picture, TImageCompression compression,
                     TPDFDocument* document, int32_t maskIndex, bool isMask,
                     int32_t transparentColor)
    : Document(document), Compression(compression) {
    // Compression indexes the mode and filter tables, so values past icFaxG4 are refused here.
    if (compression > icFaxG4) throw TPDFException("Out of range");
    // The coder codes bit 1 as white; a palette whose entry 1 is the darker one needs the
    // reader told. Decided from the palette, not from whatever the first pixel happens to
    // be, so that two pictures with one palette come out alike.
    const platform::Bitmap* bitmap = picture.Bitmap;
    if (bitmap && bitmap->BitsPerPixel() == 1 && compression != icJpeg && !isMask)
        BlackIs1 = Brightness(bitmap->Palette(), 1) < Brightness(bitmap->Palette(), 0);

    // Any negative index becomes -1, the one value Save tests for "no mask".
    if (maskIndex < 0) maskIndex = -1;
    if (maskIndex >= 0) {
        if (isMask) throw TPDFException("Mask Image cannot have mask");
        // The mask must already be in the document's registry and flagged IsMask, so it has to be
        // added before the image that uses it.
        if (!document || maskIndex >= document->Images().Count())
            throw TPDFException("Unknow Mask Image. Out of bound.");
        if (!document->Images().Items(maskIndex)->IsMask)
            throw TPDFException("Mask Image not marked as \"Mask Image\".");
    }
    if (isMask && !bitmap) throw TPDFException("Create Mask available only for bitmap images");
    MaskIndex = maskIndex;
    IsMask = isMask;
    // Width and Height are read before the validity check; a picture with neither source yields 0
    // and is refused on the next line.
    Width = PictureWidth(picture);
    Height = PictureHeight(picture);
    if (!picture.Bitmap && !picture.Jpeg) throw TPDFException("Not valid image.");

    // A mask always goes to Group 4, whatever compression was asked for. Otherwise JPEG keeps a
    // JPEG source, Flate decodes one, and the CCITT modes need a bitmap.
    if (isMask) {
        CompressMask(*bitmap, transparentColor);
    } else if (compression == icJpeg) {
        CompressJpeg(picture);
    } else if (compression == icFlate) {
        CompressFlate(bitmap ? *bitmap : picture.Jpeg->Decode());
    } else {
        if (!bitmap) throw TPDFException("CCITT compression work only for bitmap");
        CompressFax(*bitmap);
    }
}

void TPDFImage::CompressMask(const platform::Bitmap& bitmap, int32_t transparentColor) {
    // -1 takes the bitmap's own transparent colour; any other value is used as the colour itself.
    const uint32_t color = transparentColor == -1 ? bitmap.TransparentColor()
                                                  : static_cast<uint32_t>(transparentColor);
    const platform::Bitmap mask = bitmap.Mask(color);
    ::CompressBitmap(FaxView(mask), Data, cmGroup4);
    Grayscale = true;
    // Compression is overwritten so that Save writes the CCITT filter with K -1 for the mask.
    Compression = icFaxG4;
    BitsPerComponent = 1;
}

void TPDFImage::CompressJpeg(const TPDFPicture& picture) {
    if (picture.Jpeg) {
        // A JPEG picture goes in as it is: coding it again would only lose quality.
        Data = picture.Jpeg->Data();
        Grayscale = picture.Jpeg->Grayscale();
    } else {
        // Without a document, the quality is 80.
        const int quality = Document ? Document->JPEGQuality() : 80;
        Data = platform::JpegPicture::FromBitmap(*picture.Bitmap, quality).Data();
        // JPEG carries no alpha, so a translucent bitmap keeps its transparency as a separate soft
        // mask.
        KeepAlpha(*picture.Bitmap);
    }
    BitsPerComponent = 8;
}

void TPDFImage::CompressFlate(const platform::Bitmap& bitmap) {
    Data = Deflate(bitmap.RGBSamples());
    BitsPerComponent = 8;
    KeepAlpha(bitmap);
}

void TPDFImage::KeepAlpha(const platform::Bitmap& bitmap) {
    // Only translucent bitmaps get soft-mask samples; otherwise SoftMask stays empty and Save
    // writes no /SMask.
    if (bitmap.Translucent()) SoftMask = Deflate(bitmap.AlphaSamples());
}

std::string TPDFImage::Deflate(std::string_view samples) const {
    // Through the document's writer, so that large pictures are compressed in blocks on
    // its workers.
    if (Document) return Document->Writer().Deflate(samples, TPDFStreamKind::ImageSamples);
    return DeflateString(samples, TCompressionLevel::clDefault);
}

void TPDFImage::CompressFax(const platform::Bitmap& bitmap) {
    if (bitmap.BitsPerPixel() != 1)
        throw EVellaryError("Cannot compress not monochrome image via CCITT");
    // The table is indexed by Compression. Only icFaxG3 (2), icFaxG3TwoD (3) and icFaxG4 (4) reach
    // here, so its first two entries are never used.
    static const TCCITTMode kModes[] = {cmGroup3OneD, cmGroup3OneD, cmGroup3OneD, cmGroup3TwoD,
                                        cmGroup4};
    ::CompressBitmap(FaxView(bitmap), Data, kModes[Compression]);
    BitsPerComponent = 1;
}

void TPDFImage::WriteSoftMask(TPDFWriter& w) {
    // The samples are moved into the writer, and the string is cleared afterwards so it is left
    // empty.
    w.WriteStream(SoftMaskObjectNumber, std::move(SoftMask), [&](const std::string& length) {
        w.Line("/Type /XObject");
        w.Line("/Subtype /Image");
        w.Line("/ColorSpace /DeviceGray");
        w.Line("/BitsPerComponent 8");
        w.Line("/Width " + TPDFWriter::Integer(Width));
        w.Line("/Height " + TPDFWriter::Integer(Height));
        w.Line("/Filter /FlateDecode");
        w.Line(length);
    });
    SoftMask.clear();
}

void TPDFImage::Save(TPDFWriter& w) {
    // Written makes Save idempotent, so a mask shared by several images is written only once, by
    // the first image saved.
    if (Written) return;
    TPDFImage* mask = MaskIndex != -1 ? Document->Images().Items(MaskIndex) : nullptr;
    // The mask is saved first; its own Written flag stops a second write when the mask image
    // itself comes up later.
    if (mask) mask->Save(w);
    const bool softMask = !SoftMask.empty();
    if (softMask) WriteSoftMask(w);
    w.WriteStream(ObjectNumber, std::move(Data), [&](const std::string& length) {
        w.Line("/Type /XObject");
        w.Line("/Subtype /Image");
        // An image mask has no colour space: its samples only say where to paint.
        if (!IsMask)
            w.Line(BitsPerComponent == 1 || Grayscale ? "/ColorSpace /DeviceGray"
                                                      : "/ColorSpace /DeviceRGB");
        w.Line("/BitsPerComponent " + TPDFWriter::Integer(BitsPerComponent));
        w.Line("/Width " + TPDFWriter::Integer(Width));
        w.Line("/Height " + TPDFWriter::Integer(Height));
        if (IsMask) w.Line("/ImageMask " + TPDFWriter::Bool(true));
        if (mask) w.Line("/Mask " + TPDFWriter::Ref(mask->ObjectNumber));
        if (softMask) w.Line("/SMask " + TPDFWriter::Ref(SoftMaskObjectNumber));
        static const char* const kFilters[] = {
            "/Filter /FlateDecode", "/Filter /DCTDecode", "/Filter [/CCITTFaxDecode]",
            "/Filter [/CCITTFaxDecode]", "/Filter [/CCITTFaxDecode]"};
        // Index 0 is Flate, 1 is DCT for JPEG, and 2 to 4 are the CCITT modes.
        w.Line(kFilters[Compression]);
        w.Line(length);
        // K 0 is one-dimensional Group 3, K 1 mixed Group 3 and K -1 Group 4; BlackIs1, set in the
        // constructor, tells the reader about an inverted palette.
        if (Compression >= icFaxG3) {
            static const char* const kParms[] = {"/DecodeParms [<</K 0 /Columns ",
                                                 "/DecodeParms [<</K 1 /Columns ",
                                                 "/DecodeParms [<</K -1 /Columns "};
            w.Line(kParms[Compression - icFaxG3] + TPDFWriter::Integer(Width) + " /Rows " +
                   TPDFWriter::Integer(Height) + (BlackIs1 ? "/BlackIs1 true" : "") + ">>]");
        }
    });
    // Data was moved into the writer; clearing it leaves the image with no samples, and Written
    // stops any later write.
    Data.clear();
    Written = true;
}

TPDFImages::~TPDFImages() = default;

TPDFImage* TPDFImages::Add(const TPDFPicture& picture, TImageCompression compression,
                           int32_t maskIndex, bool isMask, int32_t transparentColor) {
    auto image = std::make_unique<TPDFImage>(picture, compression, Document, maskIndex, isMask,
                                             transparentColor);
    list_.push_back(std::move(image));
    // The index is taken after the push_back, so the first image is "Im0" and each name matches
    // the position Items uses.
    list_.back()->Name = "Im" + std::to_string(list_.size() - 1);
    return list_.back().get();
}
