#include "SettingsTable.h"

#include <stdexcept>

#include "Profiles.h"
#include "platform/Text.h"

namespace {

using S = TConvertSettings;

constexpr TSettingChoice kEncodings[] = {
    {"auto", int(TTextEncoding::Auto), "自动检测"},
    {"gbk", int(TTextEncoding::AnsiCodePage), "GBK"},
    {"utf-8", int(TTextEncoding::Utf8), "UTF-8"},
    {"utf-16le", int(TTextEncoding::Utf16LE), "UTF-16LE"},
    {"utf-16be", int(TTextEncoding::Utf16BE), "UTF-16BE"},
    {"cp1252", int(TTextEncoding::Cp1252), "西欧 (cp1252)"},
    {"gb18030", int(TTextEncoding::Gb18030), "GB18030"},
    {"big5", int(TTextEncoding::Big5), "繁体 (Big5)"},
    {"shift_jis", int(TTextEncoding::ShiftJis), "日文 (Shift_JIS)"},
    {"euc-kr", int(TTextEncoding::EucKr), "韩文 (EUC-KR)"}};

constexpr TSettingChoice kUnwrapModes[] = {{"off", int(TUnwrapMode::Off), "不合并"},
                                           {"auto", int(TUnwrapMode::Auto), "自动"},
                                           {"on", int(TUnwrapMode::On), "合并"}};

constexpr TSettingChoice kEncryptions[] = {
    {"aes-256", int(TProtectionMethod::Aes256), "AES-256 (PDF 2.0)"},
    {"aes-128", int(TProtectionMethod::Aes128), "AES-128 (PDF 1.6)"},
    {"rc4-128", int(TProtectionMethod::Rc4_128), "RC4 128 位 (旧阅读器)"},
    {"rc4-40", int(TProtectionMethod::Rc4_40), "RC4 40 位 (旧阅读器)"}};

constexpr TSettingChoice kChineseConversions[] = {
    {"none", int(TChineseConversion::None), "不转换"},
    {"s2t", int(TChineseConversion::S2T), "简体→繁体"},
    {"t2s", int(TChineseConversion::T2S), "繁体→简体"},
    {"s2tw", int(TChineseConversion::S2TW), "简体→台湾正体"},
    {"tw2s", int(TChineseConversion::TW2S), "台湾正体→简体"},
    {"s2twp", int(TChineseConversion::S2TWP), "简体→台湾正体 (含用语)"},
    {"tw2sp", int(TChineseConversion::TW2SP), "台湾正体→简体 (含用语)"},
    {"s2hk", int(TChineseConversion::S2HK), "简体→香港繁体"},
    {"hk2s", int(TChineseConversion::HK2S), "香港繁体→简体"}};
constexpr TSettingChoice kRunningHeads[] = {{"none", int(TRunningHead::None), "无"},
                                            {"title", int(TRunningHead::Title), "书名"},
                                            {"chapter", int(TRunningHead::Chapter), "章节标题"}};
constexpr TSettingChoice kCompressions[] = {{"fast", int(TCompression::Fast), "最快"},
                                            {"default", int(TCompression::Default), "快速"},
                                            {"max", int(TCompression::Max), "最小文件"}};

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
     .Label = "输出目录",
     .Section = "Settings",
     .Key = "OutputDir",
     .Option = "--output-dir",
     .TypeName = "DIR",
     .Description = "Folder for the PDF files; created when missing",
     .Field = &S::OutputDir},
    {.Name = "English",
     .Label = "英文书",
     .Group = TSettingGroup::PageAndFont,
     .Section = "Settings",
     .Key = "isEnglishBook",
     .Option = "--english,!--no-english",
     .Description = "English book: word-wrap by measured width (text without a byte order mark "
                    "or UTF-8 is then read as code page 1252)",
     .Field = &S::English},
    {.Name = "Device", .Section = "Settings", .Key = "deviceIndex", .ReadProfile = ReadDevice},
    {.Name = "FontName",
     .Label = "内嵌的字体",
     .Group = TSettingGroup::PageAndFont,
     .Section = "Settings",
     .Key = "FontName",
     .Option = "--font",
     .TypeName = "NAME",
     .Description = "Font face to draw and embed; Windows names such as 宋体 or 黑体 map to "
                    "installed faces (default: 宋体, and Liberation Serif for English books)",
     .Field = &S::FontName},
    {.Name = "FontSize",
     .Label = "字体大小",
     .Group = TSettingGroup::PageAndFont,
     .Section = "Settings",
     .Key = "FontSize",
     .Option = "--font-size",
     .TypeName = "N",
     .Description = "Font size in points",
     .Field = &S::FontSize},
    {.Name = "PageHeight",
     .Label = "高度",
     .Group = TSettingGroup::PageAndFont,
     .Option = "--height",
     .TypeName = "N",
     .Description = "Page height in points (1/72 inch)",
     .Field = &S::PageHeight},
    {.Name = "PageWidth",
     .Label = "宽度",
     .Group = TSettingGroup::PageAndFont,
     .Option = "--width",
     .TypeName = "N",
     .Description = "Page width in points",
     .Field = &S::PageWidth},
    {.Name = "LineSpacing",
     .Label = "行间隔",
     .Group = TSettingGroup::PageAndFont,
     .Section = "Settings",
     .Key = "LineSpacing",
     .Option = "--line-spacing",
     .TypeName = "N",
     .Description = "Extra space between lines, in points",
     .Field = &S::LineSpacing,
     .ReadProfile = ReadLineSpacing},
    {.Name = "Title",
     .Label = "标题",
     .Group = TSettingGroup::Book,
     .Option = "--title",
     .TypeName = "TEXT",
     .Description = "Document title (default: the file name without \".txt\"; \"\" for none)",
     .Field = &S::Title},
    {.Name = "Author",
     .Label = "作者",
     .Group = TSettingGroup::Book,
     .Option = "--author",
     .TypeName = "TEXT",
     .Description = "Document author",
     .Field = &S::Author},
    {.Name = "Subject",
     .Label = "主题",
     .Group = TSettingGroup::Book,
     .Option = "--subject",
     .TypeName = "TEXT",
     .Description = "Document subject (default: none)",
     .Field = &S::Subject},
    {.Name = "Keywords",
     .Label = "关键词",
     .Group = TSettingGroup::Book,
     .Option = "--keywords",
     .TypeName = "TEXT",
     .Description = "Document keywords (default: none)",
     .Field = &S::Keywords},
    {.Name = "Encoding",
     .Label = "文字编码",
     .Group = TSettingGroup::Encoding,
     .Option = "--encoding",
     .Description = "Text encoding of the files: auto detects a byte order mark, UTF-8, UTF-16 "
                    "and, with uchardet, GBK/GB18030, Big5, Shift_JIS, EUC-KR and cp1252; "
                    "otherwise GBK (cp1252 with --english)",
     .Field = &S::Encoding,
     .Choices = kEncodings},
    {.Name = "Help", .Section = "Help", .Key = "Help1", .ReadProfile = ReadHelp},
    {.Name = "CJKRules",
     .Label = "中文断行规则",
     .Group = TSettingGroup::Layout,
     .Section = "Settings",
     .Key = "CJKRules",
     .Option = "--cjk-rules,!--no-cjk-rules",
     .Description =
         "Chinese line-break rules: no line starts with closing punctuation (，。」 ...) "
         "or ends with opening punctuation (（「 ...)",
     .Field = &S::CJKRules},
    {.Name = "Cover",
     .Label = "封面图片",
     .Group = TSettingGroup::Book,
     .Section = "Settings",
     .Key = "Cover",
     .Option = "--cover",
     .TypeName = "FILE",
     .Description = "JPEG or PNG picture shown alone on a first page, scaled to fit; a JPEG "
                    "goes in unchanged, PNG transparency is kept",
     .Field = &S::Cover},
    {.Name = "Bookmarks",
     .Label = "章节书签",
     .Group = TSettingGroup::Book,
     .Section = "Settings",
     .Key = "Bookmarks",
     .Option = "--bookmarks,!--no-bookmarks",
     .Description = "A bookmark for every chapter heading (第一回 ..., CHAPTER I., PROLOGUE ...); "
                    "a book without headings gets none",
     .Field = &S::Bookmarks},
    {.Name = "SubsetTags",
     .Label = "字体子集标签",
     .Group = TSettingGroup::PageAndFont,
     .Section = "Settings",
     .Key = "SubsetTags",
     .Option = "--subset-tags",
     .Description = "Put the subset tag (ABCDEF+Name) before the names of the embedded font "
                    "subsets, as font lists and readers know subsets by; faces with CFF "
                    "outlines (Noto CJK) always carry it",
     .Field = &S::SubsetTags},
    {.Name = "Unwrap",
     .Label = "合并断行",
     .Group = TSettingGroup::Layout,
     .Section = "Settings",
     .Key = "Unwrap",
     .Option = "--unwrap",
     .Description = "Join the lines of hard-wrapped paragraphs before layout: on, or auto "
                    "when most lines end near one column (the EnglishBook profile uses auto)",
     .Field = &S::Unwrap,
     .Choices = kUnwrapModes,
     .OwnRefusal = true},
    {.Name = "Tidy",
     .Label = "整理段落",
     .Group = TSettingGroup::Layout,
     .Section = "Settings",
     .Key = "Tidy",
     .Option = "--tidy,!--no-tidy",
     .Description = "Tidy paragraphs: each begins with one indent (two ideographic spaces, none "
                    "in English books) whatever blanks it began with, and runs of blank lines "
                    "become one",
     .Field = &S::Tidy},
    {.Name = "Margins",
     .Label = "页边距",
     .Group = TSettingGroup::Layout,
     .Section = "Settings",
     .Key = "Margins",
     .Option = "--margins",
     .TypeName = "PT|T,R,B,L",
     .Description = "Page margins in points: one number for all four sides, or "
                    "top,right,bottom,left (default: lines 4 points in from the left edge, 10 "
                    "on either side in English books)",
     .Field = &S::Margins},
    {.Name = "Encryption",
     .Label = "加密方式",
     .Group = TSettingGroup::Protection,
     .Section = "Settings",
     .Key = "Encryption",
     .Option = "--encryption",
     .Description = "Cipher of a PDF protected by a password: aes-256 (PDF 2.0), aes-128 "
                    "(PDF 1.6), or the weak rc4-128 (PDF 1.4) and rc4-40 (PDF 1.3) for old "
                    "readers",
     .Field = &S::Encryption,
     .Choices = kEncryptions},
    {.Name = "Chinese",
     .Label = "简繁转换",
     .Group = TSettingGroup::Script,
     .Section = "Settings",
     .Key = "Chinese",
     .Option = "--chinese",
     .Description = "Convert the text between simplified and traditional characters with "
                    "OpenCC's phrase dictionaries: s2t, t2s, s2tw/tw2s (Taiwan's characters), "
                    "s2twp/tw2sp (also Taiwan's words), s2hk/hk2s (Hong Kong's), or none",
     .Field = &S::Chinese,
     .Choices = kChineseConversions},
    {.Name = "Contents",
     .Label = "目录页",
     .Group = TSettingGroup::Book,
     .Section = "Settings",
     .Key = "Contents",
     .Option = "--toc,!--no-toc",
     .Description = "A contents page after the cover: the chapter headings with their page "
                    "numbers, each a link to its chapter",
     .Field = &S::Contents},
    {.Name = "PageNumbers",
     .Label = "页码",
     .Group = TSettingGroup::Book,
     .Section = "Settings",
     .Key = "PageNumbers",
     .Option = "--page-numbers,!--no-page-numbers",
     .Description = "The page number at the foot of every page (the text from 1, a contents "
                    "page in lower-case roman), as the viewer numbers them",
     .Field = &S::PageNumbers},
    {.Name = "Header",
     .Label = "页眉",
     .Group = TSettingGroup::Book,
     .Section = "Settings",
     .Key = "Header",
     .Option = "--header",
     .Description = "A running head over the text: none, the book's title, or the heading of "
                    "the chapter the page is in",
     .Field = &S::Header,
     .Choices = kRunningHeads,
     .OwnRefusal = true},
    {.Name = "Compression",
     .Label = "压缩",
     .Group = TSettingGroup::PageAndFont,
     .Section = "Settings",
     .Key = "Compression",
     .Option = "--compression",
     .Description = "How hard the PDF is compressed: max (the smallest file), default (within "
                    "1 % of max, several times faster) or fast (faster still, a few percent "
                    "larger)",
     .Field = &S::Compression,
     .Choices = kCompressions},
    {.Name = "Vertical",
     .Label = "竖排",
     .Group = TSettingGroup::Layout,
     .Section = "Settings",
     .Key = "Vertical",
     .Option = "--vertical,!--no-vertical",
     .Description = "Vertical lines (竖排): columns read top to bottom, the first at the right; "
                    "punctuation in its vertical forms, Latin words turned, numbers of one or "
                    "two digits side by side",
     .Field = &S::Vertical},
    {.Name = "CornerQuotes",
     .Label = "直角引号「」",
     .Group = TSettingGroup::Layout,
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
                          std::is_same_v<T, TRunningHead S::*> ||
                          std::is_same_v<T, TCompression S::*>) {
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
