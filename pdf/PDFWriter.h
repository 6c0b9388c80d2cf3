// TPDFWriter: the one place that knows PDF file syntax. The document and its resources
// say what to write; the writer numbers the objects, writes their values, takes every
// stream through deflate, encryption and /Length, and ends the file with the
// cross-reference table, whose offsets come from the bytes it has counted.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PDFTypes.h"
#include "pdf/codecs/pdfZLib.h"

namespace platform {
class TWorkerPool;
}

// What a stream holds; the writer picks the deflate level from it.
enum class TPDFStreamKind {
    Content,       // page and form contents
    FontProgram,   // embedded font files
    CMap,          // ToUnicode maps
    EmbeddedFile,  // attached files
    ImageSamples,  // image samples and soft masks
};

class TPDFWriter {
  public:
    TPDFWriter();
    ~TPDFWriter();
    TPDFWriter(const TPDFWriter&) = delete;
    TPDFWriter& operator=(const TPDFWriter&) = delete;

    // Output. A file is written beside fileName and takes its name only at Commit, so a
    // previous file of that name survives every failure; Close before Commit discards it.
    void OpenFile(const std::string& fileName);
    void OpenMemory();
    bool IsOpen() const { return output_ != nullptr; }
    void Commit();
    // The bytes written so far when writing to memory.
    const std::string& Memory() const;
    // Drops the output (and an uncommitted file), the object numbers, the file key and the
    // pool.
    void Close();

    // While set, strings and streams are encrypted with the method under the key of the
    // object that holds them; keyLength is the file key's bytes (5 or 16 for RC4, 16 for
    // AES-128, 32 for AES-256).
    void SetEncryption(const uint8_t* fileKey, int keyLength, TPDFEncryption method = enRC4);
    // Threads that deflate large streams in blocks; null deflates on the caller's thread.
    void SetPool(platform::TWorkerPool* pool) { pool_ = pool; }
    // How hard Deflate works (ceMax unless set).
    void SetEffort(TCompressionEffort effort) { effort_ = effort; }
    // Runs before every object begins (a page held back in one pass writes itself there).
    void SetBeforeObject(std::function<void()> hook) { beforeObject_ = std::move(hook); }

    // Object numbers: handed out in order from 1, whether or not an output is open.
    int NewObjectNumber();
    int ObjectCount() const { return static_cast<int>(offsets_.size()); }

    // Raw text; Line adds the line end every line of the file has.
    void Write(std::string_view text);
    void WriteBytes(const void* data, size_t size);
    void Line(std::string_view text = {});

    // "%PDF-<version>" and the line of binary bytes that marks the file as binary.
    void WriteHeader(std::string_view version);

    // Starts an object holding a dictionary, giving number one when it has none (< 1).
    // Refused with "Out of range" for a number never handed out.
    void BeginObject(int& number);
    // Closes the dictionary and the object.
    void EndObject();
    int CurrentObject() const { return current_; }

    // The data of a stream encoded for /FlateDecode at the level the kind and the effort
    // call for. Safe to call from a worker thread while the writer writes on another; the
    // bytes do not depend on the thread nor on the pool.
    std::string Deflate(std::string_view data, TPDFStreamKind kind) const;
    // A whole stream object: data, already encoded as its filters say, is encrypted under
    // the object's own number. dictionary writes the entries and puts lengthEntry
    // ("/Length n" of the data as written) where its layout wants it.
    void WriteStream(int& number, std::string data,
                     const std::function<void(const std::string& lengthEntry)>& dictionary);

    // Values.
    static std::string Null() { return "null"; }
    static std::string Bool(bool value) { return value ? "true" : "false"; }
    static std::string Number(double value);
    static std::string Integer(long long value) { return std::to_string(value); }
    // A name from regular characters; others are written as #xx.
    static std::string Name(std::string_view name);
    // The name's characters alone, without the slash.
    static std::string NameText(std::string_view name);
    static std::string Ref(int number) { return std::to_string(number) + " 0 R"; }
    // "[a b c]".
    static std::string Array(std::span<const std::string> items);
    // A literal string of the current object, encrypted when protection is on.
    std::string Literal(std::string_view bytes) const;
    // A hex string of the current object from hex digits (either case; an odd last digit
    // is dropped), encrypted when protection is on; upper-case digits come out.
    std::string Hex(std::string_view hexDigits) const;
    // A literal string that is never encrypted: the encryption dictionary's own entries.
    static std::string PlainLiteral(std::string_view bytes);

    // The cross-reference table of every object numbered and the trailer. encrypt is 0
    // for a file without protection.
    void WriteXRefAndTrailer(int root, int info, int encrypt, const std::string& fileID);

  private:
    class Output;
    void Crypt(std::string& data, int objectNumber) const;

    std::unique_ptr<Output> output_;
    std::vector<uint64_t> offsets_;
    int current_ = 0;
    bool encrypting_ = false;
    TPDFEncryption method_ = enRC4;
    std::array<uint8_t, 32> fileKey_{};
    int keyLength_ = 0;
    platform::TWorkerPool* pool_ = nullptr;
    TCompressionEffort effort_ = ceMax;
    std::function<void()> beforeObject_;
};
