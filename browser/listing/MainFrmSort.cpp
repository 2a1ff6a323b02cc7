// The user's sort commands, each in three menus, and the Details view's header clicks.
// A sort reorders the shown list once; the next listing starts in the shell's order again.
#include "browser/MainFrm.h"

#include "browser/listing/Sorting.h"
#include "platform/vcl/Hourglass.h"

#include <QAction>
#include <QListView>

namespace {

// View menu "Sort", sortMenu, lvMenu1 "&Sort", by key.
const char* const SortKeyItems[4][3] = {
    {"ByNane1", "ByFileName3", "ByName1"},
    {"BySize1", "BySize2", "BySize3"},
    {"ByType1", "ByType2", "ByType3"},
    {"ByDate1", "ByDate2", "ByDate3"},
};
const char* const ForwardItems[3] = {"Forward1", "Forward3", "Forward4"};
const char* const BackwardItems[3] = {"Backward1", "Backward2", "Backward3"};

}  // namespace

void TMoviscope_Main::SortItems(int key, bool forward)
{
    THourglass hourglass;
    FListing.SortItems(key, forward, FNameSortOnly);
    // Rows change in place: the selected and current positions stay and show other entries.
    FListModel->RowsChanged(0, FListing.ShownCount() - 1);
    CurrentListView()->viewport()->update();
}

void TMoviscope_Main::SortKeyClick(const QString& item)
{
    QAction* clicked = Action(item);
    if (!clicked)
        return;
    const int key = clicked->data().toInt();
    if (key < SortByName || key > SortByDate)
        return;
    for (const char* name : SortKeyItems[key])
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setChecked(true);
    FSortKey = key;
    SortItems(FSortKey, FSortForward);
}

void TMoviscope_Main::SortDirectionClick(bool forward)
{
    for (const char* name : forward ? ForwardItems : BackwardItems)
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setChecked(true);
    FSortForward = forward;
    SortItems(FSortKey, FSortForward);
}

void TMoviscope_Main::ListViewColumnClick(int column)
{
    // The menus keep their marks: a header click may leave them showing another order.
    FSortKey = SortKeyOfCaption(FListModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    FSortForward = !FSortForward;
    SortItems(FSortKey, FSortForward);
}
