// Application fonts: files registered with fontconfig for this process only (the "fonts"
// folder beside the executable). Each change rebuilds the registry of faces.
#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/FontFile.h"
#include "platform/FontRegistry.h"
#include "platform/Fontconfig.h"
#include "platform/Fonts.h"

namespace platform {

namespace {

using fontreg::g_reg;

bool AppFontHasFileLocked(const std::string& path) {
    FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication);  // owned by the config
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            path == reinterpret_cast<const char*>(file))
            return true;
    }
    return false;
}

void RebuildAppFontsLocked() {
    FcConfigAppFontClear(nullptr);
    for (const std::string& file : g_reg.appFonts) FcConfigAppFontAddFile(nullptr, fc::Str(file));
}

// The answers about a file that changed may no longer hold.
void ForgetGlyfLocked(const std::string& path) {
    for (auto it = g_reg.outlines.begin(); it != g_reg.outlines.end();)
        it = it->first.first == path ? g_reg.outlines.erase(it) : std::next(it);
}

// A file that looks like an sfnt (or collection) must have sound table directories in
// every face; fontconfig would otherwise register what FreeType can half read.
bool SoundFontFile(const std::string& path) {
    std::optional<FontBytes> data = MapFontFile(path);
    if (!data) return false;
    const int faces = SfntFaceCount(data->Span());
    for (int i = 0; i < faces; ++i)
        if (!SfntFace::Parse(data->Span(), i)) return false;
    return true;
}

}  // namespace

bool AddFontResource(const std::string& path) {
    if (path.empty() || !SoundFontFile(path)) return false;
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    fontreg::EnsureFontconfig();
    if (!FcConfigAppFontAddFile(nullptr, fc::Str(path))) return false;
    if (!AppFontHasFileLocked(path)) {
        RebuildAppFontsLocked();  // fontconfig took the file but found no face in it
        return false;
    }
    g_reg.appFonts.push_back(path);
    ForgetGlyfLocked(path);
    fontreg::InvalidateLocked();
    return true;
}

bool RemoveFontResource(const std::string& path) {
    std::lock_guard<std::mutex> lock(fontreg::g_fontMutex);
    auto it = std::find(g_reg.appFonts.begin(), g_reg.appFonts.end(), path);
    if (it == g_reg.appFonts.end()) return false;
    g_reg.appFonts.erase(it);
    fontreg::EnsureFontconfig();
    RebuildAppFontsLocked();
    ForgetGlyfLocked(path);
    fontreg::InvalidateLocked();
    return true;
}

}  // namespace platform
