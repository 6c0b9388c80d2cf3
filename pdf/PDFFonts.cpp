/*
 * Hands out the fonts a document's pages draw with, and writes them as PDF objects.
 * TPDFFonts::GetFont maps a family name, a style and a variant (0 single-byte, nonzero Unicode)
 * either to one of the standard faces numbered 0 to 13 or to a system face, which it measures once
 * and keeps in List. Answers are cached by request, and FallbackFor finds another face for a
 * character a Unicode font lacks. While pages are drawn, each font records the bytes or characters
 * it shows. Afterwards PrepareProgram may build each embedded program ahead of time, and
 * WriteFontObjects writes the program, the descriptor and the font dictionaries, taking a prepared
 * program or making one itself.
 */
#include "pdf/PDFFonts.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFStandardFonts.h"
#include "pdf/PDFWriter.h"
#include "pdf/codecs/pdfMD5.h"
#include "pdf/fonts/pdfMisc.h"
#include "pdf/fonts/pdfttf.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/CharacterPlacement.h"
#include "platform/Text.h"

TPDFFont::TPDFFont() = default;
TPDFFont::~TPDFFont() = default;

void TPDFFont::MarkUsedChar(uint8_t b) {
    // Standard and Unicode fonts do not use the byte map, so nothing is recorded for them.
    // FirstChar starts at 255 and LastChar at 0, so the first byte marked sets both.
    if (Standard || Unicode) return;
    UsedChars[b] = true;
    if (b < FirstChar) FirstChar = b;
    if (b > LastChar) LastChar = b;
}

void TPDFFont::MarkUsedChars(std::string_view s) {
    if (Standard || Unicode) return;
    for (char c : s) MarkUsedChar(static_cast<uint8_t>(c));
}

// StandardIndex selects the row of the built-in tables for a standard face; any other font returns
// its measured ascent.
int32_t TPDFFont::GetAscent() const { return Standard ? StandardAscents[StandardIndex] : Ascent; }

int32_t TPDFFont::CodeWidth(uint8_t c) const {
    // Widths exists only for single-byte TrueType fonts and for the Unicode font of a CFF face;
    // any other font has no byte widths and gives 0.
    if (Standard) return StandardWidths[StandardIndex][c];
    if (Widths) return (*Widths)[c];
    return 0;
}

TPDFOperand TPDFFont::ShowBytes(std::string_view s) {
    if (!Unicode) {
        MarkUsedChars(s);
        return TPDFOperand::String(s);
    }
    std::string codes;
    // Each byte is read as code page 1252, its character is registered with the face's data, and
    // the code it returns is written as four hex digits.
    for (char c : s) codes += HexWord(UnicodeData->UseCodePoint(WinAnsiToUnicode(uint8_t(c))));
    return TPDFOperand::HexString(codes);
}

std::string TPDFFont::PdfName() const {
    // PDF names cannot hold spaces, so "Times New Roman" bold becomes Times#20New#20Roman#20Bold.
    std::string name = ReplaceChar(FaceName, ' ', "#20");
    if (Style & fsBold) name += "#20Bold";
    if (Style & fsItalic) name += "#20Italic";
    return name;
}

// ---------------------------------------------------------------------------------------
// Registry

TPDFFont* TPDFFonts::GetFont(const std::string& Name, TFontStyles Style, uint8_t Unicode) {
    // The shortcut compares the name as spelled, case and all, and the full style. A request that
    // differs only in case falls through to the upper-cased requests_ map below.
    if (Unicode != 0 && last_.Font && last_.Unicode == Unicode && last_.Style == Style &&
        last_.Name == Name)
        return last_.Font;
    std::string U = platform::AsciiUpper(Name);
    TFontStyles S = Style & (fsBold | fsItalic);

    if (Unicode == 0) {
        int index = -1;
        // Bold adds 1 and italic 2, so Times bold italic is 4 + 3 = 7 and is named F7. Symbol and
        // ZapfDingbats have no variants.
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
            // Each standard face is created at most once, and the created face is reused by every
            // later request for it.
            for (auto& f : List)
                if (f->Standard && f->StandardIndex == index) return f.get();
            auto font = std::make_unique<TPDFFont>();
            font->Standard = true;
            font->StandardIndex = static_cast<uint8_t>(index);
            font->ResourceName = "F" + std::to_string(index);
            List.push_back(std::move(font));
            return List.back().get();
        }
        // With emulation on, these common system families become their standard look-alikes, and
        // no system font is looked up.
        if (Document->EmulateStandardFont()) {
            if (U == "ARIAL") return GetFont("Helvetica", S, 0);
            if (U == "TIMES NEW ROMAN") return GetFont("Times", S, 0);
            if (U == "COURIER NEW") return GetFont("Courier", S, 0);
        }
    }

    // The key holds only the bold and italic bits of the style. Single-byte requests that missed
    // the standard names land here too, but only Unicode requests fill last_.
    auto key = std::make_tuple(U, S, Unicode);
    TPDFFont* font;
    if (auto it = requests_.find(key); it != requests_.end()) {
        font = it->second;
    } else {
        font = Resolve(Name, U, S, Unicode);
        // The answer is stored even when Resolve redirected the request, for example a CFF face's
        // single-byte request answered by its Unicode font.
        requests_[key] = font;
    }
    if (Unicode != 0) last_ = {Name, Style, Unicode, font};
    return font;
}

TPDFFont* TPDFFonts::Resolve(const std::string& Name, const std::string& U, TFontStyles S,
                             uint8_t Unicode) {
    // The lookup matches by upper-cased face name, masked style and the same Unicode variant;
    // standard faces are skipped.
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
    // systemName and settled are read back afterwards as the name and style the system actually
    // found.
    if (!platform::FindSystemFont(systemName, settled)) {
        // Both fallbacks are ordinary faces; if even they are missing there is nothing left
        // to try, and asking again would never end.
        if (depth_ > 0) throw TPDFException("No TrueType font is available for \"" + Name + "\"");
        // The Leave guard restores depth_ when the fallback returns or throws, so the next
        // unrelated request starts from zero.
        ++depth_;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth_};
        // A single-byte request falls back to standard Helvetica, which never reaches Resolve
        // again.
        if (Unicode == 0) return GetFont("Helvetica", S, 0);
        const std::string standIn = platform::StandInFace(S);
        if (standIn.empty())
            throw TPDFException("No TrueType font is available for \"" + Name + "\"");
        return GetFont(standIn, S, Unicode);
    }
    // The system may have re-spelled the name (a substitute or another spelling of the
    // family): a font made for it under that spelling serves this request too.
    if (TPDFFont* f = find(platform::AsciiUpper(systemName), settled)) return f;

    auto font = std::make_unique<TPDFFont>();
    font->Unicode = Unicode;
    font->FaceName = systemName;
    font->Style = settled;
    // Only a request named Wingdings, in any case, is symbolic; this later selects
    // MacRomanEncoding in WriteTrueType.
    font->Symbolic = U == "WINGDINGS";
    font->Embed = true;
    // The document's list is matched against the requested name, not the name the system found.
    for (const std::string& n : Document->NonEmbeddedFont())
        if (platform::AsciiUpper(n) == U) font->Embed = false;
    if (std::optional<platform::FontFace> face = platform::SelectFace(systemName, settled))
        font->Cff = face->Cff;
    // A CID-keyed CFF program cannot back a simple font, and a one-byte CMap cannot reach
    // its CIDs: the face's single-byte requests are served by its Unicode font, which shows
    // code page 1252 bytes as the codes of their characters (ShowBytes).
    if (font->Cff && Unicode == 0) return GetFont(Name, S, 1);
    return GatherMetrics(std::move(font));
}

TPDFFont* TPDFFonts::FallbackFor(TPDFFont* font, char32_t c, TFontStyles style) {
    // Single-byte and standard fonts have no UnicodeData and get no fallback, and neither does a
    // font that has the character.
    if (!font->UnicodeData || font->UnicodeData->HasCodePoint(c)) return nullptr;
    auto key = std::make_pair(font, c);
    // Misses are cached too, so a character no face has is searched for only once per font.
    if (auto it = fallbacks_.find(key); it != fallbacks_.end()) return it->second;
    TPDFFont* found = nullptr;
    // A lone surrogate is half of a character; no face shows it.
    if (!platform::IsSurrogate(c)) {
        // From a face that looks like the font's own, so that the character does not
        // stand out of the page.
        std::string face =
            platform::FindFaceForChar(c, style & (fsBold | fsItalic), font->FaceName);
        if (!face.empty()) {
            try {
                found = GetFont(face, style, font->Unicode);
            } catch (const std::runtime_error&) {
                // A face that cannot be read (its metrics, or tables the font readers
                // reject) leaves the stand-in glyph; anything else is a fault of ours.
                found = nullptr;
            }
            // A face that is the font itself or lacks the character gives no fallback, which keeps
            // callers from switching fonts for nothing.
            if (found == font || (found && !found->UnicodeData->HasCodePoint(c))) found = nullptr;
        }
    }
    // A CFF program has no room for glyph slots of our own: a character no face has is
    // shown by the stand-in box of the TrueType face that stands in for missing faces,
    // which copies out as the character as every stand-in does.
    if (!found && font->Cff && TTTFData::NeedsStandIn(c)) {
        const std::string standIn = platform::StandInFace(style & (fsBold | fsItalic));
        try {
            if (!standIn.empty()) found = GetFont(standIn, style, font->Unicode);
        } catch (const std::runtime_error&) {
            found = nullptr;
        }
        if (found && (found == font || found->Cff)) found = nullptr;
    }
    fallbacks_.emplace(key, found);
    return found;
}

std::map<char32_t, size_t> TPDFFonts::MissingCharacters() const {
    std::map<char32_t, size_t> missing;
    for (const auto& f : List)
        if (f->UnicodeData)
            for (const auto& [c, standIn] : f->UnicodeData->StandIns()) missing[c] += standIn.Uses;
    return missing;
}

std::vector<std::string> TPDFFonts::UsedFaces() const {
    std::vector<std::string> faces;
    for (const auto& f : List) {
        if (!f->Used) continue;
        // Names are deduplicated, so the bold and regular fonts of one face give a single entry,
        // placed where the face first appears in List.
        const std::string name = f->Standard ? StandardFontNames[f->StandardIndex] : f->FaceName;
        if (std::find(faces.begin(), faces.end(), name) == faces.end()) faces.push_back(name);
    }
    return faces;
}

TPDFFont* TPDFFonts::GatherMetrics(std::unique_ptr<TPDFFont> font) {
    platform::TextMetrics tm;
    platform::OutlineMetrics om;
    // Ascent, descent, pitch and outline metrics come from the system, and a face it cannot
    // measure makes the request throw.
    if (!platform::GetFontMetrics(font->FaceName, font->Style, tm, om))
        throw TPDFException("Cannot recieve data from font");
    font->Ascent = tm.Ascent;
    font->Descent = tm.Descent;
    font->FixedPitch = tm.FixedPitch;
    font->OutlineMetrics = om;
    if (font->Unicode) {
        font->UnicodeData = std::make_unique<TTTFData>(font->FaceName, font->Style);
        if (font->Cff) {
            // Measured as the bytes will be shown.
            font->Widths = std::make_unique<std::array<int32_t, 256>>();
            // All 256 code page 1252 bytes are measured through the face's character widths, so
            // CodeWidth works for this Unicode font as well.
            for (int i = 0; i < 256; ++i)
                (*font->Widths)[i] =
                    font->UnicodeData->CodePointWidth(WinAnsiToUnicode(static_cast<uint8_t>(i)));
        }
    } else {
        font->Widths = std::make_unique<std::array<int32_t, 256>>();
        int32_t widths[256];
        if (!platform::GetAnsiWidths(font->FaceName, font->Style, widths))
            throw TPDFException("Cannot recieve data from font");
        // A fixed-pitch face gives every code the width of byte 0.
        for (int i = 0; i < 256; ++i) (*font->Widths)[i] = font->FixedPitch ? widths[0] : widths[i];
    }
    List.push_back(std::move(font));
    int nonStandard = 0;
    for (auto& f : List) nonStandard += f->Standard ? 0 : 1;
    // The number counts every non-standard font, this one included, so the first TrueType font is
    // TT1, the next TT2, and names stay distinct until Clear.
    List.back()->ResourceName = "TT" + std::to_string(nonStandard);
    return List.back().get();
}

// ---------------------------------------------------------------------------------------
// Writing

std::string SubsetTag(std::string_view subset) {
    const TMD5Digest digest = MD5Digest(subset);
    std::string tag;
    // Each of the first six digest bytes is reduced modulo 26 into A to Z; a byte of 200 gives 200
    // % 26 = 18, the letter S.
    for (size_t i = 0; i < 6; ++i) tag += char('A' + digest[i] % 26);
    return tag;
}

namespace {

constexpr const char* kIdentitySystemInfo = "<</Ordering(Identity)/Registry(Adobe)/Supplement 0>>";

}  // namespace

void TPDFFont::WriteFontObjects(TPDFWriter& w, bool subsetTags) {
    if (!Used) return;
    // The flag is kept in a member so that WriteTrueType and WriteUnicode can read it during this
    // write.
    subsetTags_ = subsetTags;
    if (Standard)
        WriteStandard(w);
    else if (Unicode)
        WriteUnicode(w);
    else
        WriteTrueType(w);
}
void TPDFFont::WriteStandard(TPDFWriter& w) {
    w.BeginObject(ObjectNumber);
    w.Line("/Type /Font");
    w.Line("/Subtype /Type1");
    w.Line(std::string("/BaseFont /") + StandardFontNames[StandardIndex]);
    // Symbol (12) and ZapfDingbats (13) keep their built-in encodings, so only the first twelve
    // faces get WinAnsiEncoding.
    if (StandardIndex < 12) w.Line("/Encoding /WinAnsiEncoding");
    w.Line("/FirstChar 32");
    w.Line("/LastChar 255");
    w.EndObject();
}

bool TPDFFont::HasProgram() const {
    // These are the same conditions WriteTrueType and WriteUnicode use to embed: a Unicode face
    // always embeds, and a single-byte face only when some byte was marked (FirstChar <=
    // LastChar).
    return Used && !Standard && Embed && (Unicode != 0 || FirstChar <= LastChar);
}

size_t TPDFFont::ProgramWeight() const {
    if (Unicode != 0 && UnicodeData) return UnicodeData->UsedCount();
    return size_t(std::count(UsedChars.begin(), UsedChars.end(), true));
}

void TPDFFont::PrepareProgram(const TPDFWriter& w) {
    TProgram made;
    std::string data;
    // A single-byte subset is built from the Unicode values of the marked bytes, in sorted order.
    if (Unicode == 0) {
        std::vector<uint16_t> codes;
        for (int c = FirstChar; c <= LastChar; ++c)
            if (UsedChars[c]) codes.push_back(WinAnsiToUnicode(static_cast<uint8_t>(c)));
        // The guard keeps an empty list from being sorted with a last index of -1.
        if (!codes.empty()) SortWords(codes.data(), static_cast<int>(codes.size()) - 1);
        SubsetAnsiFont(FaceName, Style, data, static_cast<uint16_t>(codes.size()), codes.data());
    } else if (!Cff && platform::AsciiUpper(FaceName).find(".TMP") != std::string::npos) {
        platform::FontBytes file;
        if (!platform::GetFontData(FaceName, Style, 0, file))
            throw TPDFException("Cannot recieve data from font");
        data.assign(file.begin(), file.end());
    } else {
        UnicodeData->WriteSubset(data);
        made.Subset = true;
    }
    // The uncompressed size is kept because WriteFontProgram writes it as /Length1.
    made.Length = data.size();
    made.Deflated = w.Deflate(data, TPDFStreamKind::FontProgram);
    program_ = std::move(made);
}

int TPDFFont::WriteFontProgram(TPDFWriter& w) {
    const size_t size = program_->Length;
    int n = -1;
    w.WriteStream(n, std::move(program_->Deflated), [&](const std::string& length) {
        w.Line("/Filter /FlateDecode " + length + " /Length1 " +
               TPDFWriter::Integer(static_cast<long long>(size)));
    });
    // The prepared program is used once; a later write has to prepare it again.
    program_.reset();
    return n;
}

int TPDFFont::WriteCffProgram(TPDFWriter& w) {
    int n = -1;
    w.WriteStream(n, std::move(program_->Deflated), [&](const std::string& length) {
        // A CFF stream carries no /Length1, only its subtype.
        w.Line("/Filter /FlateDecode " + length + " /Subtype /CIDFontType0C");
    });
    program_.reset();
    return n;
}

int TPDFFont::WriteDescriptor(TPDFWriter& w, int programNumber, const std::string& fontName,
                              const char* programKey) {
    const platform::OutlineMetrics& om = OutlineMetrics;
    int n = -1;
    w.BeginObject(n);
    w.Line("/Type /FontDescriptor");
    w.Line("/Ascent " + TPDFWriter::Integer(om.Ascent));
    // Deliberately the same for every face, whatever it measures: CapHeight 666 and
    // /Flags 32 (nonsymbolic, even for a symbol face) keep the descriptors of the books we
    // write byte for byte those of earlier versions; viewers draw from the program itself.
    w.Line("/CapHeight 666");
    w.Line("/Descent " + TPDFWriter::Integer(om.Descent));
    w.Line("/Flags 32");
    w.Line("/FontBBox " + TPDFWriter::Array(std::array<std::string, 4>{
                              TPDFWriter::Integer(om.BBoxLeft), TPDFWriter::Integer(om.BBoxBottom),
                              TPDFWriter::Integer(om.BBoxRight), TPDFWriter::Integer(om.BBoxTop)}));
    w.Line("/FontName /" + fontName);
    // ItalicAngle is written as om.ItalicAngle divided by ten in integer division.
    w.Line("/ItalicAngle " + TPDFWriter::Integer(om.ItalicAngle / 10));
    w.Line("/StemV 87");
    // programNumber is 0 when nothing was embedded, and then the descriptor names no font file.
    if (programNumber > 0) w.Line(programKey + (" " + TPDFWriter::Ref(programNumber)));
    w.EndObject();
    return n;
}

void TPDFFont::WriteTrueType(TPDFWriter& w) {
    int program = 0;
    if (Embed && FirstChar <= LastChar) {
        if (!program_) PrepareProgram(w);
        program = WriteFontProgram(w);
    }
    std::string widths;
    for (int c = FirstChar; c <= LastChar; ++c) {
        // Every code from FirstChar to LastChar gets an entry, and a code in between that was
        // never marked gets width 0.
        widths += UsedChars[c] ? TPDFWriter::Integer((*Widths)[c]) + " " : "0 ";
        // A line break follows each code divisible by 16, which keeps the array's lines short.
        if (c % 16 == 0) widths += "\r\n";
    }
    // The face named Marlett is copied whole: no subset.
    const bool tagged = subsetTags_ && program != 0 && platform::AsciiUpper(FaceName) != "MARLETT";
    const std::string name =
        tagged ? SubsetTag(PdfName() + "/" + std::to_string(FirstChar) + "/" + widths) + "+" +
                     PdfName()
               : PdfName();
    int descriptor = WriteDescriptor(w, program, name);
    w.BeginObject(ObjectNumber);
    w.Line("/Type /Font");
    w.Line("/Subtype /TrueType");
    w.Line("/BaseFont /" + name);
    w.Line("/FirstChar " + TPDFWriter::Integer(FirstChar));
    w.Line("/LastChar " + TPDFWriter::Integer(LastChar));
    w.Line(Symbolic ? "/Encoding /MacRomanEncoding" : "/Encoding /WinAnsiEncoding");
    w.Line("/FontDescriptor " + TPDFWriter::Ref(descriptor));
    w.Line("/Widths [" + widths + "]");
    w.EndObject();
}

void TPDFFont::WriteUnicode(TPDFWriter& w) {
    int program = 0;
    bool subset = false;
    if (Embed) {
        if (!program_) PrepareProgram(w);
        subset = program_->Subset;
        program = Cff ? WriteCffProgram(w) : WriteFontProgram(w);
    }
    const std::string widths = UnicodeData->GetWArray();
    // A copied whole file is never tagged; a CFF subset always is, and a TrueType subset only when
    // the caller asked for tags.
    const bool tagged = subset && (Cff || subsetTags_);
    const std::string name = tagged ? SubsetTag(PdfName() + widths) + "+" + PdfName() : PdfName();
    int descriptor =
        Cff ? WriteDescriptor(w, program, name, "/FontFile3") : WriteDescriptor(w, program, name);
    std::string cmap;
    UnicodeData->WriteToUnicode(ResourceName, cmap);
    const std::string encoding = Vertical() ? "Identity-V" : "Identity-H";
    // Over a CIDFontType0 the Type0 font is named for the CIDFont and its CMap together.
    WriteType0(w, name, Cff ? name + "-" + encoding : name, Cff ? "/CIDFontType0" : "/CIDFontType2",
               descriptor, widths, cmap, "/" + encoding,
               Vertical() ? VerticalMetricsEntries() : std::vector<std::string>{});
}

void TPDFFont::WriteType0(TPDFWriter& w, const std::string& baseFont, const std::string& type0Name,
                          const char* cidSubtype, int descriptor, const std::string& widths,
                          const std::string& toUnicode, const std::string& encoding,
                          const std::vector<std::string>& verticalMetrics) {
    // cid starts at -1 and is read back after BeginObject, so that the Type0 font can refer to it.
    int cid = -1;
    w.BeginObject(cid);
    w.Line("/Type /Font");
    w.Line("/BaseFont /" + baseFont);
    w.Line(std::string("/Subtype ") + cidSubtype);
    w.Line(std::string("/CIDSystemInfo ") + kIdentitySystemInfo);
    w.Line("/DW 1000");
    w.Line("/W" + widths);
    for (const std::string& line : verticalMetrics) w.Line(line);
    w.Line("/FontDescriptor " + TPDFWriter::Ref(descriptor));
    w.EndObject();

    int cmap = -1;
    w.WriteStream(cmap, w.Deflate(toUnicode, TPDFStreamKind::CMap),
                  [&](const std::string& length) { w.Line("/Filter /FlateDecode " + length); });

    // The Type0 dictionary is written last, under the font's own ObjectNumber, and refers to the
    // CIDFont and the CMap written just before.
    w.BeginObject(ObjectNumber);
    w.Line("/Type /Font");
    w.Line("/Subtype /Type0");
    w.Line("/BaseFont /" + type0Name);
    w.Line("/Encoding " + encoding);
    w.Line("/DescendantFonts [" + TPDFWriter::Ref(cid) + "]");
    w.Line("/ToUnicode " + TPDFWriter::Ref(cmap));
    w.EndObject();
}

bool TPDFFont::UsableVerticalMetrics() {
    // The face is asked only once; the optional remembers a false answer as well.
    if (!usableVerticalMetrics_)
        usableVerticalMetrics_ = platform::HasUsableVerticalMetrics(FaceName, Style);
    return *usableVerticalMetrics_;
}

platform::VerticalGlyphMetrics TPDFFont::GlyphVertical(uint16_t glyph) {
    // The ideograph's metrics are fetched the first time they are needed and then reused as the
    // default for every glyph without an advance.
    if (!ideographVertical_)
        ideographVertical_ = platform::GlyphVerticalMetrics(
            FaceName, Style, UnicodeData->Cmap().FindGlyph(u'\u4E00'));
    const platform::VerticalGlyphMetrics m = platform::GlyphVerticalMetrics(FaceName, Style, glyph);
    // A glyph with a zero or negative advance takes the ideograph's metrics in full, origin
    // included.
    return m.Advance > 0 ? m : *ideographVertical_;
}

int TPDFFont::VerticalAdvance(char32_t c) {
    // One em is the answer when there is no Unicode data or the face's vertical metrics are
    // unusable.
    if (!UnicodeData || !UsableVerticalMetrics()) return 1000;
    auto [it, added] = verticalAdvances_.try_emplace(c, 1000);
    // try_emplace tells whether the character is new, so each character's glyph is looked up once
    // and then memoised.
    if (added) it->second = GlyphVertical(UnicodeData->VerticalShownGlyph(c)).Advance;
    return it->second;
}

std::vector<std::string> TPDFFont::VerticalMetricsEntries() {
    // Without vertical metrics of its own every glyph takes an em down the line, its
    // origin placed so that the face's typographic ascent and descent lie evenly in the em.
    const platform::OutlineMetrics& om = OutlineMetrics;
    // The origin is the ascent plus half of what the ascent-to-descent span leaves of the em: with
    // Ascent 900 and Descent -200 the span is 1100, giving 900 + (-100)/2 = 850.
    const int32_t centred = om.Ascent + (1000 - (om.Ascent - om.Descent)) / 2;
    if (!UsableVerticalMetrics()) return {"/DW2 [" + TPDFWriter::Integer(centred) + " -1000]"};
    // With them, the default is the face's ideograph and W2 lists the glyphs that differ.
    const platform::VerticalGlyphMetrics ideograph =
        GlyphVertical(UnicodeData->Cmap().FindGlyph(u'\u4E00'));
    std::string w2;
    for (const TTTFData::TUsedGlyph& g : UnicodeData->UsedGlyphs()) {
        const platform::VerticalGlyphMetrics m = GlyphVertical(g.Glyph);
        // Glyphs that match the ideograph in both advance and origin are left to the DW2 default.
        if (m.Advance == ideograph.Advance && m.OriginY == ideograph.OriginY) continue;
        // Each W2 entry is code [ -advance  half-width  originY ]; the horizontal origin sits at
        // half the glyph's width.
        w2 += TPDFWriter::Integer(g.Code) + " [" + TPDFWriter::Integer(-m.Advance) + " " +
              TPDFWriter::Integer(g.Width / 2) + " " + TPDFWriter::Integer(m.OriginY) + "]";
    }
    std::vector<std::string> entries{"/DW2 [" + TPDFWriter::Integer(ideograph.OriginY) + " " +
                                     TPDFWriter::Integer(-ideograph.Advance) + "]"};
    if (!w2.empty()) entries.push_back("/W2 [" + w2 + "]");
    return entries;
}
