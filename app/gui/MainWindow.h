// The main window: the file list, the conversion settings a profile fills in, Convert and
// batch conversion, the fonts that come with the program and the news page of the
// resource file. Each control's object name is its member's name without the underscore,
// so that tests and style sheets find it by name.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "Profiles.h"
#include "pdf/PDFTypes.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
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

class TSettingControls;
class TPreviewPane;

class TMainWindow : public QWidget {
    Q_OBJECT

  public:
    // Runs one conversion on the worker thread with the settings taken from the fields
    // when it started, so that it never touches a widget; the default is RunConversion.
    // An exception it raises counts as a failed conversion.
    using TRunner = std::function<TConvertOutcome(const TConvertSettings&, TProgress&)>;
    // Opens a file or folder with the desktop; the default is QDesktopServices.
    using TOpener = std::function<bool(const std::string&)>;

    static constexpr int kClientWidth = 754;
    static constexpr int kClientHeight = 571;

    // `programFolder` is where "setting", "fonts" and the resource file are looked for;
    // empty means the folder of the executable.
    explicit TMainWindow(const QString& programFolder = QString(), QWidget* parent = nullptr);
    ~TMainWindow() override;

    void SetRunner(TRunner runner);
    void SetOpener(TOpener opener);
    // Books converted at once by a batch (the default: one per core).
    void SetJobs(int jobs) { jobs_ = jobs; }

    // True from the start of a Convert (a whole batch included) until it has ended; the
    // list, drops and Convert refuse to act meanwhile.
    bool Running() const { return running_; }
    const QString& ProgramFolder() const { return programFolder_; }
    const QUrl& NewsAddress() const { return newsAddress_; }
    // The errors shown to the user so far, start-up included.
    const QStringList& ShownErrors() const { return shownErrors_; }
    // The font files registered for the conversion at start-up.
    const std::vector<std::string>& RegisteredFonts() const { return systemFonts_; }

    // What the controls do, public so that tests and the command line can do it too.
    // Lists the .txt files among `paths`, as a drop of them does.
    void AddDroppedFiles(const QStringList& paths);
    // Fills the hint and the file fields from the first listed file, whatever is selected.
    void DescribeFirstFile();
    // The list's pop-up menu: the selected file one place up or down, the selected files
    // removed, all files removed.
    void MoveUp();
    void MoveDown();
    void RemoveSelected();
    void ClearList();
    // Converts the file the fields describe, or with the batch box every listed file.
    void Convert();
    // Converts the file the fields describe, batch box or not.
    void ConvertOneFile();
    // Stops the books being converted at once and those not begun; their outputs are left
    // as they were.
    void CancelConversion();
    // The settings the window would convert the book with, into `output`.
    TConvertSettings JobFor(const QString& input, const QString& output) const;
    // Saves the fields as profile `name` of the setting folder (passwords are never
    // written) and lists it; "" or why it could not.
    QString SaveProfileAs(const QString& name);
    // Opens the output folder, or the chosen profile's file, with the desktop.
    void OpenOutputFolder();
    void EditProfile();
    // Loads the profile the profile box shows; sets the page size of the chosen preset.
    void ProfileChosen();
    void PresetChosen();
    // Loads the news page when its tab comes up; shows it once it is loaded.
    void SettingsPageChanged(int index);
    void NewsPageLoaded();

    // Lays out the selected book (else the first) with the fields' settings for the preview,
    // after a pause; nothing while a Convert runs.
    void RequestPreview();
    TPreviewPane* Preview() const { return preview_; }

    // Loads profile `name` of the setting folder into the fields.
    void LoadProfileByName(const QString& name);

  signals:
    // After every file a run has finished with, successful or not.
    void FileConverted(bool ok, const QString& message);
    // Whenever the overall progress of a Convert changes (0 to 100).
    void ProgressChanged(int percent);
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
    void StartUp();
    void ShutDown();
    void RestoreHabits();
    void RememberHabits() const;
    void LoadBackground();
    void RegisterFonts();
    void FillProfiles();
    void FillFontList();
    void SetFontName(const QString& name);
    void AddProtectionControls(class QFormLayout* form);
    // The face the font box names: the chosen item's family, or the text typed.
    QString ChosenFontName() const;
    void ShowError(const QString& message);
    void UpdateBusyState();
    QTreeWidgetItem* SelectedItem() const;
    void MoveSelected(int delta);
    void StartRun(const std::vector<QTreeWidgetItem*>& items);
    void BookProgress(size_t index, int percent);
    void BookFinished(size_t index, const TConvertOutcome& outcome);
    void ConversionDone();

    QString programFolder_;
    QUrl newsAddress_;
    TIniFile profile_;  // the loaded profile, read again when a preset is chosen
    // The loaded profile's settings; each job starts from them, the controls then give
    // what they show (so keys without a control, such as Cover or Unwrap, still apply).
    TConvertSettings profileSettings_;
    std::vector<std::string> systemFonts_;
    std::vector<int> applicationFonts_;
    bool resourceRegistered_ = false;
    QString resourceFile_;
    QStringList shownErrors_;

    TRunner runner_;
    TOpener opener_;
    int jobs_;
    bool running_ = false;
    bool batch_ = false;  // this Convert works through the list
    // The run's books: their list items, settings, progress and outcomes, by index.
    std::vector<QTreeWidgetItem*> runItems_;
    std::vector<TConvertSettings> runJobs_;
    std::vector<int> runPercents_;
    std::vector<TConvertOutcome> runOutcomes_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::unique_ptr<QThread> worker_;

    QPoint dragOffset_;
    bool dragging_ = false;

    // Controls.
    QLabel* background_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QToolButton* exitButton_ = nullptr;
    QToolButton* pdfButton_ = nullptr;
    QToolButton* mp4Button_ = nullptr;
    QToolButton* phoneButton_ = nullptr;
    QToolButton* sonyReaderButton_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QLabel* fileListLabel_ = nullptr;
    QLabel* outputFolderLabel_ = nullptr;
    QLabel* profileLabel_ = nullptr;
    QTreeWidget* fileList_ = nullptr;
    QLineEdit* outputFolderEdit_ = nullptr;
    QComboBox* profileBox_ = nullptr;
    QPushButton* openOutputFolderButton_ = nullptr;
    QPushButton* editProfileButton_ = nullptr;
    QPushButton* convertButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveProfileButton_ = nullptr;
    QCheckBox* batchCheck_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* helpLabel_ = nullptr;
    QString profileHelp_;  // the profile's help lines as it has them
    QTabWidget* settingsTabs_ = nullptr;
    QAction* moveUpAction_ = nullptr;
    QAction* moveDownAction_ = nullptr;
    QAction* removeSelectedAction_ = nullptr;
    QAction* clearListAction_ = nullptr;

    QLineEdit* inputFileEdit_ = nullptr;
    QLineEdit* authorEdit_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;  // 标题, unless the file name is the title
    QLineEdit* subjectEdit_ = nullptr;
    QLineEdit* keywordsEdit_ = nullptr;
    QLineEdit* outputFileEdit_ = nullptr;
    QCheckBox* fileNameAsTitleCheck_ = nullptr;
    QCheckBox* englishBookCheck_ = nullptr;
    // The faces that can be drawn, each shown by its Chinese name where it has one; an
    // item's data is the family name the run draws with.
    QComboBox* fontBox_ = nullptr;
    QSpinBox* fontSizeEdit_ = nullptr;
    QComboBox* presetBox_ = nullptr;
    // The table's rows that have no control of their own above.
    TSettingControls* settingControls_ = nullptr;
    QLineEdit* userPasswordEdit_ = nullptr;
    QLineEdit* ownerPasswordEdit_ = nullptr;
    std::vector<std::pair<TPDFCryptoOption, QCheckBox*>> permissionChecks_;
    QSpinBox* pageHeightEdit_ = nullptr;
    QSpinBox* pageWidthEdit_ = nullptr;
    QRadioButton* portraitRadio_ = nullptr;
    QRadioButton* landscapeRadio_ = nullptr;
    QSpinBox* lineSpacingEdit_ = nullptr;
    QTextBrowser* newsBrowser_ = nullptr;
    TPreviewPane* preview_ = nullptr;
};
