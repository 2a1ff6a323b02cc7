// The folder list's five view modes, the Details columns and their odd menu, the rows
// prepared for painting, type-ahead, the right-click menus and the rename hooks.

#include "test_mainwindow_fixture.h"
#include "platform/vcl/FormScale.h"

#include "platform/shell/ShellFolder.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThread>
#include <QTreeView>

namespace {

// Creates or truncates the file at path and fills it with bytes copies of 'x'. A failed open fails
// the test, but the ASSERT only returns from this helper.
void Touch(const QString& path, int bytes = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// For each mode number from 0 to 4, the names of the three menu actions that set it, as A() looks
// them up. Row 3 is Details and row 4 is Thumbnails, matching the looks table and the Thumbnails
// constant.
const char* const ModeItems[5][3] = {
    {"Titles1", "Titles2", "itles1"},  {"Icons1", "Icons2", "Icons3"},          {"List1", "List2", "List3"},
    {"Details1", "Details2", "Details3"}, {"thumbnails1", "thumbnails2", "humbnails1"},
};

// A fixture that lists a temporary folder in the main window and drives its views with paints,
// mouse clicks and header reads.
class ViewTest : public MainWindowTest {
protected:
    QTemporaryDir folder;
    // Cleaned so that it compares equal to the paths the listing builds.
    QString path = QDir::cleanPath(folder.path());

    // Each file gets 10 bytes. The window is created on the first call only, so a later call lists
    // the same folder again in the existing window.
    void List(const QStringList& files, const QStringList& folders = {})
    {
        for (const QString& f : files)
            Touch(path + "/" + f, 10);
        for (const QString& d : folders)
            ASSERT_TRUE(QDir(path).mkdir(d));
        if (!window)
            Create();
        window->BrowseTo(IdListOfPath(path));
    }
    void ListMany(int count)
    {
        QStringList files;
        // Zero-padded names such as m00042.swf keep name order equal to creation order, so row
        // 2999 is m02999.swf.
        for (int i = 0; i < count; ++i)
            files << QString("m%1.swf").arg(i, 5, 10, QLatin1Char('0'));
        List(files);
    }
    void Paint()
    {
        // repaint paints at once, and processEvents then handles what the paint queued. Rows are
        // prepared while they are painted.
        window->CurrentListView()->viewport()->repaint();
        QApplication::processEvents();
    }
    // True while the entry at that row has not yet been prepared for display.
    bool Pending(int row) { return window->FListing.ShownItem(row)->DetailsPending; }
    QStringList Headers()
    {
        QStringList captions;
        for (int i = 0; i < window->FListModel->columnCount(); ++i)
            captions << window->FListModel->headerData(i, Qt::Horizontal).toString();
        return captions;
    }
    void Press(QAbstractItemView* view, const QPoint& at, Qt::MouseButton button)
    {
        QWidget* vp = view->viewport();
        // Press and release are sent straight to the viewport at the given point. For the right
        // button the context-menu event is sent too, so the menu handlers run as after a real
        // right click.
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), button, button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QApplication::sendEvent(vp, &release);
        if (button == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
            QApplication::sendEvent(vp, &menu);
        }
    }
};

TEST_F(ViewTest, EveryModeItemSetsTheModeAndItsThreeMarks)
{
    List({"a.swf", "b.swf"}, {"sub"});
    struct Look {
        bool details;
        QListView::ViewMode viewMode;
        QListView::Flow flow;
        // Only Details has a width of 0, and Details skips every ListView check.
        int gridWidth;    // 0: not checked
        int gridHeight;   // 0: follows the font
        int icon;
        bool large;
    };
    // The text modes' grids are design sizes scaled to the list's font.
    const TDesignScale scale(window->ListView);
    const Look looks[5] = {
        {false, QListView::IconMode, QListView::LeftToRight, scale.X(80), scale.Y(80), 32, true},
        {false, QListView::ListMode, QListView::LeftToRight, scale.X(125), 0, 16, false},
        {false, QListView::ListMode, QListView::TopToBottom, scale.X(125), 0, 16, false},
        {true, QListView::ListMode, QListView::TopToBottom, 0, 0, 16, false},
        {false, QListView::IconMode, QListView::LeftToRight, 115, 145, 96, true},
    };
    // Each item from a mode other than its own, so every change is seen.
    for (int from : {3, 0}) {
        for (int mode = 0; mode < 5; ++mode) {
            for (const char* item : ModeItems[mode]) {
                SCOPED_TRACE(item);
                A(ModeItems[mode == from ? (from + 1) % 5 : from][0])->trigger();
                A(item)->trigger();
                EXPECT_EQ(window->FViewMode, mode);
                // The three items of the current mode are checked, and the other twelve are not.
                for (int m = 0; m < 5; ++m)
                    for (const char* other : ModeItems[m])
                        EXPECT_EQ(A(other)->isChecked(), m == mode) << other;
                const Look& look = looks[mode];
                EXPECT_EQ(window->ListViewStack->currentWidget(),
                          look.details ? static_cast<QWidget*>(window->ListViewDetails)
                                       : static_cast<QWidget*>(window->ListView));
                EXPECT_TRUE(window->ListViewStack->isVisible());
                EXPECT_EQ(window->FListModel->LargeIcons(), look.large);
                if (look.details)
                    continue;
                EXPECT_EQ(window->ListView->viewMode(), look.viewMode);
                EXPECT_EQ(window->ListView->flow(), look.flow);
                EXPECT_EQ(window->ListView->gridSize().width(), look.gridWidth);
                if (look.gridHeight) {
                    EXPECT_EQ(window->ListView->gridSize().height(), look.gridHeight);
                }
                EXPECT_EQ(window->ListView->iconSize(), QSize(look.icon, look.icon));
            }
        }
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ViewTest, DetailsLoadsEveryEntryAndKeepsItsColumns)
{
    // With 600 entries only the painted top rows are prepared, so the last row stays pending.
    ListMany(600);
    Paint();
    EXPECT_FALSE(Pending(0)) << "the painted rows are prepared";
    EXPECT_TRUE(Pending(599));

    // Details needs the columns of every entry, so switching to it prepares all 600 rows and
    // clears FNameSortOnly.
    A("Details2")->trigger();
    EXPECT_FALSE(window->FNameSortOnly);
    for (int row = 0; row < 600; ++row)
        ASSERT_FALSE(Pending(row)) << row;
    EXPECT_EQ(Headers(), QStringList({"Name", "Size", "Date", "Attributes"}));
    QHeaderView* header = window->ListViewDetails->header();
    // Design widths scaled to the font, and never narrower than what the cells and the captions
    // need: a date shows whole.
    const TDesignScale scale(window->ListViewDetails);
    const int widths[] = {120, 60, 100, 75};
    for (int i = 0; i < 4; ++i) {
        // Each column is at least its scaled design width, the width of its widest cell and its
        // caption's size hint.
        EXPECT_GE(header->sectionSize(i), scale.X(widths[i])) << i;
        EXPECT_GE(header->sectionSize(i), static_cast<QAbstractItemView*>(window->ListViewDetails)->sizeHintForColumn(i)) << i;
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << i;
    }
    // A 10-byte file is shown as 1KB.
    EXPECT_EQ(window->FListModel->index(599, 1).data().toString(), "1KB");

    // Leaving Details and coming back keeps the same four columns.
    A("Titles1")->trigger();
    A("Details1")->trigger();
    EXPECT_EQ(Headers(), QStringList({"Name", "Size", "Date", "Attributes"}));
}

TEST_F(ViewTest, ColumnItemsChangeColumnsOnlyInTheDetailsView)
{
    List({"a.swf", "b.swf"});
    // Titles: the mark toggles, the flag stays.
    A("ype1")->trigger();
    EXPECT_TRUE(A("ype1")->isChecked());
    EXPECT_FALSE(window->FShowType);
    A("Details3")->trigger();
    EXPECT_EQ(Headers(), QStringList({"Name", "Size", "Date", "Attributes"}));
    // The next click in Details takes the item's new mark: off, so still no Type column.
    A("ype1")->trigger();
    EXPECT_FALSE(A("ype1")->isChecked());
    EXPECT_EQ(Headers(), QStringList({"Name", "Size", "Date", "Attributes"}));
    A("ype1")->trigger();
    EXPECT_EQ(Headers(), QStringList({"Name", "Size", "Type", "Date", "Attributes"}));
    EXPECT_EQ(window->ListViewDetails->header()->sectionSize(2), TDesignScale(window->ListViewDetails).X(100));

    // Row 1 is made current before columns are removed, to show that a column change keeps the
    // selection.
    window->ListViewDetails->selectionModel()->setCurrentIndex(
        window->FListModel->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Turning off Size, Date and Attributes leaves Name and Type.
    for (const char* item : {"Size1", "ime1", "Attribute1"})
        A(item)->trigger();
    EXPECT_EQ(Headers(), QStringList({"Name", "Type"}));
    EXPECT_FALSE(window->FShowSize || window->FShowDate || window->FShowAttributes);
    EXPECT_EQ(window->ListViewDetails->currentIndex().row(), 1) << "a column change keeps the selection";
    EXPECT_TRUE(window->ListViewDetails->selectionModel()->isRowSelected(1, QModelIndex()));

    // Name only ever gains its mark.
    for (int click = 0; click < 2; ++click) {
        // Name stays shown: each click leaves its item checked.
        A("Name1")->trigger();
        EXPECT_TRUE(A("Name1")->isChecked());
    }
    EXPECT_EQ(Headers(), QStringList({"Name", "Type"}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST(ColumnText, SizeAndAttributes)
{
    TShellItem folder;
    folder.IsFolder = true;
    folder.SizeInKB = 4;
    // A folder's Size cell is empty whatever its SizeInKB; a file's is its count followed by KB.
    EXPECT_EQ(TShellListModel::ColumnText(folder, TShellListModel::ColSize), "");
    TShellItem file;
    file.SizeInKB = 1;
    EXPECT_EQ(TShellListModel::ColumnText(file, TShellListModel::ColSize), "1KB");
    file.SizeInKB = 15;
    EXPECT_EQ(TShellListModel::ColumnText(file, TShellListModel::ColSize), "15KB");

    // Only some bits add a letter, and letters always come in the order R, H, S, A. For example
    // 0x10 adds nothing, and all bits set still gives just RHSA.
    const std::pair<uint32_t, const char*> attributes[] = {
        {0x00, ""}, {0x21, "RA"}, {0x27, "RHSA"}, {0x10, ""}, {0x12, "H"}, {0x04, "S"}, {0xFFFFFFFF, "RHSA"}};
    for (const auto& [bits, text] : attributes)
        EXPECT_EQ(TShellListModel::AttributesText(bits), text) << bits;
}

TEST(FindShownItem, PrefixFromStartWithWrap)
{
    TListing listing;
    for (const char* name : {"Abacus", "abba", "ABC", "other", "zeta", "\xc3\x89t\xc3\xa9"}) {
        TShellItem e;
        e.DisplayName = QString::fromUtf8(name);
        listing.FShownItems.push_back(e);
    }
    struct Case {
        const char* text;
        int start;
        bool wrap;
        int found;
    };
    // The first entry from start whose DisplayName begins with text, folding case only for a to z.
    // With wrap the search goes on from the top. An empty text matches at start, and a start
    // outside the list gives -1 even with wrap.
    const Case cases[] = {
        {"AB", 0, false, 0}, {"ab", 1, false, 1}, {"aB", 3, false, -1}, {"AB", 3, true, 0},
        {"zeta", 0, false, 4}, {"ZETAS", 0, true, -1}, {"o", 5, true, 3}, {"", 2, false, 2},
        {"\xc3\xa9", 0, true, -1},   // only a to z fold
        {"\xc3\x89", 0, true, 5},   {"a", 6, true, -1}, {"a", -1, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing.FindShownItem(QString::fromUtf8(c.text), c.start, c.wrap), c.found)
            << c.text << " from " << c.start;
}

TEST_F(ViewTest, TypeAheadSelectsFromTheCurrentEntry)
{
    List({"Abacus.swf", "abba.swf", "ABC.swf", "other.swf", "zeta.swf"});
    // With an interval of 1 ms, each call after the 5 ms sleep begins a new search. The interval
    // is set back to 400 at the end.
    QApplication::setKeyboardInputInterval(1);
    const auto type = [this](const char* text) {
        QThread::msleep(5);   // a new search, not a continuation of the last one
        window->CurrentListView()->keyboardSearch(QString::fromUtf8(text));
        return window->CurrentListView()->currentIndex().row();
    };
    for (const char* mode : {"Titles1", "Details1"}) {
        SCOPED_TRACE(mode);
        A(mode)->trigger();
        window->CurrentListView()->setCurrentIndex(window->FListModel->index(0, 0));
        // From row 0, "AB" skips the current Abacus and finds abba at row 1; "ab" then finds row
        // 2; "aB" wraps round to row 0.
        EXPECT_EQ(type("AB"), 1) << "a new search starts after the current entry";
        EXPECT_EQ(type("ab"), 2);
        EXPECT_EQ(type("aB"), 0) << "and wraps to the top";
        EXPECT_EQ(type("ZE"), 4) << "the last entry is found too";
        EXPECT_EQ(type("q"), 4) << "no match leaves the selection";
    }
    QApplication::setKeyboardInputInterval(400);
}

TEST_F(ViewTest, PaintedRowsArePreparedInEveryFlow)
{
    ListMany(3000);
    int thumbAsks = 0;
    // Counts how often rows ask for their thumbnail. Only the last file has one, index 7.
    window->FListing.FThumbIndexOf = [&thumbAsks](const QString& p) {
        ++thumbAsks;
        return p.endsWith("m02999.swf") ? 7 : -1;
    };
    for (const char* mode : {"Titles1", "Icons1", "List1", "thumbnails1"}) {
        SCOPED_TRACE(mode);
        A(mode)->trigger();
        // RefreshFolder makes every entry pending again, so each mode starts unprepared.
        window->RefreshFolder();   // every entry pending again
        Paint();
        EXPECT_FALSE(Pending(0));
        EXPECT_TRUE(Pending(1500));
        EXPECT_TRUE(Pending(2999));
        window->CurrentListView()->scrollTo(window->FListModel->index(2999, 0));
        Paint();
        EXPECT_FALSE(Pending(2999));
        EXPECT_TRUE(Pending(1500));
        // Only the Thumbnails mode takes the thumbnail index while it prepares a row; the other
        // modes leave -1.
        EXPECT_EQ(window->FListing.ShownItem(2999)->ThumbIndex, std::string(mode) == "thumbnails1" ? 7 : -1);
    }
    // More than none but fewer than 1500 asks over all four modes, so only painted rows ask, never
    // all 3000 entries.
    EXPECT_GT(thumbAsks, 0);
    EXPECT_LT(thumbAsks, 1500);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ViewTest, RightClickMenuFollowsTheSelection)
{
    List({"a.swf", "b.swf"});
    for (const char* mode : {"Titles1", "Details1"}) {
        SCOPED_TRACE(mode);
        A(mode)->trigger();
        QApplication::processEvents();
        QAbstractItemView* view = window->CurrentListView();
        view->clearSelection();
        // A right click on an item selects that item first and opens lvMenu2. A right click on
        // empty space opens lvMenu1.
        const QPoint onItem = view->visualRect(window->FListModel->index(1, 0)).center();
        Press(view, onItem, Qt::RightButton);
        EXPECT_TRUE(window->lvMenu2->isVisible());
        EXPECT_FALSE(window->lvMenu1->isVisible());
        EXPECT_EQ(view->currentIndex().row(), 1) << "the click selected the entry first";
        window->lvMenu2->hide();

        // A point near the viewport's bottom-right corner. With two entries listed, it is asserted
        // to lie outside every item.
        const QPoint empty(view->viewport()->width() - 5, view->viewport()->height() - 5);
        ASSERT_FALSE(view->indexAt(empty).isValid());
        Press(view, empty, Qt::RightButton);
        EXPECT_TRUE(window->lvMenu1->isVisible());
        EXPECT_FALSE(window->lvMenu2->isVisible());
        window->lvMenu1->hide();
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ViewTest, RenameDrawingEndsInTheThumbnailsView)
{
    ListMany(400);
    // Outside the Thumbnails view a press leaves a rename alone.
    window->FEditing = true;
    Press(window->ListView, QPoint(2, 2), Qt::LeftButton);
    EXPECT_TRUE(window->FEditing);

    A("thumbnails2")->trigger();
    EXPECT_FALSE(window->FEditing) << "entering the Thumbnails view";
    window->FEditing = true;
    Press(window->ListView, QPoint(2, 2), Qt::LeftButton);
    EXPECT_FALSE(window->FEditing) << "a left press";
    window->FEditing = true;
    // With 400 entries the scroll bar has a range, so moving it to its maximum is a real scroll.
    window->ListView->verticalScrollBar()->setValue(window->ListView->verticalScrollBar()->maximum());
    EXPECT_FALSE(window->FEditing) << "a scroll";
    window->FEditing = true;
    window->FEditIndex = 3;
    window->ListViewEndLabelEdit();
    EXPECT_FALSE(window->FEditing) << "the end of the edit";
}

}  // namespace
