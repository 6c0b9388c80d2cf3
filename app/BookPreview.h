// The first pages of a book with the settings it would be converted with: the opening of
// its text, cut at a line end, converted alone into a file of its own, so that a preview
// costs a moment whatever the size of the book.
#pragma once

#include <string>
#include <string_view>

#include "ConvertSettings.h"

// The bytes a preview converts: at most MaxBytes of the book's opening, ending after a line
// feed of the encoding (a whole UTF-16 unit, never inside a multi-byte character); all the
// bytes when there are no more, or when no line ends within MaxBytes.
std::string_view BookOpening(std::string_view Bytes, TTextEncoding Encoding, size_t MaxBytes);

// Writes the opening of Book's input file to SliceFile and returns the settings that
// convert it into PdfFile as the whole book would be: the encoding the whole book is read
// in, a cover taken from the book's folder, the book's title. Raises EFOpenError when the
// book cannot be read.
TConvertSettings PreviewSettings(const TConvertSettings& Book, const std::string& SliceFile,
                                 const std::string& PdfFile, size_t MaxBytes = 24 * 1024);
