// Measuring text in the font selected on the device context: the logical font's height
// picks the size (negative: the em height, positive: the cell height, as the system reads
// it), and the face's metrics at a 1000-unit em are scaled to it.
#include <cmath>
#include <cstdlib>

#include "metafile/dc/DeviceContext.h"
#include "platform/CodePages.h"
#include "platform/Fonts.h"

namespace platform {

namespace {

// A logical font of height 0 asks for the system's default size.
constexpr int32_t kDefaultCellHeight = 16;

struct MeasuredFace {
    std::string name;
    uint8_t style = 0;
    TextMetrics tm;
    double em = 0;  // em height in logical units
};

bool Measure(const LogFontW& lf, MeasuredFace& face) {
    face.style =
        static_cast<uint8_t>((lf.lfWeight >= 600 ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0));
    OutlineMetrics om;
    face.name = WideToMultiByte(65001, lf.lfFaceName);
    if (!GetFontMetrics(face.name, face.style, face.tm, om)) {
        face.name = "Arial";
        if (!GetFontMetrics(face.name, face.style, face.tm, om)) return false;
    }
    const int32_t cell = face.tm.Ascent + face.tm.Descent;
    if (cell <= 0) return false;
    // |INT32_MIN| does not fit in 32 bits: measure in 64.
    if (lf.lfHeight < 0)
        face.em = std::fabs(double(lf.lfHeight));
    else
        face.em = double(lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight) * 1000 / cell;
    return true;
}

// The average width of Latin text: the lower-case letters and the space weighted by how
// often they occur, as the font format's first versions defined xAvgCharWidth. Faces that
// stand in for others keep their widths but count the average anew over all their glyphs,
// so the face's own field would not say what a logical font's width was measured by.
double AverageCharWidth(const int32_t widths[256]) {
    static constexpr int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                         56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    double sum = 166.0 * widths[' '];
    for (int i = 0; i < 26; ++i) sum += kWeights[i] * double(widths['a' + i]);
    return sum / 1000;
}

int32_t Scaled(double units, double em) {
    const double v = std::round(units * em / 1000);
    return v > 2147483647.0 ? 2147483647 : static_cast<int32_t>(v);
}

}  // namespace

bool DeviceContext::GetTextMetrics(FontTextMetrics& tm) const {
    MeasuredFace face;
    if (!Measure(state_.font, face)) return false;
    tm.tmAscent = Scaled(face.tm.Ascent, face.em);
    tm.tmDescent = Scaled(face.tm.Descent, face.em);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmHeight - Scaled(1000, face.em);
    int32_t widths[256];
    if (GetAnsiWidths(face.name, face.style, widths))
        tm.tmAveCharWidth = Scaled(AverageCharWidth(widths), face.em);
    return true;
}

bool DeviceContext::GetTextExtent(std::string_view text, int32_t& width) const {
    MeasuredFace face;
    int32_t widths[256];
    if (!Measure(state_.font, face) || !GetAnsiWidths(face.name, face.style, widths)) return false;
    int64_t units = 0;
    for (char c : text) units += widths[static_cast<uint8_t>(c)];
    width = Scaled(double(units), face.em);
    return true;
}

}  // namespace platform
