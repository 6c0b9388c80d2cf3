#include "pdf/PDFNames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"

namespace {

std::string Ref(int number) { return std::to_string(number) + " 0 R"; }

template <typename Records>
bool HasName(const Records& records, const std::string& name) {
    return std::any_of(records.begin(), records.end(),
                       [&](const auto& r) { return r.Name == name; });
}

// Name trees must list their keys in byte order.
template <typename Records>
void SortByName(Records& records) {
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.Name < b.Name; });
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

TPDFJSFunction* TPDFJSFList::Add(std::unique_ptr<TPDFJSFunction> function) {
    list_.push_back(std::move(function));
    return list_.back().get();
}

void TPDFNames::RefuseWhileIdle() const {
    if (!Document->Generating()) throw TPDFException("Generation PDF file not activated");
}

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

std::string TPDFNames::TreeKey(const std::string& name, int objectNumber) const {
    TPDFDocument& doc = *Document;
    return " (" +
           EscapeSpecialChars(EncryptString(doc.Encrypting(), doc.EncryptionKey(),
                                            doc.EncryptionKeyLength(), objectNumber, name)) +
           ") ";
}

template <typename Records>
void TPDFNames::WriteNamesArray(const Records& records, int tree) {
    Document->WriteString("/Names [");
    for (const auto& r : records)
        Document->WriteString(TreeKey(r.Name, tree) + Ref(r.ObjectNumber));
    Document->WriteString("]", true);
}

int TPDFNames::WriteNamedDests() {
    if (namedDests_.empty()) return 0;
    TPDFDocument& doc = *Document;
    // Every destination must lead somewhere before anything of the tree is written.
    for (const TNamedDestRecord& d : namedDests_)
        if (d.PageIndex >= doc.Pages().Count())
            throw TPDFException("Named destination \"" + d.Name + "\" names page " +
                                std::to_string(d.PageIndex + 1) + ", but the document has " +
                                std::to_string(doc.Pages().Count()) + " pages");
    SortByName(namedDests_);

    int tree = 0;
    doc.StartObj(tree);
    doc.WriteString("/Limits [");
    doc.WriteString(TreeKey(namedDests_.front().Name, tree), true);
    doc.WriteString(TreeKey(namedDests_.back().Name, tree), true);
    doc.WriteString("]", true);
    for (TNamedDestRecord& d : namedDests_) d.ObjectNumber = doc.AllocObjectNumber();
    WriteNamesArray(namedDests_, tree);
    doc.EndDict();
    doc.EndObj();

    for (TNamedDestRecord& d : namedDests_) {
        TPDFPage* page = doc.Pages().Items(d.PageIndex);
        // Halves to even, as the default rounding mode does.
        long top = std::lrint(page->ToPdfY(d.Y));
        doc.StartObj(d.ObjectNumber);
        doc.WriteString("/D [" + Ref(page->ObjectNumber) + " /FitH " + std::to_string(top) + "]",
                        true);
        doc.EndDict();
        doc.EndObj();
    }
    return tree;
}

int TPDFNames::WriteEmbeddedFiles() {
    if (embeddedFiles_.empty()) return 0;
    TPDFDocument& doc = *Document;
    SortByName(embeddedFiles_);

    int tree = 0;
    doc.StartObj(tree);
    for (TEmbedFileRecord& f : embeddedFiles_) f.ObjectNumber = doc.AllocObjectNumber();
    WriteNamesArray(embeddedFiles_, tree);
    doc.EndDict();
    doc.EndObj();

    for (TEmbedFileRecord& f : embeddedFiles_) WriteEmbeddedFile(f);
    return tree;
}

void TPDFNames::WriteEmbeddedFile(TEmbedFileRecord& file) {
    TPDFDocument& doc = *Document;
    // Read and deflate the whole file before its object starts, so that a file that
    // cannot be read fails here with its name and reason rather than half-written.
    auto fail = [&](int error) {
        throw TPDFException("Cannot read embedded file \"" + file.FilePath +
                            "\": " + std::strerror(error));
    };
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.FilePath.c_str(), "rb"));
    if (!in) fail(errno);
    std::string content;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) content.append(buffer, n);
    if (std::ferror(in.get())) fail(errno ? errno : EIO);
    const size_t size = content.size();
    std::string deflated = doc.DeflateStream(content, TCompressionLevel::clMax);
    std::string().swap(content);

    int stream = doc.AllocObjectNumber();
    doc.StartObj(stream);
    doc.WriteString("/Filter /FlateDecode /Length " + std::to_string(deflated.size()), true);
    doc.WriteString("/Params <</Size " + std::to_string(size) + ">>", true);
    doc.EndDict();
    doc.WriteStreamData(stream, std::move(deflated));

    std::string shortName = std::filesystem::path(file.FilePath).filename().string();
    auto text = [&](const std::string& s) {
        return "(" +
               EscapeSpecialChars(EncryptString(doc.Encrypting(), doc.EncryptionKey(),
                                                doc.EncryptionKeyLength(), file.ObjectNumber, s)) +
               ")";
    };
    doc.StartObj(file.ObjectNumber);
    doc.WriteString("/Type /Filespec /F ");
    doc.WriteString(text(shortName), true);
    // /F holds bytes that readers take as PDFDocEncoding; a name beyond ASCII is given
    // again as a text string, which readers show as written.
    if (PdfTextString(shortName) != shortName)
        doc.WriteString("/UF " + text(PdfTextString(shortName)), true);
    doc.WriteString("/EF <</F " + Ref(stream) + " >>", true);
    doc.EndDict();
    doc.EndObj();
}

void TPDFNames::WriteNamesDictionary(int number, int destsTree, int filesTree) {
    TPDFDocument& doc = *Document;
    int javaScript = 0;
    doc.StartObj(number);
    if (destsTree != 0) doc.WriteString("/Dests " + Ref(destsTree), true);
    if (jsFunctions_.Count() > 0) {
        javaScript = doc.AllocObjectNumber();
        doc.WriteString("/JavaScript " + Ref(javaScript), true);
    }
    if (filesTree != 0) doc.WriteString("/EmbeddedFiles " + Ref(filesTree), true);
    doc.EndDict();
    doc.EndObj();
    if (javaScript != 0) WriteJavaScript(javaScript);
}

void TPDFNames::WriteJavaScript(int treeNumber) {
    TPDFDocument& doc = *Document;
    std::vector<TPDFJSFunction> sorted;
    for (int i = 0; i < jsFunctions_.Count(); ++i) {
        jsFunctions_.Items(i)->ObjectNumber = doc.AllocObjectNumber();
        sorted.push_back(*jsFunctions_.Items(i));
    }
    // The functions keep their numbers in the order of addition; the tree lists them by
    // name, as readers look names up.
    SortByName(sorted);
    doc.StartObj(treeNumber);
    WriteNamesArray(sorted, treeNumber);
    doc.EndDict();
    doc.EndObj();

    for (int i = 0; i < jsFunctions_.Count(); ++i) {
        TPDFJSFunction& f = *jsFunctions_.Items(i);
        std::string script = "function " + f.Name + "(" + f.Params + "){" + f.Body + "}";
        script = EncryptString(doc.Encrypting(), doc.EncryptionKey(), doc.EncryptionKeyLength(),
                               f.ObjectNumber, script);
        doc.StartObj(f.ObjectNumber);
        doc.WriteString("/S /JavaScript /JS (" + EscapeSpecialChars(script) + ")", true);
        doc.EndDict();
        doc.EndObj();
    }
}
