// The window's tests: both classes in one program, on one QApplication.
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define FOLIMER_LEAK_CHECK 1
#include <sanitizer/lsan_interface.h>
#endif

#include "WindowTestSupport.h"

namespace {

// Whether the test functions the command line names (none: all of them) are the class's, so
// that `folimer_gui_tests dragging` runs the one class that has it.
bool HasTestsNamed(const QObject& test, int argc, char** argv) {
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-')) {
            // The options that take a value: its value is no test function.
            static const QByteArray kWithValue[] = {
                "-o",           "-maxwarnings", "-eventdelay", "-keydelay",     "-mousedelay",
                "-seed",        "-iterations",  "-median",     "-minimumvalue", "-minimumtotal",
                "-perfcounter", "-platform"};
            if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) !=
                std::end(kWithValue))
                ++i;
            continue;
        }
        named = true;
        const qsizetype colon = arg.indexOf(':');
        const QByteArray function = colon < 0 ? arg : arg.left(colon);
        const QMetaObject* meta = test.metaObject();
        for (int m = meta->methodOffset(); m < meta->methodCount(); ++m)
            if (meta->method(m).name() == function) return true;
    }
    return !named;
}

}  // namespace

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
    int status = 0;
    bool ran = false;
    for (const auto& test : {MakeWindowBasicsTest(), MakeWindowRunsTest()}) {
        if (!HasTestsNamed(*test, argc, argv)) continue;
        status |= QTest::qExec(test.get(), argc, argv);
        ran = true;
    }
    if (!ran) {
        std::fprintf(stderr, "no test function of that name\n");
        status = 1;
    }
#ifdef FOLIMER_LEAK_CHECK
    if (__lsan_do_recoverable_leak_check() != 0) status = 1;
#endif
    std::fflush(nullptr);
    std::_Exit(status);
}
