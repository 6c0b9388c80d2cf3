// The font registry of a document and the font objects it hands out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "pdf/PDFContent.h"
#include "pdf/PDFTypes.h"
#include "platform/CharacterPlacement.h"
#include "platform/Fonts.h"

class TPDFDocument;
class TPDFWriter;
class TTTFData;

class TPDFFont {
  public:
    TPDFFont();
    ~TPDFFont();

    int32_t ObjectNumber = -1;
    std::string FaceName;
    uint8_t Style = 0;  // bold 1, italic 2
    // 0 single-byte, 1 Unicode (Type0), 2 Unicode for vertical lines (Type0 through
    // Identity-V, with the face's vertical metrics).
    uint8_t Unicode = 0;
    bool Vertical() const { return Unicode == kVerticalUnicode; }
    static constexpr uint8_t kVerticalUnicode = 2;
    bool Standard = false;
    std::string ResourceName;
    uint8_t StandardIndex = 0;
    // Single-byte TrueType, and the Unicode font of a CFF face for the bytes it shows.
    std::unique_ptr<std::array<int32_t, 256>> Widths;
    int32_t Ascent = 0;
    int32_t Descent = 0;
    bool Embed = true;
    platform::OutlineMetrics OutlineMetrics;
    std::array<bool, 256> UsedChars{};
    uint8_t FirstChar = 255;
    uint8_t LastChar = 0;
    bool Used = false;
    std::unique_ptr<TTTFData> UnicodeData;  // Unicode fonts only
    bool Symbolic = false;
    bool FixedPitch = false;
    // The face keeps its outlines in a CFF table: written as a Type0 font over a
    // CIDFontType0, which also serves the face's single-byte requests.
    bool Cff = false;

    void MarkUsedChars(std::string_view s);
    void MarkUsedChar(uint8_t b);
    // The Tj operand that shows code page 1252 bytes: the bytes, marked used, or in the
    // Unicode font of a CFF face the codes of their characters.
    TPDFOperand ShowBytes(std::string_view s);
    int32_t GetAscent() const;
    // Advance of a single-byte code in 1/1000 em (standard table or measured widths).
    int32_t CodeWidth(uint8_t c) const;
    // Writes every object of the font when a page used it; subsetTags puts the subset tag
    // before the names of a subset face (a CFF face always has it).
    void WriteFontObjects(TPDFWriter& w, bool subsetTags = false);
    // Whether WriteFontObjects writes a font program (a used, embedded TrueType or CFF face).
    bool HasProgram() const;
    // Roughly how much program there is to make: the glyphs (or characters) used.
    size_t ProgramWeight() const;
    // Makes the font program (the subset of the face, deflated) ahead of WriteFontObjects,
    // which then writes it. Any thread may make it, one font on each, once the pages are done.
    void PrepareProgram(const TPDFWriter& w);

    // A vertical font: how far c moves the pen down the line, in 1/1000 em: what the
    // face's vertical metrics give its glyph there, else one em.
    int VerticalAdvance(char32_t c);

    // The PDF name of a TrueType face: spaces as #20, then #20Bold / #20Italic.
    std::string PdfName() const;

  private:
    // The program PrepareProgram made (the callers make it first when nothing has), taken
    // and written by the two below.
    struct TProgram {
        std::string Deflated;
        size_t Length = 0;    // before deflating
        bool Subset = false;  // a subset of the face, not the face's file as it stands
    };
    std::optional<TProgram> program_;
    int WriteFontProgram(TPDFWriter& w);
    int WriteCffProgram(TPDFWriter& w);
    int WriteDescriptor(TPDFWriter& w, int programNumber, const std::string& fontName,
                        const char* programKey = "/FontFile2");
    // The CIDFont, ToUnicode CMap and Type0 font over a written descriptor.
    void WriteType0(TPDFWriter& w, const std::string& baseFont, const std::string& type0Name,
                    const char* cidSubtype, int descriptor, const std::string& widths,
                    const std::string& toUnicode, const std::string& encoding,
                    const std::vector<std::string>& verticalMetrics = {});
    // The /DW2 and /W2 entries of a vertical font's CIDFont.
    std::vector<std::string> VerticalMetricsEntries();

    void WriteStandard(TPDFWriter& w);
    void WriteTrueType(TPDFWriter& w);
    void WriteUnicode(TPDFWriter& w);

    bool subsetTags_ = false;  // for the write under way
    // Whether the face's vertical metrics serve (asked once), and the advances asked for.
    bool UsableVerticalMetrics();
    // A glyph's vertical metrics as the font writes them: the face's, except that a glyph
    // the face gives no advance down the line (UMing's 狝) takes its ideograph's rather
    // than overlap the next one.
    platform::VerticalGlyphMetrics GlyphVertical(uint16_t glyph);
    std::optional<bool> usableVerticalMetrics_;
    std::optional<platform::VerticalGlyphMetrics> ideographVertical_;
    std::map<char32_t, int> verticalAdvances_;
};

// The subset tag of a subset face: six capital letters from the MD5 digest of what the
// subset holds (its name and used codes), so that the same book gives the same bytes.
std::string SubsetTag(std::string_view subset);

class TPDFFonts {
  public:
    explicit TPDFFonts(TPDFDocument* document) : Document(document) {}

    TPDFFont* GetFont(const std::string& Name, TFontStyles Style, uint8_t Unicode);
    int Count() const { return static_cast<int>(List.size()); }
    TPDFFont* Items(int index) const { return List.at(index).get(); }
    void Clear() {
        List.clear();
        requests_.clear();
        fallbacks_.clear();
        last_ = {};
    }
    // The Unicode font of another face that shows c when the Unicode font `font` lacks it;
    // null when `font` has the character or no face has it. c is a whole character (a
    // surrogate pair combined); a lone surrogate has no face.
    TPDFFont* FallbackFor(TPDFFont* font, char32_t c, TFontStyles style);
    // The characters no face had, which pages showed as stand-in boxes, with how often
    // each was shown.
    std::map<char32_t, size_t> MissingCharacters() const;
    // The faces pages used so far, in the order they were first asked for, each once.
    std::vector<std::string> UsedFaces() const;

    TPDFDocument* Document;
    std::vector<std::unique_ptr<TPDFFont>> List;

  private:
    TPDFFont* GatherMetrics(std::unique_ptr<TPDFFont> font);
    TPDFFont* Resolve(const std::string& Name, const std::string& U, TFontStyles S,
                      uint8_t Unicode);

    // Answers already given to TrueType requests, by upper-cased name, style and variant.
    // The system's fonts do not change while a document is drawn, and a page that mixes
    // Latin and Chinese text asks for the same two fonts at every switch of variant.
    std::map<std::tuple<std::string, TFontStyles, uint8_t>, TPDFFont*> requests_;
    std::map<std::pair<TPDFFont*, char32_t>, TPDFFont*> fallbacks_;
    // The last TrueType request as it was spelled, and its answer: every line of a book
    // asks again for the font it was drawn in.
    struct TLastRequest {
        std::string Name;
        TFontStyles Style = 0;
        uint8_t Unicode = 0;
        TPDFFont* Font = nullptr;
    } last_;
    int depth_ = 0;  // guards the Helvetica/Arial fallbacks against endless recursion
};
