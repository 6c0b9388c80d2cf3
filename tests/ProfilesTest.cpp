// Profiles: the INI reader's rules, the listing of the setting folder, loading a profile
// field by field, and the profiles we ship.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "Profiles.h"
#include "TestUtil.h"

namespace fs = std::filesystem;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Lines end in CRLF. deviceIndex=1 picks Alpha, the second preset counting from zero, so the page
// is 1024 by 768. Custom comes last and so is the manual preset. Help2, Help4 and Help5 are left
// out so that the loader's filler text shows up in Help.
const char* kFullProfile =
    "[Settings]\r\n"
    "OutputDir=books\\out\r\n"
    "isEnglishBook=1\r\n"
    "deviceIndex=1\r\n"
    "FontName=黑体\r\n"
    "FontSize=24\r\n"
    "[DeviceHeightWidth]\r\n"
    "Zeta=800*600\r\n"
    "Alpha=1024*768\r\n"
    "Custom=700*500\r\n"
    "[Help]\r\n"
    "Help1=第一行\r\n"
    "Help3=第三行\r\n";

// The bytes Notepad writes for "Unicode": a byte-order mark, then UTF-16LE.
std::string Utf16Le(std::u16string_view text) {
    // The two-byte mark starts the string, before any text unit.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Each 16-bit unit goes out low byte first: '[' (0x005B) gives 0x5B and then 0x00.
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

}  // namespace

TEST(ProfileLoad, FillsEveryFieldInFileOrder) {
    // An empty Error means no step failed, so every field below is set.
    TProfileFields f = LoadProfile(TIniFile::Parse(kFullProfile));
    EXPECT_EQ(f.Error, "");
    EXPECT_EQ(f.Settings.OutputDir, "books\\out");
    EXPECT_EQ(f.Settings.English, true);
    // Presets keep the order of the keys in the file, not alphabetical order.
    EXPECT_EQ(f.Presets, (std::vector<std::string>{"Zeta", "Alpha", "Custom"}));
    EXPECT_EQ(f.DeviceIndex, 1);
    // The size comes from the preset that DeviceIndex names, with the part before the star as the
    // height: Alpha=1024*768 gives height 1024 and width 768.
    EXPECT_EQ(f.Settings.PageHeight, 1024);
    EXPECT_EQ(f.Settings.PageWidth, 768);
    EXPECT_EQ(f.Settings.FontName, "黑体");
    EXPECT_EQ(f.Settings.FontSize, 24);
    // Read lists every field the loader set, in the order it sets them, including fields whose
    // keys the profile lacks (CJKRules, Cover and others), which take the loader's defaults.
    EXPECT_EQ(f.Read, (std::vector<std::string_view>{
                          "OutputDir",   "English",     "PageHeight", "PageWidth",   "FontName",
                          "FontSize",    "CJKRules",    "Cover",      "Bookmarks",   "SubsetTags",
                          "Unwrap",      "Tidy",        "Margins",    "Encryption",  "Chinese",
                          "Contents",    "PageNumbers", "Header",     "Compression", "Vertical",
                          "CornerQuotes"}));
    // Help joins Help1 to Help5, each followed by CRLF. A missing key becomes 使用说明 followed by its
    // number.
    EXPECT_EQ(f.Help, "第一行\r\n使用说明2\r\n第三行\r\n使用说明4\r\n使用说明5\r\n");
}

TEST(ProfileLoad, ManualPresetIsTheLastOne) {
    TIniFile ini = TIniFile::Parse(kFullProfile);
    TProfileFields f = LoadProfile(ini);
    ASSERT_TRUE(f.Presets);
    // Only the index equal to size - 1 is manual, so index 2 of three presets is. A negative
    // index, or any index into an empty list, is not.
    EXPECT_FALSE(IsManualPreset(*f.Presets, 0));
    EXPECT_FALSE(IsManualPreset(*f.Presets, 1));
    EXPECT_TRUE(IsManualPreset(*f.Presets, 2));
    EXPECT_FALSE(IsManualPreset(*f.Presets, -1));
    EXPECT_FALSE(IsManualPreset({}, 0));
    // Preset names are looked up without regard to case. A name with no key gets the default page
    // of 800 by 600.
    EXPECT_EQ(PresetSize(ini, "Custom"), (TPresetSize{"700", "500"}));
    EXPECT_EQ(PresetSize(ini, "custom"), (TPresetSize{"700", "500"}));
    EXPECT_EQ(PresetSize(ini, "Nowhere"), (TPresetSize{"800", "600"}));
}

TEST(ProfileLoad, SplitsPresetValuesAtTheFirstStar) {
    struct Case {
        const char* value;
        TPresetSize size;
    } cases[] = {
        {"1024*768", {"1024", "768"}}, {"800", {"", "800"}},  {"1*2*3", {"1", "2*3"}},
        {"*600", {"", "600"}},         {"800*", {"800", ""}}, {"", {"", ""}},
    };
    // The split is at the first star only: "1*2*3" gives height "1" and width "2*3". With no star
    // the whole value is the width and the height is empty.
    for (const auto& c : cases) EXPECT_EQ(SplitPreset(c.value), c.size) << c.value;
}

// A failing step leaves its own field and every later one unset, so the window keeps what it
// showed before.
TEST(ProfileLoad, StopsAtTheFirstBadValue) {
    // The three flags record how far loading got before it stopped. The order is English, then
    // Presets, then DeviceIndex, then the font fields and the rest.
    struct Case {
        const char* settings;
        const char* error;
        bool hasPresets, hasIndex, hasFont;
    } cases[] = {
        {"isEnglishBook=yes\n", "'yes' is not a valid boolean value", false, false, false},
        {"isEnglishBook=\n", "'' is not a valid boolean value", false, false, false},
        {"deviceIndex=abc\n", "'abc' is not a valid integer value", true, false, false},
        {"deviceIndex=1.0\n", "'1.0' is not a valid integer value", true, false, false},
        {"deviceIndex=2\n", "List index out of bounds (2)", true, true, false},
        {"deviceIndex=-1\n", "List index out of bounds (-1)", true, true, false},
        {"deviceIndex=$1\n", "", true, true, true},
    };
    for (const auto& c : cases) {
        // OutputDir comes before the line under test, so it is always read, whichever later step
        // fails. The two presets A and B make indexes 0 and 1 valid and 2 out of bounds, and "$1",
        // which is hex for 1, valid.
        std::string text = std::string("[Settings]\nOutputDir=x\n") + c.settings +
                           "FontName=楷体\n[DeviceHeightWidth]\nA=1*2\nB=3*4\n";
        TProfileFields f = LoadProfile(TIniFile::Parse(text));
        EXPECT_EQ(f.Error, c.error) << c.settings;
        EXPECT_EQ(f.Settings.OutputDir, "x") << c.settings;
        EXPECT_EQ(f.Presets.has_value(), c.hasPresets) << c.settings;
        EXPECT_EQ(f.DeviceIndex.has_value(), c.hasIndex) << c.settings;
        // FontName, PageHeight and Help are set together or not at all, since all three come after
        // the preset index.
        EXPECT_EQ(f.Has("FontName"), c.hasFont) << c.settings;
        EXPECT_EQ(f.Has("PageHeight"), c.hasFont) << c.settings;
        EXPECT_EQ(f.Help.has_value(), c.hasFont) << c.settings;
    }
}

// Chapter bookmarks stay on unless the profile turns them off; the key reads as the
// other switches read.
TEST(ProfileLoad, BookmarksKey) {
    // An empty line means the key is absent, and absent means on.
    const std::pair<const char*, bool> cases[] = {{"", true},
                                                  {"Bookmarks=0\n", false},
                                                  {"Bookmarks=false\n", false},
                                                  {"Bookmarks=1\n", true}};
    for (const auto& [line, bookmarks] : cases) {
        TConvertSettings s;
        // s starts with the opposite of the expected value, so a field the loader failed to set
        // would show up as a mismatch.
        s.Bookmarks = !bookmarks;
        const TProfileFields f = LoadProfile(
            TIniFile::Parse(std::string("[Settings]\n") + line + "[DeviceHeightWidth]\nA=1*2\n"));
        EXPECT_EQ(f.Error, "") << line;
        ApplyProfileFields(f, s);
        EXPECT_EQ(s.Bookmarks, bookmarks) << line;
    }
    // Only numbers and true/false read as booleans, so "on" fails as "yes" does.
    EXPECT_EQ(LoadProfile(TIniFile::Parse("[Settings]\nBookmarks=on\n[DeviceHeightWidth]\nA=1*2\n"))
                  .Error,
              "'on' is not a valid boolean value");
}

TEST(ProfileLoad, EncryptionKey) {
    // Method names are matched without regard to case (RC4-128, aes-128). No key gives AES-256.
    const std::pair<const char*, TProtectionMethod> cases[] = {
        {"", TProtectionMethod::Aes256},
        {"Encryption=aes-128\n", TProtectionMethod::Aes128},
        {"Encryption=RC4-128\n", TProtectionMethod::Rc4_128},
        {"Encryption=rc4-40\n", TProtectionMethod::Rc4_40}};
    for (const auto& [line, method] : cases) {
        TConvertSettings s;
        // Starting from Rc4_40, the Aes256 of the empty case must come from the loader's default.
        s.Encryption = TProtectionMethod::Rc4_40;
        const TProfileFields f = LoadProfile(
            TIniFile::Parse(std::string("[Settings]\n") + line + "[DeviceHeightWidth]\nA=1*2\n"));
        EXPECT_EQ(f.Error, "") << line;
        ApplyProfileFields(f, s);
        EXPECT_EQ(s.Encryption, method) << line;
    }
    // An unknown name fails the load, and the message lists the four accepted spellings.
    EXPECT_EQ(
        LoadProfile(TIniFile::Parse("[Settings]\nEncryption=des\n[DeviceHeightWidth]\nA=1*2\n"))
            .Error,
        "'des' is not a valid encryption value (aes-256, aes-128, rc4-128 or rc4-40)");
}

// No key keeps the smallest files, as every earlier version wrote them.
TEST(ProfileLoad, CompressionKey) {
    // Names are matched without regard to case ("Default"). No key gives Max.
    const std::pair<const char*, TCompression> cases[] = {
        {"", TCompression::Max},
        {"Compression=fast\n", TCompression::Fast},
        {"Compression=Default\n", TCompression::Default},
        {"Compression=max\n", TCompression::Max}};
    for (const auto& [line, value] : cases) {
        TConvertSettings s;
        // Starting from Fast, the Max of the empty case must come from the loader.
        s.Compression = TCompression::Fast;
        const TProfileFields f = LoadProfile(
            TIniFile::Parse(std::string("[Settings]\n") + line + "[DeviceHeightWidth]\nA=1*2\n"));
        EXPECT_EQ(f.Error, "") << line;
        ApplyProfileFields(f, s);
        EXPECT_EQ(s.Compression, value) << line;
    }
    // Numeric levels are not accepted; only the three names are.
    EXPECT_EQ(
        LoadProfile(TIniFile::Parse("[Settings]\nCompression=9\n[DeviceHeightWidth]\nA=1*2\n"))
            .Error,
        "'9' is not a valid compression value (fast, default or max)");
}

// A profile fills the conversion settings it carries; what it leaves unset, or does not
// reach because a value before it failed, keeps the settings' values; the rest (author,
// title, line spacing, the files) it never touches.
TEST(ProfileLoad, FillsTheConversionSettings) {
    // Each value differs from anything the test profiles produce, so a value that was kept can be
    // told apart from one that was loaded.
    TConvertSettings mine;
    mine.InputFile = "in.txt";
    mine.OutputFile = "out.pdf";
    mine.Author = "someone";
    mine.Title = "a title";
    mine.LineSpacing = 7;
    mine.English = false;
    mine.FontName = "Mine";
    mine.FontSize = 11;
    mine.PageHeight = 111;
    mine.PageWidth = 222;
    struct Case {
        const char* profile;
        bool english;
        int height, width;
        const char* font;
        int size;
    } cases[] = {
        // Everything, the size from the preset that deviceIndex names.
        {kFullProfile, true, 1024, 768, "黑体", 24},
        // A profile naming only a preset: the loader's defaults are the window's (no face
        // named: each run's own, 宋体 for Chinese books).
        {"[DeviceHeightWidth]\nOnly=\n", false, 0, 0, "", 30},
        // Stops at the preset index: the English flag is taken, nothing after it.
        {"[Settings]\nisEnglishBook=1\ndeviceIndex=5\nFontName=X\n[DeviceHeightWidth]\nA=1*2\n",
         true, 111, 222, "Mine", 11},
        // A size that is no number reads as 0, as the spin edit reads it.
        {"[Settings]\nFontSize=big\n[DeviceHeightWidth]\nA=abc*300\n", false, 0, 300, "", 0},
    };
    // Line spacing only from a profile that names it.
    {
        // This profile names LineSpacing, unlike every entry in cases, which is why each loop run
        // expects the starting 7.
        TConvertSettings s = mine;
        ApplyProfileFields(LoadProfile(TIniFile::Parse(
                               "[Settings]\nLineSpacing=12\n[DeviceHeightWidth]\nA=1*2\n")),
                           s);
        EXPECT_EQ(s.LineSpacing, 12);
    }
    for (const Case& c : cases) {
        TConvertSettings s = mine;
        // In the second case, the single preset "Only=" has an empty value: both sides of the
        // split are empty and read as 0. In the third, deviceIndex=5 has only one preset to point
        // at, so FontName=X is never reached and Mine stays.
        ApplyProfileFields(LoadProfile(TIniFile::Parse(c.profile)), s);
        EXPECT_EQ(s.English, c.english) << c.profile;
        EXPECT_EQ(s.PageHeight, c.height) << c.profile;
        EXPECT_EQ(s.PageWidth, c.width) << c.profile;
        EXPECT_EQ(s.FontName, c.font) << c.profile;
        // In the fourth case, FontSize=big does not fail the load as a bad boolean or index would.
        // It becomes 0, as "abc" does for the height, while 300 is kept as the width.
        EXPECT_EQ(s.FontSize, c.size) << c.profile;
        EXPECT_EQ(s.InputFile, "in.txt");
        EXPECT_EQ(s.OutputFile, "out.pdf");
        EXPECT_EQ(s.Author, "someone");
        EXPECT_EQ(s.Title, "a title");
        EXPECT_EQ(s.LineSpacing, 7);
    }
    // A preset the profile lacks is the window's default page.
    const TConvertSettings window;
    // The fallback size is the same as the defaults of TConvertSettings, the 800 by 600 seen
    // above.
    EXPECT_EQ(PresetSize(TIniFile::Parse(kFullProfile), "Nowhere"),
              (TPresetSize{std::to_string(window.PageHeight), std::to_string(window.PageWidth)}));
}

TEST(ProfileLoad, ConvertsLikeTheFramework) {
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"0", true, 0},
                {"  42", true, 42},
                {"-7", true, -7},
                {"+7", true, 7},
                {"$1F", true, 31},
                {"0x10", true, 16},
                {"2147483647", true, 2147483647},
                {"-2147483648", true, -2147483647 - 1},
                {"2147483648", false, 0},
                {"42 ", false, 0},
                {"", false, 0},
                {"-", false, 0},
                {"$", false, 0},
                {"1e3", false, 0}};
    for (const auto& c : ints) {
        // The value -99 is one no case yields. v is checked only when parsing succeeds, since a
        // failed parse promises nothing about it.
        int v = -99;
        // Leading spaces are allowed but trailing ones are not ("42 "). '$' and "0x" mark hex
        // ("$1F" is 31). The range is 32-bit signed, so 2147483648 fails. Exponents are rejected.
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    struct BoolCase {
        const char* text;
        bool ok;
        bool value;
    } bools[] = {{"0", true, false},     {"1", true, true},    {"-2.5", true, true},
                 {"0.000", true, false}, {" 0 ", true, false}, {"1e-3", true, true},
                 {".5", true, true},     {"TRUE", true, true}, {"false", true, false},
                 {"yes", false, false},  {"1e", false, false}, {"True ", false, false}};
    for (const auto& c : bools) {
        // v starts as the opposite of the expected result, so an untouched v is caught.
        bool v = !c.value;
        // Any number reads as a boolean, with zero false and anything else true, including
        // fractions and exponents ("1e-3", ".5"). Spaces around a number are allowed, but not
        // around a word ("True ").
        EXPECT_EQ(TryStrToBool(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Text that is not an integer gives 0 rather than an error.
    EXPECT_EQ(SpinEditValue("800"), 800);
    EXPECT_EQ(SpinEditValue(""), 0);
    EXPECT_EQ(SpinEditValue("abc"), 0);
}

TEST(IniReader, FollowsTheWindowsReaderRules) {
    TIniFile ini = TIniFile::Parse(
        "; comment\n"
        "[settings]\n"
        "Alpha=1\n"
        "  FONTSIZE = 20  \n"  // indented: a key, not a continuation of Alpha
        "fontsize=99\n"        // the first of two keys wins
        "=nameless\n"
        "Quoted=\"  spaced  \"\n"
        "Single='x'\n"
        "Half=\"x\n"
        "Empty=\n"
        "noequals\n"
        "[Other]\n"
        "K=1\n"
        "[Settings]\n"
        "Late=1\n"  // a second section of a name is never read
        "[Dup]\nA=1\n[Dup]\nB=2\n");
    // Section and key names match without regard to case. Spaces around the key and the value are
    // trimmed. Of FONTSIZE and fontsize, the first one read wins.
    EXPECT_EQ(ini.ReadString("Settings", "FontSize", "d"), "20");
    // A value wrapped in matching quotes loses them, and the spaces inside are kept. Single quotes
    // count too.
    EXPECT_EQ(ini.ReadString("SETTINGS", "quoted", "d"), "  spaced  ");
    EXPECT_EQ(ini.ReadString("Settings", "Single", "d"), "x");
    // A lone opening quote is kept as part of the value.
    EXPECT_EQ(ini.ReadString("Settings", "Half", "d"), "\"x");
    EXPECT_EQ(ini.ReadString("Settings", "Empty", "d"), "");
    // A line without '=' defines no key, so the default comes back.
    EXPECT_EQ(ini.ReadString("Settings", "noequals", "d"), "d");
    EXPECT_EQ(ini.ReadString("Settings", "Late", "d"), "d");
    EXPECT_EQ(ini.ReadString("Other", "K", "d"), "1");
    EXPECT_EQ(ini.ReadString("Missing", "K", "d"), "d");
    // Keys come back in file order, and both case spellings of fontsize are listed. The nameless
    // "=nameless", the line "noequals", and Late from the repeated section are left out.
    EXPECT_EQ(ini.ReadSection("settings"),
              (std::vector<std::string>{"Alpha", "FONTSIZE", "fontsize", "Quoted", "Single", "Half",
                                        "Empty"}));
    EXPECT_EQ(ini.ReadString("Settings", "Alpha", "d"), "1");
    EXPECT_EQ(ini.ReadSection("Dup"), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(ini.ReadSection("Missing").empty());
}

TEST(IniReader, ReadsTheEncodingsProfilesComeIn) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", "[Settings]\r\nFontName=宋体\r\n"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF[Settings]\r\nFontName=宋体\r\n"},
        {"code page 936", "[Settings]\r\nFontName=\xCB\xCE\xCC\xE5\r\n"},
        {"UTF-16LE", Utf16Le(u"[Settings]\r\nFontName=宋体\r\n")},
    };
    // Each encoding must come out as the same UTF-8 text. The 936 bytes go through a conversion,
    // not a plain copy.
    for (const auto& c : cases)
        EXPECT_EQ(TIniFile::Parse(c.bytes).ReadString("Settings", "FontName", "d"), "宋体")
            << c.name;
}

// A line longer than the parser's buffer is cut on a character boundary; its rest must not
// turn into a key of its own or into part of the next line.
TEST(IniReader, CutsOverlongLinesWithoutSpillingIntoTheNext) {
    // One byte followed by 100 three-byte characters makes 301 bytes. The lead byte shifts the
    // character boundaries, so a cut by byte count alone would fall mid-character.
    std::string longValue = "a";  // puts the cut inside a three-byte character
    for (int i = 0; i < 100; ++i) longValue += "说";
    // The "=x" after the long value is the tail that must not become a key or leak into Help2.
    TIniFile ini = TIniFile::Parse("[Help]\nHelp1=" + longValue + "=x\nHelp2=two\n");
    std::string help1 = ini.ReadString("Help", "Help1", "d");
    // After the one-byte "a" only whole characters remain, so the length minus one is a multiple
    // of 3.
    EXPECT_EQ((help1.size() - 1) % 3, 0u);
    // The 6 is the length of "Help1=". The cut line fits in kMaxLine and is short of it by less
    // than one three-byte character.
    EXPECT_LE(help1.size() + 6, TIniFile::kMaxLine);
    EXPECT_GT(help1.size() + 6, TIniFile::kMaxLine - 3);
    EXPECT_EQ(help1, longValue.substr(0, help1.size()));
    // The tail holding "=x" did not become a key, and Help2 is still read as its own line.
    EXPECT_EQ(ini.ReadSection("Help"), (std::vector<std::string>{"Help1", "Help2"}));
    EXPECT_EQ(ini.ReadString("Help", "Help2", "d"), "two");
}

TEST(ProfileFolder, ListsProfilesAndSelectsDefault) {
    fs::path setting = TempDir("profiles-list") / "setting";
    fs::create_directories(setting / "sub");
    fs::create_directories(setting / ".hidden");
    for (const char* name :
         {"z.ini", "default.ini", "a.INI", "notes.txt", "sub/x.ini", ".hidden/y.ini", "Phone.ini",
          "m.ini", "B.ini", "k.ini", "c.ini", "sub/b.ini"})
        WriteFile(setting / name, "[Settings]\nOutputDir=from-file\n");
    std::vector<std::string> names = ListProfiles(setting);
    // Top-level names are sorted without regard to case and lose ".ini". Files in subfolders
    // follow, sorted and keeping ".ini". notes.txt and .hidden/y.ini do not appear.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "c", "default", "k", "m", "Phone", "z",
                                               "b.ini", "x.ini"}));
    // "default" is at index 3 of this list.
    EXPECT_EQ(DefaultProfileIndex(names), 3);

    // A name that differs only in case finds its file.
    EXPECT_EQ(OpenProfile(setting, "a").ReadString("Settings", "OutputDir", "d"), "from-file");
    // The subfolder quirk: "x.ini" is looked for as setting/x.ini.ini and loads as defaults.
    TProfileFields sub = LoadProfile(OpenProfile(setting, "x.ini"));
    // The file is not found, so LoadProfile gives its defaults, with OutputDir "ebook".
    EXPECT_EQ(sub.Settings.OutputDir, "ebook");
    EXPECT_TRUE(sub.Has("OutputDir"));

    fs::remove(setting / "default.ini");
    // Without default.ini there is no default profile, and the index is -1.
    EXPECT_EQ(DefaultProfileIndex(ListProfiles(setting)), -1);
}

TEST(ProfileFolder, MissingProfileGivesDefaultsUntilThePresetIndex) {
    fs::path setting = TempDir("profiles-missing");
    // An empty name and an unknown name both resolve to a file that does not exist.
    for (const char* name : {"", "nothere"}) {
        TProfileFields f = LoadProfile(OpenProfile(setting, name));
        EXPECT_TRUE(f.Has("OutputDir") && f.Has("English")) << name;
        EXPECT_EQ(f.Settings.OutputDir, "ebook") << name;
        EXPECT_EQ(f.Settings.English, false) << name;
        // With no preset section the list is empty, so DeviceIndex 0 is out of bounds. Loading
        // stops there, leaving FontName and the rest unset.
        EXPECT_EQ(f.Presets, std::vector<std::string>{}) << name;
        EXPECT_EQ(f.DeviceIndex, 0) << name;
        EXPECT_EQ(f.Error, "List index out of bounds (0)") << name;
        EXPECT_FALSE(f.Has("FontName")) << name;
    }
    TIniFile none = OpenProfile(setting, "nothere");
    // The ".ini" extension is added to the name in the setting folder even when no such file
    // exists.
    EXPECT_EQ(none.FileName(), setting / "nothere.ini");
    EXPECT_EQ(PresetSize(none, "any"), (TPresetSize{"800", "600"}));
}

// Every profile we ship loads completely, names its five help lines and sizes that convert.
TEST(ShippedProfiles, LoadCompletely) {
    // FOLIMER_SOURCE_DIR is defined by the build and points at the source tree, where the shipped
    // profiles live.
    fs::path setting = fs::path(FOLIMER_SOURCE_DIR) / "setting";
    std::vector<std::string> names = ListProfiles(setting);
    ASSERT_GE(DefaultProfileIndex(names), 0);
    ASSERT_GE(names.size(), 4u);
    for (const auto& name : names) {
        TIniFile ini = OpenProfile(setting, name);
        TProfileFields f = LoadProfile(ini);
        // ASSERT ends the test at the first profile that fails, before Presets is dereferenced
        // below.
        ASSERT_EQ(f.Error, "") << name;
        EXPECT_GE(f.Presets->size(), 2u) << name;
        for (const auto& preset : *f.Presets) {
            TPresetSize size = PresetSize(ini, preset);
            int h = 0, w = 0;
            // Both sides of every preset must parse as strict integers and be positive, not merely
            // produce a nonzero spin-edit value.
            EXPECT_TRUE(TryStrToInt(size.Height, h) && TryStrToInt(size.Width, w) && h > 0 && w > 0)
                << name << ": " << preset;
        }
        for (int i = 1; i <= 5; ++i)
            EXPECT_NE(ini.ReadString("Help", "Help" + std::to_string(i), ""), "")
                << name << " Help" << i;
        int fontSize = 0;
        EXPECT_TRUE(TryStrToInt(ini.ReadString("Settings", "FontSize", ""), fontSize) &&
                    fontSize > 0)
            << name;
    }
}

// The fuzzer's findings stay fixed: every profile of the corpus is read without a crash.
TEST(ProfileFuzzSeeds, Replay) {
    fs::path corpus = fs::path(FOLIMER_SOURCE_DIR) / "fuzz" / "corpus" / "profile";
    int files = 0;
    // Every file found is parsed and loaded. Only the absence of a crash is checked, so the loaded
    // fields go unused.
    for (const auto& f : SearchFiles(corpus, "", true)) {
        TIniFile ini = TIniFile::Parse(testutil::ReadFile(f.Path));
        TProfileFields fields = LoadProfile(ini);
        // Splitting each preset goes through values that LoadProfile alone reads only at
        // DeviceIndex.
        for (const auto& preset : ini.ReadSection("DeviceHeightWidth")) PresetSize(ini, preset);
        ++files;
    }
    // This check makes a wrong or empty corpus path fail instead of passing with nothing read.
    EXPECT_GT(files, 0);
}
