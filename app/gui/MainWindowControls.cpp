// The window's controls, with their object names, texts, places and initial values.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <string_view>

#include "ConvertSettings.h"
#include "DocumentProtection.h"
#include "GuiText.h"
#include "MainWindow.h"
#include "PreviewPane.h"
#include "SettingControls.h"
#include "SettingsTable.h"
#include "resources/Artwork.h"

namespace {

// The rows the settings page shows with controls of its own rather than the table's.
constexpr std::string_view kOwnControls[] = {"OutputDir",  "English",   "FontName",    "FontSize",
                                             "PageHeight", "PageWidth", "LineSpacing", "Title",
                                             "Author",     "Subject",   "Keywords"};

// True when the row's name equals one of kOwnControls exactly. CreateSettingsPage skips such rows
// in its table loop because it builds their fields by hand, so a name added here also needs its
// own control there.
bool HasOwnControl(const TSettingRow& row) {
    return std::find(std::begin(kOwnControls), std::end(kOwnControls), row.Name) !=
           std::end(kOwnControls);
}

// What the permission boxes say, in the order of the permissions.
QString PermissionCaption(TPDFCryptoOption option) {
    // Each caption is translated under the "TMainWindow" context, the same context tr() uses
    // inside the class, so these strings share one translation catalogue with the window's other
    // texts.
    switch (option) {
        case coPrint:
            return QCoreApplication::translate("TMainWindow", "打印");
        case coModifyStructure:
            return QCoreApplication::translate("TMainWindow", "修改");
        case coCopyInformation:
            return QCoreApplication::translate("TMainWindow", "复制");
        case coModifyAnnotation:
            return QCoreApplication::translate("TMainWindow", "注释");
        case coPrintHi:
            return QCoreApplication::translate("TMainWindow", "高质量打印");
        case coFillAnnotation:
            return QCoreApplication::translate("TMainWindow", "填写表单");
        case coExtractInfo:
            return QCoreApplication::translate("TMainWindow", "无障碍提取");
        case coAssemble:
            return QCoreApplication::translate("TMainWindow", "组合页面");
    }
    // Any value outside the eight cases gets an empty caption.
    return QString();
}

}  // namespace

// Builds every control at absolute pixel positions inside the fixed client area. The background
// and the icon send their events through eventFilter, and the settings tabs are built through
// CreateSettingsPage.
void TMainWindow::CreateControls() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("folimer"));
    // The size is fixed because nothing is laid out: every child has a hard-coded rectangle.
    // Changing kClientWidth or kClientHeight moves only the background and the exit button (x =
    // 754 − 76 = 678); every other control keeps its place.
    setFixedSize(kClientWidth, kClientHeight);
    setAcceptDrops(true);

    // Created first, so every later sibling is stacked above it and the background stays behind
    // all other controls.
    background_ = new QLabel(this);
    background_->setObjectName(QStringLiteral("background"));
    background_->setGeometry(0, 0, kClientWidth, kClientHeight);
    background_->installEventFilter(this);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setGeometry(4, 3, 33, 26);
    icon_->setPixmap(DrawGlyph(TGlyph::Book, QSize(33, 26)));
    icon_->installEventFilter(this);
    setWindowIcon(QIcon(DrawGlyph(TGlyph::Book, QSize(64, 52))));

    versionLabel_ = new QLabel(QStringLiteral("FOLIMER V8.88 20100310 by kestovar"), this);
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    versionLabel_->setGeometry(44, 6, 360, 20);
    // Clicks on the version text pass through to the background underneath, so they also reach the
    // background's event filter.
    versionLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Each tool button is 64×62 at y = 30. The x positions step by 68 (12, 80, 148, 216, 284),
    // leaving 4 pixels between buttons. NoFocus keeps keyboard focus in the fields when a button
    // is clicked.
    auto toolButton = [this](const char* name, const QString& text, TGlyph glyph, int x) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(QIcon(DrawGlyph(glyph, QSize(36, 36))));
        b->setIconSize(QSize(36, 36));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setGeometry(x, 30, 64, 62);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    pdfButton_ = toolButton("pdfButton", tr("到 PDF"), TGlyph::Pdf, 12);
    mp4Button_ = toolButton("mp4Button", tr("到 MP4"), TGlyph::Player, 80);
    phoneButton_ = toolButton("phoneButton", tr("到 Phone"), TGlyph::Phone, 148);
    sonyReaderButton_ =
        toolButton("sonyReaderButton", QStringLiteral("Sony505"), TGlyph::Reader, 216);
    helpButton_ = toolButton("helpButton", tr("帮助"), TGlyph::Help, 284);
    // 678 + 64 = 742, which leaves the same 12-pixel margin on the right as the first button has
    // on the left.
    exitButton_ = toolButton("exitButton", tr("退出"), TGlyph::Exit, kClientWidth - 76);
    // Queued, so quit runs from the event loop after the click has been fully handled, not inside
    // the button's signal.
    connect(exitButton_, &QToolButton::clicked, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);

    auto label = [this](const char* name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        return l;
    };
    fileListLabel_ = label("fileListLabel", tr("输入文件:"), QRect(14, 102, 120, 20));
    outputFolderLabel_ = label("outputFolderLabel", tr("输出目录:"), QRect(14, 336, 72, 24));
    profileLabel_ = label("profileLabel", tr("配置文件:"), QRect(14, 368, 72, 24));

    fileList_ = new QTreeWidget(this);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setGeometry(12, 124, 450, 200);
    // The file, its folder, and how its conversion went.
    fileList_->setColumnCount(3);
    fileList_->setHeaderHidden(true);
    fileList_->setRootIsDecorated(false);
    fileList_->setUniformRowHeights(true);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setColumnWidth(0, 160);
    fileList_->setColumnWidth(1, 180);
    // With ActionsContextMenu the right-click menu lists the list's actions in the order they were
    // added: Move Up, Move Down, the separator, Del, Clear All. Reordering the listAction calls
    // reorders the menu.
    fileList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each action is owned by the list and calls its handler on this window when triggered.
    auto listAction = [this](const char* name, const QString& text,
                             void (TMainWindow::*handler)()) {
        auto* a = new QAction(text, fileList_);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        fileList_->addAction(a);
        return a;
    };
    moveUpAction_ = listAction("moveUpAction", QStringLiteral("Move&Up"), &TMainWindow::MoveUp);
    moveDownAction_ =
        listAction("moveDownAction", QStringLiteral("Move&Down"), &TMainWindow::MoveDown);
    auto* separator = new QAction(fileList_);
    separator->setSeparator(true);
    fileList_->addAction(separator);
    removeSelectedAction_ =
        listAction("removeSelectedAction", QStringLiteral("&Del"), &TMainWindow::RemoveSelected);
    clearListAction_ =
        listAction("clearListAction", QStringLiteral("Clear&All"), &TMainWindow::ClearList);
    // The keyboard: Delete removes the selected files while the list has the focus.
    removeSelectedAction_->setShortcut(QKeySequence::Delete);
    // WidgetShortcut limits Delete to the list itself, so pressing Delete while typing in a field
    // deletes text rather than removing files.
    removeSelectedAction_->setShortcutContext(Qt::WidgetShortcut);
    // DescribeFirstFile reruns on every insertion, removal, reset and selection change, so the
    // hint and the file fields follow the list whichever way it changes.
    QAbstractItemModel* model = fileList_->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TMainWindow::DescribeFirstFile);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TMainWindow::DescribeFirstFile);
    connect(model, &QAbstractItemModel::modelReset, this, &TMainWindow::DescribeFirstFile);
    connect(fileList_, &QTreeWidget::itemSelectionChanged, this, &TMainWindow::DescribeFirstFile);

    outputFolderEdit_ = new QLineEdit(QStringLiteral("D:\\My Documents"), this);
    outputFolderEdit_->setObjectName(QStringLiteral("outputFolderEdit"));
    outputFolderEdit_->setGeometry(86, 336, 250, 24);
    profileBox_ = new QComboBox(this);
    profileBox_->setObjectName(QStringLiteral("profileBox"));
    profileBox_->setGeometry(86, 368, 160, 24);
    // activated is emitted only when the user picks an entry, not when the box is filled or its
    // index is set in code. Filling the box therefore never loads a profile by itself.
    connect(profileBox_, &QComboBox::activated, this, &TMainWindow::ProfileChosen);

    auto button = [this](const char* name, const QString& text, QRect geometry) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        return b;
    };
    openOutputFolderButton_ =
        button("openOutputFolderButton", tr("打开输出目录"), QRect(344, 335, 118, 26));
    editProfileButton_ = button("editProfileButton", tr("编辑配置文件"), QRect(344, 367, 118, 26));
    convertButton_ = button("convertButton", tr("转换"), QRect(12, 402, 110, 34));
    convertButton_->setEnabled(false);
    cancelButton_ = button("cancelButton", tr("取消"), QRect(404, 402, 58, 34));
    cancelButton_->setEnabled(false);
    convertButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    convertButton_->setToolTip(QStringLiteral("Ctrl+Enter"));
    cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelButton_->setToolTip(QStringLiteral("Esc"));
    connect(cancelButton_, &QPushButton::clicked, this, &TMainWindow::CancelConversion);
    saveProfileButton_ = button("saveProfileButton", tr("保存配置"), QRect(252, 367, 84, 26));
    // The dialog opens with the current profile's name. A cancelled dialog or a blank name does
    // nothing. SaveProfileAs returns an empty string on success, otherwise the reason, which is
    // shown.
    connect(saveProfileButton_, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name =
            QInputDialog::getText(this, tr("保存配置"), tr("配置名称:"), QLineEdit::Normal,
                                  profileBox_->currentText(), &ok);
        if (!ok || name.trimmed().isEmpty()) return;
        const QString why = SaveProfileAs(name.trimmed());
        if (!why.isEmpty()) ShowError(why);
    });
    connect(openOutputFolderButton_, &QPushButton::clicked, this, &TMainWindow::OpenOutputFolder);
    connect(editProfileButton_, &QPushButton::clicked, this, &TMainWindow::EditProfile);
    connect(convertButton_, &QPushButton::clicked, this, &TMainWindow::Convert);

    batchCheck_ = new QCheckBox(tr("批量（自动移除列表）"), this);
    batchCheck_->setObjectName(QStringLiteral("batchCheck"));
    batchCheck_->setGeometry(136, 409, 260, 22);

    hintLabel_ = label("hintLabel", tr("提示信息:"), QRect(14, 444, 448, 20));
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setGeometry(12, 466, 450, 18);
    // Its 0–100 range matches the percent that ProgressChanged carries. The bar starts hidden.
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(true);
    progressBar_->hide();
    helpLabel_ = label("helpLabel", QString(), QRect(14, 488, 387, 72));
    helpLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Five lines in the label's 72 pixels.
    QFont helpFont = helpLabel_->font();
    helpFont.setPixelSize(11);
    helpLabel_->setFont(helpFont);

    // The tabs sit right of the list (474 > 12 + 450) and end at 746, 8 pixels inside the window.
    // The tab order matters: index 0 is the settings page looked up below, and SettingsPageChanged
    // receives these indexes.
    settingsTabs_ = new QTabWidget(this);
    settingsTabs_->setObjectName(QStringLiteral("settingsTabs"));
    settingsTabs_->setGeometry(474, 100, 272, 462);
    settingsTabs_->addTab(CreateSettingsPage(), tr("PDF设置"));
    newsBrowser_ = new QTextBrowser;
    newsBrowser_->setObjectName(QStringLiteral("newsBrowser"));
    // Links clicked in the news page open outside the window instead of replacing the page in the
    // browser.
    newsBrowser_->setOpenExternalLinks(true);
    auto* newsPage = new QWidget;
    auto* newsLayout = new QVBoxLayout(newsPage);
    newsLayout->setContentsMargins(2, 2, 2, 2);
    newsLayout->addWidget(newsBrowser_);
    settingsTabs_->addTab(newsPage, tr("最新消息"));
    preview_ = new TPreviewPane;
    settingsTabs_->addTab(preview_, tr("预览"));
    // Every field of the settings page changes the preview.
    QWidget* settingsPage = settingsTabs_->widget(0);
    for (auto* e : settingsPage->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textChanged, this, &TMainWindow::RequestPreview);
    for (auto* b : settingsPage->findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::toggled, this, &TMainWindow::RequestPreview);
    for (auto* c : settingsPage->findChildren<QComboBox*>())
        connect(c, &QComboBox::currentIndexChanged, this, &TMainWindow::RequestPreview);
    for (auto* n : settingsPage->findChildren<QSpinBox*>())
        connect(n, &QSpinBox::valueChanged, this, &TMainWindow::RequestPreview);
    // A new selection changes which book the preview lays out.
    connect(fileList_, &QTreeWidget::itemSelectionChanged, this, &TMainWindow::RequestPreview);
    settingsTabs_->hide();
    // Connected only after all tabs exist: adding the first tab to an empty QTabWidget emits
    // currentChanged, and SettingsPageChanged would otherwise run during construction.
    connect(settingsTabs_, &QTabWidget::currentChanged, this, &TMainWindow::SettingsPageChanged);

    // The whole window is the drop target; the edits would otherwise take a dropped file as
    // text.
    for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);

    // The ID selectors match the object names set above. The light text colours apply to the
    // version label and the tool buttons, which have no panel of their own behind them.
    setStyleSheet(
        QStringLiteral("#versionLabel { color: #f4f7fa; font-weight: bold; }"
                       "QToolButton { color: #f4f7fa; border: none; border-radius: 6px; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 40); }"
                       "QToolButton:pressed { background: rgba(0, 0, 0, 50); }"
                       "#hintLabel { color: #1d4f7a; }"
                       "#helpLabel { color: #35506a; }"));
}

// Initial values come from a default-constructed TConvertSettings. The page is wrapped in a scroll
// area that follows the tab's width with no horizontal bar, so every row must fit within the tab;
// the wrap policies and width checks below serve that.
QWidget* TMainWindow::CreateSettingsPage() {
    const TConvertSettings defaults;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(6);
    scroll->setWidget(page);

    // Each call puts a form on `box` and appends the box to `parent`, so boxes appear on the page
    // in the order newForm is called.
    auto newForm = [](QLayout* parent, QWidget* box) {
        auto* form = new QFormLayout(box);
        form->setContentsMargins(6, 6, 6, 6);
        form->setHorizontalSpacing(6);
        form->setVerticalSpacing(4);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        // Longer captions (other languages) put their field under them.
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        parent->addWidget(box);
        return form;
    };
    // One box per group, in the order a reader goes through them.
    std::map<TSettingGroup, QFormLayout*> groups;
    // An unframed form comes first, for the input and output file names.
    auto* files = newForm(column, new QWidget);
    // Every table row's Group must be one of these seven. groups[row.Group] below would otherwise
    // insert and return a null layout.
    for (TSettingGroup g : {TSettingGroup::PageAndFont, TSettingGroup::Layout, TSettingGroup::Book,
                            TSettingGroup::Script, TSettingGroup::Protection,
                            TSettingGroup::Encoding, TSettingGroup::None}) {
        auto* box = new QGroupBox(SettingGroupCaption(g));
        groups[g] = newForm(column, box);
    }
    // The stretch keeps the boxes packed at the top when the page is taller than its content.
    column->addStretch();

    auto edit = [](const char* name, const QString& text) {
        auto* e = new QLineEdit(text);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // The full int range keeps values from being clamped. A plain QSpinBox allows 0–99, so a
    // profile's page height of 800 would show as 99.
    auto spin = [](const char* name, int value) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(INT_MIN, INT_MAX);
        s->setValue(value);
        return s;
    };
    inputFileEdit_ = edit("inputFileEdit", QString());
    outputFileEdit_ = edit("outputFileEdit", QString());
    files->addRow(tr("输入文件名:"), inputFileEdit_);
    files->addRow(tr("输出文件名:"), outputFileEdit_);

    QFormLayout* pageForm = groups[TSettingGroup::PageAndFont];
    englishBookCheck_ = new QCheckBox(tr("英文书"));
    englishBookCheck_->setObjectName(QStringLiteral("englishBookCheck"));
    pageForm->addRow(englishBookCheck_);
    fontBox_ = new QComboBox;
    fontBox_->setObjectName(QStringLiteral("fontBox"));
    // A face the profile names may exist here only under a substitute (宋体), so the box
    // holds any name and the run looks it up.
    fontBox_->setEditable(true);
    // Typed text is never added as an item. The box simply holds whatever name is entered.
    fontBox_->setInsertPolicy(QComboBox::NoInsert);
    fontBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fontBox_->setMinimumContentsLength(8);
    pageForm->addRow(tr("内嵌的字体:"), fontBox_);
    fontSizeEdit_ = spin("fontSizeEdit", defaults.FontSize);
    pageForm->addRow(tr("字体大小:"), fontSizeEdit_);
    presetBox_ = new QComboBox;
    presetBox_->setObjectName(QStringLiteral("presetBox"));
    connect(presetBox_, &QComboBox::activated, this, &TMainWindow::PresetChosen);
    pageForm->addRow(tr("纸张:"), presetBox_);
    pageHeightEdit_ = spin("pageHeightEdit", defaults.PageHeight);
    // Height and width cannot be typed; they show the size PresetChosen sets for the chosen paper.
    pageHeightEdit_->setEnabled(false);
    pageForm->addRow(tr("高度:"), pageHeightEdit_);
    pageWidthEdit_ = spin("pageWidthEdit", defaults.PageWidth);
    pageWidthEdit_->setEnabled(false);
    pageForm->addRow(tr("宽度:"), pageWidthEdit_);
    portraitRadio_ = new QRadioButton(tr("纵向"));
    portraitRadio_->setObjectName(QStringLiteral("portraitRadio"));
    portraitRadio_->setChecked(true);
    landscapeRadio_ = new QRadioButton(tr("横向"));
    landscapeRadio_->setObjectName(QStringLiteral("landscapeRadio"));
    // Side by side when the two names are short (Chinese), else one above the other, so
    // that the row keeps within the settings column.
    const int both = portraitRadio_->sizeHint().width() + landscapeRadio_->sizeHint().width();
    // For example, hint widths of 60 + 70 = 130 stay side by side, while 80 + 75 = 155 go one
    // above the other.
    auto* orientation =
        new QBoxLayout(both > 140 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    orientation->addWidget(portraitRadio_);
    orientation->addWidget(landscapeRadio_);
    orientation->addStretch();
    pageForm->addRow(tr("方向:"), orientation);
    lineSpacingEdit_ = spin("lineSpacingEdit", defaults.LineSpacing);
    pageForm->addRow(tr("行间隔:"), lineSpacingEdit_);

    QFormLayout* bookForm = groups[TSettingGroup::Book];
    titleEdit_ = edit("titleEdit", Utf8(defaults.Title));
    fileNameAsTitleCheck_ = new QCheckBox(tr("文件名为标题"));
    fileNameAsTitleCheck_->setObjectName(QStringLiteral("fileNameAsTitleCheck"));
    // The title comes from the file name by default, so the title field starts disabled. The
    // lambda re-enables it only while the box is unchecked.
    fileNameAsTitleCheck_->setChecked(true);
    titleEdit_->setEnabled(false);
    // titleEdit_ is the connection's context, so the connection ends when the field is destroyed.
    connect(fileNameAsTitleCheck_, &QCheckBox::toggled, titleEdit_,
            [this](bool fromFile) { titleEdit_->setEnabled(!fromFile); });
    authorEdit_ = edit("authorEdit", Utf8(defaults.Author));
    subjectEdit_ = edit("subjectEdit", Utf8(defaults.Subject));
    keywordsEdit_ = edit("keywordsEdit", Utf8(defaults.Keywords));
    bookForm->addRow(tr("标题:"), titleEdit_);
    bookForm->addRow(fileNameAsTitleCheck_);
    bookForm->addRow(tr("作者:"), authorEdit_);
    bookForm->addRow(tr("主题:"), subjectEdit_);
    bookForm->addRow(tr("关键词:"), keywordsEdit_);

    AddProtectionControls(groups[TSettingGroup::Protection]);

    // Every other row of the table, in its group.
    settingControls_ = new TSettingControls(this);
    // Rows with their own control are skipped, and so is any row that Create returns null for.
    // Check boxes take a whole row because they carry their own caption; every other control gets
    // the row's caption plus a colon.
    for (const TSettingRow& row : SettingRows()) {
        if (HasOwnControl(row)) continue;
        QWidget* control = settingControls_->Create(row, defaults);
        if (!control) continue;
        QFormLayout* form = groups[row.Group];
        if (qobject_cast<QCheckBox*>(control))
            form->addRow(control);
        else
            form->addRow(SettingCaption(row) + QLatin1Char(':'), control);
    }
    // A form's parent widget is its group box. This hides any group left with no rows, for example
    // one whose rows all have their own controls elsewhere.
    for (auto& [group, form] : groups)
        if (form->rowCount() == 0) form->parentWidget()->hide();
    // A list's widest choice (longer in English) must not widen the column past its tab:
    // the lists take the width they are given and show their choices in full when open.
    for (QComboBox* list : page->findChildren<QComboBox*>()) {
        // This also applies to the font and paper boxes, each showing at least eight characters.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(8);
    }
    // The caller takes the scroll area, and with it the page and its fields.
    return scroll;
}

// The passwords and what a reader without the owner password may do; the cipher is the
// table's row of this group.
void TMainWindow::AddProtectionControls(QFormLayout* form) {
    auto password = [](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        // Passwords are masked as they are typed.
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    userPasswordEdit_ = password("userPasswordEdit");
    ownerPasswordEdit_ = password("ownerPasswordEdit");
    form->addRow(tr("打开密码:"), userPasswordEdit_);
    form->addRow(tr("权限密码:"), ownerPasswordEdit_);
    auto* grid = new QGridLayout;
    int widest = 0;
    // This list's order sets the grid places row by row. With two columns, the fourth entry,
    // coCopyInformation (i = 3), lands in row 1, column 1; with one column it lands in row 3.
    for (TPDFCryptoOption o : {coPrint, coPrintHi, coModifyStructure, coCopyInformation,
                               coModifyAnnotation, coFillAnnotation, coExtractInfo, coAssemble}) {
        auto* box = new QCheckBox(PermissionCaption(o));
        // Each box's object name is "allow-" plus the permission's name.
        box->setObjectName(QStringLiteral("allow-") + Utf8(std::string(PermissionName(o))));
        // Every permission starts allowed.
        box->setChecked(true);
        widest = std::max(widest, box->sizeHint().width());
        // permissionChecks_ is only ever appended to, so this must run once per window. A second
        // call would hold sixteen pairs.
        permissionChecks_.emplace_back(o, box);
    }
    // Two columns when the captions are short (Chinese), else one, so that the boxes keep
    // within the settings column.
    const int columns = widest > 90 ? 1 : 2;
    for (size_t i = 0; i < permissionChecks_.size(); ++i)
        grid->addWidget(permissionChecks_[i].second, static_cast<int>(i) / columns,
                        static_cast<int>(i) % columns);
    form->addRow(tr("允许:"), grid);
}
