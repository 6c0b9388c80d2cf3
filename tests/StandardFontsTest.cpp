#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "PDFStandardFonts.h"

namespace {

enum : int {
    kHelvetica = 0,
    kHelveticaBold = 1,
    kHelveticaOblique = 2,
    kHelveticaBoldOblique = 3,
    kTimesRoman = 4,
    kTimesBold = 5,
    kTimesItalic = 6,
    kTimesBoldItalic = 7,
    kCourier = 8,
    kCourierBoldOblique = 11,
    kSymbol = 12,
    kZapfDingbats = 13,
};

struct WidthCase {
    int font;
    int code;
    uint16_t width;
};

// Widths from Adobe's published metrics of the core fonts, so a stand-in metric file that
// drifts from them, or a row built from the wrong face, shows up here.
constexpr WidthCase kAdobeWidths[] = {
    {kHelvetica, ' ', 278},       {kHelvetica, 'A', 667},     {kHelvetica, 'a', 556},
    {kHelveticaBold, 'a', 556},   {kHelveticaBold, 'b', 611}, {kTimesRoman, 'A', 722},
    {kTimesRoman, 'a', 444},      {kTimesBold, 'a', 500},     {kTimesItalic, 'A', 611},
    {kTimesBoldItalic, 'A', 667}, {kSymbol, 97, 631},         {kZapfDingbats, 33, 974},
    {kHelvetica, 149, 350},       {kHelvetica, 160, 278},     {kHelvetica, 173, 333},
};

// Entries that differ from a plain lookup of the glyph that a code selects.
constexpr WidthCase kFixedEntries[] = {
    {kHelvetica, 0, 278},
    {kHelveticaBoldOblique, 0, 278},
    {kTimesRoman, 0, 250},
    {kTimesBoldItalic, 0, 250},
    {kCourier, 0, 600},
    {kCourierBoldOblique, 0, 600},
    {kSymbol, 0, 250},
    {kZapfDingbats, 0, 250},
    {kHelvetica, 128, 558},
    {kHelveticaBold, 128, 558},
    {kTimesRoman, 128, 500},
    {kTimesBoldItalic, 128, 500},
    {kCourier, 128, 600},
    {kCourierBoldOblique, 128, 600},
    // Codes with no glyph in the built-in encodings; URW's Symbol has an Apple logo at 128
    // that Adobe's does not encode.
    {kSymbol, 127, 0},
    {kSymbol, 128, 0},
    {kSymbol, 159, 0},
    {kSymbol, 240, 0},
    {kSymbol, 255, 0},
    {kZapfDingbats, 127, 0},
    {kZapfDingbats, 142, 0},
    {kZapfDingbats, 160, 0},
    {kZapfDingbats, 240, 0},
    {kZapfDingbats, 255, 0},
};

constexpr int kWinAnsiUnassigned[] = {127, 129, 141, 143, 144, 157};

TEST(StandardFonts, WidthsOfTellingGlyphs) {
    for (const auto& c : kAdobeWidths) {
        EXPECT_EQ(StandardWidths[c.font][c.code], c.width)
            << StandardFontNames[c.font] << " code " << c.code;
    }
}

TEST(StandardFonts, FixedEntries) {
    for (const auto& c : kFixedEntries) {
        EXPECT_EQ(StandardWidths[c.font][c.code], c.width)
            << StandardFontNames[c.font] << " code " << c.code;
    }
}

TEST(StandardFonts, ControlCodesHaveNoWidth) {
    for (int font = 0; font < 14; ++font) {
        for (int code = 1; code < 32; ++code) {
            EXPECT_EQ(StandardWidths[font][code], 0) << StandardFontNames[font] << " " << code;
        }
    }
}

TEST(StandardFonts, UnassignedWinAnsiCodesShowTheBullet) {
    for (int font = kHelvetica; font <= kCourierBoldOblique; ++font) {
        const uint16_t bullet = font >= kCourier ? 600 : 350;
        for (int code : kWinAnsiUnassigned) {
            EXPECT_EQ(StandardWidths[font][code], bullet) << StandardFontNames[font] << " " << code;
        }
    }
}

TEST(StandardFonts, CourierIsMonospacedFromTheSpaceOn) {
    for (int font = kCourier; font <= kCourierBoldOblique; ++font) {
        const auto* row = StandardWidths[font];
        EXPECT_TRUE(std::all_of(row + 32, row + 256, [](uint16_t w) { return w == 600; }))
            << StandardFontNames[font];
    }
}

TEST(StandardFonts, ObliqueHelveticaSharesTheUprightMetrics) {
    EXPECT_TRUE(std::equal(std::begin(StandardWidths[kHelvetica]),
                           std::end(StandardWidths[kHelvetica]),
                           std::begin(StandardWidths[kHelveticaOblique])));
    EXPECT_TRUE(std::equal(std::begin(StandardWidths[kHelveticaBold]),
                           std::end(StandardWidths[kHelveticaBold]),
                           std::begin(StandardWidths[kHelveticaBoldOblique])));
}

TEST(StandardFonts, NamesAndAscentsFollowTheIndex) {
    EXPECT_EQ(std::string_view(StandardFontNames[kHelvetica]), "Helvetica");
    EXPECT_EQ(std::string_view(StandardFontNames[kTimesBoldItalic]), "Times-BoldItalic");
    EXPECT_EQ(std::string_view(StandardFontNames[kCourierBoldOblique]), "Courier-BoldOblique");
    EXPECT_EQ(std::string_view(StandardFontNames[kZapfDingbats]), "ZapfDingbats");
    EXPECT_EQ(StandardAscents[kHelvetica], 728);
    EXPECT_EQ(StandardAscents[kTimesBold], 633);
    EXPECT_EQ(StandardAscents[10], 694);  // Courier-Oblique, the one Courier value apart
    EXPECT_EQ(StandardAscents[kSymbol], 1000);
}

}  // namespace
