#include "ChineseRun.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "BookPages.h"
#include "ByteWrap.h"
#include "ChapterBookmarks.h"
#include "ConvertDocument.h"
#include "PageLayout.h"
#include "VerticalColumns.h"
#include "pdf/PDF.h"
#include "platform/WorkerPool.h"

TConvertOutcome ConvertRun(const TConvertSettings& Settings, TProgress* Progress) {
    std::string refusal =
        CheckLayoutSettings(false, Settings.PageHeight, Settings.PageWidth, Settings.FontSize,
                            Settings.LineSpacing, Settings.Margins);
    if (refusal.empty()) refusal = CheckPageBands(Settings);
    if (!refusal.empty()) return FailedOutcome(Settings.InputFile, refusal);

    // The page width enters only here: the layout counts bytes and never measures. Without
    // margins given, a line holds what the page width less one point holds, and lines
    // begin 1 point down.
    const TPageMargins margins = RunMargins(Settings);
    const double lineDrop = Settings.Margins.Given ? 0 : 1;
    // Vertical lines hold what the text area's height holds, and take the page's width
    // column by column, the first at the right.
    const TPageBands bands = PageBandsFor(Settings);
    const int64_t acrossPage = int64_t{Settings.PageWidth} - margins.Left - margins.Right;
    const int64_t across = Settings.Vertical
                               ? int64_t{Settings.PageHeight} - margins.Top - margins.Bottom -
                                     bands.Head - bands.Foot - int64_t(lineDrop)
                           : Settings.Margins.Given ? acrossPage
                                                    : int64_t{Settings.PageWidth} - 1;
    const int64_t charsPerLine = across / Settings.FontSize;
    const int byteLimit = static_cast<int>(std::clamp<int64_t>(
        2 * charsPerLine, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    const int64_t pitch = int64_t{Settings.FontSize} + Settings.LineSpacing;

    TLineList list;
    TEncodingGuess guess;
    std::optional<TChapterBookmarks> bookmarks;
    {
        // The book is wrapped on every core the conversion may use; the document starts
        // threads of its own later.
        const int threads = Settings.Workers > 0 ? Settings.Workers : platform::CoreCount();
        std::unique_ptr<platform::TWorkerPool> pool;
        if (threads > 1) pool = std::make_unique<platform::TWorkerPool>(threads - 1);
        std::string bytes = ReadWholeFile(Settings.InputFile);
        try {
            TBookText book =
                ReadBookText(bytes, Settings.Encoding, TTextEncoding::AnsiCodePage, &guess);
            std::string().swap(bytes);  // the raw bytes are not needed while wrapping
            PrepareBookText(book.Text, Settings);
            TakeBookText(std::move(book), list, pool.get());
            // The chapter headings are looked for while the lines are wrapped, on the text
            // the lines are stretches of, as it is drawn.
            platform::ParallelFor(pool.get(), 2, [&](size_t k) {
                if (k == 0)
                    WrapTakenText(list, byteLimit, Settings.CJKRules, pool.get());
                else
                    bookmarks.emplace(list.Text, Settings.Bookmarks,
                                      TBookPages::ChaptersKept(Settings));
            });
        } catch (const std::exception& e) {
            return FailedOutcome(Settings.InputFile, e.what());
        }
    }

    TBookPages pages(Settings, *bookmarks, margins);

    const size_t count = list.Count();
    size_t perPage = Settings.Vertical
                         ? static_cast<size_t>(pages.ColumnsPerPage())
                         : static_cast<size_t>((pages.TextBottom() - pages.TextTop()) / pitch);
    if (Settings.Vertical && (perPage == 0 || charsPerLine == 0))
        return FailedOutcome(Settings.InputFile,
                             "The page leaves no room for a column of vertical text: a column "
                             "is one character (the font size) wide and high");
    perPage = std::min(perPage, count);

    // The code page that the page reads code page text in, for lines with addresses.
    const TAnsiByteCounts& ansi = TAnsiByteCounts::For(CharsetToCodePage(1));
    const std::string face = BookFace(Settings);
    TConvertOutcome result = WriteDocument(Settings, [&](TPDFDocument& doc) {
        pages.Begin(doc);
        std::u16string scratch;
        size_t remaining = count;
        // An empty book still gets the page size it asked for.
        if (count == 0) {
            doc.CurrentPage()->SetHeight(Settings.PageHeight);
            doc.CurrentPage()->SetWidth(Settings.PageWidth);
        }
        while (remaining != 0) {
            if (remaining < count) pages.NewPage(doc);
            perPage = std::min(perPage, remaining);
            TPDFPage& page = *doc.CurrentPage();
            // Character set 1 is the system's default set, as the window always drew.
            page.SetActiveFont(face, 0, Settings.FontSize, 1);
            page.SetHeight(Settings.PageHeight);
            page.SetWidth(Settings.PageWidth);
            const size_t first = count - remaining;
            for (size_t i = 0; i < perPage; ++i) {
                const double step = static_cast<double>(i) * static_cast<double>(pitch);
                if (Settings.Vertical) {
                    const double left =
                        pages.TextRight() - step - static_cast<double>(Settings.FontSize);
                    const double top = pages.TextTop() + lineDrop;
                    bookmarks->LineLaidOut(page, list.Lines[first + i].Start, top, left);
                    DrawColumn(page, left + Settings.FontSize / 2.0, top, list[first + i]);
                    continue;
                }
                const double y = pages.TextTop() + step + lineDrop;
                bookmarks->LineLaidOut(page, list.Lines[first + i].Start, y);
                DrawLine(page, margins.Left, y, list[first + i], scratch, &ansi);
            }
            remaining -= perPage;
            if (Progress) {
                const double done =
                    1.0 - static_cast<double>(remaining) / static_cast<double>(count);
                Progress->SetPercent(static_cast<int>(std::trunc(done * 100)));
                Progress->ProcessMessages();
            }
        }
        pages.End(doc);
    });
    result.Encoding = guess;
    return result;
}
