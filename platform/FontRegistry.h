// Inside the font services (not for callers outside platform/): the registry of the
// system's faces that selection, coverage and application fonts share, and the
// substitutes lookup it resolves names through. The registry is read once (FcFontList)
// and kept until application fonts change; every *Locked routine expects
// g_fontMutex held.
#pragma once

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/FontFile.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

namespace platform::fontreg {

using platform::AsciiEqualNoCase;
std::string_view Trim(std::string_view s);

// The substitutes table entry for a name, or "" (takes its own lock).
std::string LookupSubstitute(const std::string& name);

// fontconfig's configuration, loaded once for the process.
void EnsureFontconfig();

constexpr uint8_t kSymbolCharset = 2;
// The slot of a character set in the language table (bit of FaceEntry::langMask), or -1.
int CharsetSlot(uint8_t charset);
// The fontconfig language a character set is looked up by first.
const char* CharsetLanguage(int slot);

struct FaceEntry {
    std::string file;
    int index = 0;
    std::vector<std::string> families;
    std::vector<std::string> familyLangs;  // fontconfig's language of each family name, or ""
    double weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    double width = FC_WIDTH_NORMAL;
    int spacing = FC_PROPORTIONAL;
    bool trueTypeFormat = false;  // fontconfig's "TrueType" format (glyf still to be checked)
    bool cffFormat = false;       // fontconfig's "CFF" format (the CFF table still to be checked)
    uint32_t langMask = 0;

    bool Bold() const { return weight >= FC_WEIGHT_DEMIBOLD; }
    bool Italic() const { return slant != FC_SLANT_ROMAN; }
    uint8_t Style() const {
        return static_cast<uint8_t>((Bold() ? fsBold : 0) | (Italic() ? fsItalic : 0));
    }
    bool Covers(uint8_t charset) const {
        if (charset == kSymbolCharset) return true;
        int slot = CharsetSlot(charset);
        return slot >= 0 && (langMask & (1u << slot));
    }
};

struct Registry {
    bool built = false;
    std::vector<FaceEntry> faces;
    std::map<std::pair<std::string, int>, size_t> byFile;  // (file, index) -> faces[]
    std::map<uint8_t, std::string> charsetFonts;           // FindCharsetFont answers
    // FindFaceForChar answers, by character, style and look.
    std::map<std::tuple<char32_t, uint8_t, FaceLook>, std::string> charFaces;
    std::map<std::pair<std::string, int>, SfntOutlines> outlines;  // survives rebuilds
    std::vector<std::string> appFonts;                             // in registration order
};

extern std::mutex g_fontMutex;
extern Registry g_reg;

void InvalidateLocked();
void BuildLocked();
// TrueType in the system's sense: fontconfig's TrueType format and a glyf table.
bool IsTrueTypeLocked(const FaceEntry& e);
// An OpenType face with CFF outlines (fontconfig's CFF format and a CFF table). Such faces
// are chosen by family name only, when no TrueType face answers the name; the searches for
// a face that covers a character or a character set keep to TrueType faces.
bool IsOpenTypeCffLocked(const FaceEntry& e);

struct FamilyMember {
    const FaceEntry* entry;
    std::string spelled;  // the family name as the system spells the one that matched
};

// The family a request names: the name itself when the system has TrueType faces of it,
// else its substitute (followed a few steps, as a substitute may name another one); when
// no step of that finds a TrueType face, the same steps again over OpenType CFF faces.
std::vector<FamilyMember> ResolveLocked(const std::string& name);

}  // namespace platform::fontreg
