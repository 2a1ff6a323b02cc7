// The five filter switches through their fifteen menu items: the shown entries, the
// three check marks of each switch, the status counts and the Details view's new listing.

#include "test_mainwindow_fixture.h"

#include "platform/shell/ShellFolder.h"
#include "platform/vcl/StatusBar.h"

#include <QAction>
#include <QDir>
#include <QListView>
#include <QTreeView>

namespace {

void Touch(const QString& path, int bytes = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

struct TSwitch {
    const char* items[3];   // View menu, FilterMenu, lvMenu1
};
const TSwitch Folders{{"Folders1", "Folders2", "Folders4"}};
const TSwitch Movies{{"FlashMovies1", "FlashMovies2", "FlashMovies3"}};
const TSwitch Applications{{"ExecuteFiles1", "ExecuteFiles2", "ExecuteFiles4"}};
const TSwitch Others{{"OtherFiles1", "OtherFiles2", "OtherFiles3"}};
const TSwitch Hidden{{"HiddenFiles1", "HiddenFiles2", "HiddenFiles3"}};

class FilterTest : public MainWindowTest {
protected:
    QTemporaryDir folder;
    QString path = QDir::cleanPath(folder.path());

    void SetUp() override
    {
        MainWindowTest::SetUp();
        Touch(path + "/a.swf", 3000);
        Touch(path + "/b.exe", 10);
        Touch(path + "/c.txt");
        Touch(path + "/.d.swf");
        ASSERT_TRUE(QDir(path).mkdir("sub"));
        Create();
        window->BrowseTo(IdListOfPath(path));
    }
    QStringList Shown()
    {
        QStringList names;
        for (int i = 0; i < window->FListModel->rowCount(); ++i)
            names << window->FListModel->index(i, 0).data().toString();
        return names;
    }
    QString Status() { return window->StatusBar1->PanelText(0); }
    // The marks of the three copies, which must agree.
    bool Mark(const TSwitch& s)
    {
        const bool first = A(s.items[0])->isChecked();
        for (const char* item : s.items)
            EXPECT_EQ(A(item)->isChecked(), first) << item;
        return first;
    }
};

TEST_F(FilterTest, SwitchesFromAnyMenuKeepTheThreeMarksInStep)
{
    EXPECT_EQ(Shown(), QStringList({"sub", "a.swf", "b.exe"}));
    EXPECT_EQ(Status(), " Total 3 file(s), 2 filtered");
    EXPECT_TRUE(Mark(Folders));
    EXPECT_TRUE(Mark(Movies));
    EXPECT_TRUE(Mark(Applications));
    EXPECT_FALSE(Mark(Others));
    EXPECT_FALSE(Mark(Hidden));

    struct Step {
        const char* item;
        const TSwitch* changed;
        bool on;
        QStringList shown;
        const char* status;
    };
    const Step steps[] = {
        {"OtherFiles2", &Others, true, {"sub", "a.swf", "b.exe", "c.txt"}, " Total 4 file(s), 1 filtered"},
        {"HiddenFiles3", &Hidden, true, {"sub", ".d.swf", "a.swf", "b.exe", "c.txt"}, " Total 5 file(s), 0 filtered"},
        // A hidden movie goes with the movies even while hidden entries are shown.
        {"FlashMovies1", &Movies, false, {"sub", "b.exe", "c.txt"}, " Total 3 file(s), 2 filtered"},
        {"Folders4", &Folders, false, {"b.exe", "c.txt"}, " Total 2 file(s), 3 filtered"},
        {"ExecuteFiles2", &Applications, false, {"c.txt"}, " Total 1 file(s), 4 filtered"},
        {"OtherFiles1", &Others, false, {}, " Total 0 file(s), 5 filtered"},
        {"FlashMovies3", &Movies, true, {".d.swf", "a.swf"}, " Total 2 file(s), 3 filtered"},
        {"HiddenFiles2", &Hidden, false, {"a.swf"}, " Total 1 file(s), 4 filtered"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.item);
        A(s.item)->trigger();
        EXPECT_EQ(Mark(*s.changed), s.on);
        EXPECT_EQ(Shown(), s.shown);
        EXPECT_EQ(Status(), s.status);
        if (!s.shown.isEmpty()) {
            EXPECT_EQ(window->ListView->currentIndex().row(), 0);
            EXPECT_EQ(window->FStatusName, s.shown.front());
        }
    }
    EXPECT_EQ(window->FListing.FShowMovies, true);
    EXPECT_EQ(window->FListing.FShowHidden, false);
    EXPECT_EQ(window->FListing.FShowOthers, false);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FilterTest, RefilterRestoresTheShellOrderAndReloadsDetails)
{
    A("Details1")->trigger();
    A("Titles2")->trigger();
    A("BySize1")->trigger();
    A("Backward1")->trigger();
    ASSERT_EQ(Shown(), QStringList({"sub", "a.swf", "b.exe"}));   // a.swf is the larger
    A("Forward1")->trigger();
    ASSERT_EQ(Shown(), QStringList({"sub", "b.exe", "a.swf"}));
    window->ListView->setCurrentIndex(window->FListModel->index(2, 0));

    // Outside the Details view the entries in memory are filtered again: a file made
    // since the listing does not appear, the order is the shell's, the first is selected.
    Touch(path + "/new.swf");
    A("OtherFiles3")->trigger();
    EXPECT_EQ(Shown(), QStringList({"sub", "a.swf", "b.exe", "c.txt"}));
    EXPECT_EQ(window->ListView->currentIndex().row(), 0);
    for (const TShellItem& e : window->FListing.FShownItems) {
        EXPECT_EQ(e.ThumbIndex, -1);
        EXPECT_TRUE(e.HeaderPending);
    }
    // The copies are fresh: details come back as the rows are shown.
    for (const TShellItem& e : window->FListing.FShownItems)
        EXPECT_TRUE(e.DetailsPending) << e.DisplayName.toStdString();
    window->LoadAllDetails();
    EXPECT_EQ(window->FListing.ShownItem(1)->SizeInKB, 3);
    for (const TShellItem& e : window->FListing.FAllItems)
        EXPECT_TRUE(e.DetailsPending);
}

TEST_F(FilterTest, DetailsViewListsTheFolderAgain)
{
    A("Details2")->trigger();
    Touch(path + "/new.swf");
    A("OtherFiles2")->trigger();
    EXPECT_EQ(Shown(), QStringList({"sub", "a.swf", "b.exe", "c.txt", "new.swf"}));
    EXPECT_EQ(Status(), " Total 5 file(s), 1 filtered");
    EXPECT_EQ(window->ListViewDetails->currentIndex().row(), 0);
    EXPECT_TRUE(Mark(Others));
}

TEST_F(FilterTest, EmptyListingSelectsNothing)
{
    QTemporaryDir empty;
    window->BrowseTo(IdListOfPath(QDir::cleanPath(empty.path())));
    EXPECT_EQ(Status(), " Total 0 file(s), 0 filtered");
    EXPECT_FALSE(window->ListView->currentIndex().isValid());
    A("HiddenFiles1")->trigger();
    EXPECT_EQ(Status(), " Total 0 file(s), 0 filtered");
    EXPECT_FALSE(window->ListView->selectionModel()->hasSelection());
}

TEST_F(FilterTest, VanishedFolder)
{
    ASSERT_TRUE(QDir(path).removeRecursively());
    // Filtering what is in memory needs no folder.
    A("OtherFiles1")->trigger();
    EXPECT_EQ(Shown(), QStringList({"sub", "a.swf", "b.exe", "c.txt"}));
    EXPECT_TRUE(errors.isEmpty());

    // The Details view's new listing fails with the error; the switch and the list stay.
    A("Details1")->trigger();
    A("OtherFiles1")->trigger();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.front().isEmpty());
    EXPECT_FALSE(Mark(Others));
    EXPECT_FALSE(window->FListing.FShowOthers);
    EXPECT_EQ(Shown(), QStringList({"sub", "a.swf", "b.exe", "c.txt"}));
}

}  // namespace
