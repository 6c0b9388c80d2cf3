// What a book's pages carry besides its text, for both runs: a contents page after the
// cover, the page number in a band at the foot, a running head in a band at the top, and
// the page labels that make the numbers a viewer shows the printed ones.
//
// The front matter (the cover and the contents pages) is numbered in lower-case roman from
// the first page, the cover included though nothing is printed on it; the text is numbered
// from 1. The contents pages are made before the text, so that the text's page numbers are
// known where they are laid out, but they are drawn after it: the document holds them open
// (TPDFDocument::HoldPage) until the pages of all the headings are known.
//
// With none of Contents, PageNumbers and Header on, the pages are left as they always
// were: the text area is the whole page, no page is held, no label is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ChapterBookmarks.h"
#include "ConvertSettings.h"

class TPDFDocument;
class TPDFPage;

class TBookPages {
  public:
    // Chapters is the run's, kept with Placed when ChaptersKept(Settings). Frame is the
    // margins the run lays its text within (RunMargins); the bands take their room inside it.
    TBookPages(const TConvertSettings& Settings, const TChapterBookmarks& Chapters,
               const TPageMargins& Frame);

    // Whether the run's TChapterBookmarks must keep where the headings were laid out.
    static bool ChaptersKept(const TConvertSettings& Settings);

    // The text area, in page units from the top: lines lie between these.
    int TextTop() const { return frame_.Top + bands_.Head; }
    int TextBottom() const { return settings_.PageHeight - frame_.Bottom - bands_.Foot; }

    // At the first page after the cover: keeps the pages the contents will take, the first
    // text page comes after them.
    void Begin(TPDFDocument& Doc);
    // The runs call this instead of NewPage: the page just laid out gets its bands.
    void NewPage(TPDFDocument& Doc);
    // After the text: the last page's bands, the contents and the page labels.
    void End(TPDFDocument& Doc);

  private:
    void SetPageSize(TPDFPage& Page) const;
    // The number and head of a page (by index), in the small type.
    void DrawBands(TPDFPage& Page, int Index);
    // The head of a text page: the title, or the chapter in force on it.
    std::u16string_view HeadOn(int Index);
    // The contents title and one row per laid-out heading over the held pages.
    void DrawContents(TPDFDocument& Doc);
    void DrawContentsRow(TPDFPage& Page, double Y, const TChapterBookmarks::TPlaced& Heading,
                         TPDFPage& Target);
    // Text centred between the margins at y, cut with an ellipsis where it is too wide.
    void DrawCentred(TPDFPage& Page, double Y, std::u16string_view Text);
    // Rows of the text's pitch between the bands.
    int RowsPerPage() const;
    int TitleRows() const;

    const TConvertSettings& settings_;
    const TChapterBookmarks& chapters_;
    const TPageBands bands_;
    const TPageMargins frame_;
    const double left_, right_;  // the frame's sides, from the page's left edge
    const std::u16string title_;
    int firstContentsPage_ = 0;
    int contentsPages_ = 0;
    int firstTextPage_ = 0;
    size_t chapterInForce_ = 0;  // Placed()[0, chapterInForce_) begin on or before the page
};

// The text, cut where it would be wider than Width on the page in its active font: as much
// of it as fits with "…" after it (surrogate pairs and trailing blanks are not split off).
std::u16string FitWithEllipsis(TPDFPage& Page, std::u16string_view Text, double Width);

// 1 as "i", 4 as "iv", 1987 as "mcmlxxxvii" (numbers above 3999 take more "m"s).
std::string LowerRoman(int Number);
