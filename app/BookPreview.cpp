/*
 * Cuts a book's opening at a line end and builds settings that convert just that slice as the
 * whole book would be converted. PreviewSettings settles an automatic encoding from all the bytes
 * before BookOpening cuts them, writes the slice, then points the input and output at the slice
 * and preview files.
 */
#include "BookPreview.h"

#include <filesystem>
#include <fstream>

#include "BookCover.h"
#include "BookEncoding.h"
#include "BookText.h"

std::string_view BookOpening(std::string_view Bytes, TTextEncoding Encoding, size_t MaxBytes) {
    if (Bytes.size() <= MaxBytes) return Bytes;
    const bool le = Encoding == TTextEncoding::Utf16LE, be = Encoding == TTextEncoding::Utf16BE;
    // Scans back from MaxBytes for the last line feed, so the slice never ends inside a character.
    for (size_t end = MaxBytes; end > 0; --end) {
        const size_t at = end - 1;  // the last byte of the opening
        if (le || be) {
            // UTF-16 stops only at even ends. For example, with end 10 in little-endian order,
            // byte 8 must be 0x0A and byte 9 must be 0x00.
            if (end % 2 != 0 || at == 0) continue;
            const char high = le ? Bytes[at] : Bytes[at - 1], low = le ? Bytes[at - 1] : Bytes[at];
            if (high == '\0' && low == '\n') return Bytes.substr(0, end);
        } else if (Bytes[at] == '\n') {
            return Bytes.substr(0, end);
        }
    }
    // No line end was found, so the whole book is returned.
    return Bytes;
}

TConvertSettings PreviewSettings(const TConvertSettings& Book, const std::string& SliceFile,
                                 const std::string& PdfFile, size_t MaxBytes) {
    const std::string bytes = ReadWholeFile(Book.InputFile);
    TConvertSettings preview = Book;
    // The opening alone could be taken for another encoding than the whole book.
    if (preview.Encoding == TTextEncoding::Auto && !LooksBinary(bytes))
        preview.Encoding = DetectBookEncoding(bytes, Book.English ? TTextEncoding::Cp1252
                                                                  : TTextEncoding::AnsiCodePage)
                               .Encoding;
    const std::string_view opening = BookOpening(bytes, preview.Encoding, MaxBytes);
    std::ofstream(SliceFile, std::ios::binary | std::ios::trunc)
        .write(opening.data(), std::streamsize(opening.size()));
    // The cover is resolved against the book's own file, because InputFile is replaced by
    // SliceFile below.
    if (!Book.Cover.empty()) preview.Cover = CoverPathFor(Book.Cover, Book.InputFile).string();
    preview.InputFile = SliceFile;
    preview.OutputFile = PdfFile;
    // A viewer of the preview needs no password.
    preview.Protection = TProtectionSettings{};
    return preview;
}
