// Conversion: Convert and the batch it may start, each run on a worker thread with the
// settings taken from the window's fields when it starts.
#include <QCheckBox>
#include <QFileInfo>
#include <QFontComboBox>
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
#include "UnitMain.h"

namespace {

// Shows the progress of a run on the bar. Called on the worker thread, so the value
// travels to the window's thread as a queued call, and only when it changes: the English
// run reports after every line.
class TWindowProgress : public TProgress {
  public:
    explicit TWindowProgress(QProgressBar* bar) : FBar(bar) {}
    void SetPercent(int percent) override {
        if (FShown.exchange(percent) == percent) return;
        QMetaObject::invokeMethod(
            FBar, [bar = FBar, percent] { bar->setValue(percent); }, Qt::QueuedConnection);
    }

  private:
    QProgressBar* FBar;
    std::atomic<int> FShown{-1};
};

}  // namespace

void TForm1::btnConvertClick() {
    if (FRunning || lvSource->topLevelItemCount() == 0) return;
    FRunning = true;
    FBatch = scbBatchDo->isChecked();
    FBatchLeft = FBatch ? lvSource->topLevelItemCount() : 1;
    UpdateBusyState();
    StartConversion();
}

void TForm1::actGeneratePDFLibExecute() {
    if (FRunning) return;
    FRunning = true;
    FBatch = false;
    FBatchLeft = 1;
    UpdateBusyState();
    StartConversion();
}

void TForm1::StartConversion() {
    lblHint->setText(QStringLiteral("提示信息:"));
    RzProgressStatus1->setValue(0);
    RzProgressStatus1->show();

    FJob = FProfileSettings;
    FJob.English = ckbxIsEnglish->isChecked();
    FJob.InputFile = Utf8(suiEditInputFile->text());
    FJob.OutputFile = Utf8(suiEditOutputFile->text());
    FJob.FontName = Utf8(suiFontComboBox1->currentText());
    FJob.Author = Utf8(suiEditAuthor->text());
    FJob.Title = Utf8(suiEditTitle->text());
    FJob.PageHeight = edtHeight->value();
    FJob.PageWidth = edtWidth->value();
    FJob.FontSize = edtFontSize->value();
    FJob.LineSpacing = edtLinespacing->value();

    // The profiles name output folders such as "ebook" that a new user does not have yet.
    std::filesystem::path output(FJob.OutputFile);
    std::error_code ec;
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), ec);

    FProgress = std::make_unique<TWindowProgress>(RzProgressStatus1);
    FResult = TConvertOutcome{};
    // The run sees only its own copies and the result slot; the window reads the result
    // once the thread has finished.
    FWorker.reset(QThread::create(
        [runner = FRunner, job = FJob, progress = FProgress.get(), result = &FResult] {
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
    connect(FWorker.get(), &QThread::finished, this, &TForm1::ConversionDone, Qt::QueuedConnection);
    FWorker->start();
}

void TForm1::ConversionDone() {
    FWorker->wait();
    FWorker.reset();
    FProgress.reset();
    RzProgressStatus1->setValue(0);
    RzProgressStatus1->hide();

    QString name = QFileInfo(Utf8(FJob.InputFile)).fileName();
    QString message = Utf8(FResult.Message);
    bool ok = FResult.Ok;
    if (ok) {
        lblHint->setText(QStringLiteral("提示信息:文件%1转换完成").arg(name));
        lblHint->setToolTip(QString());
        // A face that is not installed: the book converted, but not in the chosen face.
        for (const std::string& w : FResult.Warnings) {
            lblHint->setText(QStringLiteral("提示信息:文件%1转换完成; %2").arg(name, Utf8(w)));
            lblHint->setToolTip(Utf8(w));
        }
    } else {
        lblHint->setText(QStringLiteral("提示信息:文件%1转换失败: %2").arg(name, message));
        lblHint->setToolTip(message);
    }
    emit FileConverted(ok, message);

    // A batch stops at a file that failed and leaves it, and the files after it, listed.
    if (ok && FBatch) {
        std::unique_ptr<QTreeWidgetItem> done(lvSource->takeTopLevelItem(0));
        done.reset();
        lvSourceChange();
        if (--FBatchLeft > 0 && lvSource->topLevelItemCount() > 0) {
            StartConversion();
            return;
        }
        scbBatchDo->setChecked(false);
    }
    FRunning = false;
    FBatch = false;
    FBatchLeft = 0;
    UpdateBusyState();
    emit ConvertFinished();
}
