// The window's controls, with the names, texts, places and initial values of the design.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

#include "ConvertSettings.h"
#include "GuiText.h"
#include "MainWindow.h"
#include "resources/Artwork.h"

void TMainWindow::CreateControls() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("folimer"));
    setFixedSize(kClientWidth, kClientHeight);
    setAcceptDrops(true);

    ImageMain = new QLabel(this);
    ImageMain->setObjectName(QStringLiteral("ImageMain"));
    ImageMain->setGeometry(0, 0, kClientWidth, kClientHeight);
    ImageMain->installEventFilter(this);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(4, 3, 33, 26);
    imgIcon->setPixmap(DrawGlyph(TGlyph::Book, QSize(33, 26)));
    imgIcon->installEventFilter(this);
    setWindowIcon(QIcon(DrawGlyph(TGlyph::Book, QSize(64, 52))));

    lbVersion = new QLabel(QStringLiteral("FOLIMER V8.88 20100310 by kestovar"), this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setGeometry(44, 6, 360, 20);
    lbVersion->setAttribute(Qt::WA_TransparentForMouseEvents);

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
    btnToolBarGenPDF = toolButton("btnToolBarGenPDF", QStringLiteral("到 PDF"), TGlyph::Pdf, 12);
    btnToolBarMP4 = toolButton("btnToolBarMP4", QStringLiteral("到 MP4"), TGlyph::Player, 80);
    btnToolBarPhone = toolButton("btnToolBarPhone", QStringLiteral("到 Phone"), TGlyph::Phone, 148);
    btnToolBarSony505 =
        toolButton("btnToolBarSony505", QStringLiteral("Sony505"), TGlyph::Reader, 216);
    btnToolBarHelp = toolButton("btnToolBarHelp", QStringLiteral("帮助"), TGlyph::Help, 284);
    btnToolBarExit =
        toolButton("btnToolBarExit", QStringLiteral("退出"), TGlyph::Exit, kClientWidth - 76);
    connect(btnToolBarExit, &QToolButton::clicked, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);

    auto label = [this](const char* name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        return l;
    };
    lblSource = label("lblSource", QStringLiteral("输入文件:"), QRect(14, 102, 120, 20));
    lblOutDir = label("lblOutDir", QStringLiteral("输出目录:"), QRect(14, 336, 72, 24));
    Label2 = label("Label2", QStringLiteral("配置文件:"), QRect(14, 368, 72, 24));

    lvSource = new QTreeWidget(this);
    lvSource->setObjectName(QStringLiteral("lvSource"));
    lvSource->setGeometry(12, 124, 450, 200);
    lvSource->setColumnCount(2);
    lvSource->setHeaderHidden(true);
    lvSource->setRootIsDecorated(false);
    lvSource->setUniformRowHeights(true);
    lvSource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSource->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSource->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvSource->setColumnWidth(0, 160);
    lvSource->setColumnWidth(1, 280);
    lvSource->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto listAction = [this](const char* name, const QString& text,
                             void (TMainWindow::*handler)()) {
        auto* a = new QAction(text, lvSource);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        lvSource->addAction(a);
        return a;
    };
    actMoveUp = listAction("actMoveUp", QStringLiteral("Move&Up"), &TMainWindow::MoveUp);
    actMoveDown = listAction("actMoveDown", QStringLiteral("Move&Down"), &TMainWindow::MoveDown);
    auto* separator = new QAction(lvSource);
    separator->setSeparator(true);
    lvSource->addAction(separator);
    actDelSelect = listAction("actDelSelect", QStringLiteral("&Del"), &TMainWindow::RemoveSelected);
    actClear = listAction("actClear", QStringLiteral("Clear&All"), &TMainWindow::ClearList);
    QAbstractItemModel* model = lvSource->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TMainWindow::DescribeFirstFile);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TMainWindow::DescribeFirstFile);
    connect(model, &QAbstractItemModel::modelReset, this, &TMainWindow::DescribeFirstFile);
    connect(lvSource, &QTreeWidget::itemSelectionChanged, this, &TMainWindow::DescribeFirstFile);

    suiEditOutDir = new QLineEdit(QStringLiteral("D:\\My Documents"), this);
    suiEditOutDir->setObjectName(QStringLiteral("suiEditOutDir"));
    suiEditOutDir->setGeometry(86, 336, 250, 24);
    cbbProfile = new QComboBox(this);
    cbbProfile->setObjectName(QStringLiteral("cbbProfile"));
    cbbProfile->setGeometry(86, 368, 250, 24);
    connect(cbbProfile, &QComboBox::activated, this, &TMainWindow::ProfileChosen);

    auto button = [this](const char* name, const QString& text, QRect geometry) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        return b;
    };
    btnOpenOutDir =
        button("btnOpenOutDir", QStringLiteral("打开输出目录"), QRect(344, 335, 118, 26));
    suiImageButton3 =
        button("suiImageButton3", QStringLiteral("编辑配置文件"), QRect(344, 367, 118, 26));
    btnConvert = button("btnConvert", QStringLiteral("转换"), QRect(12, 402, 110, 34));
    btnConvert->setEnabled(false);
    connect(btnOpenOutDir, &QPushButton::clicked, this, &TMainWindow::OpenOutputFolder);
    connect(suiImageButton3, &QPushButton::clicked, this, &TMainWindow::EditProfile);
    connect(btnConvert, &QPushButton::clicked, this, &TMainWindow::Convert);

    scbBatchDo = new QCheckBox(QStringLiteral("批量（自动移除列表）"), this);
    scbBatchDo->setObjectName(QStringLiteral("scbBatchDo"));
    scbBatchDo->setGeometry(136, 409, 260, 22);

    lblHint = label("lblHint", QStringLiteral("提示信息:"), QRect(14, 444, 448, 20));
    RzProgressStatus1 = new QProgressBar(this);
    RzProgressStatus1->setObjectName(QStringLiteral("RzProgressStatus1"));
    RzProgressStatus1->setGeometry(12, 466, 450, 18);
    RzProgressStatus1->setRange(0, 100);
    RzProgressStatus1->setValue(0);
    RzProgressStatus1->setTextVisible(true);
    RzProgressStatus1->hide();
    lblHelp = label("lblHelp", QString(), QRect(14, 488, 387, 72));
    lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Five lines in the label's 72 pixels.
    QFont helpFont = lblHelp->font();
    helpFont.setPixelSize(11);
    lblHelp->setFont(helpFont);

    rzpgcntrlPDFConfig = new QTabWidget(this);
    rzpgcntrlPDFConfig->setObjectName(QStringLiteral("rzpgcntrlPDFConfig"));
    rzpgcntrlPDFConfig->setGeometry(474, 100, 272, 462);
    rzpgcntrlPDFConfig->addTab(CreateSettingsPage(), QStringLiteral("PDF设置"));
    WebBrowserNews = new QTextBrowser;
    WebBrowserNews->setObjectName(QStringLiteral("WebBrowserNews"));
    WebBrowserNews->setOpenExternalLinks(true);
    auto* newsPage = new QWidget;
    auto* newsLayout = new QVBoxLayout(newsPage);
    newsLayout->setContentsMargins(2, 2, 2, 2);
    newsLayout->addWidget(WebBrowserNews);
    rzpgcntrlPDFConfig->addTab(newsPage, QStringLiteral("最新消息"));
    rzpgcntrlPDFConfig->hide();
    connect(rzpgcntrlPDFConfig, &QTabWidget::currentChanged, this,
            &TMainWindow::SettingsPageChanged);

    // The whole window is the drop target, as the design's drop target was; the edits would
    // otherwise take a dropped file as text.
    for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);

    setStyleSheet(
        QStringLiteral("#lbVersion { color: #f4f7fa; font-weight: bold; }"
                       "QToolButton { color: #f4f7fa; border: none; border-radius: 6px; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 40); }"
                       "QToolButton:pressed { background: rgba(0, 0, 0, 50); }"
                       "#lblHint { color: #1d4f7a; }"
                       "#lblHelp { color: #35506a; }"));
}

QWidget* TMainWindow::CreateSettingsPage() {
    const TConvertSettings defaults;
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(6, 8, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* field) {
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    auto edit = [](const char* name, const QString& text) {
        auto* e = new QLineEdit(text);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto spin = [](const char* name, int value) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(INT_MIN, INT_MAX);
        s->setValue(value);
        return s;
    };
    suiEditInputFile = edit("suiEditInputFile", QString());
    suiEditAuthor = edit("suiEditAuthor", Utf8(defaults.Author));
    suiEditTitle = edit("suiEditTitle", Utf8(defaults.Title));
    suiEdit5 = edit("suiEdit5", QString());
    suiEdit6 = edit("suiEdit6", QString());
    suiEditOutputFile = edit("suiEditOutputFile", QString());
    addRow(QStringLiteral("输入文件名:"), suiEditInputFile);
    addRow(QStringLiteral("作者:"), suiEditAuthor);
    addRow(QStringLiteral("主题:"), suiEditTitle);
    addRow(QStringLiteral("关键词:"), suiEdit5);
    addRow(QStringLiteral("标题:"), suiEdit6);
    addRow(QStringLiteral("输出文件名:"), suiEditOutputFile);

    suiCheckBox1 = new QCheckBox(QStringLiteral("文件名为标题"));
    suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
    suiCheckBox1->setChecked(true);
    ckbxIsEnglish = new QCheckBox(QStringLiteral("英文书"));
    ckbxIsEnglish->setObjectName(QStringLiteral("ckbxIsEnglish"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(suiCheckBox1);
    checks->addWidget(ckbxIsEnglish);
    checks->addStretch();
    grid->addLayout(checks, row++, 0, 1, 2);

    suiFontComboBox1 = new QFontComboBox;
    suiFontComboBox1->setObjectName(QStringLiteral("suiFontComboBox1"));
    // A face the profile names may exist here only under a substitute (宋体), so the box
    // holds any name and the run looks it up.
    suiFontComboBox1->setEditable(true);
    suiFontComboBox1->setInsertPolicy(QComboBox::NoInsert);
    suiFontComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    suiFontComboBox1->setMinimumContentsLength(8);
    addRow(QStringLiteral("内嵌的字体:"), suiFontComboBox1);
    edtFontSize = spin("edtFontSize", defaults.FontSize);
    addRow(QStringLiteral("字体大小:"), edtFontSize);
    cbbHeightWidth = new QComboBox;
    cbbHeightWidth->setObjectName(QStringLiteral("cbbHeightWidth"));
    connect(cbbHeightWidth, &QComboBox::activated, this, &TMainWindow::PresetChosen);
    addRow(QStringLiteral("纸张:"), cbbHeightWidth);
    edtHeight = spin("edtHeight", defaults.PageHeight);
    edtHeight->setEnabled(false);
    addRow(QStringLiteral("高度:"), edtHeight);
    edtWidth = spin("edtWidth", defaults.PageWidth);
    edtWidth->setEnabled(false);
    addRow(QStringLiteral("宽度:"), edtWidth);

    rbPortrait = new QRadioButton(QStringLiteral("纵向"));
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbPortrait->setChecked(true);
    rbLandscape = new QRadioButton(QStringLiteral("横向"));
    rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(rbPortrait);
    orientation->addWidget(rbLandscape);
    orientation->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("方向:")), row, 0);
    grid->addLayout(orientation, row++, 1);
    edtLinespacing = spin("edtLinespacing", defaults.LineSpacing);
    addRow(QStringLiteral("行间隔:"), edtLinespacing);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
}
