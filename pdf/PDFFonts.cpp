#include "pdf/PDFFonts.h"

#include <algorithm>
#include <stdexcept>

#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFStandardFonts.h"
#include "pdf/fonts/pdfMisc.h"
#include "pdf/fonts/pdfttf.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/Text.h"

TPDFFont::TPDFFont() = default;
TPDFFont::~TPDFFont() = default;

void TPDFFont::MarkUsedChar(uint8_t b) {
    if (Standard || Unicode) return;
    UsedChars[b] = true;
    if (b < FirstChar) FirstChar = b;
    if (b > LastChar) LastChar = b;
}

void TPDFFont::MarkUsedChars(std::string_view s) {
    if (Standard || Unicode) return;
    for (char c : s) MarkUsedChar(static_cast<uint8_t>(c));
}

int32_t TPDFFont::GetAscent() const { return Standard ? StandardAscents[StandardIndex] : Ascent; }

int32_t TPDFFont::CodeWidth(uint8_t c) const {
    if (Standard) return StandardWidths[StandardIndex][c];
    if (Widths) return (*Widths)[c];
    return 0;
}

std::string TPDFFont::PdfName() const {
    std::string name = ReplaceChar(FaceName, ' ', "#20");
    if (Style & fsBold) name += "#20Bold";
    if (Style & fsItalic) name += "#20Italic";
    return name;
}

// ---------------------------------------------------------------------------------------
// Registry

TPDFFont* TPDFFonts::GetFont(const std::string& Name, TFontStyles Style, uint8_t Unicode) {
    std::string U = platform::AsciiUpper(Name);
    TFontStyles S = Style & (fsBold | fsItalic);

    if (Unicode == 0) {
        int index = -1;
        int variant = ((S & fsBold) ? 1 : 0) + ((S & fsItalic) ? 2 : 0);
        if (U == "HELVETICA")
            index = 0 + variant;
        else if (U == "TIMES")
            index = 4 + variant;
        else if (U == "COURIER")
            index = 8 + variant;
        else if (U == "SYMBOL")
            index = 12;
        else if (U == "ZAPFDINGBATS")
            index = 13;
        if (index >= 0) {
            for (auto& f : List)
                if (f->Standard && f->StandardIndex == index) return f.get();
            auto font = std::make_unique<TPDFFont>();
            font->Standard = true;
            font->StandardIndex = static_cast<uint8_t>(index);
            font->ResourceName = "F" + std::to_string(index);
            List.push_back(std::move(font));
            return List.back().get();
        }
        if (Document->EmulateStandardFont()) {
            if (U == "ARIAL") return GetFont("Helvetica", S, 0);
            if (U == "TIMES NEW ROMAN") return GetFont("Times", S, 0);
            if (U == "COURIER NEW") return GetFont("Courier", S, 0);
        }
    }

    auto key = std::make_tuple(U, S, Unicode);
    if (auto it = requests_.find(key); it != requests_.end()) return it->second;
    TPDFFont* font = Resolve(Name, U, S, Unicode);
    requests_[key] = font;
    return font;
}

TPDFFont* TPDFFonts::Resolve(const std::string& Name, const std::string& U, TFontStyles S,
                             uint8_t Unicode) {
    auto find = [&](const std::string& upperName, TFontStyles style) -> TPDFFont* {
        for (auto& f : List)
            if (!f->Standard && f->Style == style && f->Unicode == Unicode &&
                platform::AsciiUpper(f->FaceName) == upperName)
                return f.get();
        return nullptr;
    };
    if (TPDFFont* f = find(U, S)) return f;

    std::string systemName = Name;
    TFontStyles settled = S;
    if (!platform::FindSystemFont(systemName, settled)) {
        // Both fallbacks are ordinary faces; if even they are missing there is nothing left
        // to try, and asking again would never end.
        if (depth_ > 0) throw TPDFException("No TrueType font is available for \"" + Name + "\"");
        ++depth_;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth_};
        if (Unicode == 0) return GetFont("Helvetica", S, 0);
        const std::string standIn = platform::StandInFace(S);
        if (standIn.empty())
            throw TPDFException("No TrueType font is available for \"" + Name + "\"");
        return GetFont(standIn, S, 1);
    }
    // The system may have re-spelled the name (a substitute or another spelling of the
    // family): a font made for it under that spelling serves this request too.
    if (TPDFFont* f = find(platform::AsciiUpper(systemName), settled)) return f;

    auto font = std::make_unique<TPDFFont>();
    font->Unicode = Unicode;
    font->FaceName = systemName;
    font->Style = settled;
    font->Symbolic = U == "WINGDINGS";
    font->Embed = true;
    for (const std::string& n : Document->NonEmbeddedFont())
        if (platform::AsciiUpper(n) == U) font->Embed = false;
    return GatherMetrics(std::move(font));
}

TPDFFont* TPDFFonts::FallbackFor(TPDFFont* font, char32_t c, TFontStyles style) {
    if (!font->UnicodeData || font->UnicodeData->HasCodePoint(c)) return nullptr;
    auto key = std::make_pair(font, c);
    if (auto it = fallbacks_.find(key); it != fallbacks_.end()) return it->second;
    TPDFFont* found = nullptr;
    // A lone surrogate is half of a character; no face shows it.
    if (!platform::IsSurrogate(c)) {
        std::string face = platform::FindFaceForChar(c, style & (fsBold | fsItalic));
        if (!face.empty()) {
            try {
                found = GetFont(face, style, 1);
            } catch (const std::runtime_error&) {
                // A face that cannot be read (its metrics, or tables the font readers
                // reject) leaves the stand-in glyph; anything else is a fault of ours.
                found = nullptr;
            }
            if (found == font || (found && !found->UnicodeData->HasCodePoint(c))) found = nullptr;
        }
    }
    fallbacks_.emplace(key, found);
    return found;
}

TPDFFont* TPDFFonts::GatherMetrics(std::unique_ptr<TPDFFont> font) {
    platform::TextMetrics tm;
    platform::OutlineMetrics om;
    if (!platform::GetFontMetrics(font->FaceName, font->Style, tm, om))
        throw TPDFException("Cannot recieve data from font");
    font->Ascent = tm.Ascent;
    font->Descent = tm.Descent;
    font->FixedPitch = tm.FixedPitch;
    font->OutlineMetrics = om;
    if (font->Unicode) {
        font->UnicodeData = std::make_unique<TTTFData>(font->FaceName, font->Style);
    } else {
        font->Widths = std::make_unique<std::array<int32_t, 256>>();
        int32_t widths[256];
        if (!platform::GetAnsiWidths(font->FaceName, font->Style, widths))
            throw TPDFException("Cannot recieve data from font");
        for (int i = 0; i < 256; ++i) (*font->Widths)[i] = font->FixedPitch ? widths[0] : widths[i];
    }
    List.push_back(std::move(font));
    int nonStandard = 0;
    for (auto& f : List) nonStandard += f->Standard ? 0 : 1;
    List.back()->ResourceName = "TT" + std::to_string(nonStandard);
    return List.back().get();
}

// ---------------------------------------------------------------------------------------
// Writing

void TPDFFont::WriteFontObjects(TPDFDocument& doc) {
    if (!Used) return;
    if (Standard)
        WriteStandard(doc);
    else if (Unicode)
        WriteUnicode(doc);
    else
        WriteTrueType(doc);
}

void TPDFFont::WriteStandard(TPDFDocument& doc) {
    doc.StartObj(ObjectNumber);
    doc.WriteString("/Type /Font", true);
    doc.WriteString("/Subtype /Type1", true);
    doc.WriteString(std::string("/BaseFont /") + StandardFontNames[StandardIndex], true);
    if (StandardIndex < 12) doc.WriteString("/Encoding /WinAnsiEncoding", true);
    doc.WriteString("/FirstChar 32", true);
    doc.WriteString("/LastChar 255", true);
    doc.EndDict();
    doc.EndObj();
}

int TPDFFont::WriteFontProgram(TPDFDocument& doc, const std::string& program) {
    std::string data = doc.DeflateStream(program, TCompressionLevel::clMax);
    int n = -1;
    doc.StartObj(n);
    doc.WriteString("/Filter /FlateDecode /Length " + std::to_string(data.size()) + " /Length1 " +
                        std::to_string(program.size()),
                    true);
    doc.EndDict();
    doc.WriteStreamData(n, std::move(data));
    return n;
}

int TPDFFont::WriteDescriptor(TPDFDocument& doc, int programNumber) {
    const platform::OutlineMetrics& om = OutlineMetrics;
    int n = -1;
    doc.StartObj(n);
    doc.WriteString("/Type /FontDescriptor", true);
    doc.WriteString("/Ascent " + std::to_string(om.Ascent), true);
    // Deliberately the same for every face, whatever it measures: CapHeight 666 and
    // /Flags 32 (nonsymbolic, even for a symbol face) keep the descriptors of the books we
    // write byte for byte those of earlier versions; viewers draw from the program itself.
    doc.WriteString("/CapHeight 666", true);
    doc.WriteString("/Descent " + std::to_string(om.Descent), true);
    doc.WriteString("/Flags 32", true);
    doc.WriteString("/FontBBox [" + std::to_string(om.BBoxLeft) + " " +
                        std::to_string(om.BBoxBottom) + " " + std::to_string(om.BBoxRight) + " " +
                        std::to_string(om.BBoxTop) + "]",
                    true);
    doc.WriteString("/FontName /" + PdfName(), true);
    doc.WriteString("/ItalicAngle " + std::to_string(om.ItalicAngle / 10), true);
    doc.WriteString("/StemV 87", true);
    if (programNumber > 0)
        doc.WriteString("/FontFile2 " + std::to_string(programNumber) + " 0 R", true);
    doc.EndDict();
    doc.EndObj();
    return n;
}

void TPDFFont::WriteTrueType(TPDFDocument& doc) {
    int program = 0;
    if (Embed && FirstChar <= LastChar) {
        std::vector<uint16_t> codes;
        for (int c = FirstChar; c <= LastChar; ++c)
            if (UsedChars[c]) codes.push_back(WinAnsiToUnicode(static_cast<uint8_t>(c)));
        if (!codes.empty()) SortWords(codes.data(), static_cast<int>(codes.size()) - 1);
        std::string data;
        SubsetAnsiFont(FaceName, Style, data, static_cast<uint16_t>(codes.size()), codes.data());
        program = WriteFontProgram(doc, data);
    }
    std::string widths;
    for (int c = FirstChar; c <= LastChar; ++c) {
        widths += UsedChars[c] ? std::to_string((*Widths)[c]) + " " : "0 ";
        if (c % 16 == 0) widths += "\r\n";
    }
    int descriptor = WriteDescriptor(doc, program);
    doc.StartObj(ObjectNumber);
    doc.WriteString("/Type /Font", true);
    doc.WriteString("/Subtype /TrueType", true);
    doc.WriteString("/BaseFont /" + PdfName(), true);
    doc.WriteString("/FirstChar " + std::to_string(FirstChar), true);
    doc.WriteString("/LastChar " + std::to_string(LastChar), true);
    doc.WriteString(Symbolic ? "/Encoding /MacRomanEncoding" : "/Encoding /WinAnsiEncoding", true);
    doc.WriteString("/FontDescriptor " + std::to_string(descriptor) + " 0 R", true);
    doc.WriteString("/Widths [" + widths + "]", true);
    doc.EndDict();
    doc.EndObj();
}

void TPDFFont::WriteUnicode(TPDFDocument& doc) {
    int program = 0;
    if (Embed) {
        std::string data;
        if (platform::AsciiUpper(FaceName).find(".TMP") != std::string::npos) {
            std::vector<uint8_t> file;
            if (!platform::GetFontData(FaceName, Style, 0, file))
                throw TPDFException("Cannot recieve data from font");
            data.assign(file.begin(), file.end());
        } else {
            UnicodeData->WriteSubset(data);
        }
        program = WriteFontProgram(doc, data);
    }
    int descriptor = WriteDescriptor(doc, program);

    int cid = -1;
    doc.StartObj(cid);
    doc.WriteString("/Type /Font", true);
    doc.WriteString("/BaseFont /" + PdfName(), true);
    doc.WriteString("/Subtype /CIDFontType2", true);
    doc.WriteString("/CIDSystemInfo <</Ordering(Identity)/Registry(Adobe)/Supplement 0>>", true);
    doc.WriteString("/DW 1000", true);
    doc.WriteString("/W" + UnicodeData->GetWArray(), true);
    doc.WriteString("/FontDescriptor " + std::to_string(descriptor) + " 0 R", true);
    doc.EndDict();
    doc.EndObj();

    std::string cmap;
    UnicodeData->WriteToUnicode(ResourceName, cmap);
    std::string data = doc.DeflateStream(cmap, TCompressionLevel::clDefault);
    int toUnicode = -1;
    doc.StartObj(toUnicode);
    doc.WriteString("/Filter /FlateDecode /Length " + std::to_string(data.size()), true);
    doc.EndDict();
    doc.WriteStreamData(toUnicode, std::move(data));

    doc.StartObj(ObjectNumber);
    doc.WriteString("/Type /Font", true);
    doc.WriteString("/Subtype /Type0", true);
    doc.WriteString("/BaseFont /" + PdfName(), true);
    doc.WriteString("/Encoding /Identity-H", true);
    doc.WriteString("/DescendantFonts [" + std::to_string(cid) + " 0 R]", true);
    doc.WriteString("/ToUnicode " + std::to_string(toUnicode) + " 0 R", true);
    doc.EndDict();
    doc.EndObj();
}
