// The main window's library pages: Favorites (TreeView3), Categories (TreeView2) and the
// download History (TreeView1). The tables are read and written by TFavorites, TCategories
// and THistory; this file builds the trees and wires buttons, clicks and drops to them.
#include "browser/MainFrm.h"

#include "browser/listing/FolderTree.h"
#include "browser/options/Settings.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/SystemBeep.h"
#include "platform/vcl/ErrorReport.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace {

// Images of FCImages.
enum { ImgCategory = 0, ImgFavoritesRoot = 1, ImgMovie = 2, ImgFolder = 3 };
// Images of DndImages.
enum { ImgDay = 1, ImgHost = 2, ImgHostSelected = 3, ImgPage = 4 };

// Takes the named icon from the desktop theme, or the resource icon when the theme has none by
// that name.
QIcon ThemeIcon(const char* theme, const char* fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(theme), QIcon(QString::fromLatin1(fallback)));
}

// The hook is a child of the watched object, so the watched object deletes it and callers need not
// keep the pointer. Returning true from the function stops the event there; false lets the view
// handle it as usual.
class TLibraryEventHook : public QObject {
public:
    using TFn = std::function<bool(QEvent*)>;
    TLibraryEventHook(QObject* watched, TFn fn) : QObject(watched), FFn(std::move(fn)) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return FFn(event); }

private:
    TFn FFn;
};

// Key starts equal to the label; history pages overwrite it with their file path after the node is
// made.
std::unique_ptr<TLibraryNode> MakeNode(const QString& text, int image, bool isFile = false, bool editable = false)
{
    auto node = std::make_unique<TLibraryNode>();
    node->Text = text;
    node->Key = text;
    node->Image = image;
    node->IsFile = isFile;
    node->Editable = editable;
    return node;
}

// The editable trees open an editor on a click on the selected row or on the edit key; the history
// tree never edits.
void SetupLibraryTree(QTreeView* tree, TLibraryTreeModel* model, bool editable)
{
    tree->setModel(model);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setIconSize(QSize(18, 18));
    tree->setEditTriggers(editable ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
}

}  // namespace

// The order of each icon list must follow the enums above: FCImages[3] is the folder icon for
// ImgFolder. DndImages[0] has no enum name. The favorites model gets a bare "My Favorites" root
// here, so the page shows it before LoadFavorites replaces the whole tree.
void TMoviscope_Main::SetupLibraryPages()
{
    FCImages = {ThemeIcon("x-office-address-book", ":/icons/categories-18.png"),
                QIcon(QStringLiteral(":/icons/favorites-18.png")), QIcon(QStringLiteral(":/icons/movie-16.png")),
                ThemeIcon("folder", ":/icons/folder-open-18.png")};
    DndImages = {QIcon(QStringLiteral(":/icons/download-18.png")), ThemeIcon("x-office-calendar", ":/icons/history-18.png"),
                 ThemeIcon("network-server", ":/icons/folders-18.png"),
                 ThemeIcon("network-workgroup", ":/icons/folder-open-18.png"),
                 ThemeIcon("text-html", ":/icons/download-18.png")};

    FFavTree = new TLibraryTreeModel(this);
    FFavTree->setObjectName(QStringLiteral("FavoritesModel"));
    FFavTree->SetImages(FCImages);
    SetupLibraryTree(TreeView3, FFavTree, true);
    TreeView3->setIndentation(21);
    FCatTree = new TLibraryTreeModel(this);
    FCatTree->setObjectName(QStringLiteral("CategoriesModel"));
    FCatTree->SetImages(FCImages);
    // The model asks for a category's members through this callback and CategoryMembers reads them
    // from the table.
    FCatTree->OnFetch = [this](const TLibraryNode& category) { return CategoryMembers(category); };
    SetupLibraryTree(TreeView2, FCatTree, true);
    // The returned flag tells the model whether to take the edited text. When TreeView2Edited
    // fails, RunReported handles the error and taken stays false, so the edit is dropped.
    FCatTree->OnEdited = [this](const QModelIndex& node, const QString& text) {
        bool taken = false;
        RunReported([&] { taken = TreeView2Edited(node, text); });
        return taken;
    };
    FHistTree = new TLibraryTreeModel(this);
    FHistTree->setObjectName(QStringLiteral("HistoryModel"));
    FHistTree->SetImages(DndImages);
    SetupLibraryTree(TreeView1, FHistTree, false);
    FFavTree->Reset(std::make_unique<TLibraryNode>());
    FFavTree->AddNode(QModelIndex(), MakeNode(QStringLiteral("My Favorites"), ImgFavoritesRoot, false, true));

    for (QToolButton* b : {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6, SpeedButton7,
                           SpeedButton8, SpeedButton9})
        b->setEnabled(true);
    // Each button handler runs wrapped by Reported, in the same way that the tree handlers below
    // run inside RunReported.
    connect(SpeedButton2, &QToolButton::clicked, this, Reported([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, Reported([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, Reported([this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, Reported([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, Reported([this] { SpeedButton6Click(); }));
    connect(SpeedButton7, &QToolButton::clicked, this, Reported([this] { SpeedButton7Click(); }));
    connect(SpeedButton8, &QToolButton::clicked, this, Reported([this] { SpeedButton8Click(); }));
    connect(SpeedButton9, &QToolButton::clicked, this, Reported([this] { SpeedButton9Click(); }));

    connect(TreeView3, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& node) { RunReported([&] { TreeView3Click(node); }); });
    connect(TreeView2, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& node) { RunReported([&] { TreeView2Click(node); }); });
    connect(TreeView2, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& node) { RunReported([&] { TreeView2DblClick(node); }); });
    // Categories and history groups have no buttons: they open when selected.
    for (QTreeView* tree : {TreeView2, TreeView1}) {
        // Branch arrows are hidden in these trees, so a row opens when it becomes current instead.
        tree->setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
        connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree,
                [tree](const QModelIndex& current) {
                    if (current.isValid())
                        tree->expand(current);
                });
    }

    // Drops from the folder list only; what is dropped is the list's selection.
    for (QTreeView* tree : {TreeView3, TreeView2}) {
        tree->setAcceptDrops(true);
        tree->viewport()->setAcceptDrops(true);
        // DragEnter must be accepted, or the view never gets DragMove and Drop. Returning true
        // keeps the view's own drag handling out, so only list drops are taken. CopyAction leaves
        // the dragged items in the list.
        new TLibraryEventHook(tree->viewport(), [this, tree](QEvent* event) {
            switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* e = static_cast<QDropEvent*>(event);
                if (IsListDragSource(e->source())) {
                    e->setDropAction(Qt::CopyAction);
                    e->accept();
                } else {
                    e->ignore();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                if (!IsListDragSource(e->source())) {
                    e->ignore();
                    return true;
                }
                e->setDropAction(Qt::CopyAction);
                e->accept();
                // Favorites drops always go under the root node, whatever the point; category
                // drops use the point to pick the category.
                const QPoint at = e->position().toPoint();
                RunReported([&] {
                    if (tree == TreeView3)
                        AddSelectedToFavorites();
                    else
                        TreeView2DragDrop(at);
                });
                return true;
            }
            default:
                return false;
            }
        });
    }

    // A press on a page opens its folder; any button but the left one leaves the selection
    // where it was and opens the selected page.
    new TLibraryEventHook(TreeView1->viewport(), [this](QEvent* event) {
        // Presses off a row, and left presses, go on to the view. Other buttons are consumed here,
        // so the selection does not move, and TreeView1MouseDown acts on the row already selected.
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        if (!TreeView1->indexAt(e->position().toPoint()).isValid())
            return false;
        if (e->button() == Qt::LeftButton)
            return false;   // pressed follows, once the node is selected
        RunReported([this, button = e->button()] { TreeView1MouseDown(button); });
        return true;
    });
    // A left press reaches this signal after the view has selected the pressed row.
    connect(TreeView1, &QAbstractItemView::pressed, this, Reported([this] { TreeView1MouseDown(Qt::LeftButton); }));
}

bool TMoviscope_Main::IsListDragSource(QObject* source) const
{
    // Only the two folder-list views count as drag sources; drags from anywhere else, or with no
    // source widget, are refused.
    return source && (source == ListView || source == ListViewDetails);
}

// Empties the in-memory lists of the three tables.
void TMoviscope_Main::ReleaseLibraryLists()
{
    FHistory.Clear();
    FCategories.Clear();
    FFavorites.Clear();
}

// selectedIndexes gives one index per selected cell. Keeping column 0, then sorting and removing
// repeats, yields each row once in ascending order: cells (2,0), (0,0) and (2,1) give {0, 2}.
std::vector<int> TMoviscope_Main::SelectedListRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : ListView->selectionModel()->selectedIndexes())
        if (index.column() == 0)
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The placeholder movie is loaded first, so setting the path always changes the movie, even when
// the same file is already loaded. The button reads "&Pause" because playback starts.
void TMoviscope_Main::PlayLibraryMovie(const QString& path)
{
    Action(QStringLiteral("PlayPause1"))->setText(QStringLiteral("&Pause"));
    Flash1->setMovie(MoviePlaceholder);
    Flash1->setScaleMode(0);
    Flash1->setMovie(path);   // loading starts playback
}

// ---- Favorites

void TMoviscope_Main::LoadFavorites()
{
    // The table rows are read into FFavItems and the tree is then rebuilt under a single "My
    // Favorites" node. An Att of 1 marks a folder; every other value is shown as a movie.
    FFavorites.LoadFavorites(FDatabases.ADOQuery2);
    auto root = std::make_unique<TLibraryNode>();
    TLibraryNode* favorites = root->Add(MakeNode(QStringLiteral("My Favorites"), ImgFavoritesRoot, false, true));
    favorites->Children.reserve(FFavorites.FFavItems.size());
    for (const TFavITem& item : FFavorites.FFavItems)
        favorites->Add(MakeNode(item.FileName, item.Att == 1 ? ImgFolder : ImgMovie, true, true));
    FFavTree->Reset(std::move(root));
    TreeView3->expand(FFavTree->index(0, 0));
}

// Row 0 of the model is the "My Favorites" node; a new favorite is added under it and then stored
// in the table.
void TMoviscope_Main::AddFavorite(const QString& path, bool isFolder)
{
    // The node comes first: a path that is a favorite already shows twice until the next start.
    const QModelIndex root = FFavTree->index(0, 0);
    FFavTree->AddNode(root, MakeNode(path, isFolder ? ImgFolder : ImgMovie, true, true));
    TreeView3->expand(root);
    TFavorites::AddFavorite(FDatabases.ADOQuery2, path, isFolder);
}

void TMoviscope_Main::AddSelectedToFavorites()
{
    for (int row : SelectedListRows()) {
        // Rows with no shown item are skipped.
        const TShellItem* e = ShownItem(row);
        if (e)
            AddFavorite(e->Path, e->IsFolder);
    }
}

void TMoviscope_Main::SpeedButton8Click()
{
    AddSelectedToFavorites();
}

void TMoviscope_Main::SpeedButton2Click()
{
    const QModelIndex folder = ShellTreeView1->currentIndex();
    // The favorite takes the folder's file-system path as given by the folder tree.
    AddFavorite(folder.isValid() ? FFolderTree->FileSystemPathOf(folder) : QString(), true);
}

void TMoviscope_Main::SpeedButton9Click()
{
    const QModelIndex node = TreeView3->currentIndex();
    const TLibraryNode* n = FFavTree->NodeOf(node);
    // Level 0 is the "My Favorites" root, which cannot be removed. The key is copied before
    // RemoveNode, since removing the node frees it.
    if (!n || n->Level() == 0)
        return;
    const QString fileName = n->Key;
    FFavTree->RemoveNode(node);
    TFavorites::DeleteFavorite(FDatabases.ADOQuery2, fileName);
}

void TMoviscope_Main::TreeView3Click(const QModelIndex& index)
{
    const TLibraryNode* n = FFavTree->NodeOf(index);
    // Only folder and movie nodes act on a click; the root node has its own image and is passed
    // over.
    if (!n || (n->Image != ImgFolder && n->Image != ImgMovie))
        return;
    // A favorite whose file has gone shows greyed with the reason; clicking it does nothing.
    if (!MissingReason(*n).isEmpty()) {
        SystemBeep();
        return;
    }
    if (n->Image == ImgFolder)
        BrowseToPath(n->Key);
    else
        PlayLibraryMovie(n->Key);
}

// ---- Categories

void TMoviscope_Main::LoadCategories()
{
    // Each category node is marked ChildrenPending, so its members are read through OnFetch only
    // when needed.
    FCategories.LoadCategories(FDatabases.ADOQuery2);
    auto root = std::make_unique<TLibraryNode>();
    for (const TCatNmItem& name : FCategories.FCatNames)
        root->Add(MakeNode(name.CatName, ImgCategory, false, true))->ChildrenPending = true;
    FCatTree->Reset(std::move(root));
    if (FCatTree->rowCount() > 0) {
        // Read now: the page may not be shown yet, and a hidden tree opens nothing.
        FCatTree->FetchChildren(FCatTree->index(0, 0));
        TreeView2->expand(FCatTree->index(0, 0));
    }
}

std::vector<std::unique_ptr<TLibraryNode>> TMoviscope_Main::CategoryMembers(const TLibraryNode& category)
{
    std::vector<std::unique_ptr<TLibraryNode>> members;
    // If the read fails, the error is reported here and the members read so far are returned, so
    // the model never gets the error.
    RunReported([&] {
        for (const QString& file : FCategories.LoadMembers(FDatabases.ADOQuery2, category.Key))
            members.push_back(MakeNode(file, ImgMovie, true, true));
    });
    return members;
}

void TMoviscope_Main::SpeedButton5Click()
{
    // The node is shown before it is stored and starts with no icon (-1). The icon is changed
    // directly on the node, so dataChanged must be emitted for the view to repaint it. The editor
    // then opens so that the new name can be typed.
    const QString name = FCategories.NextCategoryName();
    auto node = MakeNode(name, -1, false, true);
    const QModelIndex added = FCatTree->AddNode(QModelIndex(), std::move(node));
    // A name stored by an earlier run keeps its bare node; nothing is written.
    if (!TCategories::AddCategory(FDatabases.ADOQuery2, name))
        return;
    FCatTree->NodeOf(added)->Image = ImgCategory;
    emit FCatTree->dataChanged(added, added);
    TreeView2->setCurrentIndex(added);
    TreeView2->edit(added);
}

void TMoviscope_Main::SpeedButton6Click()
{
    // A top-level node is a category and removing it deletes the category. Below that, the node is
    // a member, whose parent's key names the category. Both keys are copied before the node is
    // freed.
    const QModelIndex node = TreeView2->currentIndex();
    const TLibraryNode* n = FCatTree->NodeOf(node);
    if (!n)
        return;
    if (n->Level() == 0) {
        const QString name = n->Key;
        FCatTree->RemoveNode(node);
        TCategories::DeleteCategory(FDatabases.ADOQuery2, name);
    } else {
        const QString category = n->Parent->Key;
        const QString fileName = n->Key;
        FCatTree->RemoveNode(node);
        TCategories::DeleteMember(FDatabases.ADOQuery2, category, fileName);
    }
}

void TMoviscope_Main::SpeedButton7Click()
{
    const QModelIndex node = TreeView2->currentIndex();
    const TLibraryNode* n = FCatTree->NodeOf(node);
    // Only categories are renamed from the button.
    if (n && n->Level() == 0)
        TreeView2->edit(node);
}

// For a category, the new name is first checked against the shown top-level nodes and then against
// the table. When the name is free, the table and the node are renamed together. Otherwise false
// is returned, so the node keeps its old name, and MergeCategories runs later. Renaming "Games" to
// "Demos" while "Demos" exists returns false and then asks whether to join them.
bool TMoviscope_Main::TreeView2Edited(const QModelIndex& index, const QString& text)
{
    TLibraryNode* n = FCatTree->NodeOf(index);
    if (!n)
        return false;
    if (n->Level() > 0) {
        // A member's label only: its file stays the key.
        FCatTree->SetText(index, text, n->Key);
        return true;
    }
    const QString old = n->Key;
    if (text == old || text.isEmpty())
        return false;   // an empty name could not be told apart from no name
    QModelIndex other;
    for (int row = 0; row < FCatTree->rowCount(); ++row) {
        const QModelIndex candidate = FCatTree->index(row, 0);
        if (candidate != index && FCatTree->NodeOf(candidate)->Key == text) {
            other = candidate;
            break;
        }
    }
    if (!other.isValid() && !TCategories::CategoryExists(FDatabases.ADOQuery2, text)) {
        TCategories::RenameCategory(FDatabases.ADOQuery2, old, text);
        FCatTree->SetText(index, text, text);
        TreeView2->setCurrentIndex(index);
        return true;
    }
    // Onto an existing name: the two would become one. Ask once the editor has closed (a
    // message box under the open editor would take its focus and commit it again).
    QTimer::singleShot(0, this, [this, node = QPersistentModelIndex(index), old, text] {
        RunReported([&] { MergeCategories(node, old, text); });
    });
    return false;
}

void TMoviscope_Main::MergeCategories(const QPersistentModelIndex& node, const QString& old, const QString& name)
{
    // FConfirmMerge, when set, answers in place of the dialog. The dialog's default answer is No.
    const bool join = FConfirmMerge ? FConfirmMerge(old, name)
                                    : QMessageBox::question(this, QStringLiteral("Rename Category"),
                                                            QStringLiteral("A category named \"%1\" already exists.\n"
                                                                           "Put the movies of \"%2\" into it?")
                                                                .arg(name, old),
                                                            QMessageBox::Yes | QMessageBox::No,
                                                            QMessageBox::No) == QMessageBox::Yes;
    if (!join || !node.isValid())
        return;   // both stay as they were
    TLibraryNode* renamed = FCatTree->NodeOf(node);
    // While the question was open the node may have been removed or renamed, so it must still
    // carry the old name.
    if (!renamed || renamed->Key != old)
        return;
    QModelIndex target;
    for (int row = 0; row < FCatTree->rowCount(); ++row) {
        const QModelIndex candidate = FCatTree->index(row, 0);
        if (candidate != QModelIndex(node) && FCatTree->NodeOf(candidate)->Key == name) {
            target = candidate;
            break;
        }
    }
    // Members are read before the tables change, so neither node reads the joined rows.
    FCatTree->FetchChildren(node);
    if (target.isValid())
        FCatTree->FetchChildren(target);
    TCategories::RenameCategory(FDatabases.ADOQuery2, old, name);
    if (!target.isValid()) {
        // Stored by an earlier run but not shown in this one: the node takes the name.
        FCatTree->SetText(node, name, name);
        TreeView2->setCurrentIndex(node);
        return;
    }
    // The members move to the other node, each file once, as in the tables.
    std::vector<QString> files;
    // The keys are copied now because RemoveNode frees the renamed node and its children.
    for (const auto& child : renamed->Children)
        files.push_back(child->Key);
    const QPersistentModelIndex into(target);   // its row moves when the renamed node goes
    FCatTree->RemoveNode(node);
    // A file already under the target is not added again. If the target holds a.swf and the
    // renamed node held a.swf and b.swf, only b.swf is added.
    for (const QString& file : files) {
        bool there = false;
        for (const auto& child : FCatTree->NodeOf(into)->Children)
            there = there || child->Key == file;
        if (!there)
            FCatTree->AddNode(into, MakeNode(file, ImgMovie, true, true));
    }
    TreeView2->setCurrentIndex(into);
}

void TMoviscope_Main::TreeView2DragDrop(const QPoint& at)
{
    // A drop on a member goes to that member's category; a drop on empty space does nothing. The
    // category is read first: a read after AddMember would also return the new rows, and AddNode
    // would then show them twice. Only files that pass IsSwfName are added, and folders never are.
    QModelIndex target = TreeView2->indexAt(at);
    TLibraryNode* n = FCatTree->NodeOf(target);
    if (!n)
        return;
    if (n->Level() > 0) {
        target = target.parent();
        n = n->Parent;
    }
    const QString category = n->Key;
    FCatTree->FetchChildren(target);   // read before this drop adds to the table
    for (int row : SelectedListRows()) {
        const TShellItem* e = ShownItem(row);
        if (!e || e->IsFolder || !IsSwfName(e->Path))
            continue;
        const QString path = e->Path;
        FCatTree->AddNode(target, MakeNode(path, ImgMovie, true, true));
        TreeView2->expand(target);
        TCategories::AddMember(FDatabases.ADOQuery2, category, path);
    }
}

void TMoviscope_Main::TreeView2Click(const QModelIndex& index)
{
    const TLibraryNode* n = FCatTree->NodeOf(index);
    // Only members (level 1) play; a click on a category does nothing here.
    if (!n || n->Level() != 1)
        return;
    if (!MissingReason(*n).isEmpty()) {
        SystemBeep();
        return;
    }
    PlayLibraryMovie(n->Key);
}

void TMoviscope_Main::TreeView2DblClick(const QModelIndex& index)
{
    const TLibraryNode* n = FCatTree->NodeOf(index);
    // A double click hands the file to the system's default handler.
    if (!n || n->Level() != 1 || !MissingReason(*n).isEmpty())
        return;
    ShellExecuteOpen(n->Key);
}

// ---- History

void TMoviscope_Main::ShowHistory()
{
    // Updates stay off while the tree is rebuilt; TResume turns them back on however the function
    // ends, including on an error. By date, the tree is day, host, page; by host it is host, page.
    // A host reads "SiteName (Host)", and a page keys on its Flash file.
    TreeView1->setUpdatesEnabled(false);
    struct TResume {
        QTreeView* tree;
        ~TResume() { tree->setUpdatesEnabled(true); }
    } resume{TreeView1};

    FHistory.LoadHistory(FDatabases.ADOQuery2, Settings.KeepDays);
    auto root = std::make_unique<TLibraryNode>();
    for (const THistory::TGroup& group : FHistory.Groups()) {
        TLibraryNode* parent = root.get();
        if (FHistory.FHistoryView == THistory::ByDate)
            parent = root->Add(MakeNode(group.Text, ImgDay));
        for (const THistory::THostGroup& host : group.Hosts) {
            TLibraryNode* h = parent->Add(MakeNode(host.Host.SiteName + QStringLiteral(" (") + host.Host.Host + QStringLiteral(")"), ImgHost));
            h->SelectedImage = ImgHostSelected;
            h->Data = QVariant::fromValue(host.Host);
            h->ToolTip = host.Host.Host;
            for (const TPageItem& page : host.Pages) {
                TLibraryNode* p = h->Add(MakeNode(page.Title, ImgPage));
                p->Key = page.FlashPath;
                p->Data = QVariant::fromValue(page);
                p->ToolTip = page.Url;
            }
        }
    }
    FHistTree->Reset(std::move(root));
}

void TMoviscope_Main::SpeedButton3Click()
{
    FHistory.FHistoryView = THistory::ByHost;
    ShowHistory();
}

void TMoviscope_Main::SpeedButton4Click()
{
    FHistory.FHistoryView = THistory::ByDate;
    ShowHistory();
}

void TMoviscope_Main::TreeView1MouseDown(Qt::MouseButton)
{
    const QModelIndex selected = TreeView1->currentIndex();
    const TLibraryNode* n = FHistTree->NodeOf(selected);
    // Pages are at level 1 when grouped by host and at level 2 when grouped by date. The check
    // therefore holds only while ByHost is 0 and ByDate is 1. The button argument is not used.
    if (!n || !TreeView1->selectionModel()->isSelected(selected) || n->Level() != FHistory.FHistoryView + 1)
        return;
    BrowseToPath(n->Data.value<TPageItem>().FlashPath);
}
