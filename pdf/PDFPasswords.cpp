#include "pdf/PDFPasswords.h"

#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <iterator>
#include <memory>

#include "platform/Text.h"

namespace {

// UTF-16 of UTF-8 text; false for bytes that are not UTF-8.
bool FromUtf8(std::string_view utf8, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    out.assign(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), length, nullptr, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    return U_SUCCESS(status);
}

// The PDFDocEncoding byte of a character; -1 for one it lacks. Beside ASCII and Latin-1
// it holds the accents at 18-1F and the typographic characters at 80-A0.
int PdfDocByte(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E)) return int(c);
    if (c >= 0xA1 && c <= 0xFF && c != 0xAD) return int(c);
    static constexpr char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                         0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i)
        if (c == kLow[i]) return 0x18 + i;
    static constexpr char16_t kHigh[] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
    for (size_t i = 0; i < std::size(kHigh); ++i)
        if (c == kHigh[i]) return 0x80 + int(i);
    if (c == 0x20AC) return 0xA0;
    return -1;
}

struct ProfileClose {
    void operator()(UStringPrepProfile* p) const { usprep_close(p); }
};

}  // namespace

std::string PdfDocEncodedPassword(std::string_view utf8, std::string& bytes) {
    std::u16string text;
    if (!FromUtf8(utf8, text)) return "the password is not UTF-8 text";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const platform::TCodePoint cp = platform::CodePointAt(text, i);
        const int b = PdfDocByte(cp.Value);
        if (b < 0) {
            std::string shown;
            platform::AppendUtf8(shown, cp.Value);
            return "the password holds \"" + shown +
                   "\", which RC4 and AES-128 passwords (PDFDocEncoding) cannot hold; use "
                   "AES-256";
        }
        out.push_back(static_cast<char>(b));
        i += cp.Units;
    }
    if (out.size() > 32)
        return "the password is " + std::to_string(out.size()) +
               " bytes long; RC4 and AES-128 passwords hold at most 32 (AES-256: 127)";
    bytes = std::move(out);
    return "";
}

std::string SaslPreparedPassword(std::string_view utf8, std::string& bytes) {
    std::u16string text;
    if (!FromUtf8(utf8, text)) return "the password is not UTF-8 text";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UStringPrepProfile, ProfileClose> profile(
        usprep_openByType(USPREP_RFC4013_SASLPREP, &status));
    if (U_FAILURE(status)) return std::string("SASLprep is not available: ") + u_errorName(status);
    // Mapping and NFKC may lengthen the text many times over (one ligature becomes 18
    // units), so a first try that falls short is made again at the length asked for.
    std::u16string prepared(text.size() * 4 + 16, u'\0');
    int32_t length = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        length = usprep_prepare(
            profile.get(), reinterpret_cast<const UChar*>(text.data()),
            static_cast<int32_t>(text.size()), reinterpret_cast<UChar*>(prepared.data()),
            static_cast<int32_t>(prepared.size()), USPREP_DEFAULT, nullptr, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        prepared.assign(static_cast<size_t>(length) + 1, u'\0');
    }
    if (U_FAILURE(status))
        return "the password holds a character SASLprep prohibits (a control, private-use "
               "or unassigned character, or mixed writing directions)";
    prepared.resize(static_cast<size_t>(length));
    std::string out;
    for (size_t i = 0; i < prepared.size();) {
        const platform::TCodePoint cp = platform::CodePointAt(prepared, i);
        platform::AppendUtf8(out, cp.Value);
        i += cp.Units;
    }
    // Readers cut what their users type at the same byte.
    if (out.size() > 127) out.resize(127);
    bytes = std::move(out);
    return "";
}
