// One bookmark per chapter heading of a book, added while a conversion run draws it: the
// run reports every line it lays out, and the line that begins a heading gets the
// heading's bookmark, pointing at the page and height where it is drawn. The same places
// serve the contents page and the running heads, which ask for them to be kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChapterHeadings.h"

class TPDFPage;

class TChapterBookmarks {
  public:
    // Text is the text the run draws its lines from, after everything that changes it, so
    // that heading offsets and line offsets count the same units; it must outlive this
    // object. Bookmarks adds an outline item per heading; Keep records where each heading
    // was laid out (Placed). With neither, nothing is looked for.
    TChapterBookmarks(std::u16string_view Text, bool Bookmarks, bool Keep = false);

    // A heading as laid out: its page (an index in the document's Pages) and the top of its
    // first line there, in the page's units.
    // On a vertical page ColumnX is the left edge of its column.
    struct TPlaced {
        int PageIndex = 0;
        double DeviceY = 0;
        std::u16string Title;
        std::optional<double> ColumnX;
    };
    // The headings found, before any is laid out: an upper bound of Placed's length.
    size_t HeadingCount() const { return headings_.size(); }
    // Those laid out so far, in text order; empty unless kept.
    const std::vector<TPlaced>& Placed() const { return placed_; }

    // Called for the laid-out lines in text order (empty ones too), each with where it
    // starts in Text and its top on the page in the page's units. A heading is bookmarked
    // at the first line that starts within it: normally its own start, one unit later
    // where the run swallowed the character after a lone CR.
    // A vertical run gives the left edge of the column, where its bookmark sends the reader.
    void LineLaidOut(TPDFPage& Page, size_t Start, double DeviceY,
                     std::optional<double> ColumnX = {});

  private:
    std::u16string_view text_;
    std::vector<TChapterHeading> headings_;
    size_t next_ = 0;
    bool bookmarks_ = false;
    bool keep_ = false;
    std::vector<TPlaced> placed_;
};
