#include "platform/Sfnt.h"

#include <algorithm>
#include <type_traits>

namespace platform {

std::string SfntTagText(uint32_t tag) {
    return {char(tag >> 24), char((tag >> 16) & 0xFF), char((tag >> 8) & 0xFF), char(tag & 0xFF)};
}

uint32_t SfntChecksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    const size_t whole = bytes.size() & ~size_t(3);
    for (size_t i = 0; i < whole; i += 4)
        sum += uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
               uint32_t(bytes[i + 2]) << 8 | uint32_t(bytes[i + 3]);
    // The last word is padded with zeros.
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k)
        word = (word << 8) | (whole + k < bytes.size() ? bytes[whole + k] : 0);
    return whole < bytes.size() ? sum + word : sum;
}

// ---------------------------------------------------------------------------------------
// Table directory

bool IsSfntVersion(uint32_t version) {
    return version == 0x00010000 || version == SfntTag("OTTO") || version == SfntTag("true") ||
           version == SfntTag("typ1");
}

std::optional<size_t> SfntDirectoryOffset(const BEReader& file, int faceIndex, bool* inCollection) {
    if (inCollection) *inCollection = false;
    if (faceIndex < 0) return std::nullopt;
    if (file.U32At(0) == SfntTag("ttcf")) {
        const uint32_t numFonts = file.U32At(8);
        if (static_cast<uint32_t>(faceIndex) >= numFonts) return std::nullopt;
        if (inCollection) *inCollection = true;
        return file.U32At(12 + 4 * static_cast<size_t>(faceIndex));
    }
    if (faceIndex != 0) return std::nullopt;
    return 0;
}

std::optional<SfntDirectory> ReadSfntDirectory(const BEReader& r, size_t at, uint64_t fileSize) {
    try {
        SfntDirectory dir;
        dir.sfntVersion = r.U32At(at);
        if (!IsSfntVersion(dir.sfntVersion)) return std::nullopt;
        const size_t numTables = r.U16At(at + 4);
        const size_t records = at + kSfntOffsetTableSize;
        if (records > r.Size() || numTables * kSfntTableRecordSize > r.Size() - records)
            return std::nullopt;
        dir.tables.reserve(numTables);
        for (size_t i = 0; i < numTables; ++i) {
            const size_t rec = records + i * kSfntTableRecordSize;
            SfntTableRecord t{r.U32At(rec), r.U32At(rec + 4), r.U32At(rec + 8), r.U32At(rec + 12)};
            if (t.offset > fileSize || t.length > fileSize - t.offset) return std::nullopt;
            dir.tables.push_back(t);
        }
        return dir;
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

SfntSearchFields SfntSearchFieldsFor(uint16_t count, uint16_t entrySize) {
    if (count == 0) return {};
    SfntSearchFields f;
    while (count >> (f.entrySelector + 1)) ++f.entrySelector;
    f.searchRange = static_cast<uint16_t>(entrySize << f.entrySelector);
    f.rangeShift = static_cast<uint16_t>(count * entrySize - f.searchRange);
    return f;
}

std::vector<size_t> WriteSfnt(std::string& out, uint32_t sfntVersion,
                              std::span<const SfntTableData> tables, bool padded) {
    const uint16_t n = static_cast<uint16_t>(tables.size());
    const SfntSearchFields search = SfntSearchFieldsFor(n, kSfntTableRecordSize);
    PutU32BE(out, sfntVersion);
    PutU16BE(out, n);
    PutU16BE(out, search.searchRange);
    PutU16BE(out, search.entrySelector);
    PutU16BE(out, search.rangeShift);

    auto paddedSize = [&](size_t size) { return padded ? (size + 3) & ~size_t(3) : size; };
    std::vector<size_t> offsets;
    size_t offset = kSfntOffsetTableSize + kSfntTableRecordSize * n;
    size_t total = offset;
    for (const SfntTableData& t : tables) total += paddedSize(t.data.size());
    out.reserve(out.size() + total);
    for (const SfntTableData& t : tables) {
        PutU32BE(out, t.tag);
        PutU32BE(out, SfntChecksum(t.data));
        PutU32BE(out, static_cast<uint32_t>(offset));
        PutU32BE(out, static_cast<uint32_t>(t.data.size()));
        offsets.push_back(offset);
        offset += paddedSize(t.data.size());
    }
    for (const SfntTableData& t : tables) {
        out.append(reinterpret_cast<const char*>(t.data.data()), t.data.size());
        out.append(paddedSize(t.data.size()) - t.data.size(), '\0');
    }
    return offsets;
}

// ---------------------------------------------------------------------------------------
// Character map

SfntCmap4 SfntCmap4::Read(BEReader& r) {
    if (r.U16() != 4) throw EReadError("cmap subtable is not format 4");
    SfntCmap4 t;
    t.length = r.U16();
    r.U16();  // language
    const size_t segCount = r.U16() / 2;
    r.U16();  // searchRange, entrySelector and rangeShift are derived, never trusted
    r.U16();
    r.U16();
    auto words = [&](auto& into) {
        into.resize(segCount);
        for (auto& v : into) v = static_cast<std::remove_reference_t<decltype(v)>>(r.U16());
    };
    words(t.endCode);
    r.U16();  // reservedPad
    words(t.startCode);
    words(t.idDelta);
    words(t.idRangeOffset);
    // The glyph id array fills the rest of the subtable, plus one word more; a subtable
    // that ends with the cmap table simply has no word more.
    const long long wanted = t.length / 2 - (4 * (long long)segCount + 8) + 1;
    const size_t count = wanted <= 0 ? 0 : std::min<size_t>(size_t(wanted), r.Remaining() / 2);
    t.glyphIdArray.resize(count);
    for (uint16_t& g : t.glyphIdArray) g = r.U16();
    return t;
}

uint16_t SfntCmap4::GlyphOf(uint32_t c, size_t i) const {
    if (i >= SegCount() || c < startCode[i] || c > endCode[i]) return 0;
    const uint16_t delta = static_cast<uint16_t>(idDelta[i]);
    if (idRangeOffset[i] == 0) return static_cast<uint16_t>(c + delta);
    const long long index =
        idRangeOffset[i] / 2 + ((long long)c - startCode[i]) + (long long)i - (long long)SegCount();
    if (index < 0 || index >= (long long)glyphIdArray.size()) return 0;
    const uint16_t g = glyphIdArray[size_t(index)];
    return g == 0 ? 0 : static_cast<uint16_t>(g + delta);
}

uint16_t SfntCmap4::Glyph(uint32_t c) const {
    size_t lo = 0, hi = SegCount();  // first segment whose endCode >= c
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (endCode[mid] < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return GlyphOf(c, lo);
}

// ---------------------------------------------------------------------------------------
// Horizontal metrics

uint16_t SfntHmtx::Word(size_t i) const {
    const BEReader r(hmtx_);
    if (2 * i + 2 <= hmtx_.size()) return r.U16At(2 * i);
    if (2 * i < hmtx_.size()) return static_cast<uint16_t>(r.U8At(2 * i) << 8);
    return 0;
}

uint16_t SfntHmtx::Advance(uint32_t glyph) const {
    if (numberOfHMetrics_ == 0) return 0;
    return Word(2 * std::min<size_t>(glyph, numberOfHMetrics_ - 1u));
}

uint16_t SfntHmtx::LeftSideBearing(uint32_t glyph) const {
    if (glyph < numberOfHMetrics_) return Word(2 * size_t(glyph) + 1);
    return Word(2 * size_t(numberOfHMetrics_) + (glyph - numberOfHMetrics_));
}

// ---------------------------------------------------------------------------------------
// SfntCmap12

std::optional<SfntCmap12> SfntCmap12::Find(std::span<const uint8_t> cmap, uint16_t platformID,
                                           uint16_t encodingID) {
    try {
        const BEReader r(cmap);
        const uint16_t numTables = r.U16At(2);
        for (uint32_t i = 0; i < numTables; ++i) {
            const size_t rec = 4 + size_t(i) * 8;
            if (r.U16At(rec) == platformID && r.U16At(rec + 2) == encodingID)
                return At(cmap, r.U32At(rec + 4));
        }
    } catch (const EReadError&) {
    }
    return std::nullopt;
}

std::optional<SfntCmap12> SfntCmap12::At(std::span<const uint8_t> cmap, size_t offset) {
    try {
        const BEReader r(cmap);
        if (r.U16At(offset) != 12) return std::nullopt;
        SfntCmap12 t;
        t.cmap_ = cmap;
        t.groups_ = offset + 16;
        // format, reserved, length (32), language (32), numGroups (32), then the groups.
        const uint32_t numGroups = r.U32At(offset + 12);
        t.numGroups_ = uint32_t(std::min<uint64_t>(numGroups, (cmap.size() - t.groups_) / 12));
        return t;
    } catch (const EReadError&) {
        return std::nullopt;
    }
}

uint32_t SfntCmap12::Glyph(uint32_t c) const {
    const BEReader r(cmap_);
    // Groups are sorted by code; the first whose endCharCode is not below c is the only
    // one that can hold it.
    size_t lo = 0, hi = numGroups_;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (r.U32At(groups_ + 12 * mid + 4) < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == numGroups_) return 0;
    const uint32_t start = r.U32At(groups_ + 12 * lo);
    if (c < start) return 0;
    return r.U32At(groups_ + 12 * lo + 8) + (c - start);
}

uint32_t SfntCmap12::CodeOf(uint32_t glyph) const {
    const BEReader r(cmap_);
    // Groups run in code order, so the first group that holds the glyph has its lowest code.
    for (size_t i = 0; i < numGroups_; ++i) {
        const size_t at = groups_ + 12 * i;
        const uint32_t start = r.U32At(at), end = r.U32At(at + 4), first = r.U32At(at + 8);
        if (end < start || glyph < first) continue;
        const uint64_t offset = uint64_t(glyph) - first;
        if (offset <= uint64_t(end) - start) return uint32_t(start + offset);
    }
    return 0;
}

}  // namespace platform
