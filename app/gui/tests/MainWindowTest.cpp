// The main window on the offscreen platform: start-up, drops, the list and its actions,
// conversion on the worker thread, batches, profiles and the openers.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPdfDocument>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#define FOLIMER_LEAK_CHECK 1
#include <sanitizer/lsan_interface.h>
#endif

#include "BookPreview.h"
#include "MainWindow.h"
#include "PreviewPane.h"
#include "Profiles.h"
#include "SettingsTable.h"

namespace {

void WriteText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sends a drop of the files to the window as the desktop would: enter, then drop.
bool DropFiles(TMainWindow& form, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(100, 200);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
}

// The file without what differs from one run to the next: its creation date and its
// identifier, which comes from the time.
QByteArray WithoutTimes(QByteArray pdf) {
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9]+\\)"));
    static const QRegularExpression id(QStringLiteral("/ID ?\\[<[0-9A-Fa-f]+> ?<[0-9A-Fa-f]+>\\]"));
    QString text = QString::fromLatin1(pdf);
    text.replace(date, QStringLiteral("/CreationDate ()"));
    text.replace(id, QStringLiteral("/ID []"));
    return text.toLatin1();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// Sets a control found by name as a user would: a box or button checked ("true"), a list's
// choice by its name, an edit's text, a spin box's number.
void SetControl(QWidget* control, const QString& value) {
    if (auto* box = qobject_cast<QAbstractButton*>(control))
        box->setChecked(value == "true");
    else if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(list->findData(value));
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value.toInt());
    else
        qFatal("cannot set %s", qPrintable(control->objectName()));
}

// folimer-cli with the arguments; its exit status.
int RunCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(FOLIMER_CLI, arguments);
    if (!cli.waitForFinished(600000)) return -1;
    if (cli.exitCode() != 0) qWarning("%s", cli.readAllStandardError().constData());
    return cli.exitCode();
}

QStringList Captions(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString program_, books_, out_;

    QString Path(const QString& relative) const { return dir_->filePath(relative); }

    // A program folder with two profiles and the resource file, and three books.
    void MakeProgramFolder(bool withResourceFile) {
        QSettings().clear();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        program_ = Path("program/");
        books_ = Path("books/");
        out_ = Path("out");
        WriteText(program_ + "setting/default.ini",
                  "[Settings]\nOutputDir=" + out_.toUtf8() +
                      "\ndeviceIndex=1\nFontName=宋体\nFontSize=20\n"
                      "[DeviceHeightWidth]\nSmall=300*200\nMedium=400*300\n自定义=500*400\n"
                      "[Help]\nHelp1=第一行\nHelp2=第二行\n");
        WriteText(program_ + "setting/other.ini",
                  "[Settings]\nOutputDir=elsewhere\nisEnglishBook=True\nFontSize=12\n"
                  "[DeviceHeightWidth]\nOnly=1024*768\n");
        WriteText(program_ + "setting/broken.ini",
                  "[Settings]\nOutputDir=broken-out\nisEnglishBook=maybe\nFontSize=99\n");
        WriteText(program_ + "fonts/README", "not a font");
        QVERIFY(QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            program_ + "fonts/Extra.ttf"));
        if (withResourceFile)
            QVERIFY(QFile::copy(FOLIMER_RESOURCE_FILE, program_ + "FOLIMER_DLLRC_Kestovar.rcc"));
        WriteText(books_ + "A.TXT", "第一本书\n第二行\n");
        WriteText(books_ + "b.txt", "第二本书\n");
        WriteText(books_ + "c.txt", "第三本书\n");
        WriteText(books_ + "c.doc", "not a text book");
    }

    QStringList ThreeBooks() const {
        return {books_ + "A.TXT", books_ + "b.txt", books_ + "c.txt"};
    }

    template <typename T>
    static T* Control(TMainWindow& form, const char* name) {
        T* c = form.findChild<T*>(QString::fromLatin1(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }

  private slots:
    void startUpLoadsTheDefaultProfile() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        QCOMPARE(form.ShownErrors(), QStringList());
        QCOMPARE(form.size(), QSize(754, 571));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!Control<QLabel>(form, "background")->pixmap().isNull());
        QCOMPARE(Control<QLabel>(form, "background")->pixmap().size(), QSize(754, 571));

        auto* profiles = Control<QComboBox>(form, "profileBox");
        QCOMPARE(profiles->count(), 3);
        QCOMPARE(profiles->currentText(), QString("default"));
        QCOMPARE(Control<QLineEdit>(form, "outputFolderEdit")->text(), out_);
        auto* presets = Control<QComboBox>(form, "presetBox");
        QCOMPARE(presets->count(), 3);
        QCOMPARE(presets->currentText(), QString("Medium"));
        QCOMPARE(Control<QSpinBox>(form, "pageHeightEdit")->value(), 400);
        QCOMPARE(Control<QSpinBox>(form, "pageWidthEdit")->value(), 300);
        QVERIFY(!Control<QSpinBox>(form, "pageHeightEdit")->isEnabled());
        QCOMPARE(Control<QSpinBox>(form, "fontSizeEdit")->value(), 20);
        QCOMPARE(Control<QComboBox>(form, "fontBox")->currentText(), QString("宋体"));
        // The font list shows a face by its Chinese name and keeps the family to draw with.
        auto* fonts = Control<QComboBox>(form, "fontBox");
        const int wenkai = fonts->findText(QString("霞鹜文楷"));
        QVERIFY(wenkai >= 0);
        QCOMPARE(fonts->itemData(wenkai).toString(), QString("LXGW WenKai"));
        QCOMPARE(Control<QLabel>(form, "helpLabel")->text(),
                 QString("第一行\n第二行\n使用说明3\n使用说明4\n使用说明5\n"));
        QCOMPARE(form.NewsAddress(), QUrl("qrc:/FOLIMER_DLLRC_Kestovar/HTML/index_htm"));
        // The fonts folder: the font is registered, the README is not.
        QCOMPARE(form.RegisteredFonts().size(), size_t(1));
        QVERIFY(QString::fromStdString(form.RegisteredFonts()[0]).endsWith("fonts/Extra.ttf"));

        QVERIFY(!Control<QTabWidget>(form, "settingsTabs")->isVisibleTo(&form));
        QVERIFY(!Control<QPushButton>(form, "convertButton")->isEnabled());
        QCOMPARE(Control<QLabel>(form, "versionLabel")->text(),
                 QString("FOLIMER V8.88 20100310 by kestovar"));
    }

    // The style sheet picks controls by object name; a control renamed without its rule
    // silently loses its look.
    void styleSheetNamesExistingControls() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        static const QRegularExpression selector(QStringLiteral("#([A-Za-z_]\\w*)\\s*\\{"));
        QStringList names;
        for (auto it = selector.globalMatch(form.styleSheet()); it.hasNext();)
            names << it.next().captured(1);
        QVERIFY(!names.isEmpty());
        for (const QString& name : names)
            QVERIFY2(form.findChild<QWidget*>(name), qPrintable(name));
    }

    void missingResourceFileStillStartsUp() {
        MakeProgramFolder(false);
        TMainWindow form(program_);
        QCOMPARE(form.ShownErrors().size(), 1);
        QVERIFY(form.ShownErrors()[0].contains("MyPng"));
        QVERIFY(!Control<QLabel>(form, "background")->pixmap().isNull());
        QCOMPARE(Control<QComboBox>(form, "profileBox")->currentText(), QString("default"));
        QCOMPARE(Control<QLineEdit>(form, "outputFolderEdit")->text(), out_);
        QCOMPARE(form.RegisteredFonts().size(), size_t(1));
        QVERIFY(form.NewsAddress().isValid());
    }

    // The page is in the language of the locale: Chinese, English where it is English.
    void newsPageComesFromTheResourceFile() {
        MakeProgramFolder(true);
        const QLocale before;
        const std::pair<QLocale, QString> pages[] = {
            {QLocale(QLocale::Chinese, QLocale::China), "folimer 最新消息"},
            {QLocale(QLocale::English, QLocale::UnitedStates), "folimer news"}};
        for (const auto& [locale, heading] : pages) {
            QLocale::setDefault(locale);
            TMainWindow form(program_);
            form.show();
            auto* tabs = Control<QTabWidget>(form, "settingsTabs");
            QCOMPARE(tabs->tabText(0), QString("PDF设置"));
            QCOMPARE(tabs->tabText(1), QString("最新消息"));
            tabs->show();
            tabs->setCurrentIndex(1);
            auto* browser = Control<QTextBrowser>(form, "newsBrowser");
            QVERIFY(browser->isVisible());
            QVERIFY2(browser->toPlainText().contains(heading), qPrintable(locale.name()));
        }
        QLocale::setDefault(before);
    }

    // Offscreen the window manager cannot move the window, so the window follows the mouse
    // itself.
    void dragging_data() {
        QTest::addColumn<QString>("handle");
        QTest::newRow("background") << "background";
        QTest::newRow("icon") << "icon";
    }

    void dragging() {
        QFETCH(QString, handle);
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.move(100, 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* grip = Control<QLabel>(form, handle.toLatin1().constData());
        // A point of the grip that no other control covers.
        const QPoint start = handle == "background" ? QPoint(600, 15) : QPoint(10, 10);
        const QPoint before = form.pos();
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + QPoint(40, 30));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(40, 30));
        QTRY_COMPARE(form.pos(), before + QPoint(40, 30));
    }

    void dropsKeepTextFilesOnly() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        QVERIFY(DropFiles(form, {books_ + "A.TXT", books_ + "b.txt", books_ + "c.doc"}));
        auto* list = Control<QTreeWidget>(form, "fileList");
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt"}));
        QCOMPARE(list->topLevelItem(0)->text(1), books_);
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:2个文件"));
        // The same file may be listed twice; a folder is no book.
        QDir().mkpath(books_ + "folder.txt");
        QVERIFY(DropFiles(form, {books_ + "b.txt", books_ + "folder.txt"}));
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt", "b.txt"}));
    }

    void listStateDescribesTheFirstFile() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles(ThreeBooks());
        auto* hint = Control<QLabel>(form, "hintLabel");
        auto* input = Control<QLineEdit>(form, "inputFileEdit");
        auto* output = Control<QLineEdit>(form, "outputFileEdit");
        auto* tabs = Control<QTabWidget>(form, "settingsTabs");
        auto* convert = Control<QPushButton>(form, "convertButton");
        auto* list = Control<QTreeWidget>(form, "fileList");
        QCOMPARE(hint->text(), QString("提示信息:3个文件"));
        QCOMPARE(input->text(), books_ + "A.TXT");
        QCOMPARE(output->text(), out_ + "/A.TXT.pdf");
        QVERIFY(tabs->isVisibleTo(&form));
        QVERIFY(convert->isEnabled());

        // Selecting another file changes nothing: the first one is described.
        list->topLevelItem(2)->setSelected(true);
        QCOMPARE(input->text(), books_ + "A.TXT");

        // Deleting the last item, through the pop-up menu's action.
        Control<QAction>(form, "removeSelectedAction")->trigger();
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt"}));
        QCOMPARE(hint->text(), QString("提示信息:2个文件"));

        Control<QAction>(form, "clearListAction")->trigger();
        QCOMPARE(hint->text(), QString("提示信息:无文件"));
        QCOMPARE(input->text(), QString());
        QCOMPARE(output->text(), QString());
        QVERIFY(!tabs->isVisibleTo(&form));
        QVERIFY(!convert->isEnabled());
    }

    void moving_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("first up") << 0 << "moveUpAction" << QStringList{"A.TXT", "b.txt", "c.txt"}
                                  << 0;
        QTest::newRow("last down")
            << 2 << "moveDownAction" << QStringList{"A.TXT", "b.txt", "c.txt"} << 2;
        QTest::newRow("second up")
            << 1 << "moveUpAction" << QStringList{"b.txt", "A.TXT", "c.txt"} << 0;
        QTest::newRow("first down")
            << 0 << "moveDownAction" << QStringList{"b.txt", "A.TXT", "c.txt"} << 1;
        QTest::newRow("none selected")
            << -1 << "moveDownAction" << QStringList{"A.TXT", "b.txt", "c.txt"} << -1;
    }

    void moving() {
        QFETCH(int, selected);
        QFETCH(QString, action);
        QFETCH(QStringList, order);
        QFETCH(int, selectedAfter);
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles(ThreeBooks());
        auto* list = Control<QTreeWidget>(form, "fileList");
        if (selected >= 0) list->topLevelItem(selected)->setSelected(true);
        Control<QAction>(form, action.toLatin1().constData())->trigger();
        QCOMPARE(Captions(list), order);
        QCOMPARE(Control<QLineEdit>(form, "inputFileEdit")->text(), books_ + order[0]);
        QList<QTreeWidgetItem*> chosen = list->selectedItems();
        QCOMPARE(chosen.size(), selectedAfter >= 0 ? 1 : 0);
        if (selectedAfter >= 0) QCOMPARE(list->indexOfTopLevelItem(chosen[0]), selectedAfter);
    }

    void batchOfThreeWritesThreePdfs() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles(ThreeBooks());
        auto* batch = Control<QCheckBox>(form, "batchCheck");
        batch->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        QSignalSpy files(&form, &TMainWindow::FileConverted);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(form.Running());
        QVERIFY(finished.wait(120000));
        QCOMPARE(files.size(), 3);
        for (const auto& call : files) QVERIFY2(call[0].toBool(), qPrintable(call[1].toString()));
        for (const char* name : {"A.TXT.pdf", "b.txt.pdf", "c.txt.pdf"}) {
            QFile pdf(out_ + "/" + name);
            QVERIFY2(pdf.open(QIODevice::ReadOnly), name);
            QVERIFY(pdf.read(5) == "%PDF-");
        }
        QCOMPARE(Control<QTreeWidget>(form, "fileList")->topLevelItemCount(), 0);
        QVERIFY(!batch->isChecked());
        QVERIFY(!form.Running());
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:无文件"));
        QVERIFY(!Control<QProgressBar>(form, "progressBar")->isVisibleTo(&form));
    }

    void oneConversionNamesTheFileItConverted() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles(ThreeBooks());
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:文件A.TXT转换完成"));
        QVERIFY(QFile::exists(out_ + "/A.TXT.pdf"));
        QCOMPARE(Control<QTreeWidget>(form, "fileList")->topLevelItemCount(), 3);
    }

    // A book that fails does not stop the batch: it stays listed with the reason, the
    // others are converted and taken off the list, and the hint gives the failure instead of
    // claiming the file was converted.
    void failedBookStaysListedWithItsReason() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles(ThreeBooks());
        QVERIFY(QFile::remove(books_ + "b.txt"));
        auto* batch = Control<QCheckBox>(form, "batchCheck");
        batch->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        auto* list = Control<QTreeWidget>(form, "fileList");
        QCOMPARE(Captions(list), (QStringList{"b.txt"}));
        const QString status = list->topLevelItem(0)->text(2);
        QVERIFY2(status.startsWith("失败: ") && status.contains("b.txt"), qPrintable(status));
        QString hint = Control<QLabel>(form, "hintLabel")->text();
        const QString prefix = "提示信息:文件b.txt转换失败: ";
        QVERIFY2(hint.startsWith(prefix) && hint.size() > prefix.size(), qPrintable(hint));
        QVERIFY(QFile::exists(out_ + "/A.TXT.pdf"));
        QVERIFY(QFile::exists(out_ + "/c.txt.pdf"));
        QVERIFY(batch->isChecked());
        QVERIFY(!form.Running());
        QVERIFY(Control<QPushButton>(form, "convertButton")->isEnabled());
    }

    // While a run goes on, Convert, drops and the list actions start nothing and change
    // nothing; the run's progress reaches the bar meanwhile.
    void secondConvertDuringARunStartsNothing() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        std::atomic<int> runs{0};
        QSemaphore started, release;
        form.SetRunner([&](const TConvertSettings& job, TProgress& progress) {
            if (++runs > 1) return FailedOutcome(job.InputFile, "a second run");
            progress.SetPercent(40);
            started.release();
            // Bounded, so that a window that waits for this run instead of refusing a
            // second one fails the test rather than hanging it.
            release.tryAcquire(1, 20000);
            return TConvertOutcome{true, job.InputFile, "", job.FontSize, {}, {}};
        });
        form.AddDroppedFiles(ThreeBooks());
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        auto* convert = Control<QPushButton>(form, "convertButton");
        auto* list = Control<QTreeWidget>(form, "fileList");
        convert->click();
        QVERIFY(started.tryAcquire(1, 60000));
        QVERIFY(form.Running());
        QVERIFY(!convert->isEnabled());

        form.Convert();
        form.ConvertOneFile();
        Control<QCheckBox>(form, "batchCheck")->setChecked(true);
        form.Convert();
        QVERIFY(!DropFiles(form, {books_ + "b.txt"}));
        form.AddDroppedFiles({books_ + "b.txt"});
        list->topLevelItem(1)->setSelected(true);
        for (const char* action :
             {"moveUpAction", "moveDownAction", "removeSelectedAction", "clearListAction"})
            Control<QAction>(form, action)->trigger();
        form.MoveUp();
        form.RemoveSelected();
        form.ClearList();
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt", "c.txt"}));
        QTRY_COMPARE(Control<QProgressBar>(form, "progressBar")->value(), 40);

        release.release();
        QVERIFY(finished.wait(60000));
        QCOMPARE(runs.load(), 1);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!started.tryAcquire());
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:文件A.TXT转换完成"));
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(convert->isEnabled());
    }

    // A setting changed in the window changes the PDF as its command-line option does: the
    // window's file is the command line's, byte for byte but for the times, and differs
    // from the file without the option.
    void settingReachesTheFile_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("subject") << "subjectEdit"
                                 << "武侠" << QStringList{"--subject", "武侠"};
        QTest::newRow("keywords") << "keywordsEdit"
                                  << "三国 演义" << QStringList{"--keywords", "三国 演义"};
        QTest::newRow("page numbers") << "settingPageNumbers"
                                      << "true" << QStringList{"--page-numbers"};
        QTest::newRow("running head") << "settingHeader"
                                      << "chapter" << QStringList{"--header", "chapter"};
        QTest::newRow("contents") << "settingContents"
                                  << "true" << QStringList{"--toc"};
        QTest::newRow("margins") << "settingMargins"
                                 << "30" << QStringList{"--margins", "30"};
        QTest::newRow("tidy") << "settingTidy"
                              << "true" << QStringList{"--tidy"};
        QTest::newRow("script") << "settingChinese"
                                << "s2t" << QStringList{"--chinese", "s2t"};
        QTest::newRow("no bookmarks") << "settingBookmarks"
                                      << "false" << QStringList{"--no-bookmarks"};
        QTest::newRow("landscape") << "landscapeRadio"
                                   << "true" << QStringList{"--height", "300", "--width", "400"};
        QTest::newRow("title typed") << "fileNameAsTitleCheck"
                                     << "false" << QStringList{"--title", ""};
    }

    void settingReachesTheFile() {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QStringList, options);
        MakeProgramFolder(true);
        const QString book = books_ + "novel.txt";
        WriteText(book,
                  "第一回 宴桃园豪杰三结义\n　　话说天下大势，分久必合，合久必分。\n"
                  "第二回 张翼德怒鞭督邮\n  且说董卓字仲颖。\n");
        TMainWindow form(program_);
        form.AddDroppedFiles({book});
        SetControl(Control<QWidget>(form, control.toLatin1().constData()), value);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        const QByteArray window = WithoutTimes(ReadAll(out_ + "/novel.txt.pdf"));
        QVERIFY(window.startsWith("%PDF-"));

        // The window's page size is the default profile's preset, 400 by 300.
        QStringList common{"--font", "宋体", "--font-size", "20", "--output-dir"};
        if (!options.contains("--height"))
            options << "--height"
                    << "400"
                    << "--width"
                    << "300";
        QCOMPARE(RunCli(common +
                        QStringList{out_ + "/plain", "--height", "400", "--width", "300", book}),
                 0);
        QCOMPARE(RunCli(common + QStringList{out_ + "/cli"} + options + QStringList{book}), 0);
        const QByteArray plain = WithoutTimes(ReadAll(out_ + "/plain/novel.txt.pdf"));
        const QByteArray cli = WithoutTimes(ReadAll(out_ + "/cli/novel.txt.pdf"));
        QVERIFY(cli != plain);
        QVERIFY(window == cli);
    }

    // The title, subject and keywords typed are the document's, with no stand-in words.
    void documentInformationAsTyped() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles({books_ + "A.TXT"});
        Control<QCheckBox>(form, "fileNameAsTitleCheck")->setChecked(false);
        QVERIFY(Control<QLineEdit>(form, "titleEdit")->isEnabled());
        Control<QLineEdit>(form, "titleEdit")->setText("书名");
        Control<QLineEdit>(form, "authorEdit")->setText("作者甲");
        Control<QLineEdit>(form, "subjectEdit")->setText("主题乙");
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        QProcess info;
        info.start("pdfinfo", {"-enc", "UTF-8", out_ + "/A.TXT.pdf"});
        QVERIFY(info.waitForFinished(60000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QRegularExpression("Title: +书名\n")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("Author: +作者甲\n")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("Subject: +主题乙\n")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("Creator: +folimer\n")), qPrintable(text));
        QVERIFY2(!text.contains("None") && !text.contains("Vellary program"), qPrintable(text));
    }

    // A saved profile holds every key of the table and reads back as the fields were; the
    // passwords typed are not in it.
    // A profile's help lines appear in the window's language where a translation has
    // them; a profile saved from the window keeps them as the profile had them.
    void helpLinesInTheWindowsLanguage() {
        struct StandIn : QTranslator {
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* source, const char*,
                              int) const override {
                const QString text = QString::fromUtf8(source);
                if (QString::fromLatin1(context) != "ProfileHelp" || text != "第一行")
                    return QString();
                return QStringLiteral("first line");
            }
        } standIn;
        QCoreApplication::installTranslator(&standIn);
        MakeProgramFolder(true);
        TMainWindow form(program_);
        const QString shown = Control<QLabel>(form, "helpLabel")->text();
        QCoreApplication::removeTranslator(&standIn);
        QCOMPARE(shown.split(QLatin1Char('\n')).mid(0, 2), (QStringList{"first line", "第二行"}));
        QCOMPARE(form.SaveProfileAs("mine"), QString());
        const TIniFile saved = TIniFile::Load((program_ + "setting/mine.ini").toStdString());
        QCOMPARE(QString::fromStdString(saved.ReadString("Help", "Help1", "")), QString("第一行"));
    }

    void savedProfileHoldsEveryKeyButNoPassword() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        Control<QLineEdit>(form, "userPasswordEdit")->setText("s3cret-user");
        Control<QLineEdit>(form, "ownerPasswordEdit")->setText("s3cret-owner");
        SetControl(Control<QWidget>(form, "settingHeader"), "title");
        SetControl(Control<QWidget>(form, "settingMargins"), "10,20,30,40");
        SetControl(Control<QWidget>(form, "settingCJKRules"), "true");
        Control<QSpinBox>(form, "fontSizeEdit")->setValue(17);
        QCOMPARE(form.SaveProfileAs("mine"), QString());
        const QByteArray file = ReadAll(program_ + "setting/mine.ini");
        QVERIFY(!file.contains("s3cret"));
        const TIniFile saved = TIniFile::Load((program_ + "setting/mine.ini").toStdString());
        for (const TSettingRow& row : SettingRows()) {
            if (row.Key.empty()) continue;
            QVERIFY2(saved.ReadString(row.Section, row.Key, "\x01") != "\x01",
                     std::string(row.Key).c_str());
        }
        QCOMPARE(Control<QComboBox>(form, "profileBox")->currentText(), QString("mine"));
        const TProfileFields loaded = LoadProfile(saved);
        QCOMPARE(QString::fromStdString(loaded.Error), QString());
        const TConvertSettings shown = form.JobFor(QString(), QString());
        for (std::string_view name : loaded.Read) {
            const TSettingRow& row = SettingRow(name);
            QCOMPARE(QString::fromStdString(SettingText(row, loaded.Settings)),
                     QString::fromStdString(SettingText(row, shown)));
        }
        QCOMPARE(loaded.Settings.FontSize, 17);
        QCOMPARE(loaded.Settings.Header, TRunningHead::Title);
    }

    // A dropped folder lists its books and those of its subfolders; other files and hidden
    // folders are left out.
    void droppedFolderAddsItsBooks() {
        MakeProgramFolder(true);
        WriteText(books_ + "sub/d.txt", "第四本书\n");
        WriteText(books_ + ".hidden/e.txt", "第五本书\n");
        TMainWindow form(program_);
        QVERIFY(DropFiles(form, {books_}));
        QCOMPARE(Captions(Control<QTreeWidget>(form, "fileList")),
                 (QStringList{"A.TXT", "b.txt", "c.txt", "d.txt"}));
        QCOMPARE(Control<QTreeWidget>(form, "fileList")->topLevelItem(3)->text(1), books_ + "sub/");
    }

    // Cancel stops the running books at once: the output a book had before is left as it
    // was, no half-written or temporary file is left, and the books stay listed.
    void cancelLeavesNoPartialFile() {
        MakeProgramFolder(true);
        QByteArray big;
        for (int i = 0; i < 40000; ++i)
            big += "第" + QByteArray::number(i) + "行，很长的一行文字。\n";
        WriteText(books_ + "big1.txt", big);
        WriteText(books_ + "big2.txt", big);
        WriteText(out_ + "/big1.txt.pdf", "earlier output");
        TMainWindow form(program_);
        form.SetJobs(2);
        form.AddDroppedFiles({books_ + "big1.txt", books_ + "big2.txt"});
        Control<QCheckBox>(form, "batchCheck")->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        QSignalSpy files(&form, &TMainWindow::FileConverted);
        connect(&form, &TMainWindow::ProgressChanged, &form, [&](int percent) {
            if (percent > 0) Control<QPushButton>(form, "cancelButton")->click();
        });
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        QCOMPARE(files.size(), 2);
        for (const auto& call : files) QCOMPARE(call[1].toString(), QString("cancelled"));
        QCOMPARE(ReadAll(out_ + "/big1.txt.pdf"), QByteArray("earlier output"));
        QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList{"big1.txt.pdf"});
        auto* list = Control<QTreeWidget>(form, "fileList");
        QCOMPARE(Captions(list), (QStringList{"big1.txt", "big2.txt"}));
        QCOMPARE(list->topLevelItem(1)->text(2), QString("已取消"));
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:已取消"));
        QVERIFY(!form.Running());
    }

    // The window's batch on two cores writes the files `folimer-cli --jobs 2` writes. The
    // books are the three of the folder, or those FOLIMER_BATCH_BOOKS names (colon-separated),
    // and the two times are printed.
    void batchMatchesCommandLine() {
        MakeProgramFolder(true);
        QStringList books = ThreeBooks();
        const QString named = qEnvironmentVariable("FOLIMER_BATCH_BOOKS");
        if (!named.isEmpty()) books = named.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        TMainWindow form(program_);
        form.SetJobs(2);
        form.AddDroppedFiles(books);
        Control<QCheckBox>(form, "batchCheck")->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        QElapsedTimer clock;
        clock.start();
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(600000));
        const qint64 windowMs = clock.elapsed();
        QCOMPARE(Control<QTreeWidget>(form, "fileList")->topLevelItemCount(), 0);

        clock.restart();
        QCOMPARE(
            RunCli(QStringList{"--jobs", "2", "--font", "宋体", "--font-size", "20", "--height",
                               "400", "--width", "300", "--output-dir", out_ + "/cli"} +
                   books),
            0);
        const qint64 cliMs = clock.elapsed();
        for (const QString& book : books) {
            const QString name = QFileInfo(book).fileName() + ".pdf";
            const QByteArray window = WithoutTimes(ReadAll(out_ + "/" + name));
            QVERIFY2(window.startsWith("%PDF-"), qPrintable(name));
            QVERIFY2(window == WithoutTimes(ReadAll(out_ + "/cli/" + name)), qPrintable(name));
        }
        qInfo("%lld books: window %lld ms, folimer-cli --jobs 2 %lld ms",
              static_cast<long long>(books.size()), static_cast<long long>(windowMs),
              static_cast<long long>(cliMs));
    }

    // The preview shows the selected book's first pages with the fields' settings, follows a
    // change, turns pages, and writes nothing into the output folder.
    void previewFollowsTheSettings() {
        MakeProgramFolder(true);
        QByteArray text;
        for (int i = 0; i < 400; ++i) text += "第" + QByteArray::number(i) + "行文字。\n";
        WriteText(books_ + "long.txt", text);
        TMainWindow form(program_);
        form.Preview()->SetDelay(10);
        QSignalSpy ready(form.Preview(), &TPreviewPane::Ready);
        form.AddDroppedFiles({books_ + "A.TXT", books_ + "long.txt"});
        Control<QTreeWidget>(form, "fileList")->topLevelItem(1)->setSelected(true);
        QTRY_VERIFY_WITH_TIMEOUT(form.Preview()->Document()->pageCount() > 1, 60000);
        QCOMPARE(form.Preview()->Failure(), QString());
        QCOMPARE(form.Preview()->Document()->pagePointSize(0), QSizeF(300, 400));
        Control<QToolButton>(form, "previewNext")->click();
        QCOMPARE(form.Preview()->CurrentPage(), 1);

        ready.clear();
        Control<QRadioButton>(form, "landscapeRadio")->setChecked(true);
        QVERIFY(ready.wait(60000));
        QCOMPARE(form.Preview()->Document()->pagePointSize(0), QSizeF(400, 300));
        QVERIFY(!QDir(out_).exists() || QDir(out_).isEmpty());
    }

    // The opening a preview converts ends after a line feed of the book's encoding.
    void bookOpeningEndsAtALine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("max");
        QTest::addColumn<QByteArray>("opening");
        QTest::newRow("gbk") << QByteArray("\xb5\xda\n\xd2\xbb\n\xb6\xfe")
                             << int(TTextEncoding::AnsiCodePage) << 6
                             << QByteArray("\xb5\xda\n\xd2\xbb\n");
        QTest::newRow("short") << QByteArray("ab\ncd") << int(TTextEncoding::Utf8) << 10
                               << QByteArray("ab\ncd");
        QTest::newRow("no line end")
            << QByteArray("abcdef") << int(TTextEncoding::Utf8) << 3 << QByteArray("abcdef");
        QTest::newRow("utf-16le") << QByteArray(
                                         "\xff\xfe"
                                         "a\0\n\0\n\x4e"
                                         "b\0",
                                         10)
                                  << int(TTextEncoding::Utf16LE) << 9
                                  << QByteArray(
                                         "\xff\xfe"
                                         "a\0\n\0",
                                         6);
        QTest::newRow("utf-16be") << QByteArray("\xfe\xff\0a\0\n\x4e\n\0b", 10)
                                  << int(TTextEncoding::Utf16BE) << 9
                                  << QByteArray("\xfe\xff\0a\0\n", 6);
    }

    void bookOpeningEndsAtALine() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(int, max);
        QFETCH(QByteArray, opening);
        const std::string_view got = BookOpening(std::string_view(bytes.constData(), bytes.size()),
                                                 TTextEncoding(encoding), size_t(max));
        QCOMPARE(QByteArray(got.data(), qsizetype(got.size())), opening);
    }

    // The profile, the output folder and the window's place are there again next time; the
    // keyboard converts and removes files.
    void habitsAndKeys() {
        MakeProgramFolder(true);
        {
            TMainWindow form(program_);
            auto* profiles = Control<QComboBox>(form, "profileBox");
            profiles->setCurrentIndex(profiles->findText("other"));
            form.ProfileChosen();
            Control<QLineEdit>(form, "outputFolderEdit")->setText(out_ + "/kept");
            form.move(40, 50);
        }
        TMainWindow form(program_);
        QCOMPARE(Control<QComboBox>(form, "profileBox")->currentText(), QString("other"));
        QCOMPARE(Control<QLineEdit>(form, "outputFolderEdit")->text(), out_ + "/kept");
        QCOMPARE(Control<QSpinBox>(form, "fontSizeEdit")->value(), 12);
        QCOMPARE(form.pos(), QPoint(40, 50));

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.AddDroppedFiles(ThreeBooks());
        auto* list = Control<QTreeWidget>(form, "fileList");
        list->setFocus();
        list->topLevelItem(0)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Captions(list), (QStringList{"b.txt", "c.txt"}));
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        QTest::keyClick(&form, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(finished.wait(120000));
        QVERIFY(QFile::exists(out_ + "/kept/b.txt.pdf"));
    }

    void profilesAndPresets() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        auto* presets = Control<QComboBox>(form, "presetBox");
        auto* height = Control<QSpinBox>(form, "pageHeightEdit");
        auto* width = Control<QSpinBox>(form, "pageWidthEdit");
        presets->setCurrentIndex(2);
        form.PresetChosen();
        QCOMPARE(height->value(), 500);
        QCOMPARE(width->value(), 400);
        QVERIFY(height->isEnabled() && width->isEnabled());
        presets->setCurrentIndex(0);
        form.PresetChosen();
        QCOMPARE(height->value(), 300);
        QVERIFY(!height->isEnabled() && !width->isEnabled());

        auto* profiles = Control<QComboBox>(form, "profileBox");
        profiles->setCurrentIndex(profiles->findText("other"));
        form.ProfileChosen();
        QCOMPARE(Control<QLineEdit>(form, "outputFolderEdit")->text(), QString("elsewhere"));
        QVERIFY(Control<QCheckBox>(form, "englishBookCheck")->isChecked());
        QCOMPARE(presets->count(), 1);
        QCOMPARE(height->value(), 1024);
        QCOMPARE(width->value(), 768);
        QCOMPARE(Control<QSpinBox>(form, "fontSizeEdit")->value(), 12);
        QVERIFY(!height->isEnabled());  // loading leaves the lock as it was

        // A bad Boolean stops the loading: the output folder changed, the font size did not.
        profiles->setCurrentIndex(profiles->findText("broken"));
        form.ProfileChosen();
        QCOMPARE(form.ShownErrors(), QStringList{"'maybe' is not a valid boolean value"});
        QCOMPARE(Control<QLineEdit>(form, "outputFolderEdit")->text(), QString("broken-out"));
        QCOMPARE(Control<QSpinBox>(form, "fontSizeEdit")->value(), 12);
    }

    // A profile's Chinese= selects the conversion in the 简繁转换 box, and the box is what
    // the run converts with.
    void chineseConversionFollowsProfileAndBox() {
        MakeProgramFolder(true);
        WriteText(program_ + "setting/trad.ini",
                  "[Settings]\nOutputDir=" + out_.toUtf8() +
                      "\nChinese=s2t\n[DeviceHeightWidth]\nA=400*300\n");
        TMainWindow form(program_);
        auto* box = Control<QComboBox>(form, "settingChinese");
        QCOMPARE(box->currentText(), QString("不转换"));
        QCOMPARE(box->count(), 9);
        auto* profiles = Control<QComboBox>(form, "profileBox");
        profiles->setCurrentIndex(profiles->findText("trad"));
        form.ProfileChosen();
        QCOMPARE(box->currentText(), QString("简体→繁体"));
        form.AddDroppedFiles({books_ + "A.TXT"});
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        QProcess text;
        text.start("pdftotext", {"-enc", "UTF-8", out_ + "/A.TXT.pdf", "-"});
        QVERIFY(text.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).simplified(),
                 QString("第一本書 第二行"));
    }

    // The output folder and the profile go to the opener as one argument each, whatever
    // characters their names hold.
    void openersGetWholePaths() {
        MakeProgramFolder(true);
        const QString odd = "a b;$(touch x)'q'";
        WriteText(program_ + "setting/" + odd + ".ini",
                  "[Settings]\nOutputDir=" + odd.toUtf8() + "\n");
        TMainWindow form(program_);
        QStringList opened;
        form.SetOpener([&](const std::string& path) {
            opened << QString::fromStdString(path);
            return true;
        });
        auto* profiles = Control<QComboBox>(form, "profileBox");
        profiles->setCurrentIndex(profiles->findText(odd));
        QVERIFY(profiles->currentIndex() >= 0);
        form.ProfileChosen();
        Control<QPushButton>(form, "openOutputFolderButton")->click();
        Control<QPushButton>(form, "editProfileButton")->click();
        QCOMPARE(opened, (QStringList{odd, program_ + "setting/" + odd + ".ini"}));
    }
};

#ifdef FOLIMER_LEAK_CHECK
// Qt's fontconfig font database drops patterns of its fallback lookups and configuration
// without freeing them. The platform layer's own use of fontconfig is leak-checked by the
// Qt-free tests. Qt PDF's view (6.4) keeps the scroller it grabs for its viewport and its
// page renderer's thread after the view, which the preview owns, is gone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:QScroller::grabGesture\nleak:libQt6Pdf.so\n";
}
#endif

// Qt keeps fontconfig's caches referenced until the process ends, and a sanitized build of
// the platform layer releases fontconfig at exit, which fontconfig then refuses with an
// assertion. So the leak check runs here, with everything still in place, and the process
// ends without the exit handlers.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // What the window remembers goes to a folder of this run, not the user's.
    QTemporaryDir habits;
    QCoreApplication::setOrganizationName(QStringLiteral("folimer-test"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, habits.path());
    MainWindowTest test;
    int status = QTest::qExec(&test, argc, argv);
#ifdef FOLIMER_LEAK_CHECK
    if (__lsan_do_recoverable_leak_check() != 0) status = 1;
#endif
    std::fflush(nullptr);
    std::_Exit(status);
}

#include "MainWindowTest.moc"
