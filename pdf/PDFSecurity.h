// The standard security handler (RC4, revision 2 with 40-bit keys, revision 3 with 128-bit
// keys; AES-128, revision 4; AES-256, revision 6): the permission word, the /O and /U
// entries (and /OE, /UE, /Perms of revision 6), the file key and the key of each object.
// TPDFDocument computes these at BeginDoc and writes the encryption dictionary; the Encrypt*
// helpers of PDFHelpers.h take the per-object keys from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/PDFTypes.h"

using TPDFPaddedPassword = std::array<uint8_t, 32>;
using TPDFOwnerEntry = std::array<uint8_t, 32>;
using TPDFUserEntry = std::array<uint8_t, 32>;
using TPDFFileKey = std::array<uint8_t, 16>;  // the first 5 bytes only for kl40

// Bytes of the file key: 5 for kl40, 16 for kl128.
int FileKeyBytes(TPDFKeyLength keyLength);

// The first 32 bytes of the password, filled up from the standard padding string; an
// empty password is the padding string itself.
TPDFPaddedPassword PadPassword(std::string_view password);

// /P: the reserved bits as the handler's revision wants them, plus the granted options
// (kl40 knows only the first four).
int32_t PermissionFlagsFor(TPDFCryptoOptions options, TPDFKeyLength keyLength);

// /O from the owner password (the user password when the owner password is empty).
TPDFOwnerEntry OwnerEntryFor(std::string_view ownerPassword, std::string_view userPassword,
                             TPDFKeyLength keyLength);

// The file key. fileID is the document's FileID, 32 hex digits.
TPDFFileKey FileKeyFor(std::string_view userPassword, const TPDFOwnerEntry& ownerEntry,
                       int32_t permissionFlags, std::string_view fileID, TPDFKeyLength keyLength);

// /U. For kl128 the last 16 bytes are random (platform/Random.h), between 32 and 231.
TPDFUserEntry UserEntryFor(const TPDFFileKey& key, std::string_view fileID,
                           TPDFKeyLength keyLength);

// The RC4 key of one object (generation 0) under a file key of keyLength bytes (5 or 16):
// fills key and returns its length, keyLength + 5 bytes at most 16.
size_t ObjectKeyFor(const uint8_t* fileKey, int keyLength, int objectNumber,
                    std::array<uint8_t, 16>& key);
// RC4 of the data in place under the key of the object that holds it: a fresh key stream
// for every string and stream. Its own inverse.
void CryptObjectData(const uint8_t* fileKey, int keyLength, int objectNumber, uint8_t* data,
                     size_t size);

// The data of one string or stream of an object, encrypted in place with the file's
// cipher: RC4 keeps the length; AES (CBC, PKCS#7 padding) puts a fresh random 16-byte
// initialisation vector before the cipher text. AES-128 keys each object as RC4 does with
// "sAlT" added; AES-256 uses the 32-byte file key itself. keyLength: 5, 16 or 32 bytes.
void EncryptObjectData(TPDFEncryption method, const uint8_t* fileKey, int keyLength,
                       int objectNumber, std::string& data);

// Revision 6 (AES-256): a random file key and the entries that unlock it.
struct TPDFAes256Entries {
    std::array<uint8_t, 32> FileKey{};
    std::array<uint8_t, 48> Owner{}, User{};        // /O, /U: hash, validation and key salt
    std::array<uint8_t, 32> OwnerKey{}, UserKey{};  // /OE, /UE: the file key, encrypted
    std::array<uint8_t, 16> Perms{};                // /Perms: the permission word, encrypted
};

// The hash of revision 6 (ISO 32000-2 algorithm 2.B): SHA-256 of password, salt (8 bytes)
// and userEntry (the 48 bytes of /U for the owner's hashes, empty for the user's), then
// rounds of AES-128 and SHA-256/384/512 until the last byte says stop (at least 64).
std::array<uint8_t, 32> Revision6Hash(std::string_view password, const uint8_t* salt,
                                      std::string_view userEntry);

// The entries for the UTF-8 passwords (the user password serves as the owner's when that
// is empty), prepared with SASLprep; raises TPDFException with the reason for a password
// SASLprep refuses. encryptMetadata is always true.
TPDFAes256Entries Aes256EntriesFor(std::string_view ownerPassword, std::string_view userPassword,
                                   int32_t permissionFlags);
