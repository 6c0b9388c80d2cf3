/*
 * Reads and writes profile INI files and finds them in the setting folder. TIniFile::Load reads at
 * most kMaxFileSize bytes, and Parse decodes them to UTF-8 and feeds them to libinih one line at a
 * time through FeedLine. FeedLine counts section headers, and Handler uses that count to open a
 * new section record at each header, a repeated one included. Lookups take the first section and
 * the first key that match without regard to ASCII case. LoadProfile reads every setting row into
 * a copy of the starting settings, ApplyProfileFields copies back only the rows that were read,
 * and ProfileText and SaveProfile write the Settings, DeviceHeightWidth and Help sections in that
 * order. The folder helpers list .ini files sorted by name, up to a fixed depth.
 */
#include "Profiles.h"

#include <ini.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "BookText.h"
#include "SettingsTable.h"
#include "platform/CodePages.h"
#include "platform/Executable.h"
#include "platform/ReplacingFile.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// Compares the tail without regard to ASCII case, so "BOOK.INI" ends with ".ini".
bool EndsWithTextAscii(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() &&
           platform::AsciiEqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// Profiles come as UTF-8 from us, and as the ANSI code page or UTF-16 from Notepad.
std::string DecodeProfileText(std::string_view raw) {
    auto starts = [&](std::string_view bom) { return raw.substr(0, bom.size()) == bom; };
    // After a UTF-8 byte order mark the rest is taken as it is, without checking that it is valid.
    if (starts("\xEF\xBB\xBF")) return std::string(raw.substr(3));
    bool le = starts("\xFF\xFE"), be = starts("\xFE\xFF");
    if (le || be) {
        // Drops the mark and any odd final byte, so only whole 16-bit units are converted: 7 bytes
        // leave 5, which rounds down to 4. In Windows code page numbers, 1200 and 1201 are UTF-16
        // little- and big-endian, and 65001 is UTF-8.
        std::string_view units = raw.substr(2, (raw.size() - 2) & ~size_t(1));
        return platform::WideToMultiByte(65001, platform::MultiByteToWide(le ? 1200 : 1201, units));
    }
    // Text with no mark is kept when it is valid UTF-8; otherwise it is read in the system ANSI
    // code page.
    if (IsValidUtf8(raw)) return std::string(raw);
    return platform::WideToMultiByte(
        65001, platform::MultiByteToWide(platform::SystemAnsiCodePage(), raw));
}

// Feeds libinih one physical line at a time. Leading blanks are dropped, so an indented
// line is a key as the Windows reader sees it and never a continuation of the previous
// value; a line longer than the reader's buffer is cut on a character boundary and its
// rest dropped instead of being parsed as a line of its own. Section headers are counted
// so that a second section of the same name is told apart from the first.
struct TLineFeed {
    std::string_view Text;
    size_t Pos = 0;
    int Headers = 0;
};

// Follows the fgets contract: str holds num bytes, and nullptr means the end. A num below 2 leaves
// no room for the '\n' and '\0' that are always written.
char* FeedLine(char* str, int num, void* stream) {
    auto& feed = *static_cast<TLineFeed*>(stream);
    if (feed.Pos >= feed.Text.size() || num < 2) return nullptr;
    std::string_view text = feed.Text;
    size_t end = feed.Pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    size_t next = end;
    // A CR LF pair counts as one line end; a lone CR or a lone LF each end a line.
    if (next < text.size())
        next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    size_t start = feed.Pos;
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    size_t len = end - start;
    // Two bytes are kept back for the '\n' and '\0', and the line is also held to kMaxLine.
    size_t cap = std::min<size_t>(size_t(num) - 2, TIniFile::kMaxLine);
    if (len > cap) {
        len = cap;
        while (len > 0 && (uint8_t(text[start + len]) & 0xC0) == 0x80) --len;
    }
    std::memcpy(str, text.data() + start, len);
    // The newline is appended so that libinih sees a complete line.
    str[len] = '\n';
    str[len + 1] = '\0';
    std::string_view line(str, len);
    // Any line that starts with '[' and holds a ']' counts as a header, because that is what
    // Handler compares against.
    if (!line.empty() && line.front() == '[' && line.find(']') != std::string_view::npos)
        ++feed.Headers;
    // Pos moves past the whole physical line, so the part of a long line beyond the cut is never
    // fed.
    feed.Pos = next;
    return str;
}

// Feed is the stream that FeedLine gets, and the whole state is the user pointer that Handler
// gets; Ini points at the TIniFile being filled.
struct TParseState {
    TLineFeed Feed;
    int BlockHeader = -1;  // header count of the section being filled
    void* Ini = nullptr;
};

// Replaces the first "%s" in pattern with value.
std::string Format1(const char* pattern, std::string_view value) {
    std::string out(pattern);
    out.replace(out.find("%s"), 2, value);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TIniFile

TIniFile TIniFile::Load(const fs::path& fileName) {
    // A file that cannot be opened gives an empty profile, but FFileName is still set.
    TIniFile ini;
    std::ifstream in(fileName, std::ios::binary);
    if (in) {
        // Reads at most kMaxFileSize bytes; gcount trims the buffer to what was read, so a longer
        // file is cut off.
        std::string raw(kMaxFileSize, '\0');
        in.read(raw.data(), std::streamsize(raw.size()));
        raw.resize(size_t(in.gcount()));
        ini = Parse(raw);
    }
    ini.FFileName = fileName;
    return ini;
}

// Always returns 1, so libinih goes on parsing; keys with an empty name are skipped.
int TIniFile::Handler(void* user, const char* section, const char* name, const char* value) {
    auto& state = *static_cast<TParseState*>(user);
    auto& self = *static_cast<TIniFile*>(state.Ini);
    if (!*name) return 1;
    // Starts a new record when none exists yet, when a header has been read since the section
    // being filled began, or when the section name changes. So for [A] [B] [A], the keys of the
    // second A go into a record of their own, and FindSection never reaches it.
    if (self.FSections.empty() || state.BlockHeader != state.Feed.Headers ||
        self.FSections.back().Name != section) {
        self.FSections.push_back({section, {}});
        state.BlockHeader = state.Feed.Headers;
    }
    self.FSections.back().Keys.emplace_back(name, value);
    return 1;
}

TIniFile TIniFile::Parse(std::string_view text) {
    TIniFile ini;
    // Cut to kMaxFileSize again for callers that pass text directly.
    std::string decoded = DecodeProfileText(text.substr(0, kMaxFileSize));
    TParseState state;
    state.Feed.Text = decoded;
    state.Ini = &ini;
    // Damaged lines are skipped by the parser; what it could read stays, as with Windows.
    ini_parse_stream(FeedLine, &state.Feed, &TIniFile::Handler, &state);
    return ini;
}

// Returns the first section whose name matches without regard to ASCII case, or null.
const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
    for (const auto& s : FSections)
        if (platform::AsciiEqualNoCase(s.Name, name)) return &s;
    return nullptr;
}

// Only the first key that matches is used. A value wrapped in matching quotes loses them ('abc'
// gives abc), while a lone quote or unbalanced quotes are kept as they are.
std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    if (const TSection* s = FindSection(section)) {
        for (const auto& [name, value] : s->Keys) {
            if (!platform::AsciiEqualNoCase(name, key)) continue;
            if (value.size() >= 2 && value.front() == value.back() &&
                (value.front() == '"' || value.front() == '\''))
                return value.substr(1, value.size() - 2);
            return value;
        }
    }
    return std::string(defaultValue);
}

// Key names come in file order, duplicates included; an absent section gives an empty list.
std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> names;
    if (const TSection* s = FindSection(section))
        for (const auto& kv : s->Keys) names.push_back(kv.first);
    return names;
}

// ---------------------------------------------------------------------------------------
// Conversions

bool TryStrToInt(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // No digits after the sign or prefix fails: "-", "$" and "0x" are all refused.
    if (i == text.size()) return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // Characters that are not hex digits get 99, which is never below the base, so they are
        // refused.
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        if (digit >= base) return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the int64 never overflows. The limit INT32_MAX + 1 lets
        // "-2147483648" through, while "2147483648" is refused below.
        if (magnitude > int64_t(INT32_MAX) + 1) return false;
    }
    int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) return false;
    value = int(v);
    return true;
}

namespace {

// A decimal number as the framework's float conversion takes it (surrounding spaces, sign,
// fraction, exponent); `nonZero` tells whether its value is other than 0.
bool ParseDecimal(std::string_view text, bool& nonZero) {
    size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    nonZero = false;
    auto mantissa = [&] {
        for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = true;
            nonZero = nonZero || text[i] != '0';
        }
    };
    mantissa();
    if (i < end && text[i] == '.') {
        ++i;
        mantissa();
    }
    if (!digits) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        size_t first = i;
        while (i < end && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == first) return false;
    }
    return i == end;
}

}  // namespace

// Any number is accepted, and a nonzero one gives true. Otherwise only "True" or "False" in any
// case is accepted, with no surrounding spaces allowed.
bool TryStrToBool(std::string_view text, bool& value) {
    bool nonZero = false;
    if (ParseDecimal(text, nonZero)) {
        value = nonZero;
        return true;
    }
    if (platform::AsciiEqualNoCase(text, "True") || platform::AsciiEqualNoCase(text, "False")) {
        value = platform::AsciiEqualNoCase(text, "True");
        return true;
    }
    return false;
}

// Throws EConvertError with the text quoted when TryStrToInt refuses it.
int StrToInt(std::string_view text) {
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(Format1("'%s' is not a valid integer value", text));
    return value;
}

bool StrToBool(std::string_view text) {
    bool value = false;
    if (!TryStrToBool(text, value))
        throw EConvertError(Format1("'%s' is not a valid boolean value", text));
    return value;
}

// Text that is not a valid integer gives 0 instead of an error.
int SpinEditValue(std::string_view text) {
    int value = 0;
    return TryStrToInt(text, value) ? value : 0;
}

// ---------------------------------------------------------------------------------------
// Folders and files

namespace {

// Depth 0 is the starting folder, so at most 17 levels are read.
constexpr int kMaxSearchDepth = 16;  // a link back to a parent folder must end somewhere

// Orders names by upper-cased text and breaks ties by plain byte order, so "a.ini" and "A.ini"
// always come out in the same order.
bool NameBefore(const std::string& a, const std::string& b) {
    std::string ua = platform::AsciiUpper(a), ub = platform::AsciiUpper(b);
    return ua != ub ? ua < ub : a < b;
}

void SearchInto(const fs::path& folder, std::string_view extension, bool keepExtension, int depth,
                std::vector<TFoundFile>& found) {
    std::vector<std::string> files, folders;
    std::error_code ec;
    // A listing error ends the loop quietly. Entries whose kind cannot be read are skipped, as are
    // folders whose names begin with '.'.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        std::string name = it->path().filename().string();
        if (it->is_directory(kind)) {
            if (!name.empty() && name[0] != '.') folders.push_back(name);
        } else if (it->is_regular_file(kind)) {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end(), NameBefore);
    std::sort(folders.begin(), folders.end(), NameBefore);
    // This folder's files come before anything found in its subfolders.
    for (const auto& name : files) {
        if (!EndsWithTextAscii(name, extension)) continue;
        std::string shown = name;
        // The extension is cut at the last dot ("book.v2.ini" gives "book.v2"), and only at the
        // top level, because subfolders are always searched with keepExtension true.
        if (!keepExtension) {
            size_t dot = name.rfind('.');
            if (dot != std::string::npos) shown.erase(dot);
        }
        found.push_back({folder / name, shown});
    }
    if (depth < kMaxSearchDepth)
        for (const auto& sub : folders) SearchInto(folder / sub, extension, true, depth + 1, found);
}

}  // namespace

std::vector<TFoundFile> SearchFiles(const fs::path& folder, std::string_view extension,
                                    bool keepExtension) {
    std::vector<TFoundFile> found;
    SearchInto(folder, extension, keepExtension, 0, found);
    return found;
}

fs::path ProgramFolder() {
    fs::path folder = platform::ExecutableFolder();
    std::error_code ec;
    // The working folder is the best guess left for where "setting" is.
    if (folder.empty()) return fs::current_path(ec);
    return folder;
}

fs::path SettingFolder(const fs::path& programFolder) { return programFolder / "setting"; }

std::vector<std::string> ListProfiles(const fs::path& settingFolder) {
    std::vector<std::string> names;
    for (auto& f : SearchFiles(settingFolder, ".ini", false)) names.push_back(std::move(f.Name));
    return names;
}

int DefaultProfileIndex(const std::vector<std::string>& names) {
    // Only an exact, case-sensitive "default" counts; -1 means there is none.
    auto it = std::find(names.begin(), names.end(), "default");
    return it == names.end() ? -1 : int(it - names.begin());
}

// Tries the exact name first, then any file whose name matches without regard to ASCII case. If
// neither exists it returns the exact path, which Load turns into an empty profile.
fs::path ProfileFile(const fs::path& settingFolder, const std::string& name) {
    std::string fileName = name + ".ini";
    fs::path exact = settingFolder / fileName;
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    for (fs::directory_iterator it(settingFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) &&
            platform::AsciiEqualNoCase(it->path().filename().string(), fileName))
            return it->path();
    }
    return exact;
}

TIniFile OpenProfile(const fs::path& settingFolder, const std::string& name) {
    return TIniFile::Load(ProfileFile(settingFolder, name));
}

// ---------------------------------------------------------------------------------------
// Loading

bool TProfileFields::Has(std::string_view row) const {
    return std::find(Read.begin(), Read.end(), row) != Read.end();
}

// The settings start as a copy of start. The first exception from a row stops the loop and its
// message goes into Error; whatever earlier rows set is kept.
TProfileFields LoadProfile(const TIniFile& profile, const TConvertSettings& start) {
    TProfileFields f;
    f.Settings = start;
    try {
        for (const TSettingRow& row : SettingRows()) ReadProfileRow(row, profile, f);
    } catch (const std::exception& e) {
        f.Error = e.what();
    }
    return f;
}

// Only rows named in fields.Read are copied, so settings the profile lacks keep the values already
// in settings.
void ApplyProfileFields(const TProfileFields& fields, TConvertSettings& settings) {
    for (std::string_view name : fields.Read)
        CopySetting(SettingRow(name), fields.Settings, settings);
}

// Writes only the rows that belong to Settings and have a key, in SettingRows order, with CR LF
// line ends. The Device row gets the preset index, and help lines are numbered from Help1.
std::string ProfileText(const TProfileContent& content) {
    std::string text = "[Settings]\r\n";
    for (const TSettingRow& row : SettingRows()) {
        if (row.Section != "Settings" || row.Key.empty()) continue;
        const std::string value = row.Name == "Device" ? std::to_string(content.DeviceIndex)
                                                       : SettingText(row, content.Settings);
        text += std::string(row.Key) + "=" + value + "\r\n";
    }
    text += "[DeviceHeightWidth]\r\n";
    for (const auto& [name, size] : content.Presets) text += name + "=" + size + "\r\n";
    text += "[Help]\r\n";
    for (size_t i = 0; i < content.Help.size(); ++i)
        text += "Help" + std::to_string(i + 1) + "=" + content.Help[i] + "\r\n";
    return text;
}

std::string SaveProfile(const std::filesystem::path& file, const TProfileContent& content) {
    const std::string text = ProfileText(content);
    try {
        std::error_code ec;
        // A failure to create the folders is ignored here; it shows up when the file is opened or
        // written.
        std::filesystem::create_directories(file.parent_path(), ec);
        platform::ReplacingFile out(file.string());
        // On a failed write, the reason is taken from errno.
        if (!out.Write(text.data(), text.size()))
            return "cannot write " + file.string() + ": " + std::strerror(errno);
        out.Commit();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}
