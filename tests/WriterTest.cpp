// The object writer: its values, its stream path (deflate, encryption under the stream's
// own number, /Length) and the cross-reference table, judged by reading the bytes back
// and through qpdf.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "MemoryDocument.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"
#include "pdf/PDFWriter.h"
#include "pdf/codecs/pdfZLib.h"

namespace {

// Every fault of the file's skeleton: an xref entry that does not point at its own
// "n 0 obj", or a stream whose /Length is not the number of bytes between "stream" and
// "endstream". Empty when there is none.
std::string SkeletonFaults(const std::string& pdf) {
    std::string faults;
    const size_t startxref = pdf.rfind("startxref\r\n");
    if (startxref == std::string::npos) return "no startxref";
    const size_t xref = std::stoull(pdf.substr(startxref + 11));
    if (pdf.compare(xref, 6, "xref\r\n") != 0) return "startxref does not point at xref";
    std::istringstream table(pdf.substr(xref));
    std::string word;
    int first = 0, count = 0;
    table >> word >> first >> count;
    for (int n = first; n < first + count; ++n) {
        unsigned long long offset = 0;
        std::string generation, kind;
        table >> offset >> generation >> kind;
        if (kind != "n") continue;
        const std::string head = std::to_string(n) + " 0 obj\r\n";
        if (pdf.compare(offset, head.size(), head) != 0)
            faults += "object " + std::to_string(n) + " not at its offset; ";
    }
    const std::regex length("/Length ([0-9]+)[^\r]*\r\n(?:[^\r]*\r\n)*?>>\r\nstream\r\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), length);
         it != std::sregex_iterator(); ++it) {
        const size_t data = static_cast<size_t>(it->position(0) + it->length(0));
        const size_t end = pdf.find("\r\nendstream\r\n", data);
        if (end - data != std::stoull((*it)[1]))
            faults += "stream at " + std::to_string(data) + ": /Length " + (*it)[1].str() + ", " +
                      std::to_string(end - data) + " bytes; ";
    }
    return faults;
}

}  // namespace

TEST(WriterValues, FormatTheirKinds) {
    const std::string items[] = {"1 0 R", "/Fit"};
    const struct {
        std::string written, expected;
    } cases[] = {
        {TPDFWriter::Null(), "null"},
        {TPDFWriter::Bool(true), "true"},
        {TPDFWriter::Bool(false), "false"},
        {TPDFWriter::Number(-12.50004), "-12.5"},
        {TPDFWriter::Number(0.00001), "0"},
        {TPDFWriter::Integer(-3904), "-3904"},
        {TPDFWriter::Name("Off"), "/Off"},
        // Delimiters, '#', blanks and bytes beyond ASCII cannot stand in a name as they are.
        {TPDFWriter::Name("a b#(c)/\xC3\xA9"), "/a#20b#23#28c#29#2F#C3#A9"},
        {TPDFWriter::Ref(12), "12 0 R"},
        {TPDFWriter::Array(items), "[1 0 R /Fit]"},
        {TPDFWriter::Array({}), "[]"},
        {TPDFWriter::PlainLiteral("a(b)\\c\r\n"), "(a\\(b\\)\\\\c\\r\\n)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

// Without protection strings pass as they are, escaped; hex digits are kept as given.
TEST(WriterValues, StringsPassUnencryptedWithoutProtection) {
    TPDFWriter w;
    w.OpenMemory();
    int n = 0;
    w.BeginObject(n);
    EXPECT_EQ(w.Literal("x(y)"), "(x\\(y\\))");
    EXPECT_EQ(w.Hex("0a1B"), "<0a1B>");
    EXPECT_EQ(w.Hex(""), "<>");
}

// With protection a string is encrypted under the object that holds it: the same text in
// two objects differs, and encrypting the result again under the same object restores it.
TEST(WriterValues, StringsAreEncryptedUnderTheirObject) {
    const uint8_t key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    for (int keyLength : {5, 16}) {
        SCOPED_TRACE(keyLength);
        TPDFWriter w;
        w.OpenMemory();
        w.SetEncryption(key, keyLength);
        int first = 0, second = 0;
        w.BeginObject(first);
        const std::string hex = w.Hex("48656c6c6f");
        EXPECT_EQ(hex.size(), 12u);
        std::string bytes;
        for (size_t i = 1; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        // RC4 is its own inverse, so the encrypted bytes encrypt back to "Hello"; an odd
        // last digit is dropped.
        EXPECT_EQ(w.Literal(bytes), "(Hello)");
        EXPECT_EQ(w.Hex("48656C6C6F7"), hex);
        EXPECT_THROW(w.Hex("4G"), TPDFException);
        w.EndObject();
        w.BeginObject(second);
        EXPECT_NE(w.Hex("48656c6c6f"), hex);
        EXPECT_EQ(w.Literal(""), "()");
    }
}

TEST(WriterObjects, NumbersOffsetsAndRefusals) {
    TPDFWriter w;
    int n = 0;
    EXPECT_EQ(w.NewObjectNumber(), 1);
    EXPECT_THROW(w.BeginObject(n), TPDFException);  // nowhere to write yet
    w.OpenMemory();
    int hooked = 0;
    w.SetBeforeObject([&] { ++hooked; });
    int beyond = 5;
    EXPECT_THROW(w.BeginObject(beyond), TPDFException);
    n = 0;
    w.BeginObject(n);
    EXPECT_EQ(n, w.ObjectCount());
    EXPECT_EQ(hooked, 2);
    w.Line("/Type /Catalog");
    w.EndObject();
    w.Close();
    EXPECT_EQ(w.ObjectCount(), 0);
    EXPECT_FALSE(w.IsOpen());
}

// Streams written through the document's writer, with and without protection: qpdf reads
// every stream back to its data, which it can only do when each was encrypted under its
// own object number and its /Length is right; strings of a dictionary decrypt back too.
TEST(WriterStreams, DecryptBackThroughQpdf) {
    const std::string text = "BT /F1 12 Tf 72 720 Td (Hello \\(world\\)) Tj ET\n";
    const auto dir = testutil::TempDir("writer-streams");
    struct Case {
        bool protect;
        TPDFKeyLength keyLength;
        bool deflate;
    } cases[] = {{false, kl40, false}, {false, kl40, true},  {true, kl40, false},
                 {true, kl40, true},   {true, kl128, false}, {true, kl128, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.protect) + " " + std::to_string(c.keyLength) + " " +
                     std::to_string(c.deflate));
        const auto file = dir / "streams.pdf";
        int stream = 0, strings = 0;
        {
            TPDFDocument doc;
            doc.SetFileName(file.string());
            doc.SetProtectionEnabled(c.protect);
            doc.SetProtectionKeyLength(c.keyLength);
            // No user password, so that qpdf checks the file unasked; the owner's opens it.
            doc.SetOwnerPassword("pw");
            doc.BeginDoc();
            TPDFWriter& w = doc.Writer();
            std::string data = c.deflate ? w.Deflate(text, TPDFStreamKind::Content) : text;
            w.WriteStream(stream, std::move(data), [&](const std::string& length) {
                w.Line(length);
                if (c.deflate) w.Line("/Filter /FlateDecode");
            });
            w.BeginObject(strings);
            w.Line("/Literal " + w.Literal("secret (text)"));
            w.Line("/Hex " + w.Hex("53656372657421"));
            w.EndObject();
            doc.EndDoc();
        }
        const std::string pdf = testutil::ReadFile(file);
        EXPECT_EQ(SkeletonFaults(pdf), "");
        EXPECT_EQ(pdf.find("secret") == std::string::npos, c.protect);
        EXPECT_EQ(testutil::QpdfProblems(file), "");
        const auto show = [&](int n, bool data) {
            std::vector<std::string> args = {"qpdf", "--password=pw",
                                             "--show-object=" + std::to_string(n)};
            if (data) args.push_back("--filtered-stream-data");
            args.push_back(file.string());
            const testutil::CommandResult r = testutil::Run(args);
            EXPECT_EQ(r.status, 0) << r.err;
            return r.out;
        };
        EXPECT_EQ(show(stream, true), text);
        const std::string dict = show(strings, false);
        EXPECT_NE(dict.find("/Literal (secret \\(text\\))"), std::string::npos) << dict;
        EXPECT_NE(dict.find("/Hex (Secret!)"), std::string::npos) << dict;
    }
}

// The offsets of the xref table and the /Length of every stream hold in whole books:
// fonts, images, links and outlines, compressed or not, protected or not, in one pass with
// workers or not.
TEST(WriterStreams, SkeletonOfWholeDocumentsHolds) {
    struct Case {
        TCompressionType compression;
        bool protect, onePass;
        int workers;
    } cases[] = {{ctNone, false, false, 1},
                 {ctFlate, false, false, 1},
                 {ctFlate, true, true, 2},
                 {ctNone, true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.compression) + " " + std::to_string(c.protect) + " " +
                     std::to_string(c.onePass));
        TPDFDocument doc;
        doc.SetCompression(c.compression);
        doc.SetProtectionEnabled(c.protect);
        doc.SetOnePass(c.onePass);
        doc.SetWorkers(c.workers);
        const std::string pdf = GenerateInMemory(doc, [](TPDFDocument& d) {
            for (int i = 0; i < 3; ++i) {
                TPDFPage* page = d.CurrentPage();
                // A standard face, an embedded TrueType subset and a Unicode face.
                const char* faces[] = {"Helvetica", "DejaVu Sans", "DejaVu Sans"};
                page->SetActiveFont(faces[i], 0, 12, i == 2 ? 1 : 0);
                page->TextOut(72, 72, 0, "Page " + std::to_string(i) + " (http://example.com)");
                d.Outlines().Add("Chapter " + std::to_string(i));
                if (i < 2) d.NewPage();
            }
        });
        EXPECT_EQ(SkeletonFaults(pdf), "");
        const auto dir = testutil::TempDir("writer-skeleton");
        testutil::WriteFile(dir / "doc.pdf", pdf);
        EXPECT_EQ(testutil::QpdfProblems(dir / "doc.pdf"), "");
    }
}
