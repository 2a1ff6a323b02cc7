// The main window's listing operations: which folder is listed and what the status
// bar says about it. The entries themselves live in FListing.

#include "browser/MainFrm.h"

#include "browser/listing/FolderTree.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcons.h"
#include "platform/vcl/StatusBar.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QListView>
#include <QSignalBlocker>
#include <QTreeView>

void TMoviscope_Main::BrowseTo(const TItemIdList& pidl)
{
    const ShellFolderPtr folder = FListing.FDesktopFolder->BindToObject(pidl);
    StopSearch();   // a running search must not add its results to this listing
    {
        TShellListModel::TUpdateGuard batch(FListModel);
        FListing.BrowseBound(pidl, folder);
        FShowLocation = false;

        UpdatePathBox(FriendlyPath(FListing.CurrentParsingName()), pidl);
    }

    // The folder tree shows where the list is, however it got there.
    if (FFolderTree) {
        const QModelIndex node = FFolderTree->NearestNode(pidl);
        ShellTreeView1->scrollTo(node);   // opens the nodes above it
        ShellTreeView1->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    }

    // Out of search results mode: the columns of a folder listing (the header sizes
    // need the model's new columns, so this follows the batch).
    RebuildColumns();

    StatusBar1->SetPanelText(0, FListing.StatusText());
    SelectFirstItem();
    // In the Icons and List views the column width is set again.
    if (FViewMode == 1 || FViewMode == 2)
        ApplyViewMode(FViewMode);
}

void TMoviscope_Main::SelectFirstItem()
{
    if (FListing.ShownCount() == 0)
        return;
    const QModelIndex first = FListModel->index(0, 0);
    ListView->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QAbstractItemView* view = CurrentListView();
    view->setFocus();
    view->scrollTo(first);
    const TShellItem* e = FListing.ShownItem(0);
    FSelectedIndex = 0;
    FStatusIcon = TShellIcons::Instance().Pixmap(e->IconIndex, false);
    FStatusName = e->DisplayName;
    StatusBar1->SetPanelWidth(1, QFontMetrics(StatusBar1->font()).horizontalAdvance(FStatusName) + 45);
    StatusBar1->SetPanelText(1, FStatusName);   // what a screen reader reads
    StatusBar1->update();
}

void TMoviscope_Main::RefreshFolder()
{
    const int found = cbPath->findText(cbPath->currentText(), Qt::MatchFixedString);
    if (found < 0)
        return;
    BrowseTo(cbPath->itemData(found).value<TItemIdList>());
}

TShellItem* TMoviscope_Main::ShownItem(int index)
{
    return FListing.ShownItem(index);
}

TShellItem* TMoviscope_Main::AllItem(int index)
{
    return FListing.AllItem(index);
}

void TMoviscope_Main::LoadItemDetails(int index)
{
    FListing.LoadItemDetails(index);
}

void TMoviscope_Main::LoadAllDetails()
{
    FListing.LoadAllDetails();
}

void TMoviscope_Main::ListViewSelectionChanged()
{
    const QModelIndex current = ListView->selectionModel()->currentIndex();
    const TShellItem* e = FListModel->ItemAt(current);
    if (!e)
        return;
    FSelectedIndex = current.row();
    FStatusIcon = TShellIcons::Instance().Pixmap(e->IconIndex, false);
    FStatusName = e->DisplayName;
    StatusBar1->SetPanelWidth(1, QFontMetrics(StatusBar1->font()).horizontalAdvance(FStatusName) + 45);
    StatusBar1->SetPanelText(1, FStatusName);   // what a screen reader reads
    StatusBar1->update();
    // The selection event of the preview (MainFrmPreview.cpp) comes from selectionChanged.
}
