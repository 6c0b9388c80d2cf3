// TPDFPage: one page of a document, its content stream and text state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PDFAnnotations.h"
#include "pdf/PDFTypes.h"
#include "platform/Canvas.h"

class TPDFDocument;
class TPDFFont;

class TPDFPage {
public:
    explicit TPDFPage(TPDFDocument* document);
    ~TPDFPage();
    TPDFPage(const TPDFPage&) = delete;
    TPDFPage& operator=(const TPDFPage&) = delete;

    // Lifecycle, called by the document.
    void CreateCanvas();
    void CloseCanvas();
    void FreeCanvas();
    void SavePage();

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

    // Content and state.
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
    void SetBaselineText(bool on) { BaselineText = on; }
    void TextOut(double x, double y, double angle, std::string_view text);
    void WideTextOut(double x, double y, double angle, const char16_t* text, int count);
    double GetTextWidth(std::string_view text);
    double GetWideTextWidth(const char16_t* text, int count);

    // A link with a URI action over rect (device units), without a visible border.
    // Refused on a form page and, before anything is made, for an empty URL.
    TPDFActionAnnotation* CreateURLLink(const TPDFRect& rect, const std::string& url);

    // Text, in points.
    void SelectFont(bool wide);
    void SelectFontObject(TPDFFont* font, bool wide);
    void SelectFallbackFont(TPDFFont* font);
    void SetTextPosition(double x, double y, double angle);
    void TextOutPdf(double x, double y, double angle, std::string_view text);
    void WideTextOutPdf(double x, double y, double angle, const char16_t* text, int count);
    void WriteText(std::string_view text);
    void WriteWideText(char16_t* text, int count);
    double TextWidthPdf(std::string_view text);
    double WideTextWidthPdf(const char16_t* text, int count);
    double TextAscent();
    void DrawTextDecoration(double width);
    void SetCharacterSpacingPdf(double spacing);

    // Shapes needed by the text decorations.
    void RectanglePdf(double x, double y, double w, double h);
    void RotatedRectanglePdf(double x, double y, double w, double h, double angle);
    void Fill();

    std::vector<std::string> Content;
    TPDFDocument* Document;
    std::vector<std::unique_ptr<TPDFCustomAnnotation>> Annotations;
    bool IsFormPage = false;
    int32_t Resolution;
    double UnitFactor;
    bool ProcSetText = false;
    bool ProcSetImageB = false;
    bool ProcSetImageC = false;
    std::vector<TPDFFont*> Fonts;
    int32_t ResourcesObjectNumber = 0;
    int32_t ObjectNumber = 0;
    int32_t ContentObjectNumber = 0;
    double TextX = 0, TextY = 0;
    double FontSize = 8;
    TPDFFont* CurrentFont = nullptr;
    std::string Dash = "[] 0";
    double HorizontalScaling = 100;
    double CharacterSpacing = 0;
    double WordSpacing = 0;
    bool InText = false;
    int32_t SaveDepth = 0;
    double TextAngle = 0;
    std::unique_ptr<platform::Metafile> Metafile;
    std::unique_ptr<platform::Canvas> Canvas;
    bool BaselineText = false;
    uint8_t FontCharset = 0;
    std::string FontName = "Helvetica";
    TFontStyles FontStyle = 0;
    bool FontChanged = true;
    bool WideFont = false;
    int32_t FontSaveDepth = 0;
    bool PathStarted = false;

private:
    TPDFFont* LookupFont(uint8_t unicode);
    std::u16string ToWide(std::string_view text) const;
    void ResizeCanvas();
    double SpacedWidth(double sum, int spaces, int glyphs) const;
    void WriteContentStream(int number);
    // Turns the web, FTP and mail addresses of a line just drawn at (x, y) into links.
    void CreateTextLinks(double x, double y, std::string_view text);
    void CreateWideTextLinks(double x, double y, const char16_t* text, int count);
    // The link over the text drawn from device x l, width wide, on the line at y.
    void CreateLinkAt(double l, double width, double y, const std::string& url);

    int32_t height_ = 842;
    int32_t width_ = 595;
    bool sizeLocked_ = false;
};
