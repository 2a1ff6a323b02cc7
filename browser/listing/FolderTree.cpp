/*
 * A lazily read Qt item model of shell folders under the desktop. Each TNode keeps its item id
 * list, display name, file-system path and icon; ReadChildren asks the shell for a folder's
 * subfolders in shell order, and Merge fits that list into the node's existing children with the
 * matching insert, remove and change signals. Once a node is read, SyncWatches puts its path on
 * the file-system watcher. A change there queues RefreshPath, which reads every matching node
 * again through RefreshNode. NearestNode goes down from the desktop by id-list prefix, reading
 * each level as it passes.
 */
#include "browser/listing/FolderTree.h"

#include "platform/shell/MyComputerFolder.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcons.h"

#include <QSet>
#include <algorithm>
#include <QTimer>
#include <functional>

// FRoot is a hidden root whose one child is the desktop. IndexOf builds indexes from row, so row
// must always equal the node's position among its parent's children.
struct TFolderTreeModel::TNode {
    TNode* parent = nullptr;
    TItemIdList pidl;
    QString name;
    QString fsPath;       // empty for virtual folders
    // An index for TShellIcons; -1 means none.
    int icon = -1;
    int row = 0;          // position in parent->children, kept by Renumber
    // Set once a read has been tried, even a failed one; from then on fetchMore leaves the node
    // alone, and only RefreshNode reads it again.
    bool fetched = false;
    std::vector<std::unique_ptr<TNode>> children;

    void Renumber()
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->row = int(i);
    }
};

// id is the last item id relative to the parent, the value Merge compares with pidl.Last().
struct TFolderTreeModel::TChildInfo {
    QString id;
    QString name;
    QString fsPath;
    int icon = -1;
};

namespace {

// The parsing name of a file-system folder is its path; virtual folders have class
// ids there.
QString PathOfParsingName(const QString& parsing)
{
    // Only names starting with '/' count as paths; anything else gives an empty path, which
    // SyncWatches never watches.
    return parsing.startsWith(QLatin1Char('/')) ? parsing : QString();
}

}  // namespace

// The desktop node has an empty id list, so every deeper pidl extends it. FRoot is marked as read,
// so the view never fetches the hidden root.
TFolderTreeModel::TFolderTreeModel(QObject* parent) : QAbstractItemModel(parent), FRoot(std::make_unique<TNode>())
{
    auto desktop = std::make_unique<TNode>();
    desktop->parent = FRoot.get();
    const ShellFolderPtr root = DesktopFolder();
    desktop->name = DisplayNameOf(*root, TItemIdList(), false);
    // Where XDG puts the desktop at home, home is not spread over the desktop, so
    // there is nothing of the file system to watch for it.
    if (root->FileSystemPath() != HomePath())
        desktop->fsPath = root->FileSystemPath();
    desktop->icon = TShellIcons::Instance().DesktopIcon();
    FRoot->children.push_back(std::move(desktop));
    FRoot->fetched = true;

    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        // Several changes come in bursts; the tree is read again once they are in.
        QTimer::singleShot(0, this, [this, path] { RefreshPath(path); });
    });
}

TFolderTreeModel::~TFolderTreeModel() = default;

TFolderTreeModel::TNode* TFolderTreeModel::NodeOf(const QModelIndex& index) const
{
    // An invalid index stands for FRoot; a valid one carries its TNode in the internal pointer.
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : FRoot.get();
}

QModelIndex TFolderTreeModel::IndexOf(const TNode* node) const
{
    if (!node || node == FRoot.get())
        return QModelIndex();
    return createIndex(node->row, 0, const_cast<TNode*>(node));
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TNode* p = NodeOf(parent);
    // The model has one column; any other column, or a row out of range, gives an invalid index.
    if (column != 0 || row < 0 || size_t(row) >= p->children.size())
        return QModelIndex();
    return createIndex(row, 0, p->children[size_t(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    return IndexOf(NodeOf(child)->parent);
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt convention, only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(NodeOf(parent)->children.size());
}

int TFolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TNode* node = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->name;
    case Qt::DecorationRole:
        return TShellIcons::Instance().Icon(node->icon);
    default:
        return QVariant();
    }
}

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    const TNode* node = NodeOf(parent);
    // Until a folder is read it may have subfolders; reading each one to know would
    // cost a directory read per shown node.
    return !node->fetched || !node->children.empty();
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return !NodeOf(parent)->fetched;
}

// The folder is bound from the desktop by the node's full id list and only folders are kept, in
// the shell's own order. Merge depends on that order. A shell error clears the list and sets
// *failed, so a partial read is never merged.
std::vector<TFolderTreeModel::TChildInfo> TFolderTreeModel::ReadChildren(const TNode& node, bool* failed) const
{
    std::vector<TChildInfo> result;
    *failed = false;
    try {
        const ShellFolderPtr folder = DesktopFolder()->BindToObject(node.pidl);
        std::vector<TEnumItem> items = folder->EnumObjects(SHCONTF_FOLDERS);
        std::sort(items.begin(), items.end(), [&](const TEnumItem& a, const TEnumItem& b) {
            return folder->CompareChildren(a.id, true, b.id, true) < 0;
        });
        for (const TEnumItem& item : items) {
            if (!item.isFolder)
                continue;
            TChildInfo info;
            info.id = item.id;
            info.name = folder->ChildDisplayName(item.id, SHGDN_NORMAL);
            info.fsPath = PathOfParsingName(folder->ChildDisplayName(item.id, SHGDN_FORPARSING));
            info.icon = folder->ChildIconIndex(item.id, true, false);
            result.push_back(std::move(info));
        }
    } catch (const TShellError&) {
        *failed = true;
        result.clear();
    }
    return result;
}

void TFolderTreeModel::fetchMore(const QModelIndex& parent)
{
    TNode* node = NodeOf(parent);
    if (node->fetched)
        return;
    bool failed = false;
    std::vector<TChildInfo> fresh = ReadChildren(*node, &failed);
    // The node is marked as read before merging, even on failure, so the view does not keep
    // fetching a folder that cannot be read. For a folder below the desktop, a failure makes the
    // parent be read again later; the desktop's parent is the hidden root and is never read.
    node->fetched = true;
    Merge(node, std::move(fresh));
    SyncWatches();
    if (failed && node->parent && node->parent != FRoot.get()) {
        // The folder went away: its parent is read again so that the node goes too.
        QTimer::singleShot(0, this, [this, p = QPersistentModelIndex(IndexOf(node->parent))] {
            if (p.isValid())
                RefreshNode(p);
        });
    }
}

// The child's id list is the parent's plus the new id. The name and path are moved out of info,
// which is spent after this call.
std::unique_ptr<TFolderTreeModel::TNode> TFolderTreeModel::MakeNode(TNode* parent, TChildInfo& info)
{
    auto child = std::make_unique<TNode>();
    child->parent = parent;
    child->pidl = parent->pidl.Child(info.id);
    child->name = std::move(info.name);
    child->fsPath = std::move(info.fsPath);
    child->icon = info.icon;
    return child;
}

// Two passes. Stale children are removed first, from the back, so the rows not yet visited keep
// their numbers. New entries are then inserted where they differ from the kept ones. Children [A,
// C] with fresh [A, B, C]: j=0 keeps A, j=1 inserts B before C, j=2 keeps C.
void TFolderTreeModel::Merge(TNode* node, std::vector<TChildInfo> fresh)
{
    const QModelIndex parentIndex = IndexOf(node);
    if (node->children.empty()) {
        // The first read: all at once, a big folder would take long row by row.
        if (fresh.empty())
            return;
        beginInsertRows(parentIndex, 0, int(fresh.size()) - 1);
        for (TChildInfo& info : fresh)
            node->children.push_back(MakeNode(node, info));
        node->Renumber();
        endInsertRows();
        return;
    }

    QSet<QString> freshIds;
    for (const TChildInfo& info : fresh)
        freshIds.insert(info.id);
    for (int row = int(node->children.size()) - 1; row >= 0; --row) {
        if (freshIds.contains(node->children[size_t(row)]->pidl.Last()))
            continue;
        beginRemoveRows(parentIndex, row, row);
        node->children.erase(node->children.begin() + row);
        node->Renumber();
        endRemoveRows();
    }

    // The nodes kept are in the same order as the fresh list, so one pass puts the
    // new ones between them.
    for (size_t j = 0; j < fresh.size(); ++j) {
        TChildInfo& info = fresh[j];
        if (j < node->children.size() && node->children[j]->pidl.Last() == info.id) {
            TNode& kept = *node->children[j];
            // Only the name and icon of a kept node are updated; its path and id list stay.
            if (kept.name != info.name || kept.icon != info.icon) {
                kept.name = info.name;
                kept.icon = info.icon;
                const QModelIndex at = index(int(j), 0, parentIndex);
                emit dataChanged(at, at);
            }
            continue;
        }
        beginInsertRows(parentIndex, int(j), int(j));
        node->children.insert(node->children.begin() + long(j), MakeNode(node, info));
        node->Renumber();
        endInsertRows();
    }
    // Left over only when the shell changed its order: the stale copies go.
    if (node->children.size() > fresh.size()) {
        beginRemoveRows(parentIndex, int(fresh.size()), int(node->children.size()) - 1);
        node->children.resize(fresh.size());
        endRemoveRows();
    }
}

void TFolderTreeModel::RefreshNode(const QModelIndex& index)
{
    TNode* node = NodeOf(index);
    // An unread node is skipped; it gets its first read when it is expanded.
    if (node == FRoot.get() || !node->fetched)
        return;
    bool failed = false;
    std::vector<TChildInfo> fresh = ReadChildren(*node, &failed);
    Merge(node, std::move(fresh));
    SyncWatches();
    // Unlike fetchMore, this also checks the desktop, whose parent is the hidden root.
    if (failed && node->parent != FRoot.get()) {
        // Read again later, not now: the caller may still hold this node's index.
        QTimer::singleShot(0, this, [this, p = QPersistentModelIndex(IndexOf(node->parent))] {
            if (p.isValid())
                RefreshNode(p);
        });
    }
}

void TFolderTreeModel::RefreshPath(const QString& path)
{
    std::vector<QPersistentModelIndex> hits;
    // The indexes are collected first and refreshed afterwards, because RefreshNode changes the
    // children that the walk goes through. Each read node with that path is refreshed.
    const std::function<void(TNode*)> walk = [&](TNode* node) {
        if (node != FRoot.get() && node->fetched && node->fsPath == path)
            hits.emplace_back(IndexOf(node));
        for (const auto& child : node->children)
            walk(child.get());
    };
    walk(FRoot.get());
    for (const QPersistentModelIndex& hit : hits)
        if (hit.isValid())
            RefreshNode(hit);
}

QStringList TFolderTreeModel::WatchedPaths() const
{
    return FWatcher.directories();
}

void TFolderTreeModel::SyncWatches()
{
    QSet<QString> wanted;
    // The watch set is the path of every read node that has one. Only the difference from the
    // current watches is removed or added, so folders watched already stay watched.
    const std::function<void(const TNode*)> walk = [&](const TNode* node) {
        if (node != FRoot.get() && node->fetched && !node->fsPath.isEmpty())
            wanted.insert(node->fsPath);
        for (const auto& child : node->children)
            walk(child.get());
    };
    walk(FRoot.get());
    const QStringList watched = FWatcher.directories();
    QStringList drop;
    for (const QString& path : watched)
        if (!wanted.contains(path))
            drop << path;
    if (!drop.isEmpty())
        FWatcher.removePaths(drop);
    QStringList add;
    for (const QString& path : wanted)
        if (!watched.contains(path))
            add << path;
    // Folders that cannot be watched (gone, no permission) are simply not refreshed.
    if (!add.isEmpty())
        FWatcher.addPaths(add);
}

QModelIndex TFolderTreeModel::DesktopIndex() const
{
    // The desktop is always row 0 under the hidden root.
    return index(0, 0);
}

TItemIdList TFolderTreeModel::IdListOf(const QModelIndex& index) const
{
    return index.isValid() ? NodeOf(index)->pidl : TItemIdList();
}

QString TFolderTreeModel::FileSystemPathOf(const QModelIndex& index) const
{
    return index.isValid() ? NodeOf(index)->fsPath : QString();
}

// The first child whose display name matches exactly is returned; only children read so far are
// searched.
QModelIndex TFolderTreeModel::FindChild(const QModelIndex& parent, const QString& name) const
{
    const TNode* p = NodeOf(parent);
    for (size_t i = 0; i < p->children.size(); ++i)
        if (p->children[i]->name == name)
            return createIndex(int(i), 0, p->children[i].get());
    return QModelIndex();
}

// From the desktop, each step reads the node if needed and goes to the child whose id list is a
// prefix of pidl. The walk stops when pidl's length is reached or no child leads on, and it
// returns the deepest node found, so it may read folders on the way.
QModelIndex TFolderTreeModel::NearestNode(const TItemIdList& pidl)
{
    const auto leadsTo = [&pidl](const TItemIdList& step) {
        // A step leads to the target when it is no longer than the target and its ids equal the
        // target's first ids.
        return step.Count() <= pidl.Count() && std::equal(step.ids.begin(), step.ids.end(), pidl.ids.begin());
    };
    QModelIndex node = DesktopIndex();
    while (NodeOf(node)->pidl.Count() < pidl.Count()) {
        if (canFetchMore(node))
            fetchMore(node);
        QModelIndex next;
        const TNode* n = NodeOf(node);
        for (const auto& child : n->children)
            if (child->pidl.Count() > n->pidl.Count() && leadsTo(child->pidl)) {
                next = IndexOf(child.get());
                break;
            }
        if (!next.isValid())
            break;
        node = next;
    }
    return node;
}
