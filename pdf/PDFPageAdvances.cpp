// Text placed by a given advance per character, and text given as glyph indices: what a
// recorded drawing replays, where every character's position is already known.
#include <algorithm>
#include <cmath>

#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/CharacterPlacement.h"
#include "platform/CodePages.h"
#include "platform/Text.h"

// The characters (or glyphs) of one text, as the grouping below walks them.
struct TPDFPage::TAdvanceRun {
    virtual ~TAdvanceRun() = default;
    // The font that shows item i (null: the single-byte variant) and the number of
    // entries of the text and of its advances that the item takes.
    struct TClass {
        TPDFFont* Font;
        int Entries;
    };
    virtual TClass ClassOf(int i) = 0;
    virtual void Select(TPDFFont* font) = 0;
    // Appends item i to the run of the font now selected; returns its advance in 1/1000 em.
    virtual int Take(int i, std::string& run) = 0;
};

namespace {

bool Decorated(TFontStyles style) { return (style & (fsUnderline | fsStrikeOut)) != 0; }

// The spacing that spreads a group's difference over its k characters, as the stream will
// hold it: a difference that rounds away is no reason for a Tc line.
double Spread(double given, double natural, int k) {
    return std::round((given - natural) / k * 10000.0) / 10000.0;
}

// An advance beyond this many ems leaves any page, and numbers above 32767 are more than
// some readers take.
constexpr double kMaxAdvance = 32767;

double Sum(std::span<const double> values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
}

}  // namespace

std::vector<double> TPDFPage::TextAdvances(std::span<const float> widths, size_t count) const {
    // Fewer widths than characters is no description of the text; reading on would go past
    // the caller's array.
    if (widths.size() < count) return {};
    std::vector<double> advances(count);
    for (size_t i = 0; i < count; ++i) {
        const double a = widths[i] / UnitFactor / FontSize;
        advances[i] = std::isfinite(a) ? std::clamp(a, -kMaxAdvance, kMaxAdvance) : 0;
    }
    return advances;
}

// ---------------------------------------------------------------------------------------
// Device units

void TPDFPage::TextOutWithAdvances(double x, double y, double angle, std::string_view text,
                                   std::span<const float> widths) {
    if (text.empty()) return;
    const std::vector<double> advances = TextAdvances(widths, text.size());
    if (advances.empty()) {
        TextOut(x, y, angle, text);
        return;
    }
    const TPDFPoint o = TextOrigin(x, y, angle);
    SetTextPosition(o.x, o.y, angle);
    WriteTextWithAdvances(text, advances);
    if (angle == 0 && Document->AutoCreateURL() && !IsFormPage)
        CreateTextLinks(x, y, text, widths.first(text.size()));
}

void TPDFPage::WideTextOutWithAdvances(double x, double y, double angle, const char16_t* text,
                                       int count, std::span<const float> widths) {
    if (count <= 0 || !text) return;
    const std::vector<double> advances = TextAdvances(widths, size_t(count));
    if (advances.empty()) {
        WideTextOut(x, y, angle, text, count);
        return;
    }
    const TPDFPoint o = TextOrigin(x, y, angle);
    SetTextPosition(o.x, o.y, angle);
    WriteWideTextWithAdvances(text, count, advances);
    if (angle == 0 && Document->AutoCreateURL() && !IsFormPage)
        CreateWideTextLinks(x, y, text, count, widths.first(size_t(count)));
}

void TPDFPage::GlyphTextOut(double x, double y, double angle, const uint16_t* glyphs, int count,
                            std::span<const float> widths) {
    if (count <= 0 || !glyphs) return;
    const std::vector<double> advances = TextAdvances(widths, size_t(count));
    const TPDFPoint o = TextOrigin(x, y, angle);
    SetTextPosition(o.x, o.y, angle);
    WriteGlyphs(glyphs, count, advances);
}

TPDFPage::TShapedText TPDFPage::ShapeWideText(const char16_t* text, int count) {
    TShapedText shaped;
    if (count <= 0 || !text) return shaped;
    TPDFFont* font = LookupFont(1);
    if (font->Standard || !font->UnicodeData) return shaped;
    const std::vector<platform::PlacedGlyph> placed =
        platform::PlaceCharacters(font->FaceName, static_cast<uint8_t>(font->Style),
                                  std::u16string_view(text, size_t(count)));
    const double scale = FontSize / 1000.0 * horizontalScaling_ / 100.0 * UnitFactor;
    for (const platform::PlacedGlyph& g : placed) {
        shaped.glyphs.push_back(g.Glyph);
        shaped.widths.push_back(static_cast<float>(g.Advance * scale));
        shaped.clusters.push_back(g.Cluster);
    }
    return shaped;
}

// ---------------------------------------------------------------------------------------
// Text space

void TPDFPage::WriteTextWithAdvances(std::string_view text, std::span<const double> advances) {
    if (text.empty()) return;
    procSetText_ = true;
    SetHorizontalScaling(100);
    SetWordSpacing(0);
    SetCharacterSpacing(0);
    if (fontCharset_ != 0) {
        // The advances are given per byte; a character of two bytes takes the sum of both,
        // whichever of them the caller put its advance on.
        std::vector<uint8_t> unitBytes;
        const std::u16string wide =
            platform::MultiByteToWideByChar(CharsetToCodePage(fontCharset_), text, unitBytes);
        if (wide.empty()) throw TPDFException("Cannot convert text to unicode");
        std::vector<double> unitAdvances(wide.size());
        size_t byte = 0;
        for (size_t u = 0; u < wide.size(); ++u)
            for (int n = 0; n < unitBytes[u] && byte < advances.size(); ++n)
                unitAdvances[u] += advances[byte++];
        WriteWideTextWithAdvances(wide.data(), int(wide.size()), unitAdvances);
        return;
    }
    SelectFont(false);
    std::string s(text);
    if (!currentFont_->Standard)
        for (char& c : s)
            if (static_cast<uint8_t>(c) == 160) c = ' ';
    // Td moves the line origin, not the point where the glyph ended, so every character
    // lands at the sum of the advances before it whatever the font's own widths are.
    for (size_t i = 0; i < s.size(); ++i)
        content_.Append(OperatorLine("Tj", {currentFont_->ShowBytes(s.substr(i, 1))}) + " " +
                        OperatorLine("Td", {advances[i], 0}));
    if (Decorated(fontStyle_)) DrawTextDecoration(Sum(advances.first(s.size())) * FontSize);
}

// Characters are shown in groups, one Tj each, as long as the font's advance of each stays
// within 0.1 of the given one; the group's small differences are spread over its
// characters by one Tc. A character that differs more closes its group as its last member,
// and a Td to the sum of the group's given advances starts the next.
void TPDFPage::WriteAdvanceGroups(TAdvanceRun& items, int count, std::span<const double> advances) {
    std::string run;
    int i = 0;
    TPDFFont* selected = nullptr;
    while (i < count) {
        TPDFFont* font = items.ClassOf(i).Font;
        // Between groups of one font only Tc and Td lines are written, so its Tf stands; a
        // fallback face would otherwise be selected again for every group.
        if (i == 0 || font != selected) items.Select(font);
        selected = font;
        double natural = 0, given = 0;
        int k = 0;
        bool closed = false;
        run.clear();
        while (i < count) {
            const TAdvanceRun::TClass c = items.ClassOf(i);
            if (c.Font != font) break;
            double w = items.Take(i, run) / 1000.0;
            if (horizontalScaling_ != 100) w = w * horizontalScaling_ / 100.0;
            double a = 0;
            for (int j = i; j < i + c.Entries && j < count; ++j) a += advances[size_t(j)];
            i += c.Entries;
            if (std::fabs(w - a) <= 0.1) {
                natural += w;
                given += a;
                ++k;
                continue;
            }
            if (k > 0) SetCharacterSpacingPdf(Spread(given, natural, k));
            given += a;
            closed = true;
            break;
        }
        if (!closed && k > 0) SetCharacterSpacingPdf(Spread(given, natural, k));
        // Written also when no character matched its advance: a lone character whose
        // advance differs is still part of the text.
        ShowRun(run);
        if (i < count) Op("Td", {given, 0});
    }
}

void TPDFPage::WriteWideTextWithAdvances(const char16_t* text, int count,
                                         std::span<const double> advances) {
    if (count <= 0) return;
    SetWordSpacing(0);
    std::u16string s(text, size_t(count));
    for (char16_t& c : s)
        if (c == 0x00A0) c = 0x0020;
    procSetText_ = true;

    struct Items : TAdvanceRun {
        TPDFPage& page;
        std::u16string_view units;
        TPDFFont* unicodeVariant = nullptr;
        Items(TPDFPage& p, std::u16string_view u) : page(p), units(u) {}
        TClass ClassOf(int i) override {
            const platform::TCodePoint cp = platform::CodePointAt(units, size_t(i));
            return {page.RunFontFor(cp.Value, unicodeVariant), int(cp.Units)};
        }
        void Select(TPDFFont* font) override { page.SelectRunFont(font, unicodeVariant); }
        int Take(int i, std::string& run) override {
            const char32_t c = platform::CodePointAt(units, size_t(i)).Value;
            if (page.wideFont_) {
                TTTFData& data = *page.currentFont_->UnicodeData;
                run += HexWord(data.UseCodePoint(c));
                return data.CodePointWidth(c);
            }
            // A control character is shown, and measured, as the space it becomes.
            uint8_t b = WinAnsiByte(char16_t(c));
            if (b < 32) b = 32;
            run.push_back(static_cast<char>(b));
            return page.currentFont_->CodeWidth(b);
        }
    } items(*this, s);
    WriteAdvanceGroups(items, count, advances);
    if (Decorated(fontStyle_)) DrawTextDecoration(Sum(advances.first(size_t(count))) * FontSize);
}

void TPDFPage::WriteGlyphs(const uint16_t* glyphs, int count, std::span<const double> advances) {
    if (count <= 0) return;
    SelectFont(true);
    if (currentFont_->Standard || !currentFont_->UnicodeData) return;
    TTTFData& data = *currentFont_->UnicodeData;

    if (!advances.empty()) {
        SetWordSpacing(0);
        struct Items : TAdvanceRun {
            TTTFData& data;
            const uint16_t* glyphs;
            TPDFFont* font;
            Items(TTTFData& d, const uint16_t* g, TPDFFont* f) : data(d), glyphs(g), font(f) {}
            TClass ClassOf(int) override { return {font, 1}; }
            void Select(TPDFFont*) override {}
            int Take(int i, std::string& run) override {
                const TGlyphUse use = data.UseGlyph(glyphs[i]);
                run += HexWord(use.Glyph);
                return use.Width;
            }
        } items(data, glyphs, currentFont_);
        WriteAdvanceGroups(items, count, advances);
        if (Decorated(fontStyle_))
            DrawTextDecoration(Sum(advances.first(size_t(count))) * FontSize);
        return;
    }

    std::string run;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const TGlyphUse use = data.UseGlyph(glyphs[i]);
        run += HexWord(use.Glyph);
        sum += use.Width;
    }
    Op("Tj", {TPDFOperand::HexString(run)});
    // Word spacing applies to the one-byte code 32 only, never to the two-byte glyph
    // codes shown here, so it adds nothing to the width.
    if (Decorated(fontStyle_)) DrawTextDecoration(SpacedWidth(sum, 0, count));
}
