// The window's life: construction, start-up and shut-down, profiles, dragging the window
// and the openers. The controls are built in MainWindowControls.cpp, the file list's
// handlers live in MainWindowList.cpp and conversion with its batch state in
// MainWindowConvert.cpp.
#include "MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResource>
#include <QSpinBox>
#include <QTextBrowser>
#include <QThread>
#include <QWindow>
#include <filesystem>

#include "ConvertSettings.h"
#include "GuiText.h"
#include "platform/Fonts.h"
#include "platform/Shell.h"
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
      FRunner([](const TConvertSettings& settings, TProgress& progress) {
          return RunConversion(settings, &progress);
      }),
      FOpener(platform::OpenWithDesktop) {
    QString folder = programFolder.isEmpty() ? Utf8(::ProgramFolder().string()) : programFolder;
    FProgramFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    CreateControls();
    StartUp();
}

TMainWindow::~TMainWindow() {
    // A run in progress finishes its file: the thread must not outlive the window it
    // reports to, and a half-written PDF is worse than a short wait.
    if (FWorker) FWorker->wait();
    ShutDown();
    // The controls die after this body and report it (a list emptied, a tab removed); those
    // reports must not reach handlers of a window that is gone.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void TMainWindow::SetRunner(TRunner runner) { FRunner = std::move(runner); }

void TMainWindow::SetOpener(TOpener opener) { FOpener = std::move(opener); }

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void TMainWindow::StartUp() {
    LoadBackground();
    RegisterFonts();
    FillProfiles();
    FNewsAddress = QUrl(kNewsAddress);
}

// A window without its picture still works: the error is shown and the rest of start-up
// goes on over a plain background.
void TMainWindow::LoadBackground() {
    FResourceFile = FProgramFolder + kResourceFileName;
    QPixmap picture;
    if (!QResource::registerResource(FResourceFile, kResourceRoot)) {
        ShowError(QStringLiteral("Resource MyPng not found: cannot load %1").arg(FResourceFile));
    } else {
        FResourceRegistered = true;
        if (!picture.load(kPicturePath, "PNG"))
            ShowError(QStringLiteral("Resource MyPng not found in %1").arg(FResourceFile));
    }
    ImageMain->setPixmap(picture.isNull() ? PlainBackground(QSize(kClientWidth, kClientHeight))
                                          : picture);
}

// Every file of the "fonts" folder goes to the conversion's font lookup and to the font
// box; a file that is no font is refused by both and skipped.
void TMainWindow::RegisterFonts() {
    std::filesystem::path fonts = std::filesystem::path(Utf8(FProgramFolder)) / "fonts";
    for (const TFoundFile& file : SearchFiles(fonts, "", true)) {
        std::string path = file.Path.string();
        if (platform::AddFontResource(path)) FSystemFonts.push_back(path);
        int id = QFontDatabase::addApplicationFont(Utf8(path));
        if (id >= 0) FApplicationFonts.push_back(id);
    }
}

void TMainWindow::ShutDown() {
    FProfile = TIniFile();
    for (const std::string& path : FSystemFonts) platform::RemoveFontResource(path);
    FSystemFonts.clear();
    for (int id : FApplicationFonts) QFontDatabase::removeApplicationFont(id);
    FApplicationFonts.clear();
    if (FResourceRegistered) QResource::unregisterResource(FResourceFile, kResourceRoot);
    FResourceRegistered = false;
}

void TMainWindow::ShowError(const QString& message) {
    FShownErrors << message;
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("folimer"), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---------------------------------------------------------------------------------------
// Profiles

void TMainWindow::FillProfiles() {
    std::vector<std::string> names =
        ListProfiles(SettingFolder(std::filesystem::path(Utf8(FProgramFolder))));
    cbbProfile->clear();
    for (const std::string& name : names) cbbProfile->addItem(Utf8(name));
    cbbProfile->setCurrentIndex(DefaultProfileIndex(names));
    LoadProfileByName(cbbProfile->currentText());
}

void TMainWindow::LoadProfileByName(const QString& name) {
    FProfile = OpenProfile(SettingFolder(std::filesystem::path(Utf8(FProgramFolder))), Utf8(name));
    TProfileFields f = LoadProfile(FProfile);
    if (f.OutputDir) suiEditOutDir->setText(Utf8(*f.OutputDir));
    if (f.IsEnglishBook) ckbxIsEnglish->setChecked(*f.IsEnglishBook);
    if (f.Presets) {
        cbbHeightWidth->clear();
        for (const std::string& preset : *f.Presets) cbbHeightWidth->addItem(Utf8(preset));
    }
    if (f.DeviceIndex) {
        int index = *f.DeviceIndex;
        cbbHeightWidth->setCurrentIndex(index >= 0 && index < cbbHeightWidth->count() ? index : -1);
    }
    if (f.Size) {
        edtHeight->setValue(SpinEditValue(f.Size->Height));
        edtWidth->setValue(SpinEditValue(f.Size->Width));
    }
    if (f.FontName) SetFontName(Utf8(*f.FontName));
    if (f.FontSize) edtFontSize->setValue(SpinEditValue(*f.FontSize));
    if (f.Help) lblHelp->setText(Utf8(*f.Help).remove(QLatin1Char('\r')));
    FProfileSettings = TConvertSettings{};
    ApplyProfileFields(f, FProfileSettings);
    if (!f.Error.empty()) ShowError(Utf8(f.Error));
}

void TMainWindow::SetFontName(const QString& name) {
    int index = suiFontComboBox1->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        suiFontComboBox1->setCurrentIndex(index);
    else
        suiFontComboBox1->setEditText(name);
}

void TMainWindow::ProfileChosen() { LoadProfileByName(cbbProfile->currentText()); }

void TMainWindow::PresetChosen() {
    int index = cbbHeightWidth->currentIndex();
    if (index < 0) return;
    TPresetSize size = PresetSize(FProfile, Utf8(cbbHeightWidth->itemText(index)));
    edtHeight->setValue(SpinEditValue(size.Height));
    edtWidth->setValue(SpinEditValue(size.Width));
    bool manual = index == cbbHeightWidth->count() - 1;
    edtHeight->setEnabled(manual);
    edtWidth->setEnabled(manual);
}

// ---------------------------------------------------------------------------------------
// Dragging the window

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ImageMain && watched != imgIcon) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The window manager moves the window when it can; offscreen and on some
            // platforms it cannot, and the window follows the mouse itself.
            if (windowHandle() && windowHandle()->startSystemMove()) return true;
            auto* mouse = static_cast<QMouseEvent*>(event);
            FDragging = true;
            FDragOffset = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            if (!FDragging) break;
            move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - FDragOffset);
            return true;
        case QEvent::MouseButtonRelease:
            FDragging = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Output folder, profile editor, news

// Paths go to the opener as one argument; no shell ever sees them.
void TMainWindow::OpenOutputFolder() { FOpener(Utf8(suiEditOutDir->text())); }

void TMainWindow::EditProfile() {
    FOpener(ProfileFile(SettingFolder(std::filesystem::path(Utf8(FProgramFolder))),
                        Utf8(cbbProfile->currentText()))
                .string());
}

void TMainWindow::SettingsPageChanged(int index) {
    if (index != 1) return;
    WebBrowserNews->hide();
    WebBrowserNews->setSource(FNewsAddress, QTextDocument::HtmlResource);
    // The browser loads synchronously: the page is complete here.
    NewsPageLoaded();
}

void TMainWindow::NewsPageLoaded() { WebBrowserNews->show(); }
