#include "ConvertDocument.h"

#include <exception>
#include <optional>

#include "BookCover.h"
#include "ByteWrap.h"
#include "pdf/PDF.h"
#include "platform/CodePages.h"
#include "platform/Fonts.h"

TConvertOutcome WriteDocument(const TConvertSettings& Settings,
                              const std::function<void(TPDFDocument&)>& Draw) {
    TPDFDocument doc;
    std::string failure;
    int pages = 0;
    try {
        doc.SetFileName(Settings.OutputFile);
        doc.DocumentInfo().Title = Settings.Title;
        doc.DocumentInfo().Author = Settings.Author;
        doc.SetAutoLaunch(false);
        doc.SetCompression(ctFlate);
        doc.SetOnePass(true);
        if (Settings.Workers > 0) doc.SetWorkers(Settings.Workers);
        ApplyProtection(Settings.Protection, doc);
        // Read before BeginDoc makes the file, so that a bad picture leaves nothing.
        std::optional<TBookCover> cover;
        if (!Settings.Cover.empty()) {
            cover = TBookCover::Load(CoverPathFor(Settings.Cover, Settings.InputFile));
            // Soft masks came with PDF 1.4.
            if (cover->Translucent() && doc.Version() == v13) doc.SetVersion(v14);
        }
        doc.BeginDoc();
        if (cover) {
            cover->Draw(doc, Settings.PageHeight, Settings.PageWidth);
            doc.NewPage();
        }
        Draw(doc);
        pages = doc.Pages().Count();
        doc.EndDoc();
    } catch (const std::exception& e) {
        failure = e.what();
        if (failure.empty()) failure = "Conversion failed";
    } catch (...) {
        failure = "Conversion failed";
    }
    if (!failure.empty()) {
        // EndDoc has aborted by itself when it was the one that failed.
        if (doc.Generating()) {
            try {
                doc.Abort();
            } catch (...) {
            }
        }
        return FailedOutcome(Settings.InputFile, failure);
    }
    TConvertOutcome result;
    result.Ok = true;
    result.File = Settings.InputFile;
    result.Pages = pages;
    return result;
}

std::string FontWarning(const std::string& FontName) {
    std::string name = FontName;
    uint8_t style = 0;
    if (platform::FindSystemFont(name, style)) return {};
    // The registry shows Latin text of an unknown face in Helvetica and the rest in the
    // stand-in face.
    const std::string standIn = platform::StandInFace(0);
    return "The font \"" + FontName + "\" is not installed: Helvetica shows Latin text and \"" +
           (standIn.empty() ? std::string("no TrueType face") : standIn) + "\" the rest";
}

namespace {

bool HeldBy(const TAnsiByteCounts& ansi, std::u16string_view line) {
    for (char16_t c : line)
        if (ansi[c] == 0) return false;
    return true;
}

}  // namespace

void DrawLine(TPDFPage& Page, double X, double Y, std::u16string_view Line, std::u16string& Scratch,
              const TAnsiByteCounts* Ansi) {
    if (Line.empty()) return;
    if (Ansi && HoldsURLPrefix(Line) && HeldBy(*Ansi, Line)) {
        Page.TextOut(X, Y, 0, platform::WideToMultiByte(Ansi->CodePage(), Line));
        return;
    }
    const char16_t* text = Line.data();
    for (char16_t c : Line) {
        if (c < 32) {
            Scratch.assign(Line);
            for (char16_t& d : Scratch)
                if (d < 32) d = u' ';
            text = Scratch.data();
            break;
        }
    }
    Page.WideTextOut(X, Y, 0, text, static_cast<int>(Line.size()));
}
