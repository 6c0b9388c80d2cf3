/*
 * Sets up one PDF document from the settings, lets the caller's Draw fill it, and turns whatever
 * happens into a TConvertOutcome. WriteDocument keeps every step from naming the file to EndDoc
 * inside one try, so any exception becomes a failed outcome after the document is aborted. The
 * page count, the missing characters and the faces used are read before EndDoc. FontWarning and
 * MissingCharactersWarning turn those into warning lines. PrepareBookText and DrawLine are the
 * text steps the runs share around it.
 */
#include "ConvertDocument.h"

#include <exception>
#include <map>
#include <memory>

#include "BookCover.h"
#include "ByteWrap.h"
#include "TidyText.h"
#include "pdf/PDF.h"
#include "platform/CodePages.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

TConvertOutcome WriteDocument(const TConvertSettings& Settings,
                              const std::function<void(TPDFDocument&)>& Draw) {
    TPDFDocument doc;
    std::string failure;
    int pages = 0;
    std::map<char32_t, size_t> missing;
    std::vector<std::string> faces;
    try {
        doc.SetFileName(Settings.OutputFile);
        doc.DocumentInfo().Title = Settings.Title;
        doc.DocumentInfo().Author = Settings.Author;
        // What the settings give, never the library's stand-ins; the program that made the
        // book is this one.
        doc.DocumentInfo().Creator = "folimer";
        doc.DocumentInfo().Subject = Settings.Subject;
        doc.DocumentInfo().Keywords = Settings.Keywords;
        doc.SetAutoLaunch(false);
        doc.SetCompression(ctFlate);
        // Max gives ceMax and Default gives ceDefault; anything else, which is Fast, gives ceFast.
        doc.SetCompressionEffort(Settings.Compression == TCompression::Max       ? ceMax
                                 : Settings.Compression == TCompression::Default ? ceDefault
                                                                                 : ceFast);
        doc.SetOnePass(true);
        doc.SetSubsetTags(Settings.SubsetTags);
        doc.SetRightToLeft(Settings.Vertical);
        if (Settings.Workers > 0) doc.SetWorkers(Settings.Workers);
        // Raises TPDFException for a password the method refuses; the catch below turns that into
        // the failed outcome.
        ApplyProtection(Settings.Protection, Settings.Encryption, doc);
        // Read before BeginDoc makes the file, so that a bad picture leaves nothing.
        std::shared_ptr<const TBookCover> cover;
        if (!Settings.Cover.empty()) {
            cover = SharedCover(CoverPathFor(Settings.Cover, Settings.InputFile),
                                Settings.PageHeight, Settings.PageWidth);
            // Soft masks came with PDF 1.4.
            if (cover->Translucent() && doc.Version() == v13) doc.SetVersion(v14);
        }
        doc.BeginDoc();
        if (cover) {
            cover->Draw(doc, Settings.PageHeight, Settings.PageWidth);
            // The cover keeps its page to itself, so Draw starts on a fresh page.
            doc.NewPage();
        }
        Draw(doc);
        pages = doc.Pages().Count();
        missing = doc.Fonts().MissingCharacters();
        faces = doc.Fonts().UsedFaces();
        doc.EndDoc();
    } catch (const std::exception& e) {
        failure = e.what();
        // The empty test on failure is what separates failure from success below, so an exception
        // with an empty what() must still leave text here.
        if (failure.empty()) failure = "Conversion failed";
    } catch (...) {
        failure = "Conversion failed";
    }
    if (!failure.empty()) {
        // EndDoc has aborted by itself when it was the one that failed.
        if (doc.Generating()) {
            try {
                // An exception from Abort itself is swallowed so that the outcome reports the
                // original failure.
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
    // The font warning comes before the missing-characters warning.
    if (std::string w = FontWarning(BookFace(Settings), faces); !w.empty())
        result.Warnings.push_back(std::move(w));
    if (std::string w = MissingCharactersWarning(missing); !w.empty())
        result.Warnings.push_back(std::move(w));
    return result;
}

// The steps run in this order, and each later step reads the text the earlier ones left.
void PrepareBookText(std::u16string& Text, const TConvertSettings& Settings) {
    ConvertChineseScript(Text, Settings.Chinese);
    if (Settings.CornerQuotes) UseCornerQuotes(Text);
    if (Settings.Unwrap != TUnwrapMode::Off) Text = UnwrapText(Text, Settings.Unwrap);
    if (Settings.Tidy) Text = TidyText(Text, TidyIndent(Settings.English));
}

std::string FontWarning(const std::string& FontName, const std::vector<std::string>& UsedFaces) {
    std::string name = FontName;
    uint8_t style = 0;
    // No warning when FindSystemFont finds the face.
    if (platform::FindSystemFont(name, style)) return {};
    std::string list;
    for (size_t i = 0; i < UsedFaces.size(); ++i) {
        // Three faces A, B, C give "A", "B" and "C"; two give "A" and "B"; one gives just "A".
        if (i > 0) list += i + 1 == UsedFaces.size() ? " and " : ", ";
        list += "\"" + UsedFaces[i] + "\"";
    }
    return "The font \"" + FontName + "\" is not installed: the pages show " +
           (list.empty() ? std::string("no text") : list) + " instead";
}

std::string MissingCharactersWarning(const std::map<char32_t, size_t>& Missing) {
    if (Missing.empty()) return {};
    // Enough of them to find them in the book; a book in a script no face has would
    // otherwise fill the screen.
    constexpr size_t kListed = 40;
    size_t total = 0, shown = 0;
    std::string listed;
    // The map is ordered by character, so the listed ones are the lowest code points; total adds
    // the uses of every character, listed or not.
    for (const auto& [c, uses] : Missing) {
        total += uses;
        if (shown++ < kListed) {
            listed += listed.empty() ? "" : " ";
            platform::AppendUtf8(listed, c);
        }
    }
    // With 41 different characters, 40 are listed and " ..." follows; with 40 or fewer the list is
    // complete.
    if (Missing.size() > kListed) listed += " ...";
    return std::to_string(total) + (total == 1 ? " character" : " characters") + " (" +
           std::to_string(Missing.size()) +
           " different) that no installed face has are shown as boxes and copy out as "
           "themselves: " +
           listed;
}

namespace {

// True only when every UTF-16 unit has a non-zero byte count in the code page; an empty line
// counts as held.
bool HeldBy(const TAnsiByteCounts& ansi, std::u16string_view line) {
    for (char16_t c : line)
        if (ansi[c] == 0) return false;
    return true;
}

}  // namespace

void DrawLine(TPDFPage& Page, double X, double Y, std::u16string_view Line, std::u16string& Scratch,
              const TAnsiByteCounts* Ansi) {
    if (Line.empty()) return;
    // Both tests must pass; a line with an address but a unit the code page lacks goes down the
    // UTF-16 path.
    if (Ansi && HoldsURLPrefix(Line) && HeldBy(*Ansi, Line)) {
        Page.TextOut(X, Y, 0, platform::WideToMultiByte(Ansi->CodePage(), Line));
        return;
    }
    const char16_t* text = Line.data();
    for (char16_t c : Line) {
        // The line is copied into Scratch only when it holds a control character, otherwise its
        // own memory is drawn; the length stays Line.size() because each replacement is one unit
        // for one.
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
