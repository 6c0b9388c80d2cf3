#include "BookPages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "VerticalColumns.h"
#include "pdf/PDF.h"
#include "platform/CodePages.h"
#include "platform/Text.h"

namespace {

constexpr char16_t kEllipsis = u'\u2026';
constexpr uint8_t kDefaultCharset = 1;  // as the runs draw their text
// The leader of a vertical contents column: middle dots standing upright, one to an em.
constexpr char16_t kColumnDot = u'\u30FB';

double Width(TPDFPage& page, std::u16string_view text) {
    return page.GetWideTextWidth(text.data(), static_cast<int>(text.size()));
}

void Draw(TPDFPage& page, double x, double y, std::u16string_view text) {
    if (!text.empty()) page.WideTextOut(x, y, 0, text.data(), static_cast<int>(text.size()));
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string FitWithEllipsis(TPDFPage& Page, std::u16string_view Text, double Width) {
    return FitWithEllipsis(Text, Width,
                           [&Page](std::u16string_view t) { return ::Width(Page, t); });
}

std::u16string FitWithEllipsis(std::u16string_view Text, double Room,
                               const std::function<double(std::u16string_view)>& Length) {
    if (Length(Text) <= Room) return std::u16string(Text);
    size_t n = Text.size();
    std::u16string cut;
    while (n > 0) {
        --n;
        if (n > 0 && platform::IsSurrogatePairAt(Text, n - 1)) --n;
        size_t end = n;
        while (end > 0 && (Text[end - 1] == u' ' || Text[end - 1] == u'\u3000')) --end;
        cut.assign(Text.substr(0, end));
        cut.push_back(kEllipsis);
        if (Length(cut) <= Room) return cut;
    }
    return Length(std::u16string(1, kEllipsis)) <= Room ? std::u16string(1, kEllipsis)
                                                        : std::u16string();
}

std::string LowerRoman(int Number) {
    static const std::pair<int, const char*> kDigits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string out;
    for (const auto& [value, digits] : kDigits)
        for (; Number >= value; Number -= value) out += digits;
    return out;
}

TBookPages::TBookPages(const TConvertSettings& Settings, const TChapterBookmarks& Chapters,
                       const TPageMargins& Frame)
    : settings_(Settings),
      chapters_(Chapters),
      bands_(PageBandsFor(Settings)),
      frame_(Frame),
      left_(Frame.Left),
      right_(double(Settings.PageWidth) - Frame.Right),
      title_(platform::MultiByteToWide(65001, Settings.Title)) {}

bool TBookPages::ChaptersKept(const TConvertSettings& Settings) {
    return Settings.Contents || Settings.Header == TRunningHead::Chapter;
}

int TBookPages::ColumnsPerPage() const {
    const int64_t room = int64_t{TextRight()} - TextLeft();
    const int64_t pitch = int64_t{settings_.FontSize} + settings_.LineSpacing;
    if (room < settings_.FontSize || pitch < 1) return 0;
    return static_cast<int>(std::min<int64_t>((room - settings_.FontSize) / pitch + 1,
                                              std::numeric_limits<int>::max()));
}

int TBookPages::RowsPerPage() const {
    if (settings_.Vertical) return std::max(1, ColumnsPerPage());
    const int pitch = settings_.FontSize + settings_.LineSpacing;
    return std::max(1, (TextBottom() - TextTop()) / pitch);
}

// The title and a blank row under it, as far as the page leaves room for a heading too.
int TBookPages::TitleRows() const { return std::min(2, RowsPerPage() - 1); }

void TBookPages::SetPageSize(TPDFPage& Page) const {
    Page.SetHeight(settings_.PageHeight);
    Page.SetWidth(settings_.PageWidth);
}

void TBookPages::Begin(TPDFDocument& Doc) {
    firstContentsPage_ = Doc.Pages().Count() - 1;
    const size_t headings = chapters_.HeadingCount();
    if (settings_.Contents && headings > 0) {
        const size_t rows = static_cast<size_t>(RowsPerPage());
        const size_t first = rows - static_cast<size_t>(TitleRows());
        contentsPages_ =
            1 + static_cast<int>((std::max(headings, first) - first + rows - 1) / rows);
        for (int i = 0; i < contentsPages_; ++i) {
            SetPageSize(*Doc.CurrentPage());
            Doc.HoldPage();
            Doc.NewPage();
        }
    }
    firstTextPage_ = Doc.Pages().Count() - 1;
}

void TBookPages::NewPage(TPDFDocument& Doc) {
    DrawBands(*Doc.CurrentPage(), Doc.Pages().Count() - 1);
    Doc.NewPage();
}

void TBookPages::End(TPDFDocument& Doc) {
    DrawBands(*Doc.CurrentPage(), Doc.Pages().Count() - 1);
    if (contentsPages_ > 0) DrawContents(Doc);
    if (!settings_.Contents && !settings_.PageNumbers) return;
    std::vector<TPDFPageLabelRange> labels;
    if (firstTextPage_ > 0) labels.push_back({0, lsLowerRoman, 1});
    labels.push_back({firstTextPage_, lsDecimal, 1});
    Doc.SetPageLabels(std::move(labels));
}

std::u16string_view TBookPages::HeadOn(int Index) {
    if (settings_.Header == TRunningHead::Chapter) {
        const auto& placed = chapters_.Placed();
        while (chapterInForce_ < placed.size() && placed[chapterInForce_].PageIndex <= Index)
            ++chapterInForce_;
        if (chapterInForce_ > 0) return placed[chapterInForce_ - 1].Title;
    }
    return title_;
}

void TBookPages::DrawCentred(TPDFPage& Page, double Y, std::u16string_view Text) {
    const double room = right_ - left_;
    const std::u16string shown = FitWithEllipsis(Page, Text, room);
    Draw(Page, left_ + (room - Width(Page, shown)) / 2, Y, shown);
}

void TBookPages::DrawBands(TPDFPage& Page, int Index) {
    if (bands_.Head == 0 && bands_.Foot == 0 && bands_.Side == 0) return;
    // A run that ends just after starting a page leaves it unsized; the bands need its size.
    if (!Page.SizeLocked()) SetPageSize(Page);
    Page.SetActiveFont(BookFace(settings_), 0, bands_.TypeSize, kDefaultCharset);
    const bool front = Index < firstTextPage_;
    if (bands_.Head > 0 && !front)
        DrawCentred(Page, frame_.Top + (bands_.Head - bands_.TypeSize) / 2, HeadOn(Index));
    if (bands_.Side > 0 && !front) {
        const std::u16string shown =
            FitWithEllipsis(HeadOn(Index), TextBottom() - TextTop(),
                            [&Page](std::u16string_view t) { return ColumnLength(Page, t); });
        DrawColumn(Page, frame_.Left + bands_.Side / 2.0, TextTop(), shown);
    }
    if (bands_.Foot > 0) {
        const std::string number =
            front ? LowerRoman(Index + 1) : std::to_string(Index - firstTextPage_ + 1);
        DrawCentred(Page, TextBottom() + (bands_.Foot - bands_.TypeSize) / 2, Ascii(number));
    }
}

void TBookPages::DrawContents(TPDFDocument& Doc) {
    const int pitch = settings_.FontSize + settings_.LineSpacing;
    const int rows = RowsPerPage();
    const auto& placed = chapters_.Placed();
    int pageIndex = firstContentsPage_;
    int row = TitleRows();
    size_t next = 0;
    for (int k = 0; k < contentsPages_; ++k, ++pageIndex, row = 0) {
        TPDFPage& page = *Doc.Pages().Items(pageIndex);
        page.SetActiveFont(BookFace(settings_), 0, settings_.FontSize, kDefaultCharset);
        const std::u16string_view title = settings_.English ? u"Contents" : u"目录";
        if (settings_.Vertical) {
            // Columns from the right, the title in the first, the headings from its top.
            auto left = [&](int column) {
                return TextRight() - static_cast<double>(column) * pitch - settings_.FontSize;
            };
            if (k == 0 && TitleRows() > 0)
                DrawColumn(page, left(0) + settings_.FontSize / 2.0, TextTop(), title);
            for (; row < rows && next < placed.size(); ++row, ++next)
                DrawContentsColumn(page, left(row), placed[next],
                                   *Doc.Pages().Items(placed[next].PageIndex));
            DrawBands(page, pageIndex);
            continue;
        }
        if (k == 0 && TitleRows() > 0) DrawCentred(page, TextTop(), title);
        for (; row < rows && next < placed.size(); ++row, ++next)
            DrawContentsRow(page, TextTop() + static_cast<double>(row) * pitch, placed[next],
                            *Doc.Pages().Items(placed[next].PageIndex));
        DrawBands(page, pageIndex);
    }
}

// The heading at the left, its page number at the right and a leader of dots between;
// the whole row is a link to where the heading is drawn.
void TBookPages::DrawContentsRow(TPDFPage& Page, double Y,
                                 const TChapterBookmarks::TPlaced& Heading, TPDFPage& Target) {
    const double right = right_;
    const std::u16string number = PrintedNumber(Heading);
    const double numberWidth = Width(Page, number);
    const double dot = Width(Page, u".");
    // Room for the number and a leader of at least one dot, a dot's width from either side.
    const std::u16string title =
        FitWithEllipsis(Page, Heading.Title, right - left_ - numberWidth - 3 * dot);
    Draw(Page, left_, Y, title);
    Draw(Page, right - numberWidth, Y, number);
    const double leader = right - numberWidth - dot - (left_ + Width(Page, title) + dot);
    if (dot > 0 && leader >= dot) {
        const size_t dots = static_cast<size_t>(leader / dot);
        Draw(Page, right - numberWidth - dot - static_cast<double>(dots) * dot, Y,
             std::u16string(dots, u'.'));
    }
    TPDFActionAnnotation* link = TPDFActionAnnotation::Create(&Page);
    link->SetRect({static_cast<int32_t>(left_), static_cast<int32_t>(Y),
                   static_cast<int32_t>(std::ceil(right)),
                   static_cast<int32_t>(std::ceil(Y + settings_.FontSize))});
    link->SetAction(TPDFGoToPageAction::AtDeviceY(Target, Heading.DeviceY));
    link->Border = "[]";
}

std::u16string TBookPages::PrintedNumber(const TChapterBookmarks::TPlaced& Heading) const {
    return Ascii(std::to_string(Heading.PageIndex - firstTextPage_ + 1));
}

// The heading from the column's top, its page number at the foot and a leader of dots
// between; the whole column is a link to the heading's own column.
void TBookPages::DrawContentsColumn(TPDFPage& Page, double X,
                                    const TChapterBookmarks::TPlaced& Heading, TPDFPage& Target) {
    auto length = [&Page](std::u16string_view t) { return ColumnLength(Page, t); };
    const double centre = X + settings_.FontSize / 2.0;
    const double top = TextTop(), bottom = TextBottom();
    const std::u16string number = PrintedNumber(Heading);
    // One or two digits stand side by side in one cell as in the text; longer numbers
    // stand upright one under the other, so that they read down the column with the
    // heading rather than as a line of their own.
    const bool across = number.size() <= 2;
    const double numberLength =
        across ? length(number)
               : Page.VerticalTextAdvance(number.data(), static_cast<int>(number.size()));
    const double dot = Page.VerticalTextAdvance(&kColumnDot, 1);
    // Room for the number and a leader of at least one dot.
    const std::u16string title =
        FitWithEllipsis(Heading.Title, bottom - top - numberLength - dot, length);
    DrawColumn(Page, centre, top, title);
    // The dots spread evenly from the heading's end to the number, so that no gap breaks
    // the column where it copies out.
    const double from = top + length(title), room = bottom - numberLength - from;
    if (dot > 0 && room >= dot) {
        const int dots = static_cast<int>(room / dot);
        const double step = room / dots;
        for (int i = 0; i < dots; ++i)
            Page.VerticalTextOut(centre, from + static_cast<double>(i) * step, &kColumnDot, 1);
        Page.EndText();
    }
    if (across) {
        DrawColumn(Page, centre, bottom - numberLength, number);
    } else {
        Page.VerticalTextOut(centre, bottom - numberLength, number.data(),
                             static_cast<int>(number.size()));
        Page.EndText();
    }
    TPDFActionAnnotation* link = TPDFActionAnnotation::Create(&Page);
    link->SetRect({static_cast<int32_t>(X), static_cast<int32_t>(top),
                   static_cast<int32_t>(std::ceil(X + settings_.FontSize)),
                   static_cast<int32_t>(std::ceil(bottom))});
    link->SetAction(Heading.ColumnX ? TPDFGoToPageAction::AtDevicePoint(Target, *Heading.ColumnX,
                                                                        Heading.DeviceY)
                                    : TPDFGoToPageAction::AtDeviceY(Target, Heading.DeviceY));
    link->Border = "[]";
}
