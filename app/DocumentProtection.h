// How a conversion protects the PDF it writes: the passwords, the key length and what the
// reader may do. RC4 protection keeps honest readers honest; it is not strong secrecy.
#pragma once

#include <string>
#include <string_view>

#include "pdf/PDFTypes.h"

class TPDFDocument;

// Every permission, what a file protected without a list grants.
constexpr TPDFCryptoOptions kAllPermissions = 0xFF;

struct TProtectionSettings {
    std::string UserPassword;   // needed to open the file; empty: anyone opens it
    std::string OwnerPassword;  // lifts the restrictions; empty: the user password does
    TPDFKeyLength KeyLength = kl128;
    TPDFCryptoOptions Allowed = kAllPermissions;

    // A file is protected as soon as it has a password.
    bool Enabled() const { return !UserPassword.empty() || !OwnerPassword.empty(); }
};

// The names of the permissions in a list, in the order of TPDFCryptoOption:
// print, modify, copy, annotate, print-high, fill, extract, assemble.
std::string_view PermissionName(TPDFCryptoOption option);

// Reads a comma-separated list of permission names (case-insensitive, blanks around the
// names ignored; "" or "none" grants nothing). Returns "" and fills options, or says what
// is wrong with the list.
std::string ParsePermissionList(std::string_view list, TPDFCryptoOptions& options);

// Sets the document's protection properties from the settings (before BeginDoc). A
// 128-bit key raises the document's version to PDF 1.4, which such keys need.
void ApplyProtection(const TProtectionSettings& settings, TPDFDocument& doc);
