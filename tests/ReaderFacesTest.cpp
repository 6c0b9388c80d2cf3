// Faces as a reader expects them: an English book in a Latin serif face, characters the
// face lacks from a face that looks like it, the Windows names readers know, and the font
// list with Chinese names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "TestUtil.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

namespace fs = std::filesystem;
using platform::FaceLook;

namespace {

// The fonts of a PDF as pdffonts names them, in its order.
std::vector<std::string> FontNames(const fs::path& pdf) {
    std::istringstream lines(testutil::Run({"pdffonts", pdf.string()}).out);
    std::vector<std::string> names;
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n)
        if (n >= 2 && line.size() > 37)
            names.push_back(line.substr(0, line.find_last_not_of(' ', 36) + 1));
    return names;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
    return all;
}

// Converts text (UTF-8) with the settings and gives the fonts of the PDF.
std::vector<std::string> ConvertedFonts(const std::string& name, const std::string& text,
                                        TConvertSettings s) {
    const fs::path dir = testutil::TempDir("reader-faces");
    s.InputFile = (dir / (name + ".txt")).string();
    s.OutputFile = (dir / (name + ".pdf")).string();
    testutil::WriteFile(s.InputFile, "\xEF\xBB\xBF" + text);
    const TConvertOutcome r = RunConversion(s);
    EXPECT_TRUE(r.Ok) << r.Message;
    return FontNames(s.OutputFile);
}

TEST(ReaderFaces, EnglishBookWithoutAFaceIsSetInLiberationSerif) {
    struct Case {
        bool english;
        std::string font;  // as the user or profile names it; "" for none
        std::string expected;
    } cases[] = {
        {true, "", "Liberation Serif"},
        // A profile's face is the profile's choice (EnglishBook names Times New Roman).
        {true, "Times New Roman", "Liberation Serif"},
        {true, "宋体", "AR PL UMing CN"},
        {true, "DejaVu Sans", "DejaVu Sans"},
        {false, "", "AR PL UMing CN"},
    };
    for (const Case& c : cases) {
        TConvertSettings s;
        s.English = c.english;
        s.FontName = c.font;
        const std::vector<std::string> fonts =
            ConvertedFonts("face", "It is a truth universally acknowledged.\r\n", s);
        ASSERT_FALSE(fonts.empty()) << c.font;
        EXPECT_EQ(fonts.front(), c.expected) << "font \"" << c.font << "\": " << Joined(fonts);
    }
    TConvertSettings en;
    en.English = true;
    EXPECT_EQ(BookFace(en), "Liberation Serif");
    EXPECT_EQ(BookFace(TConvertSettings{}), "宋体");
}

TEST(ReaderFaces, LooksAreReadFromFamilyNames) {
    struct Case {
        const char* family;
        FaceLook look;
    } cases[] = {
        {"宋体", FaceLook::Serif},
        {"AR PL UMing CN", FaceLook::Serif},
        {"Noto Serif CJK SC", FaceLook::Serif},
        {"HanaMinA", FaceLook::Serif},
        {"Liberation Serif", FaceLook::Serif},
        {"楷体", FaceLook::Kai},
        {"AR PL UKai CN", FaceLook::Kai},
        {"LXGW WenKai", FaceLook::Kai},
        {"黑体", FaceLook::Sans},
        {"WenQuanYi Zen Hei", FaceLook::Sans},
        {"Noto Sans CJK SC", FaceLook::Sans},
        {"Microsoft Sans Serif", FaceLook::Sans},
        // By the family the name resolves to.
        {"Times New Roman", FaceLook::Serif},
        {"Microsoft YaHei", FaceLook::Sans},
        {"Liberation Mono", FaceLook::Other},
        {"No Such Face", FaceLook::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::FaceLookOf(c.family), c.look) << c.family;
}

// A character the book's face lacks comes from a face of the same look: 匄 (U+5304) is not
// in AR PL UMing but is in the Ming face HanaMinA as well as in Kai and Hei faces; 刏
// (U+520F) is not in AR PL UKai but is in LXGW WenKai; 鿄 (U+9FC4) is not in WenQuanYi
// Micro Hei (黑体) but is in WenQuanYi Zen Hei. And it comes from a face that has
// it: the fallback is never the book's own face.
TEST(ReaderFaces, MissingCharactersComeFromAFaceOfTheSameLook) {
    struct Case {
        const char* font;
        const char* text;
        FaceLook look;
    } cases[] = {
        {"宋体", "天下大势匄。\r\n", FaceLook::Serif},
        {"AR PL UMing CN", "天下匄刏\r\n", FaceLook::Serif},
        {"楷体", "天下刏。\r\n", FaceLook::Kai},
        {"黑体", "天下鿄。\r\n", FaceLook::Sans},
    };
    for (const Case& c : cases) {
        TConvertSettings s;
        s.FontName = c.font;
        const std::vector<std::string> fonts = ConvertedFonts("fallback", c.text, s);
        ASSERT_GE(fonts.size(), 2u) << c.font << ": " << Joined(fonts);
        const std::string main = fonts.front();
        size_t others = 0;
        for (const std::string& f : fonts) {
            if (f == main) continue;
            ++others;
            EXPECT_EQ(platform::FaceLookOf(f), c.look) << c.font << ": " << Joined(fonts);
        }
        EXPECT_GE(others, 1u) << c.font << ": " << Joined(fonts);
    }
}

// The Windows names readers know lead to the installed faces of that design: by the table
// to the family, and the face chosen is that family wherever the system can draw it (else
// a face of its look stands in).
TEST(ReaderFaces, WindowsNamesChooseTheInstalledFaces) {
    struct Case {
        const char* name;
        const char* family;
    } cases[] = {
        {"思源宋体", "Noto Serif CJK SC"},
        {"Source Han Serif", "Noto Serif CJK SC"},
        {"Source Han Serif SC", "Noto Serif CJK SC"},
        {"思源黑体", "Noto Sans CJK SC"},
        {"Source Han Sans", "Noto Sans CJK SC"},
        {"霞鹜文楷 GB", "LXGW WenKai"},
        {"LXGW WenKai Screen", "LXGW WenKai"},
    };
    const std::string installed = testutil::Run({"fc-list", ":", "family"}).out;
    for (const Case& c : cases) {
        EXPECT_EQ(platform::FontSubstitute(c.name), c.family) << c.name;
        EXPECT_NE(installed.find(c.family), std::string::npos) << c.family << " is not installed";
        // What the family itself chooses: the family where its faces can be drawn, else
        // the face the table lets stand in for it.
        const auto own = platform::SelectFace(c.family, 0);
        const auto face = platform::SelectFace(c.name, 0);
        ASSERT_TRUE(own && face) << c.name;
        EXPECT_EQ(face->Family, own->Family) << c.name;
        EXPECT_EQ(platform::FaceLookOf(face->Family), platform::FaceLookOf(c.family)) << c.name;
    }
    // LXGW WenKai has glyf outlines: a variant's name draws and embeds in it.
    TConvertSettings s;
    s.FontName = "霞鹜文楷 GB";
    const std::vector<std::string> fonts = ConvertedFonts("wenkai", "落霞与孤鹜齐飞\r\n", s);
    ASSERT_FALSE(fonts.empty());
    EXPECT_EQ(fonts.front(), "LXGW WenKai") << Joined(fonts);
}

// The font list offers each drawable family once, with its Chinese name where fontconfig
// knows one.
TEST(ReaderFaces, FontListShowsChineseNames) {
    const std::vector<platform::ListedFamily> list = platform::ListedFamilies();
    auto find = [&](const std::string& family) {
        return std::find_if(list.begin(), list.end(),
                            [&](const platform::ListedFamily& f) { return f.Family == family; });
    };
    struct Case {
        const char* family;
        const char* shown;
    } cases[] = {
        {"LXGW WenKai", "霞鹜文楷"},
        {"WenQuanYi Zen Hei", "文泉驿正黑"},
        {"WenQuanYi Micro Hei", "文泉驿微米黑"},
        {"AR PL UMing CN", "AR PL UMing CN"},  // fontconfig knows no Chinese name for it
        {"Liberation Serif", "Liberation Serif"},
    };
    for (const Case& c : cases) {
        auto it = find(c.family);
        ASSERT_NE(it, list.end()) << c.family;
        EXPECT_EQ(it->Shown, c.shown) << c.family;
        EXPECT_EQ(
            std::count_if(list.begin(), list.end(),
                          [&](const platform::ListedFamily& f) { return f.Family == it->Family; }),
            1);
        // The name shown chooses the family.
        const auto face = platform::SelectFace(it->Shown, 0);
        ASSERT_TRUE(face) << it->Shown;
    }
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return platform::AsciiLower(a.Family) < platform::AsciiLower(b.Family);
    }));
}

}  // namespace
