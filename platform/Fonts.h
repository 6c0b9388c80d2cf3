// The system's font services, over fontconfig and the font files themselves.
// Faces are chosen the way a logical font is: a family name (after the substitutes
// table), bold and italic. TrueType faces (outlines in a glyf table) come first; a family
// with none is looked for among the OpenType faces with CFF outlines (FontFace::Cff).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FontFileBytes.h"
#include "platform/FontStyle.h"

namespace platform {

struct FontFace {
    std::string File;     // path of the font file
    int Index = 0;        // face index inside a collection (.ttc)
    std::string Family;   // family name as the request spelled it when it matched, else the first
                          // family name
    bool Bold = false;    // weight >= 600
    bool Italic = false;  // slant not roman
    bool FixedPitch = false;
    bool Cff = false;  // OpenType with outlines in a CFF table, not glyf
};

// Reads fontconfig's configuration and lists the installed faces now rather than at the
// first look-up, which takes several milliseconds; any thread may call it, once or again.
void PrepareFontRegistry();

// Every TrueType face of the family `name` (after substitution), in the system's order.
std::vector<FontFace> EnumTrueTypeFaces(const std::string& name);

// The face a logical font of that name and style selects: same family, nearest style.
// nullopt when the family has no TrueType face.
std::optional<FontFace> SelectFace(const std::string& name, uint8_t style);

// Looks a family up as the font enumeration does: TrueType faces only, bold/italic
// matching with the retry order; `name` comes back re-spelled as the system knows it,
// `style` is updated to the settled style only on success.
bool FindSystemFont(std::string& name, uint8_t& style);

// The TrueType family that stands in for a face that is not installed: the one "Arial"
// names (the substitutes table gives Liberation Sans), else the first family with a face
// that maps "A", so that a machine with any TrueType face at all has a last resort. ""
// only when there is no TrueType face.
std::string StandInFace(uint8_t style);

// The file of the face selected for that name and style, open for reading its tables in
// place (see platform/FontFileBytes.h); nullopt when there is no such face or its file
// cannot be read.
std::optional<FaceOnDisk> OpenFace(const std::string& name, uint8_t style);

// The bytes of one table of the selected face (tag as a big-endian 32-bit value, for
// example 'cmap'); tag 0 gives the whole font file (for a face of a collection, a
// stand-alone font file of that face's tables). false when the face or table is absent.
bool GetFontData(const std::string& name, uint8_t style, uint32_t tag, FontBytes& out);
// The same table read from a face already open.
bool GetFontData(const FaceOnDisk& face, uint32_t tag, FontBytes& out);

// Text metrics of a logical font of height -1000 (1000-unit em).
struct TextMetrics {
    int32_t Ascent = 0;   // OS/2 usWinAscent (hhea ascender as fallback), at 1000 units
    int32_t Descent = 0;  // OS/2 usWinDescent (hhea -descender as fallback), positive
    bool FixedPitch = false;
};
// Outline text metrics at a 1000-unit em.
struct OutlineMetrics {
    bool Valid = false;
    int32_t Ascent = 0;   // OS/2 sTypoAscender
    int32_t Descent = 0;  // OS/2 sTypoDescender (negative below the baseline)
    int32_t BBoxLeft = 0, BBoxBottom = 0, BBoxRight = 0, BBoxTop = 0;  // head font box
    int32_t ItalicAngle = 0;  // post italicAngle in tenths of a degree
};
bool GetFontMetrics(const std::string& name, uint8_t style, TextMetrics& tm, OutlineMetrics& om);

// Advance widths (A + B + C) of the code page 1252 codes 0..255 at a 1000-unit em.
bool GetAnsiWidths(const std::string& name, uint8_t style, int32_t widths[256]);

// Character-set coverage (fontconfig language sets): the first TrueType family with a face
// that covers the character set, or "" (charset 1 means the system default charset).
std::string FindCharsetFont(uint8_t charset);
bool TrueTypeFontExists(const std::string& name, uint8_t charset);

// The look of a face's letters, so that a character the chosen face lacks comes from a face
// that looks alike: a Ming (Song) face for a Ming face, a Kai face for a Kai face, a Hei
// (sans) face for a Hei face. Neither fontconfig nor the faces themselves tell this
// reliably (AR PL UMing's OS/2 panose calls it a sans face, LXGW WenKai's a serif one,
// and fontconfig's generic lists name AR PL UKai as sans-serif), so it is read from the
// family names, by the words CJK and Latin families use for their look (FaceLookOf).
enum class FaceLook { Other, Serif, Sans, Kai };
// The look of a family name: the name's own words ("宋体", "Noto Serif CJK SC"), else those
// of the family it resolves to ("SimSun" -> "AR PL UMing CN"). Other when none tells.
FaceLook FaceLookOf(const std::string& family);

// A TrueType family whose faces map the code point, or "" when no face has it. Used to
// show characters the chosen face lacks: a face of the given style and the look of
// `likeFamily` first, then one of the style, then one of the look, then any, each in the
// order of the face list.
std::string FindFaceForChar(char32_t c, uint8_t style, const std::string& likeFamily = {});

// A family as a font list offers it: Family is the name a run draws with, Shown the name
// the list shows, the family's Chinese name where fontconfig knows one ("霞鹜文楷" for LXGW
// WenKai; a Simplified Chinese name before a Traditional one), else Family.
struct ListedFamily {
    std::string Family;
    std::string Shown;
    bool operator==(const ListedFamily&) const = default;
};
// Every family with a TrueType face, once, sorted by Family (ASCII case ignored).
std::vector<ListedFamily> ListedFamilies();

// Application fonts, for the "fonts" folder beside the executable.
bool AddFontResource(const std::string& path);
bool RemoveFontResource(const std::string& path);

// The last file the substitutes table was read from (empty when none was found): the
// shipped table, extended by FOLIMER_FONT_SUBSTITUTES when that names a readable file.
std::string FontSubstitutesFile();
// The substitutes table entry for a face name (ASCII case-insensitive), or "".
std::string FontSubstitute(const std::string& name);
// Reads the substitutes table again (its location included: data/fontsubst.conf or
// fontsubst.conf beside the executable, else FOLIMER_DATA_DIR; then FOLIMER_FONT_SUBSTITUTES).
void ReloadFontSubstitutes();

}  // namespace platform
