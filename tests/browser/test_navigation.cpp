// Navigation: the path box history, Back, Go and Up, typed paths, the folder tree,
// opening entries and "Open Flash Movie".

#include "test_mainwindow_fixture.h"

#include "browser/listing/FolderTree.h"
#include "browser/listing/OpenDlg.h"
#include "browser/listing/PathHistory.h"
#include "browser/listing/SpecialFolders.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/shell/MyComputerFolder.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/SystemBeep.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QTreeView>

namespace {

const QString MyComputer = QStringLiteral("My Computer");

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

void MakeDir(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

void SendKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void SendMouse(QWidget* viewport, QEvent::Type type, Qt::MouseButton button, const QPoint& at)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void Click(QAbstractItemView* view, const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
{
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    SendMouse(view->viewport(), QEvent::MouseButtonPress, button, at);
    SendMouse(view->viewport(), QEvent::MouseButtonRelease, button, at);
}

void DoubleClick(QAbstractItemView* view, const QModelIndex& index)
{
    Click(view, index);
    const QPoint at = view->visualRect(index).center();
    SendMouse(view->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    SendMouse(view->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

// Waits for the file system's change notice to reach the event loop.
template <typename Cond>
bool WaitFor(Cond cond)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return cond();
}

TItemIdList IdListOfText(const QString& text)
{
    return text == MyComputer ? MyComputerIdList() : IdListOfPath(text);
}

class NavigationTest : public MainWindowTest {
protected:
    QTemporaryDir tmp;
    QString root;
    int beeps = 0;
    QList<QUrl> opened;
    TBeeper oldBeeper;
    TShellOpener oldOpener;
    TOpenFileChooser oldChooser;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        root = QDir::cleanPath(tmp.path());
        oldBeeper = SetBeeper([this] { ++beeps; });
        oldOpener = SetShellOpener([this](const QUrl& url) { opened << url; });
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        SetBeeper(oldBeeper);
        SetShellOpener(oldOpener);
        SetOpenFileChooser(oldChooser);
    }

    // Types a text into the path box and presses Enter; the key arrives at the combo box,
    // as a typed key does.
    void EnterPath(const QString& text)
    {
        window->cbPath->setEditText(text);
        SendKey(window->cbPath, Qt::Key_Return);
    }
    QStringList History() const
    {
        QStringList items;
        for (int i = 0; i < window->cbPath->count(); ++i)
            items << window->cbPath->itemText(i);
        return items;
    }
    QModelIndex Row(const QString& name) const
    {
        for (int r = 0; r < window->FListModel->rowCount(); ++r)
            if (window->ShownItem(r)->DisplayName == name)
                return window->FListModel->index(r, 0);
        ADD_FAILURE() << "no entry " << name.toStdString();
        return QModelIndex();
    }
    void Select(const QString& name)
    {
        window->ListView->selectionModel()->setCurrentIndex(Row(name), QItemSelectionModel::ClearAndSelect);
    }
};

}  // namespace

TEST(FriendlyPath, SpecialFoldersBecomeReadable)
{
    QStringList ids, names;
    FillSpecialFolders(ids, names);
    const QString computer = "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    const QString panel = "::{21EC2020-3AEA-1069-A2DD-08002B30309D}";
    const struct {
        QString parsing, readable;
    } cases[] = {
        {"/home/user/Movies", "/home/user/Movies"},
        {computer, "My Computer"},
        {computer + "\\" + panel, "My Computer\\Control Panel"},
        {"::{450D8FBA-AD25-11D0-98A8-0800361B1103}", "My Documents"},
        {"::{640167B4-59B0-47A6-B335-A6B3C0695AEA}", "Protable Media Devices"},
        // Found only when spelled exactly; then replaced in every case.
        {computer.toLower(), computer.toLower()},
        {computer + "\\" + computer.toLower(), "My Computer\\My Computer"},
        {"::{00000000-0000-0000-0000-000000000000}", "::{00000000-0000-0000-0000-000000000000}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FriendlyPath(c.parsing, ids, names), c.readable) << c.parsing.toStdString();
}

TEST(PathHistory, NewestFirstNeverReordered)
{
    TPathHistory h;
    const auto list = [](const char* id) { return TItemIdList::Of(id); };
    bool inserted = false;
    EXPECT_EQ(h.Update("My Computer", list("mc"), &inserted), 0);
    EXPECT_TRUE(inserted);
    h.Update("/a", list("a"));
    h.Update("/b", list("b"));
    h.Update("/c", list("c"));
    // A known folder, in another case, keeps its place and its first list.
    EXPECT_EQ(h.Update("/A", list("other"), &inserted), 2);
    EXPECT_FALSE(inserted);
    ASSERT_EQ(h.Count(), 4);
    EXPECT_EQ(h.At(2).text, "/a");
    EXPECT_EQ(h.At(2).pidl, list("a"));
    EXPECT_EQ(h.IndexOf("my computer"), 3);
    EXPECT_EQ(h.IndexOf("/d"), -1);

    const struct {
        QString box;
        int back, forward;
    } walk[] = {
        {"/c", 1, -1},                 // the newest has nothing newer
        {"/b", 2, 0},
        {"My Computer", -1, 2},        // the oldest has nothing older
        {"/elsewhere", 0, -1},         // a text not in the list goes back to the newest
    };
    for (const auto& w : walk) {
        EXPECT_EQ(h.BackIndex(w.box), w.back) << w.box.toStdString();
        EXPECT_EQ(h.ForwardIndex(w.box), w.forward) << w.box.toStdString();
    }
}

TEST_F(NavigationTest, HistoryWalkWithBackAndGo)
{
    Create();
    const QString a = root + "/A", b = root + "/B", c = root + "/C";
    for (const QString& d : {a, b, c}) {
        MakeDir(d);
        EnterPath(d);
    }
    ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    const QStringList history{c, b, a, MyComputer};
    EXPECT_EQ(History(), history);

    const struct {
        const char* action;
        QString listed;
        int beeps;
    } steps[] = {
        {"btnBack", b, 0},        {"Back1", a, 0},         {"btnBack", MyComputer, 0},
        {"Back1", MyComputer, 1}, {"btnForward", a, 1},    {"Forward2", b, 1},
        {"btnForward", c, 1},     {"Forward2", c, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " -> " + s.listed.toStdString());
        A(s.action)->trigger();
        EXPECT_EQ(window->cbPath->currentText(), s.listed);
        EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfText(s.listed));
        EXPECT_EQ(beeps, s.beeps);
        EXPECT_EQ(History(), history);
    }

    // Choosing A from the drop-down list lists it and leaves the list as it was;
    // Back from there is My Computer.
    window->cbPath->setCurrentIndex(2);
    emit window->cbPath->activated(2);
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(a));
    EXPECT_EQ(History(), history);
    A("btnBack")->trigger();
    EXPECT_EQ(window->FListing.FCurrentPIDL, MyComputerIdList());

    // The arrow keys pick items too.
    SendKey(window->cbPath->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(window->cbPath->currentText(), a);
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(a));

    // A typed text is looked up ignoring case before the shell is asked to parse it.
    EnterPath("my computer");
    EXPECT_EQ(window->FListing.FCurrentPIDL, MyComputerIdList());
    EXPECT_EQ(window->cbPath->currentText(), MyComputer);
    EXPECT_EQ(History(), history);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(NavigationTest, TypedPathsAndTheFileSystemRoot)
{
    Create();
    // From the start: the root, Back to My Computer, Go to the root again, then a beep.
    EnterPath("/");
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath("/"));
    A("btnBack")->trigger();
    EXPECT_EQ(window->cbPath->currentText(), MyComputer);
    A("btnForward")->trigger();
    EXPECT_EQ(window->cbPath->currentText(), "/");
    A("btnForward")->trigger();
    EXPECT_EQ(beeps, 1);

    // "~" is home; a trailing "/" names the same folder.
    EnterPath("~");
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(HomePath()));
    EXPECT_EQ(window->cbPath->currentText(), HomePath());
    MakeDir(root + "/x");
    EnterPath(root + "/x/");
    EXPECT_EQ(window->cbPath->currentText(), root + "/x");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(NavigationTest, UpBeepsOnlyBelowTheDesktop)
{
    Create();
    MakeDir(root + "/sub");
    const struct {
        QString start;
        const char* action;
        QString listed;
        int beeps;
    } cases[] = {
        {MyComputer, "btnUp", MyComputer, 1},
        {MyComputer, "Uponeblance1", MyComputer, 1},
        {"/", "btnUp", MyComputer, 0},
        {root + "/sub", "Uponeblance1", root, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toStdString() + " " + c.action);
        window->BrowseTo(IdListOfText(c.start));
        beeps = 0;
        A(c.action)->trigger();
        EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfText(c.listed));
        EXPECT_EQ(window->cbPath->currentText(), c.listed);
        EXPECT_EQ(beeps, c.beeps);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(NavigationTest, BadTypedPathsShowTheErrorAndChangeNothing)
{
    Create();
    Touch(root + "/movie.swf");
    MakeDir(root + "/sub");
    EnterPath(root);
    ASSERT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root));
    const QStringList history = History();
    const int rows = window->FListModel->rowCount();

    const QString bad[] = {
        root + "/missing",
        root + "/movie.swf",                          // a file, not a folder
        "relative/name",
        "",
        "~/no-such-folder-here-" + QFileInfo(root).fileName(),
        "::{00000000-0000-0000-0000-000000000000}",
        "D:",                                         // no drive letters here
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        errors.clear();
        EnterPath(text);
        EXPECT_EQ(errors.size(), 1);
        EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root));
        EXPECT_EQ(window->FListModel->rowCount(), rows);
        EXPECT_EQ(History(), history);
    }
    EXPECT_TRUE(errors.first().contains("No such file")) << errors.first().toStdString();
}

TEST_F(NavigationTest, OpeningEntries)
{
    Create();
    MakeDir(root + "/sub");
    Touch(root + "/sub/inner.swf");
    Touch(root + "/sub/later.swf");
    MakeDir(root + "/gone");
    Touch(root + "/movie.swf");
    EnterPath(root);

    // A movie goes to the desktop's player, not the preview; the listing stays.
    Select("movie.swf");
    A("New1")->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(root + "/movie.swf")});
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root));

    // A folder is entered, by double-click, and its first entry selected alone.
    DoubleClick(window->ListView, Row("sub"));
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root + "/sub"));
    EXPECT_EQ(window->ListView->currentIndex().row(), 0);
    EXPECT_EQ(window->ListView->selectionModel()->selectedIndexes(), QModelIndexList{window->FListModel->index(0, 0)});
    EXPECT_EQ(opened.size(), 1);

    // With several selected, the first one in list order opens.
    auto* selection = window->ListView->selectionModel();
    selection->select(window->FListModel->index(1, 0), QItemSelectionModel::ClearAndSelect);
    selection->select(window->FListModel->index(0, 0), QItemSelectionModel::Select);
    A("Open1")->trigger();
    EXPECT_EQ(opened.last(), QUrl::fromLocalFile(root + "/sub/inner.swf"));

    // A folder removed since the listing: the error, and the listing stays.
    A("btnBack")->trigger();
    Select("gone");
    ASSERT_TRUE(QDir(root).rmdir("gone"));
    errors.clear();
    SendKey(window->ListView, Qt::Key_Return);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root));

    // Nothing selected: nothing happens.
    errors.clear();
    selection->clearSelection();
    A("Open1")->trigger();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root));
}

// Every way of opening an entry does the same in each of the five views: a folder is
// listed, a movie goes to the desktop's player.
TEST_F(NavigationTest, EveryWayOfOpeningWorksInEveryView)
{
    Create();
    MakeDir(root + "/sub");
    Touch(root + "/sub/inner.swf");
    Touch(root + "/movie.swf");
    const char* const modes[] = {"Titles1", "Icons1", "List1", "Details1", "thumbnails1"};
    enum TWay { ByDoubleClick, ByEnter, ByReturn, ByOpenCommand };
    const char* const wayNames[] = {"double click", "Enter", "Return", "Ctrl+O"};
    for (const char* mode : modes)
        for (TWay way : {ByDoubleClick, ByEnter, ByReturn, ByOpenCommand}) {
            SCOPED_TRACE(std::string(mode) + " by " + wayNames[way]);
            EnterPath(root);
            A(mode)->trigger();
            QAbstractItemView* view = window->CurrentListView();
            ASSERT_TRUE(view->isVisible());
            const auto open = [&](const QString& name) {
                const QModelIndex index = Row(name);
                Select(name);
                switch (way) {
                case ByDoubleClick: DoubleClick(view, index); break;
                case ByEnter: SendKey(view, Qt::Key_Enter); break;
                case ByReturn: SendKey(view, Qt::Key_Return); break;
                case ByOpenCommand: A("New1")->trigger(); break;
                }
            };
            opened.clear();
            open("movie.swf");
            EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(root + "/movie.swf")});
            EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root));
            open("sub");
            EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root + "/sub"));
            EXPECT_EQ(opened.size(), 1);
        }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(NavigationTest, OpenFlashMovie)
{
    Create();
    QString chosen, filter;
    oldChooser = SetOpenFileChooser([&](QWidget*, const QString& f) {
        filter = f;
        return chosen;
    });

    A("OpenFlash1")->trigger();   // cancelled
    EXPECT_EQ(filter, "Shockwave Flash Movies(*.swf)");
    EXPECT_TRUE(opened.isEmpty());

    chosen = root + "/picked.swf";
    A("OpenFlash1")->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(chosen)});

    // In full screen the movie plays in the preview instead.
    auto* flash = qobject_cast<TShockwaveFlash*>(window->Flash1);
    if (!flash)
        GTEST_SKIP() << "the preview is not a player control";
    window->FFullScreen = true;
    A("OpenFlash1")->trigger();
    window->FFullScreen = false;
    EXPECT_EQ(flash->Movie(), chosen);
    EXPECT_EQ(opened.size(), 1);
}

// The keys of a browser: Alt+Left and Alt+Right walk the history, Alt+Up and Backspace
// in the list go up; Backspace in the path box edits the text only.
TEST_F(NavigationTest, HistoryAndUpKeys)
{
    Create();
    QApplication::setActiveWindow(window.get());
    MakeDir(root + "/a/b");
    EnterPath(root);
    EnterPath(root + "/a");
    EnterPath(root + "/a/b");
    const QString parent = QFileInfo(root).path();
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool inPathBox;
        QString listed;
    } steps[] = {
        {"back", Qt::Key_Left, Qt::AltModifier, false, root + "/a"},
        {"back again", Qt::Key_Left, Qt::AltModifier, false, root},
        {"forward", Qt::Key_Right, Qt::AltModifier, false, root + "/a"},
        {"forward from the path box", Qt::Key_Right, Qt::AltModifier, true, root + "/a/b"},
        {"up", Qt::Key_Up, Qt::AltModifier, false, root + "/a"},
        {"up by Backspace", Qt::Key_Backspace, Qt::NoModifier, false, root},
        {"Backspace in the path box", Qt::Key_Backspace, Qt::NoModifier, true, root},
        {"up by Backspace again", Qt::Key_Backspace, Qt::NoModifier, false, parent},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        QWidget* target = step.inPathBox ? static_cast<QWidget*>(window->cbPath->lineEdit())
                                         : static_cast<QWidget*>(window->CurrentListView());
        target->setFocus();
        window->cbPath->lineEdit()->end(false);
        const QString typed = window->cbPath->currentText();
        QTest::keyClick(target, Qt::Key(step.key), step.modifiers);
        EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(step.listed));
        if (step.inPathBox && step.key == Qt::Key_Backspace) {
            EXPECT_EQ(window->cbPath->currentText(), typed.left(typed.size() - 1));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// --- The folder tree

namespace {

// The tree's node of a file-system folder, read and expanded down from My Computer.
QModelIndex TreeNodeOf(TFolderTreeModel& model, QTreeView* view, const QString& path)
{
    const QModelIndex desktop = model.DesktopIndex();
    model.fetchMore(desktop);
    QModelIndex node = model.FindChild(desktop, "My Computer");
    const auto step = [&](const QString& name) {
        if (!node.isValid())
            return;
        if (model.canFetchMore(node))
            model.fetchMore(node);
        if (view)
            view->expand(node);
        node = model.FindChild(node, name);
    };
    step("File System");
    for (const QString& part : path.split('/', Qt::SkipEmptyParts))
        step(part);
    return node;
}

}  // namespace

// However a folder comes to be listed, the tree shows its node, opened down to it; a
// folder without a node of its own (a hidden one) shows the nearest node above it.
TEST_F(NavigationTest, FolderTreeFollowsTheListedFolder)
{
    Create();
    MakeDir(root + "/One/Inner");
    MakeDir(root + "/One/.hidden");
    QTreeView* tree = window->ShellTreeView1;
    auto* model = qobject_cast<TFolderTreeModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    const struct {
        QString typed, node;
    } cases[] = {
        {root + "/One/Inner", root + "/One/Inner"},
        {root + "/One/.hidden", root + "/One"},
        {MyComputer, MyComputer},
        {root, root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EnterPath(c.typed);
        ASSERT_EQ(window->FListing.FCurrentPIDL, IdListOfText(c.typed));
        const QModelIndex node = tree->currentIndex();
        EXPECT_EQ(model->IdListOf(node), IdListOfText(c.node));
        EXPECT_TRUE(tree->selectionModel()->isSelected(node));
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
            EXPECT_TRUE(tree->isExpanded(up)) << up.data().toString().toStdString();
    }
    // Going back (to the hidden folder, the newest before) moves the tree as well.
    A("btnBack")->trigger();
    EXPECT_EQ(model->IdListOf(tree->currentIndex()), IdListOfPath(root + "/One"));
}

TEST_F(NavigationTest, FolderTreeClicksListFolders)
{
    Create();
    MakeDir(root + "/One/Inner");
    MakeDir(root + "/Two");
    QTreeView* tree = window->ShellTreeView1;
    auto* model = qobject_cast<TFolderTreeModel*>(tree->model());
    ASSERT_NE(model, nullptr);

    // Rooted at the desktop, open from the start; My Computer opens at the first activation.
    const QModelIndex desktop = model->DesktopIndex();
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(desktop.data().toString(), "Desktop");
    EXPECT_TRUE(tree->isExpanded(desktop));
    const QModelIndex computer = model->FindChild(desktop, "My Computer");
    ASSERT_TRUE(computer.isValid());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(tree->isExpanded(computer));

    const QPersistentModelIndex one(TreeNodeOf(*model, tree, root + "/One"));
    ASSERT_TRUE(one.isValid());
    QApplication::processEvents();

    Click(tree, one);
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root + "/One"));
    EXPECT_EQ(window->cbPath->currentText(), root + "/One");

    // Only the left button lists.
    const QModelIndex two = model->FindChild(one.parent(), "Two");
    Click(tree, two, Qt::RightButton);
    EXPECT_EQ(window->FListing.FCurrentPIDL, IdListOfPath(root + "/One"));

    // The desktop node lists My Computer.
    Click(tree, desktop);
    EXPECT_EQ(window->FListing.FCurrentPIDL, MyComputerIdList());

    // A node whose folder has gone: the error, the listing stays, and the node goes.
    ASSERT_TRUE(QDir(root).rename("Two", "Moved"));
    errors.clear();
    Click(tree, two);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(window->FListing.FCurrentPIDL, MyComputerIdList());
    const QPersistentModelIndex parent(one.parent());
    EXPECT_TRUE(WaitFor([&] { return !model->FindChild(parent, "Two").isValid(); }));
    EXPECT_TRUE(model->FindChild(parent, "Moved").isValid());
    EXPECT_TRUE(one.isValid() && model->FindChild(parent, "One") == one) << "nodes still there are kept";
}

TEST(FolderTreeModel, FoldersOnlyInShellOrderAndFollowsTheDisk)
{
    QTemporaryDir tmp;
    const QString root = QDir::cleanPath(tmp.path());
    for (const char* d : {"d10", "d2", "Beta", ".hidden", "keep/child"})
        MakeDir(root + "/" + d);
    Touch(root + "/file.swf");

    TFolderTreeModel model;
    const QModelIndex folder = TreeNodeOf(model, nullptr, root);
    ASSERT_TRUE(folder.isValid());
    model.fetchMore(folder);
    QStringList names;
    for (int r = 0; r < model.rowCount(folder); ++r)
        names << model.index(r, 0, folder).data().toString();
    EXPECT_EQ(names, (QStringList{"Beta", "d2", "d10", "keep"}));
    EXPECT_FALSE(model.index(0, 0, folder).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(model.IdListOf(model.index(3, 0, folder)), IdListOfPath(root + "/keep"));

    // A read folder is watched; what changes on disk shows without asking.
    const QPersistentModelIndex keep = model.index(3, 0, folder);
    model.fetchMore(keep);
    ASSERT_EQ(model.rowCount(keep), 1);
    EXPECT_TRUE(model.WatchedPaths().contains(root));
    MakeDir(root + "/c-new");
    EXPECT_TRUE(WaitFor([&] { return model.FindChild(folder, "c-new").isValid(); }));
    ASSERT_TRUE(QDir(root).rmdir("d2"));
    EXPECT_TRUE(WaitFor([&] { return !model.FindChild(folder, "d2").isValid(); }));
    names.clear();
    for (int r = 0; r < model.rowCount(folder); ++r)
        names << model.index(r, 0, folder).data().toString();
    EXPECT_EQ(names, (QStringList{"Beta", "c-new", "d10", "keep"}));
    // The node kept its place in the model and its children.
    ASSERT_TRUE(keep.isValid());
    EXPECT_EQ(keep.data().toString(), "keep");
    EXPECT_EQ(model.rowCount(keep), 1);

    // A read folder that goes loses its node, and its watch.
    ASSERT_TRUE(QDir(root + "/keep").removeRecursively());
    EXPECT_TRUE(WaitFor([&] { return !keep.isValid(); }));
    EXPECT_FALSE(model.WatchedPaths().contains(root + "/keep"));
}
