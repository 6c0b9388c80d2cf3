// The window's life: construction, start-up and shut-down, profiles, dragging the window
// and the openers. The controls are built in MainWindowControls.cpp, the file list's
// handlers live in MainWindowList.cpp and conversion with its batch state in
// MainWindowConvert.cpp.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResource>
#include <QSettings>
#include <QSpinBox>
#include <QTextBrowser>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "ConvertSettings.h"
#include "GuiText.h"
#include "SettingControls.h"
#include "platform/Fonts.h"
#include "platform/WorkerPool.h"
#include "resources/Artwork.h"

namespace {

// The resource file plays the part of the resource library beside the Windows program; its
// resources are mapped under a root of their own, by resource type as the library had them.
const QString kResourceFileName = QStringLiteral("FOLIMER_DLLRC_Kestovar.rcc");
const QString kResourceRoot = QStringLiteral("/FOLIMER_DLLRC_Kestovar");
const QString kPicturePath = QStringLiteral(":/FOLIMER_DLLRC_Kestovar/RCDATA/MyPng");
const QString kNewsAddress = QStringLiteral("qrc:/FOLIMER_DLLRC_Kestovar/HTML/index_htm");

}  // namespace

TMainWindow::TMainWindow(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      runner_([](const TConvertSettings& settings, TProgress& progress) {
          TConvertOutcome outcome = RunConversion(settings, &progress);
          // A failure is also one line on the standard output, for whoever started us.
          if (!outcome.Ok) {
              std::fputs((outcome.Message + "\n").c_str(), stdout);
              std::fflush(stdout);
          }
          return outcome;
      }),
      opener_([](const std::string& path) {
          return QDesktopServices::openUrl(QUrl::fromLocalFile(Utf8(path)));
      }),
      jobs_(platform::CoreCount()) {
    QString folder = programFolder.isEmpty() ? Utf8(::ProgramFolder().string()) : programFolder;
    programFolder_ = QDir(folder).absolutePath() + QLatin1Char('/');
    CreateControls();
    StartUp();
}

TMainWindow::~TMainWindow() {
    // A run in progress stops, leaving its outputs as they were: the thread must not
    // outlive the window it reports to.
    if (cancel_) *cancel_ = true;
    if (worker_) worker_->wait();
    RememberHabits();
    ShutDown();
    // The controls die after this body and report it (a list emptied, a tab removed); those
    // reports must not reach handlers of a window that is gone.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void TMainWindow::SetRunner(TRunner runner) { runner_ = std::move(runner); }

void TMainWindow::SetOpener(TOpener opener) { opener_ = std::move(opener); }

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void TMainWindow::StartUp() {
    LoadBackground();
    RegisterFonts();
    FillFontList();
    FillProfiles();
    newsAddress_ = QUrl(kNewsAddress);
    RestoreHabits();
}

// What the user chose last time: the profile, the output folder and where the window was.
void TMainWindow::RestoreHabits() {
    QSettings habits;
    const QString profile = habits.value(QStringLiteral("profile")).toString();
    const int index = profile.isEmpty() ? -1 : profileBox_->findText(profile);
    if (index >= 0 && index != profileBox_->currentIndex()) {
        profileBox_->setCurrentIndex(index);
        LoadProfileByName(profile);
    }
    if (habits.contains(QStringLiteral("outputFolder")))
        outputFolderEdit_->setText(habits.value(QStringLiteral("outputFolder")).toString());
    if (habits.contains(QStringLiteral("geometry")))
        restoreGeometry(habits.value(QStringLiteral("geometry")).toByteArray());
}

void TMainWindow::RememberHabits() const {
    QSettings habits;
    habits.setValue(QStringLiteral("profile"), profileBox_->currentText());
    habits.setValue(QStringLiteral("outputFolder"), outputFolderEdit_->text());
    habits.setValue(QStringLiteral("geometry"), saveGeometry());
}

// A window without its picture still works: the error is shown and the rest of start-up
// goes on over a plain background.
void TMainWindow::LoadBackground() {
    resourceFile_ = programFolder_ + kResourceFileName;
    QPixmap picture;
    if (!QResource::registerResource(resourceFile_, kResourceRoot)) {
        ShowError(QStringLiteral("Resource MyPng not found: cannot load %1").arg(resourceFile_));
    } else {
        resourceRegistered_ = true;
        if (!picture.load(kPicturePath, "PNG"))
            ShowError(QStringLiteral("Resource MyPng not found in %1").arg(resourceFile_));
    }
    background_->setPixmap(picture.isNull() ? PlainBackground(QSize(kClientWidth, kClientHeight))
                                            : picture);
}

// Every file of the "fonts" folder goes to the conversion's font lookup and to the font
// box; a file that is no font is refused by both and skipped.
void TMainWindow::RegisterFonts() {
    std::filesystem::path fonts = std::filesystem::path(Utf8(programFolder_)) / "fonts";
    for (const TFoundFile& file : SearchFiles(fonts, "", true)) {
        std::string path = file.Path.string();
        if (platform::AddFontResource(path)) systemFonts_.push_back(path);
        int id = QFontDatabase::addApplicationFont(Utf8(path));
        if (id >= 0) applicationFonts_.push_back(id);
    }
}

void TMainWindow::ShutDown() {
    profile_ = TIniFile();
    for (const std::string& path : systemFonts_) platform::RemoveFontResource(path);
    systemFonts_.clear();
    for (int id : applicationFonts_) QFontDatabase::removeApplicationFont(id);
    applicationFonts_.clear();
    if (resourceRegistered_) QResource::unregisterResource(resourceFile_, kResourceRoot);
    resourceRegistered_ = false;
}

void TMainWindow::ShowError(const QString& message) {
    shownErrors_ << message;
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("folimer"), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---------------------------------------------------------------------------------------
// Profiles

void TMainWindow::FillProfiles() {
    std::vector<std::string> names =
        ListProfiles(SettingFolder(std::filesystem::path(Utf8(programFolder_))));
    profileBox_->clear();
    for (const std::string& name : names) profileBox_->addItem(Utf8(name));
    profileBox_->setCurrentIndex(DefaultProfileIndex(names));
    LoadProfileByName(profileBox_->currentText());
}

void TMainWindow::LoadProfileByName(const QString& name) {
    profile_ = OpenProfile(SettingFolder(std::filesystem::path(Utf8(programFolder_))), Utf8(name));
    TProfileFields f = LoadProfile(profile_);
    const TConvertSettings& loaded = f.Settings;
    if (f.Has("OutputDir")) outputFolderEdit_->setText(Utf8(loaded.OutputDir));
    if (f.Has("English")) englishBookCheck_->setChecked(loaded.English);
    if (f.Presets) {
        presetBox_->clear();
        for (const std::string& preset : *f.Presets) presetBox_->addItem(Utf8(preset));
    }
    if (f.DeviceIndex) {
        int index = *f.DeviceIndex;
        presetBox_->setCurrentIndex(index >= 0 && index < presetBox_->count() ? index : -1);
    }
    if (f.Has("PageHeight")) pageHeightEdit_->setValue(loaded.PageHeight);
    if (f.Has("PageWidth")) pageWidthEdit_->setValue(loaded.PageWidth);
    if (f.Has("FontName")) SetFontName(Utf8(loaded.FontName));
    if (f.Has("FontSize")) fontSizeEdit_->setValue(loaded.FontSize);
    if (f.Has("LineSpacing")) lineSpacingEdit_->setValue(loaded.LineSpacing);
    for (std::string_view row : f.Read) settingControls_->Show(row, loaded);
    if (f.Help) {
        // The window shows the lines in its language where a translation has them; the
        // profile keeps its own.
        profileHelp_ = Utf8(*f.Help).remove(QLatin1Char('\r'));
        QStringList shown;
        for (const QString& line : profileHelp_.split(QLatin1Char('\n')))
            shown << QCoreApplication::translate("ProfileHelp", qPrintable(line));
        helpLabel_->setText(shown.join(QLatin1Char('\n')));
    }
    profileSettings_ = TConvertSettings{};
    ApplyProfileFields(f, profileSettings_);
    if (!f.Error.empty()) ShowError(Utf8(f.Error));
}

// After the fonts folder is registered, so that its faces are offered too.
void TMainWindow::FillFontList() {
    fontBox_->clear();
    for (const platform::ListedFamily& f : platform::ListedFamilies())
        fontBox_->addItem(Utf8(f.Shown), Utf8(f.Family));
}

QString TMainWindow::ChosenFontName() const {
    const int index = fontBox_->currentIndex();
    if (index >= 0 && fontBox_->itemText(index) == fontBox_->currentText())
        return fontBox_->itemData(index).toString();
    return fontBox_->currentText();
}

// A profile names a face by its family or by the name the list shows; any other name
// (宋体, found through the substitutes) stands in the box as typed.
void TMainWindow::SetFontName(const QString& name) {
    int index = fontBox_->findData(name, Qt::UserRole, Qt::MatchFixedString);
    if (index < 0) index = fontBox_->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        fontBox_->setCurrentIndex(index);
    else
        fontBox_->setEditText(name);
}

QString TMainWindow::SaveProfileAs(const QString& name) {
    const std::filesystem::path folder = SettingFolder(std::filesystem::path(Utf8(programFolder_)));
    TProfileContent content;
    content.Settings = JobFor(QString(), QString());
    content.Settings.OutputDir = Utf8(outputFolderEdit_->text());
    // The page size the fields show is the selected preset's.
    const int selected = presetBox_->currentIndex();
    for (int i = 0; i < presetBox_->count(); ++i) {
        const std::string preset = Utf8(presetBox_->itemText(i));
        TPresetSize size = PresetSize(profile_, preset);
        if (i == selected)
            size = {std::to_string(pageHeightEdit_->value()),
                    std::to_string(pageWidthEdit_->value())};
        content.Presets.emplace_back(preset, size.Height + "*" + size.Width);
    }
    if (content.Presets.empty()) {
        content.Presets.emplace_back("自定义", std::to_string(pageHeightEdit_->value()) + "*" +
                                                   std::to_string(pageWidthEdit_->value()));
    }
    content.DeviceIndex = std::max(selected, 0);
    for (const QString& line : profileHelp_.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        content.Help.push_back(Utf8(line));
    const std::string why = SaveProfile(folder / (Utf8(name) + ".ini"), content);
    if (!why.empty()) return Utf8(why);
    FillProfiles();
    profileBox_->setCurrentIndex(profileBox_->findText(name));
    LoadProfileByName(name);
    return QString();
}

void TMainWindow::ProfileChosen() { LoadProfileByName(profileBox_->currentText()); }

void TMainWindow::PresetChosen() {
    int index = presetBox_->currentIndex();
    if (index < 0) return;
    TPresetSize size = PresetSize(profile_, Utf8(presetBox_->itemText(index)));
    pageHeightEdit_->setValue(SpinEditValue(size.Height));
    pageWidthEdit_->setValue(SpinEditValue(size.Width));
    bool manual = index == presetBox_->count() - 1;
    pageHeightEdit_->setEnabled(manual);
    pageWidthEdit_->setEnabled(manual);
}

// ---------------------------------------------------------------------------------------
// Dragging the window

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != background_ && watched != icon_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The window manager moves the window when it can; offscreen and on some
            // platforms it cannot, and the window follows the mouse itself.
            if (windowHandle() && windowHandle()->startSystemMove()) return true;
            auto* mouse = static_cast<QMouseEvent*>(event);
            dragging_ = true;
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            if (!dragging_) break;
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_);
            return true;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Output folder, profile editor, news

// Paths go to the opener as one argument; no shell ever sees them.
void TMainWindow::OpenOutputFolder() { opener_(Utf8(outputFolderEdit_->text())); }

void TMainWindow::EditProfile() {
    opener_(ProfileFile(SettingFolder(std::filesystem::path(Utf8(programFolder_))),
                        Utf8(profileBox_->currentText()))
                .string());
}

void TMainWindow::SettingsPageChanged(int index) {
    if (index != 1) return;
    newsBrowser_->hide();
    newsBrowser_->setSource(newsAddress_, QTextDocument::HtmlResource);
    // The browser loads synchronously: the page is complete here.
    NewsPageLoaded();
}

void TMainWindow::NewsPageLoaded() { newsBrowser_->show(); }
