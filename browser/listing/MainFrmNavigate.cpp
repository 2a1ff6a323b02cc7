// The main window's navigation: the path box and its history, Back, Go and Up, the
// folder tree, opening entries and the Open Location dialog. Listing a folder itself
// is BrowseTo (MainFrmListing.cpp).

#include "browser/MainFrm.h"

#include "browser/listing/FolderTree.h"
#include "browser/listing/OpenDlg.h"
#include "browser/listing/SpecialFolders.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/shell/FileName.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/SystemBeep.h"
#include "platform/vcl/ErrorReport.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>

namespace {

// An event filter that hands the events to a function; true consumes the event.
class TEventHook : public QObject {
public:
    using TFn = std::function<bool(QEvent*)>;
    TEventHook(QObject* watched, TFn fn) : QObject(watched), FFn(std::move(fn)) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return FFn(event); }

private:
    TFn FFn;
};

bool IsEnterKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool IsKey(QEvent* event, int key)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    return press->key() == key && press->modifiers() == Qt::NoModifier;
}

bool IsFolderPath(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void TMoviscope_Main::SetupNavigation()
{
    FFolderTree = new TFolderTreeModel(this);
    ShellTreeView1->setModel(FFolderTree);
    // The desktop is always open, so My Computer can be found below it at the first
    // activation.
    const QModelIndex desktop = FFolderTree->DesktopIndex();
    FFolderTree->fetchMore(desktop);
    ShellTreeView1->expand(desktop);
    new TEventHook(ShellTreeView1->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress)
            FTreePressButton = static_cast<QMouseEvent*>(event)->button();
        return false;
    });
    // pressed comes only for a press on a node, after the node became current.
    connect(ShellTreeView1, &QAbstractItemView::pressed, this, Reported([this] {
        if (FTreePressButton == Qt::LeftButton)
            ShellTreeView1MouseDown();
    }));

    // Inline completion would change what the user types into another folder's name.
    cbPath->setCompleter(nullptr);
    connect(cbPath, &QComboBox::activated, this, Reported([this] { cbPathClick(); }));
    // A key typed into the box reaches the combo box, which hands it to its line edit
    // directly, past any filter there; both are hooked so Enter is seen either way.
    for (QObject* target : {static_cast<QObject*>(cbPath), static_cast<QObject*>(cbPath->lineEdit())})
        new TEventHook(target, [this](QEvent* event) {
            if (!IsEnterKey(event))
                return false;
            RunReported([this] { cbPathKeyDown(); });
            return true;
        });

    // Every view of the listing (icons and list, Details) opens the same way.
    // The Details view gets its model only later (InstallListHooks), so the views are
    // named here rather than found by their model.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ListView),
                                    static_cast<QAbstractItemView*>(ListViewDetails)}) {
        connect(view, &QAbstractItemView::doubleClicked, this, Reported([this] { ListViewDblClick(); }));
        new TEventHook(view, [this](QEvent* event) {
            if (IsEnterKey(event)) {
                RunReported([this] { ListViewDblClick(); });
                return true;
            }
            // Backspace goes up (a rename's editor has the keys while it is open).
            if (IsKey(event, Qt::Key_Backspace)) {
                RunReported([this] { GoUp(); });
                return true;
            }
            return false;
        });
    }
}

void TMoviscope_Main::FillSpecialFolders()
{
    ::FillSpecialFolders(FSpecialIds, FSpecialNames);
}

QString TMoviscope_Main::FriendlyPath(const QString& parsingName) const
{
    return ::FriendlyPath(parsingName, FSpecialIds, FSpecialNames);
}

void TMoviscope_Main::UpdatePathBox(const QString& text, const TItemIdList& pidl)
{
    bool inserted = false;
    const int at = FPathHistory.Update(text, pidl, &inserted);
    const QSignalBlocker blocker(cbPath);
    if (inserted)
        cbPath->insertItem(0, text, QVariant::fromValue(pidl));
    cbPath->setCurrentIndex(at);
    cbPath->setEditText(FPathHistory.At(at).text);
}

void TMoviscope_Main::BrowseToPath(const QString& text)
{
    BrowseTo(FListing.FDesktopFolder->ParseDisplayName(text));
}

void TMoviscope_Main::GoBack()
{
    const int i = FPathHistory.BackIndex(cbPath->currentText());
    if (i < 0) {
        SystemBeep();
        return;
    }
    BrowseTo(FPathHistory.At(i).pidl);
}

void TMoviscope_Main::GoForward()
{
    const int i = FPathHistory.ForwardIndex(cbPath->currentText());
    if (i < 0) {
        SystemBeep();
        return;
    }
    BrowseTo(FPathHistory.At(i).pidl);
}

void TMoviscope_Main::GoUp()
{
    TItemIdList up = FListing.FCurrentPIDL.Clone();
    up.RemoveLast();
    // A child of the desktop has nowhere to go: the desktop itself is never listed.
    if (up.IsEmpty()) {
        SystemBeep();
        return;
    }
    BrowseTo(up);
}

void TMoviscope_Main::cbPathClick()
{
    const QString text = cbPath->currentText();
    const int i = FPathHistory.IndexOf(text);
    if (i >= 0)
        BrowseTo(FPathHistory.At(i).pidl);
    else
        BrowseToPath(text);
}

void TMoviscope_Main::cbPathKeyDown()
{
    // There are no drive letters to complete here ("D:" -> "D:\"); "~" is the
    // shell's to expand.
    cbPathClick();
}

void TMoviscope_Main::ShellTreeView1MouseDown()
{
    const QModelIndex node = ShellTreeView1->currentIndex();
    if (!node.isValid())
        return;
    if (node == FFolderTree->DesktopIndex()) {
        BrowseTo(MyComputerIdList());
        return;
    }
    try {
        BrowseTo(FFolderTree->IdListOf(node));
    } catch (const TShellError&) {
        // The folder may have gone since the tree read it: read its parent again
        // (after this press is over) so the node goes, and report.
        QTimer::singleShot(0, this, [this, parent = QPersistentModelIndex(node.parent())] {
            if (parent.isValid())
                FFolderTree->RefreshNode(parent);
        });
        throw;
    }
}

void TMoviscope_Main::ListViewDblClick()
{
    QItemSelectionModel* selection = ListView->selectionModel();
    int row = -1;
    for (const QModelIndex& index : selection->selectedIndexes())
        if (row < 0 || index.row() < row)
            row = index.row();
    const TShellItem* e = ShownItem(row);
    if (!e)
        return;
    if (!e->IsFolder) {
        ShellExecuteOpen(e->Path);
        return;
    }
    // BrowseTo empties the lists e lives in.
    const TItemIdList pidl = e->FullPIDL;
    BrowseTo(pidl);
    selection->clearSelection();
    if (FListing.ShownCount() > 0) {
        const QModelIndex first = FListModel->index(0, 0);
        selection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        // BrowseTo has given the focus to the view that shows the list.
        if (auto* view = qobject_cast<QAbstractItemView*>(QApplication::focusWidget()))
            view->scrollTo(first);
    }
}

void TMoviscope_Main::OpenFlash1Click()
{
    const QString file = ChooseOpenFile(this, QStringLiteral("Shockwave Flash Movies(*.swf)"));
    if (file.isEmpty())
        return;
    if (FFullScreen) {
        if (auto* flash = qobject_cast<TShockwaveFlash*>(Flash1)) {
            flash->setMovie(file);
            return;
        }
    }
    ShellExecuteOpen(file);
}

void TMoviscope_Main::OpenLocation1Click()
{
    TLocationDialog dialog(this);
    dialog.move(x(), y() + 32);
    dialog.OnOpenFolder = [this](const QString& path) { OpenFolderPath(path); };
    dialog.exec();
}

void TMoviscope_Main::OpenFolderPath(const QString& path)
{
    if (IsFolderPath(path))
        BrowseToPath(path);
    ShowHistory();
}
