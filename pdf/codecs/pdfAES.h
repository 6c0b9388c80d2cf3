// AES (through OpenSSL's libcrypto) for the standard security handler's AES crypt filters,
// the SHA-2 digests its revision 6 hashes passwords with, and random bytes fit for keys and
// initialisation vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// AES in CBC mode under a 16- or 32-byte key (AES-128 or AES-256) with a 16-byte
// initialisation vector. padded: PKCS#7 padding is added; otherwise the data must be a
// whole number of 16-byte blocks. Raises TPDFException when libcrypto fails.
std::string AesCbcEncrypt(const uint8_t* key, size_t keyBytes, const uint8_t* iv,
                          std::string_view data, bool padded);
// The inverse, for tests and for checking what was written: removes the padding when
// padded. Raises TPDFException for data libcrypto refuses (a wrong key shows in the padding).
std::string AesCbcDecrypt(const uint8_t* key, size_t keyBytes, const uint8_t* iv,
                          std::string_view data, bool padded);
// One 16-byte block under a 32-byte key, in ECB mode.
void Aes256EncryptBlock(const uint8_t* key, const uint8_t* in, uint8_t* out);

// SHA-256, SHA-384 or SHA-512 of data; bits is 256, 384 or 512.
std::vector<uint8_t> Sha2Digest(int bits, std::string_view data);

// count bytes from the operating system's cryptographic generator.
std::vector<uint8_t> SecureRandomBytes(size_t count);
