#include "pdf/fonts/pdfsfnt.h"

#include <algorithm>
#include <stdexcept>

#include "platform/BinaryReader.h"

namespace sfnt {

namespace {
constexpr const char* kFormatError = "Incorrect or unknown font format";
}

std::vector<uint8_t> FixedPart(std::span<const uint8_t> table, size_t size) {
    if (table.size() < size) throw EVellaryError(kFormatError);
    return std::vector<uint8_t>(table.begin(), table.begin() + size);
}

std::vector<GlyphRecord> CutGlyphs(std::span<const uint8_t> loca, bool longLoca, uint16_t numGlyphs,
                                   size_t glyfSize) {
    const size_t entrySize = longLoca ? 4 : 2;
    if (loca.size() / entrySize < size_t(numGlyphs) + 1) throw EVellaryError(kFormatError);
    platform::BEReader r(loca);
    auto entry = [&](size_t j) -> size_t {
        return longLoca ? size_t(r.U32At(4 * j)) : size_t(r.U16At(2 * j)) * 2;
    };
    std::vector<GlyphRecord> glyphs(numGlyphs);
    size_t start = entry(0);
    for (size_t j = 0; j < numGlyphs; ++j) {
        const size_t end = entry(j + 1);
        const size_t s = std::min(start, glyfSize);
        const size_t e = std::min(end, glyfSize);
        glyphs[j].Offset = s;
        glyphs[j].Length = e > s ? e - s : 0;
        start = end;
    }
    return glyphs;
}

bool IsComposite(std::span<const uint8_t> glyf, const GlyphRecord& g) {
    return g.Length >= 2 && glyf[g.Offset] == 0xFF && glyf[g.Offset + 1] == 0xFF;
}

void ForEachComponent(std::span<const uint8_t> outline,
                      const std::function<void(size_t, uint16_t)>& visit) {
    platform::BEReader r(outline);
    r.SeekOrThrow(10);
    uint16_t flags;
    do {
        flags = r.U16();
        const size_t at = r.Pos();
        visit(at, r.U16());
        size_t skip = (flags & 0x0001) ? 4 : 2;
        if (flags & 0x0008) skip += 2;
        if (flags & 0x0040) skip += 4;
        if (flags & 0x0080) skip += 8;
        r.Skip(skip);
    } while (flags & 0x0020);
}

void MarkComponents(std::vector<GlyphRecord>& glyphs, std::span<const uint8_t> glyf) {
    std::vector<size_t> work;
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].Used && IsComposite(glyf, glyphs[i])) work.push_back(i);
    while (!work.empty()) {
        const GlyphRecord g = glyphs[work.back()];
        work.pop_back();
        ForEachComponent(glyf.subspan(g.Offset, g.Length), [&](size_t, uint16_t component) {
            if (component >= glyphs.size() || glyphs[component].Used) return;
            glyphs[component].Used = true;
            if (IsComposite(glyf, glyphs[component])) work.push_back(component);
        });
    }
}

void WriteFont(std::string& out, const std::vector<Table>& tables, bool padded) {
    std::vector<platform::SfntTableData> data;
    for (const Table& t : tables)
        data.push_back(
            {t.Tag, std::span(reinterpret_cast<const uint8_t*>(t.Data.data()), t.Data.size())});
    platform::WriteSfnt(out, 0x00010000, data, padded);
}

}  // namespace sfnt
