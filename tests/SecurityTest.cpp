// The standard security handler: the values it computes, and protected files as qpdf and
// poppler open them with and without the passwords.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentProtection.h"
#include "TestUtil.h"
#include "fuzz/ProtectionFuzzEntry.h"
#include "pdf/PDF.h"
#include "pdf/PDFSecurity.h"
#include "platform/Clock.h"
#include "platform/Random.h"

namespace fs = std::filesystem;

namespace {

constexpr TPDFCryptoOptions kAllOptions = 0xFF;

TEST(SecurityValues, PermissionWordForEveryKeyLength) {
    struct Case {
        TPDFCryptoOptions options;
        TPDFKeyLength keyLength;
        int32_t flags;
    };
    const Case cases[] = {
        {0, kl40, -64},
        {kAllOptions, kl40, -4},
        // The options a 40-bit handler does not know add nothing.
        {SetOf(coPrintHi) | SetOf(coFillAnnotation) | SetOf(coExtractInfo) | SetOf(coAssemble),
         kl40, -64},
        {SetOf(coPrint) | SetOf(coCopyInformation), kl40, -64 + 4 + 16},
        {0, kl128, -3904},
        {kAllOptions, kl128, -4},
        {SetOf(coPrint), kl128, -3904 + 4},
        {SetOf(coPrintHi) | SetOf(coAssemble), kl128, -3904 + 2048 + 1024},
        {SetOf(coModifyStructure) | SetOf(coModifyAnnotation) | SetOf(coFillAnnotation) |
             SetOf(coExtractInfo),
         kl128, -3904 + 8 + 32 + 256 + 512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PermissionFlagsFor(c.options, c.keyLength), c.flags)
            << "options " << int(c.options) << (c.keyLength == kl40 ? " 40" : " 128");
}

TEST(SecurityValues, PasswordsArePaddedToThirtyTwoBytes) {
    const TPDFPaddedPassword empty = PadPassword("");
    EXPECT_EQ(empty[0], 0x28);
    EXPECT_EQ(empty[31], 0x7A);
    const TPDFPaddedPassword abc = PadPassword("abc");
    EXPECT_EQ(abc[0], 'a');
    EXPECT_EQ(abc[2], 'c');
    for (size_t i = 3; i < 32; ++i) EXPECT_EQ(abc[i], empty[i - 3]) << i;
    const std::string long40(40, 'x');
    EXPECT_EQ(PadPassword(long40), PadPassword(long40.substr(0, 32)));
}

TEST(SecurityValues, ObjectDataIsEncryptedUnderItsObjectsKey) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto crypt = [&](int keyLength, int objectNumber, std::string data) {
        CryptObjectData(key, keyLength, objectNumber, reinterpret_cast<uint8_t*>(data.data()),
                        data.size());
        return data;
    };
    for (int keyLength : {5, 16}) {
        const std::string plain = "\xFE\xFF\x4E\x09\x56\xFD (x)";
        const std::string once = crypt(keyLength, 7, plain);
        EXPECT_EQ(once.size(), plain.size());
        EXPECT_NE(once, plain);
        // RC4 is its own inverse under the same object key, and the key is per object.
        EXPECT_EQ(crypt(keyLength, 7, once), plain);
        EXPECT_NE(crypt(keyLength, 8, plain), once);
        // Object numbers enter with their three low bytes only.
        EXPECT_EQ(crypt(keyLength, 7 + (1 << 24), plain), once);
    }
    EXPECT_NE(crypt(5, 7, "abc"), crypt(16, 7, "abc"));
}

// ---------------------------------------------------------------------------------------
// Protected files judged by qpdf and poppler.

struct Protection {
    TPDFKeyLength keyLength;
    std::string user, owner;
    TPDFCryptoOptions options;
};

const std::u16string kChineseLine = u"第一回 宴桃园豪杰三结义";
const std::string kLatinLine = "See http://example.com/a_(b) now";
const std::string kTitle = "三国演义 (protected)";

// A page of Chinese text in a Unicode TrueType font, a Latin line whose address becomes a
// link with a URI action, a radio group with its appearance streams, and a non-ASCII title:
// literal strings, UTF-16 strings and streams of every kind the writer makes.
void WriteProtected(const fs::path& path, const Protection& p) {
    TPDFDocument doc;
    doc.SetFileName(path.string());
    doc.SetCompression(ctFlate);
    doc.SetProtectionEnabled(true);
    doc.SetProtectionKeyLength(p.keyLength);
    doc.SetUserPassword(p.user);
    doc.SetOwnerPassword(p.owner);
    doc.SetProtectionOptions(p.options);
    doc.DocumentInfo().Title = kTitle;
    doc.BeginDoc();
    TPDFPage* page = doc.CurrentPage();
    page->SetActiveFont("宋体", 0, 20, 134);
    page->WideTextOut(20, 30, 0, kChineseLine.data(), static_cast<int>(kChineseLine.size()));
    page->SetActiveFont("Liberation Serif", 0, 14, 0);
    page->TextOut(20, 80, 0, kLatinLine);
    TPDFRadioField* field = doc.CreateRadioField("Size (cup)");
    TPDFRadioButton::Create(page, field, {20, 120, 36, 136}, "Small")->Checked = true;
    TPDFRadioButton::Create(page, field, {20, 150, 36, 166}, "Large");
    doc.EndDoc();
}

std::string ExpectedText() { return testutil::NoSpace("第一回 宴桃园豪杰三结义" + kLatinLine); }

testutil::CommandResult Qpdf(const std::string& args, const std::string& password,
                             const fs::path& pdf) {
    return testutil::Run({"qpdf", args, "--password=" + password, pdf.string()});
}

// qpdf --check with the password must find nothing to warn about.
std::string QpdfProblemsWith(const fs::path& pdf, const std::string& password) {
    const auto r = Qpdf("--check", password, pdf);
    if (r.status != 0 || r.output.find("WARNING") != std::string::npos ||
        r.output.find("No syntax or stream encoding errors found") == std::string::npos)
        return r.output.empty() ? "qpdf failed" : r.output;
    return "";
}

std::string PdfToTextWith(const fs::path& pdf, const std::string& flag,
                          const std::string& password) {
    return testutil::Run({"pdftotext", "-enc", "UTF-8", flag, password, pdf.string(), "-"}).out;
}

// The permission lines of qpdf --show-encryption, "name: allowed" or "name: not allowed".
std::string PermissionLine(const std::string& shown, const std::string& name) {
    const size_t at = shown.find(name + ": ");
    if (at == std::string::npos) return name + ": <missing>";
    return shown.substr(at, shown.find('\n', at) - at);
}

std::string Allowed(const std::string& name, bool allowed) {
    return name + (allowed ? ": allowed" : ": not allowed");
}

class ProtectedFile : public testing::TestWithParam<Protection> {
  protected:
    void SetUp() override {
        dir_ = testutil::TempDir("security");
        path_ = dir_ / "protected.pdf";
        WriteProtected(path_, GetParam());
    }
    fs::path dir_, path_;
};

TEST_P(ProtectedFile, OpensWithItsPasswordsAndShowsItsPermissions) {
    const Protection& p = GetParam();
    const bool kl128Key = p.keyLength == kl128;
    const int32_t flags = PermissionFlagsFor(p.options, p.keyLength);
    const std::string file = testutil::ReadFile(path_);
    EXPECT_EQ(file.substr(0, 8), kl128Key ? "%PDF-1.4" : "%PDF-1.3");

    // The user password (empty when there is none) opens the file; the owner password too.
    std::vector<std::string> passwords = {p.user};
    if (!p.owner.empty() && p.owner != p.user) passwords.push_back(p.owner);
    for (const std::string& password : passwords) {
        SCOPED_TRACE("password \"" + password + "\"");
        EXPECT_EQ(QpdfProblemsWith(path_, password), "");
        const auto shown = Qpdf("--show-encryption", password, path_);
        EXPECT_EQ(shown.status, 0) << shown.output;
        EXPECT_NE(shown.output.find(kl128Key ? "R = 3" : "R = 2"), std::string::npos)
            << shown.output;
        EXPECT_NE(shown.output.find("P = " + std::to_string(flags) + "\n"), std::string::npos)
            << shown.output;
        auto has = [&](TPDFCryptoOption o) { return (p.options & SetOf(o)) != 0; };
        struct Line {
            const char* name;
            bool allowed;
            bool kl40Too;  // the 40-bit handler knows only four permissions
        };
        const Line lines[] = {
            {"print low resolution", has(coPrint), true},
            {"modify annotations", has(coModifyAnnotation), true},
            {"extract for any purpose", has(coCopyInformation), true},
            {"print high resolution", has(coPrint) && has(coPrintHi), false},
            {"modify forms", has(coFillAnnotation), false},
            {"extract for accessibility", has(coExtractInfo), false},
            {"modify document assembly", has(coAssemble), false},
            {"modify other", has(coModifyStructure), false},
        };
        for (const Line& line : lines) {
            if (!kl128Key && !line.kl40Too) continue;
            EXPECT_EQ(PermissionLine(shown.output, line.name), Allowed(line.name, line.allowed));
        }
    }

    // poppler: the text exactly, through the user and through the owner password.
    EXPECT_EQ(testutil::NoSpace(PdfToTextWith(path_, "-upw", p.user)), ExpectedText());
    EXPECT_EQ(testutil::NoSpace(PdfToTextWith(path_, "-opw", p.owner.empty() ? p.user : p.owner)),
              ExpectedText());
    const std::string info = testutil::Run({"pdfinfo", "-upw", p.user, path_.string()}).output;
    const size_t title = info.find("Title:");
    ASSERT_NE(title, std::string::npos) << info;
    EXPECT_EQ(info.substr(info.find_first_not_of(' ', title + 6), kTitle.size() + 1), kTitle + "\n")
        << info;

    // The decrypted strings: the address of the link and the name of the radio group.
    const fs::path plain = dir_ / "decrypted.pdf";
    const auto decrypt = testutil::Run(
        {"qpdf", "--decrypt", "--qdf", "--password=" + p.user, path_.string(), plain.string()});
    ASSERT_EQ(decrypt.status, 0) << decrypt.output;
    const std::string clear = testutil::ReadFile(plain);
    EXPECT_NE(clear.find("/URI (http://example.com/a_\\(b\\))"), std::string::npos);
    EXPECT_NE(clear.find("/T (Size \\(cup\\))"), std::string::npos);
    EXPECT_NE(clear.find("/Registry (TT"), std::string::npos);  // inside the ToUnicode stream
}

TEST_P(ProtectedFile, WithoutTheNeededPasswordNothingOpens) {
    const Protection& p = GetParam();
    if (p.user.empty()) {
        // No user password: anyone opens the file, and only the permissions restrict.
        EXPECT_EQ(QpdfProblemsWith(path_, ""), "");
        EXPECT_EQ(testutil::NoSpace(testutil::PdfToText(path_)), ExpectedText());
        return;
    }
    for (const std::string& wrong : {std::string(), "x" + p.user, std::string("secret")}) {
        const auto check = Qpdf("--check", wrong, path_);
        EXPECT_NE(check.status, 0) << wrong;
        EXPECT_NE(check.output.find("invalid password"), std::string::npos) << check.output;
        const auto text = testutil::Run(
            {"pdftotext", "-upw", wrong, path_.string(), (dir_ / "out.txt").string()});
        EXPECT_NE(text.status, 0) << text.output;
        EXPECT_NE(text.output.find("Incorrect password"), std::string::npos) << text.output;
        EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
    }
    // Nothing of the text or the title is readable in the file itself.
    const std::string file = testutil::ReadFile(path_);
    EXPECT_EQ(file.find("example.com"), std::string::npos);
    EXPECT_EQ(file.find("Size (cup)"), std::string::npos);
    EXPECT_EQ(file.find("protected"), std::string::npos);
}

std::string Name(const testing::TestParamInfo<Protection>& info) {
    const Protection& p = info.param;
    std::string name = p.keyLength == kl40 ? "Key40" : "Key128";
    name += p.user.empty() ? "NoUser" : "User";
    name += p.owner.empty() ? "NoOwner" : "Owner";
    return name + "Options" + std::to_string(p.options);
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndPasswords, ProtectedFile,
    testing::Values(
        Protection{kl40, "reader", "keeper", 0},
        Protection{kl40, "reader", "", SetOf(coPrint) | SetOf(coCopyInformation)},
        Protection{kl40, "", "keeper", SetOf(coModifyStructure) | SetOf(coModifyAnnotation)},
        Protection{kl40, "reader", "keeper", kAllOptions}, Protection{kl128, "reader", "keeper", 0},
        Protection{kl128, "reader", "", kAllOptions},
        Protection{kl128, "", "keeper", SetOf(coPrint) | SetOf(coExtractInfo) | SetOf(coAssemble)},
        Protection{
            kl128, "reader", "keeper",
            SetOf(coPrint) | SetOf(coPrintHi) | SetOf(coFillAnnotation) | SetOf(coModifyStructure)},
        // Longer than 32 bytes: only the first 32 count.
        Protection{kl128, std::string(40, 'r'), std::string(33, 'k') + "ignored", kAllOptions}),
    Name);

TEST(ProtectedFiles, PasswordsActAsTheirFirstThirtyTwoBytes) {
    const auto dir = testutil::TempDir("security-long");
    const std::string user(32, 'u'), owner(32, 'o');
    for (TPDFKeyLength keyLength : {kl40, kl128}) {
        WriteProtected(dir / "long.pdf", {keyLength, user + "tail", owner + "more", 0});
        EXPECT_EQ(QpdfProblemsWith(dir / "long.pdf", user), "");
        EXPECT_EQ(QpdfProblemsWith(dir / "long.pdf", owner), "");
        EXPECT_NE(QpdfProblemsWith(dir / "long.pdf", user.substr(1)), "");
    }
}

// The dictionary of the object that holds needle.
std::string DictionaryHolding(const std::string& file, const std::string& needle) {
    const size_t at = file.find(needle);
    if (at == std::string::npos) return "";
    const size_t begin = file.rfind(" 0 obj", at);
    return file.substr(begin, file.find("endobj", at) - begin);
}

TEST(ProtectedFiles, TwoFilesFromTheSameSettingsOpenWithTheSamePasswords) {
    const auto dir = testutil::TempDir("security-twice");
    for (TPDFKeyLength keyLength : {kl40, kl128}) {
        const Protection p{keyLength, "reader", "keeper", SetOf(coPrint)};
        WriteProtected(dir / "a.pdf", p);
        WriteProtected(dir / "b.pdf", p);
        const std::string a = testutil::ReadFile(dir / "a.pdf"),
                          b = testutil::ReadFile(dir / "b.pdf");
        const std::regex id("/ID \\[<([0-9a-f]{32})>");
        std::smatch ma, mb;
        ASSERT_TRUE(std::regex_search(a, ma, id));
        ASSERT_TRUE(std::regex_search(b, mb, id));
        EXPECT_NE(ma[1].str(), mb[1].str());  // other names: other identifiers
        const std::string ua = DictionaryHolding(a, "/Filter /Standard");
        const std::string ub = DictionaryHolding(b, "/Filter /Standard");
        EXPECT_NE(ua.substr(ua.find("/U (")), ub.substr(ub.find("/U (")));
        for (const char* name : {"a.pdf", "b.pdf"})
            for (const char* password : {"reader", "keeper"}) {
                const char* flag = password == std::string("reader") ? "-upw" : "-opw";
                EXPECT_EQ(QpdfProblemsWith(dir / name, password), "") << name << " " << password;
                EXPECT_EQ(testutil::NoSpace(PdfToTextWith(dir / name, flag, password)),
                          ExpectedText())
                    << name << " " << password;
            }
    }
}

// Every clock reading is the same moment while one of these lives.
struct FixedClock {
    FixedClock() {
        platform::SetClock([] { return platform::LocalTime{}; });
    }
    ~FixedClock() { platform::SetClock({}); }
};

// The random source counts up from next while one of these lives.
struct CountingRandom {
    uint32_t next = 0;
    CountingRandom() {
        platform::SetRandomSource([this] { return next++; });
    }
    ~CountingRandom() { platform::SetRandomSource({}); }
    CountingRandom(const CountingRandom&) = delete;
    CountingRandom& operator=(const CountingRandom&) = delete;
};

// The bytes of the literal string that follows key in text, escapes undone.
std::string LiteralAfter(const std::string& text, const std::string& key) {
    std::string out;
    size_t at = text.find(key + " (");
    if (at == std::string::npos) return "<" + key + " missing>";
    for (at += key.size() + 2; at < text.size() && text[at] != ')'; ++at) {
        if (text[at] != '\\') {
            out.push_back(text[at]);
            continue;
        }
        const char c = text[++at];
        out.push_back(c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    }
    return out;
}

// A fixed clock and random source make a protected file come out byte for byte the same.
TEST(ProtectedFiles, FixedClockAndRandomSourceGiveTheSameBytes) {
    const auto dir = testutil::TempDir("security-fixed");
    const fs::path path = dir / "fixed.pdf";
    FixedClock clock;
    CountingRandom random;
    const Protection p{kl128, "reader", "keeper", SetOf(coPrint)};
    WriteProtected(path, p);
    const std::string first = testutil::ReadFile(path);
    random.next = 0;
    WriteProtected(path, p);
    const std::string again = testutil::ReadFile(path);
    random.next = 150;
    WriteProtected(path, p);
    const std::string otherTail = testutil::ReadFile(path);

    EXPECT_TRUE(first == again);
    const std::string u = LiteralAfter(DictionaryHolding(first, "/Filter /Standard"), "/U");
    const std::string v = LiteralAfter(DictionaryHolding(otherTail, "/Filter /Standard"), "/U");
    ASSERT_EQ(u.size(), 32u);
    ASSERT_EQ(v.size(), 32u);
    // Other random numbers give another identifier, so another key and check value.
    EXPECT_NE(u.substr(0, 16), v.substr(0, 16));
    // The identifier takes the source's first sixteen numbers, the tail the next sixteen.
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(uint8_t(u[16 + i]), 32 + 16 + i) << i;
        EXPECT_EQ(uint8_t(v[16 + i]), 32 + 150 + 16 + i) << i;
    }
    EXPECT_EQ(QpdfProblemsWith(path, "reader"), "");
}

// Two protected files of one name in one millisecond, with the same passwords, must not
// share their keys: RC4 under a repeated key gives away the XOR of the two texts.
TEST(ProtectedFiles, SameNameAndMillisecondStillGiveOtherKeys) {
    const auto dir = testutil::TempDir("security-same-ms");
    FixedClock clock;
    std::vector<std::string> ids, keys;
    for (int run = 0; run < 2; ++run) {
        TPDFDocument doc;
        std::ostringstream out;
        doc.OutputStream = &out;
        doc.SetFileName((dir / "same.pdf").string());
        doc.SetProtectionEnabled(true);
        doc.SetUserPassword("reader");
        doc.BeginDoc();
        ids.push_back(doc.FileID());
        keys.emplace_back(reinterpret_cast<const char*>(doc.EncryptionKey()), 5);
        doc.EndDoc();
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(keys[0], keys[1]);
}

}  // namespace

namespace {

TEST(ProtectedFiles, ProtectionOffChangesNothing) {
    const auto dir = testutil::TempDir("security-off");
    TPDFDocument doc;
    doc.SetFileName((dir / "plain.pdf").string());
    doc.SetUserPassword("reader");  // passwords alone do not protect
    doc.SetProtectionKeyLength(kl128);
    doc.DocumentInfo().Title = "Plain (title)";
    doc.BeginDoc();
    doc.CurrentPage()->SetActiveFont("Helvetica", 0, 12, 0);
    doc.CurrentPage()->TextOut(10, 20, 0, "Plain text");
    doc.EndDoc();
    const std::string file = testutil::ReadFile(dir / "plain.pdf");
    EXPECT_EQ(file.find("/Encrypt"), std::string::npos);
    EXPECT_EQ(file.find("/Filter /Standard"), std::string::npos);
    EXPECT_NE(file.find("/Title (Plain \\(title\\))"), std::string::npos);
    EXPECT_NE(file.find("(Plain text) Tj"), std::string::npos);
    EXPECT_EQ(testutil::QpdfProblems(dir / "plain.pdf"), "");
}

}  // namespace

namespace {

// Every file of fuzz/corpus/protection goes through the fuzz entry point, so whatever the
// fuzzer found stays fixed.
TEST(ProtectionFuzzReplay, SeedsHoldTheInvariants) {
    const auto dir = fs::path(FOLIMER_SOURCE_DIR) / "fuzz/corpus/protection";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string data = testutil::ReadFile(entry.path());
        EXPECT_EQ(FuzzProtection(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0)
            << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(PermissionList, NamesInAnyCaseAndSpacing) {
    struct Case {
        const char* list;
        bool accepted;
        TPDFCryptoOptions options;
    };
    const Case cases[] = {
        {"print", true, SetOf(coPrint)},
        {" Print , COPY,annotate ", true,
         SetOf(coPrint) | SetOf(coCopyInformation) | SetOf(coModifyAnnotation)},
        {"modify,fill,extract,assemble,print-high", true,
         SetOf(coModifyStructure) | SetOf(coFillAnnotation) | SetOf(coExtractInfo) |
             SetOf(coAssemble) | SetOf(coPrintHi) | SetOf(coPrint)},
        // Printing at full quality is printing.
        {"print-high", true, SetOf(coPrint) | SetOf(coPrintHi)},
        {"none", true, 0},
        {"", true, 0},
        {"print,", false, 0},
        {"print,scan", false, 0},
        {"printhigh", false, 0},
    };
    for (const Case& c : cases) {
        TPDFCryptoOptions options = 0x5A;
        const std::string why = ParsePermissionList(c.list, options);
        EXPECT_EQ(why.empty(), c.accepted) << c.list << ": " << why;
        EXPECT_EQ(options, c.accepted ? c.options : 0x5A) << c.list;
    }
}

}  // namespace
