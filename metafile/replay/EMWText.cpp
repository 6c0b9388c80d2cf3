// Text records: EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW and EMR_SMALLTEXTOUT. Text is drawn with
// the page's own text operations in a font chosen from the logical font, so that it stays
// text in the PDF, with embedded fonts, copyable and with links over its addresses.
//
// The advances, the rectangle and the current position that TA_UPDATECP moves are in
// logical units; the text's corner and angle are worked out on the page, where the
// glyphs stand upright whatever the mapping.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "metafile/replay/EMWParser.h"
#include "pdf/PDFPage.h"
#include "platform/CharacterPlacement.h"
#include "platform/CodePages.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

using namespace platform;

namespace {

constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000;
constexpr uint32_t ETO_SMALL_CHARS = 0x200;
constexpr uint8_t kAnsiCharset = 0, kDefaultCharset = 1, kSymbolCharset = 2, kOemCharset = 255;

// The cell height of a logical font of height 0, as the measuring context takes it.
constexpr int32_t kDefaultCellHeight = 16;

// A horizontal scaling beyond these is a damaged width, not a font.
constexpr double kMinScaling = 1, kMaxScaling = 1000;

}  // namespace

// One text of a record, as the page is to draw it.
struct TEMWParser::TTextRun {
    enum class Kind { Bytes, Units, Glyphs } kind = Kind::Units;
    std::string bytes;             // single-byte text in the logical font's code page
    std::u16string units;          // UTF-16 text
    std::vector<uint16_t> glyphs;  // glyph indices of the font
    std::vector<float> widths;     // advances in page device units; empty for the font's own
    // With ETO_PDY: the rise after each character, page device units up the glyphs.
    std::vector<float> rises;
    size_t Count() const {
        return kind == Kind::Bytes   ? bytes.size()
               : kind == Kind::Units ? units.size()
                                     : glyphs.size();
    }
};

bool TEMWParser::HandleText(const EmfRecord& rec) {
    switch (rec.iType) {
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
            ExtTextOut(rec);
            return true;
        case EMR_SMALLTEXTOUT:
            SmallTextOut(rec);
            return true;
        default:
            return false;
    }
}

// Choosing the font ----------------------------------------------------------------------

double TEMWParser::TextFontSize() {
    double em = 0;
    if (LogFont.lfHeight < 0) {
        em = std::fabs(double(LogFont.lfHeight));
    } else {
        // A cell height: the em is what is left without the internal leading.
        FontTextMetrics tm;
        if (RefDC.GetTextMetrics(tm))
            em = double(tm.tmHeight) - tm.tmInternalLeading;
        else
            em = LogFont.lfHeight > 0 ? LogFont.lfHeight : kDefaultCellHeight;
    }
    // Logical units to metafile pixels, to page device units, to points.
    const double size = em * ScaleY() * UnitY / Page.UnitFactor;
    if (!std::isfinite(size) || size > 1e6) throw std::range_error("a font size beyond any page");
    return size;
}

void TEMWParser::SelectTextFont() {
    if (!FontDirty) return;
    TFontStyles style = 0;
    if (LogFont.lfWeight >= 600) style |= fsBold;
    if (LogFont.lfItalic) style |= fsItalic;
    if (LogFont.lfUnderline) style |= fsUnderline;
    if (LogFont.lfStrikeOut) style |= fsStrikeOut;

    const std::string face = WideToMultiByte(65001, LogFont.lfFaceName.substr(0, 32));
    const std::string upper = AsciiUpper(face);
    uint8_t charset = LogFont.lfCharSet;
    bool substitute = upper == "HELVETICA" && charset != kAnsiCharset;
    if (upper == "SYMBOL") substitute = false;
    SymbolFont = upper == "WINGDINGS";
    SymbolText = upper == "SYMBOL";
    if (SymbolFont) charset = kSymbolCharset;
    std::string alternative;
    if (!TrueTypeFontExists(face, charset)) {
        if (charset == DefaultCharset() && TrueTypeFontExists(face, kDefaultCharset)) {
            charset = kDefaultCharset;
        } else {
            alternative = FindCharsetFont(charset);
            substitute = true;
        }
    }

    // A size beyond any page throws here, and the font stays to be chosen again.
    const double size = TextFontSize();
    FontDirty = false;
    if (SymbolText) {
        // Its codes become Greek letters and mathematical signs, which a serif face of the
        // Symbol face's design shows (see ToSymbolCharacters).
        Page.SetActiveFont("Times New Roman", style, size, kAnsiCharset);
    } else if (!substitute) {
        // Single-byte text is in the code page of the logical font's character set; the
        // Western, default, symbol and OEM sets are read as code page 1252.
        const bool ownCodePage = charset != kAnsiCharset && charset != kDefaultCharset &&
                                 charset != kSymbolCharset && charset != kOemCharset;
        Page.SetActiveFont(face, style, size, ownCodePage ? charset : kAnsiCharset);
    } else if (upper == "COURIER") {
        Page.SetActiveFont("Courier New", style, size, charset);
    } else if (upper == "TIMES") {
        Page.SetActiveFont("Times New Roman", style, size, charset);
    } else if (!alternative.empty()) {
        Page.SetActiveFont(alternative, style, size, charset);
    } else {
        Page.SetActiveFont("Arial", style, size, kAnsiCharset);
    }

    // A logical font of a given width is the face stretched until its average character
    // is that wide.
    double scaling = 100;
    FontTextMetrics tm;
    if (LogFont.lfWidth != 0 && RefDC.GetTextMetrics(tm) && tm.tmAveCharWidth > 0)
        scaling = std::clamp(100.0 * std::fabs(double(LogFont.lfWidth)) / tm.tmAveCharWidth,
                             kMinScaling, kMaxScaling);
    Page.SetHorizontalScaling(scaling);
}

// Background and clip of a text ----------------------------------------------------------

// The clip of ETO_CLIPPED is nested inside the clip in effect, in a save level of its own:
// the system clips the text to both, and the closing "Q" gives the outer clip back as it
// was, whatever kind of clip that is.
TEMWParser::TTextClip TEMWParser::PushTextClip(const RectL& rect, bool paint) {
    TTextClip clip;
    clip.opened = true;
    clip.fillColor = FillColorCache;
    Page.GSave();
    Page.NewPath();
    if (paint) ApplyBkColor();
    BoxPath(rect);
    Page.Clip();
    if (paint)
        Page.Fill();
    else
        Page.NewPath();
    return clip;
}

bool TEMWParser::TextRectHasArea(const RectL& rect) const {
    if (!AxisAligned()) return rect.left != rect.right && rect.top != rect.bottom;
    const TPDFPoint a = Point(rect.left, rect.top), b = Point(rect.right, rect.bottom);
    return b.x > a.x && b.y > a.y;
}

TEMWParser::TTextClip TEMWParser::OpenTextClip(uint32_t options, const RectL& rect,
                                               uint32_t count) {
    const bool opaque = (options & ETO_OPAQUE) || OpaqueBackground();
    if (!(options & (ETO_OPAQUE | ETO_CLIPPED)) && !OpaqueBackground()) return {};
    // The rectangle is painted in the background colour for ETO_OPAQUE and in the opaque
    // background mode, when it has an area: a record without a rectangle of its own
    // carries an empty one.
    const bool paint = opaque && TextRectHasArea(rect);
    if ((options & ETO_CLIPPED) && count != 0) return PushTextClip(rect, paint);
    if (paint) {
        ApplyBkColor();
        Page.NewPath();
        BoxPath(rect);
        Page.Fill();
    }
    return {};
}

void TEMWParser::CloseTextClip(const TTextClip& clip) {
    if (!clip.opened) return;
    Page.GRestore();
    FontDirty = true;
    FillColorCache = clip.fillColor;
}

// Position of a text ---------------------------------------------------------------------

TEMWParser::TTextPlace TEMWParser::PlaceText(const PointL& reference, double total,
                                             bool smallText) {
    const int32_t e = LogFont.lfEscapement;
    const double a = e * std::numbers::pi / 1800;
    // The escapement turns the baseline in logical space (y taken as running down);
    // a mapping whose y runs up therefore turns it the other way on the page.
    const double lx = std::cos(a), ly = -std::sin(a);

    double rx = reference.x, ry = reference.y;
    if (UpdateCP() && !smallText) {
        PointL position = CurrentPos();
        rx = position.x;
        ry = position.y;
        const double dir = HAlign() == 0 ? 1 : HAlign() == 2 ? -1 : 0;
        if (dir != 0) {
            if (e != 0) {
                position.x = RoundToInt(position.x + dir * std::nearbyint(lx * total));
                position.y = RoundToInt(position.y + dir * std::nearbyint(ly * total));
            } else {
                position.x = RoundToInt(position.x + dir * std::nearbyint(total));
            }
            RefDC.MoveTo(position);
        }
    }

    // The baseline's direction on the page, and the direction the glyphs stand down in,
    // square to it: the system never mirrors text.
    const Matrix m = LogicalToDevice();
    double ux = (lx * m.eM11 + ly * m.eM21) * UnitX, uy = (lx * m.eM12 + ly * m.eM22) * UnitY;
    const double stretch = std::hypot(ux, uy);  // page units per logical unit along it
    if (!(stretch > 0) || !std::isfinite(stretch))
        throw std::range_error("the mapping leaves no room for text");
    ux /= stretch;
    uy /= stretch;
    TTextPlace place;
    place.angle = std::atan2(-uy, ux) * 180 / std::numbers::pi;
    place.along = {ux, uy};
    place.stretch = stretch;

    // Back from the reference point to the top-left corner: along the baseline by the
    // horizontal alignment, down the glyphs by the vertical one. Baseline text is placed
    // by its baseline.
    const double g = smallText ? 0 : HAlign() == 1 ? total / 2 : HAlign() == 2 ? total : 0;
    double v = 0;
    FontTextMetrics tm;
    if (VAlign() == 2 && RefDC.GetTextMetrics(tm)) v = tm.tmHeight * ScaleY() * UnitY;
    Page.SetBaselineText(VAlign() == 1);
    const TPDFPoint p = Point(rx, ry);
    const double along = g * stretch;
    place.at = {p.x - along * ux + v * uy, p.y - along * uy - v * ux};
    return place;
}

// The records ----------------------------------------------------------------------------

void TEMWParser::ShowRun(const TTextRun& run, size_t first, size_t count, TPDFPoint at,
                         double angle) {
    if (count == 0) return;
    std::span<const float> widths(run.widths);
    if (!widths.empty()) widths = widths.subspan(first, count);
    switch (run.kind) {
        case TTextRun::Kind::Glyphs:
            Page.GlyphTextOut(at.x, at.y, angle, run.glyphs.data() + first, int(count), widths);
            break;
        case TTextRun::Kind::Units:
            if (widths.empty())
                Page.WideTextOut(at.x, at.y, angle, run.units.data() + first, int(count));
            else
                Page.WideTextOutWithAdvances(at.x, at.y, angle, run.units.data() + first,
                                             int(count), widths);
            break;
        case TTextRun::Kind::Bytes: {
            const std::string_view bytes = std::string_view(run.bytes).substr(first, count);
            if (widths.empty())
                Page.TextOut(at.x, at.y, angle, bytes);
            else
                Page.TextOutWithAdvances(at.x, at.y, angle, bytes, widths);
            break;
        }
    }
}

// Vertical advances (ETO_PDY) move the characters after them up the glyphs: the text is
// drawn in pieces, each starting where the advances before it end.
void TEMWParser::ShowText(const TTextRun& run, const TTextPlace& place) {
    const size_t count = run.Count();
    bool rises = false;
    for (float r : run.rises) rises = rises || r != 0;
    if (!rises || run.widths.size() != count || run.rises.size() != count) {
        ShowRun(run, 0, count, place.at, place.angle);
        return;
    }
    const TPDFPoint upward = place.Up();
    double along = 0, up = 0;
    size_t first = 0;
    for (size_t i = 0; i < count; ++i) {
        if (run.rises[i] == 0 && i + 1 < count) continue;
        const TPDFPoint at{place.at.x + along * place.along.x + up * upward.x,
                           place.at.y + along * place.along.y + up * upward.y};
        ShowRun(run, first, i + 1 - first, at, place.angle);
        for (size_t k = first; k <= i; ++k) along += run.widths[k];
        up += run.rises[i];
        first = i + 1;
    }
}

// In the opaque background mode the system fills the character cells of a text with the
// background colour before drawing its glyphs: from the top of the cells to their bottom
// over the text's advances, on top of any rectangle the record paints.
void TEMWParser::PaintTextCells(const TTextPlace& place, double total) {
    FontTextMetrics tm;
    if (total == 0 || !RefDC.GetTextMetrics(tm) || tm.tmHeight <= 0) return;
    const double unitY = ScaleY() * UnitY;
    const double ascent = tm.tmAscent * unitY, height = tm.tmHeight * unitY;
    const double width = total * place.stretch;
    if (!std::isfinite(width) || !std::isfinite(height)) return;
    const TPDFPoint up = place.Up();
    TPDFPoint top = place.at;
    if (VAlign() == 1) top = {top.x + ascent * up.x, top.y + ascent * up.y};
    const TPDFPoint right{width * place.along.x, width * place.along.y};
    const TPDFPoint down{-height * up.x, -height * up.y};
    ApplyBkColor();
    Page.NewPath();
    Page.MoveTo(top.x, top.y);
    Page.LineTo(top.x + right.x, top.y + right.y);
    Page.LineTo(top.x + right.x + down.x, top.y + right.y + down.y);
    Page.LineTo(top.x + down.x, top.y + down.y);
    Page.ClosePath();
    Page.Fill();
}

// Text in the Symbol face arrives as the codes of its own encoding, as bytes or as
// U+F020 to U+F0FF; drawn as the characters they stand for, it shows in any face and
// copies out as the Greek letters and signs it shows. Glyph indices stay as they are.
void TEMWParser::ToSymbolCharacters(TTextRun& run) {
    if (run.kind == TTextRun::Kind::Glyphs) return;
    if (run.kind == TTextRun::Kind::Bytes) {
        run.units.resize(run.bytes.size());
        for (size_t i = 0; i < run.bytes.size(); ++i)
            run.units[i] = static_cast<uint8_t>(run.bytes[i]);
        run.bytes.clear();
        run.kind = TTextRun::Kind::Units;
    }
    for (char16_t& u : run.units) {
        const unsigned code = u >= 0xF000 && u <= 0xF0FF ? u - 0xF000u : u;
        if (code > 0xFF) continue;
        if (const char16_t c = SymbolToUnicode(static_cast<uint8_t>(code))) u = c;
    }
}

void TEMWParser::ShapeCombiningMarks(TTextRun& run, double& total) {
    if (!HasCombiningMark(run.units)) return;
    const TPDFPage::TShapedText shaped =
        Page.ShapeWideText(run.units.data(), static_cast<int>(run.units.size()));
    // Only a shaping that composes (or splits) glyphs is taken, as the system takes it;
    // otherwise each mark follows its base character as the font draws it.
    if (shaped.glyphs.empty() || shaped.glyphs.size() == run.units.size()) return;
    const size_t n = run.units.size();
    std::vector<float> widths = shaped.widths;
    for (uint32_t c : shaped.clusters)
        if (c >= n) return;  // never from the shaper; the advances below rely on it
    if (!run.widths.empty()) {
        // The recorded advances stay in force: each cluster's glyphs end where the
        // record's advances for its characters end.
        std::vector<uint32_t> starts(shaped.clusters);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (size_t g = 0; g < widths.size();) {
            size_t e = g;
            double shapedSum = 0;
            while (e < widths.size() && shaped.clusters[e] == shaped.clusters[g])
                shapedSum += widths[e++];
            const auto next = std::upper_bound(starts.begin(), starts.end(), shaped.clusters[g]);
            const size_t stop = next == starts.end() ? n : *next;
            double recorded = 0;
            for (size_t u = shaped.clusters[g]; u < stop; ++u) recorded += run.widths[u];
            widths[e - 1] += static_cast<float>(recorded - shapedSum);
            g = e;
        }
    } else {
        const double unit = ScaleX() * UnitX;
        double sum = 0;
        for (float w : widths) sum += w;
        if (unit != 0 && std::isfinite(sum / unit)) total = sum / unit;
    }
    run.kind = TTextRun::Kind::Glyphs;
    run.glyphs = shaped.glyphs;
    run.widths = std::move(widths);
    run.rises.clear();
}

void TEMWParser::ExtTextOut(const EmfRecord& rec) {
    // The reader has checked the count, the string and the advances against the record.
    const EmfExtTextOut t = ReadEmfExtTextOut(rec);
    Page.SetBaselineText(false);
    const TTextClip clip = OpenTextClip(t.fOptions, t.rcl, t.nChars);
    try {
        if (t.nChars != 0) {
            // In the opaque background mode the text colour follows the cells' fill.
            if (!OpaqueBackground()) ApplyTextColor();
            SelectTextFont();
            TTextRun run;
            if (rec.iType == EMR_EXTTEXTOUTA) {
                run.kind = TTextRun::Kind::Bytes;
                run.bytes.assign(t.text.begin(), t.text.end());
            } else if (t.fOptions & ETO_GLYPH_INDEX) {
                run.kind = TTextRun::Kind::Glyphs;
                for (char16_t u : Utf16LeUnits(t.text)) run.glyphs.push_back(u);
            } else {
                run.units = Utf16LeUnits(t.text);
            }
            double total = double(t.rcl.right) - t.rcl.left;
            if (!t.dx.empty()) {
                // With ETO_PDY every character has a vertical advance after its horizontal
                // one, up the glyphs.
                const bool pdy = t.fOptions & ETO_PDY;
                const size_t step = pdy ? 2 : 1;
                const double unit = ScaleX() * UnitX, rise = ScaleY() * UnitY;
                total = 0;
                run.widths.resize(t.nChars);
                if (pdy) run.rises.resize(t.nChars);
                for (size_t i = 0; i < t.nChars; ++i) {
                    const int32_t dx = t.dx[i * step];
                    total += dx;
                    run.widths[i] = static_cast<float>(dx * unit);
                    if (pdy) run.rises[i] = static_cast<float>(t.dx[i * step + 1] * rise);
                }
            }
            if (SymbolText) ToSymbolCharacters(run);
            if (run.kind == TTextRun::Kind::Units) ShapeCombiningMarks(run, total);
            const TTextPlace place = PlaceText(t.ptlReference, total, false);
            if (OpaqueBackground()) {
                PaintTextCells(place, total);
                ApplyTextColor();
            }
            ShowText(run, place);
        }
    } catch (...) {
        CloseTextClip(clip);
        throw;
    }
    CloseTextClip(clip);
}

void TEMWParser::SmallTextOut(const EmfRecord& rec) {
    const EmfSmallTextOut t = ReadEmfSmallTextOut(rec);
    if (t.nChars == 0) return;
    Page.SetCharacterSpacing(0);
    TTextRun run;
    const bool small = t.fOptions & ETO_SMALL_CHARS;
    if (t.fOptions & ETO_GLYPH_INDEX) {
        run.kind = TTextRun::Kind::Glyphs;
        if (small)
            run.glyphs.assign(t.text.begin(), t.text.end());
        else
            for (char16_t u : Utf16LeUnits(t.text)) run.glyphs.push_back(u);
    } else if (small) {
        run.kind = TTextRun::Kind::Bytes;
        run.bytes.assign(t.text.begin(), t.text.end());
    } else {
        run.units = Utf16LeUnits(t.text);
    }

    // An empty rectangle, as recorders write for none, clips nothing: clipping to it would
    // leave the text out.
    const bool clips = t.rcl && t.rcl->right >= t.rcl->left && t.rcl->bottom >= t.rcl->top;
    const TTextClip clip = clips ? PushTextClip(*t.rcl, false) : TTextClip{};
    try {
        ApplyTextColor();
        SelectTextFont();
        if (SymbolText) ToSymbolCharacters(run);
        // Horizontal alignment and the current position do not move small text.
        ShowText(run, PlaceText(t.ptlReference, 0, true));
    } catch (...) {
        CloseTextClip(clip);
        throw;
    }
    CloseTextClip(clip);
}
