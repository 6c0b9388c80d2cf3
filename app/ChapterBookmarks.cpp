#include "ChapterBookmarks.h"

#include <algorithm>

#include "pdf/PDF.h"

TChapterBookmarks::TChapterBookmarks(std::u16string_view Text, bool Bookmarks, bool Keep)
    : text_(Text), bookmarks_(Bookmarks), keep_(Keep) {
    if (Bookmarks || Keep) headings_ = FindChapterHeadings(Text);
}

void TChapterBookmarks::LineLaidOut(TPDFPage& Page, size_t Start, double DeviceY,
                                    std::optional<double> ColumnX) {
    // A heading no line started within (the run never begins a line there) is passed over
    // rather than pinned to a later line it does not belong to.
    while (next_ < headings_.size() &&
           headings_[next_].Start + std::max<size_t>(headings_[next_].Length, 1) <= Start)
        ++next_;
    if (next_ == headings_.size() || headings_[next_].Start > Start) return;
    const TChapterHeading& h = headings_[next_++];
    const std::u16string_view title = ChapterHeadingTitle(text_.substr(h.Start, h.Length));
    if (bookmarks_ && ColumnX)
        Page.Document->Outlines().AddColumnHeading(Page, *ColumnX, DeviceY, title);
    else if (bookmarks_)
        Page.Document->Outlines().AddHeading(Page, DeviceY, title);
    if (keep_)
        placed_.push_back(
            {Page.Document->Pages().IndexOf(&Page), DeviceY, std::u16string(title), ColumnX});
}
