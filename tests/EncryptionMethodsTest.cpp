// Every cipher of the standard security handler, judged by qpdf, poppler, MuPDF and pikepdf:
// a page of text, a JPEG and a deflated image and an attached file, all encrypted, open
// with the user and the owner password and with nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "pdf/PDF.h"
#include "pdf/PDFPasswords.h"
#include "pdf/PDFSecurity.h"
#include "pdf/codecs/pdfAES.h"
#include "platform/Bitmap.h"
#include "platform/JpegPicture.h"

namespace fs = std::filesystem;

namespace {

const std::string kLine = "Encrypted line of the book";
const std::string kAttachment = "attached notes: not for everyone\n";

struct Method {
    const char* name;
    TPDFEncryption encryption;
    TPDFKeyLength keyLength;
    const char* header;
    const char* revision;  // as qpdf --show-encryption says it
    const char* version;   // the dictionary's /V
    const char* streamMethod;
};

const Method kMethods[] = {
    {"aes-256", enAES256, kl128, "%PDF-2.0", "R = 6", "/V 5", "stream encryption method: AESv3"},
    {"aes-128", enAES128, kl128, "%PDF-1.6", "R = 4", "/V 4", "stream encryption method: AESv2"},
    {"rc4-128", enRC4, kl128, "%PDF-1.4", "R = 3", "/V 2", ""},
    {"rc4-40", enRC4, kl40, "%PDF-1.3", "R = 2", "/V 1", ""},
};

platform::Bitmap Picture() {
    platform::Bitmap b(6, 4, 24);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            b.SetPixelColor(x, y, platform::ColorRef(uint8_t(x * 40), uint8_t(y * 60), 90));
    return b;
}

void WriteProtected(const fs::path& path, const Method& m, const std::string& user,
                    const std::string& owner, TPDFCryptoOptions options,
                    const std::string& jpegData = {}) {
    const fs::path attachment = path.parent_path() / "notes.txt";
    testutil::WriteFile(attachment, kAttachment);
    TPDFDocument doc;
    doc.SetFileName(path.string());
    doc.SetCompression(ctFlate);
    doc.SetProtectionEnabled(true);
    doc.SetProtectionEncryption(m.encryption);
    doc.SetProtectionKeyLength(m.keyLength);
    doc.SetUserPassword(user);
    doc.SetOwnerPassword(owner);
    doc.SetProtectionOptions(options);
    doc.DocumentInfo().Title = "Protected (test)";
    doc.BeginDoc();
    TPDFPage* page = doc.CurrentPage();
    page->SetActiveFont("Liberation Serif", 0, 14, 0);
    page->TextOut(20, 30, 0, kLine);
    const platform::Bitmap b = Picture();
    page->ShowImage(doc.AddImage(b, icFlate), 20, 60, 60, 40, 0);
    if (!jpegData.empty())
        page->ShowImage(doc.AddImage(platform::JpegPicture::FromBitmap(b, 80), icJpeg), 100, 60, 60,
                        40, 0);
    doc.Names().AddEmbeddedFile("notes", attachment.string());
    doc.EndDoc();
}

// What each reader makes of the file with a password ("" for none): true when it opens.
struct Opens {
    bool qpdf, pdftotext, mutool, pikepdf;
};

Opens OpenWith(const fs::path& pdf, const std::string& password, bool owner = false) {
    Opens o{};
    const std::string file = pdf.string();
    const auto check = testutil::Run({"qpdf", "--check", "--password=" + password, file});
    o.qpdf = check.status == 0 &&
             check.output.find("No syntax or stream encoding errors found") != std::string::npos &&
             check.output.find("WARNING") == std::string::npos;
    std::vector<std::string> args = {"pdftotext", "-enc", "UTF-8"};
    if (!password.empty()) args.insert(args.end(), {owner ? "-opw" : "-upw", password});
    args.insert(args.end(), {file, "-"});
    const auto text = testutil::Run(args);
    o.pdftotext = text.status == 0 && text.out.find(kLine) != std::string::npos;
    std::vector<std::string> draw = {"mutool", "draw", "-q", "-F", "txt", "-o", "-"};
    if (!password.empty()) draw.insert(draw.end(), {"-p", password});
    draw.push_back(file);
    const auto drawn = testutil::Run(draw);
    o.mutool = drawn.status == 0 && drawn.out.find(kLine) != std::string::npos;
    const auto pike = testutil::Run(
        {"/usr/bin/python3", "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1], password=sys.argv[2])\n"
         "print(len(pdf.pages), bytes(pdf.attachments['notes'].get_file().read_bytes()))\n",
         file, password});
    o.pikepdf = pike.status == 0 && pike.out.find("not for everyone") != std::string::npos;
    return o;
}

std::string Describe(const Opens& o) {
    return std::string("qpdf ") + (o.qpdf ? "opens" : "refuses") + ", pdftotext " +
           (o.pdftotext ? "opens" : "refuses") + ", mutool " + (o.mutool ? "opens" : "refuses") +
           ", pikepdf " + (o.pikepdf ? "opens" : "refuses");
}
const std::string kAllOpen = "qpdf opens, pdftotext opens, mutool opens, pikepdf opens";
const std::string kNoneOpen = "qpdf refuses, pdftotext refuses, mutool refuses, pikepdf refuses";

class EncryptionMethod : public testing::TestWithParam<Method> {};

TEST_P(EncryptionMethod, EverythingIsEncryptedAndEveryReaderOpensWithThePasswords) {
    const Method& m = GetParam();
    const fs::path dir = testutil::TempDir(std::string("encryption-") + m.name);
    const fs::path pdf = dir / "book.pdf";
    const std::string jpeg = platform::JpegPicture::FromBitmap(Picture(), 80).Data();
    WriteProtected(pdf, m, "reader", "keeper", SetOf(coPrint) | SetOf(coCopyInformation), jpeg);
    const std::string bytes = testutil::ReadFile(pdf);
    EXPECT_EQ(bytes.substr(0, 8), m.header);
    EXPECT_NE(bytes.find(m.version), std::string::npos);
    // The picture, the attachment and the text are nowhere in the clear.
    EXPECT_EQ(bytes.find(jpeg.substr(0, 200)), std::string::npos);
    EXPECT_EQ(bytes.find("Protected (test)"), std::string::npos);

    const auto shown =
        testutil::Run({"qpdf", "--show-encryption", "--password=reader", pdf.string()});
    EXPECT_NE(shown.output.find(m.revision), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find(m.streamMethod), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("print low resolution: allowed"), std::string::npos);
    EXPECT_NE(shown.output.find("modify other: not allowed"), std::string::npos);

    EXPECT_EQ(Describe(OpenWith(pdf, "reader")), kAllOpen);
    EXPECT_EQ(Describe(OpenWith(pdf, "keeper", true)), kAllOpen);
    EXPECT_EQ(Describe(OpenWith(pdf, "")), kNoneOpen);
    EXPECT_EQ(Describe(OpenWith(pdf, "readers")), kNoneOpen);

    // Decrypted by qpdf, the picture comes back byte for byte and the attachment as written.
    const fs::path plain = dir / "plain.pdf";
    ASSERT_EQ(
        testutil::Run({"qpdf", "--password=keeper", "--decrypt", pdf.string(), plain.string()})
            .status,
        0);
    EXPECT_NE(testutil::ReadFile(plain).find(jpeg), std::string::npos);
    EXPECT_EQ(testutil::Run({"qpdf", "--show-attachment=notes", plain.string()}).out, kAttachment);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, EncryptionMethod, testing::ValuesIn(kMethods),
                         [](const testing::TestParamInfo<Method>& param) {
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// AES-256 takes UTF-8 passwords of up to 127 bytes, prepared with SASLprep: what a user
// types, in any script, opens the file in every reader.
TEST(Aes256Passwords, UnicodeAndLongPasswordsOpenAsTyped) {
    const fs::path dir = testutil::TempDir("aes256-passwords");
    std::string long127;
    for (int i = 0; i < 41; ++i) long127 += "密";  // 3 bytes each
    long127 += "abcd";
    ASSERT_EQ(long127.size(), 127u);
    struct Case {
        std::string user, owner, opensAs;
    } cases[] = {
        {"pässwörd", "密码", "pässwörd"},
        {"密码", "pässwörd", "密码"},
        {long127, "owner", long127},
        // Beyond 127 bytes the password acts as its first 127.
        {long127 + "xyz", "owner", long127},
        // SASLprep maps a no-break space to a space and drops a soft hyphen.
        {"two\u00A0words", "owner", "two words"},
        {"pass\u00ADword", "owner", "password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opensAs.substr(0, 20));
        const fs::path pdf = dir / "book.pdf";
        WriteProtected(pdf, kMethods[0], c.user, c.owner, 0);
        // pdftotext keeps only 32 bytes of its password options, so it cannot be given a
        // longer password; the others take it whole.
        EXPECT_EQ(Describe(OpenWith(pdf, c.opensAs)),
                  c.opensAs.size() <= 32
                      ? kAllOpen
                      : "qpdf opens, pdftotext refuses, mutool opens, pikepdf opens");
        const auto shown =
            testutil::Run({"qpdf", "--show-encryption", "--password=" + c.owner, pdf.string()});
        EXPECT_NE(shown.output.find("Supplied password is owner password"), std::string::npos)
            << shown.output;
        EXPECT_EQ(Describe(OpenWith(pdf, "wrong")), kNoneOpen);
    }
    // A control character is something SASLprep prohibits: no file is written.
    TPDFDocument doc;
    doc.SetFileName((dir / "refused.pdf").string());
    doc.SetProtectionEnabled(true);
    doc.SetProtectionEncryption(enAES256);
    doc.SetUserPassword("bell\x07");
    EXPECT_THROW(doc.BeginDoc(), TPDFException);
    EXPECT_FALSE(fs::exists(dir / "refused.pdf"));
}

TEST(PasswordEncodings, PdfDocEncodingHoldsWhatItCanInThirtyTwoBytes) {
    struct Case {
        std::string utf8;
        bool accepted;
        std::string bytes;
    } cases[] = {
        {"secret", true, "secret"},
        {"pässwörd", true, "p\xE4ssw\xF6rd"},
        {"\u20AC\u2022\u0141", true, "\xA0\x80\x95"},  // euro, bullet, L with stroke
        {"密码", false, ""},
        {std::string(32, 'x'), true, std::string(32, 'x')},
        {std::string(33, 'x'), false, ""},
        {"\xC3", false, ""},  // not UTF-8
    };
    for (const Case& c : cases) {
        std::string bytes = "untouched";
        const std::string why = PdfDocEncodedPassword(c.utf8, bytes);
        EXPECT_EQ(why.empty(), c.accepted) << c.utf8 << ": " << why;
        EXPECT_EQ(bytes, c.accepted ? c.bytes : "untouched") << c.utf8;
    }
    std::string prepared;
    EXPECT_EQ(SaslPreparedPassword("\xE2\x85\xA8", prepared), "");  // Roman numeral nine
    EXPECT_EQ(prepared, "IX");
    EXPECT_NE(SaslPreparedPassword("a\x01", prepared), "");
    // Three ligatures of 18 characters each: far longer prepared than typed.
    EXPECT_EQ(SaslPreparedPassword("\uFDFA\uFDFA\uFDFA", prepared), "");
    EXPECT_EQ(prepared.size(), 3 * 33u);  // 18 characters, 33 UTF-8 bytes each
}

// The revision 6 hash depends on every input, and the AES of the crypt filters inverts.
TEST(Aes256Values, HashAndCipherBehave) {
    const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t otherSalt[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    const auto h = Revision6Hash("pw", salt, {});
    EXPECT_EQ(h, Revision6Hash("pw", salt, {}));
    EXPECT_NE(h, Revision6Hash("pX", salt, {}));
    EXPECT_NE(h, Revision6Hash("pw", otherSalt, {}));
    EXPECT_NE(h, Revision6Hash("pw", salt, std::string(48, 'u')));

    const uint8_t key[32] = {7};
    for (TPDFEncryption method : {enAES128, enAES256}) {
        for (const std::string& plain :
             {std::string(), std::string("sixteen bytes!!!"), std::string("a string (of 21)")}) {
            std::string data = plain;
            EncryptObjectData(method, key, method == enAES256 ? 32 : 16, 12, data);
            // A fresh initialisation vector, then the padded cipher text.
            EXPECT_EQ(data.size(), 16 + (plain.size() / 16 + 1) * 16);
            std::string again = plain;
            EncryptObjectData(method, key, method == enAES256 ? 32 : 16, 12, again);
            EXPECT_NE(again.substr(0, 16), data.substr(0, 16));
            if (method == enAES256) {
                EXPECT_EQ(AesCbcDecrypt(key, 32, reinterpret_cast<const uint8_t*>(data.data()),
                                        std::string_view(data).substr(16), true),
                          plain);
            }
        }
    }
}

}  // namespace
