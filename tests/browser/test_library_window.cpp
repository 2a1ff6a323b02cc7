// The Favorites, Categories and History pages of the main window, over the window's own
// library database.
#include "test_mainwindow_fixture.h"

#include "browser/listing/FolderTree.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/shell/ShellFolder.h"

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QTreeView>

// Readable failures: texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class LibraryWindowTest : public MainWindowTest {
protected:
    QTemporaryDir movies;

    void Activate()
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(window.get(), &activate);
        QApplication::processEvents();
    }
    void CreateActive()
    {
        Create();
        Activate();
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    // The page whose tree the test drives, as a user would have it in front of them.
    void ShowPage(QWidget* sheet)
    {
        window->PageControl1->setCurrentWidget(sheet);
        QApplication::processEvents();
    }
    // A second run over the same program folder.
    void Restart()
    {
        window->close();
        window.reset();
        CreateActive();
    }
    QStringList Rows(const QString& select)
    {
        QSqlQuery q(window->FDatabases.ADOConnection2.Database());
        EXPECT_TRUE(q.exec(select));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join('|');
        }
        return rows;
    }
    void AddPage(const QString& url, const QString& title, int daysAgo, const QString& folder)
    {
        QSqlQuery q(window->FDatabases.ADOConnection2.Database());
        ASSERT_TRUE(q.prepare("INSERT INTO WEB_TABLE (URL, TITLE, DATE, FLASH_PATH) VALUES (?, ?, ?, ?)"));
        for (const QVariant& v : {QVariant(url), QVariant(title),
                                  QVariant(QDate::currentDate().addDays(-daysAgo).toString("yyyy-MM-dd")), QVariant(folder)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    QString Movies() const { return QDir::cleanPath(movies.path()); }
    void Touch(const QString& name)
    {
        QFile f(Movies() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Lists the movie folder and selects every entry of the list.
    void ListMoviesAndSelectAll()
    {
        window->BrowseTo(IdListOfPath(Movies()));
        window->ListView->selectAll();
    }
    // The labels of a tree with every node opened, children indented by two spaces per level.
    static QStringList Labels(QAbstractItemModel* model, const QModelIndex& parent = {}, int level = 0)
    {
        QStringList labels;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            if (model->canFetchMore(i))
                model->fetchMore(i);
            labels << QString(level * 2, ' ') + i.data().toString();
            labels << Labels(model, i, level + 1);
        }
        return labels;
    }
    // Whether a category label is being edited in place.
    bool Editing()
    {
        QApplication::processEvents();
        for (const QLineEdit* e : window->TreeView2->findChildren<QLineEdit*>())
            if (e->isVisible())
                return true;
        return false;
    }
    QModelIndex Category(const QString& name)
    {
        const QAbstractItemModel* m = window->TreeView2->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == name)
                return m->index(r, 0);
        return {};
    }
};

TEST_F(LibraryWindowTest, PageButtonsWork)
{
    CreateActive();
    for (QToolButton* b : {window->SpeedButton2, window->SpeedButton3, window->SpeedButton4, window->SpeedButton5,
                           window->SpeedButton6, window->SpeedButton7, window->SpeedButton8, window->SpeedButton9})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(Labels(window->TreeView3->model()), QStringList({"My Favorites"}));
}

TEST_F(LibraryWindowTest, NewNamesCategoriesFromZeroInEachRun)
{
    CreateActive();
    ShowPage(window->TabSheet7);
    window->SpeedButton5->click();
    window->SpeedButton5->click();
    EXPECT_EQ(Labels(window->TreeView2->model()), QStringList({"Category0", "Category1"}));
    EXPECT_TRUE(Editing());
    EXPECT_EQ(window->TreeView2->currentIndex(), Category("Category1"));
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0", "Category1"}));

    Restart();
    ShowPage(window->TabSheet7);
    EXPECT_EQ(Labels(window->TreeView2->model()), QStringList({"Category0", "Category1"}));
    // Category0 is stored already: a bare node, nothing written, no editing.
    window->SpeedButton5->click();
    EXPECT_EQ(Labels(window->TreeView2->model()), QStringList({"Category0", "Category1", "Category0"}));
    EXPECT_FALSE(Editing());
    EXPECT_TRUE(window->TreeView2->model()->index(2, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0", "Category1"}));
    window->SpeedButton5->click();   // Category1: stored too
    window->SpeedButton5->click();
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0", "Category1", "Category2"}));
    EXPECT_TRUE(Editing());
}

TEST_F(LibraryWindowTest, DroppedMoviesAreFiledOnceAndShownPerDrop)
{
    for (const char* name : {"a.swf", "b.exe", "c.SWF", "d.swf.txt"})
        Touch(name);
    ASSERT_TRUE(QDir(Movies()).mkdir("folder.swf"));
    CreateActive();
    ShowPage(window->TabSheet7);
    window->SpeedButton5->click();
    window->SpeedButton5->click();
    QApplication::processEvents();
    ListMoviesAndSelectAll();
    EXPECT_EQ(window->SelectedListRows().size(), 4u);   // d.swf.txt is an "other" file, filtered out
    // Selecting the folder "folder.swf" makes the preview try to read it as a movie; that
    // report is the preview's business, not the library's.
    errors.clear();

    const QModelIndex target = Category("Category1");
    ASSERT_TRUE(target.isValid());
    const QPoint at = window->TreeView2->visualRect(target).center();
    window->TreeView2DragDrop(at);
    // A drop onto a member files into its category.
    const QPoint member = window->TreeView2->visualRect(window->TreeView2->model()->index(0, 0, target)).center();
    window->TreeView2DragDrop(member);
    const QString a = Movies() + "/a.swf", c = Movies() + "/c.SWF";
    EXPECT_EQ(Labels(window->TreeView2->model()),
              QStringList({"Category0", "Category1", "  " + a, "  " + c, "  " + a, "  " + c}));
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE"), QStringList({"Category1|" + a, "Category1|" + c}));
    // Nowhere to drop: nothing.
    window->TreeView2DragDrop(QPoint(5, window->TreeView2->viewport()->height() - 2));
    EXPECT_EQ(Rows("SELECT FILE_NAME FROM CAT_TABLE").size(), 2);

    // Only the folder list is a drag source, in every view mode.
    for (int mode = ModeTitles; mode <= ModeThumbnails; ++mode) {
        window->ApplyViewMode(mode);
        EXPECT_TRUE(window->CurrentListView()->dragEnabled()) << mode;
    }
    EXPECT_TRUE(window->IsListDragSource(window->ListView));
    EXPECT_TRUE(window->IsListDragSource(window->ListViewDetails));
    EXPECT_FALSE(window->IsListDragSource(window->TreeView3));
    EXPECT_FALSE(window->IsListDragSource(nullptr));

    // The next run shows each stored member once.
    window->close();
    window.reset();
    Create();
    Activate();
    EXPECT_EQ(Labels(window->TreeView2->model()), QStringList({"Category0", "Category1", "  " + a, "  " + c}));
}

TEST_F(LibraryWindowTest, DeletingACategoryRemovesItsMembers)
{
    Touch("a.swf");
    Touch("b.swf");
    CreateActive();
    ShowPage(window->TabSheet7);
    window->SpeedButton5->click();
    window->SpeedButton5->click();
    QApplication::processEvents();
    ListMoviesAndSelectAll();
    for (const char* name : {"Category0", "Category1"})
        window->TreeView2DragDrop(window->TreeView2->visualRect(Category(name)).center());
    ASSERT_EQ(Rows("SELECT FILE_NAME FROM CAT_TABLE").size(), 4);

    // A member: that one row only.
    window->TreeView2->setCurrentIndex(window->TreeView2->model()->index(1, 0, Category("Category0")));
    window->SpeedButton6->click();
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE"),
              QStringList({"Category0|" + Movies() + "/a.swf", "Category1|" + Movies() + "/a.swf",
                           "Category1|" + Movies() + "/b.swf"}));
    // A category: its name and all its members.
    window->TreeView2->setCurrentIndex(Category("Category1"));
    window->SpeedButton6->click();
    EXPECT_EQ(Labels(window->TreeView2->model()), QStringList({"Category0", "  " + Movies() + "/a.swf"}));
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0"}));
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE"), QStringList({"Category0|" + Movies() + "/a.swf"}));
    // Nothing selected: nothing happens.
    window->TreeView2->setCurrentIndex(QModelIndex());
    window->SpeedButton6->click();
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0"}));
}

TEST_F(LibraryWindowTest, RenamingStoresQuotedNamesAndAsksBeforeJoiningTwo)
{
    Touch("a.swf");
    CreateActive();
    ShowPage(window->TabSheet7);
    QStringList asked;
    bool join = false;
    window->FConfirmMerge = [&](const QString& renamed, const QString& existing) {
        asked << renamed + ">" + existing;
        return join;
    };
    window->SpeedButton5->click();
    window->SpeedButton5->click();
    QApplication::processEvents();
    ListMoviesAndSelectAll();
    window->TreeView2DragDrop(window->TreeView2->visualRect(Category("Category1")).center());
    QAbstractItemModel* model = window->TreeView2->model();

    // A name with quotes is stored like any other, in both tables.
    const QString quoted = "My \"best\" movies";
    EXPECT_TRUE(model->setData(Category("Category1"), quoted));
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0", quoted}));
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_TABLE"), QStringList({quoted}));

    // Onto an existing name: asked; "No" keeps both as they were.
    model->setData(Category("Category0"), quoted);
    QApplication::processEvents();
    EXPECT_EQ(asked, QStringList({"Category0>" + quoted}));
    EXPECT_EQ(Labels(model), QStringList({"Category0", quoted, "  " + Movies() + "/a.swf"}));
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0", quoted}));

    // "Yes" joins them: one node and one name, the members once each.
    join = true;
    model->setData(Category(quoted), "Category0");
    QApplication::processEvents();
    EXPECT_EQ(Labels(model), QStringList({"Category0", "  " + Movies() + "/a.swf"}));
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0"}));
    EXPECT_EQ(Rows("SELECT CAT_NAME, FILE_NAME FROM CAT_TABLE"), QStringList({"Category0|" + Movies() + "/a.swf"}));

    // An empty name is refused; Rename does nothing for a member.
    EXPECT_FALSE(model->setData(Category("Category0"), QString()));
    EXPECT_EQ(Rows("SELECT CAT_NAME FROM CAT_NAME_TABLE"), QStringList({"Category0"}));
    window->TreeView2->setCurrentIndex(model->index(0, 0, Category("Category0")));
    window->SpeedButton7->click();
    EXPECT_FALSE(Editing());
    window->TreeView2->setCurrentIndex(Category("Category0"));
    window->SpeedButton7->click();
    EXPECT_TRUE(Editing());
}

TEST_F(LibraryWindowTest, FavoritesAddDeleteAndMissingFiles)
{
    for (const char* name : {"b.swf", "A.swf", "gone.swf"})
        Touch(name);
    ASSERT_TRUE(QDir(Movies()).mkdir("Sub"));
    CreateActive();
    ListMoviesAndSelectAll();
    window->SpeedButton8->click();
    window->AddSelectedToFavorites();   // the same again, as a drop does
    const QString root = "My Favorites";
    QStringList once = {"  " + Movies() + "/Sub", "  " + Movies() + "/A.swf", "  " + Movies() + "/b.swf",
                        "  " + Movies() + "/gone.swf"};
    EXPECT_EQ(Labels(window->TreeView3->model()), QStringList({root}) + once + once);
    EXPECT_EQ(Rows("SELECT FILE_NAME, ATT FROM FAV_TABLE"),
              QStringList({Movies() + "/Sub|1", Movies() + "/A.swf|0", Movies() + "/b.swf|0", Movies() + "/gone.swf|0"}));

    // Deleting one of two nodes of a path removes the row and that node.
    QAbstractItemModel* model = window->TreeView3->model();
    const QModelIndex favorites = model->index(0, 0);
    window->TreeView3->setCurrentIndex(model->index(2, 0, favorites));
    window->SpeedButton9->click();
    EXPECT_EQ(model->rowCount(favorites), 7);
    EXPECT_EQ(Rows("SELECT FILE_NAME FROM FAV_TABLE").size(), 3);
    // The root is never deleted.
    window->TreeView3->setCurrentIndex(favorites);
    window->SpeedButton9->click();
    EXPECT_EQ(model->rowCount(), 1);

    // Next run: sorted ignoring case, folders and movies with their images.
    ASSERT_TRUE(QFile::remove(Movies() + "/gone.swf"));
    Restart();
    model = window->TreeView3->model();
    EXPECT_EQ(Labels(model), QStringList({root, "  " + Movies() + "/A.swf", "  " + Movies() + "/gone.swf",
                                          "  " + Movies() + "/Sub"}));
    const QModelIndex present = model->index(0, 0, model->index(0, 0));
    const QModelIndex gone = model->index(1, 0, model->index(0, 0));
    // A file that has gone is greyed, with the reason on hover, and a click does nothing.
    EXPECT_EQ(gone.data(Qt::ForegroundRole).value<QColor>(), QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    EXPECT_TRUE(gone.data(Qt::ToolTipRole).toString().contains("no longer exists")) << gone.data(Qt::ToolTipRole).toString().toStdString();
    EXPECT_FALSE(present.data(Qt::ForegroundRole).isValid());
    const QString before = window->Flash1->Movie();
    window->TreeView3Click(gone);
    EXPECT_EQ(window->Flash1->Movie(), before);
    EXPECT_TRUE(errors.isEmpty());
    // A present movie plays in the preview; a folder is listed.
    window->TreeView3Click(present);
    EXPECT_EQ(window->Flash1->Movie(), Movies() + "/A.swf");
    window->TreeView3Click(model->index(2, 0, model->index(0, 0)));
    EXPECT_EQ(window->FListing.FFolderPath, Movies() + "/Sub/");
}

TEST_F(LibraryWindowTest, FoldersPageAddsTheSelectedFolder)
{
    CreateActive();
    const QModelIndex desktop = window->FFolderTree->DesktopIndex();
    const QModelIndex drives =
        window->FFolderTree->FindChild(desktop, DisplayNameOf(*DesktopFolder(), MyComputerIdList(), false));
    ASSERT_TRUE(drives.isValid());
    window->FFolderTree->fetchMore(drives);
    ASSERT_GT(window->FFolderTree->rowCount(drives), 0);
    const QModelIndex real = window->FFolderTree->index(0, 0, drives);
    const QString path = window->FFolderTree->FileSystemPathOf(real);
    ASSERT_FALSE(path.isEmpty());

    window->ShellTreeView1->setCurrentIndex(real);
    window->SpeedButton2->click();
    // My Computer has no file-system path: a favorite with an empty text.
    window->ShellTreeView1->setCurrentIndex(drives);
    window->SpeedButton2->click();
    EXPECT_EQ(Labels(window->TreeView3->model()), QStringList({"My Favorites", "  " + path, "  "}));
    EXPECT_EQ(Rows("SELECT FILE_NAME, ATT FROM FAV_TABLE"), QStringList({path + "|1", "|1"}));
}

TEST_F(LibraryWindowTest, HistoryGroupsByDateAndHostAndOpensAPagesFolder)
{
    QTemporaryDir downloads;
    const QString folder = QDir::cleanPath(downloads.path());
    Create(false);
    AddPage("http://www.games.com/1", "Games today", 0, folder);
    AddPage("http://www.games.com/2", "Games week", 7, folder + "/x");
    AddPage("http://toons.net/1", "Toons future", -2, folder + "/y");
    AddPage("http://toons.net/2", "Toons yesterday", 1, folder + "/z");
    Show();
    Activate();
    const QStringList byDate = {"Today", "  games (www.games.com)", "    Games today", "Yesterday",
                                "  toons. (toons.net)", "    Toons yesterday", "2 days ago", "3 days ago",
                                "4 days ago", "5 days ago", "6 days ago", "Older than 6 days",
                                "  games (www.games.com)", "    Games week"};
    EXPECT_EQ(Labels(window->TreeView1->model()), byDate);

    window->SpeedButton3->click();
    EXPECT_EQ(Labels(window->TreeView1->model()),
              QStringList({"games (www.games.com)", "  Games today", "  Games week", "toons. (toons.net)",
                           "  Toons future", "  Toons yesterday"}));
    // A press on a page lists its folder; on a host nothing.
    QAbstractItemModel* model = window->TreeView1->model();
    window->TreeView1->setCurrentIndex(model->index(0, 0));
    window->TreeView1MouseDown(Qt::LeftButton);
    EXPECT_NE(window->FListing.FFolderPath, folder + "/");
    window->TreeView1->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
    window->TreeView1MouseDown(Qt::RightButton);
    EXPECT_EQ(window->FListing.FFolderPath, folder + "/");

    // Keep Days 1: today's rows only (and the future one by host).
    Settings.KeepDays = 1;
    window->SpeedButton4->click();
    EXPECT_EQ(Labels(window->TreeView1->model()),
              QStringList({"Today", "  games (www.games.com)", "    Games today", "Yesterday", "2 days ago",
                           "3 days ago", "4 days ago", "5 days ago", "6 days ago", "Older than 6 days"}));

    // Opening a folder by path reloads the tree.
    AddPage("http://new.site.org/p", "New page", 0, folder);
    window->OpenFolderPath(folder);
    EXPECT_TRUE(Labels(window->TreeView1->model()).contains("    New page"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
