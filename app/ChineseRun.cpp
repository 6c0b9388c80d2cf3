#include "ChineseRun.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "ByteWrap.h"
#include "ChapterBookmarks.h"
#include "ConvertDocument.h"
#include "PageLayout.h"
#include "pdf/PDF.h"

TConvertResult ConvertRun(const std::string& InputFile, const std::string& OutputFile,
                          const std::string& FontName, const std::string& Author,
                          const std::string& Title, int PageHeight, int PageWidth, int FontSize,
                          int LineSpacing, const TConvertOptions& Options) {
    const std::string refusal =
        CheckLayoutSettings(false, PageHeight, PageWidth, FontSize, LineSpacing);
    if (!refusal.empty()) return ReportFailure(refusal, Options);

    // The page width enters only here: the layout counts bytes and never measures.
    const int64_t charsPerLine = (int64_t{PageWidth} - 1) / FontSize;
    const int byteLimit = static_cast<int>(std::clamp<int64_t>(
        2 * charsPerLine, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const int64_t pitch = int64_t{FontSize} + LineSpacing;

    TLineList list;
    TEncodingGuess guess;
    {
        std::string bytes = ReadWholeFile(InputFile);
        try {
            TBookText book =
                ReadBookText(bytes, Options.Encoding, TTextEncoding::AnsiCodePage, &guess);
            std::string().swap(bytes);  // the raw bytes are not needed while wrapping
            if (Options.Unwrap != TUnwrapMode::Off)
                book.Text = UnwrapText(book.Text, Options.Unwrap);
            WrapBookText(std::move(book), list, byteLimit, Options.CJKRules);
        } catch (const std::exception& e) {
            return ReportFailure(e.what(), Options);
        }
    }

    const size_t count = list.Count();
    size_t perPage = static_cast<size_t>(PageHeight / pitch);
    perPage = std::min(perPage, count);

    // The code page that the page reads code page text in, for lines with addresses.
    const TAnsiByteCounts& ansi = TAnsiByteCounts::For(CharsetToCodePage(1));
    // On the text the lines are stretches of, as it is drawn.
    TChapterBookmarks bookmarks(list.Text, Options.Bookmarks);
    TConvertResult result = WriteDocument(
        OutputFile, Author, Title, PageHeight, PageWidth, Options, [&](TPDFDocument& doc) {
            std::u16string scratch;
            size_t remaining = count;
            // An empty book still gets the page size it asked for.
            if (count == 0) {
                doc.CurrentPage()->SetHeight(PageHeight);
                doc.CurrentPage()->SetWidth(PageWidth);
            }
            while (remaining != 0) {
                if (remaining < count) doc.NewPage();
                perPage = std::min(perPage, remaining);
                TPDFPage& page = *doc.CurrentPage();
                // Character set 1 is the system's default set, as the window always drew.
                page.SetActiveFont(FontName, 0, FontSize, 1);
                page.SetHeight(PageHeight);
                page.SetWidth(PageWidth);
                const size_t first = count - remaining;
                for (size_t i = 0; i < perPage; ++i) {
                    const double y = static_cast<double>(i) * static_cast<double>(pitch) + 1;
                    bookmarks.LineLaidOut(page, list.Lines[first + i].Start, y);
                    DrawLine(page, 4, y, list[first + i], scratch, &ansi);
                }
                remaining -= perPage;
                if (Options.Progress) {
                    const double done =
                        1.0 - static_cast<double>(remaining) / static_cast<double>(count);
                    Options.Progress->SetPercent(static_cast<int>(std::trunc(done * 100)));
                    Options.Progress->ProcessMessages();
                }
            }
        });
    if (std::string w = FontWarning(FontName); result.Ok && !w.empty())
        result.Warnings.push_back(w);
    result.Encoding = guess;
    return result;
}
