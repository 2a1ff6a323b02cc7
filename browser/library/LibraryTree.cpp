/*
 * Serves a tree of TLibraryNode to Qt views. Each node owns its children through unique_ptr and
 * points to its parent. A model index carries its node's address, so NodeOf turns an index back
 * into a node, while IndexOf finds a node's row by searching its parent's children. An invisible
 * root holds the top-level nodes. Pending children are read through OnFetch, either when a view
 * calls fetchMore or when FetchChildren is called. AddNode, RemoveNode and Reset wrap each change
 * in Qt's begin and end notifications so views stay in step.
 */
#include "browser/library/LibraryTree.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

TLibraryNode* TLibraryNode::Add(std::unique_ptr<TLibraryNode> child)
{
    // The parent link is what parent() and IndexOf climb.
    child->Parent = this;
    Children.push_back(std::move(child));
    return Children.back().get();
}

int TLibraryNode::Level() const
{
    // Starts at -1 because the invisible root is counted too: a top-level node's only ancestor is
    // the root, giving 0. A node outside any tree gives -1.
    int level = -1;
    for (const TLibraryNode* n = Parent; n; n = n->Parent)
        ++level;
    return level;
}

QString MissingReason(const TLibraryNode& node)
{
    // Only nodes marked as files can be missing.
    if (!node.IsFile)
        return QString();
    if (node.Key.isEmpty())
        return QStringLiteral("This favorite has no file path.");
    // Asked only for the rows being painted or clicked, so the check stays cheap.
    const QFileInfo file(node.Key);
    // QFileInfo::exists holds for folders as well, so a folder favorite passes.
    if (!file.exists())
        return QStringLiteral("Missing: %1 no longer exists.").arg(node.Key);
    return QString();
}

TLibraryTreeModel::TLibraryTreeModel(QObject* parent)
    : QAbstractItemModel(parent), FRoot(std::make_unique<TLibraryNode>())
{
}

TLibraryTreeModel::~TLibraryTreeModel() = default;

TLibraryNode* TLibraryTreeModel::NodeOf(const QModelIndex& index) const
{
    // Indexes of another model are rejected, so their internal pointers are never cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TLibraryNode*>(index.internalPointer());
}

QModelIndex TLibraryTreeModel::IndexOf(const TLibraryNode* node) const
{
    // The root and nodes without a parent map to the invalid index, which Qt uses for the root.
    if (!node || node == FRoot.get() || !node->Parent)
        return QModelIndex();
    const auto& siblings = node->Parent->Children;
    // The row is the node's position among its siblings, found by a linear search.
    for (size_t row = 0; row < siblings.size(); ++row)
        if (siblings[row].get() == node)
            return createIndex(int(row), 0, const_cast<TLibraryNode*>(node));
    return QModelIndex();
}

QModelIndex TLibraryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TLibraryNode* p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    // Only column 0 exists, and rows outside the children give no index.
    if (!p || column != 0 || row < 0 || row >= int(p->Children.size()))
        return QModelIndex();
    return createIndex(row, 0, p->Children[size_t(row)].get());
}

QModelIndex TLibraryTreeModel::parent(const QModelIndex& child) const
{
    const TLibraryNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TLibraryTreeModel::rowCount(const QModelIndex& parent) const
{
    // Qt's convention: only items in column 0 have children.
    if (parent.column() > 0)
        return 0;
    const TLibraryNode* p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    return p ? int(p->Children.size()) : 0;
}

int TLibraryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TLibraryTreeModel::data(const QModelIndex& index, int role) const
{
    const TLibraryNode* node = NodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text;
    case Qt::DecorationRole: {
        // An Image outside the image list gives no icon.
        if (node->Image < 0 || node->Image >= int(FImages.size()))
            return QVariant();
        QIcon icon = FImages[size_t(node->Image)];
        const int selected = node->SelectedImage;
        // The selected image's pixmaps are added in Selected mode for each of its sizes, so a
        // selected row draws that picture instead.
        if (selected >= 0 && selected != node->Image && selected < int(FImages.size())) {
            for (const QSize& size : FImages[size_t(selected)].availableSizes())
                icon.addPixmap(FImages[size_t(selected)].pixmap(size), QIcon::Selected);
        }
        return icon;
    }
    case Qt::ForegroundRole:
        // A missing file greys the row with the application palette's disabled text colour.
        if (!MissingReason(*node).isEmpty())
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return QVariant();
    case Qt::ToolTipRole: {
        const QString missing = MissingReason(*node);
        // The missing reason takes the place of the node's own tool tip; with neither, there is no
        // tip.
        return missing.isEmpty() ? (node->ToolTip.isEmpty() ? QVariant() : QVariant(node->ToolTip)) : QVariant(missing);
    }
    default:
        return QVariant();
    }
}

bool TLibraryTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TLibraryNode* node = NodeOf(index);
    if (!node || role != Qt::EditRole || !node->Editable)
        return false;
    const QString text = value.toString();
    // With a handler, its answer is returned and the node is left for the handler to change.
    if (OnEdited)
        return OnEdited(index, text);
    // Without a handler the label changes and Key is kept.
    SetText(index, text, node->Key);
    return true;
}

Qt::ItemFlags TLibraryTreeModel::flags(const QModelIndex& index) const
{
    const TLibraryNode* node = NodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->Editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TLibraryTreeModel::hasChildren(const QModelIndex& parent) const
{
    const TLibraryNode* p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    // A pending node reports children, so the view shows an expander before any are read.
    return p && (p->ChildrenPending || !p->Children.empty());
}

bool TLibraryTreeModel::canFetchMore(const QModelIndex& parent) const
{
    const TLibraryNode* p = NodeOf(parent);
    // An invalid index gives a null node, so the root is never fetched.
    return p && p->ChildrenPending && OnFetch;
}

void TLibraryTreeModel::fetchMore(const QModelIndex& parent)
{
    TLibraryNode* p = NodeOf(parent);
    if (!p || !p->ChildrenPending || !OnFetch)
        return;
    p->ChildrenPending = false;   // a failing read is not retried on every paint
    std::vector<std::unique_ptr<TLibraryNode>> children = OnFetch(*p);
    // Nothing read: no rows are inserted, and the node is no longer pending.
    if (children.empty())
        return;
    // Fetched children go after any already there: with 2 present and 3 read, rows 2 to 4 are
    // inserted.
    const int first = int(p->Children.size());
    beginInsertRows(parent, first, first + int(children.size()) - 1);
    for (auto& child : children)
        p->Add(std::move(child));
    endInsertRows();
}

void TLibraryTreeModel::FetchChildren(const QModelIndex& index)
{
    if (canFetchMore(index))
        fetchMore(index);
}

void TLibraryTreeModel::Reset(std::unique_ptr<TLibraryNode> root)
{
    beginResetModel();
    // Cleared so that IndexOf stops at the new root.
    root->Parent = nullptr;
    FRoot = std::move(root);
    endResetModel();
}

QModelIndex TLibraryTreeModel::AddNode(const QModelIndex& parent, std::unique_ptr<TLibraryNode> node)
{
    TLibraryNode* p = parent.isValid() ? NodeOf(parent) : FRoot.get();
    if (!p)
        return QModelIndex();
    const int row = int(p->Children.size());
    // The new node is always the last child, so its row is the old child count.
    beginInsertRows(parent, row, row);
    TLibraryNode* added = p->Add(std::move(node));
    endInsertRows();
    return createIndex(row, 0, added);
}

void TLibraryTreeModel::RemoveNode(const QModelIndex& index)
{
    TLibraryNode* node = NodeOf(index);
    if (!node || !node->Parent)
        return;
    TLibraryNode* p = node->Parent;
    // The notification must come before the erase. Erasing destroys the node and its whole subtree
    // through unique_ptr.
    beginRemoveRows(index.parent(), index.row(), index.row());
    p->Children.erase(p->Children.begin() + index.row());
    endRemoveRows();
}

void TLibraryTreeModel::SetText(const QModelIndex& index, const QString& text, const QString& key)
{
    TLibraryNode* node = NodeOf(index);
    if (!node)
        return;
    node->Text = text;
    node->Key = key;
    // Only this one cell is reported changed; Key is in no role, so it needs no signal of its own.
    emit dataChanged(index, index);
}
