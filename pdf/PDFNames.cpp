/*
 * Collects named destinations, JavaScript functions and embedded files while a document is being
 * generated, and writes them at EndDoc as name trees referenced from one names dictionary. The Add
 * methods check that generation is active and that each name is non-empty and unique; they only
 * store records, so nothing is read or resolved until writing. WriteNamedDests and
 * WriteEmbeddedFiles each sort their records by name and reserve one object number per record.
 * Each then writes a tree object holding a single /Names array, followed by the per-record
 * objects, and returns the tree's number, or 0 when there are no records. WriteNamesDictionary
 * writes the dictionary that points at those trees, then writes the JavaScript tree, whose
 * functions are numbered only at that point.
 */
#include "pdf/PDFNames.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFWriter.h"

namespace {

// A linear scan comparing whole names, so each Add costs time in proportion to the records already
// held.
template <typename Records>
bool HasName(const Records& records, const std::string& name) {
    return std::any_of(records.begin(), records.end(),
                       [&](const auto& r) { return r.Name == name; });
}

// Name trees must list their keys in byte order.
template <typename Records>
void SortByName(Records& records) {
    // The sort need not be stable: names are unique within each list, so no two records compare
    // equal.
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.Name < b.Name; });
}

// The deleter for the input file's unique_ptr, so the file is closed on every exit, including the
// throws from fail; unique_ptr never calls it for a null pointer.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// The raw pointer returned stays valid until Clear, because the vector moves only the unique_ptrs,
// never the functions they own.
TPDFJSFunction* TPDFJSFList::Add(std::unique_ptr<TPDFJSFunction> function) {
    list_.push_back(std::move(function));
    return list_.back().get();
}

void TPDFNames::RefuseWhileIdle() const {
    if (!Document->Generating()) throw TPDFException("Generation PDF file not activated");
}

// The checks run in this order: generation, empty name, duplicate, negative index. The upper bound
// of the page index is checked only in WriteNamedDests, since the page may not exist yet.
void TPDFNames::AddNamedDest(const std::string& name, int pageIndex, int y) {
    RefuseWhileIdle();
    if (name.empty()) throw TPDFException("Named destination must have a name");
    if (HasName(namedDests_, name))
        throw TPDFException("Named destination \"" + name + "\" is already defined");
    if (pageIndex < 0) throw TPDFException("Named destination \"" + name + "\" names no page");
    namedDests_.push_back({name, pageIndex, y, 0});
}

void TPDFNames::AddJSFunction(const std::string& name, const std::string& params,
                              const std::string& body) {
    // Params and Body are stored as given and escaped only when written through Literal.
    RefuseWhileIdle();
    if (name.empty()) throw TPDFException("JavaScript function must have a name");
    for (int i = 0; i < jsFunctions_.Count(); ++i)
        if (jsFunctions_.Items(i)->Name == name)
            throw TPDFException("JavaScript function \"" + name + "\" is already defined");
    auto f = std::make_unique<TPDFJSFunction>();
    f->Name = name;
    f->Params = params;
    f->Body = body;
    jsFunctions_.Add(std::move(f));
}

void TPDFNames::AddEmbeddedFile(const std::string& name, const std::string& filePath) {
    // The path is not opened here, so a missing or unreadable file surfaces only at EndDoc.
    RefuseWhileIdle();
    if (name.empty()) throw TPDFException("Embedded file must have a name");
    if (HasName(embeddedFiles_, name))
        throw TPDFException("Embedded file \"" + name + "\" is already defined");
    embeddedFiles_.push_back({name, filePath, 0});
}

bool TPDFNames::IsEmpty() const {
    return namedDests_.empty() && embeddedFiles_.empty() && jsFunctions_.Count() == 0;
}

void TPDFNames::Clear() {
    namedDests_.clear();
    embeddedFiles_.clear();
    jsFunctions_.Clear();
}

// The spaces on both sides let a key and a reference be concatenated without a separator, as in "
// (a) " followed by "12 0 R".
std::string TPDFNames::TreeKey(TPDFWriter& w, const std::string& name) {
    return " " + w.Literal(name) + " ";
}

template <typename Records>
void TPDFNames::WriteNamesArray(TPDFWriter& w, const Records& records) {
    w.Write("/Names [");
    // The records must already be sorted and numbered; each entry is the key followed by a
    // reference to the record's object.
    for (const auto& r : records) w.Write(TreeKey(w, r.Name) + TPDFWriter::Ref(r.ObjectNumber));
    w.Line("]");
}

int TPDFNames::WriteNamedDests(TPDFWriter& w) {
    if (namedDests_.empty()) return 0;
    TPDFDocument& doc = *Document;
    // Every destination must lead somewhere before anything of the tree is written.
    for (const TNamedDestRecord& d : namedDests_)
        if (d.PageIndex >= doc.Pages().Count())
            throw TPDFException("Named destination \"" + d.Name + "\" names page " +
                                std::to_string(d.PageIndex + 1) + ", but the document has " +
                                std::to_string(doc.Pages().Count()) + " pages");
    // Sorting comes after validation and reorders namedDests_ itself, so NamedDests() returns the
    // records in name order from then on.
    SortByName(namedDests_);

    int tree = 0;
    w.BeginObject(tree);
    // /Limits takes the first and last names, which are the smallest and largest only because the
    // list was sorted just above.
    w.Write("/Limits [");
    w.Line(TreeKey(w, namedDests_.front().Name));
    w.Line(TreeKey(w, namedDests_.back().Name));
    w.Line("]");
    // The numbers are reserved before the /Names array so the array can refer forward to objects
    // written after the tree.
    for (TNamedDestRecord& d : namedDests_) d.ObjectNumber = w.NewObjectNumber();
    WriteNamesArray(w, namedDests_);
    w.EndObject();

    for (TNamedDestRecord& d : namedDests_) {
        // This index is in range because of the check at the top of the method.
        TPDFPage* page = doc.Pages().Items(d.PageIndex);
        // Halves to even, as the default rounding mode does.
        long top = std::lrint(page->ToPdfY(d.Y));
        // ToPdfY also locks the page's size. For example, height 842, UnitFactor 2 and Y 100 give
        // 842 - 50 = 792.
        w.BeginObject(d.ObjectNumber);
        w.Line("/D " +
               TPDFWriter::Array(std::array<std::string, 3>{TPDFWriter::Ref(page->ObjectNumber),
                                                            "/FitH", TPDFWriter::Integer(top)}));
        w.EndObject();
    }
    return tree;
}

int TPDFNames::WriteEmbeddedFiles(TPDFWriter& w) {
    if (embeddedFiles_.empty()) return 0;
    SortByName(embeddedFiles_);

    int tree = 0;
    w.BeginObject(tree);
    // Only the filespec numbers are reserved here; each file's stream number is taken later in
    // WriteEmbeddedFile, after all of these.
    for (TEmbedFileRecord& f : embeddedFiles_) f.ObjectNumber = w.NewObjectNumber();
    WriteNamesArray(w, embeddedFiles_);
    w.EndObject();

    // Files are read in name order; the first unreadable one throws, and the files after it are
    // never written.
    for (TEmbedFileRecord& f : embeddedFiles_) WriteEmbeddedFile(w, f);
    return tree;
}

void TPDFNames::WriteEmbeddedFile(TPDFWriter& w, TEmbedFileRecord& file) {
    // Read and deflate the whole file before its object starts, so that a file that
    // cannot be read fails here with its name and reason rather than half-written.
    auto fail = [&](int error) {
        // The message names the file path, not the tree key, and gives the error text for the
        // errno captured by the caller.
        throw TPDFException("Cannot read embedded file \"" + file.FilePath +
                            "\": " + std::strerror(error));
    };
    // Binary mode, so the file's bytes arrive without newline translation.
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.FilePath.c_str(), "rb"));
    if (!in) fail(errno);
    std::string content;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) content.append(buffer, n);
    // fread is not required to set errno, so EIO is substituted to avoid reporting a zero error
    // code.
    if (std::ferror(in.get())) fail(errno ? errno : EIO);
    // The size is taken before deflating, because /Params /Size records the uncompressed byte
    // count.
    const size_t size = content.size();
    std::string deflated = w.Deflate(content, TPDFStreamKind::EmbeddedFile);
    // Swapping with an empty string releases the raw copy's capacity, which clear would keep,
    // before the stream is written.
    std::string().swap(content);

    int stream = w.NewObjectNumber();
    // WriteStream supplies the length entry text, which goes on the same line as the filter.
    w.WriteStream(stream, std::move(deflated), [&](const std::string& length) {
        w.Line("/Filter /FlateDecode " + length);
        w.Line("/Params <</Size " + TPDFWriter::Integer(static_cast<long long>(size)) + ">>");
    });

    // filename() drops the directories, so "/tmp/a/report.txt" gives "report.txt"; a path ending
    // in a separator gives an empty name.
    std::string shortName = std::filesystem::path(file.FilePath).filename().string();
    w.BeginObject(file.ObjectNumber);
    w.Write("/Type /Filespec /F ");
    w.Line(w.Literal(shortName));
    // /F holds bytes that readers take as PDFDocEncoding; a name beyond ASCII is given
    // again as a text string, which readers show as written.
    if (PdfTextString(shortName) != shortName) w.Line("/UF " + w.Literal(PdfTextString(shortName)));
    // /EF points at the stream written above, so the stream object comes before its filespec in
    // the output.
    w.Line("/EF <</F " + TPDFWriter::Ref(stream) + " >>");
    w.EndObject();
}

void TPDFNames::WriteNamesDictionary(TPDFWriter& w, int number, int destsTree, int filesTree) {
    int javaScript = 0;
    w.BeginObject(number);
    if (destsTree != 0) w.Line("/Dests " + TPDFWriter::Ref(destsTree));
    if (jsFunctions_.Count() > 0) {
        // The JavaScript tree's number is reserved while the dictionary is open so it can be
        // referenced there; the tree itself is written only after EndObject.
        javaScript = w.NewObjectNumber();
        w.Line("/JavaScript " + TPDFWriter::Ref(javaScript));
    }
    if (filesTree != 0) w.Line("/EmbeddedFiles " + TPDFWriter::Ref(filesTree));
    w.EndObject();
    if (javaScript != 0) WriteJavaScript(w, javaScript);
}

void TPDFNames::WriteJavaScript(TPDFWriter& w, int treeNumber) {
    // Copies are sorted, not the list itself, so jsFunctions_ keeps its addition order. Numbers
    // are assigned before copying so the copies carry them.
    std::vector<TPDFJSFunction> sorted;
    for (int i = 0; i < jsFunctions_.Count(); ++i) {
        jsFunctions_.Items(i)->ObjectNumber = w.NewObjectNumber();
        sorted.push_back(*jsFunctions_.Items(i));
    }
    // The functions keep their numbers in the order of addition; the tree lists them by
    // name, as readers look names up.
    SortByName(sorted);
    w.BeginObject(treeNumber);
    WriteNamesArray(w, sorted);
    w.EndObject();

    // The function objects are written in addition order, which is also the ascending order of
    // their numbers.
    for (int i = 0; i < jsFunctions_.Count(); ++i) {
        TPDFJSFunction& f = *jsFunctions_.Items(i);
        w.BeginObject(f.ObjectNumber);
        w.Line("/S /JavaScript /JS " +
               w.Literal("function " + f.Name + "(" + f.Params + "){" + f.Body + "}"));
        w.EndObject();
    }
}
