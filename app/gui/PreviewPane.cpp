/*
 * Lays out a book's opening with the window's current settings on a worker thread and shows the
 * resulting PDF a page at a time. Request keeps only the newest settings, marks any layout under
 * way as stopped and restarts a 400 ms timer; when it fires, Start runs one layout into a new
 * numbered file. Done, back on the window's thread, loads that file unless the layout was stopped,
 * deletes older previews and starts any request that came in meanwhile. At most one worker runs,
 * and stop_ is the flag it shares with the worker's progress.
 */
#include "PreviewPane.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "BookPreview.h"
#include "GuiText.h"
#include "Progress.h"

namespace {

// Stops a layout that a newer request has made useless.
class TStoppable : public TProgress {
  public:
    explicit TStoppable(std::shared_ptr<std::atomic<bool>> stop) : stop_(std::move(stop)) {}
    // Every progress report is a point where an out-of-date layout ends; the exception becomes a
    // failed outcome in Start's worker, which Done then ignores because stop_ is set.
    void SetPercent(int) override { ProcessMessages(); }
    void ProcessMessages() override {
        if (*stop_) throw std::runtime_error("stopped");
    }

  private:
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("previewPane"));
    document_ = new QPdfDocument(this);
    view_ = new QPdfView(this);
    view_->setObjectName(QStringLiteral("previewView"));
    view_->setDocument(document_);
    view_->setPageMode(QPdfView::PageMode::SinglePage);
    view_->setZoomMode(QPdfView::ZoomMode::FitInView);
    previousButton_ = new QToolButton(this);
    previousButton_->setObjectName(QStringLiteral("previewPrevious"));
    previousButton_->setText(tr("上一页"));
    previousButton_->setShortcut(QKeySequence(Qt::Key_PageUp));
    nextButton_ = new QToolButton(this);
    nextButton_->setObjectName(QStringLiteral("previewNext"));
    nextButton_->setText(tr("下一页"));
    nextButton_->setShortcut(QKeySequence(Qt::Key_PageDown));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("previewPageLabel"));
    pageLabel_->setAlignment(Qt::AlignCenter);
    connect(previousButton_, &QToolButton::clicked, this, &TPreviewPane::PreviousPage);
    connect(nextButton_, &QToolButton::clicked, this, &TPreviewPane::NextPage);

    auto* turning = new QHBoxLayout;
    turning->addWidget(previousButton_);
    turning->addWidget(pageLabel_, 1);
    turning->addWidget(nextButton_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->addWidget(view_, 1);
    column->addLayout(turning);

    // Requests less than 400 ms apart become one layout: each restarts the timer, and wanted_
    // holds only the last settings.
    delay_.setSingleShot(true);
    delay_.setInterval(400);
    connect(&delay_, &QTimer::timeout, this, &TPreviewPane::Start);
    // The document is still empty here, so the label is blank and both buttons are off.
    ShowPage(0);
}

TPreviewPane::~TPreviewPane() {
    // Stopping and then waiting keeps the worker from writing outcome_ after the pane is gone.
    if (stop_) *stop_ = true;
    if (worker_) worker_->wait();
}

void TPreviewPane::Request(const TConvertSettings& settings) {
    // With no input file there is nothing to lay out, and the preview shown stays as it is.
    if (settings.InputFile.empty()) return;
    wanted_ = settings;
    if (stop_) *stop_ = true;  // a layout under way is out of date
    delay_.start();
}

void TPreviewPane::Start() {
    if (worker_ || !wanted_) return;  // Done starts the wanted one
    const TConvertSettings book = *wanted_;
    wanted_.reset();
    // A file per layout: the one shown stays readable while the next is written.
    ++serial_;
    // Every layout reads and writes the same opening.txt; only the PDF's name changes with
    // serial_.
    const std::string slice = Utf8(folder_.filePath(QStringLiteral("opening.txt")));
    pdf_ = folder_.filePath(QStringLiteral("preview-%1.pdf").arg(serial_));
    stop_ = std::make_shared<std::atomic<bool>>(false);
    worker_.reset(
        QThread::create([book, slice, pdf = Utf8(pdf_), stop = stop_, outcome = &outcome_] {
            try {
                TStoppable progress(stop);
                *outcome = RunConversion(PreviewSettings(book, slice, pdf), &progress);
            } catch (const std::exception& e) {
                *outcome = FailedOutcome(book.InputFile, e.what());
            }
        }));
    connect(worker_.get(), &QThread::finished, this, &TPreviewPane::Done, Qt::QueuedConnection);
    worker_->start();
}

void TPreviewPane::Done() {
    worker_->wait();
    worker_.reset();
    const bool stopped = *stop_;
    stop_.reset();
    if (!stopped) {
        // The page is read before load resets the view, then clamped: page index 5 in a new
        // three-page preview becomes 2, and an empty document gives 0.
        const int page = CurrentPage();
        if (outcome_.Ok) {
            document_->load(pdf_);
            failure_.clear();
        } else {
            document_->close();
            failure_ = Utf8(outcome_.Message);
        }
        // Old previews are not needed any more.
        for (int i = 1; i < serial_; ++i)
            QFile::remove(folder_.filePath(QStringLiteral("preview-%1.pdf").arg(i)));
        ShowPage(std::min(page, std::max(document_->pageCount() - 1, 0)));
        emit Ready();
    }
    // If the timer is still running, its timeout will call Start; otherwise the waiting request
    // starts now.
    if (wanted_ && !delay_.isActive()) Start();
}

int TPreviewPane::CurrentPage() const { return view_->pageNavigator()->currentPage(); }

void TPreviewPane::ShowPage(int page) {
    const int count = document_->pageCount();
    if (count > 0)
        view_->pageNavigator()->jump(page, QPointF(), view_->pageNavigator()->currentZoom());
    // Page index 2 of 10 reads "3 / 10"; with no pages, the label shows the failure text only when
    // a failure was recorded.
    pageLabel_->setText(count > 0            ? QStringLiteral("%1 / %2").arg(page + 1).arg(count)
                        : failure_.isEmpty() ? QString()
                                             : tr("无法预览"));
    pageLabel_->setToolTip(failure_);
    previousButton_->setEnabled(count > 0 && page > 0);
    // With no pages, page + 1 < 0 is false, so Next is off as well.
    nextButton_->setEnabled(page + 1 < count);
}

void TPreviewPane::NextPage() {
    if (CurrentPage() + 1 < document_->pageCount()) ShowPage(CurrentPage() + 1);
}

void TPreviewPane::PreviousPage() {
    if (CurrentPage() > 0) ShowPage(CurrentPage() - 1);
}
