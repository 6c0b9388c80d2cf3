#include "EnglishRun.h"

#include <cmath>
#include <exception>
#include <vector>

#include "BookPages.h"
#include "ChapterBookmarks.h"
#include "ConvertDocument.h"
#include "PageLayout.h"
#include "VerticalColumns.h"
#include "pdf/PDF.h"
#include "platform/Text.h"

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
// Without margins given, the width test leaves a margin of 10 units on either side and
// lines start at the left one, from the top of the page to its bottom.
// Quotes are measured as the characters 1 and 2, as this run has always measured them,
// and drawn as themselves.
char16_t MeasuredForm(char16_t c) {
    if (c == u'\'') return 1;
    if (c == u'"') return 2;
    return c;
}
char16_t DrawnForm(char16_t c) {
    if (c == 1) return u'\'';
    if (c == 2) return u'"';
    return c;
}

// Marks that close what comes before them and so never begin a line. A straight quote
// closes when it follows a letter or a mark, and opens after a space or at a line's start.
bool ClosesText(char16_t c, char16_t before) {
    switch (c) {
        case u',':
        case u'.':
        case u';':
        case u':':
        case u'!':
        case u'?':
        case u')':
        case u']':
        case u'}':
        case u'%':
        case u'\u2019':
        case u'\u201D':
        case u'\u00BB':
        case u'\u203A':
        case u'\u2026':
            return true;
        case u'\'':
        case u'"':
            return before != 0 && before != u' ' && before != u'\t' && before != kCR &&
                   before != kLF;
        default:
            return false;
    }
}

// The state of one run over the text: the stream of characters with CR LF appended, the
// reading position and the line being built.
class TEnglishLayout {
  public:
    TEnglishLayout(std::u16string text, const TConvertSettings& settings, TProgress* progress)
        : s_(std::move(text) + u"\r\n"),
          pageHeight_(settings.PageHeight),
          pageWidth_(settings.PageWidth),
          fontSize_(settings.FontSize),
          lineSpacing_(settings.LineSpacing),
          margins_(RunMargins(settings)),
          fontName_(BookFace(settings)),
          progress_(progress),
          bookmarks_(s_, settings.Bookmarks, TBookPages::ChaptersKept(settings)),
          pages_(settings, bookmarks_, margins_),
          vertical_(settings.Vertical),
          // Vertical lines run down the text area and fill its width column by column; y_
          // then counts across the page, from the right margin.
          lineRoom_(vertical_ ? pages_.TextBottom() - pages_.TextTop()
                              : pageWidth_ - margins_.Left - margins_.Right),
          textBottom_(vertical_ ? pages_.TextTop() + pages_.TextRight() - pages_.TextLeft()
                                : pages_.TextBottom()),
          y_(pages_.TextTop()) {}

    void Run(TPDFDocument& doc) {
        pages_.Begin(doc);
        const size_t size = s_.size();
        while (pos_ < size) {
            if (y_ == pages_.TextTop() && line_.empty()) {
                TPDFPage& page = *doc.CurrentPage();
                page.SetActiveFont(fontName_, 0, fontSize_, 1);
                page.SetHeight(pageHeight_);
                page.SetWidth(pageWidth_);
            }
            TPDFPage& page = *doc.CurrentPage();
            char16_t c = s_[pos_++];
            Append(page, MeasuredForm(c));
            // A surrogate pair is one character: a break never falls between its halves.
            if (platform::IsSurrogatePairAt(s_, pos_ - 1)) Append(page, s_[pos_++]);
            if (c == u' ' || c == u'-' || c == u'.') break_ = pos_;

            double w = std::trunc(LineWidth(page));
            if (pos_ < size) w += std::trunc(CharWidth(page, MeasuredForm(s_[pos_])));
            if (w >= lineRoom_ || c == kCR || c == kLF) EndLine(page, c);

            if (static_cast<double>(fontSize_) + y_ + lineSpacing_ > textBottom_) {
                pages_.NewPage(doc);
                y_ = pages_.TextTop();
            }
        }
        pages_.End(doc);
    }

  private:
    // Measuring the whole line after every character, as the layout is defined, costs the
    // square of the line's length. The page's width of a text is the sum of its
    // characters' advances (whole thousandths of an em) scaled once, so the run keeps that
    // sum itself, learning each character's advance from one measurement, and scales it the
    // way the page does. Every line end compares the result with the page's own
    // measurement of the whole line; should they ever differ, the page measures every line
    // from then on.
    double CharWidth(TPDFPage& page, char16_t c) {
        double& w = widths_[c];
        if (std::isnan(w)) {
            w = page.GetWideTextWidth(&c, 1);
            const double advance = std::round(w / page.UnitFactor * 1000 / page.FontSize);
            advances_[c] = advance;
            if (Scaled(page, advance) != w) measureEveryLine_ = true;
        }
        return w;
    }
    static double Scaled(const TPDFPage& page, double advances) {
        return advances * page.FontSize / 1000.0 * page.UnitFactor;
    }
    void Append(TPDFPage& page, char16_t c) {
        line_.push_back(c);
        CharWidth(page, c);
        lineAdvance_ += advances_[c];
    }
    double ExactLineWidth(TPDFPage& page) const {
        return page.GetWideTextWidth(line_.data(), static_cast<int>(line_.size()));
    }
    double LineWidth(TPDFPage& page) const {
        return measureEveryLine_ ? ExactLineWidth(page) : Scaled(page, lineAdvance_);
    }

    void EndLine(TPDFPage& page, char16_t r) {
        if (!measureEveryLine_ && ExactLineWidth(page) != Scaled(page, lineAdvance_))
            measureEveryLine_ = true;

        const size_t size = s_.size();
        // The character after the line end is looked at; only the LF of a CR LF pair is
        // consumed with it, any other character begins the next line.
        char16_t c = 0;
        if (pos_ < size) {
            c = s_[pos_++];
            if (!(r == kCR && c == kLF)) --pos_;
        }
        if (progress_) {
            progress_->SetPercent(static_cast<int>(
                std::trunc(static_cast<double>(pos_) / static_cast<double>(size) * 100)));
            progress_->ProcessMessages();
        }

        size_t p = line_.size();
        const bool widthRanOut = r != kCR && r != kLF;
        if (widthRanOut && ClosingMarkFollows()) {
            // A closing mark never begins a line: the word before it goes down with it.
            const size_t keep = StartOfLastWord(p);
            pos_ -= p - keep;
            p = keep;
        } else if (platform::IsAsciiAlnum(r) && platform::IsAsciiAlnum(c) && break_ != lineStart_) {
            // The width ran out inside a word: the line ends after the last space, hyphen
            // or full stop, and the rest of the word is read again for the next line.
            p -= pos_ - break_;
            pos_ = break_;
        }
        // Without such a break the word is split where the width ran out.
        if (widthRanOut) {
            // Nor does a space: the spaces where the width ran out end the line.
            while (pos_ < size && s_[pos_] == u' ') ++pos_;
        }

        size_t cut = 0;
        while (cut < p && line_[cut] != kCR && line_[cut] != kLF) ++cut;
        for (size_t i = 0; i < cut; ++i) line_[i] = DrawnForm(line_[i]);
        if (vertical_) {
            const double left = pages_.TextRight() - (y_ - pages_.TextTop()) - fontSize_;
            bookmarks_.LineLaidOut(page, lineStart_, pages_.TextTop(), left);
            DrawColumn(page, left + fontSize_ / 2.0, pages_.TextTop(),
                       std::u16string_view(line_.data(), cut));
        } else {
            bookmarks_.LineLaidOut(page, lineStart_, y_);
            DrawLine(page, margins_.Left, y_, std::u16string_view(line_.data(), cut), scratch_);
        }

        y_ += static_cast<double>(lineSpacing_) + fontSize_;
        line_.clear();
        lineAdvance_ = 0;
        break_ = lineStart_ = pos_;
    }

    // Whether the text from pos_ on, past any spaces, begins with a closing mark.
    bool ClosingMarkFollows() const {
        size_t q = pos_;
        while (q < s_.size() && s_[q] == u' ') ++q;
        return q < s_.size() && ClosesText(s_[q], q > 0 ? s_[q - 1] : 0);
    }
    // Where the last word of line_[0, end) begins, past any spaces after it: just after the
    // space or hyphen before it. A line that is one word keeps all but its last character,
    // so that something goes down with the closing mark; a lone character stays.
    size_t StartOfLastWord(size_t end) const {
        size_t wordEnd = end;
        while (wordEnd > 0 && line_[wordEnd - 1] == u' ') --wordEnd;
        size_t q = wordEnd;
        while (q > 0 && line_[q - 1] != u' ' && line_[q - 1] != u'-') --q;
        if (q > 0) return q;
        if (wordEnd <= 1) return end;
        q = wordEnd - 1;
        if (platform::IsSurrogatePairAt(line_, q - 1)) --q;
        return q > 0 ? q : end;
    }

    std::u16string s_;
    const int pageHeight_, pageWidth_, fontSize_, lineSpacing_;
    const TPageMargins margins_;
    const std::string fontName_;
    TProgress* progress_;
    TChapterBookmarks bookmarks_;  // over s_, which stays as it is from here on
    TBookPages pages_;
    const bool vertical_;
    const double lineRoom_;    // how long a line may be
    const double textBottom_;  // where the lines, counted by y_, must end

    size_t pos_ = 0;
    size_t break_ = 0;      // just after the last space, "-" or "." of the line
    size_t lineStart_ = 0;  // where the line began
    std::u16string line_;   // the line read so far, quotes in their measured form
    std::u16string scratch_;
    double y_;                // the top of the next line
    double lineAdvance_ = 0;  // the advances of line_, in thousandths of an em
    std::vector<double> widths_ = std::vector<double>(65536, std::nan(""));
    std::vector<double> advances_ = std::vector<double>(65536, 0);
    bool measureEveryLine_ = false;
};

}  // namespace

TConvertOutcome ConvertRunEn(const TConvertSettings& Settings, TProgress* Progress) {
    std::string refusal =
        CheckLayoutSettings(true, Settings.PageHeight, Settings.PageWidth, Settings.FontSize,
                            Settings.LineSpacing, Settings.Margins);
    if (refusal.empty()) refusal = CheckPageBands(Settings);
    if (!refusal.empty()) return FailedOutcome(Settings.InputFile, refusal);

    TBookText book;
    TEncodingGuess guess;
    {
        std::string bytes = ReadWholeFile(Settings.InputFile);
        try {
            // English books that show no sign of another encoding are code page 1252.
            book = ReadBookText(bytes, Settings.Encoding, TTextEncoding::Cp1252, &guess);
            PrepareBookText(book.Text, Settings);
        } catch (const std::exception& e) {
            return FailedOutcome(Settings.InputFile, e.what());
        }
    }

    TEnglishLayout layout(std::move(book.Text), Settings, Progress);
    TConvertOutcome result = WriteDocument(Settings, [&](TPDFDocument& doc) { layout.Run(doc); });
    result.Encoding = guess;
    return result;
}
