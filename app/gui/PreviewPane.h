// The live preview: the first pages of a book laid out with the current settings on a
// worker thread, into a temporary folder (never the output folder), shown through Qt PDF
// with page turning. Requests are gathered for a moment, so that typing does not start a
// layout per key; a request during a layout stops it and starts again.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "ConvertSettings.h"

class QLabel;
class QPdfDocument;
class QPdfView;
class QThread;
class QToolButton;

class TPreviewPane : public QWidget {
    Q_OBJECT

  public:
    explicit TPreviewPane(QWidget* parent = nullptr);
    ~TPreviewPane() override;

    // Lays out the book of `settings` (its InputFile) after the pause; nothing when the
    // settings have no input file.
    void Request(const TConvertSettings& settings);
    void SetDelay(int milliseconds) { delay_.setInterval(milliseconds); }
    QPdfDocument* Document() const { return document_; }
    int CurrentPage() const;
    // Shown when a layout failed, else empty.
    const QString& Failure() const { return failure_; }

  public slots:
    void NextPage();
    void PreviousPage();

  signals:
    // A new preview is shown (or its failure).
    void Ready();

  private:
    void Start();
    void Done();
    void ShowPage(int page);

    QTemporaryDir folder_;
    QTimer delay_;
    std::optional<TConvertSettings> wanted_;
    std::unique_ptr<QThread> worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
    TConvertOutcome outcome_;
    QString pdf_;
    int serial_ = 0;
    QString failure_;

    QPdfDocument* document_ = nullptr;
    QPdfView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
};
