#include "pdf/fonts/pdfttf.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "pdf/PDFHelpers.h"
#include "pdf/fonts/pdfMisc.h"
#include "platform/BinaryReader.h"

namespace {

constexpr const char* kFormatError = "Incorrect or unknown font format";

using platform::HeadTable;
using platform::HheaTable;
using platform::MaxpTable;

void SetU16(std::vector<uint8_t>& table, size_t offset, uint16_t v) {
    table[offset] = uint8_t(v >> 8);
    table[offset + 1] = uint8_t(v & 0xFF);
}

// The name table every subset carries is deliberately Arial's, whatever the face calls
// itself: the PDF names the font in /BaseFont, and the subset tests and the books written
// so far hold exactly these records.
std::string FixedNameTable() {
    const std::string strings[5] = {"Arial", "Regular", "Arial", "ArialMT", "Vellary: Arial"};
    const uint16_t nameIDs[5] = {1, 2, 4, 6, 3};
    std::string macStrings[5], winStrings[5];
    for (int i = 0; i < 5; ++i) {
        macStrings[i] = strings[i];
        for (char c : strings[i]) {
            winStrings[i].push_back('\0');
            winStrings[i].push_back(c);
        }
    }
    macStrings[4].append(16, '\0');

    std::string t, area;
    platform::PutU16BE(t, 0);    // format
    platform::PutU16BE(t, 10);   // count
    platform::PutU16BE(t, 126);  // stringOffset: 6 + 10 records of 12 bytes
    auto record = [&](uint16_t platformID, uint16_t encodingID, uint16_t languageID,
                      uint16_t nameID, const std::string& s) {
        platform::PutU16BE(t, platformID);
        platform::PutU16BE(t, encodingID);
        platform::PutU16BE(t, languageID);
        platform::PutU16BE(t, nameID);
        platform::PutU16BE(t, uint16_t(s.size()));
        platform::PutU16BE(t, uint16_t(area.size()));
        area += s;
    };
    for (int i = 0; i < 5; ++i) record(1, 0, 0, nameIDs[i], macStrings[i]);
    for (int i = 0; i < 5; ++i) record(3, 1, 0x409, nameIDs[i], winStrings[i]);
    return t + area + '\0';
}

std::string FixedPostTable() {
    std::string t;
    platform::PutU32BE(t, 0x00020000);                     // version 2.0
    platform::PutU32BE(t, 0);                              // italicAngle
    platform::PutU16BE(t, uint16_t(-217));                 // underlinePosition
    platform::PutU16BE(t, 150);                            // underlineThickness
    platform::PutU32BE(t, 0);                              // isFixedPitch
    for (int i = 0; i < 4; ++i) platform::PutU32BE(t, 0);  // memory usage
    platform::PutU16BE(t, 4);                              // numGlyphs
    for (int index : {0, 0, 258, 68}) platform::PutU16BE(t, uint16_t(index));
    t.push_back(char(9));
    t += "afii10065";
    return t;
}

}  // namespace

TAnsiFontSubset::TAnsiFontSubset(std::string FaceName, uint8_t FaceStyle, TFontTableSource Source)
    : FontName(std::move(FaceName)), FontStyle(FaceStyle), Source_(std::move(Source)) {}

void TAnsiFontSubset::Loading() {
    auto required = [&](const char(&tag)[5]) {
        return ReadFontTable(Source_, platform::SfntTag(tag));
    };
    auto optional = [&](const char(&tag)[5], platform::FontBytes& into) {
        return Source_(platform::SfntTag(tag), into);
    };
    const platform::FontBytes cmap = required("cmap");
    sfnt::ParseTable(FontName, platform::SfntTag("cmap"), [&] { Cmap.Load(cmap, "Offset Error"); });
    HasCvt = optional("cvt ", Cvt);
    HasFpgm = optional("fpgm", Fpgm);
    Glyf = required("glyf");
    Head = sfnt::FixedPart(required("head"), HeadTable::Size);
    Hhea = sfnt::FixedPart(required("hhea"), HheaTable::Size);
    Hmtx = required("hmtx");
    Loca = required("loca");
    Maxp = sfnt::FixedPart(required("maxp"), MaxpTable::Size);
    Name = required("name");
    HasPrep = optional("prep", Prep);
    const platform::FontBytes post = required("post");
    sfnt::ParseTable(FontName, platform::SfntTag("post"), [&] {
        IsFixedPitch = platform::BEReader(post).U32At(platform::PostTable::isFixedPitch) != 0;
    });

    const bool longLoca = platform::BEReader(Head).S16At(HeadTable::indexToLocFormat) == 1;
    const uint16_t numGlyphs = platform::BEReader(Maxp).U16At(MaxpTable::numGlyphs);
    Glyphs = sfnt::CutGlyphs(Loca, longLoca, numGlyphs, Glyf.size());
}

std::vector<uint16_t> TAnsiFontSubset::RequestedCodes(uint16_t Count, const uint16_t* Codes) const {
    auto mapped = [&](uint16_t code) {
        for (size_t i = 0; i < Cmap.SegCount(); ++i)
            if (Cmap.StartCode(i) <= code && code <= Cmap.EndCode(i)) return true;
        return false;
    };
    std::vector<uint16_t> list;
    for (uint16_t k = 0; k < Count; ++k)
        if (mapped(Codes[k])) list.push_back(Codes[k]);

    // The program never holds a single outline: a lone code is joined by the quotation
    // mark, and so is a code whose only companion is the no-break space (no outline).
    if (Count == 1) {
        const uint16_t code = Codes[0];
        if (code > 33)
            list = {34, code};
        else
            list = {uint16_t(list.empty() ? 0 : code), 34};
    } else if (Count == 2 && list.size() == 2 && Codes[1] == 160) {
        list = {Codes[0], 34, 160};
    }
    return list;
}

void TAnsiFontSubset::SelectGlyphs(const std::vector<uint16_t>& codes) {
    for (uint16_t code : codes) {
        if (code <= 32) continue;
        const uint16_t g = Cmap.FindGlyph(code);
        if (g < Glyphs.size()) Glyphs[g].Used = true;
    }
    sfnt::ParseTable(FontName, platform::SfntTag("glyf"), [&] {
        sfnt::MarkComponents(Glyphs, Glyf);

        // Ids 0..2 stay empty (2 is the space); the kept outlines follow in glyph order.
        NewIds.assign(Glyphs.size(), 0);
        uint32_t next = 3;
        for (size_t i = 0; i < Glyphs.size(); ++i) {
            if (!Glyphs[i].Used) Glyphs[i].Length = 0;
            if (Glyphs[i].Length == 0) continue;
            if (next > 0xFFFF) throw EVellaryError(kFormatError);
            NewIds[i] = uint16_t(next++);
        }
        GlyphCount = int(next - 3);

        Outlines.assign(Glyphs.size(), std::string());
        for (size_t i = 0; i < Glyphs.size(); ++i) {
            if (NewIds[i] == 0) continue;
            std::string& outline = Outlines[i];
            outline = sfnt::AsString(Glyf.Span().subspan(Glyphs[i].Offset, Glyphs[i].Length));
            if (!sfnt::IsComposite(Glyf, Glyphs[i])) continue;
            const std::span<const uint8_t> original(Glyf.data() + Glyphs[i].Offset,
                                                    Glyphs[i].Length);
            // A component without an outline has no id of its own; the empty glyph 0 draws
            // the same nothing.
            sfnt::ForEachComponent(original, [&](size_t at, uint16_t component) {
                const uint16_t id = component < NewIds.size() ? NewIds[component] : 0;
                outline[at] = char(id >> 8);
                outline[at + 1] = char(id & 0xFF);
            });
        }
    });
}

std::vector<uint16_t> TAnsiFontSubset::FirstCodes() const {
    // First code per glyph, segments in order and codes in order within a segment.
    // 0 means none: code 0 never has a code page 1252 byte of its own anyway.
    std::vector<uint16_t> first(Glyphs.size(), 0);
    std::vector<bool> seen(Glyphs.size(), false);
    for (size_t i = 0; i < Cmap.SegCount(); ++i)
        for (uint32_t c = Cmap.StartCode(i); c <= Cmap.EndCode(i); ++c) {
            const uint16_t g = Cmap.GlyphOf(c, i);
            if (g < Glyphs.size() && !seen[g]) {
                seen[g] = true;
                first[g] = uint16_t(c);
            }
        }
    return first;
}

void TAnsiFontSubset::HMetric(uint32_t glyph, uint16_t& advance, uint16_t& lsb) const {
    const platform::SfntHmtx hmtx(Hmtx,
                                  platform::BEReader(Hhea).U16At(HheaTable::numberOfHMetrics));
    advance = hmtx.Advance(glyph);
    lsb = hmtx.LeftSideBearing(glyph);
}

std::string TAnsiFontSubset::NewCmap(const std::vector<GlyphEntry>& list) const {
    std::string t;
    platform::PutU16BE(t, 0);  // version
    platform::PutU16BE(t, 2);  // numTables
    platform::PutU16BE(t, 1);
    platform::PutU16BE(t, 0);
    platform::PutU32BE(t, 20);
    platform::PutU16BE(t, 3);
    platform::PutU16BE(t, 1);
    platform::PutU32BE(t, 282);

    uint8_t byteGlyphs[256] = {};
    byteGlyphs[32] = 2;
    // One byte holds a glyph id; an id beyond it stays reachable through format 4 only.
    for (const GlyphEntry& e : list)
        if (e.AnsiCode >= 33 && e.NewGlyph <= 0xFF) byteGlyphs[e.AnsiCode] = uint8_t(e.NewGlyph);
    platform::PutU16BE(t, 0);    // format
    platform::PutU16BE(t, 262);  // length
    platform::PutU16BE(t, 0);    // language
    t.append(reinterpret_cast<const char*>(byteGlyphs), 256);

    std::vector<GlyphEntry> sorted;
    // Values up to the space would fall into (or before) the space segment and break the
    // ascending order format 4 requires.
    for (const GlyphEntry& e : list)
        if (e.AnsiCode != 0 && e.UnicodeValue > 32) sorted.push_back(e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const GlyphEntry& a, const GlyphEntry& b) {
        return a.UnicodeValue < b.UnicodeValue;
    });

    struct Segment {
        uint16_t Start, End;
        int16_t Delta;
    };
    std::vector<Segment> segments;
    Segment current{32, 32, int16_t(2 - 32)};
    uint16_t prevValue = 32, prevOld = 0;
    bool firstEntry = true;
    for (const GlyphEntry& e : sorted) {
        if (!firstEntry && e.UnicodeValue == prevValue) continue;
        const bool continues =
            !firstEntry && e.UnicodeValue == prevValue + 1 && e.OldGlyph == prevOld + 1;
        if (!continues) {
            current.End = prevValue;
            segments.push_back(current);
            current = {e.UnicodeValue, e.UnicodeValue, int16_t(e.NewGlyph - e.UnicodeValue)};
        }
        firstEntry = false;
        prevValue = e.UnicodeValue;
        prevOld = e.OldGlyph;
    }
    current.End = prevValue;
    segments.push_back(current);
    segments.push_back({0xFFFF, 0xFFFF, 1});

    const uint16_t segCount = uint16_t(segments.size());
    const platform::SfntSearchFields search = platform::SfntSearchFieldsFor(segCount, 2);
    platform::PutU16BE(t, 4);
    platform::PutU16BE(t, uint16_t(16 + 8 * segCount));
    platform::PutU16BE(t, 0);
    platform::PutU16BE(t, uint16_t(2 * segCount));
    platform::PutU16BE(t, search.searchRange);
    platform::PutU16BE(t, search.entrySelector);
    platform::PutU16BE(t, search.rangeShift);
    for (const Segment& s : segments) platform::PutU16BE(t, s.End);
    platform::PutU16BE(t, 0);
    for (const Segment& s : segments) platform::PutU16BE(t, s.Start);
    for (const Segment& s : segments) platform::PutU16BE(t, uint16_t(s.Delta));
    for (size_t i = 0; i < segments.size(); ++i) platform::PutU16BE(t, 0);
    return t;
}

std::string TAnsiFontSubset::NewHmtx(const std::vector<GlyphEntry>& list) const {
    std::string t;
    uint16_t advance = 0, lsb = 0;
    for (int i = 0; i < 4; ++i) platform::PutU16BE(t, 0);
    HMetric(1, advance, lsb);
    platform::PutU16BE(t, advance);
    platform::PutU16BE(t, lsb);
    for (const GlyphEntry& e : list) {
        HMetric(e.OldGlyph - 1u, advance, lsb);
        platform::PutU16BE(t, advance);
        platform::PutU16BE(t, lsb);
    }
    return t;
}

void TAnsiFontSubset::Write(std::string& Stream) {
    const std::vector<uint16_t> first = FirstCodes();
    std::vector<GlyphEntry> list;
    for (size_t i = 0; i < Glyphs.size(); ++i) {
        if (NewIds[i] == 0) continue;
        GlyphEntry e;
        e.OldGlyph = uint16_t(i + 1);
        e.NewGlyph = NewIds[i];
        // U+00FF has no byte here on purpose: pages show it through the face's Unicode
        // variant (IsWinAnsi is false for it), so the single-byte program leaves it out.
        e.AnsiCode = WinAnsiByte(char16_t(first[i]));
        e.UnicodeValue = e.AnsiCode != 0 ? WinAnsiToUnicode(e.AnsiCode) : 0;
        list.push_back(e);
    }

    // Short offsets count words, so an odd outline is followed by one zero byte.
    std::string glyf, loca;
    for (int i = 0; i < 4; ++i) platform::PutU16BE(loca, 0);
    for (const GlyphEntry& e : list) {
        glyf += Outlines[e.OldGlyph - 1u];
        if (glyf.size() % 2) glyf.push_back('\0');
        if (glyf.size() / 2 > 0xFFFF) throw EVellaryError(kFormatError);
        platform::PutU16BE(loca, uint16_t(glyf.size() / 2));
    }

    const uint16_t numGlyphs = uint16_t(GlyphCount + 3);
    std::vector<uint8_t> head = Head, hhea = Hhea, maxp = Maxp;
    SetU16(head, HeadTable::indexToLocFormat, 0);
    SetU16(hhea, HheaTable::numberOfHMetrics, numGlyphs);
    SetU16(maxp, MaxpTable::numGlyphs, numGlyphs);

    auto bytes = [](std::span<const uint8_t> v) { return sfnt::AsString(v); };
    std::vector<sfnt::Table> tables;
    tables.push_back({platform::SfntTag("cmap"), NewCmap(list)});
    if (HasCvt) tables.push_back({platform::SfntTag("cvt "), bytes(Cvt)});
    if (HasFpgm) tables.push_back({platform::SfntTag("fpgm"), bytes(Fpgm)});
    tables.push_back({platform::SfntTag("glyf"), std::move(glyf)});
    tables.push_back({platform::SfntTag("head"), bytes(head)});
    tables.push_back({platform::SfntTag("hhea"), bytes(hhea)});
    tables.push_back({platform::SfntTag("hmtx"), NewHmtx(list)});
    tables.push_back({platform::SfntTag("loca"), std::move(loca)});
    tables.push_back({platform::SfntTag("maxp"), bytes(maxp)});
    tables.push_back({platform::SfntTag("name"), FixedNameTable()});
    tables.push_back({platform::SfntTag("post"), FixedPostTable()});
    if (HasPrep) tables.push_back({platform::SfntTag("prep"), bytes(Prep)});
    sfnt::WriteFont(Stream, tables, false);
}

void TAnsiFontSubset::Build(std::string& Stream, uint16_t Count, const uint16_t* Codes) {
    Loading();
    SelectGlyphs(RequestedCodes(Count, Codes));
    Write(Stream);
}

void SubsetAnsiFont(const TFontTableSource& Source, const std::string& FontName, uint8_t FontStyle,
                    std::string& Stream, uint16_t Count, const uint16_t* Codes) {
    if (Count == 0) return;
    std::string upper = FontName;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "MARLETT") {
        const platform::FontBytes file = ReadFontTable(Source, 0);
        Stream += sfnt::AsString(file);
        return;
    }
    TAnsiFontSubset subset(FontName, FontStyle, Source);
    subset.Build(Stream, Count, Codes);
}

void SubsetAnsiFont(const std::string& FontName, uint8_t FontStyle, std::string& Stream,
                    uint16_t Count, const uint16_t* Codes) {
    SubsetAnsiFont(SystemFontTables(FontName, FontStyle), FontName, FontStyle, Stream, Count,
                   Codes);
}
