#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

void WriteText(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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

void TWindowTest::MakeProgramFolder(bool withResourceFile) {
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
