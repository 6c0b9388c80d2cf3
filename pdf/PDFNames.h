// The document's names dictionary: named destinations, document JavaScript and embedded
// files, each a name tree that the catalog reaches through "/Names".
//
// The document owns one TPDFNames and empties it at every BeginDoc, at the end of EndDoc
// and in Abort; callers fill it between BeginDoc and EndDoc (the Add operations refuse
// with "Generation PDF file not activated" otherwise). Names are byte strings, compared
// byte by byte; within one tree a name may be given only once, since a reader could reach
// only one of two entries with the same key.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TPDFDocument;
class TPDFWriter;

struct TNamedDestRecord {
    std::string Name;
    int PageIndex = 0;  // in the document's Pages, from 0
    int Y = 0;          // device units from the top of that page
    int ObjectNumber = 0;
};

struct TEmbedFileRecord {
    std::string Name;      // the key in the name tree
    std::string FilePath;  // read when EndDoc writes the file
    int ObjectNumber = 0;  // of the /Filespec dictionary
};

struct TPDFJSFunction {
    int ObjectNumber = 0;
    std::string Body;
    std::string Name;
    std::string Params;  // the parameter list as written between the parentheses
};

class TPDFJSFList {
  public:
    void Clear() { list_.clear(); }
    int Count() const { return static_cast<int>(list_.size()); }
    TPDFJSFunction* Items(int index) const { return list_.at(index).get(); }
    TPDFJSFunction* Add(std::unique_ptr<TPDFJSFunction> function);

  private:
    std::vector<std::unique_ptr<TPDFJSFunction>> list_;
};

class TPDFNames {
  public:
    explicit TPDFNames(TPDFDocument* document) : Document(document) {}

    // A destination that shows page `pageIndex` (from 0; the page may be made later) with
    // the line at device y `y` at the top of the window. Refused for an empty or repeated
    // name and a negative index; a page that does not exist at EndDoc fails EndDoc.
    void AddNamedDest(const std::string& name, int pageIndex, int y);
    // Document JavaScript run when the file is opened: "function name(params){body}".
    // Refused for an empty or repeated name.
    void AddJSFunction(const std::string& name, const std::string& params, const std::string& body);
    // A file carried inside the PDF under the key `name`; the file is read and deflated
    // at EndDoc, and a file that cannot be read then fails EndDoc (no file is left).
    // Refused for an empty or repeated name.
    void AddEmbeddedFile(const std::string& name, const std::string& filePath);

    const std::vector<TNamedDestRecord>& NamedDests() const { return namedDests_; }
    const std::vector<TEmbedFileRecord>& EmbeddedFiles() const { return embeddedFiles_; }
    const TPDFJSFList& JSFunctions() const { return jsFunctions_; }
    bool IsEmpty() const;
    void Clear();

    // EndDoc, before the catalog: write the trees and return their object numbers (0 when
    // there is nothing to write).
    int WriteNamedDests(TPDFWriter& w);
    int WriteEmbeddedFiles(TPDFWriter& w);
    // EndDoc, after the catalog: the names dictionary as object `number`, then the
    // JavaScript tree and functions.
    void WriteNamesDictionary(TPDFWriter& w, int number, int destsTree, int filesTree);

    TPDFDocument* Document;

  private:
    void RefuseWhileIdle() const;
    // " (name) ", a string of the tree being written.
    static std::string TreeKey(TPDFWriter& w, const std::string& name);
    // "/Names [ (key) n 0 R ...]" and CR LF, the records in their order.
    template <typename Records>
    void WriteNamesArray(TPDFWriter& w, const Records& records);
    void WriteEmbeddedFile(TPDFWriter& w, TEmbedFileRecord& file);
    void WriteJavaScript(TPDFWriter& w, int treeNumber);

    std::vector<TNamedDestRecord> namedDests_;
    std::vector<TEmbedFileRecord> embeddedFiles_;
    TPDFJSFList jsFunctions_;
};
