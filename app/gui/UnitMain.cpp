// The window's life: construction, start-up and shut-down, profiles, dragging the window
// and the openers. The controls are built in UnitMainControls.cpp, the file list's
// handlers live in UnitMainList.cpp and conversion with its batch state in
// UnitMainConvert.cpp.
#include "UnitMain.h"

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
#include <cstdio>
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

TForm1::TForm1(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FRunner([](const TConvertSettings& settings, TProgress& progress) {
          TConvertOutcome outcome = RunConversion(settings, &progress);
          // A failure is also one line on the standard output, for whoever started us.
          if (!outcome.Ok) {
              std::fputs((outcome.Message + "\n").c_str(), stdout);
              std::fflush(stdout);
          }
          return outcome;
      }),
      FOpener(platform::OpenWithDesktop) {
    QString folder = programFolder.isEmpty() ? Utf8(::ProgramFolder().string()) : programFolder;
    FProgramFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    CreateControls();
    FormCreate();
}

TForm1::~TForm1() {
    // A run in progress finishes its file: the thread must not outlive the window it
    // reports to, and a half-written PDF is worse than a short wait.
    if (FWorker) FWorker->wait();
    FormDestroy();
    // The controls die after this body and report it (a list emptied, a tab removed); those
    // reports must not reach handlers of a window that is gone.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void TForm1::SetRunner(TRunner runner) { FRunner = std::move(runner); }

void TForm1::SetOpener(TOpener opener) { FOpener = std::move(opener); }

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void TForm1::FormCreate() {
    LoadBackground();
    RegisterFonts();
    switchPanelConfig();
    FillProfiles();
    FNewsAddress = QUrl(kNewsAddress);
}

// A window without its picture still works: the error is shown and the rest of start-up
// goes on over a plain background.
void TForm1::LoadBackground() {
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
void TForm1::RegisterFonts() {
    std::filesystem::path fonts = std::filesystem::path(Utf8(FProgramFolder)) / "fonts";
    for (const TFoundFile& file : SearchFiles(fonts, "", true)) {
        std::string path = file.Path.string();
        if (platform::AddFontResource(path)) FSystemFonts.push_back(path);
        int id = QFontDatabase::addApplicationFont(Utf8(path));
        if (id >= 0) FApplicationFonts.push_back(id);
    }
}

void TForm1::FormDestroy() {
    FProfile = TIniFile();
    for (const std::string& path : FSystemFonts) platform::RemoveFontResource(path);
    FSystemFonts.clear();
    for (int id : FApplicationFonts) QFontDatabase::removeApplicationFont(id);
    FApplicationFonts.clear();
    if (FResourceRegistered) QResource::unregisterResource(FResourceFile, kResourceRoot);
    FResourceRegistered = false;
}

void TForm1::ShowError(const QString& message) {
    FShownErrors << message;
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("folimer"), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---------------------------------------------------------------------------------------
// Profiles

void TForm1::FillProfiles() {
    std::vector<std::string> names =
        ListProfiles(SettingFolder(std::filesystem::path(Utf8(FProgramFolder))));
    cbbProfile->clear();
    for (const std::string& name : names) cbbProfile->addItem(Utf8(name));
    cbbProfile->setCurrentIndex(DefaultProfileIndex(names));
    LoadProfileByName(cbbProfile->currentText());
}

void TForm1::LoadProfileByName(const QString& name) {
    FProfile = OpenProfile(SettingFolder(std::filesystem::path(Utf8(FProgramFolder))), Utf8(name));
    TProfileFields f = LoadProfile(FProfile);
    const TConvertSettings& loaded = f.Settings;
    if (f.Has("OutputDir")) suiEditOutDir->setText(Utf8(loaded.OutputDir));
    if (f.Has("English")) ckbxIsEnglish->setChecked(loaded.English);
    if (f.Presets) {
        cbbHeightWidth->clear();
        for (const std::string& preset : *f.Presets) cbbHeightWidth->addItem(Utf8(preset));
    }
    if (f.DeviceIndex) {
        int index = *f.DeviceIndex;
        cbbHeightWidth->setCurrentIndex(index >= 0 && index < cbbHeightWidth->count() ? index : -1);
    }
    if (f.Has("PageHeight")) edtHeight->setValue(loaded.PageHeight);
    if (f.Has("PageWidth")) edtWidth->setValue(loaded.PageWidth);
    if (f.Has("FontName")) SetFontName(Utf8(loaded.FontName));
    if (f.Has("FontSize")) edtFontSize->setValue(loaded.FontSize);
    if (f.Help) lblHelp->setText(Utf8(*f.Help).remove(QLatin1Char('\r')));
    FProfileSettings = TConvertSettings{};
    ApplyProfileFields(f, FProfileSettings);
    if (!f.Error.empty()) ShowError(Utf8(f.Error));
}

void TForm1::SetFontName(const QString& name) {
    int index = suiFontComboBox1->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        suiFontComboBox1->setCurrentIndex(index);
    else
        suiFontComboBox1->setEditText(name);
}

void TForm1::cbbProfileClick() { LoadProfileByName(cbbProfile->currentText()); }

void TForm1::cbbHeightWidthClick() {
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

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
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
void TForm1::btnOpenOutDirClick() { FOpener(Utf8(suiEditOutDir->text())); }

void TForm1::suiImageButton3Click() {
    FOpener(ProfileFile(SettingFolder(std::filesystem::path(Utf8(FProgramFolder))),
                        Utf8(cbbProfile->currentText()))
                .string());
}

void TForm1::rzpgcntrlPDFConfigPageChange(int index) {
    if (index != 1) return;
    WebBrowserNews->hide();
    WebBrowserNews->setSource(FNewsAddress, QTextDocument::HtmlResource);
    // The browser loads synchronously: the page is complete here.
    WebBrowserNewsDocumentComplete();
}

void TForm1::WebBrowserNewsDocumentComplete() { WebBrowserNews->show(); }
