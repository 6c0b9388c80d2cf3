// The one table of the conversion settings: for each, its name, its key in a profile, its
// option on the command line, its default (the value TConvertSettings starts with), what it
// accepts and the field it fills. Profiles, the command line and the window all go through
// it, so that a new setting is one row here plus its use.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ConvertSettings.h"

class TIniFile;
struct TProfileFields;

// One of the names of a setting with a fixed set of values, and how the window shows it.
struct TSettingChoice {
    std::string_view Name = {};
    int Value;
    std::string_view Label = {};
};

// Where the window shows a setting, grouped as a reader thinks of them; None: in a group
// of its own after the others.
enum class TSettingGroup { None, PageAndFont, Layout, Book, Script, Protection, Encoding };

// The field of TConvertSettings a row fills; none for a row that fills several (the page
// size of a profile's preset) or only what the window shows (the help lines).
using TSettingField =
    std::variant<std::monostate, std::string TConvertSettings::*, int TConvertSettings::*,
                 bool TConvertSettings::*, TTextEncoding TConvertSettings::*,
                 TUnwrapMode TConvertSettings::*, TProtectionMethod TConvertSettings::*,
                 TChineseConversion TConvertSettings::*, TRunningHead TConvertSettings::*,
                 TPageMargins TConvertSettings::*, TCompression TConvertSettings::*>;

struct TSettingRow {
    std::string_view Name = {};
    // The window's caption of the setting (the name when empty) and its group.
    std::string_view Label = {};
    TSettingGroup Group = TSettingGroup::None;
    // The profile key; an empty key: profiles do not carry the setting.
    std::string_view Section = {};
    std::string_view Key = {};
    // The command-line option in CLI11's notation ("--font-size", "--english,!--no-english"
    // for a switch); empty: none. TypeName names its value in the help.
    std::string_view Option = {};
    std::string_view TypeName = {};
    std::string_view Description = {};
    TSettingField Field = {};
    // The names an enumerated field takes, in any letter case.
    std::span<const TSettingChoice> Choices = {};
    // A value of the command line that is none of the choices is refused with the list of
    // them ("'x' is not off, auto or on") rather than with CLI11's own words.
    bool OwnRefusal = false;
    // Reads a row that is more than one key of its profile; the others are read from their
    // key, with the default as the value of a missing key.
    void (*ReadProfile)(const TIniFile& Profile, TProfileFields& Fields) = nullptr;
};

// The rows in the order a profile is loaded, which is also the order of the command line's
// help: a row that fails to load stops the loading there.
std::span<const TSettingRow> SettingRows();
// The row of that name; every name the code uses is in the table.
const TSettingRow& SettingRow(std::string_view Name);

// The option's first name, "--english" for "--english,!--no-english".
std::string_view OptionName(const TSettingRow& Row);
// The setting as text: the number, "true"/"false", the choice's name.
std::string SettingText(const TSettingRow& Row, const TConvertSettings& Settings);
// Sets an enumerated row's field to the choice named (in any letter case); false when the
// name is none of the choices.
bool SetChoice(const TSettingRow& Row, std::string_view Name, TConvertSettings& Settings);
// The choices' names joined, the last one by Last: "off, auto or on".
std::string ChoiceList(const TSettingRow& Row, std::string_view Separator, std::string_view Last);
// Copies the row's field.
void CopySetting(const TSettingRow& Row, const TConvertSettings& From, TConvertSettings& To);
// Reads the row from a profile into Fields (see Profiles.h); raises what the user is told
// when the value does not convert.
void ReadProfileRow(const TSettingRow& Row, const TIniFile& Profile, TProfileFields& Fields);
