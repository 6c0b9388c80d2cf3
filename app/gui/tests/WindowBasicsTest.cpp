// The main window on the offscreen platform: start-up, the resource file, drops, the list
// and its actions, the profiles and presets, what it remembers, and the openers.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <string>
#include <utility>

#include "WindowTestSupport.h"

// Exercises TMainWindow through Qt Test slots. Each slot builds a program folder with
// MakeProgramFolder, constructs the window on program_, and checks controls it looks up by object
// name through Control<T>. The dragging and moving cases each pair an _data slot, which declares
// columns and rows, with a slot that QFETCHes them, so they run once per row. Several tests change
// a combo box and then call ProfileChosen or PresetChosen themselves, and only then check what was
// loaded. habitsAndKeys lets one window go out of scope before building a second, so the second
// sees whatever the first stored.
class WindowBasicsTest : public TWindowTest {
    Q_OBJECT

  private slots:
    // With the folder made by passing true, the profile box holds three entries, among them
    // "default" and the "other" and "broken" that profilesAndPresets selects by name.
    void startUpLoadsTheDefaultProfile() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        QCOMPARE(form.ShownErrors(), QStringList());
        QCOMPARE(form.size(), QSize(754, 571));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!Control<QLabel>(form, "background")->pixmap().isNull());
        // The background pixmap must match the window's 754 by 571 exactly, so resizing either the
        // image or the window shows up here.
        QCOMPARE(Control<QLabel>(form, "background")->pixmap().size(), QSize(754, 571));

        auto* profiles = Control<QComboBox>(form, "profileBox");
        QCOMPARE(profiles->count(), 3);
        QCOMPARE(profiles->currentText(), QString("default"));
        QCOMPARE(Control<QLineEdit>(form, "outputFolderEdit")->text(), out_);
        auto* presets = Control<QComboBox>(form, "presetBox");
        QCOMPARE(presets->count(), 3);
        QCOMPARE(presets->currentText(), QString("Medium"));
        // Height 400 and width 300 come with the Medium preset; the height box starts disabled,
        // and in profilesAndPresets only preset index 2 enables it.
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
        // Each help line ends with a newline, the last one included.
        QCOMPARE(Control<QLabel>(form, "helpLabel")->text(),
                 QString("第一行\n第二行\n使用说明3\n使用说明4\n使用说明5\n"));
        // The news address points into the qrc resources, which exist only once the resource file
        // has been registered.
        QCOMPARE(form.NewsAddress(), QUrl("qrc:/FOLIMER_DLLRC_Kestovar/HTML/index_htm"));
        // The fonts folder: the font is registered, the README is not.
        QCOMPARE(form.RegisteredFonts().size(), size_t(1));
        QVERIFY(QString::fromStdString(form.RegisteredFonts()[0]).endsWith("fonts/Extra.ttf"));

        // isVisibleTo is used because the form is never shown here, so isVisible would be false
        // whatever the tabs' own state; with an empty list the tabs are hidden and converting is
        // off.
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
        // Captures the identifier between '#' and the '{' that follows it, allowing whitespace in
        // between; "#background {" yields "background". Static, so it is compiled once.
        static const QRegularExpression selector(QStringLiteral("#([A-Za-z_]\\w*)\\s*\\{"));
        QStringList names;
        for (auto it = selector.globalMatch(form.styleSheet()); it.hasNext();)
            names << it.next().captured(1);
        // Without this check, a style sheet with no matching selectors would pass the loop without
        // testing anything.
        QVERIFY(!names.isEmpty());
        // QVERIFY2 prints the name of any selector that has no control.
        for (const QString& name : names)
            QVERIFY2(form.findChild<QWidget*>(name), qPrintable(name));
    }

    // Passing false yields exactly one shown error, which mentions "MyPng". Startup still goes on:
    // the background gets a pixmap, the default profile and its output folder load, one font is
    // registered and the news address is valid.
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
        // The default locale is saved here and restored after the loop, so setDefault does not
        // leak into later tests.
        const QLocale before;
        const std::pair<QLocale, QString> pages[] = {
            {QLocale(QLocale::Chinese, QLocale::China), "folimer 最新消息"},
            {QLocale(QLocale::English, QLocale::UnitedStates), "folimer news"}};
        for (const auto& [locale, heading] : pages) {
            QLocale::setDefault(locale);
            // A new window is built after each setDefault, so each one starts under the locale
            // being tested.
            TMainWindow form(program_);
            form.show();
            auto* tabs = Control<QTabWidget>(form, "settingsTabs");
            // The tab captions stay Chinese in both locales; only the news page's heading changes
            // with the locale.
            QCOMPARE(tabs->tabText(0), QString("PDF设置"));
            QCOMPARE(tabs->tabText(1), QString("最新消息"));
            // The tabs must be shown by hand because an empty file list keeps them hidden.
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
        // Waiting until the window is exposed means the mouse events reach a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Control takes a char pointer, so the QString handle is converted to Latin-1.
        auto* grip = Control<QLabel>(form, handle.toLatin1().constData());
        // A point of the grip that no other control covers.
        const QPoint start = handle == "background" ? QPoint(600, 15) : QPoint(10, 10);
        const QPoint before = form.pos();
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + QPoint(40, 30));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(40, 30));
        // QTRY_COMPARE keeps polling, since the move need not be applied at once. A 40 by 30 drag
        // moves the window from before to before + (40, 30).
        QTRY_COMPARE(form.pos(), before + QPoint(40, 30));
    }

    void dropsKeepTextFilesOnly() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        // The extension check ignores case: A.TXT and b.txt are kept, c.doc is dropped.
        QVERIFY(DropFiles(form, {books_ + "A.TXT", books_ + "b.txt", books_ + "c.doc"}));
        auto* list = Control<QTreeWidget>(form, "fileList");
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt"}));
        // Column 1 holds the file's folder, ending with a separator, so it equals books_.
        QCOMPARE(list->topLevelItem(0)->text(1), books_);
        QCOMPARE(Control<QLabel>(form, "hintLabel")->text(), QString("提示信息:2个文件"));
        // The same file may be listed twice; a folder is no book.
        QDir().mkpath(books_ + "folder.txt");
        QVERIFY(DropFiles(form, {books_ + "b.txt", books_ + "folder.txt"}));
        // The repeated b.txt is listed again, not merged, and the folder is left out.
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt", "b.txt"}));
    }

    void listStateDescribesTheFirstFile() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        // AddDroppedFiles takes the drop path without any mouse events; ThreeBooks gives A.TXT,
        // b.txt and c.txt in that order.
        form.AddDroppedFiles(ThreeBooks());
        auto* hint = Control<QLabel>(form, "hintLabel");
        auto* input = Control<QLineEdit>(form, "inputFileEdit");
        auto* output = Control<QLineEdit>(form, "outputFileEdit");
        auto* tabs = Control<QTabWidget>(form, "settingsTabs");
        auto* convert = Control<QPushButton>(form, "convertButton");
        auto* list = Control<QTreeWidget>(form, "fileList");
        QCOMPARE(hint->text(), QString("提示信息:3个文件"));
        QCOMPARE(input->text(), books_ + "A.TXT");
        // The output name is the input's file name with ".pdf" appended, placed in out_: A.TXT
        // becomes out_ + "/A.TXT.pdf".
        QCOMPARE(output->text(), out_ + "/A.TXT.pdf");
        QVERIFY(tabs->isVisibleTo(&form));
        QVERIFY(convert->isEnabled());

        // Selecting another file changes nothing: the first one is described.
        list->topLevelItem(2)->setSelected(true);
        // The edit keeps A.TXT, not c.txt, which is the one selected.
        QCOMPARE(input->text(), books_ + "A.TXT");

        // Deleting the last item, through the pop-up menu's action.
        Control<QAction>(form, "removeSelectedAction")->trigger();
        // Only the selected third item, c.txt, is gone.
        QCOMPARE(Captions(list), (QStringList{"A.TXT", "b.txt"}));
        QCOMPARE(hint->text(), QString("提示信息:2个文件"));

        // Clearing resets the hint, both file edits, the tabs and the convert button together.
        Control<QAction>(form, "clearListAction")->trigger();
        QCOMPARE(hint->text(), QString("提示信息:无文件"));
        QCOMPARE(input->text(), QString());
        QCOMPARE(output->text(), QString());
        QVERIFY(!tabs->isVisibleTo(&form));
        QVERIFY(!convert->isEnabled());
    }

    // Columns: the row to select (-1 for none), the action's object name, the expected order, and
    // the row expected to be selected afterwards (-1 for none). Moving past either end changes
    // nothing and keeps the selection; otherwise the selection follows the moved item, so "first
    // down" leaves row 1 selected.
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
        // With -1, nothing is selected before the action fires.
        if (selected >= 0) list->topLevelItem(selected)->setSelected(true);
        Control<QAction>(form, action.toLatin1().constData())->trigger();
        QCOMPARE(Captions(list), order);
        // The input edit always names whichever file is first after the move.
        QCOMPARE(Control<QLineEdit>(form, "inputFileEdit")->text(), books_ + order[0]);
        QList<QTreeWidgetItem*> chosen = list->selectedItems();
        // Exactly one item may stay selected, or none when selectedAfter is -1.
        QCOMPARE(chosen.size(), selectedAfter >= 0 ? 1 : 0);
        if (selectedAfter >= 0) QCOMPARE(list->indexOfTopLevelItem(chosen[0]), selectedAfter);
    }

    // A dropped folder lists its books and those of its subfolders; other files and hidden
    // folders are left out.
    void droppedFolderAddsItsBooks() {
        MakeProgramFolder(true);
        WriteText(books_ + "sub/d.txt", "第四本书\n");
        // The dot-named folder is the hidden one; its e.txt must not be listed.
        WriteText(books_ + ".hidden/e.txt", "第五本书\n");
        TMainWindow form(program_);
        // books_ itself is dropped, not the files inside it.
        QVERIFY(DropFiles(form, {books_}));
        QCOMPARE(Captions(Control<QTreeWidget>(form, "fileList")),
                 (QStringList{"A.TXT", "b.txt", "c.txt", "d.txt"}));
        // The fourth item's folder column is the subfolder path books_ + "sub/", separator
        // included.
        QCOMPARE(Control<QTreeWidget>(form, "fileList")->topLevelItem(3)->text(1), books_ + "sub/");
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
        // Font size 12 comes with the "other" profile, as profilesAndPresets also shows.
        QCOMPARE(Control<QSpinBox>(form, "fontSizeEdit")->value(), 12);
        QCOMPARE(form.pos(), QPoint(40, 50));

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.AddDroppedFiles(ThreeBooks());
        auto* list = Control<QTreeWidget>(form, "fileList");
        // Focus on the list makes the Delete key go to the list.
        list->setFocus();
        list->topLevelItem(0)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Captions(list), (QStringList{"b.txt", "c.txt"}));
        // The spy is in place before the key press, so a quick ConvertFinished is still recorded.
        QSignalSpy finished(&form, &TMainWindow::ConvertFinished);
        // Ctrl+Return on the form starts converting what is left, b.txt and c.txt.
        QTest::keyClick(&form, Qt::Key_Return, Qt::ControlModifier);
        // The conversion gets up to 120000 ms, two minutes, to finish.
        QVERIFY(finished.wait(120000));
        // The PDF lands in the remembered "kept" folder, not in out_ itself.
        QVERIFY(QFile::exists(out_ + "/kept/b.txt.pdf"));
    }

    void profilesAndPresets() {
        MakeProgramFolder(true);
        TMainWindow form(program_);
        auto* presets = Control<QComboBox>(form, "presetBox");
        auto* height = Control<QSpinBox>(form, "pageHeightEdit");
        auto* width = Control<QSpinBox>(form, "pageWidthEdit");
        // Preset index 2 sets 500 by 400 and enables both boxes; index 0 sets height 300 and
        // disables both.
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
        // The "other" profile brings its own presets, so the three earlier ones are replaced by
        // one.
        QCOMPARE(presets->count(), 1);
        QCOMPARE(height->value(), 1024);
        QCOMPARE(width->value(), 768);
        QCOMPARE(Control<QSpinBox>(form, "fontSizeEdit")->value(), 12);
        QVERIFY(!height->isEnabled());  // loading leaves the lock as it was

        // A bad Boolean stops the loading: the output folder changed, the font size did not.
        profiles->setCurrentIndex(profiles->findText("broken"));
        form.ProfileChosen();
        // The error text is compared in full, so any change to its wording breaks this test.
        QCOMPARE(form.ShownErrors(), QStringList{"'maybe' is not a valid boolean value"});
        // OutputDir was applied before the bad Boolean stopped the loading, so "broken-out" is
        // shown while the font size stays at 12 from "other".
        QCOMPARE(Control<QLineEdit>(form, "outputFolderEdit")->text(), QString("broken-out"));
        QCOMPARE(Control<QSpinBox>(form, "fontSizeEdit")->value(), 12);
    }

    // The output folder and the profile go to the opener as one argument each, whatever
    // characters their names hold.
    void openersGetWholePaths() {
        MakeProgramFolder(true);
        // Holds a space, a semicolon, $(...) and quotes, all characters a shell would split on or
        // act on.
        const QString odd = "a b;$(touch x)'q'";
        // An extra profile, named by the same string, whose OutputDir is that string too; the file
        // body is built as UTF-8 bytes.
        WriteText(program_ + "setting/" + odd + ".ini",
                  "[Settings]\nOutputDir=" + odd.toUtf8() + "\n");
        TMainWindow form(program_);
        QStringList opened;
        // The opener is replaced by a lambda that records each path and reports success, so
        // nothing is launched.
        form.SetOpener([&](const std::string& path) {
            opened << QString::fromStdString(path);
            return true;
        });
        auto* profiles = Control<QComboBox>(form, "profileBox");
        profiles->setCurrentIndex(profiles->findText(odd));
        // findText gives -1 when the profile is missing from the box, which this check catches
        // before going on.
        QVERIFY(profiles->currentIndex() >= 0);
        form.ProfileChosen();
        Control<QPushButton>(form, "openOutputFolderButton")->click();
        Control<QPushButton>(form, "editProfileButton")->click();
        // Exactly two calls, in click order: the output folder exactly as stored, then the full
        // path of the profile's ini file.
        QCOMPARE(opened, (QStringList{odd, program_ + "setting/" + odd + ".ini"}));
    }
};

// Hands the suite out as a QObject, owned by the caller.
std::unique_ptr<QObject> MakeWindowBasicsTest() { return std::make_unique<WindowBasicsTest>(); }

#include "WindowBasicsTest.moc"
