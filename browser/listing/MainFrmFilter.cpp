// The five filter switches, each in three menus with one check mark, and the shown list
// rebuilt from the entries in memory when one changes.
#include "browser/MainFrm.h"

#include "platform/vcl/Hourglass.h"
#include "platform/vcl/StatusBar.h"

#include <QAction>
#include <QListView>

namespace {

struct TFilterSwitch {
    const char* items[3];   // View menu "Filter", FilterMenu, lvMenu1 "&Filter"
    bool TListing::*field;
};

const TFilterSwitch FilterSwitches[] = {
    {{"Folders1", "Folders2", "Folders4"}, &TListing::FShowFolders},
    {{"FlashMovies1", "FlashMovies2", "FlashMovies3"}, &TListing::FShowMovies},
    {{"ExecuteFiles1", "ExecuteFiles2", "ExecuteFiles4"}, &TListing::FShowApplications},
    {{"OtherFiles1", "OtherFiles2", "OtherFiles3"}, &TListing::FShowOthers},
    {{"HiddenFiles1", "HiddenFiles2", "HiddenFiles3"}, &TListing::FShowHidden},
};

constexpr int DetailsMode = 3;

}  // namespace

void TMoviscope_Main::FilterClick(const QString& item)
{
    QAction* clicked = Action(item);
    if (!clicked)
        return;
    for (const TFilterSwitch& s : FilterSwitches) {
        if (item != QLatin1String(s.items[0]) && item != QLatin1String(s.items[1]) && item != QLatin1String(s.items[2]))
            continue;
        // A checkable item has toggled its own mark before its handler runs: that mark
        // is the opposite of the one it showed.
        const bool on = clicked->isChecked();
        for (const char* name : s.items)
            if (QAction* a = Action(QString::fromLatin1(name)))
                a->setChecked(on);
        FListing.*s.field = on;
        // The Details view lists the folder afresh; the others re-filter what is in memory.
        if (FViewMode == DetailsMode)
            RefreshFolder();
        else
            RefilterItems();
        return;
    }
}

void TMoviscope_Main::RefilterItems()
{
    THourglass hourglass;
    {
        TShellListModel::TUpdateGuard batch(FListModel);
        FListing.RefilterItems();
    }
    StatusBar1->SetPanelText(0, FListing.StatusText());
    SelectFirstItem();
    CurrentListView()->viewport()->update();
}
