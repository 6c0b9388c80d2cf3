#include "platform/FontFileBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/BinaryReader.h"

namespace platform {

FontBytes::FontBytes(std::vector<uint8_t> own) {
    auto kept = std::make_shared<const std::vector<uint8_t>>(std::move(own));
    bytes_ = std::span<const uint8_t>(*kept);
    keeper_ = std::move(kept);
}

namespace {

// A read-only private mapping of a whole file, unmapped with its last holder.
class Mapping {
  public:
    Mapping(void* at, size_t size) : at_(at), size_(size) {}
    ~Mapping() { munmap(at_, size_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    std::span<const uint8_t> Bytes() const { return {static_cast<const uint8_t*>(at_), size_}; }

  private:
    void* at_;
    size_t size_;
};

// What tells one version of a file from another: a file replaced (a package update writes
// a new inode) or rewritten in place (a new size or time) is mapped anew.
FontFileIdentity IdentityOf(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

struct MappedFile {
    FontFileIdentity identity;
    FontBytes bytes;
};

std::mutex g_mappingMutex;
std::map<std::string, MappedFile>& Mappings() {
    static std::map<std::string, MappedFile> mappings;
    return mappings;
}

// A font file on disk read piece by piece, for a file that cannot be mapped.
class FontFileOnDisk {
  public:
    explicit FontFileOnDisk(const std::string& path) : in_(path, std::ios::binary) {
        if (!in_) return;
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        if (end > 0) size_ = static_cast<size_t>(end);
    }
    size_t Size() const { return size_; }

    // n bytes at an absolute offset into out; false when they are not all in the file.
    bool ReadAt(size_t offset, size_t n, std::vector<uint8_t>& out) {
        if (offset > size_ || n > size_ - offset) return false;
        out.resize(n);
        if (n == 0) return true;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(
            in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n)));
    }

  private:
    std::ifstream in_;
    size_t size_ = 0;
};

// The directory of face faceIndex in data that starts the file (all of it, or as much as
// has been read), every record checked against the whole file's size.
std::optional<std::vector<SfntTableRecord>> DirectoryIn(std::span<const uint8_t> data,
                                                        int faceIndex, uint64_t fileSize) {
    try {
        const BEReader r(data);
        std::optional<size_t> at = SfntDirectoryOffset(r, faceIndex);
        if (!at) return std::nullopt;
        std::optional<SfntDirectory> dir = ReadSfntDirectory(r, *at, fileSize);
        if (!dir) return std::nullopt;
        return std::move(dir->tables);
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

std::optional<MappedFile> Map(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(g_mappingMutex);
    auto found = Mappings().find(path);
    if (found != Mappings().end() && found->second.identity == IdentityOf(st)) return found->second;

    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The size mapped is the size of the file opened, whatever stat saw before.
    struct stat opened {};
    void* at = MAP_FAILED;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size > 0)
        at = mmap(nullptr, static_cast<size_t>(opened.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (at == MAP_FAILED) return std::nullopt;
    auto mapping = std::make_shared<const Mapping>(at, static_cast<size_t>(opened.st_size));
    MappedFile file{IdentityOf(opened), FontBytes(mapping->Bytes(), mapping)};
    Mappings().insert_or_assign(path, file);
    return file;
}

}  // namespace

std::optional<FontBytes> MapFontFile(const std::string& path) {
    std::optional<MappedFile> file = Map(path);
    if (!file) return std::nullopt;
    return std::move(file->bytes);
}

std::optional<FaceOnDisk> FaceOnDisk::Open(const std::string& path, int faceIndex) {
    std::optional<MappedFile> file = Map(path);
    if (!file) return Read(path, faceIndex);
    std::optional<std::vector<SfntTableRecord>> dir =
        DirectoryIn(file->bytes.Span(), faceIndex, file->bytes.size());
    if (!dir) return std::nullopt;
    FaceOnDisk face;
    face.path_ = path;
    face.index_ = faceIndex;
    face.tables_ = std::move(*dir);
    face.mapped_ = std::move(file->bytes);
    face.identity_ = file->identity;
    return face;
}

std::optional<FaceOnDisk> FaceOnDisk::Read(const std::string& path, int faceIndex) {
    FaceOnDisk face;
    face.path_ = path;
    face.index_ = faceIndex;
    // Read the header, a collection's offset entry for the face, then the directory.
    FontFileOnDisk file(path);
    std::vector<uint8_t> head;
    if (!file.ReadAt(0, std::min<size_t>(file.Size(), 16 + 4 * size_t(std::max(faceIndex, 0))),
                     head))
        return std::nullopt;
    std::optional<size_t> at;
    try {
        at = SfntDirectoryOffset(BEReader(head), faceIndex);
    } catch (const EReadError&) {
        return std::nullopt;
    }
    std::vector<uint8_t> offsetTable, directory;
    if (!at || !file.ReadAt(*at, kSfntOffsetTableSize, offsetTable)) return std::nullopt;
    const size_t numTables = BEReader(offsetTable).U16At(4);
    if (!file.ReadAt(*at, kSfntOffsetTableSize + numTables * kSfntTableRecordSize, directory))
        return std::nullopt;
    // The directory read alone stands at offset 0 of what was read: a single font's.
    std::optional<SfntDirectory> dir;
    try {
        dir = ReadSfntDirectory(BEReader(directory), 0, file.Size());
    } catch (const EReadError&) {
        return std::nullopt;
    }
    if (!dir) return std::nullopt;
    face.tables_ = std::move(dir->tables);
    return face;
}

const SfntTableRecord* FaceOnDisk::Find(uint32_t tag) const {
    for (const SfntTableRecord& rec : tables_)
        if (rec.tableTag == tag) return &rec;
    return nullptr;
}

bool FaceOnDisk::Table(uint32_t tag, FontBytes& out) const {
    const SfntTableRecord* rec = Find(tag);
    if (!rec) return false;
    if (mapped_) {
        // A file replaced by another keeps its old bytes behind the mapping; one cut short
        // in place does not.
        struct stat st {};
        if (stat(path_.c_str(), &st) == 0 && uint64_t(st.st_dev) == identity_.device &&
            uint64_t(st.st_ino) == identity_.inode && int64_t(st.st_size) < identity_.size)
            return false;
        out = mapped_->Sub(rec->offset, rec->length);  // checked against the mapped size
        return true;
    }
    std::vector<uint8_t> read;
    if (!FontFileOnDisk(path_).ReadAt(rec->offset, rec->length, read)) return false;
    out = FontBytes(std::move(read));
    return true;
}

}  // namespace platform
