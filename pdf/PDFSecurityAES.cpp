// The AES crypt filters of the standard security handler and the entries of revision 6.
#include <algorithm>
#include <cstring>

#include "pdf/PDFPasswords.h"
#include "pdf/PDFSecurity.h"
#include "pdf/codecs/pdfAES.h"
#include "pdf/codecs/pdfMD5.h"

namespace {

std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The AES-128 key of one object: the RC4 object key's input with "sAlT" after it.
std::array<uint8_t, 16> Aes128ObjectKey(const uint8_t* fileKey, int objectNumber) {
    uint8_t input[25] = {};
    std::copy_n(fileKey, 16, input);
    const auto number = static_cast<uint32_t>(objectNumber);
    input[16] = static_cast<uint8_t>(number);
    input[17] = static_cast<uint8_t>(number >> 8);
    input[18] = static_cast<uint8_t>(number >> 16);
    // input[19], input[20]: generation 0
    std::memcpy(input + 21, "sAlT", 4);
    return MD5Digest(input, sizeof input);
}

std::string Prepared(std::string_view password) {
    std::string bytes;
    const std::string refusal = SaslPreparedPassword(password, bytes);
    if (!refusal.empty()) throw TPDFException("Cannot use the password: " + refusal);
    return bytes;
}

}  // namespace

void EncryptObjectData(TPDFEncryption method, const uint8_t* fileKey, int keyLength,
                       int objectNumber, std::string& data) {
    if (method == enRC4) {
        if (!data.empty())
            CryptObjectData(fileKey, keyLength, objectNumber,
                            reinterpret_cast<uint8_t*>(data.data()), data.size());
        return;
    }
    const std::vector<uint8_t> iv = SecureRandomBytes(16);
    std::string encrypted;
    if (method == enAES128) {
        const std::array<uint8_t, 16> key = Aes128ObjectKey(fileKey, objectNumber);
        encrypted = AesCbcEncrypt(key.data(), key.size(), iv.data(), data, true);
    } else {
        encrypted = AesCbcEncrypt(fileKey, 32, iv.data(), data, true);
    }
    data.assign(Bytes(iv.data(), iv.size()));
    data += encrypted;
}

std::array<uint8_t, 32> Revision6Hash(std::string_view password, const uint8_t* salt,
                                      std::string_view userEntry) {
    std::string input(password);
    input += Bytes(salt, 8);
    input += userEntry;
    std::vector<uint8_t> k = Sha2Digest(256, input);
    for (int round = 0;; ++round) {
        std::string k1;
        k1 += password;
        k1 += Bytes(k.data(), k.size());
        k1 += userEntry;
        std::string repeated;
        repeated.reserve(k1.size() * 64);
        for (int i = 0; i < 64; ++i) repeated += k1;
        const std::string e = AesCbcEncrypt(k.data(), 16, k.data() + 16, repeated, false);
        // The first 16 bytes as a number modulo 3 choose the next digest; 256 is 1
        // modulo 3, so the sum of the bytes has the same remainder.
        int sum = 0;
        for (size_t i = 0; i < 16; ++i) sum += static_cast<uint8_t>(e[i]);
        static constexpr int kBits[3] = {256, 384, 512};
        k = Sha2Digest(kBits[sum % 3], e);
        if (round >= 63 && static_cast<uint8_t>(e.back()) <= round + 1 - 32) break;
    }
    std::array<uint8_t, 32> out{};
    std::copy_n(k.begin(), 32, out.begin());
    return out;
}

TPDFAes256Entries Aes256EntriesFor(std::string_view ownerPassword, std::string_view userPassword,
                                   int32_t permissionFlags) {
    const std::string user = Prepared(userPassword);
    const std::string owner = ownerPassword.empty() ? user : Prepared(ownerPassword);
    TPDFAes256Entries e;
    const std::vector<uint8_t> random = SecureRandomBytes(32 + 4 * 8 + 4);
    std::copy_n(random.begin(), 32, e.FileKey.begin());
    const uint8_t* salts = random.data() + 32;  // user validation, user key, owner ..., owner ...
    const uint8_t zeroIV[16] = {};

    const std::array<uint8_t, 32> userHash = Revision6Hash(user, salts, {});
    std::copy(userHash.begin(), userHash.end(), e.User.begin());
    std::copy_n(salts, 16, e.User.begin() + 32);
    const std::array<uint8_t, 32> userKey = Revision6Hash(user, salts + 8, {});
    const std::string ue =
        AesCbcEncrypt(userKey.data(), 32, zeroIV, Bytes(e.FileKey.data(), e.FileKey.size()), false);
    std::copy(ue.begin(), ue.end(), e.UserKey.begin());

    const std::string_view u = Bytes(e.User.data(), e.User.size());
    const std::array<uint8_t, 32> ownerHash = Revision6Hash(owner, salts + 16, u);
    std::copy(ownerHash.begin(), ownerHash.end(), e.Owner.begin());
    std::copy_n(salts + 16, 16, e.Owner.begin() + 32);
    const std::array<uint8_t, 32> ownerKey = Revision6Hash(owner, salts + 24, u);
    const std::string oe = AesCbcEncrypt(ownerKey.data(), 32, zeroIV,
                                         Bytes(e.FileKey.data(), e.FileKey.size()), false);
    std::copy(oe.begin(), oe.end(), e.OwnerKey.begin());

    // /Perms: the permission word (least significant byte first, widened with ones),
    // "T" for encrypted metadata, "adb", and four random bytes.
    uint8_t perms[16];
    const auto p = static_cast<uint32_t>(permissionFlags);
    for (int i = 0; i < 4; ++i) perms[i] = static_cast<uint8_t>(p >> (8 * i));
    for (int i = 4; i < 8; ++i) perms[i] = 0xFF;
    std::memcpy(perms + 8, "Tadb", 4);
    std::copy_n(salts + 32, 4, perms + 12);
    Aes256EncryptBlock(e.FileKey.data(), perms, e.Perms.data());
    return e;
}
