// The page's text state and the showing of single-byte and Unicode text.
#include <cmath>

#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/CodePages.h"
#include "platform/Text.h"

// ---------------------------------------------------------------------------------------
// Text state

void TPDFPage::SetActiveFont(const std::string& name, TFontStyles style, double size,
                             uint8_t charset) {
    if (name != fontName_ || style != fontStyle_ || size != FontSize) {
        fontName_ = name;
        fontStyle_ = style;
        FontSize = size;
        fontChanged_ = true;
        wideFont_ = false;
    }
    fontCharset_ = charset == 1 ? platform::DefaultCharset() : charset;
}

TPDFFont* TPDFPage::LookupFont(uint8_t unicode) {
    return Document->Fonts().GetFont(fontName_, fontStyle_, unicode);
}

void TPDFPage::SelectFont(bool wide) {
    if (!fontChanged_ && wideFont_ == wide) return;
    SelectFontObject(LookupFont(wide ? 1 : 0), wide);
}

void TPDFPage::SelectFontObject(TPDFFont* font, bool wide) {
    BeginText();
    procSetText_ = true;
    currentFont_ = font;
    bool listed = false;
    for (TPDFFont* f : fonts_) listed = listed || f == font;
    if (!listed) fonts_.push_back(font);
    // The size stays 1 here; the text matrix carries the real one.
    Op("Tf", {TPDFOperand::Name(font->ResourceName), 1});
    font->Used = true;
    fontChanged_ = false;
    wideFont_ = wide;
    fontSaveDepth_ = saveDepth_;
}

// A character the active face lacks is shown in a face that has it instead of as the
// face's stand-in glyph, so that no text is lost on the page or when copied. The next
// text selects the active face again.
void TPDFPage::SelectFallbackFont(TPDFFont* font) {
    SelectFontObject(font, true);
    fontChanged_ = true;
}

void TPDFPage::SetTextPosition(double x, double y, double angle) {
    BeginText();
    double s = FontSize;
    double c = s, n = 0;  // level text, the common case, needs no trigonometry
    if (angle != 0) {
        const double t = Radians(angle);
        c = std::cos(t) * s;
        n = std::sin(t) * s;
    }
    Op("Tm", {c, n, -n, c, x, y});
    textAngle_ = angle;
    textX_ = x;
    textY_ = y;
}

// The spacing and scaling operators are written only when their value changes.
void TPDFPage::SetTextStateNumber(double& current, double value, std::string_view op) {
    if (value == current) return;
    BeginText();
    Op(op, {value});
    current = value;
}

void TPDFPage::SetCharacterSpacingPdf(double spacing) {
    SetTextStateNumber(characterSpacing_, spacing, "Tc");
}

void TPDFPage::SetCharacterSpacing(double spacing) { SetCharacterSpacingPdf(spacing / UnitFactor); }

void TPDFPage::SetWordSpacing(double spacing) {
    SetTextStateNumber(wordSpacing_, spacing / UnitFactor, "Tw");
}

void TPDFPage::SetHorizontalScaling(double percent) {
    SetTextStateNumber(horizontalScaling_, percent, "Tz");
}

// ---------------------------------------------------------------------------------------
// Showing text

std::u16string TPDFPage::ToWide(std::string_view text) const {
    std::u16string wide = platform::MultiByteToWide(CharsetToCodePage(fontCharset_), text);
    if (wide.empty()) throw TPDFException("Cannot convert text to unicode");
    return wide;
}

void TPDFPage::WriteText(std::string_view text) {
    procSetText_ = true;
    std::string s(text);
    for (char& c : s)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    if (fontCharset_ != 0) {
        std::u16string wide = ToWide(s);
        WriteWideText(wide.data(), static_cast<int>(wide.size()));
        return;
    }
    SelectFont(false);
    if (!currentFont_->Standard)
        for (char& c : s)
            if (static_cast<uint8_t>(c) == 160) c = ' ';
    Op("Tj", {currentFont_->ShowBytes(s)});
    if (fontStyle_ & (fsUnderline | fsStrikeOut)) DrawTextDecoration(TextWidthPdf(s));
}

void TPDFPage::ShowRun(std::string_view run) {
    if (wideFont_) {
        Op("Tj", {TPDFOperand::HexString(run)});
    } else {
        Op("Tj", {currentFont_->ShowBytes(run)});
    }
}

TPDFFont* TPDFPage::RunFontFor(char32_t c, TPDFFont*& unicodeVariant) {
    if (c <= 0xFFFF && IsWinAnsi(char16_t(c))) return nullptr;
    if (!unicodeVariant) unicodeVariant = LookupFont(1);
    TPDFFont* fallback = Document->Fonts().FallbackFor(unicodeVariant, c, fontStyle_);
    return fallback ? fallback : unicodeVariant;
}

void TPDFPage::SelectRunFont(TPDFFont* font, TPDFFont* unicodeVariant) {
    if (!font)
        SelectFont(false);
    else if (font == unicodeVariant)
        SelectFont(true);
    else
        SelectFallbackFont(font);
}

void TPDFPage::WriteWideText(char16_t* text, int count) {
    if (count <= 0) return;
    // Rewritten in place on purpose: every caller hands over a copy it owns (WriteText its
    // conversion, WideTextOutPdf a copy), so the link search afterwards still sees U+00A0.
    for (int i = 0; i < count; ++i)
        if (text[i] == 0x00A0) text[i] = 0x0020;
    procSetText_ = true;

    TPDFFont* unicodeVariant = nullptr;
    auto fontFor = [&](char32_t c) { return RunFontFor(c, unicodeVariant); };
    auto select = [&](TPDFFont* font) { SelectRunFont(font, unicodeVariant); };

    const std::u16string_view units(text, size_t(count));
    TPDFFont* runFont = fontFor(platform::CodePointAt(units, 0).Value);
    select(runFont);
    bool decorate = (fontStyle_ & (fsUnderline | fsStrikeOut)) != 0;
    double sum = 0;
    int spaces = 0, glyphs = 0;
    // Room for the longest run at once (four hex digits a unit), filled in place.
    std::string run(4 * size_t(count), '\0');
    size_t used = 0;

    auto flush = [&] {
        ShowRun(std::string_view(run.data(), used));
        used = 0;
    };

    for (int i = 0; i < count; ++i) {
        const platform::TCodePoint cp = platform::CodePointAt(units, size_t(i));
        const char32_t c = cp.Value;
        i += int(cp.Units) - 1;  // the low half of the pair is drawn with it
        // Most characters of a Chinese book: one the run's own Unicode font has. It needs
        // no fallback and keeps the run going, which one look-up of its code tells.
        if (!decorate && wideFont_ && runFont == unicodeVariant && currentFont_ == runFont &&
            c <= 0xFFFF && !IsWinAnsi(char16_t(c))) {
            uint16_t shown;
            if (runFont->UnicodeData && runFont->UnicodeData->UseMappedChar(uint16_t(c), shown)) {
                WriteHexWord(run.data() + used, shown);
                used += 4;
                continue;
            }
        }
        TPDFFont* font = fontFor(c);
        if (font != runFont) {
            flush();
            runFont = font;
            select(font);
        }
        int width = 0;  // wanted only for the lines through or under the text
        if (wideFont_) {
            TTTFData& data = *currentFont_->UnicodeData;
            WriteHexWord(run.data() + used, data.UseCodePoint(c));
            used += 4;
            if (decorate) width = data.CodePointWidth(c);
        } else {
            uint8_t b = WinAnsiByte(char16_t(c));
            run[used++] = static_cast<char>(b);
            if (decorate) width = currentFont_->CodeWidth(b);
        }
        if (decorate) {
            sum += width;
            bool last = i == count - 1;
            if (c == U' ' && !last) ++spaces;
            if (width != 0 || !last) ++glyphs;
        }
    }
    flush();

    if (decorate) {
        DrawTextDecoration(SpacedWidth(sum, spaces, glyphs));
    }
}

void TPDFPage::TextOutPdf(double x, double y, double angle, std::string_view text) {
    SetTextPosition(x, y, angle);
    WriteText(text);
}

void TPDFPage::WideTextOutPdf(double x, double y, double angle, const char16_t* text, int count) {
    SetTextPosition(x, y, angle);
    std::u16string copy(text, text + count);
    WriteWideText(copy.data(), count);
}

// The given point is the top-left corner of the (rotated) text; the baseline origin lies
// the ascent below it along the rotated axes.
TPDFPoint TPDFPage::TextOrigin(double x, double y, double angle) {
    double a = TextAscent();
    if (angle == 0) return {ToPdfX(x), ToPdfY(y) - a};
    double t = Radians(angle);
    return {ToPdfX(x) + a * std::sin(t), ToPdfY(y) - a * std::cos(t)};
}

void TPDFPage::TextOut(double x, double y, double angle, std::string_view text) {
    if (text.empty()) return;
    const TPDFPoint o = TextOrigin(x, y, angle);
    TextOutPdf(o.x, o.y, angle, text);
    if (angle == 0 && Document->AutoCreateURL() && !IsFormPage) CreateTextLinks(x, y, text);
}

void TPDFPage::WideTextOut(double x, double y, double angle, const char16_t* text, int count) {
    if (count <= 0) return;
    const TPDFPoint o = TextOrigin(x, y, angle);
    WideTextOutPdf(o.x, o.y, angle, text, count);
    if (angle == 0 && Document->AutoCreateURL() && !IsFormPage)
        CreateWideTextLinks(x, y, text, count);
}
