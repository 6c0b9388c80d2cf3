// The main window's conversions on the offscreen platform: one book and batches on the
// worker pool, failures and cancelling, every setting reaching the file as the command
// line's does, the document information, saved profiles, the preview and the script
// conversion.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <atomic>
#include <string>
#include <string_view>

#include "BookPreview.h"
#include "PreviewPane.h"
#include "Profiles.h"
#include "SettingsTable.h"
#include "WindowTestSupport.h"

// Qt Test runs each private slot below as a test function, and a slot whose name ends in _data
// supplies the rows for the slot of the same name; the tests build the program folder through
// MakeProgramFolder and use the fixture's program_, books_ and out_ paths.
class WindowRunsTest : public TWindowTest {
    Q_OBJECT

  private slots:
    // With batch checked, one click converts every listed book, and a batch with no failure ends
    // with an empty list, batch unchecked and the progress bar hidden.
    void batchOfThreeWritesThreePdfs() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles(ThreeBooks());
        auto* batch = Control<QCheckBox>(form, "batchCheck");
        batch->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        QSignalSpy files(&form, &TMainWindow::FileConverted);
        Control<QPushButton>(form, "convertButton")->click();
        // Running is already true when click returns, so the conversion goes on after the click
        // and the test must wait for ConvertFinished.
        QVERIFY(form.Running());
        QVERIFY(finished.wait(120000));
        QCOMPARE(files.size(), 3);
        // Each FileConverted call carries the success flag first and a message second, which is
        // printed when that book failed.
        for (const auto& call : files) QVERIFY2(call[0].toBool(), qPrintable(call[1].toString()));
        // The output name is the book's whole file name, with its case and extension kept,
        // followed by ".pdf".
        for (const char* name : {"A.TXT.pdf", "b.txt.pdf", "c.txt.pdf"}) {
            QFile pdf(out_ + "/" + name);
            QVERIFY2(pdf.open(QIODevice::ReadOnly), name);
            QVERIFY(pdf.read(5) == "%PDF-");
        }
        QCOMPARE(Control<QTreeWidget>(form, "fileList")->topLevelItemCount(), 0);
        QVERIFY(!batch->isChecked());
        QVERIFY(!form.Running());
        // The hint reads "提示信息:无文件", that is, no files are left.
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:无文件"));
        QVERIFY(!Control<QProgressBar>(form, "progressBar")->isVisibleTo(&form));
    }

    // Without batch, a click converts only the first listed book, and all three books stay listed.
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
        // The book is deleted after it was listed, so adding succeeds and the failure arises only
        // while converting.
        QVERIFY(QFile::remove(books_ + "b.txt"));
        auto* batch = Control<QCheckBox>(form, "batchCheck");
        batch->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        auto* list = Control<QTreeWidget>(form, "fileList");
        // Captions gives the listed books' names; only the failed book is left because the
        // converted ones are removed.
        QCOMPARE(Captions(list), (QStringList{"b.txt"}));
        // Column 2 of a list row holds the book's status, which here must begin with "失败: "
        // (failed) and name the file.
        const QString status = list->topLevelItem(0)->text(2);
        QVERIFY2(status.startsWith("失败: ") && status.contains("b.txt"), qPrintable(status));
        QString hint = Control<QLabel>(form, "hintLabel")->text();
        const QString prefix = "提示信息:文件b.txt转换失败: ";
        // The length check makes sure a reason follows the prefix, not just the words that the
        // conversion failed.
        QVERIFY2(hint.startsWith(prefix) && hint.size() > prefix.size(), qPrintable(hint));
        QVERIFY(QFile::exists(out_ + "/A.TXT.pdf"));
        QVERIFY(QFile::exists(out_ + "/c.txt.pdf"));
        // Unlike a batch with no failure, a batch with a failure leaves batch checked.
        QVERIFY(batch->isChecked());
        QVERIFY(!form.Running());
        QVERIFY(Control<QPushButton>(form, "convertButton")->isEnabled());
    }

    // While a run goes on, Convert, drops and the list actions start nothing and change
    // nothing; the run's progress reaches the bar meanwhile.
    void secondConvertDuringARunStartsNothing() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        // The count is shared between the runner and the test's thread, hence atomic; any call
        // beyond the first would raise it above 1.
        std::atomic<int> runs{0};
        QSemaphore started, release;
        // SetRunner puts this function in place of the conversion, so the run stays blocked until
        // the test releases it.
        form.SetRunner([&](const TConvertSettings& job, TProgress& progress) {
            // Any second call returns a failure, which would show up in the hint and in the run
            // count checked at the end.
            if (++runs > 1) return FailedOutcome(job.InputFile, "a second run");
            progress.SetPercent(40);
            // This tells the test that the run is under way before it tries the actions that must
            // be refused.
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
        // Wait at most 60 seconds for the runner to be entered, so a run that never starts fails
        // instead of hanging.
        QVERIFY(started.tryAcquire(1, 60000));
        QVERIFY(form.Running());
        QVERIFY(!convert->isEnabled());

        // The slots are called directly as well as through the controls, so the refusal is checked
        // in the window itself and not only through a disabled button.
        form.Convert();
        form.ConvertOneFile();
        // Checking batch mid-run and converting again must not start a batch over the remaining
        // books.
        Control<QCheckBox>(form, "batchCheck")->setChecked(true);
        form.Convert();
        // DropFiles returns false when the window refuses the drop; the direct AddDroppedFiles
        // call must not add the book either.
        QVERIFY(!DropFiles(form, {books_ + "b.txt"}));
        form.AddDroppedFiles({books_ + "b.txt"});
        // A selected row gives the move and remove actions something they could act on.
        list->topLevelItem(1)->setSelected(true);
        for (const char* action :
             {"moveUpAction", "moveDownAction", "removeSelectedAction", "clearListAction"})
            Control<QAction>(form, action)->trigger();
        form.MoveUp();
        form.RemoveSelected();
        form.ClearList();
        // The order is unchanged and the second b.txt was not added.
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt", "c.txt"}));
        // QTRY_COMPARE polls, because the runner's percent reaches the bar through the event loop.
        QTRY_COMPARE(Control<QProgressBar>(form, "progressBar")->value(), 40);

        release.release();
        QVERIFY(finished.wait(60000));
        QCOMPARE(runs.load(), 1);
        QCOMPARE(finished.size(), 1);
        // The semaphore was released only once, so no second run began after the first was let go.
        QVERIFY(!started.tryAcquire());
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:文件A.TXT转换完成"));
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(convert->isEnabled());
    }

    // A setting changed in the window changes the PDF as its command-line option does: the
    // window's file is the command line's, byte for byte but for the times, and differs
    // from the file without the option.
    void settingReachesTheFile_data() {
        // A row holds a control's object name, the value text that SetControl gives it, and the
        // command-line options that must yield the same PDF.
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
        // Unchecking the file-name-as-title box with nothing typed matches an explicitly empty
        // --title.
        QTest::newRow("title typed") << "fileNameAsTitleCheck"
                                     << "false" << QStringList{"--title", ""};
    }

    void settingReachesTheFile() {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QStringList, options);
        MakeProgramFolder(true);
        const QString book = books_ + "novel.txt";
        // Two chapter lines with full-width and ASCII indents give each option something to
        // change, which the check cli != plain at the end relies on.
        WriteText(book,
                  "第一回 宴桃园豪杰三结义\n　　话说天下大势，分久必合，合久必分。\n"
                  "第二回 张翼德怒鞭督邮\n  且说董卓字仲颖。\n");
        TMainWindow form(program_);
        form.AddDroppedFiles({book});
        // Control looks a widget up by its object name, which here is ASCII, hence toLatin1.
        SetControl(Control<QWidget>(form, control.toLatin1().constData()), value);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        // WithoutTimes strips the times so that files written at different moments can be compared
        // byte for byte.
        const QByteArray window = WithoutTimes(ReadAll(out_ + "/novel.txt.pdf"));
        QVERIFY(window.startsWith("%PDF-"));

        // The window's page size is the default profile's preset, 400 by 300.
        QStringList common{"--font", "宋体", "--font-size", "20", "--output-dir"};
        // The rows other than landscape get the window's default size, so each command-line run
        // differs from the window only in the row's option.
        if (!options.contains("--height"))
            options << "--height"
                    << "400"
                    << "--width"
                    << "300";
        // A reference file without the option is written into its own folder, out_/plain, so that
        // it does not overwrite the window's output.
        QCOMPARE(RunCli(common +
                        QStringList{out_ + "/plain", "--height", "400", "--width", "300", book}),
                 0);
        QCOMPARE(RunCli(common + QStringList{out_ + "/cli"} + options + QStringList{book}), 0);
        const QByteArray plain = WithoutTimes(ReadAll(out_ + "/plain/novel.txt.pdf"));
        const QByteArray cli = WithoutTimes(ReadAll(out_ + "/cli/novel.txt.pdf"));
        // The option must change the file; otherwise the equality below would prove nothing about
        // the setting.
        QVERIFY(cli != plain);
        QVERIFY(window == cli);
    }

    // The title, subject and keywords typed are the document's, with no stand-in words.
    void documentInformationAsTyped() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        form.AddDroppedFiles({books_ + "A.TXT"});
        // Unchecking the box is what enables the title field, so the typed title is the one used.
        Control<QCheckBox>(form, "fileNameAsTitleCheck")->setChecked(false);
        QVERIFY(Control<QLineEdit>(form, "titleEdit")->isEnabled());
        Control<QLineEdit>(form, "titleEdit")->setText("书名");
        Control<QLineEdit>(form, "authorEdit")->setText("作者甲");
        Control<QLineEdit>(form, "subjectEdit")->setText("主题乙");
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        // pdfinfo must be on the PATH; -enc UTF-8 keeps the Chinese values readable.
        QProcess info;
        info.start("pdfinfo", {"-enc", "UTF-8", out_ + "/A.TXT.pdf"});
        QVERIFY(info.waitForFinished(60000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        // Each pattern ends at the line feed, so nothing may follow the typed value on its line.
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
        // This translator answers a single source text in a single context; overriding isEmpty to
        // false marks it as holding translations although it loads no file.
        struct StandIn : QTranslator {
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* source, const char*,
                              int) const override {
                const QString text = QString::fromUtf8(source);
                // A null result means no translation, so Qt shows the source text unchanged.
                if (QString::fromLatin1(context) != "ProfileHelp" || text != "第一行")
                    return QString();
                return QStringLiteral("first line");
            }
        } standIn;
        // It is installed before the window is built so that the help label is filled through it,
        // and removed right after the label is read because it lives on this stack frame.
        QCoreApplication::installTranslator(&standIn);
        MakeProgramFolder(true);
        TMainWindow form(program_);
        const QString shown = Control<QLabel>(form, "helpLabel")->text();
        QCoreApplication::removeTranslator(&standIn);
        // The first line is translated and the second, having no translation, stays as the profile
        // wrote it.
        QCOMPARE(shown.split(QLatin1Char('\n')).mid(0, 2), (QStringList{"first line", "第二行"}));
        // SaveProfileAs is expected to return an empty string.
        QCOMPARE(form.SaveProfileAs("mine"), QString());
        const TIniFile saved = TIniFile::Load((program_ + "setting/mine.ini").toStdString());
        // The saved file keeps the profile's own text, not the translation shown.
        QCOMPARE(QString::fromStdString(saved.ReadString("Help", "Help1", "")), QString("第一行"));
    }

    void savedProfileHoldsEveryKeyButNoPassword() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        Control<QLineEdit>(form, "userPasswordEdit")->setText("s3cret-user");
        Control<QLineEdit>(form, "ownerPasswordEdit")->setText("s3cret-owner");
        // Values other than the defaults let the readback show that the fields, not the defaults,
        // were saved.
        SetControl(Control<QWidget>(form, "settingHeader"), "title");
        SetControl(Control<QWidget>(form, "settingMargins"), "10,20,30,40");
        SetControl(Control<QWidget>(form, "settingCJKRules"), "true");
        Control<QSpinBox>(form, "fontSizeEdit")->setValue(17);
        QCOMPARE(form.SaveProfileAs("mine"), QString());
        const QByteArray file = ReadAll(program_ + "setting/mine.ini");
        // Searching the raw bytes finds a password in any section or key, not just under an
        // expected name.
        QVERIFY(!file.contains("s3cret"));
        const TIniFile saved = TIniFile::Load((program_ + "setting/mine.ini").toStdString());
        for (const TSettingRow& row : SettingRows()) {
            // Rows with an empty key have nothing stored in the file and are skipped.
            if (row.Key.empty()) continue;
            // "\x01" serves as a default that no saved value is expected to equal, so getting it
            // back means the key is missing.
            QVERIFY2(saved.ReadString(row.Section, row.Key, "\x01") != "\x01",
                     std::string(row.Key).c_str());
        }
        // After saving, the profile box shows the new profile.
        QCOMPARE(Control<QComboBox>(form, "profileBox")->currentText(), QString("mine"));
        const TProfileFields loaded = LoadProfile(saved);
        QCOMPARE(QString::fromStdString(loaded.Error), QString());
        // JobFor with empty paths gives the settings the fields show, for comparison with each
        // setting the profile loading read.
        const TConvertSettings shown = form.JobFor(QString(), QString());
        for (std::string_view name : loaded.Read) {
            const TSettingRow& row = SettingRow(name);
            QCOMPARE(QString::fromStdString(SettingText(row, loaded.Settings)),
                     QString::fromStdString(SettingText(row, shown)));
        }
        QCOMPARE(loaded.Settings.FontSize, 17);
        QCOMPARE(loaded.Settings.Header, TRunningHead::Title);
    }

    // Cancel stops the running books at once: the output a book had before is left as it
    // was, no half-written or temporary file is left, and the books stay listed.
    void cancelLeavesNoPartialFile() {
        MakeProgramFolder(true);
        QByteArray big;
        // Forty thousand lines make the conversion last long enough for the cancel to land
        // mid-run.
        for (int i = 0; i < 40000; ++i)
            big += "第" + QByteArray::number(i) + "行，很长的一行文字。\n";
        WriteText(books_ + "big1.txt", big);
        WriteText(books_ + "big2.txt", big);
        // The earlier output must survive the cancel unchanged.
        WriteText(out_ + "/big1.txt.pdf", "earlier output");
        TMainWindow form(program_);
        // Two jobs run both books at once, so both are cancelled while running.
        form.SetJobs(2);
        form.AddDroppedFiles({books_ + "big1.txt", books_ + "big2.txt"});
        Control<QCheckBox>(form, "batchCheck")->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        QSignalSpy files(&form, &TMainWindow::FileConverted);
        // The cancel is clicked from the first positive progress report, with the form as the
        // handler's context object.
        connect(&form, &TMainWindow::ProgressChanged, &form, [&](int percent) {
            if (percent > 0) Control<QPushButton>(form, "cancelButton")->click();
        });
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        QCOMPARE(files.size(), 2);
        for (const auto& call : files) QCOMPARE(call[1].toString(), QString("cancelled"));
        QCOMPARE(ReadAll(out_ + "/big1.txt.pdf"), QByteArray("earlier output"));
        // Hidden entries are listed too, so a leftover hidden temporary file would also fail the
        // test.
        QCOMPARE(QDir(out_).entryList(QDir::Files | QDir::Hidden), QStringList{"big1.txt.pdf"});
        auto* list = Control<QTreeWidget>(form, "fileList");
        QCOMPARE(Captions(list), (QStringList{"big1.txt", "big2.txt"}));
        // "已取消" means cancelled, both in the book's status column and in the hint.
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
        // SkipEmptyParts keeps doubled or trailing colons from adding empty book names.
        if (!named.isEmpty()) books = named.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        TMainWindow form(program_);
        form.SetJobs(2);
        form.AddDroppedFiles(books);
        Control<QCheckBox>(form, "batchCheck")->setChecked(true);
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        QElapsedTimer clock;
        clock.start();
        Control<QPushButton>(form, "convertButton")->click();
        // The longer wait allows for larger sets of books named in FOLIMER_BATCH_BOOKS.
        QVERIFY(finished.wait(600000));
        const qint64 windowMs = clock.elapsed();
        QCOMPARE(Control<QTreeWidget>(form, "fileList")->topLevelItemCount(), 0);

        clock.restart();
        // The options repeat the window's defaults: font 宋体, size 20 and a 400 by 300 page.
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
        // The times are only printed, for comparison by eye; nothing asserts on them.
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
        // The preview's delay is set before any selection so that it applies to the first preview.
        form.Preview()->SetDelay(10);
        // The spy exists before the book is selected, so no Ready signal is missed.
        QSignalSpy ready(form.Preview(), &TPreviewPane::Ready);
        form.AddDroppedFiles({books_ + "A.TXT", books_ + "long.txt"});
        // The second row, long.txt, is the selected book that the preview must show.
        Control<QTreeWidget>(form, "fileList")->topLevelItem(1)->setSelected(true);
        QTRY_VERIFY_WITH_TIMEOUT(form.Preview()->Document()->pageCount() > 1, 60000);
        QCOMPARE(form.Preview()->Failure(), QString());
        // The default preset gives a portrait page, 300 points wide and 400 high.
        QCOMPARE(form.Preview()->Document()->pagePointSize(0), QSizeF(300, 400));
        Control<QToolButton>(form, "previewNext")->click();
        // Pages count from zero, so one click on next shows page 1.
        QCOMPARE(form.Preview()->CurrentPage(), 1);

        // Earlier Ready signals are cleared so that the wait sees the one after the change.
        ready.clear();
        Control<QRadioButton>(form, "landscapeRadio")->setChecked(true);
        QVERIFY(ready.wait(60000));
        // Landscape swaps the width and the height of the previewed page.
        QCOMPARE(form.Preview()->Document()->pagePointSize(0), QSizeF(400, 300));
        // The output folder may not even exist, since the preview wrote nothing.
        QVERIFY(!QDir(out_).exists() || QDir(out_).isEmpty());
    }

    // The opening a preview converts ends after a line feed of the book's encoding.
    void bookOpeningEndsAtALine_data() {
        // A row gives the book's bytes, its encoding, the byte limit and the expected opening.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("max");
        QTest::addColumn<QByteArray>("opening");
        // With a limit of 6, the cut comes after the second line feed, which ends exactly at byte
        // 6.
        QTest::newRow("gbk") << QByteArray("\xb5\xda\n\xd2\xbb\n\xb6\xfe")
                             << int(TTextEncoding::AnsiCodePage) << 6
                             << QByteArray("\xb5\xda\n\xd2\xbb\n");
        // A limit above the book's length returns the whole book.
        QTest::newRow("short") << QByteArray("ab\ncd") << int(TTextEncoding::Utf8) << 10
                               << QByteArray("ab\ncd");
        // With no line feed at all, the whole text is returned although it exceeds the limit of 3.
        QTest::newRow("no line end")
            << QByteArray("abcdef") << int(TTextEncoding::Utf8) << 3 << QByteArray("abcdef");
        // In the UTF-16 rows, code units start after the two-byte byte-order mark, so a 0x0A byte
        // that is half of a code unit other than the line feed does not end the opening, and the
        // cut falls after byte 6.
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
        // The view is copied into a QByteArray so that QCOMPARE can show both sides on failure.
        QCOMPARE(QByteArray(got.data(), qsizetype(got.size())), opening);
    }

    // A profile's Chinese= selects the conversion in the 简繁转换 box, and the box is what
    // the run converts with.
    void chineseConversionFollowsProfileAndBox() {
        MakeProgramFolder(true);
        // The profile sets the output folder, Chinese=s2t and a single 400*300 size preset.
        WriteText(program_ + "setting/trad.ini",
                  "[Settings]\nOutputDir=" + out_.toUtf8() +
                      "\nChinese=s2t\n[DeviceHeightWidth]\nA=400*300\n");
        TMainWindow form(program_);
        auto* box = Control<QComboBox>(form, "settingChinese");
        // By default the box shows "不转换" (no conversion) and offers 9 entries.
        QCOMPARE(box->currentText(), QString("不转换"));
        QCOMPARE(box->count(), 9);
        auto* profiles = Control<QComboBox>(form, "profileBox");
        profiles->setCurrentIndex(profiles->findText("trad"));
        // ProfileChosen is called after the index change so that the profile's settings are loaded
        // into the fields.
        form.ProfileChosen();
        // "简体→繁体" is the simplified-to-traditional entry, the one that s2t selects.
        QCOMPARE(box->currentText(), QString("简体→繁体"));
        form.AddDroppedFiles({books_ + "A.TXT"});
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        Control<QPushButton>(form, "convertButton")->click();
        QVERIFY(finished.wait(120000));
        QProcess text;
        // pdftotext writes the extracted text to standard output because of the "-" argument.
        text.start("pdftotext", {"-enc", "UTF-8", out_ + "/A.TXT.pdf", "-"});
        QVERIFY(text.waitForFinished(60000));
        // simplified folds the line breaks, so the text can be compared as one line written in the
        // converted script.
        QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).simplified(),
                 QString("第一本書 第二行"));
    }
};

// WindowTestMain calls this factory to get the test object, which it runs only when the command
// line names one of its functions or names none.
std::unique_ptr<QObject> MakeWindowRunsTest() { return std::make_unique<WindowRunsTest>(); }

#include "WindowRunsTest.moc"
