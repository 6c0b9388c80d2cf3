#include "platform/JpegPicture.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps
// back to the frame that set the jump buffer up; that frame holds nothing whose
// destructor the jump would skip, and the message is kept for the exception raised
// there. Warnings (such as data ending early) are not printed.
struct ErrorManager {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->Message);
    std::longjmp(manager->Jump, 1);
}

void OutputMessage(j_common_ptr) {}

void SetUpErrors(ErrorManager& manager) {
    jpeg_std_error(&manager.Public);
    manager.Public.error_exit = ErrorExit;
    manager.Public.output_message = OutputMessage;
    manager.Message[0] = '\0';
}

struct Header {
    int32_t Width = 0, Height = 0;
    int Components = 0;
};

// Reads the header, or decodes the whole picture into rows of RGB bytes when rgb is
// given. Returns "" or libjpeg's message.
std::string ReadJpeg(const std::string& data, Header& header, std::vector<uint8_t>* rgb) {
    ErrorManager errors;
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    SetUpErrors(errors);
    info.err = &errors.Public;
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
    if (rgb && (header.Components == 1 || header.Components == 3) &&
        static_cast<int64_t>(header.Width) * header.Height <= Bitmap::kMaxPixels) {
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        const size_t rowBytes = static_cast<size_t>(info.output_width) * 3;
        rgb->resize(rowBytes * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb->data() + rowBytes * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return {};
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
    Header header;
    const std::string failure = ReadJpeg(data, header, nullptr);
    if (!failure.empty()) throw EImageError("JPEG picture rejected: " + failure);
    if (header.Components != 1 && header.Components != 3)
        throw EImageError("JPEG picture with " + std::to_string(header.Components) +
                          " colour components (CMYK or other) is not supported");
    if (header.Width <= 0 || header.Height <= 0 || header.Width > Bitmap::kMaxSide ||
        header.Height > Bitmap::kMaxSide)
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

Bitmap JpegPicture::Decode() const {
    Header header;
    std::vector<uint8_t> rgb;
    const std::string failure = ReadJpeg(data_, header, &rgb);
    if (!failure.empty()) throw EImageError("JPEG picture rejected: " + failure);
    Bitmap out(header.Width, header.Height, 24);
    const size_t rowBytes = static_cast<size_t>(header.Width) * 3;
    if (rgb.size() < rowBytes * static_cast<size_t>(header.Height))
        throw EImageError("JPEG picture could not be decoded");
    for (int32_t y = 0; y < header.Height; ++y) {
        auto row = out.ScanLine(y);
        const uint8_t* src = rgb.data() + rowBytes * static_cast<size_t>(y);
        for (size_t x = 0; x < static_cast<size_t>(header.Width); ++x) {
            row[x * 3] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3];
        }
    }
    return out;
}

}  // namespace platform
