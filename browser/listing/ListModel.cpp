/*
 * Presents TListing's shown entries as a flat, table-shaped Qt model without copying them: every
 * row count and field is read from the listing when asked. Callers wrap any change of the shown
 * list in BeginUpdate/EndUpdate (or TUpdateGuard). That turns the whole change into one model
 * reset and hides all rows while it lasts. Appended search results use
 * BeginAppendRows/EndAppendRows instead, and in-place changes use RowsChanged. FColumns maps view
 * columns to TColumn values, and renames go through setData to the OnEdited callback.
 */
#include "browser/listing/ListModel.h"

#include "browser/listing/Listing.h"
#include "platform/shell/ShellIcons.h"

#include <QGuiApplication>
#include <QPalette>

TShellListModel::TShellListModel(TListing& listing, QObject* parent) : QAbstractItemModel(parent), FListing(listing) {}

void TShellListModel::BeginUpdate()
{
    // Nested batches share one reset: only the outermost Begin, taking the depth from 0 to 1,
    // starts it; a nested one taking it from 1 to 2 sends nothing.
    if (FUpdateDepth++ == 0)
        beginResetModel();
}

void TShellListModel::EndUpdate()
{
    // The reset ends only when the outermost batch closes; an End without a matching Begin leaves
    // the depth at 0 and sends nothing.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        endResetModel();
}

void TShellListModel::BeginAppendRows(int count)
{
    // Inside an update batch the batch's own reset covers the rows.
    FAppending = FUpdateDepth == 0 && count > 0;
    // The new rows follow the current end: with 10 rows and a count of 3, the views are told of
    // rows 10 to 12, so this must run before the listing grows. FAppending lets EndAppendRows
    // close only an insert that was actually opened.
    if (FAppending)
        beginInsertRows(QModelIndex(), rowCount(), rowCount() + count - 1);
}

void TShellListModel::EndAppendRows()
{
    if (FAppending)
        endInsertRows();
    FAppending = false;
}

void TShellListModel::SetLargeIcons(bool large)
{
    if (FLargeIcons == large)
        return;
    FLargeIcons = large;
    // Only column 0 carries an icon, so only that column is repainted, and only for
    // DecorationRole.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void TShellListModel::SetColumns(const std::vector<TColumn>& columns)
{
    // Inside an update batch the batch's own reset covers the change.
    const bool reset = FUpdateDepth == 0;
    if (reset)
        beginResetModel();
    FColumns = columns;
    // Name is forced to the front: {ColSize, ColDate} becomes {ColName, ColSize, ColDate}, and an
    // empty list becomes {ColName}.
    if (FColumns.empty() || FColumns.front() != ColName)
        FColumns.insert(FColumns.begin(), ColName);
    if (reset)
        endResetModel();
}

void TShellListModel::RowsChanged(int first, int last)
{
    const int rows = rowCount();
    first = qMax(first, 0);
    // The range is clamped to the rows there are: with 5 rows, 3..9 becomes 3..4. An empty list
    // gives last = -1, and nothing is sent.
    last = qMin(last, rows - 1);
    if (last < first)
        return;
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

QModelIndexList TShellListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                       Qt::MatchFlags flags) const
{
    const Qt::MatchFlags type = flags & Qt::MatchTypeMask;
    const bool textMatch = type == Qt::MatchStartsWith || type == Qt::MatchFixedString || type == Qt::MatchExactly;
    // The fast path takes only top-level column-0 text searches on DisplayRole outside a batch;
    // everything else gets the base class's generic search.
    if (role != Qt::DisplayRole || !textMatch || value.typeId() != QMetaType::QString || start.parent().isValid()
        || start.column() != 0 || FUpdateDepth > 0)
        return QAbstractItemModel::match(start, role, value, hits, flags);
    QModelIndexList found;
    if (!start.isValid() || hits == 0)
        return found;
    // At most one row is returned, whatever hits asks for: the first match from start on.
    const int row = FListing.FindShownItem(value.toString(), start.row(), flags.testFlag(Qt::MatchWrap));
    if (row >= 0)
        found << index(row, 0);
    return found;
}

QString TShellListModel::AttributesText(uint32_t attributes)
{
    QString text;
    if (attributes & 0x01)
        text += QLatin1Char('R');
    if (attributes & 0x02)
        text += QLatin1Char('H');
    if (attributes & 0x04)
        text += QLatin1Char('S');
    if (attributes & 0x20)
        text += QLatin1Char('A');
    return text;
}

QString TShellListModel::ColumnText(const TShellItem& item, TColumn column)
{
    switch (column) {
    case ColName: return item.DisplayName;
    case ColLocation: return item.Location;
    // Folders get no size text; a file shows its rounded-up kilobytes, such as "12KB".
    case ColSize: return item.IsFolder ? QString() : QStringLiteral("%1KB").arg(item.SizeInKB);
    case ColType: return item.TypeName;
    case ColDate: return item.DateText;
    case ColAttributes: return AttributesText(item.Attributes);
    }
    return QString();
}

TShellItem* TShellListModel::ItemAt(const QModelIndex& index) const
{
    // During a batch the listing may be half rebuilt, so no item is handed out.
    if (!index.isValid() || FUpdateDepth > 0)
        return nullptr;
    return FListing.ShownItem(index.row());
}

QModelIndex TShellListModel::index(int row, int column, const QModelIndex& parent) const
{
    // rowCount is 0 during a batch, so every index asked for then is invalid.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TShellListModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int TShellListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || FUpdateDepth > 0 ? 0 : FListing.ShownCount();
}

int TShellListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TShellListModel::data(const QModelIndex& index, int role) const
{
    // Only what is loaded already: details are the view's business (its data hint).
    const TShellItem* item = ItemAt(index);
    if (!item)
        return QVariant();
    // FColumns maps the view column to a TColumn; index() already kept the column inside FColumns.
    const TColumn column = FColumns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return ColumnText(*item, column);
    case Qt::DecorationRole:
        // The pixmap comes from the shared shell icon cache by the item's IconIndex, large or
        // small as set by SetLargeIcons.
        if (column == ColName)
            return TShellIcons::Instance().Pixmap(item->IconIndex, FLargeIcons);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (column == ColSize)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::ForegroundRole:
        // Only the Name column takes the colours of the item's own drawing.
        if (index.column() > 0)
            return QGuiApplication::palette().color(QPalette::WindowText);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TShellListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    const TColumn column = FColumns[size_t(section)];
    if (role == Qt::DisplayRole) {
        // The captions are indexed by the TColumn value, so their order must follow the enum.
        static const char* const captions[] = {"Name", "Location", "Size", "Type", "Date", "Attributes"};
        return QString::fromLatin1(captions[column]);
    }
    if (role == Qt::TextAlignmentRole && column == ColSize)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags TShellListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No row ever has children, and all rows can be dragged; only the Name cell of FEditableRow is
    // editable.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (index.row() == FEditableRow && index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TShellListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The model changes nothing itself: an accepted edit of the editable Name cell is handed to
    // OnEdited, which has to update the listing. Without a handler the edit is refused.
    if (role != Qt::EditRole || index.row() != FEditableRow || index.column() != 0 || !OnEdited)
        return false;
    OnEdited(index.row(), value.toString());
    return true;
}
