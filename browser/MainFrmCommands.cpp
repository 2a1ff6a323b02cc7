// The command tables: the main menu, the pop-up menus and the tool bars, and which handler
// each command runs. Commands without a handler yet are shown disabled.
#include "browser/MainFrm.h"
#include "browser/options/OptionDlg.h"

#include "platform/vcl/ErrorReport.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <map>

// The tables leave trailing fields to their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// How an item's check mark starts. Plain rows are not checkable at all, while Unchecked and
// Checked make the action checkable and set its first state.
enum TState { Plain, Unchecked, Checked };

// One row of a menu table. Rows nest through items, so a row with child rows becomes a sub-menu,
// and its key, tag and state still apply to that sub-menu's action. Brace rows fill fields in
// declaration order, so a row may stop after caption and leave the rest to their defaults.
struct TItem {
    const char* name;
    const char* caption;        // "-" is a separator
    // A key sequence in text form, such as "Ctrl+O". The empty default sets no shortcut.
    const char* key = "";
    // The tag is stored as the action's data. The mode items carry TViewMode values 0 to 4 and the
    // sort key items carry keys 0 to 3, which ViewModeClick and SortKeyClick read as the item's
    // Tag.
    int tag = -1;               // -1: the item carries no tag
    // Group numbers count only within one menu. Group 1 of View > Sort and group 1 of View > Mode
    // are separate groups.
    int group = 0;              // radio group within its menu; 0 for none
    TState state = Plain;
    std::vector<TItem> items;   // a sub-menu
};

// A separator row. Its name still becomes the action's object name, though ConnectCommands skips
// separators.
TItem Sep(const char* name) { return {name, "-"}; }

// The menu bar's table, one row per top-level menu. CreateCommands builds each top row's QMenu
// itself and hands only its items to BuildMenu, so the key, tag and state of the top rows are
// never used.
const std::vector<TItem>& MainMenuTable()
{
    // Built once, on the first call, and kept for the program's life, so the returned reference
    // stays valid.
    static const std::vector<TItem> table = {
        {"File1", "&File", "", -1, 0, Plain, {
            {"New1", "Open", "Ctrl+O"},
            {"OpenLocation1", "Open Location", "Ctrl+L"},
            {"OpenFlash1", "Open Flash Movie", "Ctrl+F"},
            Sep("N11"),
            {"SendFlashTo1", "Send to...", "", -1, 0, Plain, {
                {"DestopCreateshotcut1", "Desktop (Create Shortcut)"},
                {"Mainrecipient1", "Mail Recipient"},
                {"MyDocuments1", "My Documents"},
            }},
            {"Outport1", "Export MP3..."},
            Sep("N25"),
            {"PrintSetup1", "Page Setup"},
            {"Print1", "Print...", "Ctrl+P"},
            Sep("N12"),
            {"Exit1", "Close", "Ctrl+W"},
        }},
        {"Edit1", "&Edit", "", -1, 0, Plain, {
            {"Copy1", "Cut", "Ctrl+X"},
            {"Copy2", "Copy", "Ctrl+C"},
            {"Paste1", "Paste", "Ctrl+V"},
            {"Delete1", "Delete"},
            Sep("N22"),
            {"Rename1", "Rename"},
            {"Search2", "Search", "Ctrl+H"},
            Sep("N14"),
            {"Copyto1", "Copy to Folder"},
            {"Movieto1", "Move to Folder"},
            Sep("N15"),
            {"SelectNoe1", "Select None"},
            {"SelectAll1", "Select All", "Ctrl+A"},
            {"N10", "Select Invert"},
        }},
        {"View1", "&View", "", -1, 0, Plain, {
            {"NavigatePanel1", "&Navigate Panel ", "", -1, 0, Plain, {
                {"Folders3", "Folders", "", -1, 1, Checked},
                {"Search1", "Search", "", -1, 1, Unchecked},
                {"Favorite1", "Favorites", "", -1, 1, Unchecked},
                {"Catalogs1", "Catalogs", "", -1, 1, Unchecked},
                {"Downloads1", "History", "", -1, 1, Unchecked},
            }},
            {"oolBar1", "&Tool Bar", "", -1, 0, Checked},
            {"StatusBar2", "&Status Bar", "", -1, 0, Checked},
            {"PreviewPanel1", "&Preview Panel", "", -1, 0, Checked},
            Sep("N5"),
            {"Gogo1", "Goto", "", -1, 0, Plain, {
                {"Forward2", "Forward", "Alt+Right"},
                {"Back1", "Back", "Alt+Left"},
                {"Uponeblance1", "Up one Level", "Alt+Up"},
            }},
            Sep("N3"),
            {"Mode1", "Mode", "", -1, 0, Plain, {
                {"thumbnails1", "Thumbnails", "", 4, 1, Unchecked},
                {"Titles1", "Titles", "", 0, 1, Checked},
                {"Icons1", "Icons", "", 1, 1, Unchecked},
                {"List1", "List", "", 2, 1, Unchecked},
                {"Details1", "Details", "", 3, 1, Unchecked},
            }},
            {"Filter1", "Filter", "", -1, 0, Plain, {
                {"Folders1", " Folders", "", -1, 0, Checked},
                {"FlashMovies1", " Flash Movies", "", -1, 0, Checked},
                {"ExecuteFiles1", " Applications", "", -1, 0, Checked},
                {"OtherFiles1", " Other Files", "", -1, 0, Unchecked},
                Sep("N1"),
                {"HiddenFiles1", " Hidden Files", "", -1, 0, Unchecked},
            }},
            {"Columns1", "Columns", "", -1, 0, Plain, {
                {"Name1", " Name", "", -1, 0, Unchecked},
                {"Size1", " Size", "", -1, 0, Checked},
                {"ype1", " Type", "", -1, 0, Unchecked},
                {"ime1", " Date", "", -1, 0, Checked},
                {"Attribute1", " Attribute", "", -1, 0, Checked},
            }},
            {"Sort1", "Sort", "", -1, 0, Plain, {
                {"ByNane1", " By Name", "", 0, 1, Checked},
                {"BySize1", " By Size", "", 1, 1, Unchecked},
                {"ByType1", " By Type", "", 2, 1, Unchecked},
                {"ByDate1", " By Date", "", 3, 1, Unchecked},
                Sep("N6"),
                {"Forward1", " Forward", "", -1, 2, Unchecked},
                {"Backward1", " Backward", "", -1, 2, Unchecked},
            }},
            Sep("N4"),
            {"Refresh1", "Refresh", "F5"},
        }},
        {"Play1", "&Play", "", -1, 0, Plain, {
            {"PlayPause1", "Pause", "Ctrl+U"},
            {"Stop1", "Stop", "Ctrl+S"},
            Sep("N20"),
            {"ZoomIn1", "Zoom In"},
            {"ZoomOut1", "Zoom Out"},
            Sep("N24"),
            {"OriginalSize2", "Original Size"},
            {"FullScreen1", "Full Screen", "F11", -1, 0, Unchecked},
            Sep("N23"),
            {"PreviousMoive1", "Previous Movie", "Ctrl+R"},
            {"NextMovie1", "Next Movie", "Ctrl+E"},
            Sep("N21"),
            {"Volume1", "Volume", "", -1, 0, Plain, {
                {"Up1", "Up      ", "F10"},
                {"Down1", "Down", "F9"},
                {"Mute1", "Mute", "F8"},
            }},
        }},
        {"ools1", "&Tools", "", -1, 0, Plain, {
            {"DownloadFlash1", "Download Flash", "Ctrl+D"},
            {"BrowseDownloadFolder1", "Browse Download Folder"},
            Sep("N30"),
            {"CaptureScreen1", "Capture Screen", "Ctrl+T"},
            {"BrowseCaptureFolder1", "Browse Capture Folder"},
            Sep("N26"),
            {"CompressDecompress1", "Compress Movie"},
            {"ConvertEXEtoSWF1", "Decompress Movie"},
            Sep("N13"),
            {"Option1", "Options", "Ctrl+N"},
        }},
        {"Help1", "&Help", "", -1, 0, Plain, {
            {"Contents1", "Contents", "F1"},
            {"KeyBorad1", "Keyborad"},
            Sep("N16"),
            {"MoviscopeHomepage1", "Moviscope Homepage"},
            {"CheckforUpdate1", "Check for Update"},
            Sep("N17"),
            {"About1", "About..."},
        }},
    };
    return table;
}

// The list tool bar's Filter drop-down. Its switches start checked or unchecked as in View >
// Filter and the Filter sub-menu of lvMenu1, and each one goes to FilterClick with its own name.
const std::vector<TItem> FilterMenuTable = {
    {"Folders2", "Folders", "", -1, 0, Checked},
    {"FlashMovies2", "Flash Files", "", -1, 0, Checked},
    {"ExecuteFiles2", "Applications", "", -1, 0, Checked},
    {"OtherFiles2", "Other Files", "", -1, 0, Unchecked},
    Sep("N2"),
    {"HiddenFiles2", "Hidden Files", "", -1, 0, Unchecked},
};

// The Sort drop-down. Group 1 holds the four keys, tagged 0 to 3, and group 2 holds the two
// directions, so checking a key or a direction unchecks only the others of its own group.
const std::vector<TItem> SortMenuTable = {
    {"ByFileName3", "By Name", "", 0, 1, Checked},
    {"BySize2", "By Size", "", 1, 1, Unchecked},
    {"ByType2", "By Type", "", 2, 1, Unchecked},
    {"ByDate2", "By Date", "", 3, 1, Unchecked},
    Sep("N9"),
    {"Forward3", "Forward", "", -1, 2, Checked},
    {"Backward2", "Backward", "", -1, 2, Unchecked},
};

// The Mode drop-down. A mode comes from an item's tag, not its position: Thumbnails is listed
// first but carries tag 4, ModeThumbnails. Titles starts checked, matching FViewMode's start of 0,
// ModeTitles.
const std::vector<TItem> ModeMenuTable = {
    {"thumbnails2", "Thumbnails", "", 4, 1, Unchecked},
    {"Titles2", "Titles", "", 0, 1, Checked},
    {"Icons2", "Icons", "", 1, 1, Unchecked},
    {"List2", "List", "", 2, 1, Unchecked},
    {"Details2", "Details", "", 3, 1, Unchecked},
};

// The list's pop-up when no entry is selected. It repeats the Mode, Filter and Sort drop-downs as
// sub-menus. Paste2 has no entry in ConnectCommands' table, so it is disabled there.
const std::vector<TItem> LvMenu1Table = {
    {"View3", "&Mode", "", -1, 0, Plain, {
        {"humbnails1", "Thumbnails", "", 4, 1, Unchecked},
        {"itles1", "Titles", "", 0, 1, Checked},
        {"Icons3", "Icons", "", 1, 1, Unchecked},
        {"List3", "List", "", 2, 1, Unchecked},
        {"Details3", "Details", "", 3, 1, Unchecked},
    }},
    {"Filter2", "&Filter", "", -1, 0, Plain, {
        {"Folders4", "Folders", "", -1, 0, Checked},
        {"FlashMovies3", "Flash Movies", "", -1, 0, Checked},
        {"ExecuteFiles4", "Applications", "", -1, 0, Checked},
        {"OtherFiles3", "Other Files", "", -1, 0, Unchecked},
        Sep("N27"),
        {"HiddenFiles3", "Hidden Files", "", -1, 0, Unchecked},
    }},
    {"Sort2", "&Sort", "", -1, 0, Plain, {
        {"ByName1", "By Name", "", 0, 1, Checked},
        {"BySize3", "By Size", "", 1, 1, Unchecked},
        {"ByType3", "By Type", "", 2, 1, Unchecked},
        {"ByDate3", "By Date", "", 3, 1, Unchecked},
        Sep("N28"),
        {"Forward4", "Forward", "", -1, 2, Checked},
        {"Backward3", "Backward", "", -1, 2, Unchecked},
    }},
    {"Paste2", "&Paste"},
    Sep("N31"),
    {"Refresh2", "&Refresh"},
};

// The list's pop-up for a selected entry. Of its items, only Open1, Compress1, Decompress1 and
// ExportMP31 have entries in ConnectCommands' table. The others are disabled there, before
// ConnectFileCommands runs.
const std::vector<TItem> LvMenu2Table = {
    {"Open1", "Open"},
    {"ViewwithFlashPlayer1", "Open with Flash Player"},
    Sep("N7"),
    {"Compress1", "Compress"},
    {"Decompress1", "Decompress"},
    Sep("N19"),
    {"SendTo1", "Send To...", "", -1, 0, Plain, {
        {"Desktop1", "Desktop (Create Shortcut)"},
        {"MailRecipient1", "Mail Recipient"},
        {"MyDocuments2", "My Documents"},
    }},
    {"ExportMP31", "Export MP3..."},
    Sep("N29"),
    {"Cut1", "Cut"},
    {"Copy3", "Copy"},
    {"Paste3", "Paste"},
    {"Rename2", "Rename"},
};

// The preview's pop-up. Stop2, ZoomIn2, ZoomOut2, OriginalSize3, PreviousMoive2 and NextMovie2 run
// the same handlers as their Play menu twins, while Pause1 and FullScreen2 have handlers of their
// own.
const std::vector<TItem> FlashMenuTable = {
    {"Pause1", "Pause", "Ctrl+U"},
    {"Stop2", "Stop", "Ctrl+S"},
    Sep("N32"),
    {"PreviousMoive2", "Previous", "Ctrl+R"},
    {"NextMovie2", "Next", "Ctrl+E"},
    Sep("N8"),
    {"ZoomIn2", "Zoom In"},
    {"ZoomOut2", "Zoom Out"},
    Sep("N33"),
    {"OriginalSize3", "Original Size"},
    {"FullScreen2", "Full Screen", "F11", -1, 0, Unchecked},
};

// One tool bar button. Its name becomes the object name of both the action and the button widget.
// image indexes the list passed to BuildToolBar; -1, or an index past the list's end, leaves the
// button without an icon.
struct TButton {
    const char* name;
    const char* caption;   // "-" is a separator
    int image = -1;
};

// The main tool bar, drawn from toolImagesC. ToolButton15 has no entry in ConnectCommands' table,
// so it is disabled there.
const std::vector<TButton> ToolBar1Table = {
    {"ToolButton3", "Previous", 5},
    {"ToolButton12", "Next", 6},
    {"ToolButton13", "Search", 7},
    {"ToolButton17", "-"},
    {"ToolButton1", "Download", 2},
    {"ToolButton2", "Print", 1},
    {"ToolButton15", "Mail", 4},
    {"ToolButton5", "   Options   ", 3},
    {"ToolButton18", "-"},
    {"ToolButton4", "   Home   ", 0},
    {"ToolButton14", "Help", 8},
};

// The list tool bar, drawn from toolImagesA. CreateCommands gives ToolButton8, ToolButton9 and
// ToolButton7 FilterMenu, modeMenu and sortMenu as drop-downs.
const std::vector<TButton> ToolBar2Table = {
    {"btnBack", "Back", 0},
    {"btnForward", "Go", 1},
    {"btnUp", "Up", 2},
    {"ToolButton6", "Reload", 3},
    {"ToolButton8", "Filter", 6},
    {"ToolButton9", "Mode", 4},
    {"ToolButton7", "Sort", 5},
};

// The file-command bar, drawn from toolImagesB. Its buttons have empty captions, so CreateCommands
// gives them tool tips instead.
const std::vector<TButton> ToolBar3Table = {
    {"ToolButton10", "", 0},
    {"ToolButton11", "", 1},
};

// Fills menu from items; the actions belong to owner so it finds them by name.
void BuildMenu(QObject* owner, QMenu* menu, const std::vector<TItem>& items)
{
    // Radio groups, keyed by the table's group number and local to this call. A sub-menu's
    // recursive call starts a fresh hash, so equal numbers in different menus never share a group.
    QHash<int, QActionGroup*> groups;
    for (const TItem& item : items) {
        QAction* action = nullptr;
        // A row with child rows becomes a sub-menu parented to menu and is filled by recursion.
        // Its menuAction, owned by the sub-menu, is what the rest of the loop names and
        // configures.
        if (!item.items.empty()) {
            auto* sub = new QMenu(QString::fromUtf8(item.caption), menu);
            sub->setObjectName(QString::fromUtf8(item.name));
            BuildMenu(owner, sub, item.items);
            action = sub->menuAction();
            menu->addMenu(sub);
        } else {
            // Leaf actions, separators included, are parented to owner rather than to the menu, so
            // they live as long as the window and the menu only lists them.
            action = new QAction(QString::fromUtf8(item.caption), owner);
            if (qstrcmp(item.caption, "-") == 0) {
                action->setText(QString());
                action->setSeparator(true);
            }
            menu->addAction(action);
        }
        // For a sub-menu, this names its menuAction as well as the QMenu named above. Action(name)
        // then finds the action under the row's name.
        action->setObjectName(QString::fromUtf8(item.name));
        // Only rows whose key string has a first character get a shortcut. For example, "Ctrl+O"
        // goes on New1, while Delete1 gets none.
        if (*item.key)
            action->setShortcut(QKeySequence(QString::fromUtf8(item.key)));
        // Untagged rows set no data, so their action's data stays an empty QVariant.
        if (item.tag >= 0)
            action->setData(item.tag);
        // The state here is only the starting check mark. Later clicks toggle it through the
        // action itself.
        if (item.state != Plain) {
            action->setCheckable(true);
            action->setChecked(item.state == Checked);
        }
        // The first row with a given group number creates the group, and later rows join it. With
        // the Exclusive policy, checking BySize2 unchecks ByFileName3, but it leaves Forward3 and
        // Backward2 of group 2 alone.
        if (item.group) {
            // A reference into the hash, so a group created below is stored in the slot that was
            // still null.
            QActionGroup*& group = groups[item.group];
            if (!group) {
                // The group is parented to the menu, so it lives as long as the menu does.
                group = new QActionGroup(menu);
                // Named after its menu. For example, the keys of View > Sort form "Sort1Group1"
                // and the directions of the Sort drop-down form "sortMenuGroup2".
                group->setObjectName(menu->objectName() + QStringLiteral("Group%1").arg(item.group));
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            }
            group->addAction(action);
        }
    }
}

// Tool bars are flat: no sub-menus, shortcuts, tags, check marks or groups. Each row yields only a
// caption, an optional icon and a name.
void BuildToolBar(QObject* owner, QToolBar* bar, const std::vector<TButton>& buttons,
                  const std::vector<QIcon>& images)
{
    for (const TButton& b : buttons) {
        QAction* action;
        // Separators are created by the bar itself, not by owner, but they still receive their
        // row's name below.
        if (qstrcmp(b.caption, "-") == 0) {
            action = bar->addSeparator();
        } else {
            action = new QAction(QString::fromUtf8(b.caption), owner);
            // The bounds check keeps a short or empty image list from being read past its end. For
            // example, ToolButton14's image 8 needs at least nine icons in toolImagesC.
            if (b.image >= 0 && size_t(b.image) < images.size())
                action->setIcon(images[size_t(b.image)]);
            bar->addAction(action);
        }
        action->setObjectName(QString::fromUtf8(b.name));
        // The button widget the bar made for the action gets the same name, so the button itself
        // can also be found by name.
        if (QWidget* w = bar->widgetForAction(action))
            w->setObjectName(QString::fromUtf8(b.name));
    }
}

} // namespace

// Builds every menu and tool bar from the tables, then wires them up. ToolBar1 to ToolBar3 and the
// three tool image lists must already exist, since they are used here without checks. Handlers are
// connected last so that every action exists when ConnectCommands walks them.
void TMoviscope_Main::CreateCommands()
{
    // menuBar() returns the window's bar, creating it on first use. The menus below then hang
    // under the window, where findChildren from this reaches them.
    Moviscope_MainMenu = menuBar();
    Moviscope_MainMenu->setObjectName(QStringLiteral("Moviscope_MainMenu"));
    Moviscope_MainMenu->setAccessibleName(QStringLiteral("Main menu"));
    for (const TItem& top : MainMenuTable()) {
        auto* menu = new QMenu(QString::fromUtf8(top.caption), Moviscope_MainMenu);
        menu->setObjectName(QString::fromUtf8(top.name));
        // The top menu's action is named too, so Action("File1") finds it. The QMenu of that name
        // is a separate object that Action never returns.
        menu->menuAction()->setObjectName(QString::fromUtf8(top.name));
        BuildMenu(this, menu, top.items);
        Moviscope_MainMenu->addMenu(menu);
    }

    // Pop-ups are parented to the window but added to no bar. Each is named before BuildMenu runs,
    // because BuildMenu builds its group names from the menu's name.
    const auto popup = [this](const char* name, const std::vector<TItem>& table) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromUtf8(name));
        BuildMenu(this, menu, table);
        return menu;
    };
    FilterMenu = popup("FilterMenu", FilterMenuTable);
    sortMenu = popup("sortMenu", SortMenuTable);
    modeMenu = popup("modeMenu", ModeMenuTable);
    lvMenu1 = popup("lvMenu1", LvMenu1Table);
    lvMenu2 = popup("lvMenu2", LvMenu2Table);
    FlashMenu = popup("FlashMenu", FlashMenuTable);

    // Each bar takes its own image list, so the same index means a different icon on each bar.
    BuildToolBar(this, ToolBar1, ToolBar1Table, toolImagesC);
    BuildToolBar(this, ToolBar2, ToolBar2Table, toolImagesA);
    BuildToolBar(this, ToolBar3, ToolBar3Table, toolImagesB);
    ToolBar3->setAccessibleName(QStringLiteral("File commands"));
    // Action returns nullptr for an unknown name and these calls do not check. They rely on
    // ToolBar3Table having just created both names.
    Action(QStringLiteral("ToolButton10"))->setToolTip(QStringLiteral("Delete"));
    Action(QStringLiteral("ToolButton11"))->setToolTip(QStringLiteral("Rename"));

    // The drop-down buttons of the list tool bar.
    const std::pair<const char*, QMenu*> dropDowns[] = {
        {"ToolButton8", FilterMenu}, {"ToolButton9", modeMenu}, {"ToolButton7", sortMenu}};
    // A drop-down action carries a menu, so ConnectCommands skips it, neither connecting nor
    // disabling it. This loop must therefore run before ConnectCommands; otherwise the three
    // buttons would already have been disabled for lacking a handler.
    for (const auto& [name, menu] : dropDowns) {
        QAction* action = Action(QString::fromUtf8(name));
        action->setMenu(menu);
        // MenuButtonPopup splits the button. Its arrow opens the menu, and its main part triggers
        // the action itself.
        if (auto* button = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(action)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    }

    // Actions missing from ConnectCommands' table, such as Copy1 or ToolButton10, are already
    // disabled when ConnectFileCommands runs.
    ConnectCommands();
    ConnectFileCommands();
}

// Connects each named action to its handler by object name. A command reachable from several
// places, such as Refresh1, Refresh2 and ToolButton6, therefore runs one method. Actions created
// after this call are neither connected nor disabled.
void TMoviscope_Main::ConnectCommands()
{
    // Keys are object names from the tables, compared by QString ordering. Mode, column, filter
    // and sort key items pass their own name, which ViewModeClick and SortKeyClick use to read
    // that item's tag. The direction items pass only true or false.
    const std::map<QString, std::function<void()>> handlers = {
        {QStringLiteral("Exit1"), [this] { Exit1Click(); }},
        // Help and about (MainFrmHelp.cpp)
        {QStringLiteral("Contents1"), [this] { Contents1Click(); }},
        {QStringLiteral("ToolButton14"), [this] { Contents1Click(); }},
        {QStringLiteral("KeyBorad1"), [this] { KeyBorad1Click(); }},
        {QStringLiteral("MoviscopeHomepage1"), [this] { MoviscopeHomepage1Click(); }},
        {QStringLiteral("ToolButton4"), [this] { MoviscopeHomepage1Click(); }},
        {QStringLiteral("CheckforUpdate1"), [this] { CheckforUpdate1Click(); }},
        {QStringLiteral("About1"), [this] { About1Click(); }},
        // Printing and frame capture
        {QStringLiteral("Print1"), [this] { Print1Click(); }},
        {QStringLiteral("ToolButton2"), [this] { ToolButton2Click(); }},
        {QStringLiteral("PrintSetup1"), [this] { PrintSetup1Click(); }},
        {QStringLiteral("CaptureScreen1"), [this] { CaptureScreen1Click(); }},
        {QStringLiteral("BrowseCaptureFolder1"), [this] { BrowseCaptureFolder1Click(); }},
        // Web download (web/MainFrmDownload.cpp)
        {QStringLiteral("DownloadFlash1"), [this] { DownloadFlash1Click(); }},
        {QStringLiteral("ToolButton1"), [this] { DownloadFlash1Click(); }},
        {QStringLiteral("BrowseDownloadFolder1"), [this] { BrowseDownloadFolder1Click(); }},
        {QStringLiteral("oolBar1"), [this] { oolBar1Click(); }},
        {QStringLiteral("StatusBar2"), [this] { StatusBar2Click(); }},
        {QStringLiteral("PreviewPanel1"), [this] { PreviewPanel1Click(); }},
        {QStringLiteral("Folders3"), [this] { Folders3Click(); }},
        {QStringLiteral("Search1"), [this] { Search1Click(); }},
        {QStringLiteral("Search2"), [this] { Search2Click(); }},
        {QStringLiteral("ToolButton13"), [this] { Search2Click(); }},
        {QStringLiteral("Favorite1"), [this] { Favorite1Click(); }},
        {QStringLiteral("Catalogs1"), [this] { Catalogs1Click(); }},
        {QStringLiteral("Downloads1"), [this] { Downloads1Click(); }},
        {QStringLiteral("Refresh1"), [this] { RefreshFolder(); }},
        {QStringLiteral("Refresh2"), [this] { RefreshFolder(); }},
        {QStringLiteral("ToolButton6"), [this] { RefreshFolder(); }},
        {QStringLiteral("Option1"), [this] { Option1Click(); }},
        {QStringLiteral("ToolButton5"), [this] { Option1Click(); }},
        // Navigation (MainFrmNavigate.cpp)
        {QStringLiteral("btnBack"), [this] { GoBack(); }},
        {QStringLiteral("Back1"), [this] { GoBack(); }},
        {QStringLiteral("btnForward"), [this] { GoForward(); }},
        {QStringLiteral("Forward2"), [this] { GoForward(); }},
        {QStringLiteral("btnUp"), [this] { GoUp(); }},
        {QStringLiteral("Uponeblance1"), [this] { GoUp(); }},
        {QStringLiteral("New1"), [this] { ListViewDblClick(); }},
        {QStringLiteral("Open1"), [this] { ListViewDblClick(); }},
        {QStringLiteral("OpenFlash1"), [this] { OpenFlash1Click(); }},
        {QStringLiteral("OpenLocation1"), [this] { OpenLocation1Click(); }},
        // Preview, playback and volume (MainFrmPreview.cpp, MainFrmVolume.cpp)
        {QStringLiteral("PlayPause1"), [this] { PlayPause1Click(); }},
        {QStringLiteral("Pause1"), [this] { Pause1Click(); }},
        {QStringLiteral("Stop1"), [this] { Stop1Click(); }},
        {QStringLiteral("Stop2"), [this] { Stop1Click(); }},
        {QStringLiteral("ZoomIn1"), [this] { ZoomIn1Click(); }},
        {QStringLiteral("ZoomIn2"), [this] { ZoomIn1Click(); }},
        {QStringLiteral("ZoomOut1"), [this] { ZoomOut1Click(); }},
        {QStringLiteral("ZoomOut2"), [this] { ZoomOut1Click(); }},
        {QStringLiteral("OriginalSize2"), [this] { OriginalSize2Click(); }},
        {QStringLiteral("OriginalSize3"), [this] { OriginalSize2Click(); }},
        {QStringLiteral("FullScreen1"), [this] { FullScreen1Click(); }},
        {QStringLiteral("FullScreen2"), [this] { FullScreen2Click(); }},
        {QStringLiteral("PreviousMoive1"), [this] { SelectPreviousEntry(); }},
        {QStringLiteral("PreviousMoive2"), [this] { SelectPreviousEntry(); }},
        {QStringLiteral("ToolButton3"), [this] { SelectPreviousEntry(); }},
        {QStringLiteral("NextMovie1"), [this] { SelectNextEntry(); }},
        {QStringLiteral("NextMovie2"), [this] { SelectNextEntry(); }},
        {QStringLiteral("ToolButton12"), [this] { SelectNextEntry(); }},
        {QStringLiteral("Up1"), [this] { Up1Click(); }},
        {QStringLiteral("Down1"), [this] { Down1Click(); }},
        {QStringLiteral("Mute1"), [this] { Mute1Click(); }},
        // Compression and sound export (MainFrmFileCommands.cpp)
        {QStringLiteral("CompressDecompress1"), [this] { CompressSelected(); }},
        {QStringLiteral("Compress1"), [this] { CompressSelected(); }},
        {QStringLiteral("ConvertEXEtoSWF1"), [this] { DecompressSelected(); }},
        {QStringLiteral("Decompress1"), [this] { DecompressSelected(); }},
        {QStringLiteral("Outport1"), [this] { ExportMovieSounds(); }},
        {QStringLiteral("ExportMP31"), [this] { ExportMovieSounds(); }},
        // View modes, columns, filters and sorting (MainFrmView.cpp, MainFrmFilter.cpp, MainFrmSort.cpp)
        {QStringLiteral("thumbnails1"), [this] { ViewModeClick(QStringLiteral("thumbnails1")); }},
        {QStringLiteral("thumbnails2"), [this] { ViewModeClick(QStringLiteral("thumbnails2")); }},
        {QStringLiteral("humbnails1"), [this] { ViewModeClick(QStringLiteral("humbnails1")); }},
        {QStringLiteral("Titles1"), [this] { ViewModeClick(QStringLiteral("Titles1")); }},
        {QStringLiteral("Titles2"), [this] { ViewModeClick(QStringLiteral("Titles2")); }},
        {QStringLiteral("itles1"), [this] { ViewModeClick(QStringLiteral("itles1")); }},
        {QStringLiteral("Icons1"), [this] { ViewModeClick(QStringLiteral("Icons1")); }},
        {QStringLiteral("Icons2"), [this] { ViewModeClick(QStringLiteral("Icons2")); }},
        {QStringLiteral("Icons3"), [this] { ViewModeClick(QStringLiteral("Icons3")); }},
        {QStringLiteral("List1"), [this] { ViewModeClick(QStringLiteral("List1")); }},
        {QStringLiteral("List2"), [this] { ViewModeClick(QStringLiteral("List2")); }},
        {QStringLiteral("List3"), [this] { ViewModeClick(QStringLiteral("List3")); }},
        {QStringLiteral("Details1"), [this] { ViewModeClick(QStringLiteral("Details1")); }},
        {QStringLiteral("Details2"), [this] { ViewModeClick(QStringLiteral("Details2")); }},
        {QStringLiteral("Details3"), [this] { ViewModeClick(QStringLiteral("Details3")); }},
        {QStringLiteral("Name1"), [this] { ColumnClick(QStringLiteral("Name1")); }},
        {QStringLiteral("Size1"), [this] { ColumnClick(QStringLiteral("Size1")); }},
        {QStringLiteral("ype1"), [this] { ColumnClick(QStringLiteral("ype1")); }},
        {QStringLiteral("ime1"), [this] { ColumnClick(QStringLiteral("ime1")); }},
        {QStringLiteral("Attribute1"), [this] { ColumnClick(QStringLiteral("Attribute1")); }},
        {QStringLiteral("Folders1"), [this] { FilterClick(QStringLiteral("Folders1")); }},
        {QStringLiteral("Folders2"), [this] { FilterClick(QStringLiteral("Folders2")); }},
        {QStringLiteral("Folders4"), [this] { FilterClick(QStringLiteral("Folders4")); }},
        {QStringLiteral("FlashMovies1"), [this] { FilterClick(QStringLiteral("FlashMovies1")); }},
        {QStringLiteral("FlashMovies2"), [this] { FilterClick(QStringLiteral("FlashMovies2")); }},
        {QStringLiteral("FlashMovies3"), [this] { FilterClick(QStringLiteral("FlashMovies3")); }},
        {QStringLiteral("ExecuteFiles1"), [this] { FilterClick(QStringLiteral("ExecuteFiles1")); }},
        {QStringLiteral("ExecuteFiles2"), [this] { FilterClick(QStringLiteral("ExecuteFiles2")); }},
        {QStringLiteral("ExecuteFiles4"), [this] { FilterClick(QStringLiteral("ExecuteFiles4")); }},
        {QStringLiteral("OtherFiles1"), [this] { FilterClick(QStringLiteral("OtherFiles1")); }},
        {QStringLiteral("OtherFiles2"), [this] { FilterClick(QStringLiteral("OtherFiles2")); }},
        {QStringLiteral("OtherFiles3"), [this] { FilterClick(QStringLiteral("OtherFiles3")); }},
        {QStringLiteral("HiddenFiles1"), [this] { FilterClick(QStringLiteral("HiddenFiles1")); }},
        {QStringLiteral("HiddenFiles2"), [this] { FilterClick(QStringLiteral("HiddenFiles2")); }},
        {QStringLiteral("HiddenFiles3"), [this] { FilterClick(QStringLiteral("HiddenFiles3")); }},
        {QStringLiteral("ByNane1"), [this] { SortKeyClick(QStringLiteral("ByNane1")); }},
        {QStringLiteral("ByFileName3"), [this] { SortKeyClick(QStringLiteral("ByFileName3")); }},
        {QStringLiteral("ByName1"), [this] { SortKeyClick(QStringLiteral("ByName1")); }},
        {QStringLiteral("BySize1"), [this] { SortKeyClick(QStringLiteral("BySize1")); }},
        {QStringLiteral("BySize2"), [this] { SortKeyClick(QStringLiteral("BySize2")); }},
        {QStringLiteral("BySize3"), [this] { SortKeyClick(QStringLiteral("BySize3")); }},
        {QStringLiteral("ByType1"), [this] { SortKeyClick(QStringLiteral("ByType1")); }},
        {QStringLiteral("ByType2"), [this] { SortKeyClick(QStringLiteral("ByType2")); }},
        {QStringLiteral("ByType3"), [this] { SortKeyClick(QStringLiteral("ByType3")); }},
        {QStringLiteral("ByDate1"), [this] { SortKeyClick(QStringLiteral("ByDate1")); }},
        {QStringLiteral("ByDate2"), [this] { SortKeyClick(QStringLiteral("ByDate2")); }},
        {QStringLiteral("ByDate3"), [this] { SortKeyClick(QStringLiteral("ByDate3")); }},
        {QStringLiteral("Forward1"), [this] { SortDirectionClick(true); }},
        {QStringLiteral("Forward3"), [this] { SortDirectionClick(true); }},
        {QStringLiteral("Forward4"), [this] { SortDirectionClick(true); }},
        {QStringLiteral("Backward1"), [this] { SortDirectionClick(false); }},
        {QStringLiteral("Backward2"), [this] { SortDirectionClick(false); }},
        {QStringLiteral("Backward3"), [this] { SortDirectionClick(false); }},
    };

    // findChildren searches all descendants. It therefore reaches actions owned by the window as
    // well as those owned by menus and bars, such as sub-menu actions and tool bar separators.
    for (QAction* action : findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name.isEmpty() || action->isSeparator() || action->menu())
            continue;   // separators, sub-menus and drop-down buttons stay as they are
        const auto h = handlers.find(name);
        // A disabled item still appears, greyed out, and is never connected. For example, Paste2
        // in lvMenu1 ends up this way.
        if (h == handlers.end()) {
            // Its behaviour comes with a later part of the program.
            action->setEnabled(false);
            continue;
        }
        // The handler is passed wrapped by Reported. Giving this as the context ends the
        // connection when the window is destroyed.
        connect(action, &QAction::triggered, this, Reported(h->second));
    }
}

// Runs the Options dialog on the stack and hands it the shared databases. exec blocks until the
// dialog closes, and the dialog is destroyed on return.
void TMoviscope_Main::Option1Click()
{
    TOptionDialog dialog(this, FDatabases);
    dialog.exec();
}

// Returns the first QAction found under name among all descendants, menus and bars included.
// Because only QAction objects match, a QMenu or tool button with the same name is never returned.
// Callers that dereference the result, as CreateCommands does, must be sure the name exists.
QAction* TMoviscope_Main::Action(const QString& name) const
{
    for (QAction* action : findChildren<QAction*>(name))
        return action;
    return nullptr;
}
