#include "pdf/PDFSecurity.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/PDFHelpers.h"
#include "pdf/codecs/pdfMD5.h"
#include "pdf/codecs/pdfRC4.h"
#include "platform/Random.h"

namespace {

constexpr TPDFPaddedPassword kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The identifier's 16 bytes, first pair of hex digits first. FileID is the document's own
// MD5 in hex, so every digit is valid.
std::array<uint8_t, 16> FileIDBytes(std::string_view fileID) {
    std::array<uint8_t, 16> out{};
    for (size_t i = 0; i < out.size() && 2 * i + 1 < fileID.size(); ++i)
        out[i] = static_cast<uint8_t>(HexDigitValue(fileID[2 * i]) << 4 |
                                      HexDigitValue(fileID[2 * i + 1]));
    return out;
}

// Revision 3 strengthens the digests by hashing them again fifty times.
void Rehash50(TMD5Digest& digest) {
    for (int n = 0; n < 50; ++n) digest = MD5Digest(digest.data(), digest.size());
}

void Crypt(const uint8_t* key, size_t keyLength, uint8_t* data, size_t size) {
    TRC4(key, keyLength).Crypt(data, data, size);
}

// Revision 3 encrypts nineteen more times, under the key XOR-ed byte by byte with 1 .. 19.
void CryptWithXoredKeys(const uint8_t* key, uint8_t* data, size_t size) {
    for (uint8_t i = 1; i <= 19; ++i) {
        std::array<uint8_t, 16> round{};
        for (size_t k = 0; k < round.size(); ++k) round[k] = key[k] ^ i;
        Crypt(round.data(), round.size(), data, size);
    }
}

}  // namespace

int FileKeyBytes(TPDFKeyLength keyLength) { return keyLength == kl40 ? 5 : 16; }

TPDFPaddedPassword PadPassword(std::string_view password) {
    TPDFPaddedPassword out = kPadding;
    const size_t n = std::min(password.size(), out.size());
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(password[i]);
    for (size_t i = n; i < out.size(); ++i) out[i] = kPadding[i - n];
    return out;
}

int32_t PermissionFlagsFor(TPDFCryptoOptions options, TPDFKeyLength keyLength) {
    auto has = [&](TPDFCryptoOption o) { return (options & SetOf(o)) != 0; };
    int32_t flags = keyLength == kl40 ? -64 : -3904;
    if (has(coPrint)) flags += 4;
    if (has(coModifyStructure)) flags += 8;
    if (has(coCopyInformation)) flags += 16;
    if (has(coModifyAnnotation)) flags += 32;
    if (keyLength == kl128) {
        if (has(coFillAnnotation)) flags += 256;
        if (has(coExtractInfo)) flags += 512;
        if (has(coAssemble)) flags += 1024;
        if (has(coPrintHi)) flags += 2048;
    }
    return flags;
}

TPDFOwnerEntry OwnerEntryFor(std::string_view ownerPassword, std::string_view userPassword,
                             TPDFKeyLength keyLength) {
    const TPDFPaddedPassword owner =
        PadPassword(ownerPassword.empty() ? userPassword : ownerPassword);
    TMD5Digest digest = MD5Digest(owner.data(), owner.size());
    if (keyLength == kl128) Rehash50(digest);
    const size_t keyBytes = static_cast<size_t>(FileKeyBytes(keyLength));
    TPDFOwnerEntry entry = PadPassword(userPassword);
    Crypt(digest.data(), keyBytes, entry.data(), entry.size());
    if (keyLength == kl128) CryptWithXoredKeys(digest.data(), entry.data(), entry.size());
    return entry;
}

TPDFFileKey FileKeyFor(std::string_view userPassword, const TPDFOwnerEntry& ownerEntry,
                       int32_t permissionFlags, std::string_view fileID, TPDFKeyLength keyLength) {
    TMD5 md5;
    const TPDFPaddedPassword user = PadPassword(userPassword);
    md5.Update(user.data(), user.size());
    md5.Update(ownerEntry.data(), ownerEntry.size());
    const auto p = static_cast<uint32_t>(permissionFlags);
    const uint8_t flags[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
    md5.Update(flags, sizeof flags);
    const std::array<uint8_t, 16> id = FileIDBytes(fileID);
    md5.Update(id.data(), id.size());
    TMD5Digest digest = md5.Final();
    if (keyLength == kl128) Rehash50(digest);
    TPDFFileKey key{};
    std::copy_n(digest.begin(), FileKeyBytes(keyLength), key.begin());
    return key;
}

TPDFUserEntry UserEntryFor(const TPDFFileKey& key, std::string_view fileID,
                           TPDFKeyLength keyLength) {
    TPDFUserEntry entry = kPadding;
    if (keyLength == kl40) {
        Crypt(key.data(), 5, entry.data(), entry.size());
        return entry;
    }
    TMD5 md5;
    md5.Update(kPadding.data(), kPadding.size());
    const std::array<uint8_t, 16> id = FileIDBytes(fileID);
    md5.Update(id.data(), id.size());
    const TMD5Digest digest = md5.Final();
    std::copy(digest.begin(), digest.end(), entry.begin());
    Crypt(key.data(), key.size(), entry.data(), 16);
    CryptWithXoredKeys(key.data(), entry.data(), 16);
    // Readers compare only the first 16 bytes; the rest is arbitrary.
    const std::vector<int> tail = platform::RandomNumbers(16, 32, 231);
    for (size_t i = 0; i < 16; ++i) entry[16 + i] = static_cast<uint8_t>(tail[i]);
    return entry;
}

size_t ObjectKeyFor(const uint8_t* fileKey, int keyLength, int objectNumber,
                    std::array<uint8_t, 16>& key) {
    const size_t n = keyLength == 5 ? 5 : 16;
    uint8_t input[21] = {};
    std::copy_n(fileKey, n, input);
    const auto number = static_cast<uint32_t>(objectNumber);
    input[n] = static_cast<uint8_t>(number);
    input[n + 1] = static_cast<uint8_t>(number >> 8);
    input[n + 2] = static_cast<uint8_t>(number >> 16);
    // input[n + 3], input[n + 4]: generation 0
    const TMD5Digest digest = MD5Digest(input, n + 5);
    std::copy(digest.begin(), digest.end(), key.begin());
    return std::min<size_t>(n + 5, 16);
}

void CryptObjectData(const uint8_t* fileKey, int keyLength, int objectNumber, uint8_t* data,
                     size_t size) {
    std::array<uint8_t, 16> objectKey{};
    const size_t n = ObjectKeyFor(fileKey, keyLength, objectNumber, objectKey);
    Crypt(objectKey.data(), n, data, size);
}
