// Enumerations and the exception class shared by the whole library.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Errors.h"
#include "platform/FontStyle.h"

// Every refusal of the writer.
class TPDFException : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

enum TCompressionType : uint8_t { ctNone, ctFlate };
// How hard flate streams are squeezed. Max: through zlib, page contents at its default
// level and font programs and attached files at its best. Default: through libdeflate at
// the levels that keep a book's file within 1 % of Max's size, several times faster.
// Fast: libdeflate's fastest level for every stream.
enum TCompressionEffort : uint8_t { ceMax, ceDefault, ceFast };
enum TPageLayout : uint8_t { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum TPageMode : uint8_t { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum TPDFVersion : uint8_t { v13, v14, v15, v16, v20 };
// How an image's colours combine with what is beneath it (PDF 1.4 blend modes): as they
// are, multiplied (white changes nothing), screened (black changes nothing), or the
// difference (black changes nothing, white inverts).
enum TPDFBlendMode : uint8_t { bmNormal, bmMultiply, bmScreen, bmDifference };
enum TPDFKeyLength : uint8_t { kl40, kl128 };
// How a range of page labels numbers its pages: 1, 2, 3 … or i, ii, iii …
enum TPageLabelStyle : uint8_t { lsDecimal, lsLowerRoman };
// The cipher of the standard security handler: RC4 (revision 2 or 3 by the key length),
// AES-128 (revision 4, crypt filter AESV2, PDF 1.6) or AES-256 (revision 6, crypt filter
// AESV3, PDF 2.0).
enum TPDFEncryption : uint8_t { enRC4, enAES128, enAES256 };

enum TViewerPreference : uint8_t {
    vpHideToolBar,
    vpHideMenuBar,
    vpHideWindowUI,
    vpFitWindow,
    vpCenterWindow
};
using TViewerPreferences = uint8_t;  // a set: bit n = value n

enum TPDFCryptoOption : uint8_t {
    coPrint,
    coModifyStructure,
    coCopyInformation,
    coModifyAnnotation,
    coPrintHi,
    coFillAnnotation,
    coExtractInfo,
    coAssemble
};
using TPDFCryptoOptions = uint8_t;  // a set: bit n = value n

// Font style set in one byte: bold 1, italic 2, underline 4, strikeout 8.
using platform::fsBold;
using platform::fsItalic;
using platform::fsStrikeOut;
using platform::fsUnderline;
using platform::TFontStyles;

template <typename E>
constexpr uint8_t SetOf(E e) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(e));
}
