// The Unicode side of a TrueType face: the format-4 cmap, widths per UTF-16 code, the
// codes the pages used, and what a Type0/CIDFontType2 font needs at the end of a
// document (the font program with only the used outlines, the W array, ToUnicode).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/FontFileBytes.h"
#include "platform/Sfnt.h"

// Hands out one table of a face by tag (big-endian 32-bit value, 0 = the whole file),
// read-only and kept alive by what it is handed out with. false when the face or the table
// is absent.
using TFontTableSource = std::function<bool(uint32_t tag, platform::FontBytes& out)>;

// Tables of the face the system selects for that name and style, read in place from the
// font file's shared mapping.
TFontTableSource SystemFontTables(const std::string& FontName, uint8_t FontStyle);

// Reads one table through the source; "Cannot recieve data from font" when it is absent.
platform::FontBytes ReadFontTable(const TFontTableSource& Source, uint32_t Tag);

// The (3,1) or (3,0) format-4 subtable of a cmap table.
struct TCMap4 {
    uint16_t PlatformID = 0, EncodingID = 0;
    uint32_t Offset = 0;
    platform::SfntCmap4 Sub;

    // offsetError is the text raised when the subtable offset lies beyond the table.
    void Load(std::span<const uint8_t> cmap, const char* offsetError);

    size_t SegCount() const { return Sub.SegCount(); }
    uint16_t StartCode(size_t i) const { return Sub.startCode[i]; }
    uint16_t EndCode(size_t i) const { return Sub.endCode[i]; }
    // Glyph of code c, which lies within segment i.
    uint16_t GlyphOf(uint32_t c, size_t i) const { return Sub.GlyphOf(c, i); }
    // Glyph of the first segment whose range holds the code; 0 when none does.
    uint16_t FindGlyph(uint16_t code) const;

  private:
    // The segments are in order and apart, as the format asks, so that the one holding a
    // code is found by halving; a face whose segments are not is searched one by one.
    bool Ordered_ = false;
};

struct TCodeMapEntry {
    uint16_t Code = 0;
    uint16_t Glyph = 0;
    uint16_t Width = 0;
    bool Used = false;
};

// A glyph shown by its index: the glyph written, its advance in 1/1000 em and the
// character it copies out as (0 when the face maps none to it).
struct TGlyphUse {
    uint16_t Glyph = 0;
    uint16_t Width = 0;
    char32_t Code = 0;
};

class TTTFData {
  public:
    // Reads the face the system selects for the name and style.
    TTTFData(const std::string& FontName, uint8_t FontStyle);
    // Reads the tables from any source (a font file, a test font).
    TTTFData(TFontTableSource Source, bool FixedPitch);

    int GetCharWidth(uint16_t Code) const;
    // The face maps the code itself (to a glyph other than .notdef).
    bool HasChar(uint16_t Code) const;
    uint16_t UseChar(uint16_t Code);
    // UseChar for a code the face maps: true, with the code written for it in Shown; false,
    // with nothing marked, when HasChar would say no. One look-up where those two take two.
    bool UseMappedChar(uint16_t Code, uint16_t& Shown);
    // How many codes, characters and glyphs the pages used: what the subset will hold.
    size_t UsedCount() const;
    // Text given as glyph indices. A glyph of the code map marks the first entry that maps
    // to it; one that only the full Unicode map reaches, or no character at all (a
    // ligature, .notdef), is recorded by itself, so that its outline is kept, its width
    // listed and, where the face has one, its character copied out. An index beyond the
    // face's glyphs is taken as an unmapped code is: entry 0.
    TGlyphUse UseGlyph(uint16_t Glyph);

    // The same for any character: those of the Basic Multilingual Plane go through the
    // code map above, the others through the face's (3,10) format-12 cmap. A character the
    // face lacks is shown by a stand-in (below); one that leaves no ink, a lone surrogate,
    // and any once the glyph slots run out are shown as entry 0, as an unmapped code is.
    bool HasCodePoint(char32_t C) const;
    int CodePointWidth(char32_t C) const;
    uint16_t UseCodePoint(char32_t C);

    // Vertical lines (a font shown through Identity-V): the glyph that shows C upright in
    // one is the face's vertical alternate of it, else the glyph of its vertical
    // presentation form (platform/VerticalOrientation.h), else its own. HasVerticalForm:
    // the face has one of the first two. The glyph is recorded to copy out as C itself,
    // whatever character the face maps to it.
    bool HasVerticalForm(char32_t C) const { return VerticalGlyph(C) != 0; }
    uint16_t UseVerticalCodePoint(char32_t C);
    // The glyph of the face that UseVerticalCodePoint shows for C (0 for a stand-in).
    uint16_t VerticalShownGlyph(char32_t C) const;
    // The glyphs the pages used, each once in code order, with the code written for each
    // (stand-in slots are not glyphs of the face and are left out).
    struct TUsedGlyph {
        uint16_t Code = 0;
        uint16_t Glyph = 0;
        uint16_t Width = 0;  // the advance across, in 1/1000 em
    };
    std::vector<TUsedGlyph> UsedGlyphs() const;

    // A character the face lacks that a page showed gets a glyph slot of its own after the
    // face's glyphs, drawn as a copy of .notdef (the face's stand-in box) and as wide, so
    // that the page shows a box and the text still copies out as the character itself.
    // A character that a face lacking it shows by a stand-in (one that leaves ink and is a
    // whole character); the others are shown as entry 0.
    static bool NeedsStandIn(char32_t C);
    struct TStandIn {
        uint16_t Glyph = 0;  // the slot: NumGlyphs() and up, in the order of first use
        size_t Uses = 0;     // how often pages showed the character
    };
    const std::map<char32_t, TStandIn>& StandIns() const { return StandIns_; }

    // Appends the font program: every glyph slot of the face, outlines only for the used
    // glyphs and their components. For a face with CFF outlines, the bare CFF table of
    // those glyphs (see pdf/fonts/pdfcff.h).
    void WriteSubset(std::string& Stream);
    std::string GetWArray() const;
    // Appends the plain ToUnicode CMap text.
    void WriteToUnicode(const std::string& Name, std::string& Stream) const;

    std::string FontName;
    uint8_t FontStyle = 0;
    bool FixedPitch = false;

    // The face keeps its outlines in a CFF table (an OpenType face chosen by name). Its
    // codes are then CIDs, which select glyphs through the program's charset, and it has
    // no stand-ins: a character it lacks is left to another face (TPDFFonts::FallbackFor).
    bool Cff() const { return !CffFile_.empty(); }

    const std::vector<TCodeMapEntry>& CodeMap() const { return CodeMap_; }
    const TCMap4& Cmap() const { return Cmap_; }
    uint16_t NumGlyphs() const;
    uint16_t UnitsPerEm() const;
    uint16_t NumberOfHMetrics() const;
    int16_t IndexToLocFormat() const;

  private:
    void Loading();
    void WriteCffSubset(std::string& Stream) const;
    // The code a page writes for a glyph: the glyph itself, or its CID in a CID-keyed CFF
    // program whose CIDs differ from the glyph indices.
    uint16_t CodeOf(uint16_t Glyph) const {
        return Glyph < GlyphCodes_.size() ? GlyphCodes_[Glyph] : Glyph;
    }
    size_t Lookup(uint16_t Code) const;
    uint16_t VerticalGlyph(char32_t C) const;  // 0: none
    mutable std::map<char32_t, uint16_t> VerticalGlyphs_;
    size_t Search(uint16_t Code) const;
    uint16_t WidthOf(uint16_t Glyph) const;

    TFontTableSource Source_;
    std::string CffFile_;  // the font file of a CFF face, with the face's index in it
    int CffIndex_ = 0;
    std::vector<uint16_t> GlyphCodes_;  // by glyph; empty when every code is its glyph
    platform::FontBytes CmapData;
    TCMap4 Cmap_;
    platform::FontBytes HmtxData;
    std::vector<uint8_t> MaxpData, HeadData, HheaData;
    std::vector<TCodeMapEntry> CodeMap_;
    mutable std::vector<uint32_t> LookupIndex_;  // code -> entry, filled on first use
    std::optional<platform::SfntCmap12> Cmap12_;

    // Characters beyond U+FFFF the pages asked for. Kept apart from the code map so that
    // text of the Basic Multilingual Plane gives the same font objects as before; listed
    // after the code map's entries in the W array and the ToUnicode map.
    struct TSupplementaryEntry {
        uint16_t Glyph = 0;
        uint16_t Width = 0;
        bool Used = false;
    };
    mutable std::map<char32_t, TSupplementaryEntry> Supplementary_;
    const TSupplementaryEntry* SupplementaryEntry(char32_t C) const;

    // The stand-in for a character the face lacks, made on first use; null when it gets
    // none.
    TStandIn* StandInFor(char32_t C);
    bool CanStandIn(char32_t C) const;
    std::map<char32_t, TStandIn> StandIns_;

    // Glyphs shown by index that no entry of the code map gives, by glyph; listed after
    // the supplementary characters.
    std::map<uint16_t, TGlyphUse> IndexedGlyphs_;
    // Glyph -> 1 + the first code map entry of that glyph, 0 for none; filled on first use.
    std::vector<uint32_t> GlyphEntry_;
};
