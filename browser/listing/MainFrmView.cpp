// The folder list's presentation: the five view modes over one model, the Details
// columns and their menu, the rows the views are about to paint, type-ahead, the
// right-click menus and the end of a rename in the Thumbnails view.
#include "browser/MainFrm.h"

#include "platform/vcl/ErrorReport.h"
#include "platform/vcl/FormScale.h"
#include "platform/vcl/Hourglass.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// Grid of each mode, as the design sets the control's icon spacing and column width; the text
// modes' sizes are at the design font, scaled to the list's font (FormScale.h) so captions fit.
const QSize TitlesSpacing(80, 80);
const QSize ThumbnailsSpacing(115, 145);
const QSize ThumbnailImageSize(96, 96);   // ListviewImagesThumb: pictures keep their size
constexpr int ListColumnWidth = 125;

// The three copies of each mode command, by mode.
const char* const ModeItems[5][3] = {
    {"Titles1", "Titles2", "itles1"},
    {"Icons1", "Icons2", "Icons3"},
    {"List1", "List2", "List3"},
    {"Details1", "Details2", "Details3"},
    {"thumbnails1", "thumbnails2", "humbnails1"},
};

struct TColumnDef {
    TShellListModel::TColumn column;
    int width;               // design width
    const char* widestText;  // the widest text the column shows, where that is known
};
const TColumnDef ColumnDefs[] = {
    {TShellListModel::ColName, 120, nullptr},       {TShellListModel::ColLocation, 120, nullptr},
    {TShellListModel::ColSize, 60, "999999KB"},     {TShellListModel::ColType, 100, nullptr},
    {TShellListModel::ColDate, 100, "12/30/2026 00:00"}, {TShellListModel::ColAttributes, 75, "RHSA"},
};

// The design width scaled to the view's font, or more where the column's widest text or its
// caption needs it.
int ColumnWidth(const QTreeView* view, const TColumnDef& def, const QString& caption)
{
    const QFontMetrics metrics(view->font());
    // The style's padding of a cell: margins on both sides of the text, and the sort arrow's
    // room in the header.
    const int padding = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 8;
    int width = TDesignScale(view).X(def.width);
    if (def.widestText)
        width = qMax(width, metrics.horizontalAdvance(QString::fromLatin1(def.widestText)) + padding);
    const int captionWidth = view->header()->fontMetrics().horizontalAdvance(caption) + padding
                           + view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, view);
    return qMax(width, captionWidth);
}

// The Details view answers type-ahead through the model, like the icon views; Qt's
// tree has a search of its own that would not fold case the same way.
class TDetailsView : public QTreeView {
public:
    using QTreeView::QTreeView;
    void keyboardSearch(const QString& search) override { QAbstractItemView::keyboardSearch(search); }
};

// Events of the two views' viewports that the window acts on: a paint is the data hint,
// a press may end a rename's drawing.
class TListViewHooks : public QObject {
public:
    TListViewHooks(TMoviscope_Main* owner) : QObject(owner), FOwner(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            RunReported([this] { FOwner->ListViewDataHint(); });
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const Qt::MouseButton button = mouse->button();
            // A right click on the background deselects, as a left one does, so that it
            // brings the background menu.
            auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
            if (button == Qt::RightButton && view && !view->indexAt(mouse->position().toPoint()).isValid()
                && mouse->modifiers() == Qt::NoModifier)
                view->clearSelection();
            RunReported([this, button] { FOwner->ListViewMouseDown(button); });
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMoviscope_Main* FOwner;
};

// Smallest row for which before(row) is false, in [0, count]; before must hold for a
// prefix of the rows only.
template <typename Pred>
int FirstNotBefore(int count, Pred before)
{
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

QWidget* TMoviscope_Main::CreateListViews(QWidget* parent)
{
    ListViewStack = new QStackedWidget(parent);
    ListViewStack->setObjectName(QStringLiteral("ListViewStack"));

    ListView = new QListView(ListViewStack);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(QStringLiteral("Folder list"));
    ListView->setFrameShape(QFrame::NoFrame);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setUniformItemSizes(true);
    ListView->setResizeMode(QListView::Adjust);
    ListView->setWordWrap(true);
    ListView->setDragEnabled(true);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListViewStack->addWidget(ListView);

    ListViewDetails = new TDetailsView(ListViewStack);
    ListViewDetails->setObjectName(QStringLiteral("ListViewDetails"));
    ListViewDetails->setAccessibleName(QStringLiteral("Folder list details"));
    ListViewDetails->setFrameShape(QFrame::NoFrame);
    ListViewDetails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewDetails->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewDetails->setUniformRowHeights(true);
    ListViewDetails->setRootIsDecorated(false);
    ListViewDetails->setItemsExpandable(false);
    ListViewDetails->setAllColumnsShowFocus(true);
    ListViewDetails->setSortingEnabled(false);
    ListViewDetails->setIconSize(QSize(16, 16));
    ListViewDetails->setDragEnabled(true);
    ListViewDetails->setContextMenuPolicy(Qt::CustomContextMenu);
    ListViewDetails->header()->setSectionsClickable(true);
    ListViewDetails->header()->setStretchLastSection(false);
    ListViewDetails->header()->setSectionsMovable(false);
    ListViewStack->addWidget(ListViewDetails);

    ListViewStack->setCurrentWidget(ListView);
    return ListViewStack;
}

QAbstractItemView* TMoviscope_Main::CurrentListView() const
{
    if (FViewMode == ModeDetails && ListViewDetails)
        return ListViewDetails;
    return ListView;
}

void TMoviscope_Main::InstallListHooks()
{
    // Both views show the one list with one selection.
    ListViewDetails->setModel(FListModel);
    ListViewDetails->setSelectionModel(ListView->selectionModel());

    auto* hooks = new TListViewHooks(this);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ListView),
                                    static_cast<QAbstractItemView*>(ListViewDetails)}) {
        view->viewport()->installEventFilter(hooks);
        connect(view, &QWidget::customContextMenuRequested, this, Reported([this] { ListViewContextMenu(); }));
    }
    // A scroll during a rename in the Thumbnails view ends the rename's own drawing.
    for (QScrollBar* bar : {ListView->horizontalScrollBar(), ListView->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, Reported([this] {
                    if (FViewMode == ModeThumbnails && FEditing)
                        OnListViewEditDone();
                }));
    connect(ListView->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            Reported([this] { ListViewEndLabelEdit(); }));
    connect(ListViewDetails->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { RunReported([this, section] { ListViewColumnClick(section); }); });
}

void TMoviscope_Main::ApplyViewMode(int mode)
{
    QAbstractItemView* before = CurrentListView();
    const bool hadFocus = before && before->hasFocus();

    const bool large = mode == ModeTitles || mode == ModeThumbnails;
    FListing.FLargeIcons = large;
    FListModel->SetLargeIcons(large);

    if (mode == ModeTitles || mode == ModeThumbnails) {
        ListView->setViewMode(QListView::IconMode);
        ListView->setFlow(QListView::LeftToRight);
        ListView->setWrapping(true);
        ListView->setMovement(QListView::Static);
        ListView->setWordWrap(true);
        const TDesignScale scale(ListView);
        if (mode == ModeTitles) {
            ListView->setIconSize(QSize(32, 32));
            ListView->setGridSize(scale.Size(TitlesSpacing));
        } else {
            ListView->setIconSize(ThumbnailImageSize);
            // The thumbnail's cell is drawn by ThumbDraw at its design size.
            ListView->setGridSize(ThumbnailsSpacing);
        }
    } else if (mode == ModeIcons || mode == ModeList) {
        ListView->setViewMode(QListView::ListMode);
        // Small icons run in rows, the list in columns; both in cells 125 wide.
        ListView->setFlow(mode == ModeIcons ? QListView::LeftToRight : QListView::TopToBottom);
        ListView->setWrapping(true);
        ListView->setMovement(QListView::Static);
        ListView->setWordWrap(false);
        ListView->setIconSize(QSize(16, 16));
        const int rowHeight = qMax(16, ListView->fontMetrics().height()) + 4;
        ListView->setGridSize(QSize(TDesignScale(ListView).X(ListColumnWidth), rowHeight));
    }

    // Static movement switches dragging off; the list stays the drag source of the library pages.
    ListView->setDragEnabled(true);

    QAbstractItemView* after = mode == ModeDetails ? static_cast<QAbstractItemView*>(ListViewDetails)
                                                   : static_cast<QAbstractItemView*>(ListView);
    ListViewStack->setCurrentWidget(after);
    if (hadFocus && after != before)
        after->setFocus();
    const QModelIndex current = after->selectionModel() ? after->selectionModel()->currentIndex() : QModelIndex();
    if (current.isValid())
        after->scrollTo(current);

    if (mode == ModeDetails) {
        LoadAllDetails();
        FListModel->RowsChanged(0, FListing.ShownCount() - 1);
    }
    if (mode == ModeThumbnails && FEditing)
        OnListViewEditDone();
}

void TMoviscope_Main::ViewModeClick(const QString& item)
{
    QAction* clicked = Action(item);
    if (!clicked)
        return;
    const int mode = clicked->data().toInt();
    if (mode < ModeTitles || mode > ModeThumbnails)
        return;
    const auto checkAll = [this, mode] {
        for (const char* name : ModeItems[mode])
            if (QAction* a = Action(QString::fromLatin1(name)))
                a->setChecked(true);
    };
    if (mode == ModeThumbnails) {
        THourglass hourglass;
        ListViewStack->hide();
        checkAll();
        FViewMode = mode;
        UpdateThumbnails();
        ApplyViewMode(mode);
        ListViewStack->show();
        return;
    }
    checkAll();
    FViewMode = mode;
    ApplyViewMode(mode);
    if (mode == ModeDetails)
        FNameSortOnly = false;
}

void TMoviscope_Main::RebuildColumns()
{
    std::vector<TShellListModel::TColumn> columns{TShellListModel::ColName};
    const std::pair<bool, TShellListModel::TColumn> optional[] = {
        {FShowLocation, TShellListModel::ColLocation}, {FShowSize, TShellListModel::ColSize},
        {FShowType, TShellListModel::ColType},         {FShowDate, TShellListModel::ColDate},
        {FShowAttributes, TShellListModel::ColAttributes}};
    for (const auto& [shown, column] : optional)
        if (shown)
            columns.push_back(column);
    if (columns == FListModel->Columns())
        return;

    // The column change resets the model: keep the selection and the current row.
    QItemSelectionModel* selection = ListView->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    const int current = selection->currentIndex().row();
    FListModel->SetColumns(columns);
    for (int i = 0; i < int(columns.size()); ++i)
        for (const TColumnDef& def : ColumnDefs)
            if (def.column == columns[size_t(i)])
                ListViewDetails->header()->resizeSection(
                    i, ColumnWidth(ListViewDetails, def, FListModel->headerData(i, Qt::Horizontal).toString()));
    if (FListModel->rowCount() == 0)
        return;
    QItemSelection restored;
    for (const QModelIndex& row : selected)
        restored.select(FListModel->index(row.row(), 0), FListModel->index(row.row(), 0));
    selection->select(restored, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (current >= 0)
        selection->setCurrentIndex(FListModel->index(current, 0), QItemSelectionModel::NoUpdate);
}

void TMoviscope_Main::ColumnClick(const QString& item)
{
    QAction* clicked = Action(item);
    if (!clicked)
        return;
    if (item == QLatin1String("Name1")) {
        // The Name column cannot go: its item only ever gains the mark.
        clicked->setChecked(true);
        return;
    }
    // The item has toggled its own mark already; outside the Details view that is all.
    if (FViewMode != ModeDetails)
        return;
    const bool on = clicked->isChecked();
    if (item == QLatin1String("Size1"))
        FShowSize = on;
    else if (item == QLatin1String("ype1"))
        FShowType = on;
    else if (item == QLatin1String("ime1"))
        FShowDate = on;
    else if (item == QLatin1String("Attribute1"))
        FShowAttributes = on;
    else
        return;
    RebuildColumns();
}

void TMoviscope_Main::PrepareItems(int first, int last)
{
    FListing.PrepareItems(first, last, FViewMode == ModeThumbnails);
}

void TMoviscope_Main::ListViewDataHint()
{
    const int count = FListModel->rowCount();
    if (count == 0)
        return;
    QAbstractItemView* view = CurrentListView();
    const QRect area = view->viewport()->rect();
    int first = 0, last = -1;
    if (view == ListViewDetails) {
        const QModelIndex top = view->indexAt(QPoint(area.left() + 1, area.top() + 1));
        const QModelIndex bottom = view->indexAt(QPoint(area.left() + 1, area.bottom() - 1));
        if (!top.isValid())
            return;
        first = top.row();
        last = bottom.isValid() ? bottom.row() : count - 1;
    } else {
        // The items lie in index order along the flow, so the painted ones are one run:
        // the first whose cell is not wholly before the viewport up to the last whose cell
        // does not start after it.
        const bool rows = ListView->flow() == QListView::LeftToRight;
        const auto rect = [this](int row) { return ListView->visualRect(FListModel->index(row, 0)); };
        first = FirstNotBefore(count, [&](int row) {
            const QRect r = rect(row);
            return rows ? r.bottom() < area.top() : r.right() < area.left();
        });
        last = FirstNotBefore(count, [&](int row) {
                   const QRect r = rect(row);
                   return rows ? r.top() <= area.bottom() : r.left() <= area.right();
               }) - 1;
    }
    if (first < count && last >= first)
        PrepareItems(first, last);
}

int TMoviscope_Main::ListViewDataFind(const QString& text, int start, bool wrap)
{
    return FListing.FindShownItem(text, start, wrap);
}

void TMoviscope_Main::ListViewMouseDown(Qt::MouseButton button)
{
    if (button == Qt::LeftButton && FViewMode == ModeThumbnails && FEditing)
        OnListViewEditDone();
}

void TMoviscope_Main::ListViewContextMenu()
{
    // Qt asks for the menu after the view has handled the press, so the selection is
    // already the one the click made.
    const bool selected = ListView->selectionModel() && ListView->selectionModel()->hasSelection();
    QMenu* menu = selected ? lvMenu2 : lvMenu1;
    menu->popup(QCursor::pos());
}

void TMoviscope_Main::OnListViewEditDone()
{
    FEditing = false;
    const QModelIndex current = ListView->selectionModel()->currentIndex();
    if (current.isValid())
        ListView->update(current);
}

void TMoviscope_Main::ListViewEndLabelEdit()
{
    FEditing = false;
    // The thumbnail of the renamed entry is drawn again.
    const QModelIndex edited = FListModel->index(FEditIndex, 0);
    if (edited.isValid())
        ListView->update(edited);
}
