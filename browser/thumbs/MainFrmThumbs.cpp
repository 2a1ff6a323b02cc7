// The main window's thumbnails: reading a listing's stored pictures, the render pass over the
// movies without one, storing the new pictures, and drawing the Thumbnails view.
//
// One pass at a time: any change of the shown list ends the running pass before the change
// happens, so its queue and list positions never meet a different listing.
#include "browser/MainFrm.h"

#include "browser/thumbs/ThumbDraw.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/ErrorReport.h"

#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTimer>

namespace {

// The icon rectangle of an item: the 96 x 96 image-list cell and a margin, at the item's top.
constexpr int ThumbIconMargin = 2;

QRect IconRectOf(const QRect& item)
{
    return QRect(item.left(), item.top(), item.width(), ThumbSquareSize + 2 * ThumbIconMargin);
}

}  // namespace

void TMoviscope_Main::InitThumbnails()
{
    FListing.FThumbIndexOf = [this](const QString& path) { return FindThumb(path); };

    auto* delegate = new TThumbDelegate(
        [this](QPainter& canvas, const QStyleOptionViewItem& option, const QModelIndex& index) {
            bool drawn = false;
            RunReported([&] { drawn = ListViewCustomDrawItem(canvas, option, index); });
            return drawn;
        },
        [this](const QStyleOptionViewItem& option, const QModelIndex&) {
            // Small icons and list: every item is its grid cell, so long names are cut short
            // instead of running over the next item. Titles too: left to the style, a caption
            // under an icon would wrap at the icon's width ("mo...").
            if (FViewMode == ModeIcons || FViewMode == ModeList || FViewMode == ModeTitles)
                return ListView->gridSize();
            if (FViewMode != ModeThumbnails)
                return QSize();
            const int lineHeight = QFontMetrics(option.font).height();
            return QSize(ThumbSquareSize + 14, ThumbSquareSize + 2 * ThumbIconMargin + ThumbLabelLines * lineHeight + 2);
        },
        ListView);
    ListView->setItemDelegate(delegate);

    // A list about to change ends the pass that works on it; a changed list in the Thumbnails
    // view (new folder, filters, order) gets its pictures again.
    auto abort = [this] { AbortThumbnails(); };
    connect(FListModel, &QAbstractItemModel::modelAboutToBeReset, this, abort);
    connect(FListModel, &QAbstractItemModel::layoutAboutToBeChanged, this, abort);
    connect(FListModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, abort);
    connect(FListModel, &QAbstractItemModel::rowsAboutToBeInserted, this, abort);
    FThumbUpdate = new QTimer(this);
    FThumbUpdate->setSingleShot(true);
    FThumbUpdate->setInterval(0);
    connect(FThumbUpdate, &QTimer::timeout, this, Reported([this] {
                if (FViewMode == ModeThumbnails && !FClosed)
                    UpdateThumbnails();
            }));
    auto again = [this] {
        if (FViewMode == ModeThumbnails && !FClosed)
            FThumbUpdate->start();
    };
    connect(FListModel, &QAbstractItemModel::modelReset, this, again);
    connect(FListModel, &QAbstractItemModel::layoutChanged, this, again);
}

void TMoviscope_Main::UpdateThumbnails()
{
    if (FThumbUpdate)
        FThumbUpdate->stop();
    AbortThumbnails();
    for (const QString& folder : FListing.FResultFolders) {
        if (FThumbs.LoadedFolders.contains(folder))
            continue;
        FThumbs.LoadedFolders << folder;
        LoadFolderThumbs(folder);
    }
    // Pictures found in the cache show at once.
    const bool queued = BuildThumbQueue();
    if (ListView)
        ListView->viewport()->update();
    if (!queued)
        return;
    TflashForm::TEvents events;
    events.SetEntryThumb = [this](int listIndex, int recordNo) { SetEntryThumb(listIndex, recordNo); };
    events.EntryUnreadable = [this](int listIndex) {
        if (ListView && FListModel && listIndex >= 0 && listIndex < FListing.ShownCount())
            ListView->update(FListModel->index(listIndex, 0));
    };
    events.StoreThumbs = [this] { StoreThumbs(); };
    // Only one pass lives at a time (the old one finished in AbortThumbnails above).
    events.Finished = [this] { FThumbPass = nullptr; };
    FThumbPass = new TflashForm(this, FThumbs, events, FThumbRenderer);
    FThumbPass->SetTimeOut(FThumbTimeOut);
}

void TMoviscope_Main::AbortThumbnails()
{
    if (FThumbPass)
        FThumbPass->Abort();
    FThumbPass = nullptr;
}

void TMoviscope_Main::LoadFolderThumbs(const QString& folder)
{
    // Without the thumbnail database (its opening failure was reported at start) the pictures
    // are still rendered for the run.
    if (!FDatabases.ADOConnection1.Connected())
        return;
    FThumbs.LoadFolderThumbs(FDatabases.ADOQuery1, folder);
}

int TMoviscope_Main::FindThumb(const QString& path)
{
    return FThumbs.FindThumb(path);
}

bool TMoviscope_Main::BuildThumbQueue()
{
    return FThumbs.BuildThumbQueue(FListing);
}

void TMoviscope_Main::SetEntryThumb(int listIndex, int recordNo)
{
    // Leaving the Thumbnails view ends the pass at its next picture.
    if (FViewMode != ModeThumbnails) {
        QTimer::singleShot(0, this, [this] { AbortThumbnails(); });
    }
    if (recordNo < 0 || recordNo >= FThumbs.Count())
        return;
    const QString& path = FThumbs.ThumbRecords[size_t(recordNo)].FileName;
    TShellItem* item = FListing.ShownItem(listIndex);
    // The entry is found by its movie, not trusted by position alone.
    if (!item || item->Path != path)
        return;
    item->ThumbIndex = recordNo;
    if (ListView && FListModel)
        ListView->update(FListModel->index(listIndex, 0));
}

void TMoviscope_Main::StoreThumbs()
{
    if (!FDatabases.ADOConnection1.Connected())
        return;
    FThumbs.StoreThumbs(FDatabases.ADOQuery1);
}

bool TMoviscope_Main::ListViewCustomDrawItem(QPainter& canvas, const QStyleOptionViewItem& option,
                                             const QModelIndex& index)
{
    if (FViewMode != ModeThumbnails || !index.isValid() || index.row() >= FListing.ShownCount())
        return false;
    const TShellItem& item = FListing.FShownItems[size_t(index.row())];
    const TThumbColors colors = TThumbColors::FromPalette(option.palette);
    const QRect iconRect = IconRectOf(option.rect);
    const QRect square = ThumbSquare(iconRect);

    TThumbSquareContent content;
    content.IsFolder = item.IsFolder;
    content.IsMovie = IsSwfName(item.Path);
    content.Selected = option.state & QStyle::State_Selected;
    TShellIcons& icons = TShellIcons::Instance();
    if (content.IsMovie && item.ThumbIndex != -1)
        content.Picture = FThumbs.Picture(item.ThumbIndex);
    else if (content.IsMovie)
        content.Unreadable = !FThumbs.UnreadableReason(item.Path).isEmpty();
    if (!content.IsMovie || content.IsFolder)
        content.LargeIcon = icons.Pixmap(item.IconIndex, true);
    if (!content.IsFolder)
        content.SmallIcon = icons.Pixmap(item.IconIndex, false);
    canvas.drawImage(square.topLeft(), DrawThumbSquare(content, colors));

    const bool blank = FEditing && index.row() == FEditIndex;
    const QImage label = blank ? BlankThumbLabelImage(item.DisplayName, option.font, colors)
                               : DrawThumbLabelImage(item.DisplayName, option.font,
                                                     option.state & QStyle::State_HasFocus,
                                                     option.state & QStyle::State_Selected, colors);
    canvas.drawImage(ThumbLabelPos(square, iconRect.bottom() + 1, label.size()), label);
    return true;
}

void TMoviscope_Main::DrawThumbLabel(int index)
{
    // The caption is painted with its item; asking for the item's paint is what draws it.
    if (FViewMode != ModeThumbnails || !ListView || !FListModel || index < 0 || index >= FListing.ShownCount())
        return;
    ListView->update(FListModel->index(index, 0));
}

void TMoviscope_Main::BlankThumbLabel(int index)
{
    if (!FEditing)
        return;
    DrawThumbLabel(index);
}
