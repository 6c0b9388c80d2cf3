// What the window's tests share: a program folder with profiles, fonts and books in a
// temporary directory, the window's controls found by name, drops sent as the desktop sends
// them, and folimer-cli run on the side.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "MainWindow.h"

class QTreeWidget;
class QWidget;

void WriteText(const QString& path, const QByteArray& bytes);

// Sends a drop of the files to the window as the desktop would: enter, then drop.
bool DropFiles(TMainWindow& form, const QStringList& paths);

// The file without what differs from one run to the next: its creation date and its
// identifier, which comes from the time.
QByteArray WithoutTimes(QByteArray pdf);

QByteArray ReadAll(const QString& path);

// Sets a control found by name as a user would: a box or button checked ("true"), a list's
// choice by its name, an edit's text, a spin box's number.
void SetControl(QWidget* control, const QString& value);

// folimer-cli with the arguments; its exit status.
int RunCli(const QStringList& arguments);

QStringList Captions(QTreeWidget* list);

// The base of the test classes: each test makes its own program folder.
class TWindowTest : public QObject {
  protected:
    std::unique_ptr<QTemporaryDir> dir_;
    QString program_, books_, out_;

    QString Path(const QString& relative) const { return dir_->filePath(relative); }

    // A program folder with two profiles and the resource file, and three books.
    void MakeProgramFolder(bool withResourceFile);

    QStringList ThreeBooks() const {
        return {books_ + "A.TXT", books_ + "b.txt", books_ + "c.txt"};
    }

    template <typename T>
    static T* Control(TMainWindow& form, const char* name) {
        T* c = form.findChild<T*>(QString::fromLatin1(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
};

// The classes of tests, each made for the test program's main to run.
std::unique_ptr<QObject> MakeWindowBasicsTest();
std::unique_ptr<QObject> MakeWindowRunsTest();
