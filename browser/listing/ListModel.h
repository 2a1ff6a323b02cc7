#pragma once
// The virtual list: a flat model over FShownItems that holds no items of its own.
// data() reads only fields already loaded; the views must be told their items are
// uniform (QListView::setUniformItemSizes, QTreeView::setUniformRowHeights) or Qt
// asks every row to lay them out.

#include <QAbstractItemModel>
#include <functional>
#include <vector>

class TListing;
struct TShellItem;

class TShellListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Columns of the Details view; Name is always column 0.
    enum TColumn { ColName, ColLocation, ColSize, ColType, ColDate, ColAttributes };

    explicit TShellListModel(TListing& listing, QObject* parent = nullptr);

    // Brackets a change of the listing's shown list (the list view's update batch).
    void BeginUpdate();
    void EndUpdate();
    class TUpdateGuard {
    public:
        explicit TUpdateGuard(TShellListModel* model) : FModel(model) { if (FModel) FModel->BeginUpdate(); }
        ~TUpdateGuard() { if (FModel) FModel->EndUpdate(); }
        TUpdateGuard(const TUpdateGuard&) = delete;
        TUpdateGuard& operator=(const TUpdateGuard&) = delete;
    private:
        TShellListModel* FModel;
    };

    // Rows appended at the end of the shown list (search results): Begin before the append with
    // the number of new rows, End after it.
    void BeginAppendRows(int count);
    void EndAppendRows();

    // Large (32 px) or small (16 px) images for DecorationRole.
    void SetLargeIcons(bool large);
    bool LargeIcons() const { return FLargeIcons; }
    void SetColumns(const std::vector<TColumn>& columns);   // Name first
    const std::vector<TColumn>& Columns() const { return FColumns; }

    // Text of a Details column for an entry (details must be loaded by the caller).
    static QString ColumnText(const TShellItem& item, TColumn column);
    static QString AttributesText(uint32_t attributes);

    TShellItem* ItemAt(const QModelIndex& index) const;

    // Rows whose loaded fields or order changed in place (a sort, loaded details): the
    // views repaint them; selection and current positions stay where they are.
    void RowsChanged(int first, int last);

    // Type-ahead: partial and exact text matches of DisplayRole are both answered as
    // a prefix match over the shown entries (TListing::FindShownItem), with wrapping
    // when asked; other requests go to the base class.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // In-place rename: the one row open to the editor (-1: none), and who completes an
    // accepted edit.
    int FEditableRow = -1;
    std::function<void(int row, const QString& text)> OnEdited;

private:
    TListing& FListing;
    std::vector<TColumn> FColumns{ColName};
    bool FLargeIcons = true;
    int FUpdateDepth = 0;
    bool FAppending = false;
};
