// The registry of the system's faces. Families are matched by our own rules (any of a
// face's family names, ASCII case-insensitive), never by fontconfig's best match, which
// always answers with some fallback face even for a family the system does not have.
#include "platform/FontRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/FontFile.h"
#include "platform/Fontconfig.h"

namespace platform::fontreg {

namespace {

// ---------------------------------------------------------------------------------------
// Character sets and fontconfig languages.

struct CharsetLanguages {
    uint8_t charset;
    const char* langs[2];  // a face covers the set when it has any of these
};

// Charset 2 (SYMBOL_CHARSET) is covered by every face and is not listed.
constexpr CharsetLanguages kCharsetLanguages[] = {
    {0, {"en", nullptr}},      {77, {"en", nullptr}},  {128, {"ja", nullptr}},
    {129, {"ko", nullptr}},    {130, {"ko", nullptr}}, {134, {"zh-cn", nullptr}},
    {136, {"zh-tw", nullptr}}, {161, {"el", nullptr}}, {162, {"tr", nullptr}},
    {163, {"vi", nullptr}},    {177, {"he", nullptr}}, {178, {"ar", nullptr}},
    {186, {"lt", nullptr}},    {204, {"ru", nullptr}}, {222, {"th", nullptr}},
    {238, {"cs", "pl"}},
};

uint32_t LanguageMask(const FcLangSet* ls) {
    uint32_t mask = 0;
    if (!ls) return mask;
    for (size_t i = 0; i < std::size(kCharsetLanguages); ++i)
        for (const char* lang : kCharsetLanguages[i].langs)
            if (lang && FcLangSetHasLang(ls, fc::Str(lang)) == FcLangEqual) mask |= 1u << i;
    return mask;
}

// The TrueType (or, with cff, the OpenType CFF) faces whose family names include `family`.
std::vector<FamilyMember> MembersLocked(const std::string& family, bool cff) {
    std::vector<FamilyMember> members;
    for (const FaceEntry& e : g_reg.faces) {
        auto it = std::find_if(e.families.begin(), e.families.end(),
                               [&](const std::string& f) { return AsciiEqualNoCase(f, family); });
        if (it == e.families.end()) continue;
        if (cff ? IsOpenTypeCffLocked(e) : IsTrueTypeLocked(e)) members.push_back({&e, *it});
    }
    return members;
}

}  // namespace

int CharsetSlot(uint8_t charset) {
    for (size_t i = 0; i < std::size(kCharsetLanguages); ++i)
        if (kCharsetLanguages[i].charset == charset) return static_cast<int>(i);
    return -1;
}

const char* CharsetLanguage(int slot) { return kCharsetLanguages[slot].langs[0]; }

// ---------------------------------------------------------------------------------------
// fontconfig itself

#if defined(__SANITIZE_ADDRESS__)
#define FOLIMER_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIMER_LEAK_CHECKED 1
#endif
#endif

// FcInit keeps its configuration for the life of the process. Under the leak checker
// that counts as a leak in every test that touches a font, so sanitized builds release it
// at exit; ordinary builds leave it, as a GUI toolkit may still hold the configuration.
void EnsureFontconfig() {
    static std::once_flag once;
    std::call_once(once, [] {
        FcInit();
#ifdef FOLIMER_LEAK_CHECKED
        std::atexit(FcFini);
#endif
    });
}

// ---------------------------------------------------------------------------------------
// The registry

std::mutex g_fontMutex;
Registry g_reg;

void InvalidateLocked() {
    g_reg.built = false;
    g_reg.faces.clear();
    g_reg.byFile.clear();
    g_reg.charsetFonts.clear();
    g_reg.charFaces.clear();
}

void BuildLocked() {
    if (g_reg.built) return;
    EnsureFontconfig();
    g_reg.faces.clear();
    g_reg.byFile.clear();
    fc::FontSet set;
    {
        fc::Pattern pattern(FcPatternCreate());
        fc::ObjectSet objects(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX,
                                               FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FONTFORMAT,
                                               FC_SPACING, FC_LANG, nullptr));
        set.reset(FcFontList(nullptr, pattern.get(), objects.get()));
    }
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FaceEntry e;
        if (!fc::FileAndIndex(font, e.file, e.index)) continue;
        if (e.index < 0 || (e.index >> 16) != 0) continue;  // named instances of variable fonts
        FcChar8* str = nullptr;
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &str) == FcResultMatch; ++n) {
            e.families.emplace_back(reinterpret_cast<const char*>(str));
            FcChar8* lang = nullptr;
            e.familyLangs.emplace_back(FcPatternGetString(font, FC_FAMILYLANG, n, &lang) ==
                                               FcResultMatch
                                           ? reinterpret_cast<const char*>(lang)
                                           : "");
        }
        if (e.families.empty()) continue;
        double d = 0;
        if (FcPatternGetDouble(font, FC_WEIGHT, 0, &d) == FcResultMatch) e.weight = d;
        if (FcPatternGetDouble(font, FC_WIDTH, 0, &d) == FcResultMatch) e.width = d;
        FcPatternGetInteger(font, FC_SLANT, 0, &e.slant);
        FcPatternGetInteger(font, FC_SPACING, 0, &e.spacing);
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &str) == FcResultMatch) {
            const std::string_view format(reinterpret_cast<const char*>(str));
            e.trueTypeFormat = format == "TrueType";
            e.cffFormat = format == "CFF";
        }
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch)
            e.langMask = LanguageMask(langs);
        auto key = std::make_pair(e.file, e.index);
        if (g_reg.byFile.count(key)) continue;
        g_reg.byFile.emplace(key, g_reg.faces.size());
        g_reg.faces.push_back(std::move(e));
    }
    g_reg.built = true;
}

namespace {

SfntOutlines OutlinesLocked(const FaceEntry& e) {
    auto key = std::make_pair(e.file, e.index);
    auto it = g_reg.outlines.find(key);
    if (it == g_reg.outlines.end())
        it = g_reg.outlines.emplace(key, SfntFileOutlines(e.file, e.index)).first;
    return it->second;
}

std::vector<FamilyMember> ResolveStepsLocked(const std::string& name, bool cff) {
    std::string candidate = name;
    std::vector<std::string> seen;
    for (int hop = 0; hop < 4; ++hop) {
        std::vector<FamilyMember> members = MembersLocked(candidate, cff);
        if (!members.empty()) return members;
        seen.push_back(candidate);
        std::string next = LookupSubstitute(candidate);
        if (next.empty()) break;
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const std::string& s) { return AsciiEqualNoCase(s, next); }))
            break;
        candidate = next;
    }
    return {};
}

}  // namespace

bool IsTrueTypeLocked(const FaceEntry& e) {
    return e.trueTypeFormat && OutlinesLocked(e) == SfntOutlines::Glyf;
}

bool IsOpenTypeCffLocked(const FaceEntry& e) {
    return e.cffFormat && OutlinesLocked(e) == SfntOutlines::Cff;
}

std::vector<FamilyMember> ResolveLocked(const std::string& name) {
    if (Trim(name).empty()) return {};
    BuildLocked();
    std::vector<FamilyMember> members = ResolveStepsLocked(name, false);
    if (members.empty()) members = ResolveStepsLocked(name, true);
    return members;
}

}  // namespace platform::fontreg
