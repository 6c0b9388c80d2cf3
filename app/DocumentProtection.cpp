/*
 * Maps PDF permission bits to names and back, checks passwords and permissions against a cipher,
 * and sets a document's protection from the settings. ParsePermissionList, PermissionRefusal and
 * PasswordRefusal only report problems as strings. ApplyProtection goes through the same password
 * encoding as PasswordRefusal and raises TPDFException where the string would be non-empty.
 */
#include "DocumentProtection.h"

#include "pdf/PDF.h"
#include "pdf/PDFPasswords.h"
#include "pdf/codecs/pdfAES.h"
#include "platform/Text.h"

namespace {

// The order here is the order in which names appear in the "known:" list of an error; every name
// in a list is matched against each entry.
constexpr TPDFCryptoOption kOptions[] = {
    coPrint,   coModifyStructure, coCopyInformation, coModifyAnnotation,
    coPrintHi, coFillAnnotation,  coExtractInfo,     coAssemble};

// Only a is lowered, so b must already be lowercase, as "none" and every PermissionName result
// are.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::string RandomOwnerPassword() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string password;
    // Each of the 32 random bytes picks one of the 62 letters and digits, giving 32 characters.
    for (uint8_t b : SecureRandomBytes(32)) password.push_back(kAlphabet[b % 62]);
    return password;
}

std::string_view PermissionName(TPDFCryptoOption option) {
    switch (option) {
        case coPrint:
            return "print";
        case coModifyStructure:
            return "modify";
        case coCopyInformation:
            return "copy";
        case coModifyAnnotation:
            return "annotate";
        case coPrintHi:
            return "print-high";
        case coFillAnnotation:
            return "fill";
        case coExtractInfo:
            return "extract";
        case coAssemble:
            return "assemble";
    }
    // A value outside the switch gets an empty name.
    return "";
}

std::string ParsePermissionList(std::string_view list, TPDFCryptoOptions& options) {
    TPDFCryptoOptions result = 0;
    // The whole list, trimmed, being empty or any casing of "none" leaves result at 0.
    if (!SameIgnoringCase(platform::TrimAscii(list), "none") &&
        !platform::TrimAscii(list).empty()) {
        while (true) {
            const size_t comma = list.find(',');
            // Each piece is trimmed; an empty piece, as in "print,,copy" or a trailing comma,
            // matches no name and fails the list.
            const std::string_view name = platform::TrimAscii(list.substr(0, comma));
            bool known = false;
            for (TPDFCryptoOption o : kOptions) {
                if (SameIgnoringCase(name, PermissionName(o))) {
                    result |= SetOf(o);
                    // Printing at full quality is printing: without the print bit a reader
                    // prints nothing at all.
                    if (o == coPrintHi) result |= SetOf(coPrint);
                    known = true;
                }
            }
            if (!known) {
                std::string names;
                for (TPDFCryptoOption o : kOptions)
                    names += (names.empty() ? "" : ", ") + std::string(PermissionName(o));
                return "unknown permission \"" + std::string(name) + "\" (known: " + names +
                       ", or none)";
            }
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    }
    // On any error options is left untouched; it is written only here.
    options = result;
    return "";
}

std::string PermissionRefusal(TPDFCryptoOptions options, TProtectionMethod method) {
    // Only 40-bit RC4 refuses anything, and only the four options after annotate.
    if (method != TProtectionMethod::Rc4_40) return "";
    for (TPDFCryptoOption o : {coPrintHi, coFillAnnotation, coExtractInfo, coAssemble})
        if (options & SetOf(o))
            return "40-bit RC4 cannot express \"" + std::string(PermissionName(o)) +
                   "\" (it knows only print, modify, copy and annotate); use --encryption "
                   "aes-256 or rc4-128";
    return "";
}

namespace {

// The password's bytes for the method, or the reason it has none.
std::string EncodePassword(std::string_view password, TProtectionMethod method,
                           std::string& bytes) {
    if (method == TProtectionMethod::Aes256) {
        // The document prepares it with SASLprep itself; this only asks whether it can.
        bytes = password;
        std::string prepared;
        return SaslPreparedPassword(password, prepared);
    }
    // Every other method takes the PDFDocEncoded bytes, with that function's refusal.
    return PdfDocEncodedPassword(password, bytes);
}

}  // namespace

std::string PasswordRefusal(std::string_view password, TProtectionMethod method) {
    std::string bytes;
    return EncodePassword(password, method, bytes);
}

void ApplyProtection(const TProtectionSettings& settings, TProtectionMethod method,
                     TPDFDocument& doc) {
    // A document without passwords still gets protection switched off explicitly before returning.
    doc.SetProtectionEnabled(settings.Enabled());
    if (!settings.Enabled()) return;
    const auto encoded = [&](const std::string& password) {
        std::string bytes;
        const std::string refusal = EncodePassword(password, method, bytes);
        if (!refusal.empty()) throw TPDFException("Cannot protect the PDF: " + refusal);
        return bytes;
    };
    switch (method) {
        case TProtectionMethod::Aes256:
            doc.SetProtectionEncryption(enAES256);
            break;
        case TProtectionMethod::Aes128:
            doc.SetProtectionEncryption(enAES128);
            break;
        case TProtectionMethod::Rc4_128:
        case TProtectionMethod::Rc4_40:
            doc.SetProtectionEncryption(enRC4);
            // The key length is set only for RC4; the AES ciphers set no length here.
            doc.SetProtectionKeyLength(method == TProtectionMethod::Rc4_40 ? kl40 : kl128);
            break;
    }
    // The user password is encoded first, so a refused user password throws before the owner
    // password is set.
    doc.SetUserPassword(encoded(settings.UserPassword));
    doc.SetOwnerPassword(encoded(settings.OwnerPassword));
    doc.SetProtectionOptions(settings.Allowed);
}
