// How a conversion protects the PDF it writes: the passwords, the cipher and what the reader
// may do. AES-256 is the default; RC4 protection keeps honest readers honest, it is not
// strong secrecy.
#pragma once

#include <string>
#include <string_view>

#include "pdf/PDFTypes.h"

class TPDFDocument;

// Every permission, what a file protected without a list grants.
constexpr TPDFCryptoOptions kAllPermissions = 0xFF;

// The ciphers a protected file may use, the names of the settings table.
enum class TProtectionMethod { Aes256, Aes128, Rc4_128, Rc4_40 };

// Passwords are UTF-8 text as typed; ApplyProtection encodes them as the method wants.
struct TProtectionSettings {
    std::string UserPassword;   // needed to open the file; empty: anyone opens it
    std::string OwnerPassword;  // lifts the restrictions; empty: the user password does
    TPDFCryptoOptions Allowed = kAllPermissions;

    // A file is protected as soon as it has a password.
    bool Enabled() const { return !UserPassword.empty() || !OwnerPassword.empty(); }
};

// The names of the permissions in a list, in the order of TPDFCryptoOption:
// print, modify, copy, annotate, print-high, fill, extract, assemble.
std::string_view PermissionName(TPDFCryptoOption option);

// An owner password nobody knows, for restrictions that nobody is to lift: 32 letters and
// digits from the system's generator.
std::string RandomOwnerPassword();

// Reads a comma-separated list of permission names (case-insensitive, blanks around the
// names ignored; "" or "none" grants nothing). print-high grants printing at full quality,
// so it includes print. Returns "" and fills options, or says what is wrong with the list.
std::string ParsePermissionList(std::string_view list, TPDFCryptoOptions& options);

// Says why the method cannot grant or deny exactly these options ("" when it can): 40-bit
// RC4 knows only print, modify, copy and annotate.
std::string PermissionRefusal(TPDFCryptoOptions options, TProtectionMethod method);

// Says why a password cannot serve the method ("" when it can): RC4 and AES-128 take at most
// 32 bytes of PDFDocEncoding, AES-256 what SASLprep accepts.
std::string PasswordRefusal(std::string_view password, TProtectionMethod method);

// Sets the document's protection properties from the settings (before BeginDoc), with the
// passwords encoded as the method wants them (raises TPDFException for one PasswordRefusal
// refuses). The cipher raises the document's version to what it needs: PDF 1.4 for 128-bit
// RC4, 1.6 for AES-128, 2.0 for AES-256.
void ApplyProtection(const TProtectionSettings& settings, TProtectionMethod method,
                     TPDFDocument& doc);
