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
// A vertical book sets its running head as a column in a band at the left side of the
// page, where the columns end, and its page number across the foot; its contents pages
// hold one column per heading, read from the right, each heading from the top with its
// page number at the column's foot.
//
// With none of Contents, PageNumbers and Header on, the pages are left as they always
// were: the text area is the whole page, no page is held, no label is written.
#pragma once

#include <functional>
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
    // Its sides, from the page's left edge: a vertical page's columns lie between these.
    int TextLeft() const { return frame_.Left + bands_.Side; }
    int TextRight() const { return settings_.PageWidth - frame_.Right; }
    // The columns of the text's pitch a vertical page holds between its sides, the last
    // needing only its own width; 0 when not one fits.
    int ColumnsPerPage() const;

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
    // The same as a column whose left edge is at x.
    void DrawContentsColumn(TPDFPage& Page, double X, const TChapterBookmarks::TPlaced& Heading,
                            TPDFPage& Target);
    // The printed number of the page a heading is on.
    std::u16string PrintedNumber(const TChapterBookmarks::TPlaced& Heading) const;
    // Text centred between the margins at y, cut with an ellipsis where it is too wide.
    void DrawCentred(TPDFPage& Page, double Y, std::u16string_view Text);
    // Rows of the text's pitch between the bands; a vertical page's columns.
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

// The text, cut where it would be longer than Room as Length measures it: as much of it as
// fits with "…" after it (surrogate pairs and trailing blanks are not split off).
std::u16string FitWithEllipsis(std::u16string_view Text, double Room,
                               const std::function<double(std::u16string_view)>& Length);
// The same for a line across the page in its active font, Width wide at most.
std::u16string FitWithEllipsis(TPDFPage& Page, std::u16string_view Text, double Width);

// 1 as "i", 4 as "iv", 1987 as "mcmlxxxvii" (numbers above 3999 take more "m"s).
std::string LowerRoman(int Number);
