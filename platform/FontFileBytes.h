// The bytes of font files on disk, shared rather than copied. A regular font file is mapped
// read-only once per process and every face and document reads its tables in place: large
// CJK collections hold tens of megabytes of outlines of which a book needs a few. Anything
// that cannot be mapped (not a regular file) is read table by table instead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Sfnt.h"

namespace platform {

// Read-only bytes together with what keeps them alive: the shared mapping of a font file
// or a buffer of their own. Copies share the bytes.
class FontBytes {
  public:
    FontBytes() = default;
    FontBytes(std::span<const uint8_t> bytes, std::shared_ptr<const void> keeper)
        : bytes_(bytes), keeper_(std::move(keeper)) {}
    explicit FontBytes(std::vector<uint8_t> own);

    std::span<const uint8_t> Span() const { return bytes_; }
    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const uint8_t* begin() const { return bytes_.data(); }
    const uint8_t* end() const { return bytes_.data() + bytes_.size(); }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    // length bytes at offset, sharing the keeper; the caller has checked the range.
    FontBytes Sub(size_t offset, size_t length) const {
        return FontBytes(bytes_.subspan(offset, length), keeper_);
    }

  private:
    std::span<const uint8_t> bytes_;
    std::shared_ptr<const void> keeper_;
};

// The whole font file at path mapped read-only (MAP_PRIVATE), one mapping per file for the
// whole process, unmapped when the last holder lets go at exit. A file replaced or changed
// since it was mapped is mapped anew for later callers; earlier holders keep the bytes
// they were given (a replaced file's old contents stay readable through its mapping).
// nullopt when the path is not a regular file or cannot be mapped.
std::optional<FontBytes> MapFontFile(const std::string& path);

// Where a mapped file came from: the file as it was when mapped.
struct FontFileIdentity {
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FontFileIdentity&) const = default;
};

// One face of a font file on disk: its table directory, each record checked against the
// file's size, and its tables handed out read-only.
class FaceOnDisk {
  public:
    // The face read through the file's shared mapping, or table by table (Read) when the
    // file cannot be mapped. nullopt when the file cannot be read, the face index does not
    // exist, the directory is cut short or any table lies outside the file.
    static std::optional<FaceOnDisk> Open(const std::string& path, int faceIndex);
    // The same without mapping: the header, the directory and each table asked for are
    // read from the file into buffers of their own.
    static std::optional<FaceOnDisk> Read(const std::string& path, int faceIndex);

    const std::vector<SfntTableRecord>& Tables() const { return tables_; }
    const SfntTableRecord* Find(uint32_t tag) const;
    // The table's bytes: a view into the mapping, or read from the file when it is not
    // mapped. false when the face has no such table or it can no longer be read: a mapped
    // file since cut short in place would leave the view's pages without bytes behind them.
    bool Table(uint32_t tag, FontBytes& out) const;
    // The mapped file, the face's tables inside it; nullopt when the file is read table
    // by table.
    const std::optional<FontBytes>& Mapped() const { return mapped_; }
    int Index() const { return index_; }

  private:
    std::string path_;
    int index_ = 0;
    std::optional<FontBytes> mapped_;
    FontFileIdentity identity_;  // of the mapped file
    std::vector<SfntTableRecord> tables_;
};

}  // namespace platform
