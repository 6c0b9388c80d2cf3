// The main window: the file list, the conversion settings a profile fills in, Convert and
// batch conversion, the fonts that come with the program and the news page of the
// resource file. Controls carry the object names of the window's design, so that tests
// and style sheets find them by name.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "Profiles.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextBrowser;
class QThread;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Runs one conversion on the worker thread with the settings taken from the fields
    // when it started, so that it never touches a widget; the default is RunConversion.
    // An exception it raises counts as a failed conversion.
    using TRunner = std::function<TConvertOutcome(const TConvertSettings&, TProgress&)>;
    // Opens a file or folder with the desktop; the default is platform::OpenWithDesktop.
    using TOpener = std::function<bool(const std::string&)>;

    static constexpr int kClientWidth = 754;
    static constexpr int kClientHeight = 571;

    // `programFolder` is where "setting", "fonts" and the resource file are looked for;
    // empty means the folder of the executable.
    explicit TForm1(const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    void SetRunner(TRunner runner);
    void SetOpener(TOpener opener);

    // True from the start of a Convert (a whole batch included) until it has ended; the
    // list, drops and Convert refuse to act meanwhile.
    bool Running() const { return FRunning; }
    const QString& ProgramFolder() const { return FProgramFolder; }
    const QUrl& NewsAddress() const { return FNewsAddress; }
    // The errors shown to the user so far, start-up included.
    const QStringList& ShownErrors() const { return FShownErrors; }
    // The font files registered for the conversion at start-up.
    const std::vector<std::string>& RegisteredFonts() const { return FSystemFonts; }

    // The window's events, callable directly as the design's handlers are.
    void DropFileTarget1Drop(const QStringList& paths);
    void lvSourceChange();
    void actMoveUpExecute();
    void actMoveDownExecute();
    void actDelSelectExecute();
    void actClearExecute();
    void btnConvertClick();
    void actGeneratePDFLibExecute();
    void btnOpenOutDirClick();
    void suiImageButton3Click();
    void cbbProfileClick();
    void cbbHeightWidthClick();
    void rzpgcntrlPDFConfigPageChange(int index);
    void WebBrowserNewsDocumentComplete();
    void switchPanelConfig() {}

    // Loads profile `name` of the setting folder into the fields.
    void LoadProfileByName(const QString& name);

  signals:
    // After every file a run has finished with, successful or not.
    void FileConverted(bool ok, const QString& message);
    // When a Convert has ended: after its one file, or after the last file of a batch or
    // the file a batch stopped at.
    void ConvertFinished();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreateSettingsPage();
    void FormCreate();
    void FormDestroy();
    void LoadBackground();
    void RegisterFonts();
    void FillProfiles();
    void SetFontName(const QString& name);
    void ShowError(const QString& message);
    void UpdateBusyState();
    QTreeWidgetItem* SelectedItem() const;
    void MoveSelected(int delta);
    void StartConversion();
    void ConversionDone();

    QString FProgramFolder;
    QUrl FNewsAddress;
    TIniFile FProfile;  // the loaded profile, read again when a preset is chosen
    // The loaded profile's settings; each job starts from them, the controls then give
    // what they show (so keys without a control, such as Cover or Unwrap, still apply).
    TConvertSettings FProfileSettings;
    std::vector<std::string> FSystemFonts;
    std::vector<int> FApplicationFonts;
    bool FResourceRegistered = false;
    QString FResourceFile;
    QStringList FShownErrors;

    TRunner FRunner;
    TOpener FOpener;
    bool FRunning = false;
    bool FBatch = false;  // this Convert works through the list
    int FBatchLeft = 0;   // files still to convert in this Convert, the running one included
    std::unique_ptr<QThread> FWorker;
    std::unique_ptr<TProgress> FProgress;
    TConvertSettings FJob;
    TConvertOutcome FResult;

    QPoint FDragOffset;
    bool FDragging = false;

    // Controls, by their names in the design.
    QLabel* ImageMain = nullptr;
    QLabel* imgIcon = nullptr;
    QLabel* lbVersion = nullptr;
    QToolButton* btnToolBarExit = nullptr;
    QToolButton* btnToolBarGenPDF = nullptr;
    QToolButton* btnToolBarMP4 = nullptr;
    QToolButton* btnToolBarPhone = nullptr;
    QToolButton* btnToolBarSony505 = nullptr;
    QToolButton* btnToolBarHelp = nullptr;
    QLabel* lblSource = nullptr;
    QLabel* lblOutDir = nullptr;
    QLabel* Label2 = nullptr;
    QTreeWidget* lvSource = nullptr;
    QLineEdit* suiEditOutDir = nullptr;
    QComboBox* cbbProfile = nullptr;
    QPushButton* btnOpenOutDir = nullptr;
    QPushButton* suiImageButton3 = nullptr;
    QPushButton* btnConvert = nullptr;
    QCheckBox* scbBatchDo = nullptr;
    QLabel* lblHint = nullptr;
    QProgressBar* RzProgressStatus1 = nullptr;
    QLabel* lblHelp = nullptr;
    QTabWidget* rzpgcntrlPDFConfig = nullptr;
    QAction* actMoveUp = nullptr;
    QAction* actMoveDown = nullptr;
    QAction* actDelSelect = nullptr;
    QAction* actClear = nullptr;

    QLineEdit* suiEditInputFile = nullptr;
    QLineEdit* suiEditAuthor = nullptr;
    QLineEdit* suiEditTitle = nullptr;
    QLineEdit* suiEdit5 = nullptr;
    QLineEdit* suiEdit6 = nullptr;
    QLineEdit* suiEditOutputFile = nullptr;
    QCheckBox* suiCheckBox1 = nullptr;
    QCheckBox* ckbxIsEnglish = nullptr;
    QFontComboBox* suiFontComboBox1 = nullptr;
    QSpinBox* edtFontSize = nullptr;
    QComboBox* cbbHeightWidth = nullptr;
    QSpinBox* edtHeight = nullptr;
    QSpinBox* edtWidth = nullptr;
    QRadioButton* rbPortrait = nullptr;
    QRadioButton* rbLandscape = nullptr;
    QSpinBox* edtLinespacing = nullptr;
    QTextBrowser* WebBrowserNews = nullptr;
};
