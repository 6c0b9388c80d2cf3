#include "SettingsTable.h"

#include <stdexcept>

#include "Profiles.h"
#include "platform/Text.h"

namespace {

using S = TConvertSettings;

constexpr TSettingChoice kEncodings[] = {
    {"auto", int(TTextEncoding::Auto)},          {"gbk", int(TTextEncoding::AnsiCodePage)},
    {"utf-8", int(TTextEncoding::Utf8)},         {"utf-16le", int(TTextEncoding::Utf16LE)},
    {"utf-16be", int(TTextEncoding::Utf16BE)},   {"cp1252", int(TTextEncoding::Cp1252)},
    {"gb18030", int(TTextEncoding::Gb18030)},    {"big5", int(TTextEncoding::Big5)},
    {"shift_jis", int(TTextEncoding::ShiftJis)}, {"euc-kr", int(TTextEncoding::EucKr)}};

constexpr TSettingChoice kUnwrapModes[] = {
    {"off", int(TUnwrapMode::Off)}, {"auto", int(TUnwrapMode::Auto)}, {"on", int(TUnwrapMode::On)}};

constexpr TSettingChoice kEncryptions[] = {{"aes-256", int(TProtectionMethod::Aes256)},
                                           {"aes-128", int(TProtectionMethod::Aes128)},
                                           {"rc4-128", int(TProtectionMethod::Rc4_128)},
                                           {"rc4-40", int(TProtectionMethod::Rc4_40)}};

constexpr TSettingChoice kChineseConversions[] = {
    {"none", int(TChineseConversion::None)},   {"s2t", int(TChineseConversion::S2T)},
    {"t2s", int(TChineseConversion::T2S)},     {"s2tw", int(TChineseConversion::S2TW)},
    {"tw2s", int(TChineseConversion::TW2S)},   {"s2twp", int(TChineseConversion::S2TWP)},
    {"tw2sp", int(TChineseConversion::TW2SP)}, {"s2hk", int(TChineseConversion::S2HK)},
    {"hk2s", int(TChineseConversion::HK2S)}};
constexpr TSettingChoice kRunningHeads[] = {{"none", int(TRunningHead::None)},
                                            {"title", int(TRunningHead::Title)},
                                            {"chapter", int(TRunningHead::Chapter)}};

// The preset the profile selects gives the page size; the window also lists the presets
// and selects the one. An index that names no preset is reported once the index is known.
void ReadDevice(const TIniFile& profile, TProfileFields& f) {
    f.Presets = profile.ReadSection("DeviceHeightWidth");
    const int index = StrToInt(profile.ReadString("Settings", "deviceIndex", "0"));
    f.DeviceIndex = index;
    if (index < 0 || size_t(index) >= f.Presets->size())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    // As the window's spin edits read the preset's numbers.
    const TPresetSize size = PresetSize(profile, (*f.Presets)[size_t(index)]);
    f.Settings.PageHeight = SpinEditValue(size.Height);
    f.Settings.PageWidth = SpinEditValue(size.Width);
    f.Read.push_back("PageHeight");
    f.Read.push_back("PageWidth");
}

// A profile sets the line spacing only when it names one: the device profiles carry none,
// and loading one of them leaves the spacing the window shows as it was.
void ReadLineSpacing(const TIniFile& profile, TProfileFields& f) {
    constexpr std::string_view kMissing = "\x01";
    const std::string value = profile.ReadString("Settings", "LineSpacing", kMissing);
    if (value == kMissing) return;
    f.Settings.LineSpacing = SpinEditValue(value);
    f.Read.push_back("LineSpacing");
}

// The five lines the window shows under the profile box.
void ReadHelp(const TIniFile& profile, TProfileFields& f) {
    static const char* const kHelpDefaults[5] = {"使用说明:", "使用说明2", "使用说明3", "使用说明4",
                                                 "使用说明5"};
    std::string help;
    for (int i = 0; i < 5; ++i)
        help +=
            profile.ReadString("Help", "Help" + std::to_string(i + 1), kHelpDefaults[i]) + "\r\n";
    f.Help = std::move(help);
}

const TSettingRow kRows[] = {
    {.Name = "OutputDir",
     .Section = "Settings",
     .Key = "OutputDir",
     .Option = "--output-dir",
     .TypeName = "DIR",
     .Description = "Folder for the PDF files; created when missing",
     .Field = &S::OutputDir},
    {.Name = "English",
     .Section = "Settings",
     .Key = "isEnglishBook",
     .Option = "--english,!--no-english",
     .Description = "English book: word-wrap by measured width (text without a byte order mark "
                    "or UTF-8 is then read as code page 1252)",
     .Field = &S::English},
    {.Name = "Device", .Section = "Settings", .Key = "deviceIndex", .ReadProfile = ReadDevice},
    {.Name = "FontName",
     .Section = "Settings",
     .Key = "FontName",
     .Option = "--font",
     .TypeName = "NAME",
     .Description = "Font face to draw and embed; Windows names such as 宋体 or 黑体 map to "
                    "installed faces (default: 宋体, and Liberation Serif for English books)",
     .Field = &S::FontName},
    {.Name = "FontSize",
     .Section = "Settings",
     .Key = "FontSize",
     .Option = "--font-size",
     .TypeName = "N",
     .Description = "Font size in points",
     .Field = &S::FontSize},
    {.Name = "PageHeight",
     .Option = "--height",
     .TypeName = "N",
     .Description = "Page height in points (1/72 inch)",
     .Field = &S::PageHeight},
    {.Name = "PageWidth",
     .Option = "--width",
     .TypeName = "N",
     .Description = "Page width in points",
     .Field = &S::PageWidth},
    {.Name = "LineSpacing",
     .Section = "Settings",
     .Key = "LineSpacing",
     .Option = "--line-spacing",
     .TypeName = "N",
     .Description = "Extra space between lines, in points",
     .Field = &S::LineSpacing,
     .ReadProfile = ReadLineSpacing},
    {.Name = "Title",
     .Option = "--title",
     .TypeName = "TEXT",
     .Description = "Document title (default: the file name without \".txt\"; \"\" for none)",
     .Field = &S::Title},
    {.Name = "Author",
     .Option = "--author",
     .TypeName = "TEXT",
     .Description = "Document author",
     .Field = &S::Author},
    {.Name = "Encoding",
     .Option = "--encoding",
     .Description = "Text encoding of the files: auto detects a byte order mark, UTF-8, UTF-16 "
                    "and, with uchardet, GBK/GB18030, Big5, Shift_JIS, EUC-KR and cp1252; "
                    "otherwise GBK (cp1252 with --english)",
     .Field = &S::Encoding,
     .Choices = kEncodings},
    {.Name = "Help", .Section = "Help", .Key = "Help1", .ReadProfile = ReadHelp},
    {.Name = "CJKRules",
     .Section = "Settings",
     .Key = "CJKRules",
     .Option = "--cjk-rules,!--no-cjk-rules",
     .Description =
         "Chinese line-break rules: no line starts with closing punctuation (，。」 ...) "
         "or ends with opening punctuation (（「 ...)",
     .Field = &S::CJKRules},
    {.Name = "Cover",
     .Section = "Settings",
     .Key = "Cover",
     .Option = "--cover",
     .TypeName = "FILE",
     .Description = "JPEG or PNG picture shown alone on a first page, scaled to fit; a JPEG "
                    "goes in unchanged, PNG transparency is kept",
     .Field = &S::Cover},
    {.Name = "Bookmarks",
     .Section = "Settings",
     .Key = "Bookmarks",
     .Option = "--bookmarks,!--no-bookmarks",
     .Description = "A bookmark for every chapter heading (第一回 ..., CHAPTER I., PROLOGUE ...); "
                    "a book without headings gets none",
     .Field = &S::Bookmarks},
    {.Name = "SubsetTags",
     .Section = "Settings",
     .Key = "SubsetTags",
     .Option = "--subset-tags",
     .Description = "Put the subset tag (ABCDEF+Name) before the names of the embedded font "
                    "subsets, as font lists and readers know subsets by; faces with CFF "
                    "outlines (Noto CJK) always carry it",
     .Field = &S::SubsetTags},
    {.Name = "Unwrap",
     .Section = "Settings",
     .Key = "Unwrap",
     .Option = "--unwrap",
     .Description = "Join the lines of hard-wrapped paragraphs before layout: on, or auto "
                    "when most lines end near one column (the EnglishBook profile uses auto)",
     .Field = &S::Unwrap,
     .Choices = kUnwrapModes,
     .OwnRefusal = true},
    {.Name = "Tidy",
     .Section = "Settings",
     .Key = "Tidy",
     .Option = "--tidy,!--no-tidy",
     .Description = "Tidy paragraphs: each begins with one indent (two ideographic spaces, none "
                    "in English books) whatever blanks it began with, and runs of blank lines "
                    "become one",
     .Field = &S::Tidy},
    {.Name = "Margins",
     .Section = "Settings",
     .Key = "Margins",
     .Option = "--margins",
     .TypeName = "PT|T,R,B,L",
     .Description = "Page margins in points: one number for all four sides, or "
                    "top,right,bottom,left (default: lines 4 points in from the left edge, 10 "
                    "on either side in English books)",
     .Field = &S::Margins},
    {.Name = "Encryption",
     .Section = "Settings",
     .Key = "Encryption",
     .Option = "--encryption",
     .Description = "Cipher of a PDF protected by a password: aes-256 (PDF 2.0), aes-128 "
                    "(PDF 1.6), or the weak rc4-128 (PDF 1.4) and rc4-40 (PDF 1.3) for old "
                    "readers",
     .Field = &S::Encryption,
     .Choices = kEncryptions},
    {.Name = "Chinese",
     .Section = "Settings",
     .Key = "Chinese",
     .Option = "--chinese",
     .Description = "Convert the text between simplified and traditional characters with "
                    "OpenCC's phrase dictionaries: s2t, t2s, s2tw/tw2s (Taiwan's characters), "
                    "s2twp/tw2sp (also Taiwan's words), s2hk/hk2s (Hong Kong's), or none",
     .Field = &S::Chinese,
     .Choices = kChineseConversions},
    {.Name = "Contents",
     .Section = "Settings",
     .Key = "Contents",
     .Option = "--toc,!--no-toc",
     .Description = "A contents page after the cover: the chapter headings with their page "
                    "numbers, each a link to its chapter",
     .Field = &S::Contents},
    {.Name = "PageNumbers",
     .Section = "Settings",
     .Key = "PageNumbers",
     .Option = "--page-numbers,!--no-page-numbers",
     .Description = "The page number at the foot of every page (the text from 1, a contents "
                    "page in lower-case roman), as the viewer numbers them",
     .Field = &S::PageNumbers},
    {.Name = "Header",
     .Section = "Settings",
     .Key = "Header",
     .Option = "--header",
     .Description = "A running head over the text: none, the book's title, or the heading of "
                    "the chapter the page is in",
     .Field = &S::Header,
     .Choices = kRunningHeads,
     .OwnRefusal = true},
    {.Name = "Vertical",
     .Section = "Settings",
     .Key = "Vertical",
     .Option = "--vertical,!--no-vertical",
     .Description = "Vertical lines (竖排): columns read top to bottom, the first at the right; "
                    "punctuation in its vertical forms, Latin words turned, numbers of one or "
                    "two digits side by side",
     .Field = &S::Vertical},
    {.Name = "CornerQuotes",
     .Section = "Settings",
     .Key = "CornerQuotes",
     .Option = "--corner-quotes,!--no-corner-quotes",
     .Description = "Curly quotes as corner brackets: “” become 「」 and ‘’ become 『』, as "
                    "vertical Chinese books set them",
     .Field = &S::CornerQuotes},
};

template <class F>
auto VisitField(const TSettingRow& row, F&& f) {
    return std::visit(std::forward<F>(f), row.Field);
}

template <class E>
std::string ChoiceName(const TSettingRow& row, E value) {
    for (const TSettingChoice& c : row.Choices)
        if (c.Value == int(value)) return std::string(c.Name);
    return "";
}

}  // namespace

std::span<const TSettingRow> SettingRows() { return kRows; }

const TSettingRow& SettingRow(std::string_view Name) {
    for (const TSettingRow& row : kRows)
        if (row.Name == Name) return row;
    throw std::out_of_range("no setting " + std::string(Name));
}

std::string_view OptionName(const TSettingRow& Row) {
    return Row.Option.substr(0, Row.Option.find(','));
}

std::string SettingText(const TSettingRow& Row, const TConvertSettings& Settings) {
    return VisitField(Row, [&](auto field) -> std::string {
        using T = decltype(field);
        if constexpr (std::is_same_v<T, std::monostate>)
            return "";
        else if constexpr (std::is_same_v<T, std::string S::*>)
            return Settings.*field;
        else if constexpr (std::is_same_v<T, int S::*>)
            return std::to_string(Settings.*field);
        else if constexpr (std::is_same_v<T, bool S::*>)
            return Settings.*field ? "true" : "false";
        else if constexpr (std::is_same_v<T, TPageMargins S::*>)
            return MarginsText(Settings.*field);
        else
            return ChoiceName(Row, Settings.*field);
    });
}

bool SetChoice(const TSettingRow& Row, std::string_view Name, TConvertSettings& Settings) {
    for (const TSettingChoice& c : Row.Choices) {
        if (!platform::AsciiEqualNoCase(Name, c.Name)) continue;
        return VisitField(Row, [&](auto field) {
            using T = decltype(field);
            if constexpr (std::is_same_v<T, TTextEncoding S::*> ||
                          std::is_same_v<T, TUnwrapMode S::*> ||
                          std::is_same_v<T, TProtectionMethod S::*> ||
                          std::is_same_v<T, TChineseConversion S::*> ||
                          std::is_same_v<T, TRunningHead S::*>) {
                using E = std::remove_reference_t<decltype(Settings.*field)>;
                Settings.*field = E(c.Value);
                return true;
            } else {
                return false;
            }
        });
    }
    return false;
}

std::string ChoiceList(const TSettingRow& Row, std::string_view Separator, std::string_view Last) {
    std::string list;
    for (size_t i = 0; i < Row.Choices.size(); ++i) {
        if (i > 0) list += i + 1 == Row.Choices.size() ? Last : Separator;
        list += Row.Choices[i].Name;
    }
    return list;
}

void CopySetting(const TSettingRow& Row, const TConvertSettings& From, TConvertSettings& To) {
    VisitField(Row, [&](auto field) {
        if constexpr (!std::is_same_v<decltype(field), std::monostate>) To.*field = From.*field;
    });
}

void ReadProfileRow(const TSettingRow& Row, const TIniFile& Profile, TProfileFields& Fields) {
    if (Row.ReadProfile) {
        Row.ReadProfile(Profile, Fields);
        return;
    }
    if (Row.Key.empty()) return;
    // A missing key is the default; numbers and switches are read as the window's spin
    // edits and the framework's conversions read them.
    const TConvertSettings defaults;
    TConvertSettings& s = Fields.Settings;
    VisitField(Row, [&](auto field) {
        using T = decltype(field);
        if constexpr (std::is_same_v<T, std::monostate>) {
            return;
        } else if constexpr (std::is_same_v<T, bool S::*>) {
            s.*field =
                StrToBool(Profile.ReadString(Row.Section, Row.Key, defaults.*field ? "1" : "0"));
        } else {
            const std::string value =
                Profile.ReadString(Row.Section, Row.Key, SettingText(Row, defaults));
            if constexpr (std::is_same_v<T, std::string S::*>) {
                s.*field = value;
            } else if constexpr (std::is_same_v<T, int S::*>) {
                s.*field = SpinEditValue(value);
            } else if constexpr (std::is_same_v<T, TPageMargins S::*>) {
                if (std::string why = ParseMargins(value, s.*field); !why.empty())
                    throw EConvertError(why);
            } else if (!SetChoice(Row, value, s)) {
                throw EConvertError("'" + value + "' is not a valid " +
                                    platform::AsciiLower(Row.Name) + " value (" +
                                    ChoiceList(Row, ", ", " or ") + ")");
            }
        }
    });
    Fields.Read.push_back(Row.Name);
}
