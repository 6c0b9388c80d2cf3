// folimer: the window. Text files named on the command line are listed as if dropped.
// --screenshot FILE saves a picture of the window once it has started, then quits.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("folimer"));
    QApplication::setOrganizationName(QStringLiteral("folimer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("folimer: text books to PDF e-books"));
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the window to FILE and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Text files to list."),
                                 QStringLiteral("[files...]"));
    parser.process(app);

    TMainWindow window;
    if (!parser.positionalArguments().isEmpty())
        window.AddDroppedFiles(parser.positionalArguments());
    window.show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(0, &window, [&window, file] {
            int status = window.grab().save(file, "PNG") ? 0 : 1;
            if (status) std::fprintf(stderr, "folimer: cannot write %s\n", qPrintable(file));
            QCoreApplication::exit(status);
        });
    }
    return app.exec();
}
