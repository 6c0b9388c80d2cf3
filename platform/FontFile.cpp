#include "platform/FontFile.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

// ---------------------------------------------------------------------------------------
// Table directory

std::optional<SfntFace> SfntFace::Parse(std::span<const uint8_t> file, int faceIndex) {
    try {
        BEReader r(file);
        SfntFace face;
        std::optional<size_t> at = SfntDirectoryOffset(r, faceIndex, &face.inCollection_);
        if (!at) return std::nullopt;
        std::optional<SfntDirectory> dir = ReadSfntDirectory(r, *at, file.size());
        if (!dir) return std::nullopt;
        face.sfntVersion_ = dir->sfntVersion;
        face.tables_ = std::move(dir->tables);
        face.file_ = file;
        return face;
    } catch (const EReadError&) {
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
    std::vector<uint8_t> head;
    std::optional<size_t> headIndex;
    std::vector<SfntTableData> tables;
    for (const SfntTableRecord& rec : records) {
        std::span<const uint8_t> data = file_.subspan(rec.offset, rec.length);
        if (rec.tableTag == kTagHead && rec.length >= HeadTable::checksumAdjustment + 4) {
            // checkSumAdjustment is summed as zero, then set for the whole font.
            head.assign(data.begin(), data.end());
            std::fill_n(head.begin() + HeadTable::checksumAdjustment, 4, 0);
            data = head;
            headIndex = tables.size();
        }
        tables.push_back({rec.tableTag, data});
    }
    std::string font;
    const std::vector<size_t> offsets = WriteSfnt(font, sfntVersion_, tables, true);
    std::vector<uint8_t> out(font.begin(), font.end());
    font = std::string();
    if (headIndex) {
        const size_t at = offsets[*headIndex] + HeadTable::checksumAdjustment;
        const uint32_t adjustment = 0xB1B0AFBAu - SfntChecksum(out);
        for (size_t k = 0; k < 4; ++k)
            out[at + k] = static_cast<uint8_t>(adjustment >> (24 - 8 * k));
    }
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
    } catch (const EReadError&) {
        return 0;
    }
}

bool SfntFileHasGlyf(const std::string& path, int faceIndex) {
    return SfntFileOutlines(path, faceIndex) == SfntOutlines::Glyf;
}

SfntOutlines SfntFileOutlines(const std::string& path, int faceIndex) {
    std::optional<FaceOnDisk> face = FaceOnDisk::Open(path, faceIndex);
    if (!face) return SfntOutlines::None;
    if (face->Find(kTagGlyf)) return SfntOutlines::Glyf;
    return face->Find(SfntTag("CFF ")) ? SfntOutlines::Cff : SfntOutlines::None;
}

std::vector<uint8_t> ReadFaceTables(const FaceOnDisk& face, std::span<const uint32_t> tags) {
    std::vector<FontBytes> data;
    std::vector<SfntTableData> tables;
    for (const SfntTableRecord& r : face.Tables()) {
        if (std::find(tags.begin(), tags.end(), r.tableTag) == tags.end()) continue;
        if (!face.Table(r.tableTag, data.emplace_back())) return {};
        tables.push_back({r.tableTag, data.back().Span()});
    }
    // A single-face file of just these tables.
    std::string font;
    WriteSfnt(font, 0x00010000, tables, true);
    return std::vector<uint8_t>(font.begin(), font.end());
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
            } catch (const EReadError&) {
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
        if (best.format_ == 4) {
            // Segments cut short map nothing.
            try {
                r.Seek(best.sub_);
                best.format4_ = SfntCmap4::Read(r);
            } catch (const EReadError&) {
                best.format4_ = SfntCmap4{};
            }
        }
        return best;
    } catch (const EReadError&) {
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
            case 4:
                return c > 0xFFFF ? 0 : format4_.Glyph(c);
            case 12: {
                const std::optional<SfntCmap12> t = SfntCmap12::At(cmap_, s);
                return t ? t->Glyph(c) : 0;
            }
            default:
                return 0;
        }
    } catch (const EReadError&) {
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
    if (head.size() < HeadTable::Size) return 0;
    const uint16_t upem = BEReader(head).U16At(HeadTable::unitsPerEm);
    return UsableUnitsPerEm(upem) ? upem : 0;
}

}  // namespace

bool ReadFaceMetrics(const SfntFace& face, TextMetrics& tm, OutlineMetrics& om) {
    const uint16_t upem = UnitsPerEm(face);
    std::span<const uint8_t> hheaBytes = face.Table(kTagHhea);
    if (!upem || hheaBytes.size() < HheaTable::Size) return false;
    try {
        BEReader head(face.Table(kTagHead)), hhea(hheaBytes);
        std::span<const uint8_t> os2Bytes = face.Table(kTagOS2), postBytes = face.Table(kTagPost);
        const bool haveOS2 = os2Bytes.size() >= OS2Table::Version0Size;
        const bool havePost = postBytes.size() >= PostTable::HeaderSize;
        BEReader os2(os2Bytes), post(postBytes);
        auto scale = [upem](int32_t v) { return ScaleToThousand(v, upem); };

        const int32_t hheaAscender = hhea.S16At(HheaTable::ascender),
                      hheaDescender = hhea.S16At(HheaTable::descender);
        tm = TextMetrics{};
        const uint16_t winAscent = haveOS2 ? os2.U16At(OS2Table::usWinAscent) : 0;
        const uint16_t winDescent = haveOS2 ? os2.U16At(OS2Table::usWinDescent) : 0;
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
        tm.FixedPitch = havePost && post.U32At(PostTable::isFixedPitch) != 0;

        om = OutlineMetrics{};
        om.Valid = true;
        om.Ascent = scale(haveOS2 ? os2.S16At(OS2Table::sTypoAscender) : hheaAscender);
        om.Descent = scale(haveOS2 ? os2.S16At(OS2Table::sTypoDescender) : hheaDescender);
        om.BBoxLeft = scale(head.S16At(HeadTable::xMin));
        om.BBoxBottom = scale(head.S16At(HeadTable::yMin));
        om.BBoxRight = scale(head.S16At(HeadTable::xMax));
        om.BBoxTop = scale(head.S16At(HeadTable::yMax));
        // post.italicAngle is 16.16 fixed degrees; the system reports tenths of a degree.
        om.ItalicAngle = havePost ? static_cast<int32_t>(std::lround(
                                        post.S32At(PostTable::italicAngle) * 10.0 / 65536.0))
                                  : 0;
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

bool ReadAnsiWidths(const SfntFace& face, int32_t widths[256]) {
    const uint16_t upem = UnitsPerEm(face);
    std::span<const uint8_t> hheaBytes = face.Table(kTagHhea), hmtxBytes = face.Table(kTagHmtx);
    if (!upem || hheaBytes.size() < HheaTable::Size) return false;
    std::optional<SfntCmap> cmap = SfntCmap::Load(face);
    if (!cmap) return false;
    try {
        const uint16_t numberOfHMetrics = BEReader(hheaBytes).U16At(HheaTable::numberOfHMetrics);
        if (numberOfHMetrics == 0 || hmtxBytes.size() < size_t(numberOfHMetrics) * 4) return false;
        std::span<const uint8_t> maxp = face.Table(kTagMaxp);
        const uint32_t numGlyphs = maxp.size() >= MaxpTable::Version05Size
                                       ? BEReader(maxp).U16At(MaxpTable::numGlyphs)
                                       : 0xFFFF;
        const SfntHmtx hmtx(hmtxBytes, numberOfHMetrics);
        auto advance = [&](uint32_t glyph) { return hmtx.Advance(glyph < numGlyphs ? glyph : 0); };
        for (int code = 0; code < 256; ++code) {
            uint32_t glyph = cmap->Glyph(Cp1252ToUnicode(static_cast<uint8_t>(code)));
            widths[code] = ScaleToThousand(advance(glyph), upem);
        }
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

}  // namespace platform
