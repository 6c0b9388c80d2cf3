// The file list: drops (files, and the books of whole folders), the list's actions and the fields
// that describe its first file. Nothing here acts while a conversion runs.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "MainWindow.h"
#include "PreviewPane.h"

namespace {

// A drag is taken only when it carries URLs and its source lets them be copied or linked, so a
// drag that offers nothing but a move is refused.
bool TakesDrop(const QDropEvent* event) {
    return event->mimeData()->hasUrls() &&
           (event->possibleActions() & (Qt::CopyAction | Qt::LinkAction));
}

// Copy is chosen whenever the source offers it; otherwise link, which TakesDrop has already made
// sure is offered.
void AcceptCopyOrLink(QDropEvent* event) {
    event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction
                                                                   : Qt::LinkAction);
    event->accept();
}

}  // namespace

// Refused while a conversion runs, just as the drop itself is, so the cursor shows no drop while
// the list must stay as the run left it.
void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!running_ && TakesDrop(event))
        AcceptCopyOrLink(event);
    else
        event->ignore();
}

void TMainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!running_ && TakesDrop(event))
        AcceptCopyOrLink(event);
    else
        event->ignore();
}

void TMainWindow::dropEvent(QDropEvent* event) {
    if (running_ || !TakesDrop(event)) {
        event->ignore();
        return;
    }
    // Links that are not local files are left out; if none remain, AddDroppedFiles adds nothing
    // and only refreshes the fields and the preview.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    AcceptCopyOrLink(event);
    AddDroppedFiles(paths);
}

namespace {

// The .txt files of a dropped folder: its own in name order, then those of its subfolders
// (not hidden ones), depth first.
void ListFolderBooks(const QString& folder, QStringList& books) {
    const QDir dir(folder);
    // The extension test ignores case, so BOOK.TXT counts, and a file named just ".txt" has an
    // empty complete base name and is skipped.
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name))
        if (f.fileName().toLower().endsWith(QLatin1String(".txt")) && f.completeBaseName() != "")
            books << f.absoluteFilePath();
    // Without QDir::Hidden, hidden folders are not listed; each subfolder is walked fully before
    // the next one.
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        ListFolderBooks(sub.absoluteFilePath(), books);
}

}  // namespace

// Each item keeps the file name in column 0 and its folder with a trailing slash in column 1, so
// column 1 followed by column 0 gives the full path back. Names already in the list are not
// checked, so dropping a file twice lists it twice.
void TMainWindow::AddDroppedFiles(const QStringList& paths) {
    if (running_) return;
    for (const QString& path : paths) {
        QFileInfo info(path);
        if (info.isDir()) {
            QStringList books;
            ListFolderBooks(path, books);
            for (const QString& book : books) {
                QFileInfo b(book);
                fileList_->addTopLevelItem(new QTreeWidgetItem(
                    QStringList{b.fileName(), b.absolutePath() + QLatin1Char('/')}));
            }
            continue;
        }
        QString name = info.fileName();
        // A loose file must end in .txt in any case; unlike files found in folders, one named just
        // ".txt" passes here, since its dot is at 0.
        qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot).toLower() != QLatin1String(".txt")) continue;
        fileList_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{name, info.absolutePath() + QLatin1Char('/')}));
    }
    // Called once after every path is added, so one drop refreshes the fields and the preview
    // once.
    DescribeFirstFile();
}

// Always describes the first file of the list, whatever is selected.
void TMainWindow::DescribeFirstFile() {
    int count = fileList_->topLevelItemCount();
    if (count == 0) {
        hintLabel_->setText(tr("提示信息:无文件"));
        inputFileEdit_->clear();
        outputFileEdit_->clear();
        settingsTabs_->hide();
    } else {
        QTreeWidgetItem* first = fileList_->topLevelItem(0);
        hintLabel_->setText(tr("提示信息:%1个文件").arg(count));
        inputFileEdit_->setText(first->text(1) + first->text(0));
        // The book's whole name gets ".pdf" added: with output folder "D:/out" and file "a.txt"
        // the output is "D:/out/a.txt.pdf".
        outputFileEdit_->setText(outputFolderEdit_->text() + QLatin1Char('/') + first->text(0) +
                                 QStringLiteral(".pdf"));
        settingsTabs_->show();
    }
    UpdateBusyState();
    RequestPreview();
}

// The topmost selected item in list order wins when several are selected; null when none is.
QTreeWidgetItem* TMainWindow::SelectedItem() const {
    for (int i = 0; i < fileList_->topLevelItemCount(); ++i)
        if (fileList_->topLevelItem(i)->isSelected()) return fileList_->topLevelItem(i);
    return nullptr;
}

void TMainWindow::MoveSelected(int delta) {
    if (running_) return;
    QTreeWidgetItem* item = SelectedItem();
    if (!item) return;
    // Only the first selected item moves; a move past either end, such as delta -1 at row 0 giving
    // -1, does nothing.
    int from = fileList_->indexOfTopLevelItem(item), to = from + delta;
    if (to < 0 || to >= fileList_->topLevelItemCount()) return;
    fileList_->takeTopLevelItem(from);
    fileList_->insertTopLevelItem(to, item);
    // Taking the item out drops its selection, so it is selected again for the next move.
    item->setSelected(true);
    fileList_->setFocus();
    fileList_->scrollToItem(item);
    // The first file may have changed, so the fields and the preview follow it.
    DescribeFirstFile();
}

void TMainWindow::MoveUp() { MoveSelected(-1); }

void TMainWindow::MoveDown() { MoveSelected(+1); }

void TMainWindow::RemoveSelected() {
    if (running_) return;
    // Walks backwards so taking row i does not shift the rows still to visit; the unique_ptr
    // deletes each taken item, which takeTopLevelItem hands to the caller.
    for (int i = fileList_->topLevelItemCount() - 1; i >= 0; --i)
        if (fileList_->topLevelItem(i)->isSelected())
            std::unique_ptr<QTreeWidgetItem> removed(fileList_->takeTopLevelItem(i));
    DescribeFirstFile();
}

void TMainWindow::ClearList() {
    if (running_) return;
    fileList_->clear();
    DescribeFirstFile();
}

void TMainWindow::UpdateBusyState() {
    bool idle = !running_;
    // Convert needs a file to act on; Cancel is live only during a run.
    convertButton_->setEnabled(idle && fileList_->topLevelItemCount() > 0);
    cancelButton_->setEnabled(running_);
    saveProfileButton_->setEnabled(idle);
    for (QAction* a : {moveUpAction_, moveDownAction_, removeSelectedAction_, clearListAction_})
        a->setEnabled(idle);
}

// Skipped during a run; ConversionDone asks again once the run ends.
void TMainWindow::RequestPreview() {
    if (running_ || !preview_ || fileList_->topLevelItemCount() == 0) return;
    QTreeWidgetItem* item = SelectedItem();
    if (!item) item = fileList_->topLevelItem(0);
    // The empty output lets the preview pane choose its own file.
    preview_->Request(JobFor(item->text(1) + item->text(0), QString()));
}
