// The page's geometry, size and underlay, and the state operators every other part uses.
#include "pdf/PDFPage.h"

#include <cmath>
#include <utility>

#include "pdf/PDFDocument.h"

namespace {

// Rows are indexed by preset; the first value becomes the height and the second the width. Row 0
// is never read, because SetSize keeps the current size for preset 0.
const int kPresets[20][2] = {{0, 0},     {792, 612}, {842, 595},  {1190, 842}, {1008, 612},
                             {728, 516}, {649, 459}, {792, 595},  {1031, 728}, {595, 419},
                             {936, 612}, {756, 522}, {1031, 728}, {708, 499},  {459, 323},
                             {623, 312}, {540, 279}, {639, 279},  {684, 297},  {747, 324}};

// Round to nearest, halves to even, as the size setters need.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

// UnitFactor is the number of device units per PDF point; a resolution of 144 gives 2.
TPDFPage::TPDFPage(TPDFDocument* document)
    : Document(document),
      Resolution(document->Resolution()),
      UnitFactor(document->Resolution() / 72.0) {
    // The object number is reserved at construction, so destinations and links can refer to the
    // page before it is written. The GSave below opens the base "q" that GRestore never pops.
    ObjectNumber = document->Writer().NewObjectNumber();
    SetSize(2);
    GSave();
}

TPDFPage::~TPDFPage() = default;

// ---------------------------------------------------------------------------------------
// Geometry

double TPDFPage::ToPdfX(double x) {
    // Every conversion locks the size, since coordinates already computed from height_ would be
    // wrong if it changed; after that the size setters throw "Page in progress".
    sizeLocked_ = true;
    return x / UnitFactor;
}
double TPDFPage::ToPdfY(double y) {
    sizeLocked_ = true;
    return height_ - y / UnitFactor;
}
double TPDFPage::FromPdfX(double x) {
    sizeLocked_ = true;
    return x * UnitFactor;
}
double TPDFPage::FromPdfY(double y) {
    sizeLocked_ = true;
    return (height_ - y) * UnitFactor;
}

void TPDFPage::SetHeight(int32_t h) {
    if (sizeLocked_) throw TPDFException("Page in progress");
    // The device value is converted to points and then rounded: 1585 at factor 2 gives 792.5,
    // which becomes 792.
    int32_t v = RoundEven(h / UnitFactor);
    if (v == height_) return;
    height_ = v;
    if (underlay_) underlay_->Resized(*this);
}

void TPDFPage::SetWidth(int32_t w) {
    if (sizeLocked_) throw TPDFException("Page in progress");
    int32_t v = RoundEven(w / UnitFactor);
    if (v == width_) return;
    width_ = v;
    if (underlay_) underlay_->Resized(*this);
}

void TPDFPage::SetSize(int preset) {
    if (sizeLocked_) throw TPDFException("Page in progress");
    if (preset < 0 || preset > 19) throw TPDFException("Out of range");
    if (preset != 0) {
        height_ = kPresets[preset][0];
        width_ = kPresets[preset][1];
    }
    // Height always ends up at least as large as width, even for preset 0, which only reorients
    // the current size.
    if (height_ < width_) std::swap(height_, width_);
    if (underlay_) underlay_->Resized(*this);
}

// ---------------------------------------------------------------------------------------
// Content and state

void TPDFPage::AppendContent(std::string line) { content_.Append(std::move(line)); }

void TPDFPage::BeginText() {
    // Repeated calls write "BT" only once. The tracked text position is reset to 0 to match the
    // new text object.
    if (inText_) return;
    Op("BT");
    textX_ = 0;
    textY_ = 0;
    inText_ = true;
}

void TPDFPage::EndText() {
    if (!inText_) return;
    Op("ET");
    inText_ = false;
}

void TPDFPage::GSave() {
    EndText();
    // The dash and text-state stacks are pushed in step with saveDepth_, so GRestore can pop one
    // entry of each per "Q".
    ++saveDepth_;
    savedDashes_.push_back(dash_);
    savedTextStates_.push_back({horizontalScaling_, characterSpacing_, wordSpacing_});
    Op("q");
}

void TPDFPage::GRestore() {
    if (saveDepth_ <= 1) return;  // the base "q" closes only with the page
    EndText();
    Op("Q");
    --saveDepth_;
    // "Q" brings back the dash of its "q"; a pattern set inside must be written again.
    if (!savedDashes_.empty()) {
        dash_ = std::move(savedDashes_.back());
        savedDashes_.pop_back();
    }
    // So do the text state parameters: a value set inside is written again when asked for.
    if (!savedTextStates_.empty()) {
        const TSavedTextState& s = savedTextStates_.back();
        horizontalScaling_ = s.horizontalScaling;
        characterSpacing_ = s.characterSpacing;
        wordSpacing_ = s.wordSpacing;
        savedTextStates_.pop_back();
    }
    // A font chosen at a deeper save level is undone by this "Q", so the font is marked for
    // writing again.
    if (saveDepth_ < fontSaveDepth_) fontChanged_ = true;
}

// ---------------------------------------------------------------------------------------
// Underlay

void TPDFPage::AttachUnderlay(std::unique_ptr<TPDFPageUnderlay> underlay) {
    // A new underlay replaces any earlier one without calling that one's Close.
    if (underlayClosed_) throw TPDFException("Page closed");
    underlay_ = std::move(underlay);
}

void TPDFPage::CloseUnderlay() {
    underlayClosed_ = true;
    if (!underlay_) return;
    // The underlay is moved out first, so underlay_ is already null while Close runs and it cannot
    // be closed twice.
    const std::unique_ptr<TPDFPageUnderlay> underlay = std::move(underlay_);
    underlay->Close(*this);
}

void TPDFPage::DrawBelow(const std::function<void()>& draw) {
    EndText();
    // The page's content so far is set aside, and draw writes into an empty list. That list is
    // placed first, so its drawing comes earlier in the stream and is painted underneath. The font
    // is marked as changed, so later text selects it again.
    TPDFContentLines drawnThroughPage = std::exchange(content_, TPDFContentLines{});
    fontChanged_ = true;
    draw();
    EndText();
    // An empty line separates the content drawn underneath from the page's earlier content.
    content_.Append("");
    content_.Append(drawnThroughPage);
}
