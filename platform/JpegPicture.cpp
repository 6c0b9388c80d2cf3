#include "platform/JpegPicture.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace platform {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps
// back to the frame that set the jump buffer up; that frame makes nothing with a
// destructor after the jump target, and the message is kept for the exception raised
// there. Warnings (such as data ending early, or corrupt data the decoder stepped over)
// are counted and the first one kept: they mean damage the decoder papered over.
struct ErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    char Warning[JMSG_LENGTH_MAX];
    int Warnings = 0;
};

void ErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->Message);
    std::longjmp(manager->Jump, 1);
}

void OutputMessage(j_common_ptr) {}

// Level -1 is a warning; the others are trace messages. Stray bytes before a marker are
// no damage to the picture: the decoder finds the marker and loses nothing, and many
// cameras and editors leave such bytes behind, so that warning alone is let through.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0 || info->err->msg_code == JWRN_EXTRANEOUS_DATA) return;
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    if (manager->Warnings++ == 0) (*info->err->format_message)(info, manager->Warning);
}

void SetUpErrors(ErrorManager& manager) {
    jpeg_std_error(&manager.Public);
    manager.Public.error_exit = ErrorExit;
    manager.Public.output_message = OutputMessage;
    manager.Public.emit_message = EmitMessage;
    manager.Message[0] = '\0';
    manager.Warning[0] = '\0';
}

struct Header {
    int32_t Width = 0, Height = 0;
    int Components = 0;
};

// What ReadJpeg does beyond the header: decode every scan line at scaleNum / 8 of the
// picture's size as RGB, handing each to `row` (which may be empty: the data is then only
// checked). Decoding stops at the first warning.
struct Decoding {
    int ScaleNum = 8;
    std::function<void(const uint8_t* rgb, int32_t width, int32_t y, int32_t height)> Row;
};

// Reads the header, and decodes the picture when `decoding` is given. Returns "" or what
// is wrong with the data: libjpeg's error, or its first warning.
std::string ReadJpeg(const std::string& data, Header& header, const Decoding* decoding) {
    ErrorManager errors;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    SetUpErrors(errors);
    info.err = &errors.Public;
    // Made before the jump target, so that a jump skips no constructor.
    std::string failure;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return errors.Message[0] ? errors.Message : "JPEG data rejected";
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    header.Width = static_cast<int32_t>(info.image_width);
    header.Height = static_cast<int32_t>(info.image_height);
    header.Components = info.num_components;
    if (decoding && (header.Components == 1 || header.Components == 3) &&
        static_cast<int64_t>(header.Width) * header.Height <= Bitmap::kMaxPixels) {
        info.out_color_space = JCS_RGB;
        info.scale_num = static_cast<unsigned>(std::clamp(decoding->ScaleNum, 1, 8));
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        const auto width = static_cast<int32_t>(info.output_width);
        const auto height = static_cast<int32_t>(info.output_height);
        // The row is libjpeg's, freed with the decompressor whichever way it ends.
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                   JPOOL_IMAGE, info.output_width * 3, 1);
        while (info.output_scanline < info.output_height && errors.Warnings == 0) {
            const auto y = static_cast<int32_t>(info.output_scanline);
            jpeg_read_scanlines(&info, row, 1);
            if (!decoding->Row) continue;
            try {
                decoding->Row(row[0], width, y, height);
            } catch (...) {
                jpeg_destroy_decompress(&info);
                throw;
            }
        }
        if (errors.Warnings == 0) jpeg_finish_decompress(&info);
        if (errors.Warnings > 0) failure = errors.Warning;
    }
    jpeg_destroy_decompress(&info);
    return failure;
}

// Codes rows of RGB bytes as a baseline JPEG into a buffer that libjpeg allocates.
std::string WriteJpeg(const uint8_t* rgb, int32_t width, int32_t height, int quality,
                      unsigned char*& buffer, unsigned long& size) {
    ErrorManager errors;
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    SetUpErrors(errors);
    info.err = &errors.Public;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_compress(&info);
        return errors.Message[0] ? errors.Message : "JPEG compression failed";
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(rgb + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return {};
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> data) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

JpegPicture JpegPicture::FromData(std::string data) {
    if (!LooksLikeJpeg(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size())))
        throw EImageError("Not a JPEG file (no SOI marker)");
    // Decoded at an eighth of its size: every code of the data is still read, so damage
    // shows, while the picture is not built up. A size beyond the limits is refused from
    // the header alone.
    Header header;
    const Decoding check{.ScaleNum = 1, .Row = {}};
    const std::string failure = ReadJpeg(data, header, &check);
    if (!failure.empty()) throw EImageError("JPEG picture rejected: " + failure);
    if (header.Components != 1 && header.Components != 3)
        throw EImageError("JPEG picture with " + std::to_string(header.Components) +
                          " colour components (CMYK or other) is not supported");
    if (header.Width <= 0 || header.Height <= 0 || header.Width > Bitmap::kMaxSide ||
        header.Height > Bitmap::kMaxSide ||
        int64_t{header.Width} * header.Height > Bitmap::kMaxPixels)
        throw EImageError("JPEG picture of " + std::to_string(header.Width) + " x " +
                          std::to_string(header.Height) + " pixels is refused");
    JpegPicture picture;
    picture.data_ = std::move(data);
    picture.width_ = header.Width;
    picture.height_ = header.Height;
    picture.components_ = header.Components;
    return picture;
}

JpegPicture JpegPicture::LoadFromFile(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = ReadPictureFile(path);
    try {
        return FromData(std::string(bytes.begin(), bytes.end()));
    } catch (const EImageError& e) {
        throw EImageError(path.string() + ": " + e.what());
    }
}

JpegPicture JpegPicture::FromBitmap(const Bitmap& bitmap, int quality) {
    const std::string rgb = bitmap.RGBSamples();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const std::string failure =
        WriteJpeg(reinterpret_cast<const uint8_t*>(rgb.data()), bitmap.Width(), bitmap.Height(),
                  std::clamp(quality, 1, 100), buffer, size);
    std::string data;
    if (failure.empty() && buffer) data.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (!failure.empty()) throw EImageError("JPEG compression failed: " + failure);
    JpegPicture picture;
    picture.data_ = std::move(data);
    picture.width_ = bitmap.Width();
    picture.height_ = bitmap.Height();
    picture.components_ = 3;
    return picture;
}

Bitmap JpegPicture::Decode() const { return DecodeReduced(width_, height_); }

Bitmap JpegPicture::DecodeReduced(int32_t minWidth, int32_t minHeight) const {
    // libjpeg scales by eighths while it decodes; the output sides are rounded up.
    int eighths = 1;
    while (eighths < 8 && (int64_t{width_} * eighths + 7) / 8 < minWidth) ++eighths;
    while (eighths < 8 && (int64_t{height_} * eighths + 7) / 8 < minHeight) ++eighths;
    Bitmap out;
    const Decoding decoding{
        .ScaleNum = eighths,
        .Row = [&](const uint8_t* rgb, int32_t width, int32_t y, int32_t height) {
            if (y == 0) out = Bitmap(width, height, 24);
            uint8_t* row = out.ScanLine(y).data();
            for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
                row[x * 3] = rgb[x * 3 + 2];
                row[x * 3 + 1] = rgb[x * 3 + 1];
                row[x * 3 + 2] = rgb[x * 3];
            }
        }};
    Header header;
    const std::string failure = ReadJpeg(data_, header, &decoding);
    if (!failure.empty()) throw EImageError("JPEG picture rejected: " + failure);
    if (out.Width() == 0) throw EImageError("JPEG picture could not be decoded");
    return out;
}

}  // namespace platform
