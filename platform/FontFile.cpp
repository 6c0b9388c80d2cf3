#include "platform/FontFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/BinaryReader.h"
#include "platform/CodePages.h"

namespace platform {

namespace {

constexpr uint32_t kTagTtcf = SfntTag("ttcf");
constexpr uint32_t kTagGlyf = SfntTag("glyf");
constexpr uint32_t kTagHead = SfntTag("head");
constexpr uint32_t kTagHhea = SfntTag("hhea");
constexpr uint32_t kTagHmtx = SfntTag("hmtx");
constexpr uint32_t kTagMaxp = SfntTag("maxp");
constexpr uint32_t kTagOS2 = SfntTag("OS/2");
constexpr uint32_t kTagPost = SfntTag("post");
constexpr uint32_t kTagCmap = SfntTag("cmap");

// Minimum sizes of the fixed parts read below (OpenType 1.9).
constexpr size_t kHeadSize = 54;
constexpr size_t kHheaSize = 36;
constexpr size_t kOS2Version0Size = 78;
constexpr size_t kPostHeaderSize = 32;
constexpr size_t kTableRecordSize = 16;
constexpr size_t kOffsetTableSize = 12;

bool IsSfntVersion(uint32_t v) {
    return v == 0x00010000 || v == SfntTag("OTTO") || v == SfntTag("true") || v == SfntTag("typ1");
}

// The table directory start of a face: 0 for a single font, the collection's offset
// entry for a face of a .ttc. Throws ReadError when the header is cut short.
std::optional<size_t> FaceDirectoryOffset(const BEReader& r, int faceIndex, bool& inCollection) {
    inCollection = false;
    if (faceIndex < 0) return std::nullopt;
    uint32_t tag = r.U32At(0);
    if (tag == kTagTtcf) {
        uint32_t numFonts = r.U32At(8);
        if (static_cast<uint32_t>(faceIndex) >= numFonts) return std::nullopt;
        inCollection = true;
        return r.U32At(12 + 4 * static_cast<size_t>(faceIndex));
    }
    if (faceIndex != 0) return std::nullopt;
    return 0;
}

uint32_t Checksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < bytes.size() ? bytes[i + k] : 0);
        sum += word;
    }
    return sum;
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v & 0xFF);
}
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    PutU16(out, at, static_cast<uint16_t>(v >> 16));
    PutU16(out, at + 2, static_cast<uint16_t>(v & 0xFFFF));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Table directory

std::optional<SfntFace> SfntFace::Parse(std::span<const uint8_t> file, int faceIndex) {
    try {
        BEReader r(file);
        SfntFace face;
        std::optional<size_t> dir = FaceDirectoryOffset(r, faceIndex, face.inCollection_);
        if (!dir) return std::nullopt;
        face.sfntVersion_ = r.U32At(*dir);
        if (!IsSfntVersion(face.sfntVersion_)) return std::nullopt;
        uint16_t numTables = r.U16At(*dir + 4);
        r.SeekOrThrow(*dir + kOffsetTableSize);
        if (!r.CanRead(numTables * kTableRecordSize)) return std::nullopt;
        face.tables_.reserve(numTables);
        for (uint16_t i = 0; i < numTables; ++i) {
            SfntTableRecord rec;
            rec.tableTag = r.U32();
            rec.checksum = r.U32();
            rec.offset = r.U32();
            rec.length = r.U32();
            if (rec.offset > file.size() || rec.length > file.size() - rec.offset)
                return std::nullopt;
            face.tables_.push_back(rec);
        }
        face.file_ = file;
        return face;
    } catch (const ReadError&) {
        return std::nullopt;
    }
}

const SfntTableRecord* SfntFace::Find(uint32_t tag) const {
    for (const SfntTableRecord& rec : tables_)
        if (rec.tableTag == tag) return &rec;
    return nullptr;
}

std::span<const uint8_t> SfntFace::Table(uint32_t tag) const {
    const SfntTableRecord* rec = Find(tag);
    if (!rec) return {};
    return file_.subspan(rec->offset, rec->length);  // validated by Parse
}

bool SfntFace::HasTrueTypeOutlines() const { return Find(kTagGlyf) != nullptr; }

std::vector<uint8_t> SfntFace::StandaloneFont() const {
    if (!inCollection_) return std::vector<uint8_t>(file_.begin(), file_.end());

    std::vector<SfntTableRecord> records = tables_;
    auto byTag = [](const SfntTableRecord& a, const SfntTableRecord& b) {
        return a.tableTag < b.tableTag;
    };
    auto sameTag = [](const SfntTableRecord& a, const SfntTableRecord& b) {
        return a.tableTag == b.tableTag;
    };
    std::stable_sort(records.begin(), records.end(), byTag);
    records.erase(std::unique(records.begin(), records.end(), sameTag), records.end());
    // The tables of one face never overlap, so together they fit in the file; records
    // claiming more (a damaged or hostile collection) would make us allocate without bound.
    uint64_t tableBytes = 0;
    for (const SfntTableRecord& rec : records) tableBytes += rec.length;
    if (tableBytes > file_.size()) return {};
    const size_t n = records.size();
    uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= n) ++entrySelector;
    const uint16_t searchRange = n ? static_cast<uint16_t>(16u << entrySelector) : 0;

    size_t total = kOffsetTableSize + n * kTableRecordSize;
    for (const SfntTableRecord& rec : records) total += (size_t(rec.length) + 3) & ~size_t(3);
    std::vector<uint8_t> out(total, 0);
    PutU32(out, 0, sfntVersion_);
    PutU16(out, 4, static_cast<uint16_t>(n));
    PutU16(out, 6, searchRange);
    PutU16(out, 8, entrySelector);
    PutU16(out, 10, static_cast<uint16_t>(n * kTableRecordSize - searchRange));

    size_t offset = kOffsetTableSize + n * kTableRecordSize;
    size_t headOffset = 0;
    bool haveHead = false;
    for (size_t i = 0; i < n; ++i) {
        const SfntTableRecord& rec = records[i];
        std::span<const uint8_t> data = file_.subspan(rec.offset, rec.length);
        std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
        if (rec.tableTag == kTagHead && rec.length >= 12) {
            PutU32(out, offset + 8, 0);  // checkSumAdjustment is summed as zero
            headOffset = offset;
            haveHead = true;
        }
        const size_t at = kOffsetTableSize + i * kTableRecordSize;
        PutU32(out, at, rec.tableTag);
        PutU32(out, at + 4, Checksum(std::span<const uint8_t>(out).subspan(offset, rec.length)));
        PutU32(out, at + 8, static_cast<uint32_t>(offset));
        PutU32(out, at + 12, rec.length);
        offset += (size_t(rec.length) + 3) & ~size_t(3);
    }
    if (haveHead) PutU32(out, headOffset + 8, 0xB1B0AFBAu - Checksum(out));
    return out;
}

int SfntFaceCount(std::span<const uint8_t> file) {
    try {
        BEReader r(file);
        uint32_t tag = r.U32At(0);
        if (tag == kTagTtcf) {
            uint32_t numFonts = r.U32At(8);
            if (numFonts == 0 || numFonts > 0xFFFF) return 0;
            r.U32At(12 + 4 * size_t(numFonts - 1));  // the offset table must be there
            return static_cast<int>(numFonts);
        }
        return IsSfntVersion(tag) ? 1 : 0;
    } catch (const ReadError&) {
        return 0;
    }
}

namespace {

// A font file on disk read piece by piece: large CJK collections hold tens of megabytes of
// outlines of which a book needs a few, so only the directory and the tables asked for are
// ever read into memory.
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

    // The table directory of one face; every record checked to lie inside the file.
    std::optional<std::vector<SfntTableRecord>> Directory(int faceIndex) {
        try {
            std::vector<uint8_t> header;
            if (!ReadAt(0, 16, header)) return std::nullopt;
            BEReader hr(header);
            size_t dir = 0;
            if (hr.U32At(0) == kTagTtcf) {
                if (faceIndex < 0 || static_cast<uint32_t>(faceIndex) >= hr.U32At(8))
                    return std::nullopt;
                std::vector<uint8_t> entry;
                if (!ReadAt(12 + 4 * static_cast<size_t>(faceIndex), 4, entry)) return std::nullopt;
                dir = BEReader(entry).U32At(0);
            } else if (faceIndex != 0) {
                return std::nullopt;
            }
            std::vector<uint8_t> offsetTable;
            if (!ReadAt(dir, kOffsetTableSize, offsetTable)) return std::nullopt;
            BEReader ot(offsetTable);
            if (!IsSfntVersion(ot.U32At(0))) return std::nullopt;
            const size_t numTables = ot.U16At(4);
            std::vector<uint8_t> raw;
            if (!ReadAt(dir + kOffsetTableSize, numTables * kTableRecordSize, raw))
                return std::nullopt;
            BEReader rr(raw);
            std::vector<SfntTableRecord> records;
            for (size_t i = 0; i < numTables; ++i) {
                const size_t at = i * kTableRecordSize;
                SfntTableRecord rec{rr.U32At(at), rr.U32At(at + 4), rr.U32At(at + 8),
                                    rr.U32At(at + 12)};
                if (rec.offset > size_ || rec.length > size_ - rec.offset) return std::nullopt;
                records.push_back(rec);
            }
            return records;
        } catch (const ReadError&) {
            return std::nullopt;
        }
    }

private:
    std::ifstream in_;
    size_t size_ = 0;
};

}  // namespace

bool SfntFileHasGlyf(const std::string& path, int faceIndex) {
    FontFileOnDisk file(path);
    std::optional<std::vector<SfntTableRecord>> dir = file.Directory(faceIndex);
    if (!dir) return false;
    return std::any_of(dir->begin(), dir->end(),
                       [](const SfntTableRecord& r) { return r.tableTag == kTagGlyf; });
}

bool ReadFaceTable(const std::string& path, int faceIndex, uint32_t tag, std::vector<uint8_t>& out) {
    FontFileOnDisk file(path);
    std::optional<std::vector<SfntTableRecord>> dir = file.Directory(faceIndex);
    if (!dir) return false;
    for (const SfntTableRecord& r : *dir)
        if (r.tableTag == tag) return file.ReadAt(r.offset, r.length, out);
    return false;
}

std::vector<uint8_t> ReadFaceTables(const std::string& path, int faceIndex,
                                    std::span<const uint32_t> tags) {
    FontFileOnDisk file(path);
    std::optional<std::vector<SfntTableRecord>> dir = file.Directory(faceIndex);
    if (!dir) return {};
    std::vector<SfntTableRecord> kept;
    for (const SfntTableRecord& r : *dir)
        if (std::find(tags.begin(), tags.end(), r.tableTag) != tags.end()) kept.push_back(r);
    // A single-face file of just these tables, each at a 4-byte boundary.
    size_t offset = kOffsetTableSize + kTableRecordSize * kept.size();
    std::vector<uint8_t> font(offset, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) font[at + k] = uint8_t(v >> (24 - 8 * k));
    };
    put32(0, 0x00010000);
    font[4] = uint8_t(kept.size() >> 8);
    font[5] = uint8_t(kept.size());
    std::vector<uint8_t> table;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!file.ReadAt(kept[i].offset, kept[i].length, table)) return {};
        const size_t at = kOffsetTableSize + kTableRecordSize * i;
        put32(at, kept[i].tableTag);
        put32(at + 4, kept[i].checksum);
        put32(at + 8, static_cast<uint32_t>(offset));
        put32(at + 12, kept[i].length);
        font.insert(font.end(), table.begin(), table.end());
        font.resize((font.size() + 3) & ~size_t(3), 0);
        offset = font.size();
    }
    return font;
}

// ---------------------------------------------------------------------------------------
// Character map

std::optional<SfntCmap> SfntCmap::Load(const SfntFace& face) {
    std::span<const uint8_t> cmap = face.Table(kTagCmap);
    if (cmap.empty()) return std::nullopt;
    try {
        BEReader r(cmap);
        const uint16_t numTables = r.U16At(2);
        int bestRank = 100;
        SfntCmap best;
        for (uint16_t i = 0; i < numTables; ++i) {
            const size_t rec = 4 + size_t(i) * 8;
            const uint16_t platformID = r.U16At(rec), encodingID = r.U16At(rec + 2);
            const uint32_t offset = r.U32At(rec + 4);
            int rank = 100;
            if (platformID == 3 && encodingID == 10)
                rank = 0;
            else if (platformID == 3 && encodingID == 1)
                rank = 1;
            else if (platformID == 0 && encodingID != 5)
                rank = 2;  // 5: variation sequences
            else if (platformID == 3 && encodingID == 0)
                rank = 3;
            if (rank >= bestRank) continue;
            uint16_t format = 0;
            try {
                format = r.U16At(offset);
            } catch (const ReadError&) {
                continue;  // a record pointing outside the table is skipped
            }
            if (format != 0 && format != 4 && format != 6 && format != 12) continue;
            bestRank = rank;
            best.sub_ = offset;
            best.format_ = format;
            best.symbol_ = platformID == 3 && encodingID == 0;
        }
        if (bestRank == 100) return std::nullopt;
        best.cmap_ = cmap;
        return best;
    } catch (const ReadError&) {
        return std::nullopt;
    }
}

uint32_t SfntCmap::Glyph(uint32_t codePoint) const {
    if (symbol_ && codePoint <= 0xFF) {
        uint32_t g = Lookup(0xF000 + codePoint);
        if (g) return g;
    }
    return Lookup(codePoint);
}

uint32_t SfntCmap::Lookup(uint32_t c) const {
    try {
        BEReader r(cmap_);
        const size_t s = sub_;
        switch (format_) {
            case 0:
                return c < 256 ? r.U8At(s + 6 + c) : 0;
            case 6: {
                const uint32_t first = r.U16At(s + 6), count = r.U16At(s + 8);
                if (c < first || c - first >= count) return 0;
                return r.U16At(s + 10 + 2 * size_t(c - first));
            }
            case 4: {
                if (c > 0xFFFF) return 0;
                const size_t segX2 = r.U16At(s + 6);
                const size_t segCount = segX2 / 2;
                const size_t endCodes = s + 14;
                const size_t startCodes = endCodes + segX2 + 2;  // past reservedPad
                const size_t idDeltas = startCodes + segX2;
                const size_t idRangeOffsets = idDeltas + segX2;
                size_t lo = 0, hi = segCount;  // first segment whose endCode >= c
                while (lo < hi) {
                    size_t mid = (lo + hi) / 2;
                    if (r.U16At(endCodes + 2 * mid) < c)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                if (lo == segCount) return 0;
                const uint32_t start = r.U16At(startCodes + 2 * lo);
                if (c < start) return 0;
                const uint16_t delta = r.U16At(idDeltas + 2 * lo);
                const uint16_t rangeOffset = r.U16At(idRangeOffsets + 2 * lo);
                if (rangeOffset == 0) return (c + delta) & 0xFFFF;
                const uint16_t g =
                    r.U16At(idRangeOffsets + 2 * lo + rangeOffset + 2 * size_t(c - start));
                return g ? (g + delta) & 0xFFFF : 0;
            }
            case 12: {
                uint32_t numGroups = r.U32At(s + 12);
                const size_t groups = s + 16;
                if (groups > cmap_.size()) return 0;
                numGroups = static_cast<uint32_t>(
                    std::min<size_t>(numGroups, (cmap_.size() - groups) / 12));
                size_t lo = 0, hi = numGroups;  // first group whose endCharCode >= c
                while (lo < hi) {
                    size_t mid = (lo + hi) / 2;
                    if (r.U32At(groups + 12 * mid + 4) < c)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                if (lo == numGroups) return 0;
                const uint32_t start = r.U32At(groups + 12 * lo);
                if (c < start) return 0;
                return r.U32At(groups + 12 * lo + 8) + (c - start);
            }
            default:
                return 0;
        }
    } catch (const ReadError&) {
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Metrics

int32_t ScaleToThousand(int32_t value, uint16_t unitsPerEm) {
    if (unitsPerEm == 0) return 0;
    return static_cast<int32_t>(std::lround(double(value) * 1000.0 / unitsPerEm));
}

namespace {

// unitsPerEm of the head table; 0 when the table is missing, short or out of range.
uint16_t UnitsPerEm(const SfntFace& face) {
    std::span<const uint8_t> head = face.Table(kTagHead);
    if (head.size() < kHeadSize) return 0;
    uint16_t upem = BEReader(head).U16At(18);
    return (upem >= 16 && upem <= 16384) ? upem : 0;
}

}  // namespace

bool ReadFaceMetrics(const SfntFace& face, TextMetrics& tm, OutlineMetrics& om) {
    const uint16_t upem = UnitsPerEm(face);
    std::span<const uint8_t> hheaBytes = face.Table(kTagHhea);
    if (!upem || hheaBytes.size() < kHheaSize) return false;
    try {
        BEReader head(face.Table(kTagHead)), hhea(hheaBytes);
        std::span<const uint8_t> os2Bytes = face.Table(kTagOS2), postBytes = face.Table(kTagPost);
        const bool haveOS2 = os2Bytes.size() >= kOS2Version0Size;
        const bool havePost = postBytes.size() >= kPostHeaderSize;
        BEReader os2(os2Bytes), post(postBytes);
        auto scale = [upem](int32_t v) { return ScaleToThousand(v, upem); };

        const int32_t hheaAscender = hhea.S16At(4), hheaDescender = hhea.S16At(6);
        tm = TextMetrics{};
        const uint16_t winAscent = haveOS2 ? os2.U16At(74) : 0;
        const uint16_t winDescent = haveOS2 ? os2.U16At(76) : 0;
        if (haveOS2 && winAscent + winDescent > 0) {
            tm.Ascent = scale(winAscent);
            tm.Descent = scale(winDescent);
        } else {
            tm.Ascent = scale(hheaAscender);
            tm.Descent = scale(-hheaDescender);
        }
        // Only post.isFixedPitch decides. CJK faces such as AR PL UMing declare PANOSE
        // "monospaced" because every ideograph is one em wide, yet their Latin glyphs are
        // half that: measuring them all by one advance would squeeze the ideographs.
        tm.FixedPitch = havePost && post.U32At(12) != 0;

        om = OutlineMetrics{};
        om.Valid = true;
        om.Ascent = scale(haveOS2 ? os2.S16At(68) : hheaAscender);
        om.Descent = scale(haveOS2 ? os2.S16At(70) : hheaDescender);
        om.BBoxLeft = scale(head.S16At(36));
        om.BBoxBottom = scale(head.S16At(38));
        om.BBoxRight = scale(head.S16At(40));
        om.BBoxTop = scale(head.S16At(42));
        // post.italicAngle is 16.16 fixed degrees; the system reports tenths of a degree.
        om.ItalicAngle =
            havePost ? static_cast<int32_t>(std::lround(post.S32At(4) * 10.0 / 65536.0)) : 0;
        return true;
    } catch (const ReadError&) {
        return false;
    }
}

bool ReadAnsiWidths(const SfntFace& face, int32_t widths[256]) {
    const uint16_t upem = UnitsPerEm(face);
    std::span<const uint8_t> hheaBytes = face.Table(kTagHhea), hmtxBytes = face.Table(kTagHmtx);
    if (!upem || hheaBytes.size() < kHheaSize) return false;
    std::optional<SfntCmap> cmap = SfntCmap::Load(face);
    if (!cmap) return false;
    try {
        const uint16_t numberOfHMetrics = BEReader(hheaBytes).U16At(34);
        if (numberOfHMetrics == 0 || hmtxBytes.size() < size_t(numberOfHMetrics) * 4) return false;
        std::span<const uint8_t> maxp = face.Table(kTagMaxp);
        const uint32_t numGlyphs = maxp.size() >= 6 ? BEReader(maxp).U16At(4) : 0xFFFF;
        BEReader hmtx(hmtxBytes);
        auto advance = [&](uint32_t glyph) -> uint16_t {
            if (glyph >= numGlyphs) glyph = 0;
            // Glyphs past numberOfHMetrics share the last long metric's advance.
            size_t index = std::min<size_t>(glyph, numberOfHMetrics - 1);
            return hmtx.U16At(4 * index);
        };
        for (int code = 0; code < 256; ++code) {
            uint32_t glyph = cmap->Glyph(Cp1252ToUnicode(static_cast<uint8_t>(code)));
            widths[code] = ScaleToThousand(advance(glyph), upem);
        }
        return true;
    } catch (const ReadError&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// File cache

std::shared_ptr<const std::vector<uint8_t>> LoadFontFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(st.st_size));
    if (!bytes->empty() && !in.read(reinterpret_cast<char*>(bytes->data()), st.st_size))
        return nullptr;
    return bytes;
}

}  // namespace platform
