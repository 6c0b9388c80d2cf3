// Profiles: one INI file per kind of reading device in the "setting" folder beside the
// program. A profile carries the output folder, the English-book flag, the page-size
// presets with the one to select, the font, the font size and five help lines. Loading one
// only says what to put into the window's fields (or the command line's options). The
// window also saves what its fields hold as a profile; passwords are never written.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConvertSettings.h"
#include "PageLayout.h"
#include "platform/Errors.h"

// A value of a profile that does not convert; a preset index that names no preset. The
// messages are the ones users of the Windows program know.
class EConvertError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};
class EStringListError : public EVellaryError {
  public:
    using EVellaryError::EVellaryError;
};

// A read-only INI file with the rules of the Windows profile reader: section and key names
// match without regard to ASCII case, the first section of a name and the first key of a
// name win, a missing file, section or key gives the caller's default, a value in one pair
// of quotes loses them, and the key names of a section come back in file order.
//
// Text: UTF-8, UTF-16 with a byte-order mark, or else the system ANSI code page (profiles
// written on Windows); everything is handed out as UTF-8. Comment lines begin with ";" or
// "#", and a ";" after white space starts a comment in a value. A line holds at most
// kMaxLine bytes; the rest of a longer line is dropped.
class TIniFile {
  public:
    static constexpr size_t kMaxLine = 198;
    // Profiles are a few hundred bytes; a larger file is read only this far.
    static constexpr size_t kMaxFileSize = 1 << 20;

    TIniFile() = default;  // an empty file: every read gives its default
    // The file's content; a file that cannot be read is an empty one.
    static TIniFile Load(const std::filesystem::path& fileName);
    static TIniFile Parse(std::string_view text);

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The key names of the section in file order, repeated names included.
    std::vector<std::string> ReadSection(std::string_view section) const;
    const std::filesystem::path& FileName() const { return FFileName; }

  private:
    struct TSection {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Keys;
    };
    const TSection* FindSection(std::string_view name) const;
    static int Handler(void* user, const char* section, const char* name, const char* value);

    std::filesystem::path FFileName;
    std::vector<TSection> FSections;
};

// The framework's text conversions. Integers: optional leading spaces, a sign, decimal
// digits or hexadecimal after "$" or "0x", nothing after; 32-bit range. Booleans: any
// decimal number (0 false, other values true), else "True" or "False" in any letter case.
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToBool(std::string_view text, bool& value);
// As above; a text that does not convert raises EConvertError with
// "'%s' is not a valid integer value" / "'%s' is not a valid boolean value".
int StrToInt(std::string_view text);
bool StrToBool(std::string_view text);
// What a spin edit reads from its text: the integer, or 0 when the text is none.
int SpinEditValue(std::string_view text);

// One file found by SearchFiles: its path, and its name as lists show it.
struct TFoundFile {
    std::filesystem::path Path;
    std::string Name;
};

// The files of `folder` whose names end in `extension` (without regard to ASCII case; ""
// takes every file), named without that extension unless `keepExtension`; then, depth
// first, the files of every subfolder whose name does not begin with ".", always named with
// their extension. Names come sorted within each folder, the way the Windows file system
// returned them, so that lists do not change order from one machine to the next.
std::vector<TFoundFile> SearchFiles(const std::filesystem::path& folder, std::string_view extension,
                                    bool keepExtension);

// The folder of the running executable, and the profile folder "setting" in it.
std::filesystem::path ProgramFolder();
std::filesystem::path SettingFolder(const std::filesystem::path& programFolder);

// The names the profile box lists: "*.ini" of the setting folder and its subfolders. A
// profile in a subfolder keeps its ".ini" and so never loads as anything but defaults.
std::vector<std::string> ListProfiles(const std::filesystem::path& settingFolder);
// The index of "default" in the list, or -1.
int DefaultProfileIndex(const std::vector<std::string>& names);

// The file of profile `name`: the setting folder, the name and ".ini". A file whose name
// differs only in ASCII letter case is taken when the exact name is missing, since the
// profiles come from a file system that did not tell the two apart.
std::filesystem::path ProfileFile(const std::filesystem::path& settingFolder,
                                  const std::string& name);
TIniFile OpenProfile(const std::filesystem::path& settingFolder, const std::string& name);

// What loading a profile fills, in the order of the settings table (SettingsTable.h). A
// row that fails sets Error and leaves its own fields and those of the rows after it as
// they were, so that the caller keeps their previous values. DeviceIndex is set even when
// it names no preset (then nothing is selected and Error says so).
struct TProfileFields {
    // The settings the loading started from, with what the profile carries.
    TConvertSettings Settings;
    // The names of the rows whose fields the profile gave, in loading order.
    std::vector<std::string_view> Read;
    // What only the window shows: the presets, the one selected, and the five help lines
    // (each followed by CR LF).
    std::optional<std::vector<std::string>> Presets;
    std::optional<int> DeviceIndex;
    std::optional<std::string> Help;
    std::string Error;

    bool Has(std::string_view row) const;
};
TProfileFields LoadProfile(const TIniFile& profile, const TConvertSettings& start = {});

// Puts the fields a loaded profile gave into `settings`; the others keep their values.
void ApplyProfileFields(const TProfileFields& fields, TConvertSettings& settings);

// What a profile saved from the window holds: every setting the table gives a profile key,
// the presets (name, "height*width") with the one selected, and the help lines. The
// settings' passwords have no key and so are never written.
struct TProfileContent {
    TConvertSettings Settings;
    std::vector<std::pair<std::string, std::string>> Presets;
    int DeviceIndex = 0;
    std::vector<std::string> Help;
};
// The profile as INI text that LoadProfile reads back into the same fields.
std::string ProfileText(const TProfileContent& content);
// Writes the profile's file (replacing one that was there); "" or why it could not.
std::string SaveProfile(const std::filesystem::path& file, const TProfileContent& content);
