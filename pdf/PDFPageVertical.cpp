// Text in vertical lines: upright characters through the vertical variant of a font,
// turned runs (Latin words, long numbers) and short numbers set across in one cell.
#include <string>

#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/Text.h"

TPDFFont* TPDFPage::VerticalFont() {
    return Document->Fonts().GetFont(fontName_, fontStyle_, TPDFFont::kVerticalUnicode);
}

double TPDFPage::EmMiddle() {
    const platform::OutlineMetrics& om = LookupFont(1)->OutlineMetrics;
    return (om.Ascent + om.Descent) / 2.0 * FontSize / 1000.0;
}

TPDFFont* TPDFPage::VerticalFontFor(TPDFFont* vertical, char32_t c) {
    TPDFFont* fallback = Document->Fonts().FallbackFor(vertical, c, fontStyle_);
    return fallback ? fallback : vertical;
}

bool TPDFPage::HasVerticalForm(char32_t c) {
    TPDFFont* font = VerticalFont();
    return font->UnicodeData && font->UnicodeData->HasVerticalForm(c);
}

double TPDFPage::VerticalTextOut(double x, double y, const char16_t* text, int count) {
    if (count <= 0) return 0;
    procSetText_ = true;
    // The text matrix is unturned: Identity-V puts each glyph's vertical origin, the top
    // middle of its cell, at the text position and moves the position down.
    SetTextPosition(ToPdfX(x), ToPdfY(y), 0);
    TPDFFont* vertical = VerticalFont();
    const std::u16string_view units(text, size_t(count));
    TPDFFont* runFont = nullptr;
    std::string run;
    double down = 0;  // 1/1000 em
    auto flush = [&] {
        if (!run.empty()) Op("Tj", {TPDFOperand::HexString(run)});
        run.clear();
    };
    for (size_t i = 0; i < units.size();) {
        const platform::TCodePoint cp = platform::CodePointAt(units, i);
        i += cp.Units;
        const char32_t c = cp.Value < 32 ? U' ' : cp.Value;
        TPDFFont* font = VerticalFontFor(vertical, c);
        if (font != runFont) {
            flush();
            runFont = font;
            // Like a fallback face, the vertical variant is left for the next text to
            // select its own font again.
            SelectFallbackFont(font);
        }
        run += HexWord(font->UnicodeData->UseVerticalCodePoint(c));
        down += font->VerticalAdvance(c);
    }
    flush();
    return down * FontSize / 1000.0 * UnitFactor;
}

double TPDFPage::VerticalTextAdvance(const char16_t* text, int count) {
    if (count <= 0) return 0;
    TPDFFont* vertical = VerticalFont();
    const std::u16string_view units(text, size_t(count));
    double down = 0;  // 1/1000 em
    for (size_t i = 0; i < units.size();) {
        const platform::TCodePoint cp = platform::CodePointAt(units, i);
        i += cp.Units;
        const char32_t c = cp.Value < 32 ? U' ' : cp.Value;
        down += VerticalFontFor(vertical, c)->VerticalAdvance(c);
    }
    return down * FontSize / 1000.0 * UnitFactor;
}

double TPDFPage::TurnedTextOut(double x, double y, const char16_t* text, int count) {
    if (count <= 0) return 0;
    // Turned clockwise the text's up points right: its baseline lies left of the centre
    // line by the em box's middle.
    SetTextPosition(ToPdfX(x) - EmMiddle(), ToPdfY(y), -90);
    std::u16string copy(text, text + count);
    WriteWideText(copy.data(), count);
    return GetWideTextWidth(text, count);
}

double TPDFPage::CellTextOut(double x, double y, const char16_t* text, int count) {
    if (count <= 0) return 0;
    const double width = WideTextWidthPdf(text, count);
    // The em box fills the cell: its middle lies on the cell's.
    const double middle = ToPdfY(y) - FontSize / 2.0;
    SetTextPosition(ToPdfX(x) - width / 2, middle - EmMiddle(), 0);
    std::u16string copy(text, text + count);
    WriteWideText(copy.data(), count);
    return FontSize * UnitFactor;
}
