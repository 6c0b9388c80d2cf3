// Conversion: Convert and the batch it may start, through the batch runner of the command
// line's --jobs on a worker thread, with the settings taken from the window's fields when
// it starts. Cancel stops the books at once; their outputs are left as they were.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "BatchRun.h"
#include "DocumentProtection.h"
#include "GuiText.h"
#include "MainWindow.h"
#include "ScriptConversion.h"
#include "SettingControls.h"
#include "platform/OutputPath.h"

namespace {

constexpr int kStatusColumn = 2;

// What stops a book that is being converted: raised from its progress, it ends the run the
// way a failure does, which leaves the output as it was.
class EConversionCancelled : public std::runtime_error {
  public:
    EConversionCancelled() : std::runtime_error("cancelled") {}
};

// The progress of one book of a run. Called on a worker thread, so the value travels to the
// window's thread as a queued call, and only when it changes: the English run reports after
// every line.
class TBookProgress : public TProgress {
  public:
    TBookProgress(TMainWindow* window, size_t index, std::shared_ptr<std::atomic<bool>> cancel,
                  std::function<void(size_t, int)> show)
        : window_(window), index_(index), cancel_(std::move(cancel)), show_(std::move(show)) {}
    void SetPercent(int percent) override {
        ProcessMessages();
        if (shown_.exchange(percent) == percent) return;
        QMetaObject::invokeMethod(
            window_, [show = show_, index = index_, percent] { show(index, percent); },
            Qt::QueuedConnection);
    }
    void ProcessMessages() override {
        if (*cancel_) throw EConversionCancelled();
    }

  private:
    TMainWindow* window_;
    size_t index_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::function<void(size_t, int)> show_;
    std::atomic<int> shown_{-1};
};

// Hands the batch's books their progress and their outcomes to the window.
class TWindowBatchListener : public TBatchListener {
  public:
    TWindowBatchListener(TMainWindow* window, std::shared_ptr<std::atomic<bool>> cancel,
                         std::function<void(size_t, int)> progress,
                         std::function<void(size_t, TConvertOutcome)> finished)
        : window_(window),
          cancel_(std::move(cancel)),
          progress_(std::move(progress)),
          finished_(std::move(finished)) {}
    std::unique_ptr<TProgress> Starting(size_t index) override {
        return std::make_unique<TBookProgress>(window_, index, cancel_, progress_);
    }
    void Finished(size_t index, const TConvertOutcome& outcome) override {
        QMetaObject::invokeMethod(
            window_, [finished = finished_, index, outcome] { finished(index, outcome); },
            Qt::QueuedConnection);
    }

  private:
    TMainWindow* window_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::function<void(size_t, int)> progress_;
    std::function<void(size_t, TConvertOutcome)> finished_;
};

}  // namespace

TConvertSettings TMainWindow::JobFor(const QString& input, const QString& output) const {
    TConvertSettings job = profileSettings_;
    settingControls_->Read(job);
    job.English = englishBookCheck_->isChecked();
    job.InputFile = Utf8(input);
    job.OutputFile = Utf8(output);
    job.FontName = Utf8(ChosenFontName());
    job.Author = Utf8(authorEdit_->text());
    job.Subject = Utf8(subjectEdit_->text());
    job.Keywords = Utf8(keywordsEdit_->text());
    if (fileNameAsTitleCheck_->isChecked()) {
        job.Title = TitleFromFileName(job.InputFile);
        ConvertChineseScript(job.Title, job.Chinese);
    } else {
        job.Title = Utf8(titleEdit_->text());
    }
    // The presets give the device held upright; lying on its side the page turns.
    job.PageHeight = pageHeightEdit_->value();
    job.PageWidth = pageWidthEdit_->value();
    if (landscapeRadio_->isChecked()) std::swap(job.PageHeight, job.PageWidth);
    job.FontSize = fontSizeEdit_->value();
    job.LineSpacing = lineSpacingEdit_->value();

    TProtectionSettings& protection = job.Protection;
    protection.UserPassword = Utf8(userPasswordEdit_->text());
    protection.OwnerPassword = Utf8(ownerPasswordEdit_->text());
    protection.Allowed = 0;
    for (const auto& [option, box] : permissionChecks_)
        if (box->isChecked()) protection.Allowed |= TPDFCryptoOptions(1u << option);
    // Printing at full quality is printing.
    if (protection.Allowed & (1u << coPrintHi)) protection.Allowed |= 1u << coPrint;
    // Restrictions nobody can lift when no owner password is given.
    if (protection.Allowed != kAllPermissions && protection.OwnerPassword.empty() &&
        !protection.UserPassword.empty())
        protection.OwnerPassword = RandomOwnerPassword();
    return job;
}

void TMainWindow::Convert() {
    if (running_ || fileList_->topLevelItemCount() == 0) return;
    batch_ = batchCheck_->isChecked();
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0, n = batch_ ? fileList_->topLevelItemCount() : 1; i < n; ++i)
        items.push_back(fileList_->topLevelItem(i));
    StartRun(items);
}

void TMainWindow::ConvertOneFile() {
    if (running_ || fileList_->topLevelItemCount() == 0) return;
    batch_ = false;
    StartRun({fileList_->topLevelItem(0)});
}

void TMainWindow::CancelConversion() {
    if (!running_ || !cancel_) return;
    *cancel_ = true;
    hintLabel_->setText(tr("提示信息:正在取消"));
}

void TMainWindow::StartRun(const std::vector<QTreeWidgetItem*>& items) {
    running_ = true;
    UpdateBusyState();
    hintLabel_->setText(tr("提示信息:"));
    progressBar_->setValue(0);
    progressBar_->show();

    runItems_ = items;
    runJobs_.clear();
    runPercents_.assign(items.size(), 0);
    runOutcomes_.assign(items.size(), TConvertOutcome{});
    std::vector<std::string> files;
    for (QTreeWidgetItem* item : items) {
        // The fields describe the first book; each other one gets its own names.
        const QString input = item == fileList_->topLevelItem(0) ? inputFileEdit_->text()
                                                                 : item->text(1) + item->text(0);
        const QString output = item == fileList_->topLevelItem(0)
                                   ? outputFileEdit_->text()
                                   : outputFolderEdit_->text() + QLatin1Char('/') + item->text(0) +
                                         QStringLiteral(".pdf");
        runJobs_.push_back(JobFor(input, output));
        files.push_back(runJobs_.back().InputFile);
        item->setText(kStatusColumn, tr("等待"));
        item->setToolTip(kStatusColumn, QString());
    }
    // Two books of the list that would write one file: the later one is refused, as the
    // command line refuses it, rather than racing the other.
    platform::OutputClaims claims(files);
    std::vector<bool> refused(items.size());
    for (size_t i = 0; i < runJobs_.size(); ++i) {
        const std::string why = claims.Claim(runJobs_[i].OutputFile, runJobs_[i].InputFile);
        if (!why.empty()) {
            refused[i] = true;
            runOutcomes_[i] = FailedOutcome(runJobs_[i].InputFile, why);
        }
        // The profiles name output folders such as "ebook" that a new user does not have yet.
        std::filesystem::path output(runJobs_[i].OutputFile);
        std::error_code ec;
        if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), ec);
    }

    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto listener = std::make_shared<TWindowBatchListener>(
        this, cancel_, [this](size_t i, int percent) { BookProgress(i, percent); },
        [this](size_t i, TConvertOutcome outcome) { BookFinished(i, outcome); });
    // The run sees only its own copies; the window hears of each book as a queued call.
    worker_.reset(
        QThread::create([runner = runner_, jobs = runJobs_, files, refused, outcomes = runOutcomes_,
                         cancel = cancel_, listener, threads = jobs_] {
            RunBatch(
                files, threads,
                [&](size_t i, TProgress* progress, int workers) -> TConvertOutcome {
                    if (refused[i]) return outcomes[i];
                    if (*cancel) throw EConversionCancelled();
                    TConvertSettings job = jobs[i];
                    job.Workers = workers;
                    return runner(job, *progress);
                },
                listener.get());
        }));
    connect(worker_.get(), &QThread::finished, this, &TMainWindow::ConversionDone,
            Qt::QueuedConnection);
    worker_->start();
}

void TMainWindow::BookProgress(size_t index, int percent) {
    if (!running_ || index >= runItems_.size() || runOutcomes_[index].Ok) return;
    runPercents_[index] = percent;
    runItems_[index]->setText(kStatusColumn, QStringLiteral("%1%").arg(percent));
    long total = 0;
    for (int p : runPercents_) total += p;
    const int overall = int(total / long(runPercents_.size()));
    progressBar_->setValue(overall);
    emit ProgressChanged(overall);
}

void TMainWindow::BookFinished(size_t index, const TConvertOutcome& outcome) {
    if (index >= runItems_.size()) return;
    runOutcomes_[index] = outcome;
    runPercents_[index] = 100;
    QTreeWidgetItem* item = runItems_[index];
    const QString name = item->text(0);
    const QString message = Utf8(outcome.Message);
    const bool cancelled = !outcome.Ok && *cancel_;
    if (outcome.Ok) {
        item->setText(kStatusColumn, tr("完成"));
        hintLabel_->setText(tr("提示信息:文件%1转换完成").arg(name));
        hintLabel_->setToolTip(QString());
        // A face that is not installed: the book converted, but not in the chosen face.
        for (const std::string& w : outcome.Warnings) {
            hintLabel_->setText(tr("提示信息:文件%1转换完成; %2").arg(name, Utf8(w)));
            hintLabel_->setToolTip(Utf8(w));
            item->setToolTip(kStatusColumn, Utf8(w));
        }
    } else if (cancelled) {
        item->setText(kStatusColumn, tr("已取消"));
    } else {
        item->setText(kStatusColumn, tr("失败: %1").arg(message));
        item->setToolTip(kStatusColumn, message);
        hintLabel_->setText(tr("提示信息:文件%1转换失败: %2").arg(name, message));
        hintLabel_->setToolTip(message);
    }
    emit FileConverted(outcome.Ok, cancelled ? QStringLiteral("cancelled") : message);
}

void TMainWindow::ConversionDone() {
    worker_->wait();
    worker_.reset();
    const bool cancelled = *cancel_;
    cancel_.reset();
    progressBar_->setValue(0);
    progressBar_->hide();

    // A batch takes the books it converted off the list and keeps the others, each with
    // why it was not converted.
    // The hint then names the first book of the list that failed.
    if (batch_) {
        QString failure;
        for (size_t i = 0; i < runItems_.size(); ++i) {
            if (runOutcomes_[i].Ok) {
                delete runItems_[i];
            } else if (failure.isEmpty()) {
                failure = tr("提示信息:文件%1转换失败: %2")
                              .arg(runItems_[i]->text(0), Utf8(runOutcomes_[i].Message));
            }
        }
        DescribeFirstFile();
        if (failure.isEmpty())
            batchCheck_->setChecked(false);
        else
            hintLabel_->setText(failure);
    }
    if (cancelled) hintLabel_->setText(tr("提示信息:已取消"));
    runItems_.clear();
    runJobs_.clear();
    runPercents_.clear();
    runOutcomes_.clear();
    running_ = false;
    batch_ = false;
    UpdateBusyState();
    emit ConvertFinished();
    RequestPreview();
}
