// Face selection: the faces of a family in the system's order, the face a logical font
// (name and style) selects, and the tables, metrics and widths read from it.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <tuple>

#include "platform/FontFile.h"
#include "platform/FontRegistry.h"
#include "platform/Fonts.h"

namespace platform {

namespace {

using fontreg::FaceEntry;
using fontreg::FamilyMember;

// The order faces of a family are enumerated in: regular, bold, italic, bold italic;
// within a style normal width first, then the weight nearest the style's nominal one.
double WeightDistance(const FaceEntry& e, bool bold) {
    return std::fabs(e.weight - (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR));
}

void SortMembers(std::vector<FamilyMember>& members) {
    std::stable_sort(members.begin(), members.end(),
                     [](const FamilyMember& a, const FamilyMember& b) {
                         const FaceEntry &x = *a.entry, &y = *b.entry;
                         return std::make_tuple(x.Style(), std::fabs(x.width - FC_WIDTH_NORMAL),
                                                WeightDistance(x, x.Bold()), x.file, x.index) <
                                std::make_tuple(y.Style(), std::fabs(y.width - FC_WIDTH_NORMAL),
                                                WeightDistance(y, y.Bold()), y.file, y.index);
                     });
}

FontFace ToFontFace(const FamilyMember& m) {
    FontFace f;
    f.File = m.entry->file;
    f.Index = m.entry->index;
    f.Family = m.spelled;
    f.Bold = m.entry->Bold();
    f.Italic = m.entry->Italic();
    f.FixedPitch = m.entry->spacing >= FC_MONO;
    f.Cff = fontreg::IsOpenTypeCffLocked(*m.entry);
    return f;
}

// The face a logical font selects: style mismatch costs most (a wrong weight more than a
// wrong slant, as with the system's font mapper), then width, then weight distance.
std::optional<FontFace> SelectLocked(const std::string& name, uint8_t style) {
    std::vector<FamilyMember> members = fontreg::ResolveLocked(name);
    if (members.empty()) return std::nullopt;
    SortMembers(members);
    const bool wantBold = style & fsBold, wantItalic = style & fsItalic;
    auto cost = [&](const FamilyMember& m) {
        const FaceEntry& e = *m.entry;
        int mismatch = (e.Bold() != wantBold ? 2 : 0) + (e.Italic() != wantItalic ? 1 : 0);
        return std::make_tuple(mismatch, std::fabs(e.width - FC_WIDTH_NORMAL),
                               WeightDistance(e, wantBold));
    };
    auto best = std::min_element(
        members.begin(), members.end(),
        [&](const FamilyMember& a, const FamilyMember& b) { return cost(a) < cost(b); });
    return ToFontFace(*best);
}

// The face the metrics and widths are read from: the mapped file itself, else a font of
// just the tables they need, read alone (the rest of a CJK collection is outlines).
struct LoadedFace {
    FontBytes data;
    std::optional<SfntFace> face;
};

LoadedFace LoadFace(const std::string& name, uint8_t style) {
    static constexpr uint32_t kTags[] = {SfntTag("head"), SfntTag("hhea"), SfntTag("maxp"),
                                         SfntTag("OS/2"), SfntTag("post"), SfntTag("cmap"),
                                         SfntTag("hmtx")};
    LoadedFace loaded;
    std::optional<FaceOnDisk> file = OpenFace(name, style);
    if (!file) return loaded;
    if (file->Mapped()) {
        loaded.data = *file->Mapped();
        loaded.face = SfntFace::Parse(loaded.data.Span(), file->Index());
    } else {
        loaded.data = FontBytes(ReadFaceTables(*file, kTags));
        if (!loaded.data.empty()) loaded.face = SfntFace::Parse(loaded.data.Span(), 0);
    }
    return loaded;
}

}  // namespace

std::vector<FontFace> EnumTrueTypeFaces(const std::string& name) {
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    std::vector<FamilyMember> members = fontreg::ResolveLocked(name);
    SortMembers(members);
    std::vector<FontFace> faces;
    faces.reserve(members.size());
    for (const FamilyMember& m : members) faces.push_back(ToFontFace(m));
    return faces;
}

namespace {

// The family's name in Chinese: a Simplified Chinese one first, then a Traditional one;
// "" when fontconfig knows none.
std::string ChineseName(const FaceEntry& e) {
    static constexpr const char* kLangs[] = {"zh-cn", "zh-sg", "zh-hans",
                                             "zh-tw", "zh-hk", "zh-mo"};
    for (const char* lang : kLangs)
        for (size_t n = 0; n < e.families.size() && n < e.familyLangs.size(); ++n)
            if (AsciiEqualNoCase(e.familyLangs[n], lang)) return e.families[n];
    return "";
}

}  // namespace

std::vector<ListedFamily> ListedFamilies() {
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    fontreg::BuildLocked();
    std::vector<ListedFamily> list;
    for (const FaceEntry& e : fontreg::g_reg.faces) {
        if (!fontreg::IsTrueTypeLocked(e)) continue;
        const std::string& family = e.families.front();
        auto same = [&](const ListedFamily& f) { return AsciiEqualNoCase(f.Family, family); };
        auto it = std::find_if(list.begin(), list.end(), same);
        if (it == list.end()) it = list.insert(list.end(), {family, family});
        if (it->Shown == it->Family)
            if (std::string chinese = ChineseName(e); !chinese.empty()) it->Shown = chinese;
    }
    std::sort(list.begin(), list.end(), [](const ListedFamily& a, const ListedFamily& b) {
        return AsciiLower(a.Family) < AsciiLower(b.Family);
    });
    return list;
}

void PrepareFontRegistry() {
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    fontreg::BuildLocked();
}

std::optional<FontFace> SelectFace(const std::string& name, uint8_t style) {
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    return SelectLocked(name, style);
}

bool FindSystemFont(std::string& name, uint8_t& style) {
    std::vector<FontFace> faces = EnumTrueTypeFaces(name);
    if (faces.empty()) return false;
    // Every face seen re-spells the name; they all carry the matched family's spelling.
    name = faces.front().Family;
    auto styleOf = [](const FontFace& f) {
        return static_cast<uint8_t>((f.Bold ? fsBold : 0) | (f.Italic ? fsItalic : 0));
    };
    auto found = [&](uint8_t wanted) {
        return std::any_of(faces.begin(), faces.end(),
                           [&](const FontFace& f) { return styleOf(f) == wanted; });
    };
    const uint8_t requested = style & (fsBold | fsItalic);
    uint8_t asked = requested;
    bool match = found(asked);
    if (!match && (requested & fsItalic)) match = found(asked = requested & ~fsItalic);
    if (!match && (requested & fsBold)) match = found(asked = asked & ~fsBold);
    if (!match) match = found(asked = 0);
    if (!match) {
        // The last retry cannot miss: the first face has its own style.
        asked = styleOf(faces.front());
        assert(found(asked));
    }
    style = static_cast<uint8_t>((style & ~(fsBold | fsItalic)) | asked);
    return true;
}

std::optional<FaceOnDisk> OpenFace(const std::string& name, uint8_t style) {
    std::optional<FontFace> selected = SelectFace(name, style);
    if (!selected) return std::nullopt;
    return FaceOnDisk::Open(selected->File, selected->Index);
}

bool GetFontData(const FaceOnDisk& face, uint32_t tag, FontBytes& out) {
    if (tag != 0) return face.Table(tag, out);
    // The whole file is only had from a mapping: a single font as it is, a face of a
    // collection as a font of its own.
    if (!face.Mapped()) return false;
    std::optional<SfntFace> parsed = SfntFace::Parse(face.Mapped()->Span(), face.Index());
    if (!parsed) return false;
    if (!parsed->InCollection()) {
        out = *face.Mapped();
        return true;
    }
    out = FontBytes(parsed->StandaloneFont());
    return !out.empty();
}

bool GetFontData(const std::string& name, uint8_t style, uint32_t tag, FontBytes& out) {
    std::optional<FaceOnDisk> face = OpenFace(name, style);
    return face && GetFontData(*face, tag, out);
}

bool GetFontMetrics(const std::string& name, uint8_t style, TextMetrics& tm, OutlineMetrics& om) {
    LoadedFace loaded = LoadFace(name, style);
    return loaded.face && ReadFaceMetrics(*loaded.face, tm, om);
}

bool GetAnsiWidths(const std::string& name, uint8_t style, int32_t widths[256]) {
    LoadedFace loaded = LoadFace(name, style);
    return loaded.face && ReadAnsiWidths(*loaded.face, widths);
}

std::string StandInFace(uint8_t style) {
    std::string name = "Arial";
    if (FindSystemFont(name, style)) return name;
    return FindFaceForChar(U'A', style);
}

}  // namespace platform
