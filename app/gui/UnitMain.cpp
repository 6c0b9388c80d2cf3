#include "UnitMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <atomic>
#include <climits>
#include <filesystem>

#include "UnitVellaryEn.h"
#include "platform/Fonts.h"
#include "platform/Shell.h"

namespace {

// The resource file plays the part of the resource library beside the Windows program; its
// resources are mapped under a root of their own, by resource type as the library had them.
const QString kResourceFileName = QStringLiteral("FOLIMER_DLLRC_Kestovar.rcc");
const QString kResourceRoot = QStringLiteral("/FOLIMER_DLLRC_Kestovar");
const QString kPicturePath = QStringLiteral(":/FOLIMER_DLLRC_Kestovar/RCDATA/MyPng");
const QString kNewsAddress = QStringLiteral("qrc:/FOLIMER_DLLRC_Kestovar/HTML/index_htm");

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

std::string Utf8(const QString& s) { return s.toStdString(); }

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

TConvertResult DefaultRunner(const TConvertJob& job, TProgress& progress) {
    TConvertOptions options;
    options.Progress = &progress;
    auto run = job.English ? ConvertRunEn : ConvertRun;
    return run(job.InputFile, job.OutputFile, job.FontName, job.Author, job.Title, job.PageHeight,
               job.PageWidth, job.FontSize, job.LineSpacing, options);
}

// The pictures of the window's own controls: the icon and the toolbar buttons.
enum class TGlyph { Book, Pdf, Player, Phone, Reader, Help, Exit };

QPixmap DrawGlyph(TGlyph glyph, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    const QColor ink(250, 250, 250), accent(255, 196, 87);
    p.setPen(QPen(ink, 2));
    switch (glyph) {
        case TGlyph::Book: {
            QPainterPath left, right;
            left.moveTo(w / 2, h * 0.22);
            left.cubicTo(w * 0.35, h * 0.08, w * 0.18, h * 0.1, w * 0.06, h * 0.16);
            left.lineTo(w * 0.06, h * 0.88);
            left.cubicTo(w * 0.18, h * 0.82, w * 0.35, h * 0.8, w / 2, h * 0.94);
            left.closeSubpath();
            right = left;
            right.translate(-w / 2, 0);
            right = QTransform().scale(-1, 1).map(right);
            right.translate(w / 2, 0);
            p.setPen(QPen(QColor(30, 55, 80), 1.2));
            p.setBrush(QColor(255, 236, 190));
            p.drawPath(left);
            p.setBrush(QColor(255, 248, 225));
            p.drawPath(right);
            p.setPen(QPen(QColor(200, 80, 50), 1.4));
            for (qreal y : {0.4, 0.55, 0.7})
                p.drawLine(QPointF(w * 0.6, h * y), QPointF(w * 0.86, h * (y - 0.04)));
            break;
        }
        case TGlyph::Pdf: {
            QPolygonF page{{w * 0.22, h * 0.08},
                           {w * 0.62, h * 0.08},
                           {w * 0.8, h * 0.26},
                           {w * 0.8, h * 0.92},
                           {w * 0.22, h * 0.92}};
            p.drawPolygon(page);
            p.drawLine(QPointF(w * 0.62, h * 0.08), QPointF(w * 0.62, h * 0.26));
            p.drawLine(QPointF(w * 0.62, h * 0.26), QPointF(w * 0.8, h * 0.26));
            p.fillRect(QRectF(w * 0.1, h * 0.5, w * 0.6, h * 0.26), QColor(214, 58, 46));
            p.setPen(QPen(ink, 2.2));
            for (qreal x : {0.18, 0.36, 0.54})
                p.drawLine(QPointF(w * x, h * 0.63), QPointF(w * (x + 0.1), h * 0.63));
            break;
        }
        case TGlyph::Player: {
            p.drawRoundedRect(QRectF(w * 0.18, h * 0.1, w * 0.64, h * 0.8), 5, 5);
            p.drawRect(QRectF(w * 0.28, h * 0.2, w * 0.44, h * 0.32));
            p.drawEllipse(QPointF(w / 2, h * 0.7), w * 0.12, w * 0.12);
            p.setBrush(accent);
            p.setPen(Qt::NoPen);
            p.drawPolygon(
                QPolygonF{{w * 0.44, h * 0.27}, {w * 0.44, h * 0.45}, {w * 0.58, h * 0.36}});
            break;
        }
        case TGlyph::Phone: {
            p.drawRoundedRect(QRectF(w * 0.3, h * 0.06, w * 0.4, h * 0.88), 4, 4);
            p.drawLine(QPointF(w * 0.3, h * 0.18), QPointF(w * 0.7, h * 0.18));
            p.drawLine(QPointF(w * 0.3, h * 0.8), QPointF(w * 0.7, h * 0.8));
            p.setBrush(ink);
            p.drawEllipse(QPointF(w / 2, h * 0.87), 1.5, 1.5);
            break;
        }
        case TGlyph::Reader: {
            p.drawRoundedRect(QRectF(w * 0.2, h * 0.06, w * 0.6, h * 0.88), 3, 3);
            p.setBrush(QColor(230, 232, 225));
            p.drawRect(QRectF(w * 0.28, h * 0.14, w * 0.44, h * 0.56));
            p.setPen(QPen(QColor(90, 90, 90), 1.2));
            for (qreal y : {0.24, 0.34, 0.44, 0.54})
                p.drawLine(QPointF(w * 0.33, h * y), QPointF(w * 0.67, h * y));
            p.setPen(QPen(ink, 2));
            p.drawLine(QPointF(w * 0.38, h * 0.82), QPointF(w * 0.62, h * 0.82));
            break;
        }
        case TGlyph::Help: {
            p.drawEllipse(QPointF(w / 2, h / 2), w * 0.38, h * 0.38);
            QPainterPath hook;
            hook.moveTo(w * 0.38, h * 0.38);
            hook.cubicTo(w * 0.38, h * 0.22, w * 0.62, h * 0.22, w * 0.62, h * 0.38);
            hook.cubicTo(w * 0.62, h * 0.5, w * 0.5, h * 0.48, w * 0.5, h * 0.6);
            p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(hook);
            p.drawPoint(QPointF(w * 0.5, h * 0.72));
            break;
        }
        case TGlyph::Exit: {
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(w * 0.18, h * 0.18, w * 0.64, h * 0.64), 120 * 16, 300 * 16);
            p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(w / 2, h * 0.1), QPointF(w / 2, h * 0.48));
            break;
        }
    }
    return pixmap;
}

// The picture a window without its resource file gets: the same two areas, flat.
QPixmap PlainBackground() {
    QPixmap pixmap(TForm1::kClientWidth, TForm1::kClientHeight);
    pixmap.fill(QColor(232, 237, 242));
    QPainter p(&pixmap);
    p.fillRect(0, 0, TForm1::kClientWidth, 96, QColor(36, 72, 104));
    return pixmap;
}

}  // namespace

TForm1::TForm1(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      FRunner(DefaultRunner),
      FOpener(platform::OpenWithDesktop) {
    QString folder =
        programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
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
// Controls

void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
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
    connect(btnToolBarGenPDF, &QToolButton::clicked, this, &TForm1::switchPanelConfig);
    connect(btnToolBarMP4, &QToolButton::clicked, this, &TForm1::switchPanelConfig);
    connect(btnToolBarHelp, &QToolButton::clicked, this, &TForm1::switchPanelConfig);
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
    auto listAction = [this](const char* name, const QString& text, void (TForm1::*handler)()) {
        auto* a = new QAction(text, lvSource);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        lvSource->addAction(a);
        return a;
    };
    actMoveUp = listAction("actMoveUp", QStringLiteral("Move&Up"), &TForm1::actMoveUpExecute);
    actMoveDown =
        listAction("actMoveDown", QStringLiteral("Move&Down"), &TForm1::actMoveDownExecute);
    auto* separator = new QAction(lvSource);
    separator->setSeparator(true);
    lvSource->addAction(separator);
    actDelSelect = listAction("actDelSelect", QStringLiteral("&Del"), &TForm1::actDelSelectExecute);
    actClear = listAction("actClear", QStringLiteral("Clear&All"), &TForm1::actClearExecute);
    QAbstractItemModel* model = lvSource->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TForm1::lvSourceChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TForm1::lvSourceChange);
    connect(model, &QAbstractItemModel::modelReset, this, &TForm1::lvSourceChange);
    connect(lvSource, &QTreeWidget::itemSelectionChanged, this, &TForm1::lvSourceChange);

    suiEditOutDir = new QLineEdit(QStringLiteral("D:\\My Documents"), this);
    suiEditOutDir->setObjectName(QStringLiteral("suiEditOutDir"));
    suiEditOutDir->setGeometry(86, 336, 250, 24);
    cbbProfile = new QComboBox(this);
    cbbProfile->setObjectName(QStringLiteral("cbbProfile"));
    cbbProfile->setGeometry(86, 368, 250, 24);
    connect(cbbProfile, &QComboBox::activated, this, &TForm1::cbbProfileClick);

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
    connect(btnOpenOutDir, &QPushButton::clicked, this, &TForm1::btnOpenOutDirClick);
    connect(suiImageButton3, &QPushButton::clicked, this, &TForm1::suiImageButton3Click);
    connect(btnConvert, &QPushButton::clicked, this, &TForm1::btnConvertClick);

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
            &TForm1::rzpgcntrlPDFConfigPageChange);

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

QWidget* TForm1::CreateSettingsPage() {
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
    suiEditAuthor = edit("suiEditAuthor", QStringLiteral("Folimer by Kestovar"));
    suiEditTitle = edit("suiEditTitle", QString());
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
    edtFontSize = spin("edtFontSize", 30);
    addRow(QStringLiteral("字体大小:"), edtFontSize);
    cbbHeightWidth = new QComboBox;
    cbbHeightWidth->setObjectName(QStringLiteral("cbbHeightWidth"));
    connect(cbbHeightWidth, &QComboBox::activated, this, &TForm1::cbbHeightWidthClick);
    addRow(QStringLiteral("纸张:"), cbbHeightWidth);
    edtHeight = spin("edtHeight", 800);
    edtHeight->setEnabled(false);
    addRow(QStringLiteral("高度:"), edtHeight);
    edtWidth = spin("edtWidth", 600);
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
    edtLinespacing = spin("edtLinespacing", 1);
    addRow(QStringLiteral("行间隔:"), edtLinespacing);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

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
    ImageMain->setPixmap(picture.isNull() ? PlainBackground() : picture);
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
// The file list

namespace {

bool TakesDrop(const QDropEvent* event) {
    return event->mimeData()->hasUrls() &&
           (event->possibleActions() & (Qt::CopyAction | Qt::LinkAction));
}

void AcceptCopyOrLink(QDropEvent* event) {
    event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction
                                                                   : Qt::LinkAction);
    event->accept();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!FRunning && TakesDrop(event))
        AcceptCopyOrLink(event);
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!FRunning && TakesDrop(event))
        AcceptCopyOrLink(event);
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    if (FRunning || !TakesDrop(event)) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    AcceptCopyOrLink(event);
    DropFileTarget1Drop(paths);
}

void TForm1::DropFileTarget1Drop(const QStringList& paths) {
    if (FRunning) return;
    for (const QString& path : paths) {
        QFileInfo info(path);
        QString name = info.fileName();
        int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot).toLower() != QLatin1String(".txt") || info.isDir()) continue;
        lvSource->addTopLevelItem(
            new QTreeWidgetItem(QStringList{name, info.absolutePath() + QLatin1Char('/')}));
    }
    lvSourceChange();
}

// Always describes the first file of the list, whatever is selected.
void TForm1::lvSourceChange() {
    int count = lvSource->topLevelItemCount();
    if (count == 0) {
        lblHint->setText(QStringLiteral("提示信息:无文件"));
        suiEditInputFile->clear();
        suiEditOutputFile->clear();
        rzpgcntrlPDFConfig->hide();
    } else {
        QTreeWidgetItem* first = lvSource->topLevelItem(0);
        lblHint->setText(QStringLiteral("提示信息:%1个文件").arg(count));
        suiEditInputFile->setText(first->text(1) + first->text(0));
        suiEditOutputFile->setText(suiEditOutDir->text() + QLatin1Char('/') + first->text(0) +
                                   QStringLiteral(".pdf"));
        rzpgcntrlPDFConfig->show();
    }
    UpdateBusyState();
}

QTreeWidgetItem* TForm1::SelectedItem() const {
    for (int i = 0; i < lvSource->topLevelItemCount(); ++i)
        if (lvSource->topLevelItem(i)->isSelected()) return lvSource->topLevelItem(i);
    return nullptr;
}

void TForm1::MoveSelected(int delta) {
    if (FRunning) return;
    QTreeWidgetItem* item = SelectedItem();
    if (!item) return;
    int from = lvSource->indexOfTopLevelItem(item), to = from + delta;
    if (to < 0 || to >= lvSource->topLevelItemCount()) return;
    lvSource->takeTopLevelItem(from);
    lvSource->insertTopLevelItem(to, item);
    item->setSelected(true);
    lvSource->setFocus();
    lvSource->scrollToItem(item);
    lvSourceChange();
}

void TForm1::actMoveUpExecute() { MoveSelected(-1); }

void TForm1::actMoveDownExecute() { MoveSelected(+1); }

void TForm1::actDelSelectExecute() {
    if (FRunning) return;
    for (int i = lvSource->topLevelItemCount() - 1; i >= 0; --i)
        if (lvSource->topLevelItem(i)->isSelected())
            std::unique_ptr<QTreeWidgetItem> removed(lvSource->takeTopLevelItem(i));
    lvSourceChange();
}

void TForm1::actClearExecute() {
    if (FRunning) return;
    lvSource->clear();
    lvSourceChange();
}

void TForm1::UpdateBusyState() {
    bool idle = !FRunning;
    btnConvert->setEnabled(idle && lvSource->topLevelItemCount() > 0);
    for (QAction* a : {actMoveUp, actMoveDown, actDelSelect, actClear}) a->setEnabled(idle);
}

// ---------------------------------------------------------------------------------------
// Conversion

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

    FJob = TConvertJob{};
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
    FResult = TConvertResult{};
    // The run sees only its own copies and the result slot; the window reads the result
    // once the thread has finished.
    FWorker.reset(QThread::create(
        [runner = FRunner, job = FJob, progress = FProgress.get(), result = &FResult] {
            try {
                *result = runner(job, *progress);
            } catch (const std::exception& e) {
                *result = TConvertResult{false, e.what(), 0};
            } catch (...) {
                *result = TConvertResult{false, "unknown error", 0};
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
