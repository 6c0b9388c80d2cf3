// Coverage: which families cover a character set (fontconfig's language sets) or map a
// code point, for the fallback faces of text the chosen face cannot show.
#include <algorithm>
#include <set>

#include "platform/CodePages.h"
#include "platform/FontRegistry.h"
#include "platform/Fontconfig.h"
#include "platform/Fonts.h"

namespace platform {

using fontreg::FaceEntry;
using fontreg::g_reg;

std::string FindCharsetFont(uint8_t charset) {
    if (charset == 1) charset = DefaultCharset();
    const int slot = fontreg::CharsetSlot(charset);
    if (slot < 0 && charset != fontreg::kSymbolCharset) return {};

    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    fontreg::BuildLocked();
    if (auto it = g_reg.charsetFonts.find(charset); it != g_reg.charsetFonts.end())
        return it->second;

    // fontconfig's preference order for the language stands in for the system's
    // enumeration order.
    fc::FontSet sorted;
    {
        fc::Pattern pattern(FcPatternCreate());
        if (slot >= 0)
            FcPatternAddString(pattern.get(), FC_LANG, fc::Str(fontreg::CharsetLanguage(slot)));
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        sorted.reset(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    }

    std::string found;
    for (int i = 0; sorted && i < sorted->nfont && found.empty(); ++i) {
        std::string file;
        int index = 0;
        if (!fc::FileAndIndex(sorted->fonts[i], file, index)) continue;
        auto it = g_reg.byFile.find({file, index});
        if (it == g_reg.byFile.end()) continue;
        const FaceEntry& e = g_reg.faces[it->second];
        if (e.Covers(charset) && fontreg::IsTrueTypeLocked(e)) found = e.families.front();
    }
    // Faces fontconfig's sort left out (it should list all) are still considered.
    for (size_t i = 0; i < g_reg.faces.size() && found.empty(); ++i)
        if (g_reg.faces[i].Covers(charset) && fontreg::IsTrueTypeLocked(g_reg.faces[i]))
            found = g_reg.faces[i].families.front();
    g_reg.charsetFonts[charset] = found;
    return found;
}

bool TrueTypeFontExists(const std::string& name, uint8_t charset) {
    if (name.empty()) return false;
    if (charset == 1) charset = DefaultCharset();
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    std::vector<fontreg::FamilyMember> members = fontreg::ResolveLocked(name);
    return std::any_of(members.begin(), members.end(),
                       [&](const fontreg::FamilyMember& m) { return m.entry->Covers(charset); });
}

namespace {

// The words of family names that tell a look, tried in this order on each name (ASCII
// letters without regard to case): Kai before the others ("LXGW WenKai"), Sans before
// Serif ("Microsoft Sans Serif"). Ming and Song faces, Japanese Mincho and the Fangsong
// faces are the serif (Song) look; Hei and Gothic faces the sans look.
struct LookWord {
    std::string_view Word;
    FaceLook Look;
};
constexpr LookWord kLookWords[] = {
    {"kai", FaceLook::Kai},       {"楷", FaceLook::Kai},       {"hei", FaceLook::Sans},
    {"黑", FaceLook::Sans},       {"sans", FaceLook::Sans},    {"gothic", FaceLook::Sans},
    {"ゴシック", FaceLook::Sans}, {"serif", FaceLook::Serif},  {"ming", FaceLook::Serif},
    {"明", FaceLook::Serif},      {"song", FaceLook::Serif},   {"宋", FaceLook::Serif},
    {"simsun", FaceLook::Serif},  {"mincho", FaceLook::Serif}, {"hanamin", FaceLook::Serif},
};

FaceLook LookOfName(std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (const LookWord& w : kLookWords)
        if (lower.find(w.Word) != std::string::npos) return w.Look;
    return FaceLook::Other;
}

FaceLook LookOfEntry(const FaceEntry& e) {
    for (const std::string& family : e.families)
        if (FaceLook look = LookOfName(family); look != FaceLook::Other) return look;
    return FaceLook::Other;
}

FaceLook LookOfFamilyLocked(const std::string& family) {
    if (FaceLook look = LookOfName(family); look != FaceLook::Other) return look;
    for (const fontreg::FamilyMember& m : fontreg::ResolveLocked(family))
        if (FaceLook look = LookOfEntry(*m.entry); look != FaceLook::Other) return look;
    return FaceLook::Other;
}

}  // namespace

FaceLook FaceLookOf(const std::string& family) {
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    return LookOfFamilyLocked(family);
}

std::string FindFaceForChar(char32_t c, uint8_t style, const std::string& likeFamily) {
    style &= fsBold | fsItalic;
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    fontreg::BuildLocked();
    const FaceLook look = likeFamily.empty() ? FaceLook::Other : LookOfFamilyLocked(likeFamily);
    auto key = std::make_tuple(c, style, look);
    if (auto it = g_reg.charFaces.find(key); it != g_reg.charFaces.end()) return it->second;
    // Ask fontconfig which faces map the code point (no reference to its cached character
    // sets is kept, so that nothing of fontconfig outlives a shutdown).
    std::set<std::pair<std::string, int>> covering;
    fc::FontSet set;
    {
        fc::Pattern pattern(FcPatternCreate());
        {
            fc::CharSet wanted(FcCharSetCreate());
            FcCharSetAddChar(wanted.get(), c);
            FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
        }
        fc::ObjectSet objects(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr));
        set.reset(FcFontList(nullptr, pattern.get(), objects.get()));
    }
    for (int i = 0; set && i < set->nfont; ++i) {
        std::string file;
        int index = 0;
        if (fc::FileAndIndex(set->fonts[i], file, index)) covering.emplace(file, index);
    }
    set.reset();
    // Passes: style and look, style, look, anything. Without a look to match, the look
    // passes are the style passes again and find nothing new.
    std::string found;
    for (int pass = 0; pass < 4 && found.empty(); ++pass) {
        const bool sameStyle = pass == 0 || pass == 1, sameLook = pass == 0 || pass == 2;
        if (sameLook && look == FaceLook::Other) continue;
        for (const FaceEntry& e : g_reg.faces) {
            if (sameStyle && e.Style() != style) continue;
            if (sameLook && LookOfEntry(e) != look) continue;
            if (!covering.count({e.file, e.index}) || !fontreg::IsTrueTypeLocked(e)) continue;
            found = e.families.front();
            break;
        }
    }
    g_reg.charFaces.emplace(key, found);
    return found;
}

}  // namespace platform
