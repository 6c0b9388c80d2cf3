// What the command line reads from its user for protection, as a fuzz entry point shared
// by fuzz_protection and the replay test: the permission list and the two passwords, of
// any bytes and length. Header-only, like the other entries of the conversion core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DocumentProtection.h"
#include "pdf/PDFPasswords.h"
#include "pdf/PDFSecurity.h"

// Three fields separated by NUL bytes: the list, the user and the owner password. 0 when
// a refused list leaves the options alone, an accepted one grants printing with print-high,
// only 40-bit RC4 refuses permissions, and a password each method accepts fits it; the
// security values are computed for both key lengths (and AES-256) on the way.
inline int FuzzProtection(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t a = input.find('\0');
    const std::string_view list = input.substr(0, a);
    const std::string_view rest = a == std::string_view::npos ? "" : input.substr(a + 1);
    const size_t b = rest.find('\0');
    const std::string_view user = rest.substr(0, b);
    const std::string_view owner = b == std::string_view::npos ? "" : rest.substr(b + 1);

    constexpr TPDFCryptoOptions kUntouched = 0x5A;
    TPDFCryptoOptions options = kUntouched;
    const std::string refusal = ParsePermissionList(list, options);
    if (!refusal.empty() && options != kUntouched) return 1;
    if (refusal.empty()) {
        if ((options & SetOf(coPrintHi)) && !(options & SetOf(coPrint))) return 3;
        for (TProtectionMethod m :
             {TProtectionMethod::Aes256, TProtectionMethod::Aes128, TProtectionMethod::Rc4_128})
            if (!PermissionRefusal(options, m).empty()) return 4;
    }
    for (std::string_view password : {user, owner}) {
        std::string bytes;
        if (PdfDocEncodedPassword(password, bytes).empty() && bytes.size() > 32) return 5;
        if (SaslPreparedPassword(password, bytes).empty() && bytes.size() > 127) return 6;
    }

    constexpr std::string_view kFileID = "0123456789abcdef0123456789abcdef";
    for (TPDFKeyLength keyLength : {kl40, kl128}) {
        const int32_t flags = PermissionFlagsFor(options, keyLength);
        // The reserved bits stay as the handler's revision wants them.
        if ((flags & 3) != 0 || (flags & 0xC0) != 0xC0 || (flags >> 12) != -1) return 2;
        const TPDFOwnerEntry o = OwnerEntryFor(owner, user, keyLength);
        const TPDFFileKey key = FileKeyFor(user, o, flags, kFileID, keyLength);
        UserEntryFor(key, kFileID, keyLength);
    }
    std::string preparedUser, preparedOwner;
    if (SaslPreparedPassword(user, preparedUser).empty() &&
        SaslPreparedPassword(owner, preparedOwner).empty() && user.size() + owner.size() < 512)
        Aes256EntriesFor(owner, user, PermissionFlagsFor(options, kl128));
    return 0;
}
