/*
 * Turns the document's requests into PDF bytes. An Output counts every byte written to a file or
 * to memory, and BeginObject records that count as the object's offset in offsets_, at the
 * object's number minus one. WriteXRefAndTrailer reads those offsets back when the file ends.
 * Strings and streams are encrypted through Crypt under the number of the object that holds them.
 * The required order is: open an output, write the header, write the objects, write the
 * cross-reference table and trailer, then Commit.
 */
#include "pdf/PDFWriter.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "pdf/PDFHelpers.h"
#include "pdf/PDFSecurity.h"
#include "pdf/PDFTypes.h"
#include "pdf/codecs/pdfDeflate.h"
#include "platform/ReplacingFile.h"

// A file or a memory buffer, counting every byte so that object offsets come from the
// count and are never recomputed.
class TPDFWriter::Output {
  public:
    explicit Output(const std::string& fileName) {
        try {
            file_ = std::make_unique<platform::ReplacingFile>(fileName);
        } catch (const std::runtime_error& e) {
            // Failures of the file layer are rethrown as TPDFException, so callers catch one
            // exception type for every writer error.
            throw TPDFException(e.what());
        }
    }
    Output() = default;  // in memory

    void Write(const void* data, size_t size) {
        // A zero-size write returns before touching the file or the count.
        if (size == 0) return;
        if (file_) {
            if (!file_->Write(data, size))
                throw TPDFException(std::string("Cannot write the PDF file: ") +
                                    std::strerror(errno));
        } else {
            memory_.append(static_cast<const char*>(data), size);
        }
        // The count advances once the bytes are accepted, so Position always names where the next
        // byte lands.
        position_ += size;
    }
    uint64_t Position() const { return position_; }
    const std::string& Memory() const { return memory_; }
    void Commit() {
        // A memory output has nothing to commit.
        if (!file_) return;
        try {
            file_->Commit();
        } catch (const std::runtime_error& e) {
            throw TPDFException(e.what());
        }
    }

  private:
    // Discards the unfinished file when the output goes away uncommitted.
    std::unique_ptr<platform::ReplacingFile> file_;
    std::string memory_;
    uint64_t position_ = 0;
};

TPDFWriter::TPDFWriter() = default;
TPDFWriter::~TPDFWriter() = default;

void TPDFWriter::OpenFile(const std::string& fileName) {
    // A second open replaces the earlier output; the object numbers and offsets stay until Close
    // resets them.
    output_ = std::make_unique<Output>(fileName);
}
void TPDFWriter::OpenMemory() { output_ = std::make_unique<Output>(); }

void TPDFWriter::Commit() {
    if (output_) output_->Commit();
}

const std::string& TPDFWriter::Memory() const {
    // With no output an empty string is returned; being static, the reference stays valid after
    // the call.
    static const std::string kNone;
    return output_ ? output_->Memory() : kNone;
}

void TPDFWriter::Close() {
    output_.reset();
    offsets_.clear();
    current_ = 0;
    encrypting_ = false;
    method_ = enRC4;
    // The key bytes are zeroed rather than left in the array.
    fileKey_.fill(0);
    keyLength_ = 0;
    pool_ = nullptr;
}

void TPDFWriter::SetEncryption(const uint8_t* fileKey, int keyLength, TPDFEncryption method) {
    encrypting_ = true;
    method_ = method;
    // For example, AES-256 gives 32 whatever keyLength says, RC4 with 5 gives 5, and RC4 with 16
    // or AES-128 gives 16. fileKey must hold at least that many bytes.
    keyLength_ = method == enAES256 ? 32 : keyLength == 5 && method == enRC4 ? 5 : 16;
    std::memcpy(fileKey_.data(), fileKey, static_cast<size_t>(keyLength_));
}

int TPDFWriter::NewObjectNumber() {
    // The offset 0 stays until BeginObject fills it in. The new size is the number, so the first
    // number handed out is 1.
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void TPDFWriter::WriteBytes(const void* data, size_t size) {
    // Writing before OpenFile or OpenMemory, or after Close, throws.
    if (!output_) throw TPDFException("Generation PDF file not activated");
    output_->Write(data, size);
}
void TPDFWriter::Write(std::string_view text) { WriteBytes(text.data(), text.size()); }
void TPDFWriter::Line(std::string_view text) {
    Write(text);
    // Every line of the file ends with CR LF.
    WriteBytes("\r\n", 2);
}

void TPDFWriter::WriteHeader(std::string_view version) {
    Line("%PDF-" + std::string(version));
    static const unsigned char kBinary[] = {0x25, 0xD2, 0xE5, 0xD1, 0xF2};
    WriteBytes(kBinary, sizeof kBinary);
    Line();
}

void TPDFWriter::BeginObject(int& number) {
    // The hook runs first, so whatever it writes lands before this object's offset is taken and
    // before current_ changes.
    if (beforeObject_) beforeObject_();
    if (number < 1) number = NewObjectNumber();
    // A number above ObjectCount was never handed out by NewObjectNumber.
    if (number > ObjectCount()) throw TPDFException("Out of range");
    if (!output_) throw TPDFException("Generation PDF file not activated");
    // The offset is the byte count just before the "n 0 obj" line, which is where the
    // cross-reference entry must point.
    offsets_[number - 1] = output_->Position();
    current_ = number;
    Line(std::to_string(number) + " 0 obj");
    // The dictionary is left open for the caller's entries; EndObject or WriteStream closes it.
    Write("<<");
}

void TPDFWriter::EndObject() {
    Line(">>");
    Line("endobj");
}

std::string TPDFWriter::Deflate(std::string_view data, TPDFStreamKind kind) const {
    // Programs and attached files are written once and read many times: worth the
    // slowest level. Everything else keeps the pace of the page being laid out.
    const bool lasting =
        kind == TPDFStreamKind::FontProgram || kind == TPDFStreamKind::EmbeddedFile;
    // For example, with ceDefault a FontProgram is deflated at libdeflate level 5 and Content at
    // level 1; with ceFast every kind gets level 1.
    switch (effort_) {
        case ceMax:
            return DeflateStreamData(
                data, lasting ? TCompressionLevel::clMax : TCompressionLevel::clDefault, pool_);
        // libdeflate's level 1 comes within 0.1 % of zlib's default level on page
        // contents in a third of the time; its level 5 within 0.4 % of zlib's best on
        // font programs in an eighth of it.
        // Large data (a font program of thousands of glyphs) is deflated in blocks side by
        // side; a page's contents fit in one block.
        case ceDefault:
            return LibDeflateBlocks(data, lasting ? 5 : 1, kLibDeflateBlockSize, pool_);
        case ceFast:
            return LibDeflateBlocks(data, 1, kLibDeflateBlockSize, pool_);
    }
    // Reached only for an effort value outside the three handled cases.
    throw TPDFException("Out of range");
}

void TPDFWriter::WriteStream(
    int& number, std::string data,
    const std::function<void(const std::string& lengthEntry)>& dictionary) {
    BeginObject(number);
    // AES lengthens the data by its initialisation vector and padding.
    Crypt(data, number);
    // The length is formed after Crypt, so it counts the bytes actually written, not the caller's
    // data.
    dictionary("/Length " + std::to_string(data.size()));
    // Closes the "<<" that BeginObject opened, after the callback has written its entries.
    Line(">>");
    Line("stream");
    Write(data);
    // This line end follows the data and is not counted in /Length.
    Line();
    Line("endstream");
    Line("endobj");
}

std::string TPDFWriter::Number(double value) { return FormatNumber(value); }

std::string TPDFWriter::NameText(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        // Printable characters from 0x21 to 0x7E pass through, except the delimiters and '#'. For
        // example, "A B" becomes "A#20B".
        bool regular = c > 0x20 && c < 0x7F &&
                       std::string_view("()<>[]{}/%#").find(ch) == std::string_view::npos;
        if (regular) {
            out.push_back(ch);
        } else {
            out.push_back('#');
            // The high nibble comes first, in upper-case digits.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string TPDFWriter::Name(std::string_view name) { return "/" + NameText(name); }

std::string TPDFWriter::Array(std::span<const std::string> items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(' ');
        out += items[i];
    }
    // An empty span gives "[]".
    return out + "]";
}

void TPDFWriter::Crypt(std::string& data, int objectNumber) const {
    // Without SetEncryption the data is left unchanged.
    if (!encrypting_) return;
    EncryptObjectData(method_, fileKey_.data(), keyLength_, objectNumber, data);
}

std::string TPDFWriter::Literal(std::string_view bytes) const {
    std::string data(bytes);
    // current_ is the object most recently begun, so a Literal must be built while its own object
    // is the current one.
    Crypt(data, current_);
    return PlainLiteral(data);
}

std::string TPDFWriter::PlainLiteral(std::string_view bytes) {
    return "(" + EscapeSpecialChars(bytes) + ")";
}

std::string TPDFWriter::Hex(std::string_view hexDigits) const {
    // Without encryption the digits are written exactly as given, unchecked and in their own case.
    if (!encrypting_) return "<" + std::string(hexDigits) + ">";
    std::string bytes;
    bytes.reserve(hexDigits.size() / 2);
    // Digits are taken in pairs; an odd last digit has no partner and is left out, so "a1F" yields
    // the single byte 0xA1.
    for (size_t i = 0; i + 1 < hexDigits.size(); i += 2) {
        const int high = HexDigitValue(hexDigits[i]), low = HexDigitValue(hexDigits[i + 1]);
        // The writer's callers make their own hex texts; anything else is a bug of theirs.
        if (high < 0 || low < 0)
            throw TPDFException("Hex string holds a character that is not a hex digit");
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    // Encryption can change the byte count (AES adds bytes), so the hex text is built afresh from
    // the encrypted bytes.
    Crypt(bytes, current_);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "<";
    out.reserve(bytes.size() * 2 + 2);
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out + ">";
}

void TPDFWriter::WriteXRefAndTrailer(int root, int info, int encrypt, const std::string& fileID) {
    if (!output_) throw TPDFException("Generation PDF file not activated");
    // startxref must give the offset of the "xref" keyword, so it is taken before that line is
    // written.
    const uint64_t xref = output_->Position();
    // The size counts object 0, the head of the free list, plus every number handed out.
    const std::string size = std::to_string(ObjectCount() + 1);
    Line("xref");
    Line("0 " + size);
    // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, a flag and the CR
    // LF line end.
    Line("0000000000 65535 f");
    // A number that was handed out but never begun is listed here with offset 0.
    for (uint64_t offset : offsets_) Line(ZeroPad(static_cast<long long>(offset), 10) + " 00000 n");
    Line("trailer");
    Line("<<");
    Line("/Size " + size);
    Line("/Root " + Ref(root));
    Line("/Info " + Ref(info));
    if (encrypt != 0) Line("/Encrypt " + Ref(encrypt));
    // The same identifier fills both halves of /ID.
    Line("/ID [<" + fileID + "><" + fileID + ">]");
    Line(">>");
    Line("startxref");
    Line(std::to_string(xref));
    Line("%%EOF");
}
