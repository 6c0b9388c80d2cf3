/*
 * Wraps OpenSSL's EVP interface for AES in CBC and ECB modes, SHA-2 digests and random bytes.
 * Every call creates its own cipher context, freed by a deleter, and libcrypto failures are turned
 * into TPDFException.
 */
#include "pdf/codecs/pdfAES.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "pdf/PDFTypes.h"

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Only 16- and 32-byte keys are accepted; any other length throws before a context is made.
const EVP_CIPHER* CbcCipher(size_t keyBytes) {
    if (keyBytes == 16) return EVP_aes_128_cbc();
    if (keyBytes == 32) return EVP_aes_256_cbc();
    throw TPDFException("AES: invalid key length");
}

std::string RunCipher(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv,
                      std::string_view data, bool padded, bool encrypt) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), padded ? 1 : 0) != 1)
        throw TPDFException("AES: cannot set up the cipher");
    // Padding adds at most one 16-byte block, so data.size() + 16 bytes always has room. For
    // example, 20 padded bytes encrypt to 32, and 32 padded bytes encrypt to 48.
    std::string out(data.size() + 16, '\0');
    int written = 0, last = 0;
    auto* dest = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dest, &written,
                         reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), dest + written, &last) != 1)
        throw TPDFException(encrypt ? "AES: encryption failed" : "AES: decryption failed");
    // Trims the output to the bytes the update and final steps actually produced; decryption with
    // padding comes out shorter than its input.
    out.resize(static_cast<size_t>(written + last));
    return out;
}

}  // namespace

std::string AesCbcEncrypt(const uint8_t* key, size_t keyBytes, const uint8_t* iv,
                          std::string_view data, bool padded) {
    return RunCipher(CbcCipher(keyBytes), key, iv, data, padded, true);
}

std::string AesCbcDecrypt(const uint8_t* key, size_t keyBytes, const uint8_t* iv,
                          std::string_view data, bool padded) {
    return RunCipher(CbcCipher(keyBytes), key, iv, data, padded, false);
}

void Aes256EncryptBlock(const uint8_t* key, const uint8_t* in, uint8_t* out) {
    // ECB takes no initialisation vector; unpadded, 16 bytes in give 16 bytes out.
    const std::string block =
        RunCipher(EVP_aes_256_ecb(), key, nullptr,
                  std::string_view(reinterpret_cast<const char*>(in), 16), false, true);
    std::copy(block.begin(), block.end(), out);
}

std::vector<uint8_t> Sha2Digest(int bits, std::string_view data) {
    const EVP_MD* md = bits == 256 ? EVP_sha256() : bits == 384 ? EVP_sha384() : EVP_sha512();
    // Sized for the largest digest, then trimmed to the size EVP_Digest reports: 32, 48 or 64
    // bytes. Any bits value other than 256 or 384 selects SHA-512.
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr) != 1)
        throw TPDFException("SHA-2: digest failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> SecureRandomBytes(size_t count) {
    std::vector<uint8_t> out(count);
    // A count of 0 returns an empty vector without asking RAND_bytes.
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw TPDFException("No random bytes for the encryption key");
    return out;
}
