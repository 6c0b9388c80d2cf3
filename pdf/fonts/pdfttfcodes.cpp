#include "pdf/fonts/pdfttfcodes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "pdf/PDFHelpers.h"
#include "pdf/fonts/pdfcff.h"
#include "pdf/fonts/pdfsfnt.h"
#include "platform/BinaryReader.h"
#include "platform/CharacterPlacement.h"
#include "platform/Fonts.h"
#include "platform/Sfnt.h"
#include "platform/Text.h"
#include "platform/VerticalOrientation.h"

namespace {

constexpr const char* kNoData = "Cannot recieve data from font";
constexpr const char* kFormatError = "Incorrect or unknown font format";

// Adds count glyph slots after the face's glyphs: maxp counts them, and hmtx gives each
// the left side bearing of .notdef (the advance is the last full metric's, as for every
// glyph after numberOfHMetrics).
void AddGlyphSlots(std::vector<uint8_t>& maxp, std::vector<uint8_t>& hmtx, uint16_t hMetrics,
                   size_t count) {
    const uint16_t numGlyphs = platform::BEReader(maxp).U16At(platform::MaxpTable::numGlyphs);
    const size_t metrics = std::min<size_t>(hMetrics, numGlyphs);
    const size_t size = 4 * metrics + 2 * (numGlyphs - metrics);
    const int16_t notdefBearing =
        metrics > 0 && hmtx.size() >= 4 ? platform::BEReader(hmtx).S16At(2) : 0;
    hmtx.resize(size);
    for (size_t i = 0; i < count; ++i) {
        hmtx.push_back(uint8_t(uint16_t(notdefBearing) >> 8));
        hmtx.push_back(uint8_t(notdefBearing));
    }
    const auto total = uint16_t(numGlyphs + count);
    maxp[platform::MaxpTable::numGlyphs] = uint8_t(total >> 8);
    maxp[platform::MaxpTable::numGlyphs + 1] = uint8_t(total);
}

// A cmap whose segments overlap would make the code map quadratic in size; a sound one
// covers each code at most once.
constexpr uint64_t kMaxMappedCodes = 2 * 65536;

}  // namespace

TFontTableSource SystemFontTables(const std::string& FontName, uint8_t FontStyle) {
    // The face is looked up and its directory read once; every table after that is a view
    // into the mapping.
    auto face = std::make_shared<const std::optional<platform::FaceOnDisk>>(
        platform::OpenFace(FontName, FontStyle));
    return [face](uint32_t tag, platform::FontBytes& out) {
        return *face && platform::GetFontData(**face, tag, out);
    };
}

platform::FontBytes ReadFontTable(const TFontTableSource& Source, uint32_t Tag) {
    platform::FontBytes data;
    if (!Source || !Source(Tag, data)) throw EVellaryError(kNoData);
    return data;
}

// ---------------------------------------------------------------------------------------
// TCMap4

void TCMap4::Load(std::span<const uint8_t> cmap, const char* offsetError) {
    platform::BEReader r(cmap.data(), cmap.size());
    r.U16();  // version
    const uint16_t numTables = r.U16();
    bool found = false;
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint16_t platformID = r.U16();
        const uint16_t encodingID = r.U16();
        const uint32_t offset = r.U32();
        if (platformID != 3 || (encodingID != 1 && encodingID != 0)) continue;
        PlatformID = platformID;
        EncodingID = encodingID;
        Offset = offset;
        found = true;
        if (encodingID == 1) break;
    }
    // Without a Windows Unicode or symbol subtable there is nothing we can map codes with;
    // reading whatever sits at offset 0 would only give garbage glyph ids.
    if (!found) throw EVellaryError(kFormatError);
    if (!r.Seek(Offset)) throw EVellaryError(offsetError);
    if (r.U16At(Offset) != 4) throw EVellaryError(kFormatError);
    // A whole header without segments is no map at all.
    if (r.Remaining() >= 14 && r.U16At(Offset + 6) / 2 == 0) throw EVellaryError(kFormatError);
    Sub = platform::SfntCmap4::Read(r);

    uint64_t mapped = 0;
    for (size_t i = 0; i < SegCount(); ++i)
        if (StartCode(i) <= EndCode(i)) mapped += EndCode(i) - StartCode(i) + 1;
    if (mapped > kMaxMappedCodes) throw EVellaryError(kFormatError);
    Ordered_ = true;
    for (size_t i = 0; i < SegCount() && Ordered_; ++i)
        Ordered_ = StartCode(i) <= EndCode(i) && (i == 0 || StartCode(i) > EndCode(i - 1));
}

uint16_t TCMap4::FindGlyph(uint16_t code) const {
    if (Ordered_) {
        const auto& ends = Sub.endCode;
        const size_t i = size_t(std::lower_bound(ends.begin(), ends.end(), code) - ends.begin());
        return i < SegCount() && StartCode(i) <= code ? GlyphOf(code, i) : 0;
    }
    for (size_t i = 0; i < SegCount(); ++i)
        if (StartCode(i) <= code && code <= EndCode(i)) return GlyphOf(code, i);
    return 0;
}

// ---------------------------------------------------------------------------------------
// TTTFData

TTTFData::TTTFData(const std::string& Name, uint8_t Style)
    : FontName(Name), FontStyle(Style), Source_(SystemFontTables(Name, Style)) {
    platform::TextMetrics tm;
    platform::OutlineMetrics om;
    // A face the system cannot measure fails below, when its tables are asked for.
    if (platform::GetFontMetrics(Name, Style, tm, om)) FixedPitch = tm.FixedPitch;
    if (std::optional<platform::FontFace> face = platform::SelectFace(Name, Style);
        face && face->Cff) {
        CffFile_ = face->File;
        CffIndex_ = face->Index;
    }
    Loading();
    if (Cff()) {
        GlyphCodes_ = cff::GlyphCids(CffFile_, CffIndex_);
        if (!GlyphCodes_.empty() && GlyphCodes_.size() != NumGlyphs())
            throw EVellaryError(kFormatError);
    }
}

TTTFData::TTTFData(TFontTableSource Source, bool Fixed)
    : FixedPitch(Fixed), Source_(std::move(Source)) {
    Loading();
}

using platform::HeadTable;
using platform::HheaTable;
using platform::MaxpTable;

uint16_t TTTFData::NumGlyphs() const {
    return platform::BEReader(MaxpData).U16At(MaxpTable::numGlyphs);
}
uint16_t TTTFData::UnitsPerEm() const {
    return platform::BEReader(HeadData).U16At(HeadTable::unitsPerEm);
}
int16_t TTTFData::IndexToLocFormat() const {
    return platform::BEReader(HeadData).S16At(HeadTable::indexToLocFormat);
}
uint16_t TTTFData::NumberOfHMetrics() const {
    return platform::BEReader(HheaData).U16At(HheaTable::numberOfHMetrics);
}

void TTTFData::Loading() {
    CmapData = ReadFontTable(Source_, platform::SfntTag("cmap"));
    sfnt::ParseTable(FontName, platform::SfntTag("cmap"),
                     [&] { Cmap_.Load(CmapData, kFormatError); });
    HmtxData = ReadFontTable(Source_, platform::SfntTag("hmtx"));
    const platform::FontBytes maxp = ReadFontTable(Source_, platform::SfntTag("maxp"));
    const platform::FontBytes head = ReadFontTable(Source_, platform::SfntTag("head"));
    const platform::FontBytes hhea = ReadFontTable(Source_, platform::SfntTag("hhea"));
    // CFF outlines come with the short maxp of version 0.5.
    MaxpData = sfnt::FixedPart(maxp, Cff() ? MaxpTable::Version05Size : MaxpTable::Size);
    HeadData = sfnt::FixedPart(head, HeadTable::Size);
    HheaData = sfnt::FixedPart(hhea, HheaTable::Size);
    if (!platform::UsableUnitsPerEm(UnitsPerEm())) throw EVellaryError(kFormatError);

    // The last segment is the 0xFFFF terminator.
    const platform::SfntCmap4& s = Cmap_.Sub;
    size_t codes = 0;
    for (size_t i = 0; i + 1 < s.SegCount(); ++i)
        if (s.startCode[i] <= s.endCode[i]) codes += s.endCode[i] - s.startCode[i] + 1u;
    CodeMap_.reserve(codes);
    for (size_t i = 0; i + 1 < s.SegCount(); ++i)
        for (uint32_t c = s.startCode[i]; c <= s.endCode[i]; ++c) {
            const uint16_t g = Cmap_.GlyphOf(c, i);
            CodeMap_.push_back({uint16_t(c), g, WidthOf(g), false});
        }
    // Entry 0 stands in for unmapped codes and entries 1 and 2 pad a nearly unused font.
    if (CodeMap_.size() < 3) throw EVellaryError(kFormatError);
    // Characters beyond the Basic Multilingual Plane are only in the full Unicode map.
    Cmap12_ = platform::SfntCmap12::Find(CmapData.Span(), 3, 10);
}

uint16_t TTTFData::WidthOf(uint16_t Glyph) const {
    // A fixed-pitch face is measured by its first advance throughout.
    const platform::SfntHmtx hmtx(HmtxData, FixedPitch ? uint16_t(1) : NumberOfHMetrics());
    const uint16_t advance = hmtx.Advance(FixedPitch ? 0 : Glyph);
    const double width = advance / (UnitsPerEm() / 1000.0);
    return uint16_t(static_cast<int64_t>(width));
}

size_t TTTFData::Lookup(uint16_t Code) const {
    // Pages ask for every character they draw, twice; the answers of the search below are
    // kept for all 65536 codes at the first call.
    if (LookupIndex_.empty()) {
        LookupIndex_.resize(0x10000);
        // A sound cmap gives its codes in rising order, each once: one pass over the map
        // then answers what the search would (the entry of the code, else entry 0). Codes
        // out of order, repeated or too many (a damaged cmap) go through the search itself.
        bool rising = CodeMap_.size() < 0x10000;
        for (size_t i = 1; rising && i < CodeMap_.size(); ++i)
            rising = CodeMap_[i - 1].Code < CodeMap_[i].Code;
        if (rising) {
            for (size_t i = 1; i < CodeMap_.size(); ++i)
                LookupIndex_[CodeMap_[i].Code] = uint32_t(i);
        } else {
            for (uint32_t c = 0; c < 0x10000; ++c) LookupIndex_[c] = uint32_t(Search(uint16_t(c)));
        }
    }
    return LookupIndex_[Code];
}

bool TTTFData::HasChar(uint16_t Code) const {
    const TCodeMapEntry& e = CodeMap_[Lookup(Code)];
    return e.Code == Code && e.Glyph != 0;
}

size_t TTTFData::Search(uint16_t Code) const {
    // The count is 16 bits wide, as the code map never holds more than the codes of one
    // format-4 subtable.
    size_t start = 0;
    uint16_t count = uint16_t(CodeMap_.size());
    while (count >= 2) {
        const uint16_t half = count / 2;
        const size_t probe = start + half;
        if (CodeMap_[probe].Code < Code) {
            start = probe;
            count = uint16_t(count - half);
        } else if (CodeMap_[probe].Code > Code) {
            count = half;
        } else {
            return probe;
        }
    }
    return CodeMap_[start].Code == Code ? start : 0;
}

int TTTFData::GetCharWidth(uint16_t Code) const { return CodeMap_[Lookup(Code)].Width; }

uint16_t TTTFData::UseChar(uint16_t Code) {
    TCodeMapEntry& e = CodeMap_[Lookup(Code)];
    e.Used = true;
    return CodeOf(e.Glyph);
}

bool TTTFData::UseMappedChar(uint16_t Code, uint16_t& Shown) {
    TCodeMapEntry& e = CodeMap_[Lookup(Code)];
    if (e.Code != Code || e.Glyph == 0) return false;
    e.Used = true;
    Shown = CodeOf(e.Glyph);
    return true;
}

TGlyphUse TTTFData::UseGlyph(uint16_t Glyph) {
    if (Glyph >= NumGlyphs()) {
        CodeMap_[0].Used = true;
        return {CodeOf(CodeMap_[0].Glyph), CodeMap_[0].Width, CodeMap_[0].Code};
    }
    if (GlyphEntry_.empty()) {
        GlyphEntry_.assign(NumGlyphs(), 0);
        for (size_t i = CodeMap_.size(); i-- > 0;)
            if (CodeMap_[i].Glyph < GlyphEntry_.size())
                GlyphEntry_[CodeMap_[i].Glyph] = uint32_t(i + 1);
    }
    // .notdef stands for no character, whatever code a segment leaves unmapped.
    if (Glyph != 0 && GlyphEntry_[Glyph] != 0) {
        TCodeMapEntry& e = CodeMap_[GlyphEntry_[Glyph] - 1];
        e.Used = true;
        return {CodeOf(e.Glyph), e.Width, e.Code};
    }
    auto [it, added] = IndexedGlyphs_.try_emplace(Glyph);
    if (added) {
        uint32_t code = Glyph != 0 && Cmap12_ ? Cmap12_->CodeOf(Glyph) : 0;
        if (code > 0x10FFFF || platform::IsSurrogate(code)) code = 0;
        it->second = {Glyph, WidthOf(Glyph), code};
    }
    return {CodeOf(Glyph), it->second.Width, it->second.Code};
}

const TTTFData::TSupplementaryEntry* TTTFData::SupplementaryEntry(char32_t C) const {
    if (auto it = Supplementary_.find(C); it != Supplementary_.end()) return &it->second;
    const uint32_t g = Cmap12_ ? Cmap12_->Glyph(C) : 0;
    // A glyph id the face does not have is as good as none.
    if (g == 0 || g >= NumGlyphs()) return nullptr;
    return &(Supplementary_[C] = {uint16_t(g), WidthOf(uint16_t(g)), false});
}

bool TTTFData::HasCodePoint(char32_t C) const {
    if (C <= 0xFFFF) return HasChar(uint16_t(C));
    return SupplementaryEntry(C) != nullptr;
}

bool TTTFData::NeedsStandIn(char32_t C) {
    return C >= 0x20 && C <= 0x10FFFF && !platform::IsSurrogate(C) && !platform::LeavesNoInk(C);
}

bool TTTFData::CanStandIn(char32_t C) const {
    if (Cff() || !NeedsStandIn(C)) return false;
    if (StandIns_.count(C)) return true;
    // Glyph ids are 16 bits wide and 0xFFFF is no glyph.
    return size_t(NumGlyphs()) + StandIns_.size() < 0xFFFF && !HasCodePoint(C);
}

TTTFData::TStandIn* TTTFData::StandInFor(char32_t C) {
    if (!CanStandIn(C)) return nullptr;
    auto [it, added] = StandIns_.try_emplace(C);
    if (added) it->second.Glyph = uint16_t(NumGlyphs() + StandIns_.size() - 1);
    return &it->second;
}

int TTTFData::CodePointWidth(char32_t C) const {
    if (!HasCodePoint(C) && CanStandIn(C)) return WidthOf(0);
    if (C <= 0xFFFF) return GetCharWidth(uint16_t(C));
    const TSupplementaryEntry* e = SupplementaryEntry(C);
    return e ? e->Width : CodeMap_[0].Width;
}

uint16_t TTTFData::UseCodePoint(char32_t C) {
    if (!HasCodePoint(C)) {
        if (TStandIn* s = StandInFor(C)) {
            ++s->Uses;
            return s->Glyph;
        }
    }
    if (C <= 0xFFFF) return UseChar(uint16_t(C));
    if (!SupplementaryEntry(C)) {
        CodeMap_[0].Used = true;
        return CodeOf(CodeMap_[0].Glyph);
    }
    TSupplementaryEntry& e = Supplementary_[C];
    e.Used = true;
    return CodeOf(e.Glyph);
}

uint16_t TTTFData::VerticalGlyph(char32_t C) const {
    if (auto it = VerticalGlyphs_.find(C); it != VerticalGlyphs_.end()) return it->second;
    uint16_t g = FontName.empty() ? 0 : platform::VerticalAlternate(FontName, FontStyle, C);
    if (g >= NumGlyphs()) g = 0;
    if (g == 0) {
        const char32_t form = platform::VerticalPresentationForm(C);
        if (form != 0 && HasChar(uint16_t(form))) g = CodeMap_[Lookup(uint16_t(form))].Glyph;
    }
    return VerticalGlyphs_[C] = g;
}

uint16_t TTTFData::UseVerticalCodePoint(char32_t C) {
    const uint16_t g = VerticalGlyph(C);
    if (g == 0) return UseCodePoint(C);
    auto [it, added] = IndexedGlyphs_.try_emplace(g);
    if (added) it->second = {g, WidthOf(g), C};
    return CodeOf(g);
}

uint16_t TTTFData::VerticalShownGlyph(char32_t C) const {
    if (const uint16_t g = VerticalGlyph(C)) return g;
    if (C <= 0xFFFF) return CodeMap_[Lookup(uint16_t(C))].Glyph;
    const TSupplementaryEntry* e = SupplementaryEntry(C);
    return e ? e->Glyph : 0;
}

std::vector<TTTFData::TUsedGlyph> TTTFData::UsedGlyphs() const {
    std::map<uint16_t, TUsedGlyph> byCode;
    auto add = [&](uint16_t glyph, uint16_t width) {
        byCode.emplace(CodeOf(glyph), TUsedGlyph{CodeOf(glyph), glyph, width});
    };
    for (const TCodeMapEntry& e : CodeMap_)
        if (e.Used) add(e.Glyph, e.Width);
    for (const auto& [c, e] : Supplementary_)
        if (e.Used) add(e.Glyph, e.Width);
    for (const auto& [g, e] : IndexedGlyphs_) add(g, e.Width);
    std::vector<TUsedGlyph> used;
    for (const auto& [code, glyph] : byCode) used.push_back(glyph);
    return used;
}

void TTTFData::WriteCffSubset(std::string& Stream) const {
    std::vector<uint16_t> glyphs;
    for (const TCodeMapEntry& e : CodeMap_)
        if (e.Used) glyphs.push_back(e.Glyph);
    for (const auto& [c, e] : Supplementary_)
        if (e.Used) glyphs.push_back(e.Glyph);
    for (const auto& [g, e] : IndexedGlyphs_) glyphs.push_back(g);
    Stream += cff::SubsetProgram(CffFile_, CffIndex_, glyphs);
}

size_t TTTFData::UsedCount() const {
    size_t used = 0;
    for (const TCodeMapEntry& e : CodeMap_) used += e.Used;
    for (const auto& [c, e] : Supplementary_) used += e.Used;
    return used + IndexedGlyphs_.size() + StandIns_.size();
}

void TTTFData::WriteSubset(std::string& Stream) {
    if (Cff()) return WriteCffSubset(Stream);
    if (UsedCount() < 2) {
        LookupIndex_.clear();  // entry 1 changes its code
        CodeMap_[1].Code = 34;
        CodeMap_[1].Used = true;
        CodeMap_[2].Used = true;
    }

    // Hinting tables are taken when the face has them: many CJK faces carry none.
    platform::FontBytes cvt, fpgm, prep;
    const bool hasCvt = Source_(platform::SfntTag("cvt "), cvt);
    const bool hasFpgm = Source_(platform::SfntTag("fpgm"), fpgm);
    const bool hasPrep = Source_(platform::SfntTag("prep"), prep);
    const platform::FontBytes loca = ReadFontTable(Source_, platform::SfntTag("loca"));
    const platform::FontBytes glyf = ReadFontTable(Source_, platform::SfntTag("glyf"));

    const bool longLoca = IndexToLocFormat() == 1;
    const uint16_t numGlyphs = NumGlyphs();
    std::vector<sfnt::GlyphRecord> glyphs;
    sfnt::ParseTable(FontName, platform::SfntTag("glyf"), [&] {
        glyphs = sfnt::CutGlyphs(loca, longLoca, numGlyphs, glyf.size());
        for (const TCodeMapEntry& e : CodeMap_) {
            if (!e.Used) continue;
            const uint16_t g = Cmap_.FindGlyph(e.Code);
            if (g < glyphs.size()) glyphs[g].Used = true;
        }
        for (const auto& [c, e] : Supplementary_)
            if (e.Used && e.Glyph < glyphs.size()) glyphs[e.Glyph].Used = true;
        for (const auto& [g, e] : IndexedGlyphs_)
            if (g < glyphs.size()) glyphs[g].Used = true;
        if (!StandIns_.empty() && !glyphs.empty()) glyphs[0].Used = true;
        sfnt::MarkComponents(glyphs, glyf.Span());
    });

    std::string newGlyf, newLoca;
    auto putLoca = [&](size_t offset) {
        if (longLoca) {
            platform::PutU32BE(newLoca, uint32_t(offset));
        } else {
            if (offset / 2 > 0xFFFF) throw EVellaryError(kFormatError);
            platform::PutU16BE(newLoca, uint16_t(offset / 2));
        }
    };
    // The outlines of a large CJK subset run to megabytes: their room is taken once.
    size_t glyfBytes = 0;
    for (const sfnt::GlyphRecord& g : glyphs)
        if (g.Used) glyfBytes += g.Length + 1;
    newGlyf.reserve(glyfBytes);
    newLoca.reserve((glyphs.size() + 1) * (longLoca ? 4 : 2));
    putLoca(0);
    for (const sfnt::GlyphRecord& g : glyphs) {
        if (g.Used) {
            newGlyf += sfnt::AsString(glyf.Span().subspan(g.Offset, g.Length));
            // Short offsets count words; a clipped outline can end on an odd byte.
            if (!longLoca && newGlyf.size() % 2) newGlyf.push_back('\0');
        }
        putLoca(newGlyf.size());
    }
    std::vector<uint8_t> maxp = MaxpData, hmtx(HmtxData.begin(), HmtxData.end());
    if (!StandIns_.empty()) {
        // The stand-in slots follow the face's glyphs, each a copy of .notdef.
        std::string notdef;
        if (!glyphs.empty() && glyphs[0].Used)
            notdef = sfnt::AsString(glyf.Span().subspan(glyphs[0].Offset, glyphs[0].Length));
        for (size_t i = 0; i < StandIns_.size(); ++i) {
            newGlyf += notdef;
            if (!longLoca && newGlyf.size() % 2) newGlyf.push_back('\0');
            putLoca(newGlyf.size());
        }
        AddGlyphSlots(maxp, hmtx, NumberOfHMetrics(), StandIns_.size());
    }

    auto bytes = [](std::span<const uint8_t> v) { return sfnt::AsString(v); };
    std::vector<sfnt::Table> tables;
    tables.push_back({platform::SfntTag("hhea"), bytes(HheaData)});
    tables.push_back({platform::SfntTag("loca"), std::move(newLoca)});
    tables.push_back({platform::SfntTag("cmap"), bytes(CmapData)});
    // checkSumAdjustment is left as the face has it.
    tables.push_back({platform::SfntTag("head"), bytes(HeadData)});
    tables.push_back({platform::SfntTag("maxp"), bytes(maxp)});
    if (hasCvt) tables.push_back({platform::SfntTag("cvt "), bytes(cvt)});
    if (hasPrep) tables.push_back({platform::SfntTag("prep"), bytes(prep)});
    tables.push_back({platform::SfntTag("glyf"), std::move(newGlyf)});
    tables.push_back({platform::SfntTag("hmtx"), bytes(hmtx)});
    if (hasFpgm) tables.push_back({platform::SfntTag("fpgm"), bytes(fpgm)});
    sfnt::WriteFont(Stream, tables, true);
}

std::string TTTFData::GetWArray() const {
    std::string w = "[";
    for (const TCodeMapEntry& e : CodeMap_)
        if (e.Used) w += std::to_string(CodeOf(e.Glyph)) + "[" + std::to_string(e.Width) + "]";
    for (const auto& [c, e] : Supplementary_)
        if (e.Used) w += std::to_string(CodeOf(e.Glyph)) + "[" + std::to_string(e.Width) + "]";
    for (const auto& [g, e] : IndexedGlyphs_)
        w += std::to_string(CodeOf(g)) + "[" + std::to_string(e.Width) + "]";
    if (!StandIns_.empty()) {
        // The slots are consecutive: one range of one width.
        const uint16_t first = NumGlyphs();
        w += std::to_string(first) + " " + std::to_string(first + StandIns_.size() - 1) + " " +
             std::to_string(WidthOf(0));
    }
    return w + "]";
}

void TTTFData::WriteToUnicode(const std::string& Name, std::string& Stream) const {
    size_t n = 0;
    uint16_t gmin = 0xFFFF, gmax = 0;
    auto span = [&](uint16_t glyph) {
        gmin = std::min(gmin, CodeOf(glyph));
        gmax = std::max(gmax, CodeOf(glyph));
    };
    for (const TCodeMapEntry& e : CodeMap_)
        if (e.Used) {
            ++n;
            span(e.Glyph);
        }
    // One list of what the map shows: the code map's used entries, then the supplementary
    // characters, whose destination is their UTF-16BE surrogate pair, then the glyphs
    // shown by index.
    for (const auto& [c, e] : Supplementary_)
        if (e.Used) {
            ++n;
            span(e.Glyph);
        }
    // Glyphs shown by index belong to the code space even when no character is known
    // for them.
    for (const auto& [g, e] : IndexedGlyphs_) {
        n += e.Code != 0;
        span(g);
    }
    // Then the stand-ins, each copying out as the character it stands for.
    for (const auto& [c, e] : StandIns_) {
        ++n;
        gmin = std::min(gmin, e.Glyph);
        gmax = std::max(gmax, e.Glyph);
    }
    std::string& s = Stream;
    s += "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << \r";
    s += "/Registry (" + Name + "+0) /Ordering (T42UV) /Supplement 0 >> def\r";
    s += "/CMapName /" + Name + "+0 def\r";
    s += "/CMapType 2 def\r";
    s +=
        "1 begincodespacerange <" + HexWord(gmin) + "> <" + HexWord(gmax) + "> endcodespacerange\r";
    size_t next = 0;
    auto supplementary = Supplementary_.begin();
    auto indexed = IndexedGlyphs_.begin();
    auto standIn = StandIns_.begin();
    auto units = [](char32_t c) {
        std::u16string u;
        platform::AppendUtf16(u, c);
        std::string hex;
        for (char16_t unit : u) hex += HexWord(unit);
        return hex;
    };
    // The destination of the next used entry, in code map order and then in code order.
    auto nextLine = [&]() -> std::string {
        for (; next < CodeMap_.size(); ++next) {
            const TCodeMapEntry& e = CodeMap_[next];
            if (!e.Used) continue;
            ++next;
            return "<" + HexWord(CodeOf(e.Glyph)) + "> <" + HexWord(e.Code) + ">";
        }
        for (; supplementary != Supplementary_.end(); ++supplementary) {
            const auto& [c, e] = *supplementary;
            if (!e.Used) continue;
            ++supplementary;
            return "<" + HexWord(CodeOf(e.Glyph)) + "> <" + units(c) + ">";
        }
        for (; indexed != IndexedGlyphs_.end(); ++indexed) {
            const TGlyphUse& e = indexed->second;
            if (e.Code == 0) continue;
            ++indexed;
            return "<" + HexWord(CodeOf(e.Glyph)) + "> <" + units(e.Code) + ">";
        }
        if (standIn != StandIns_.end()) {
            const auto& [c, e] = *standIn++;
            return "<" + HexWord(e.Glyph) + "> <" + units(c) + ">";
        }
        return {};
    };
    auto writeBlock = [&](size_t count) {
        s += std::to_string(count) + " beginbfchar\r";
        for (size_t written = 0; written < count; ++written) s += nextLine() + "\r";
        s += "endbfchar\r";
    };
    for (; n > 100; n -= 100) writeBlock(100);
    writeBlock(n);
    s += "endcmap CMapName currentdict /CMap defineresource pop end end";
}
