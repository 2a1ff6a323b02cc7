// The model behind the three library trees (favorites, categories, history): nodes with a
// label, an image of the page's image list and, for files, a check that the file is still
// there. Built whole in one reset (a library holds many thousands of nodes) or node by node.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct TLibraryNode {
    QString Text;             // the label; may be edited in place
    QString Key;              // the table value behind the node; an edited label leaves it
    int Image = -1;
    int SelectedImage = -1;   // -1: the same as Image
    bool IsFile = false;      // Key is a file or folder whose absence greys the node
    bool Editable = false;
    bool ChildrenPending = false;   // children not read yet: OnFetch reads them on first opening
    QString ToolTip;
    QVariant Data;
    TLibraryNode* Parent = nullptr;
    std::vector<std::unique_ptr<TLibraryNode>> Children;

    TLibraryNode* Add(std::unique_ptr<TLibraryNode> child);
    int Level() const;        // 0 for a top-level node
};

// Why a node's file cannot be opened; empty when it can.
QString MissingReason(const TLibraryNode& node);

class TLibraryTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TLibraryTreeModel(QObject* parent = nullptr);
    ~TLibraryTreeModel() override;

    void SetImages(std::vector<QIcon> images) { FImages = std::move(images); }
    // An accepted in-place edit: the handler decides what changes (true when it took the text).
    std::function<bool(const QModelIndex& node, const QString& text)> OnEdited;
    // The children of a node whose ChildrenPending is set, read when the node first opens.
    std::function<std::vector<std::unique_ptr<TLibraryNode>>(const TLibraryNode& node)> OnFetch;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Reads a node's pending children now (before they are changed or walked).
    void FetchChildren(const QModelIndex& index);

    // Replaces every node by the children of root.
    void Reset(std::unique_ptr<TLibraryNode> root);
    void Clear() { Reset(std::make_unique<TLibraryNode>()); }
    // Appends a node under parent (top level for an invalid parent); returns its index.
    QModelIndex AddNode(const QModelIndex& parent, std::unique_ptr<TLibraryNode> node);
    void RemoveNode(const QModelIndex& index);
    void SetText(const QModelIndex& index, const QString& text, const QString& key);

    TLibraryNode* NodeOf(const QModelIndex& index) const;   // nullptr for an invalid index
    QModelIndex IndexOf(const TLibraryNode* node) const;
    TLibraryNode* Root() const { return FRoot.get(); }

private:
    std::unique_ptr<TLibraryNode> FRoot;
    std::vector<QIcon> FImages;
};
