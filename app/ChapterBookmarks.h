// One bookmark per chapter heading of a book, added while a conversion run draws it: the
// run reports every line it lays out, and the line that begins a heading gets the
// heading's bookmark, pointing at the page and height where it is drawn.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "ChapterHeadings.h"

class TPDFPage;

class TChapterBookmarks {
  public:
    // Text is the text the run draws its lines from, after everything that changes it, so
    // that heading offsets and line offsets count the same units; it must outlive this
    // object. Disabled, nothing is looked for and nothing is added.
    TChapterBookmarks(std::u16string_view Text, bool Enabled);

    // Called for the laid-out lines in text order (empty ones too), each with where it
    // starts in Text and its top on the page in the page's units. A heading is bookmarked
    // at the first line that starts within it: normally its own start, one unit later
    // where the run swallowed the character after a lone CR.
    void LineLaidOut(TPDFPage& Page, size_t Start, double DeviceY);

  private:
    std::u16string_view text_;
    std::vector<TChapterHeading> headings_;
    size_t next_ = 0;
};
