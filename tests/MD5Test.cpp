#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "codecs/pdfMD5.h"

namespace {

struct DigestCase {
    std::string_view message;
    std::string_view hex;
};

// The test suite of RFC 1321, appendix A.5.
constexpr DigestCase kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Piece sizes around the 64-byte block, so buffered and direct block paths both run.
constexpr size_t kChunkSizes[] = {1, 3, 63, 64, 65};

std::string DigestInChunks(std::string_view data, size_t chunk) {
    TMD5 md5;
    for (size_t pos = 0; pos < data.size(); pos += chunk) md5.Update(data.substr(pos, chunk));
    return MD5Hex(md5.Final());
}

TEST(MD5, Rfc1321SuiteInOneCall) {
    for (const auto& c : kRfc1321Suite) {
        EXPECT_EQ(MD5Hex(MD5Digest(c.message)), c.hex) << '"' << c.message << '"';
    }
}

TEST(MD5, Rfc1321SuiteInPieces) {
    for (const auto& c : kRfc1321Suite) {
        for (size_t chunk : kChunkSizes) {
            EXPECT_EQ(DigestInChunks(c.message, chunk), c.hex)
                << '"' << c.message << "\" in pieces of " << chunk;
        }
    }
}

TEST(MD5, OneMegabyteMatchesMd5sum) {
    // Byte i is (7 i + i / 1024) mod 256; the expected digest was taken with md5sum over the
    // same bytes written to a file.
    std::string data(size_t{1} << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 10));
    constexpr std::string_view kExpected = "12c2101f8af09f25173d0c983461cfdd";

    EXPECT_EQ(MD5Hex(MD5Digest(data)), kExpected);
    for (size_t chunk : {size_t{65}, size_t{4099}}) {
        EXPECT_EQ(DigestInChunks(data, chunk), kExpected) << "pieces of " << chunk;
    }
}

TEST(MD5, FinalStartsOver) {
    TMD5 md5;
    md5.Update("message digest");
    md5.Final();
    md5.Update("abc");
    EXPECT_EQ(MD5Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, HexIsLowerCaseFirstByteFirst) {
    TMD5Digest digest{};
    for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(i * 17);
    EXPECT_EQ(MD5Hex(digest), "00112233445566778899aabbccddeeff");
}

}  // namespace
