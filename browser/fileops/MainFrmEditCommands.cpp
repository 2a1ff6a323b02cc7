// The Edit menu's file commands on the selected entries of the list: the program's clipboard,
// delete to the trash, rename in place, copy or move to a chosen folder, and selection.
#include "browser/MainFrm.h"

#include "browser/BrowseFolder.h"
#include "browser/fileops/FileClipboard.h"
#include "browser/thumbs/ThumbDraw.h"
#include "platform/shell/FileOperation.h"
#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/Hourglass.h"

#include <QAction>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QListView>
#include <QShortcut>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Keys reach a view's viewport only from a child, the rename editor. The editor leaves Enter
// to its parents once it has taken the text; past the viewport it would open the entry.
class TEditorKeyStop : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true consumes Return and Enter so they go no further. Every other event takes the
    // default path.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// In the Thumbnails view the rename box sits on the caption, below the picture, wherever the
// view would put it.
class TThumbEditorPlace : public QObject {
public:
    // Parented to the editor, this object is destroyed with it. It places the editor once at
    // creation and again whenever the editor moves or is resized.
    TThumbEditorPlace(QAbstractItemView* view, const QModelIndex& index, QWidget* editor)
        : QObject(editor), FView(view), FIndex(index), FEditor(editor)
    {
        editor->installEventFilter(this);
        Place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The view's own placement of the editor arrives here as a Move or Resize event, and is
        // replaced with the caption position.
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            Place();
        return QObject::eventFilter(watched, event);
    }

private:
    void Place()
    {
        // The persistent index becomes invalid if its row leaves the model. The editor is then
        // left where it is.
        if (!FIndex.isValid())
            return;
        const QRect item = FView->visualRect(FIndex);
        // The box's top edge is item.bottom() + 1 - labelHeight. For example, a label height of 32
        // and an item bottom of 199 put the top at 168.
        const int labelHeight = ThumbLabelLines * QFontMetrics(FEditor->font()).height() + 2;
        const QRect want(item.left(), item.bottom() + 1 - labelHeight, item.width(), FEditor->sizeHint().height());
        // Setting the geometry raises Move or Resize again. The equality check ends that loop
        // after one pass.
        if (FEditor->geometry() != want)
            FEditor->setGeometry(want);
    }

    QAbstractItemView* FView;
    QPersistentModelIndex FIndex;
    QWidget* FEditor;
};

}  // namespace

// Each action is looked up by its object name. Names with no action are skipped; those found are
// enabled and connected through Reported.
void TMoviscope_Main::ConnectFileCommands()
{
    const std::pair<const char*, std::function<void()>> handlers[] = {
        {"Copy1", [this] { CopyOrCutSelection(true); }},
        {"Cut1", [this] { CopyOrCutSelection(true); }},
        {"Copy2", [this] { CopyOrCutSelection(false); }},
        {"Copy3", [this] { CopyOrCutSelection(false); }},
        {"Paste1", [this] { PasteClipboard(); }},
        {"Paste2", [this] { PasteClipboard(); }},
        {"Paste3", [this] { PasteClipboard(); }},
        {"Delete1", [this] { DeleteSelection(); }},
        {"ToolButton10", [this] { DeleteSelection(); }},
        {"Rename1", [this] { BeginRename(); }},
        {"Rename2", [this] { BeginRename(); }},
        {"ToolButton11", [this] { BeginRename(); }},
        {"Copyto1", [this] { CopyOrMoveToFolder(false); }},
        {"Movieto1", [this] { CopyOrMoveToFolder(true); }},
        {"SelectNoe1", [this] { SelectNone(); }},
        {"SelectAll1", [this] { SelectAll(); }},
        {"N10", [this] { SelectInvert(); }},
        // Send to (MainFrmSendTo.cpp)
        {"DestopCreateshotcut1", [this] { SendToDesktop(true); }},
        {"Desktop1", [this] { SendToDesktop(false); }},
        {"Mainrecipient1", [this] { SendByMail(); }},
        {"MailRecipient1", [this] { SendByMail(); }},
        {"ToolButton15", [this] { SendByMail(); }},
        {"MyDocuments1", [this] { CopyToMyDocuments(true); }},
        {"MyDocuments2", [this] { CopyToMyDocuments(false); }},
        {"ViewwithFlashPlayer1", [this] { OpenWithFlashPlayer(); }},
    };
    for (const auto& [name, handler] : handlers) {
        QAction* action = Action(QString::fromLatin1(name));
        if (!action)
            continue;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, Reported(handler));
    }

    // The Delete key of the list, but not of its rename editor.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ListView),
                                    static_cast<QAbstractItemView*>(ListViewDetails)}) {
        // A WidgetShortcut fires only while the view itself has focus. A Delete typed in the
        // rename editor therefore edits the text instead of deleting files.
        auto* key = new QShortcut(QKeySequence::Delete, view, nullptr, nullptr, Qt::WidgetShortcut);
        key->setObjectName(QStringLiteral("DeleteKey"));
        connect(key, &QShortcut::activated, this, Reported([this] { DeleteSelection(); }));
        // Renames begin only through BeginRename.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The filter is parented to the view, so it is destroyed with it.
        view->viewport()->installEventFilter(new TEditorKeyStop(view));
    }

    // The list model and the list's delegate come later in the window's creation:
    // BeginRename hooks them.
}

// selectedIndexes returns one index per selected cell. Keeping column 0, then sorting and removing
// duplicates, gives each row once in ascending order; for example, rows 5 and 2 give {2, 5}.
QList<int> TMoviscope_Main::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : ListView->selectionModel()->selectedIndexes())
        if (index.column() == 0)
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QStringList TMoviscope_Main::TakingPartPaths() const
{
    QStringList paths;
    for (int row : SelectedRows())
        if (const TShellItem* entry = const_cast<TListing&>(FListing).ShownItem(row); entry && TakesPart(*entry))
            paths << entry->Path;
    return paths;
}

void TMoviscope_Main::CopyOrCutSelection(bool cut)
{
    // The paths are fixed when the command runs. Cut only sets a flag, and nothing is moved until
    // a paste.
    FClipboard.Set(TakingPartPaths(), cut);
}

void TMoviscope_Main::PasteClipboard()
{
    // Nothing happens when the clipboard is empty or the listed folder no longer exists.
    if (FClipboard.IsEmpty())
        return;
    const QString target = FListing.FFolderPath;
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return;
    {
        // The braces end the hourglass before RefreshFolder runs. The clipboard is kept, so a
        // second paste repeats the operation.
        THourglass busy(true);
        ShellFileOperation({FClipboard.FClipboardIsCut ? TFileOpKind::Move : TFileOpKind::Copy,
                            FClipboard.FClipboardPaths, target});
    }
    RefreshFolder();
}

void TMoviscope_Main::DeleteSelection()
{
    const QStringList paths = TakingPartPaths();
    if (paths.isEmpty())
        return;
    {
        THourglass busy(true);
        ShellFileOperation({TFileOpKind::Delete, paths, QString()});
    }
    RefreshFolder();
}

// A rename starts only when the current row is selected and is a file, or a folder that takes
// part. The model accepts edits only for FEditableRow, and OnEdited passes the typed text to
// ListViewEdited.
void TMoviscope_Main::BeginRename()
{
    const QModelIndex current = ListView->selectionModel()->currentIndex();
    if (!current.isValid() || !ListView->selectionModel()->isSelected(FListModel->index(current.row(), 0)))
        return;
    const int row = current.row();
    const TShellItem* entry = ShownItem(row);
    if (!entry || (entry->IsFolder && !TakesPart(*entry)))
        return;
    FEditing = true;
    FEditIndex = row;
    FEditCaption = entry->DisplayName;
    BlankThumbLabel(row);
    FListModel->FEditableRow = row;
    // The reference capture is used only within this call, while edited and text are still alive.
    FListModel->OnEdited = [this](int edited, const QString& text) {
        RunReported([&] { ListViewEdited(edited, text); });
    };
    QAbstractItemView* view = CurrentListView();
    // The single-shot connection clears FEditableRow when the editor closes and then disconnects,
    // so connections do not pile up over repeated renames.
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this, details = view == ListViewDetails] {
                FListModel->FEditableRow = -1;
                if (details)   // the icon views' delegate has its own hook
                    ListViewEndLabelEdit();
            },
            Qt::SingleShotConnection);
    const QModelIndex index = FListModel->index(row, 0);
    view->scrollTo(index);
    view->edit(index);
    // The name without its extension is selected, ready to be typed over.
    if (auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index))) {
        // A folder gives -1 and a name starting with a dot gives 0; both select the whole name.
        // For "intro.swf" the first 5 characters, "intro", are selected.
        const int dot = entry->IsFolder ? -1 : int(entry->DisplayName.lastIndexOf(QLatin1Char('.')));
        editor->setSelection(0, dot > 0 ? dot : int(entry->DisplayName.size()));
        if (FViewMode == ModeThumbnails)
            new TThumbEditorPlace(view, index, editor);
    }
}

// An unchanged text or an invalid name changes nothing. After a rename the shell reports as Done,
// the first entry with the old path in FAllItems and the shown entry both take the new path, name
// and ids, and the row is repainted.
void TMoviscope_Main::ListViewEdited(int row, const QString& text)
{
    TShellItem* entry = ShownItem(row);
    if (!entry)
        return;
    if (text == entry->DisplayName)
        return;
    const QString oldPath = entry->Path;
    const TRenameTarget target = RenamedPath(oldPath, text, entry->IsFolder);
    if (!target.Error.isEmpty()) {
        FileOpDialogs().ShowError(QStringLiteral("Rename"), target.Error);
        return;
    }
    TFileOpResult result;
    {
        THourglass busy(true);
        result = ShellFileOperation({TFileOpKind::Rename, {oldPath}, target.Path});
    }
    // A refused rename leaves the entry as it was.
    if (result != TFileOpResult::Done)
        return;

    const QString id = target.FileName;
    const auto update = [&](TShellItem& e) {
        e.Path = target.Path;
        e.DisplayName = target.FileName;
        e.RelPIDL = TItemIdList::Of(id);
        // The full id keeps its parent and takes the new name as its last part.
        e.FullPIDL = e.FullPIDL.Parent().Child(id);
    };
    for (TShellItem& e : FListing.FAllItems)
        if (e.Path == oldPath) {
            update(e);
            break;
        }
    update(*entry);
    FEditing = false;
    const QModelIndex index = FListModel->index(row, 0);
    // NoUpdate moves the current index without changing the selection.
    ListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    FListModel->RowsChanged(row, row);
}

void TMoviscope_Main::CopyOrMoveToFolder(bool move)
{
    QStringList captions, paths;
    // Every selected entry adds a caption, but only entries that take part add a path. The prompt
    // can therefore name items that will not be copied or moved.
    for (int row : SelectedRows())
        if (const TShellItem* entry = ShownItem(row)) {
            captions << entry->DisplayName;
            if (TakesPart(*entry))
                paths << entry->Path;
        }
    if (paths.isEmpty())
        return;
    const TCopyMoveWords words = CopyMoveWords(move);
    const QString folder = BrowseForFolder(this, words.Caption, CopyMoveInstruction(move, captions), false, words.Button);
    // An empty result means the prompt was cancelled.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // The hourglass stays until the function returns.
    THourglass busy(true);
    ShellFileOperation({move ? TFileOpKind::Move : TFileOpKind::Copy, paths, folder});
}

namespace {

// Builds one range from the first cell to the last. An empty model gives an empty selection, which
// avoids asking for row -1.
QItemSelection AllRows(const QAbstractItemModel* model)
{
    QItemSelection all;
    const int rows = model->rowCount();
    if (rows > 0)
        all.select(model->index(0, 0), model->index(rows - 1, model->columnCount() - 1));
    return all;
}

}  // namespace

void TMoviscope_Main::SelectNone()
{
    ListView->selectionModel()->clearSelection();
}

void TMoviscope_Main::SelectAll()
{
    // Select adds every row to the selection. Toggle, in SelectInvert, flips each row instead.
    ListView->selectionModel()->select(AllRows(FListModel), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TMoviscope_Main::SelectInvert()
{
    ListView->selectionModel()->select(AllRows(FListModel), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}
