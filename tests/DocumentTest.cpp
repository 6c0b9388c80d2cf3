/*
 * Tests the whole-document level of the writer: the object order and the cross-reference offsets
 * it records, the one-pass writing of pages, the escaping of info strings and their Unicode form,
 * the calls refused while idle or while generating, and how version, key length and cipher move
 * together. Further tests cover what happens on disk when a document is aborted, fails at EndDoc
 * or is destroyed mid-way, and how documents written to a stream get their identifier. FixedClock
 * pins the clock so creation dates and identifiers are reproducible, and ReadXRef parses the table
 * that the offsets are checked against.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MemoryDocument.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"
#include "pdf/codecs/pdfMD5.h"

namespace {

using testutil::ObjectOrder;
using testutil::ObjectText;

// DayOfWeek 6 comes out as "Sat" in the identifier text that
// OutputStreamGetsTheFileAndNoFileIsCreated hashes. The creation date uses the fields only down to
// the second.
platform::LocalTime FixedTime() {
    platform::LocalTime t;
    t.Year = 2026;
    t.Month = 3;
    t.Day = 7;
    t.Hour = 9;
    t.Minute = 5;
    t.Second = 4;
    t.Millisecond = 123;
    t.DayOfWeek = 6;
    return t;
}

// Installs FixedTime for the lifetime of the object and clears it at scope end, so later tests are
// not affected.
struct FixedClock {
    FixedClock() { platform::SetClock(FixedTime); }
    ~FixedClock() { platform::SetClock(nullptr); }
};

struct XRefEntry {
    uint64_t offset;
    bool inUse;
};

// Reads the cross-reference table through startxref, checking its line format.
std::vector<XRefEntry> ReadXRef(const std::string& pdf) {
    size_t sx = pdf.rfind("startxref\r\n");
    EXPECT_NE(sx, std::string::npos);
    // 11 is the length of "startxref\r\n". stoull stops at the first non-digit, so the line end
    // after the offset is ignored.
    size_t xref = std::stoull(pdf.substr(sx + 11));
    EXPECT_EQ(pdf.compare(xref, 6, "xref\r\n"), 0);
    size_t p = xref + 6;
    size_t eol = pdf.find("\r\n", p);
    // Only one subsection is read, and it must start at object 0.
    std::istringstream head(pdf.substr(p, eol - p));
    int first = -1, count = 0;
    head >> first >> count;
    EXPECT_EQ(first, 0);
    p = eol + 2;
    std::vector<XRefEntry> entries;
    for (int i = 0; i < count; ++i) {
        std::string line = pdf.substr(p, 20);
        // Each entry is exactly 20 bytes: ten offset digits, a space, five generation digits, a
        // space, 'n' or 'f', CR LF. That is why index 17 is the in-use flag.
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]{10} [0-9]{5} [nf]\r\n"))) << line;
        entries.push_back({std::stoull(line.substr(0, 10)), line[17] == 'n'});
        p += 20;
    }
    // The trailer must follow the last entry directly, which also checks the count in the header.
    EXPECT_EQ(pdf.compare(p, 9, "trailer\r\n"), 0);
    return entries;
}

}  // namespace

TEST(Document, EmptyDocumentNumbersObjectsInWritingOrder) {
    FixedClock clock;
    TPDFDocument doc;
    doc.SetFileName("empty.pdf");
    std::string pdf = GenerateInMemory(doc, [](TPDFDocument&) {});
    // The version line is 10 bytes; the 7 bytes after it are the comment line that marks the file
    // as binary.
    ASSERT_EQ(pdf.substr(0, 17), "%PDF-1.3\r\n%\xD2\xE5\xD1\xF2\r\n");
    // page tree 1, page 2, then info, the page's resources and content, the catalog.
    EXPECT_EQ(ObjectOrder(pdf), (std::vector<int>{3, 1, 4, 5, 2, 6}));
    auto xref = ReadXRef(pdf);
    ASSERT_EQ(xref.size(), 7u);
    // Entry 0 is the free head of the list, with offset 0.
    EXPECT_EQ(xref[0].offset, 0u);
    EXPECT_FALSE(xref[0].inUse);
    // Every recorded offset must point exactly at "n 0 obj\r\n" of its own object.
    for (size_t n = 1; n < xref.size(); ++n) {
        std::string head = std::to_string(n) + " 0 obj\r\n";
        EXPECT_EQ(pdf.compare(xref[n].offset, head.size(), head), 0) << "object " << n;
    }
    // Size counts entry 0 as well: 6 objects give 7.
    EXPECT_NE(pdf.find("/Size 7\r\n/Root 6 0 R\r\n/Info 3 0 R\r\n"), std::string::npos);
    EXPECT_EQ(ObjectText(pdf, 1),
              "1 0 obj\r\n<</Type /Pages\r\n/Kids [\r\n2 0 R\r\n]\r\n/Count 1\r\n>>\r\n");
    EXPECT_EQ(ObjectText(pdf, 6),
              "6 0 obj\r\n<</Type /Catalog\r\n /Pages 1 0 R\r\n/PageLayout /SinglePage\r\n"
              "/PageMode /UseNone\r\n>>\r\n");
    EXPECT_EQ(ObjectText(pdf, 4), "4 0 obj\r\n<< /ProcSet [/PDF ]\r\n>>\r\n");
    // These are the values written when the caller sets none; the creation date comes from the
    // fixed clock.
    EXPECT_EQ(
        ObjectText(pdf, 3),
        "3 0 obj\r\n<</Creator (Vellary program)\r\n/CreationDate (D:20260307090504)\r\n"
        "/Producer (Vellary 3.x)\r\n/Author (Windows 9x/NT/2000/XP User)\r\n/Title (No Title)\r\n"
        "/Subject (None)\r\n/Keywords (Vellary)\r\n>>\r\n");
    EXPECT_TRUE(pdf.ends_with("%%EOF\r\n"));
}

TEST(Document, OnePassWritesEachPageAtNewPage) {
    TPDFDocument doc;
    doc.SetOnePass(true);
    std::string pdf = GenerateInMemory(doc, [](TPDFDocument& d) {
        d.NewPage();
        d.NewPage();
    });
    // Page 2 is saved (resources 3, content 4) before page 5 is made, and so on; the last
    // page is saved before the information dictionary, page tree and catalog.
    auto order = ObjectOrder(pdf);
    // Object numbers run: page 2 with 3 and 4, page 5 with 6 and 7, page 8 with 9 and 10, then
    // info 11, tree 1 and catalog 12.
    EXPECT_EQ(order, (std::vector<int>{3, 4, 2, 6, 7, 5, 9, 10, 8, 11, 1, 12}));
    // Three pages: the one Begin opens plus the two NewPage calls.
    EXPECT_NE(ObjectText(pdf, 1).find("/Kids [\r\n2 0 R\r\n5 0 R\r\n8 0 R\r\n]\r\n/Count 3"),
              std::string::npos);
}

TEST(Document, InfoValuesAreEscaped) {
    TPDFDocument doc;
    TPDFDocInfo info;
    info.Title = "a(b)c\\d\re\nf";
    info.Producer = "not copied";
    doc.SetDocumentInfo(info);
    // SetDocumentInfo copies the other fields but keeps its own Producer.
    EXPECT_EQ(doc.DocumentInfo().Producer, "Vellary 3.x");
    info.Author = "";
    doc.SetDocumentInfo(info);
    std::string pdf = GenerateInMemory(doc, [](TPDFDocument&) {});
    // Parentheses, backslash, CR and LF each become a backslash sequence: a(b)c\d CR e LF f is
    // written as a\(b\)c\\d\re\nf.
    EXPECT_NE(pdf.find("/Title (a\\(b\\)c\\\\d\\re\\nf)\r\n"), std::string::npos);
    // An empty value is still written, as "()".
    EXPECT_NE(pdf.find("/Author ()\r\n"), std::string::npos);
}

TEST(Document, NonAsciiInfoValuesAreUnicodeTextStrings) {
    auto dir = testutil::TempDir("info-unicode");
    auto path = dir / "info.pdf";
    TPDFDocument doc;
    doc.SetFileName(path.string());
    doc.DocumentInfo().Title = "三国演义 (1)";
    doc.DocumentInfo().Author =
        "\xC2\xDE\xB9\xE1\xD6\xD0";  // GBK bytes: read in the ANSI code page
    doc.BeginDoc();
    doc.EndDoc();
    std::string pdf = testutil::ReadFile(path);
    // FE FF, then UTF-16BE; the parentheses of the text are escaped.
    EXPECT_NE(pdf.find(std::string("/Title (\xFE\xFF\x4E\x09\x56\xFD", 12)), std::string::npos);
    // "(1)" in UTF-16BE is 00 '(' 00 '1' 00 ')'. With the parentheses escaped that makes 3 + 2 + 3
    // = 8 bytes, and the explicit length is needed because of the NUL bytes.
    EXPECT_NE(pdf.find(std::string("\x00\\(\x00\x31\x00\\)", 8)), std::string::npos);
    std::string info = testutil::Run({"pdfinfo", "-enc", "UTF-8", path.string()}).out;
    EXPECT_NE(info.find("Title:           三国演义 (1)"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          罗贯中"), std::string::npos) << info;
    EXPECT_EQ(testutil::QpdfProblems(path), "");
}

TEST(Document, RefusalsCarryTheirMessagesAndKeepState) {
    // Returns the exception's message, or "no exception" when the call succeeds.
    auto message = [](auto f) {
        try {
            f();
        } catch (const TPDFException& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    TPDFDocument doc;
    EXPECT_EQ(message([&] { doc.EndDoc(); }), "Generation PDF file not activated");
    EXPECT_EQ(message([&] { doc.NewPage(); }), "Generation PDF file not activated");
    EXPECT_EQ(message([&] { doc.Abort(); }), "Generation PDF file not activated");

    auto dir = testutil::TempDir("refusals");
    auto first = dir / "first.pdf";
    doc.SetFileName(first.string());
    doc.SetOnePass(false);
    doc.BeginDoc();
    EXPECT_EQ(message([&] { doc.BeginDoc(); }), "Generation PDF file in progress");
    EXPECT_EQ(message([&] { doc.SetFileName("other.pdf"); }), "Generation PDF file in progress");
    EXPECT_EQ(message([&] { doc.SetOnePass(true); }), "Generation PDF file in progress");
    EXPECT_EQ(message([&] { doc.SetProtectionEnabled(true); }), "Generation PDF file in progress");
    EXPECT_EQ(message([&] { doc.SetUserPassword("x"); }), "Generation PDF file in progress");
    // These are refused per value: kl40 and enRC4 are accepted while generating, but kl128 and
    // enAES256 are not.
    EXPECT_EQ(message([&] { doc.SetProtectionKeyLength(kl128); }), "Cannot change this value");
    EXPECT_EQ(message([&] { doc.SetEmulateStandardFont(true); }), "Cannot change this value");
    EXPECT_EQ(message([&] { doc.SetProtectionKeyLength(kl40); }), "no exception");
    EXPECT_EQ(message([&] { doc.SetProtectionEncryption(enAES256); }), "Cannot change this value");
    EXPECT_EQ(message([&] { doc.SetProtectionEncryption(enRC4); }), "no exception");
    // One past the current object count is refused.
    int beyond = doc.Writer().ObjectCount() + 1;
    EXPECT_EQ(message([&] { doc.Writer().BeginObject(beyond); }), "Out of range");
    // The refusals left the name and the one-pass setting as they were, and the document still
    // ends into a valid file.
    EXPECT_EQ(doc.FileName(), first.string());
    EXPECT_FALSE(doc.OnePass());
    doc.EndDoc();
    EXPECT_EQ(testutil::QpdfProblems(first), "");
}

TEST(Document, VersionAndKeyLengthTrackEachOther) {
    TPDFDocument doc;
    doc.SetProtectionKeyLength(kl128);
    // A 128-bit key raises the version to 1.4, and lowering the version to 1.3 brings the key back
    // to 40 bits.
    EXPECT_EQ(doc.Version(), v14);
    doc.SetVersion(v13);
    EXPECT_EQ(doc.ProtectionKeyLength(), kl40);
    doc.SetVersion(v16);
    std::string pdf = GenerateInMemory(doc, [](TPDFDocument&) {});
    EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.6\r\n");
    // The AES crypt filters raise the version they need, and a protected file keeps it even
    // when the version is lowered afterwards.
    doc.SetVersion(v14);
    doc.SetProtectionEncryption(enAES128);
    EXPECT_EQ(doc.Version(), v16);
    doc.SetProtectionEncryption(enAES256);
    EXPECT_EQ(doc.Version(), v20);
    doc.SetProtectionEnabled(true);
    doc.SetUserPassword("u");
    doc.SetVersion(v13);
    pdf = GenerateInMemory(doc, [](TPDFDocument&) {});
    EXPECT_EQ(pdf.substr(0, 10), "%PDF-2.0\r\n");
    doc.SetProtectionEncryption(enAES128);
    // Going from AES-256 back to AES-128 drops the header from 2.0 to 1.6, so the raised version
    // follows the current cipher, not the highest one reached.
    pdf = GenerateInMemory(doc, [](TPDFDocument&) {});
    EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.6\r\n");
}

namespace {

// The files of a folder, by name.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    // Sorted, so two snapshots of a folder compare equal whatever order the folder lists its
    // entries in. Folders and temporary files are counted too.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Abort, a failed save and a document destroyed while generating leave nothing partial
// under FileName: the file that was there stays as it was (Abort used to delete it), a
// missing one stays missing, and the file being written beside it is gone.
TEST(Document, AbortAndFailedSaveKeepWhatTheNameHeld) {
    auto dir = testutil::TempDir("abort");
    auto path = dir / "aborted.pdf";
    // First with no file under the name, then with a previous file, which every step must leave
    // byte for byte.
    for (const bool hadFile : {false, true}) {
        SCOPED_TRACE(hadFile);
        const std::string previous = "%PDF-1.3 the previous file\n";
        if (hadFile) testutil::WriteFile(path, previous);
        const std::vector<std::string> before = FilesIn(dir);
        auto expectUnchanged = [&] {
            EXPECT_EQ(FilesIn(dir), before);
            if (hadFile) {
                EXPECT_EQ(testutil::ReadFile(path), previous);
            }
        };

        TPDFDocument doc;
        doc.SetFileName(path.string());
        doc.BeginDoc();
        // The document writes beside the name, and the name is untouched until the end.
        EXPECT_EQ(FilesIn(dir).size(), before.size() + 1);
        if (hadFile) {
            EXPECT_EQ(testutil::ReadFile(path), previous);
        }
        doc.Abort();
        EXPECT_TRUE(doc.Aborted());
        EXPECT_FALSE(doc.Generating());
        expectUnchanged();

        // A failure inside EndDoc aborts too and the exception reaches the caller.
        struct FailingAnnotation : TPDFCustomAnnotation {
            explicit FailingAnnotation(TPDFPage* page) : TPDFCustomAnnotation(CreateKey(), page) {}
            void Save(TPDFWriter&) override { throw std::runtime_error("annotation failed"); }
        };
        doc.BeginDoc();
        EXPECT_FALSE(doc.Aborted());
        // Attached to the current page, the annotation is saved, and so fails, during EndDoc.
        doc.CurrentPage()->Annotations.push_back(
            std::make_unique<FailingAnnotation>(doc.CurrentPage()));
        EXPECT_THROW(doc.EndDoc(), std::runtime_error);
        EXPECT_TRUE(doc.Aborted());
        EXPECT_FALSE(doc.Generating());
        expectUnchanged();

        // Destroying a document while it generates removes the partial file as well.
        {
            TPDFDocument other;
            other.SetFileName(path.string());
            other.BeginDoc();
        }
        expectUnchanged();

        // Ended, the document's file takes the name.
        doc.BeginDoc();
        doc.EndDoc();
        EXPECT_EQ(testutil::ReadFile(path).substr(0, 8), "%PDF-1.3");
        EXPECT_EQ(testutil::QpdfProblems(path), "");
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"aborted.pdf"});
        // Removed so that each round starts in the state its hadFile describes.
        std::filesystem::remove(path);
    }
}

TEST(Document, OutputStreamGetsTheFileAndNoFileIsCreated) {
    FixedClock clock;
    auto dir = testutil::TempDir("outstream");
    auto path = dir / "never.pdf";
    // Both documents carry the same file name, but both are written to memory, so nothing is
    // created at that path; AutoLaunch does not change that.
    TPDFDocument a, b;
    a.SetFileName(path.string());
    b.SetFileName(path.string());
    a.SetAutoLaunch(true);
    std::string pa = GenerateInMemory(a, [](TPDFDocument&) {});
    std::string pb = GenerateInMemory(b, [](TPDFDocument&) {});
    EXPECT_FALSE(std::filesystem::exists(path));
    // Same name, same millisecond: same identifier, which is the name's MD5 with the time.
    auto id = [](const std::string& pdf) {
        std::smatch m;
        // The identifier must be two lowercase 32-digit hex strings, and the two halves must be
        // equal.
        std::regex_search(pdf, m, std::regex("/ID \\[<([0-9a-f]{32})><([0-9a-f]{32})>\\]"));
        EXPECT_EQ(m[1], m[2]);
        return m[1].str();
    };
    EXPECT_EQ(id(pa), id(pb));
    // The hashed text is the file name followed by the fixed time as a weekday name,
    // day-month-year and the time down to milliseconds.
    EXPECT_EQ(id(pa), MD5Hex(MD5Digest(path.string() + "Sat 07-03-2026 09:05:04.123")));
    b.SetFileName(path.string() + "x");
    EXPECT_NE(id(GenerateInMemory(b, [](TPDFDocument&) {})), id(pa));
}

TEST(Document, FileFailsToOpenStaysIdle) {
    TPDFDocument doc;
    doc.SetFileName("/nonexistent-folder/x/y.pdf");
    // The path cannot be opened, so BeginDoc throws and the document stays idle.
    EXPECT_THROW(doc.BeginDoc(), TPDFException);
    EXPECT_FALSE(doc.Generating());
    // The document remains usable.
    std::string pdf = GenerateInMemory(doc, [](TPDFDocument&) {});
    EXPECT_TRUE(pdf.ends_with("%%EOF\r\n"));
}
