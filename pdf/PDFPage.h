// TPDFPage: one page of a document, its content stream and text state.
//
// The page's work is spread over several files by job: PDFPage.cpp (geometry, size and
// canvas lifecycle), PDFPageText.cpp (text state and showing text), PDFPageMeasure.cpp
// (text widths and ascent), PDFPageLinks.cpp (links over addresses in the text),
// PDFPageShapes.cpp (shapes and the text decorations drawn with them) and PDFPageSave.cpp
// (writing the page's objects), PDFPageGraphics.cpp (paths, painting, clipping, line
// style, colour and transformations), PDFPageArcs.cpp (ellipses, arcs and rounded
// rectangles), PDFPageImages.cpp (showing the document's images) and PDFPageAdvances.cpp
// (text with given advances and glyph indices).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PDFAnnotations.h"
#include "pdf/PDFContent.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFTypes.h"

class TPDFDocument;
class TPDFFont;
class TPDFImage;
class TPDFPage;
class TPDFWriter;
struct TPDFPageTestAccess;

// Drawing made for a page apart from its content stream (a canvas recording a metafile),
// kept by the page once someone draws that way and brought onto it, below what was drawn
// through the page, when the page closes. The page knows nothing of how it is recorded.
class TPDFPageUnderlay {
  public:
    virtual ~TPDFPageUnderlay() = default;
    // The page's size changed.
    virtual void Resized(TPDFPage& page) = 0;
    // Writes the drawing through the page's operators; called once, as the page closes.
    virtual void Close(TPDFPage& page) = 0;
};

class TPDFPage {
  public:
    explicit TPDFPage(TPDFDocument* document);
    ~TPDFPage();
    TPDFPage(const TPDFPage&) = delete;
    TPDFPage& operator=(const TPDFPage&) = delete;

    // Lifecycle, called by the document.
    // Brings the underlay onto the page and drops it; none can be attached afterwards.
    void CloseUnderlay();
    void SavePage();
    // SavePage in two halves, so that the content can be deflated on the document's worker
    // while the next page is laid out. BeginSave numbers the page's objects, writes its
    // annotations and resources and hands the content over; FinishSave writes the content
    // stream and the page object, which must come next in the file.
    void BeginSave(bool onWorker);
    void FinishSave();
    // Waits for the content handed to the worker, if any, and drops it (Abort).
    void DropPendingContent();

    // Geometry (device units <-> points).
    double ToPdfX(double x);
    double ToPdfY(double y);
    double FromPdfX(double x);
    double FromPdfY(double y);
    int32_t Height() const { return height_; }
    int32_t Width() const { return width_; }
    void SetHeight(int32_t h);
    void SetWidth(int32_t w);
    void SetSize(int preset);
    bool SizeLocked() const { return sizeLocked_; }

    // The drawing kept apart until the page closes: none until someone attaches it.
    // Attaching throws once the page has closed, when the drawing could no longer show.
    TPDFPageUnderlay* Underlay() const { return underlay_.get(); }
    void AttachUnderlay(std::unique_ptr<TPDFPageUnderlay> underlay);
    // What `draw` writes through the page lies below everything written so far.
    void DrawBelow(const std::function<void()>& draw);

    // Content and state.
    // The content stream so far, one operator line each.
    const std::vector<std::string>& Content() const { return content_.Lines(); }
    void AppendContent(std::string line);
    void BeginText();
    void EndText();
    void GSave();
    void GRestore();

    // Text, in device units.
    void SetActiveFont(const std::string& name, TFontStyles style, double size, uint8_t charset);
    void SetCharacterSpacing(double spacing);
    void SetWordSpacing(double spacing);
    void SetHorizontalScaling(double percent);
    void SetBaselineText(bool on) { baselineText_ = on; }
    void TextOut(double x, double y, double angle, std::string_view text);
    void WideTextOut(double x, double y, double angle, const char16_t* text, int count);
    double GetTextWidth(std::string_view text);
    double GetWideTextWidth(const char16_t* text, int count);
    // The ascent of the active font in points; 0 with baseline text.
    double TextAscent();

    // ---- Text with given advances, and text given as glyph indices (PDFPageAdvances.cpp)
    // Placed as TextOut places text, each character (or glyph) followed by the advance
    // given for it in widths: device units, one per byte of text, per UTF-16 unit or per
    // glyph. Without widths, or with fewer than the text needs (which are not trusted), the
    // font's own advances are taken, as TextOut and WideTextOut take them; widths beyond
    // the text are ignored, and one that is not a finite number counts as 0. Unrotated
    // text with widths gets its links over the given widths. Glyph indices are those of
    // the Unicode variant of the active font, shown without links; nothing with a
    // standard font.
    void TextOutWithAdvances(double x, double y, double angle, std::string_view text,
                             std::span<const float> widths = {});
    void WideTextOutWithAdvances(double x, double y, double angle, const char16_t* text, int count,
                                 std::span<const float> widths = {});
    void GlyphTextOut(double x, double y, double angle, const uint16_t* glyphs, int count,
                      std::span<const float> widths = {});
    // The text shaped in the Unicode variant of the active font, as the system's character
    // placement shapes it (marks composed with their bases or placed on them): the glyph
    // indices GlyphTextOut takes, in visual order, each with its advance in device units at
    // the font's size and horizontal scaling and the index of the first UTF-16 unit it
    // shows. Empty for a standard font or a face that cannot be read.
    struct TShapedText {
        std::vector<uint16_t> glyphs;
        std::vector<float> widths;
        std::vector<uint32_t> clusters;
    };
    TShapedText ShapeWideText(const char16_t* text, int count);
    // ---- end of text with given advances

    // ---- Vertical lines (PDFPageVertical.cpp), in device units: x is the centre line of
    // the column, y the top of the text there. Each returns how far down the column its
    // text reaches.
    // The text upright down the column in the vertical variant of the active font (written
    // through Identity-V), punctuation in the face's vertical forms; each character copies
    // out as itself.
    double VerticalTextOut(double x, double y, const char16_t* text, int count);
    // How far down the column VerticalTextOut would set the text, drawing nothing.
    double VerticalTextAdvance(const char16_t* text, int count);
    // Whether the active face has a vertical form of its own for c, or the glyph of c's
    // vertical presentation form.
    bool HasVerticalForm(char32_t c);
    // The text turned 90 degrees clockwise, running down the column, the face's em box
    // centred on the centre line.
    double TurnedTextOut(double x, double y, const char16_t* text, int count);
    // The text across, side by side in one em cell of the column at y (a number of one or
    // two digits in a vertical line); reaches one em down.
    double CellTextOut(double x, double y, const char16_t* text, int count);
    // ---- end of vertical lines

    // A link with a URI action over rect (device units), without a visible border.
    // Refused on a form page and, before anything is made, for an empty URL.
    TPDFActionAnnotation* CreateURLLink(const TPDFRect& rect, const std::string& url);

    // Paths in device units: each converts its coordinates to points and marks a path as
    // begun, which Clip needs (Pie excepted).
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    // Two opposite corners, in any order.
    void Rectangle(double x1, double y1, double x2, double y2);
    void Ellipse(double x1, double y1, double x2, double y2);
    // Windows-style arcs in the box (x1, y1)-(x2, y2), counter-clockwise on the page.
    // ArcByAngles runs from angle a1 to a2 (degrees) and returns the point at a2; Arc and
    // Pie run from the ray through (x3, y3) to the ray through (x4, y4), Arc returning
    // the point on the second ray.
    TPDFPoint ArcByAngles(double x1, double y1, double x2, double y2, double a1, double a2);
    TPDFPoint Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4);
    void Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
             double y4);
    // Corner ellipses w across and h down.
    void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t h);

    // Paths in points.
    void MoveToPdf(double x, double y);
    void LineToPdf(double x, double y);
    void CurveToPdf(double x1, double y1, double x2, double y2, double x3, double y3);
    void RectanglePdf(double x, double y, double w, double h);
    void RotatedRectanglePdf(double x, double y, double w, double h, double angle);
    void EllipsePdf(double x1, double y1, double x2, double y2);
    // Arcs clockwise in PDF space from begin to end (degrees); returns the start point.
    TPDFPoint ArcByAnglesPdf(double x1, double y1, double x2, double y2, double begin, double end);
    // The arc from the ray through (sx, sy) to the ray through (ex, ey); returns its start.
    TPDFPoint ArcPdf(double x1, double y1, double x2, double y2, double sx, double sy, double ex,
                     double ey);
    void PiePdf(double x1, double y1, double x2, double y2, double sx, double sy, double ex,
                double ey);
    // One Bezier piece of the ellipse about (cx, cy), angles in radians.
    void ArcSegmentPdf(bool moveFirst, double cx, double cy, double rx, double ry, double start,
                       double sweep);

    // Ending, painting and clipping the path.
    void ClosePath();
    void NewPath();
    void Clip();
    void Fill();
    void EoFill();
    void Stroke();
    void FillAndStroke();
    void EoFillAndStroke();

    // Transformations (the page keeps no matrix: each call writes its cm).
    void Concat(double a, double b, double c, double d, double e, double f);
    void Translate(double x, double y);
    void Rotate(double angle);

    // Line style and colour. Only the dash pattern is compared with the one in effect;
    // every other call writes its operator.
    void SetDash(const std::string& pattern);
    void NoDash();
    void SetLineCap(uint8_t cap);
    void SetLineJoin(uint8_t join);
    void SetLineWidth(double width);  // device units
    void SetRGBFillColor(double r, double g, double b);
    void SetRGBStrokeColor(double r, double g, double b);
    bool PathStarted() const { return pathStarted_; }

    // Image `index` of the document's registry with its top-left corner at (x, y) and the
    // size w x h in device units, turned by angle degrees counter-clockwise about its
    // bottom-left corner. A width or height of 0 draws nothing.
    void ShowImage(int index, double x, double y, double w, double h, double angle,
                   TPDFBlendMode blend = bmNormal);
    // The same with the bottom-left corner (x, y) and the size in points.
    void DrawImagePdf(int index, double x, double y, double w, double h, double angle,
                      TPDFBlendMode blend = bmNormal);
    // The resource name of the graphics state that sets the blend mode ("BM1" ...).
    static std::string BlendStateName(TPDFBlendMode blend) {
        return "BM" + std::to_string(int(blend));
    }
    // Paints what follows with the blend mode, until the graphics state that is current
    // now is restored; bmNormal writes nothing. Raises the document to PDF 1.4.
    void SetBlendMode(TPDFBlendMode blend);
    // The images shown on this page, each once, in order of first showing.
    const std::vector<TPDFImage*>& Images() const { return images_; }

    TPDFDocument* Document;
    // Owned; an annotation adds itself when it is made for this page.
    std::vector<std::unique_ptr<TPDFCustomAnnotation>> Annotations;
    bool IsFormPage = false;  // set by the page list that makes the page
    int32_t Resolution;
    double UnitFactor;  // device units per point
    double FontSize = 8;
    int32_t ObjectNumber = 0;

  private:
    friend struct TPDFPageTestAccess;  // tests reach the font selection through it

    // Writes one operator line.
    void Op(std::string_view op, std::initializer_list<TPDFOperand> operands = {}) {
        content_.Op(op, operands);
    }

    static double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
    static bool AllFinite(std::initializer_list<double> values) {
        for (double v : values)
            if (!std::isfinite(v)) return false;
        return true;
    }

    // Text, in points.
    TPDFFont* LookupFont(uint8_t unicode);
    void SelectFont(bool wide);
    void SelectFontObject(TPDFFont* font, bool wide);
    void SelectFallbackFont(TPDFFont* font);
    void SetTextPosition(double x, double y, double angle);
    void SetCharacterSpacingPdf(double spacing);
    void SetTextStateNumber(double& current, double value, std::string_view op);
    void TextOutPdf(double x, double y, double angle, std::string_view text);
    void WideTextOutPdf(double x, double y, double angle, const char16_t* text, int count);
    void WriteText(std::string_view text);
    void WriteWideText(char16_t* text, int count);
    // The font that shows a character of Unicode text: null for the single-byte variant,
    // else the Unicode variant (looked up once per text into unicodeVariant) or, for a
    // character the face lacks, a face that has it; and the selection of that font.
    TPDFFont* RunFontFor(char32_t c, TPDFFont*& unicodeVariant);
    void SelectRunFont(TPDFFont* font, TPDFFont* unicodeVariant);
    // Shows a run in the font selected: glyph ids as hex digits for the Unicode variant
    // and its fallbacks, else bytes, which are recorded as used.
    void ShowRun(std::string_view run);
    std::u16string ToWide(std::string_view text) const;
    void DrawTextDecoration(double width);

    // The vertical variant of the active font, and the height of the em box's middle above
    // the baseline in the active face, in points.
    TPDFFont* VerticalFont();
    double EmMiddle();
    // The font that shows c upright: the vertical variant, else a fallback face.
    TPDFFont* VerticalFontFor(TPDFFont* vertical, char32_t c);

    // Text with given advances, in text space (fractions of the font size).
    struct TAdvanceRun;
    void WriteTextWithAdvances(std::string_view text, std::span<const double> advances);
    void WriteWideTextWithAdvances(const char16_t* text, int count,
                                   std::span<const double> advances);
    void WriteGlyphs(const uint16_t* glyphs, int count, std::span<const double> advances);
    void WriteAdvanceGroups(TAdvanceRun& run, int count, std::span<const double> advances);
    // The device widths as advances; empty when there are fewer than count.
    std::vector<double> TextAdvances(std::span<const float> widths, size_t count) const;
    // The baseline origin, in points, of text whose top-left corner is (x, y) in device
    // units.
    TPDFPoint TextOrigin(double x, double y, double angle);

    // Measuring, in points.
    double TextWidthPdf(std::string_view text);
    double WideTextWidthPdf(const char16_t* text, int count);
    double SpacedWidth(double sum, int spaces, int glyphs) const;

    // Turns the web, FTP and mail addresses of a line just drawn at (x, y) into links.
    // With widths (device units, one per byte or unit) the text is measured by them.
    void CreateTextLinks(double x, double y, std::string_view text,
                         std::span<const float> widths = {});
    void CreateWideTextLinks(double x, double y, const char16_t* text, int count,
                             std::span<const float> widths = {});
    // The link over the text drawn from device x l, width wide, on the line at y.
    void CreateLinkAt(double l, double width, double y, const std::string& url);

    void WriteContentStream(int number, const std::function<void(TPDFWriter&)>& entries);
    void StartContent(bool onWorker);
    // One path or state operator: closes an open text object first.
    void GraphicsOp(std::string_view op, std::initializer_list<TPDFOperand> operands = {}) {
        EndText();
        Op(op, operands);
    }
    void Paint(std::string_view op);

    TPDFContentLines content_;
    // The content text on its way into the stream: deflated (when the document compresses)
    // by BeginSave, or by the worker until contentReady_ is ready.
    std::string contentData_;
    std::future<void> contentReady_;
    bool procSetText_ = false;
    bool procSetImageB_ = false;
    bool procSetImageC_ = false;
    uint8_t blendModes_ = 0;          // the blend modes images used, a bit for each
    std::vector<TPDFFont*> fonts_;    // selected on this page, each once; not owned
    std::vector<TPDFImage*> images_;  // shown on this page, each once; not owned
    int32_t resourcesObjectNumber_ = 0;
    int32_t contentObjectNumber_ = 0;
    double textX_ = 0, textY_ = 0;     // origin of the last text matrix, points
    TPDFFont* currentFont_ = nullptr;  // the font of the last Tf
    std::string dash_ = "[] 0";        // the dash pattern in effect
    // The dash pattern at each open "q", which its "Q" brings back.
    std::vector<std::string> savedDashes_;
    // The text state at each open "q" (Tz, Tc, Tw), which its "Q" brings back too.
    struct TSavedTextState {
        double horizontalScaling, characterSpacing, wordSpacing;
    };
    std::vector<TSavedTextState> savedTextStates_;
    double horizontalScaling_ = 100;
    double characterSpacing_ = 0;
    double wordSpacing_ = 0;
    bool inText_ = false;
    int32_t saveDepth_ = 0;
    double textAngle_ = 0;
    std::unique_ptr<TPDFPageUnderlay> underlay_;
    bool underlayClosed_ = false;
    bool baselineText_ = false;
    uint8_t fontCharset_ = 0;
    std::string fontName_ = "Helvetica";
    TFontStyles fontStyle_ = 0;
    bool fontChanged_ = true;
    bool wideFont_ = false;
    int32_t fontSaveDepth_ = 0;
    bool pathStarted_ = false;  // a path begun since the last painting operator

    int32_t height_ = 842;
    int32_t width_ = 595;
    bool sizeLocked_ = false;
};
