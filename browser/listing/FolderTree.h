#pragma once
// The folder tree's model: the shell namespace from the desktop down, folders only,
// hidden ones left out. A node reads its children when it is first expanded; from
// then on the file system tells it when they change (a watch on each read folder)
// and it reads them again, keeping the nodes that are still there so their
// expansion and selection survive.

#include "platform/shell/ItemIdList.h"

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QString>
#include <memory>
#include <vector>

class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TFolderTreeModel(QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The single top-level node.
    QModelIndex DesktopIndex() const;
    // Absolute list of a node's folder (the desktop's is empty).
    TItemIdList IdListOf(const QModelIndex& index) const;
    // The node's folder in the file system; empty for virtual folders.
    QString FileSystemPathOf(const QModelIndex& index) const;
    // A child of parent by display name; invalid when none (or not read yet).
    QModelIndex FindChild(const QModelIndex& parent, const QString& name) const;

    // The node of a folder given by its absolute list, reading the nodes on the way; the
    // nearest node above it when the folder itself has none (a hidden folder, say), the
    // desktop when no other node leads to it.
    QModelIndex NearestNode(const TItemIdList& pidl);

    // Reads a node's children again; a folder that cannot be read any more loses
    // them, and its parent is read again so the node itself goes.
    void RefreshNode(const QModelIndex& index);
    // Every read node whose folder is this path is read again.
    void RefreshPath(const QString& path);
    // Folders watched for changes: those of the read nodes.
    QStringList WatchedPaths() const;

private:
    struct TNode;
    struct TChildInfo;
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TNode* node) const;
    std::vector<TChildInfo> ReadChildren(const TNode& node, bool* failed) const;
    static std::unique_ptr<TNode> MakeNode(TNode* parent, TChildInfo& info);
    void Merge(TNode* node, std::vector<TChildInfo> fresh);
    void SyncWatches();

    std::unique_ptr<TNode> FRoot;   // invisible; its one child is the desktop
    QFileSystemWatcher FWatcher;
};
