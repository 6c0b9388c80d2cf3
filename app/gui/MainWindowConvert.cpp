// Conversion: Convert and the batch it may start, each run on a worker thread with the
// settings taken from the window's fields when it starts.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <filesystem>
#include <memory>

#include "GuiText.h"
#include "MainWindow.h"

namespace {

// Shows the progress of a run on the bar. Called on the worker thread, so the value
// travels to the window's thread as a queued call, and only when it changes: the English
// run reports after every line.
class TWindowProgress : public TProgress {
  public:
    explicit TWindowProgress(QProgressBar* bar) : bar_(bar) {}
    void SetPercent(int percent) override {
        if (shown_.exchange(percent) == percent) return;
        QMetaObject::invokeMethod(
            bar_, [bar = bar_, percent] { bar->setValue(percent); }, Qt::QueuedConnection);
    }

  private:
    QProgressBar* bar_;
    std::atomic<int> shown_{-1};
};

}  // namespace

void TMainWindow::Convert() {
    if (running_ || fileList_->topLevelItemCount() == 0) return;
    running_ = true;
    batch_ = batchCheck_->isChecked();
    batchLeft_ = batch_ ? fileList_->topLevelItemCount() : 1;
    UpdateBusyState();
    StartConversion();
}

void TMainWindow::ConvertOneFile() {
    if (running_) return;
    running_ = true;
    batch_ = false;
    batchLeft_ = 1;
    UpdateBusyState();
    StartConversion();
}

void TMainWindow::StartConversion() {
    hintLabel_->setText(QStringLiteral("提示信息:"));
    progressBar_->setValue(0);
    progressBar_->show();

    job_ = profileSettings_;
    job_.English = englishBookCheck_->isChecked();
    job_.InputFile = Utf8(inputFileEdit_->text());
    job_.OutputFile = Utf8(outputFileEdit_->text());
    job_.FontName = Utf8(ChosenFontName());
    job_.Author = Utf8(authorEdit_->text());
    job_.Title = Utf8(titleEdit_->text());
    job_.PageHeight = pageHeightEdit_->value();
    job_.PageWidth = pageWidthEdit_->value();
    job_.FontSize = fontSizeEdit_->value();
    job_.LineSpacing = lineSpacingEdit_->value();
    job_.Chinese = TChineseConversion(chineseBox_->currentData().toInt());

    // The profiles name output folders such as "ebook" that a new user does not have yet.
    std::filesystem::path output(job_.OutputFile);
    std::error_code ec;
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), ec);

    progress_ = std::make_unique<TWindowProgress>(progressBar_);
    result_ = TConvertOutcome{};
    // The run sees only its own copies and the result slot; the window reads the result
    // once the thread has finished.
    worker_.reset(QThread::create(
        [runner = runner_, job = job_, progress = progress_.get(), result = &result_] {
            try {
                *result = runner(job, *progress);
            } catch (const std::exception& e) {
                *result = TConvertOutcome{};
                result->Message = e.what();
            } catch (...) {
                *result = TConvertOutcome{};
                result->Message = "unknown error";
            }
        }));
    connect(worker_.get(), &QThread::finished, this, &TMainWindow::ConversionDone,
            Qt::QueuedConnection);
    worker_->start();
}

void TMainWindow::ConversionDone() {
    worker_->wait();
    worker_.reset();
    progress_.reset();
    progressBar_->setValue(0);
    progressBar_->hide();

    QString name = QFileInfo(Utf8(job_.InputFile)).fileName();
    QString message = Utf8(result_.Message);
    bool ok = result_.Ok;
    if (ok) {
        hintLabel_->setText(QStringLiteral("提示信息:文件%1转换完成").arg(name));
        hintLabel_->setToolTip(QString());
        // A face that is not installed: the book converted, but not in the chosen face.
        for (const std::string& w : result_.Warnings) {
            hintLabel_->setText(QStringLiteral("提示信息:文件%1转换完成; %2").arg(name, Utf8(w)));
            hintLabel_->setToolTip(Utf8(w));
        }
    } else {
        hintLabel_->setText(QStringLiteral("提示信息:文件%1转换失败: %2").arg(name, message));
        hintLabel_->setToolTip(message);
    }
    emit FileConverted(ok, message);

    // A batch stops at a file that failed and leaves it, and the files after it, listed.
    if (ok && batch_) {
        std::unique_ptr<QTreeWidgetItem> done(fileList_->takeTopLevelItem(0));
        done.reset();
        DescribeFirstFile();
        if (--batchLeft_ > 0 && fileList_->topLevelItemCount() > 0) {
            StartConversion();
            return;
        }
        batchCheck_->setChecked(false);
    }
    running_ = false;
    batch_ = false;
    batchLeft_ = 0;
    UpdateBusyState();
    emit ConvertFinished();
}
