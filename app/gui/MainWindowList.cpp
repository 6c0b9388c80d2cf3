// The file list: drops, the list's actions and the fields that describe its first file.
// Nothing here acts while a conversion runs.
#include <QAction>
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
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    AcceptCopyOrLink(event);
    AddDroppedFiles(paths);
}

void TMainWindow::AddDroppedFiles(const QStringList& paths) {
    if (running_) return;
    for (const QString& path : paths) {
        QFileInfo info(path);
        QString name = info.fileName();
        qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot).toLower() != QLatin1String(".txt") || info.isDir()) continue;
        lvSource->addTopLevelItem(
            new QTreeWidgetItem(QStringList{name, info.absolutePath() + QLatin1Char('/')}));
    }
    DescribeFirstFile();
}

// Always describes the first file of the list, whatever is selected.
void TMainWindow::DescribeFirstFile() {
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

QTreeWidgetItem* TMainWindow::SelectedItem() const {
    for (int i = 0; i < lvSource->topLevelItemCount(); ++i)
        if (lvSource->topLevelItem(i)->isSelected()) return lvSource->topLevelItem(i);
    return nullptr;
}

void TMainWindow::MoveSelected(int delta) {
    if (running_) return;
    QTreeWidgetItem* item = SelectedItem();
    if (!item) return;
    int from = lvSource->indexOfTopLevelItem(item), to = from + delta;
    if (to < 0 || to >= lvSource->topLevelItemCount()) return;
    lvSource->takeTopLevelItem(from);
    lvSource->insertTopLevelItem(to, item);
    item->setSelected(true);
    lvSource->setFocus();
    lvSource->scrollToItem(item);
    DescribeFirstFile();
}

void TMainWindow::MoveUp() { MoveSelected(-1); }

void TMainWindow::MoveDown() { MoveSelected(+1); }

void TMainWindow::RemoveSelected() {
    if (running_) return;
    for (int i = lvSource->topLevelItemCount() - 1; i >= 0; --i)
        if (lvSource->topLevelItem(i)->isSelected())
            std::unique_ptr<QTreeWidgetItem> removed(lvSource->takeTopLevelItem(i));
    DescribeFirstFile();
}

void TMainWindow::ClearList() {
    if (running_) return;
    lvSource->clear();
    DescribeFirstFile();
}

void TMainWindow::UpdateBusyState() {
    bool idle = !running_;
    btnConvert->setEnabled(idle && lvSource->topLevelItemCount() > 0);
    for (QAction* a : {actMoveUp, actMoveDown, actDelSelect, actClear}) a->setEnabled(idle);
}
