// folimer: the window. Text files named on the command line are listed as if dropped.
// --screenshot FILE saves a picture of the window once it has started (after --wait
// milliseconds), then quits; --tab shows a tab of the settings, --convert starts Convert in
// batch mode and --cancel cancels it after that many milliseconds.
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QLocale>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

#include "MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("folimer"));
    QApplication::setOrganizationName(QStringLiteral("folimer"));

    // The window in the system's language; Chinese when there is no translation.
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("folimer"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        QApplication::installTranslator(&translator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("folimer: text books to PDF e-books"));
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the window to FILE and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    QCommandLineOption wait(QStringLiteral("wait"),
                            QStringLiteral("Milliseconds before the screenshot."),
                            QStringLiteral("MS"), QStringLiteral("0"));
    QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("Settings tab to show."),
                           QStringLiteral("INDEX"));
    QCommandLineOption convert(QStringLiteral("convert"),
                               QStringLiteral("Convert the listed files in batch mode."));
    QCommandLineOption cancel(QStringLiteral("cancel"),
                              QStringLiteral("Cancel the conversion after MS milliseconds."),
                              QStringLiteral("MS"));
    parser.addOptions({wait, tab, convert, cancel});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Text files to list."),
                                 QStringLiteral("[files...]"));
    parser.process(app);

    TMainWindow window;
    if (!parser.positionalArguments().isEmpty())
        window.AddDroppedFiles(parser.positionalArguments());
    window.show();
    if (parser.isSet(tab)) {
        if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("settingsTabs")))
            tabs->setCurrentIndex(parser.value(tab).toInt());
    }
    if (parser.isSet(convert)) {
        if (auto* batch = window.findChild<QCheckBox*>(QStringLiteral("batchCheck")))
            batch->setChecked(true);
        window.Convert();
    }
    if (parser.isSet(cancel))
        QTimer::singleShot(parser.value(cancel).toInt(), &window,
                           [&window] { window.CancelConversion(); });

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(parser.value(wait).toInt(), &window, [&window, file] {
            int status = window.grab().save(file, "PNG") ? 0 : 1;
            if (status) std::fprintf(stderr, "folimer: cannot write %s\n", qPrintable(file));
            QCoreApplication::exit(status);
        });
    }
    return app.exec();
}
