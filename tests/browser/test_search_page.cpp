// The Search page in the main window: its groups' re-flow, the Look in list, Start with its checks,
// results listed with their Location, and a listing that stops a running search.
#include "test_mainwindow_fixture.h"

#include "browser/BrowseFolder.h"
#include "browser/search/SearchTrd.h"
#include "platform/shell/ShellFolder.h"
#include "platform/vcl/StatusBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Creates the file with `bytes` copies of 'x', first making each missing parent folder: the path
// cut before its last '/' goes to mkpath, so "root/a/b/other.swf" makes "root/a/b". An existing
// file is truncated. If opening fails, the assertion ends this helper and marks the test failed.
void Touch(const QString& path, int bytes = 0)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(bytes, 'x'));
}

// Gives the file one access and modification time: the whole second of the given time, read in its
// own time spec (local here), with nanoseconds cleared. The zero flags argument follows a symbolic
// link to its target.
void SetTime(const QString& path, const QDateTime& local)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = local.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Answers the next folder prompt with a path (empty: Cancel).
void AnswerFolderPrompt(const QString& path)
{
    // The answer is scheduled 50 ms ahead because the prompt is modal: the caller opens it right
    // after this returns, and the timer then fires inside the prompt's own event loop. A failed
    // assertion here returns from the lambda, not from the test.
    QTimer::singleShot(50, [path] {
        auto* dialog = qobject_cast<TBrowseFolderDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Browse For Folder");
        if (path.isEmpty()) {
            dialog->CancelButton->click();
            return;
        }
        ASSERT_NE(dialog->PathEdit, nullptr);
        // The folder tree also points at it, so that the tree's own loading, which makes its first
        // row current, cannot change the answer after OK.
        if (auto* model = qobject_cast<QFileSystemModel*>(dialog->FolderTree->model()))
            dialog->FolderTree->setCurrentIndex(model->index(path));
        dialog->PathEdit->setText(path);
        dialog->OKButton->click();
    });
}

// Gives each test a main window and a fresh temporary folder. `root` is that folder's cleaned path
// with no trailing slash, so files are built as root + "/" + name and locations compare as root +
// "/".
class SearchPageTest : public MainWindowTest {
protected:
    QTemporaryDir tree;
    QString root;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        root = QDir::cleanPath(tree.path());
        Create();
        // The Look in list is filled here only when the window came up with it empty, so the tests
        // find the standard entries and "Browse..." in it.
        if (window->ComboBoxEx1->count() == 0)
            window->FillLookIn();
    }

    // Puts a folder into the Look in list as "Browse..." would, and selects it.
    void LookIn(const QString& folder)
    {
        QComboBox* box = window->ComboBoxEx1;
        // Each call appends one entry at the end, with IdListOfPath(folder) as its data. Unlike
        // "Browse...", nothing here stops a second copy of the same folder.
        box->addItem(folder, QVariant::fromValue(IdListOfPath(folder)));
        box->setCurrentIndex(box->count() - 1);
    }
    // The same through the folder prompt.
    void BrowseLookIn(const QString& folder)
    {
        QComboBox* box = window->ComboBoxEx1;
        // "Browse..." must be current before the signal, and the answer must be scheduled before
        // it. Handling the activation opens the modal prompt, which only returns once the timer
        // has answered it.
        box->setCurrentIndex(box->findText("Browse..."));
        AnswerFolderPrompt(folder);
        emit box->activated(box->currentIndex());
        ASSERT_EQ(box->currentText(), folder);
    }

    // Start, then wait for the end of the search.
    void RunSearch()
    {
        // Button1 is Start here and Button2 is Stop, as the later tests use them.
        window->Button1->click();
        WaitForEnd();
    }
    void WaitForEnd()
    {
        QElapsedTimer timer;
        timer.start();
        // The wait lasts while the search runs or Start is still disabled, so both the end of the
        // thread and the re-enabled button are seen. Events are pumped in 20 ms slices so results
        // handed over from the search thread reach the list. After 20 seconds the assertion below
        // fails the test.
        while ((window->FSearching || !window->Button1->isEnabled()) && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(window->FSearching);
    }
    QStringList ShownNames()
    {
        QStringList names;
        // Names come in the list's shown order, which the tests compare only when the expected
        // list is fixed.
        for (int i = 0; i < window->FListing.ShownCount(); ++i)
            names << window->FListing.ShownItem(i)->DisplayName;
        return names;
    }
    QSet<QString> ShownSet()
    {
        const QStringList n = ShownNames();
        // A set drops the order, since the order in which the search finds files is not fixed; two
        // equal names merge into one.
        return QSet<QString>(n.begin(), n.end());
    }
};

}  // namespace

TEST_F(SearchPageTest, GroupsOpenAndCloseAndTheControlsBelowFollow)
{
    auto* w = window.get();
    // Closed groups: the check boxes sit 22 pixels apart.
    EXPECT_EQ(w->CheckBox5->y(), 160);
    EXPECT_EQ(w->CheckBox6->y(), 182);
    EXPECT_EQ(w->CheckBox7->y(), 204);
    EXPECT_TRUE(w->DateTimePicker1->isHidden());
    EXPECT_TRUE(w->Edit3->isHidden());
    EXPECT_TRUE(w->CheckBox2->isHidden());

    struct TStep {
        QCheckBox* box;
        bool checked;
        int cb6, cb7;
    };
    // Each step sets one group's box and gives the expected y of CheckBox6 and CheckBox7
    // afterwards, and the steps build on each other. Opening the date group adds 60: 182 + 60 =
    // 242 and 204 + 60 = 264. Opening the size group then adds 30 below it: 264 + 30 = 294.
    // Closing the date group takes the 60 back: 242 - 60 = 182 and 294 - 60 = 234.
    const TStep steps[] = {
        {w->CheckBox5, true, 242, 264},   // the date group opens: 60 more below it
        {w->CheckBox6, true, 242, 294},   // the size group opens: 30 more
        {w->CheckBox7, true, 242, 294},
        {w->CheckBox5, false, 182, 234},  // both move up 60, the open groups follow
        {w->CheckBox6, false, 182, 204},
        {w->CheckBox7, false, 182, 204},
    };
    for (const TStep& s : steps) {
        s.box->setChecked(s.checked);
        EXPECT_EQ(w->CheckBox6->y(), s.cb6) << s.box->objectName().toStdString() << s.checked;
        EXPECT_EQ(w->CheckBox7->y(), s.cb7) << s.box->objectName().toStdString() << s.checked;
        // The states are read back from the boxes rather than from the step, so the visibility
        // checks also follow groups opened by earlier steps.
        const bool dates = w->CheckBox5->isChecked(), size = w->CheckBox6->isChecked(), adv = w->CheckBox7->isChecked();
        EXPECT_EQ(!w->DateTimePicker1->isHidden(), dates);
        EXPECT_EQ(!w->Label7->isHidden(), dates);
        EXPECT_EQ(!w->Edit3->isHidden(), size);
        EXPECT_EQ(!w->UpDown1->isHidden(), size);
        EXPECT_EQ(!w->CheckBox4->isHidden(), adv);
        // Offsets are measured from the group's own check box, so they hold at whatever height the
        // box has been moved to.
        if (dates) {
            EXPECT_EQ(w->DateTimePicker1->y(), w->CheckBox5->y() + 25);
            EXPECT_EQ(w->DateTimePicker2->y(), w->DateTimePicker1->y() + 23);
            EXPECT_EQ(w->Label6->y(), w->CheckBox5->y() + 27);
            EXPECT_EQ(w->Label7->y(), w->Label6->y() + 25);
        }
        if (size) {
            EXPECT_EQ(w->ComboBox1->y(), w->CheckBox6->y() + 22);
            EXPECT_EQ(w->Edit3->y(), w->CheckBox6->y() + 22);
            EXPECT_EQ(w->Label5->y(), w->CheckBox6->y() + 25);
        }
        if (adv) {
            EXPECT_EQ(w->CheckBox1->y(), w->CheckBox7->y() + 22);
            EXPECT_EQ(w->CheckBox2->y(), w->CheckBox1->y() + 18);
            EXPECT_EQ(w->CheckBox3->y(), w->CheckBox2->y() + 18);
            EXPECT_EQ(w->CheckBox4->y(), w->CheckBox3->y() + 18);
        }
    }
}

TEST_F(SearchPageTest, NarrowPageKeepsItsBoxesAndShowsTheScrollBar)
{
    auto* w = window.get();
    w->PageControl1->setCurrentIndex(1);   // a hidden page hears of its size only when shown
    QApplication::processEvents();
    // At 400 pixels both boxes are 36 narrower than the page, and no horizontal scroll bar is
    // allowed.
    w->ScrollBox1->resize(400, 200);
    EXPECT_EQ(w->Edit2->width(), 364);
    EXPECT_EQ(w->ComboBoxEx1->width(), 364);
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // At 261 pixels the boxes keep a width of 240 instead of following the page, and the
    // horizontal scroll bar is no longer switched off.
    w->ScrollBox1->resize(261, 200);
    EXPECT_EQ(w->Edit2->width(), 240);
    EXPECT_EQ(w->ComboBoxEx1->width(), 240);
    EXPECT_NE(w->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // One pixel wider, the page-minus-36 width returns: 262 - 36 = 226.
    w->ScrollBox1->resize(262, 200);
    EXPECT_EQ(w->Edit2->width(), 226);
}

TEST_F(SearchPageTest, DefaultsTabOrderAndTheCommandsThatOpenThePage)
{
    auto* w = window.get();
    // The size bound list holds exactly two bounds, with the lower one first and selected.
    EXPECT_EQ(w->ComboBox1->count(), 2);
    EXPECT_EQ(w->ComboBox1->currentText(), "At Last");
    EXPECT_EQ(w->ComboBox1->itemText(1), "At most");
    EXPECT_EQ(w->Edit3->text(), "100");
    EXPECT_EQ(w->DateTimePicker1->date(), QDate::currentDate());
    EXPECT_EQ(w->DateTimePicker2->displayFormat(), "MM/dd/yyyy");
    EXPECT_TRUE(w->CheckBox1->isChecked());
    EXPECT_FALSE(w->CheckBox1->isEnabled());
    EXPECT_TRUE(w->CheckBox3->isChecked());
    EXPECT_EQ(w->CheckBox2->text(), "Search hidden files and foldes");
    // The tab text is compared with its trailing spaces.
    EXPECT_EQ(w->PageControl1->tabText(1), "Search       ");

    // The order in which Tab visits the page's controls (their inner parts left out).
    const QStringList order = {"Edit2", "ComboBoxEx1", "Button1", "Button2", "Button3", "CheckBox2",
                               "CheckBox3", "CheckBox4", "CheckBox5", "DateTimePicker1", "DateTimePicker2",
                               "CheckBox6", "Edit3", "ComboBox1", "CheckBox7", "UpDown1", "CheckBox1"};
    QStringList visited;
    QWidget* at = w->Edit2;
    // Walks the focus chain from Edit2, recording each listed name the first time it is met.
    // Unlisted widgets, such as the inner parts of the date and spin controls, are skipped. The
    // 200-step cap ends the loop if a control never appears.
    for (int steps = 0; steps < 200 && visited.size() < order.size(); ++steps, at = at->nextInFocusChain())
        if (order.contains(at->objectName()) && !visited.contains(at->objectName()))
            visited << at->objectName();
    EXPECT_EQ(visited, order);

    // The menu's page item shows the page without moving the focus; Edit > Search moves it.
    w->cbPath->setFocus();
    A("Search1")->trigger();
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);
    EXPECT_TRUE(A("Search1")->isChecked());
    EXPECT_FALSE(w->Edit2->hasFocus());
    // The first page is shown again before each command, so each command must switch pages itself.
    w->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(A("Search2")->shortcut(), QKeySequence("Ctrl+H"));
    A("Search2")->trigger();
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);
    EXPECT_TRUE(w->Edit2->hasFocus());
    w->PageControl1->setCurrentIndex(0);
    A("ToolButton13")->trigger();
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);

    // Clicking the page's tab puts the focus into the name box too.
    w->PageControl1->setCurrentIndex(0);
    w->cbPath->setFocus();
    // The signal is emitted by hand before the page changes, in the order a press on the tab
    // gives. Events are then pumped so any focus change posted as an event is processed before the
    // check.
    emit w->PageControl1->tabBar()->tabBarClicked(1);
    w->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(w->Edit2->hasFocus());
    // The fixture's errors list must stay empty: no message may be reported during these steps.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(SearchPageTest, LookInListAndBrowseAddsAFolderOnce)
{
    QComboBox* box = window->ComboBoxEx1;
    // The list opens on its first entry. "Browse..." is last and carries no data, so it names no
    // folder.
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(box->itemText(0), "My Documents");
    EXPECT_EQ(box->itemText(box->count() - 1), "Browse...");
    EXPECT_FALSE(box->itemData(box->count() - 1).isValid());
    const int computer = box->findText("My Computer");
    ASSERT_GT(computer, 0);
    // My Computer's children follow it, one level in, "/" among them.
    int children = 0;
    for (int i = computer + 1; i < box->count() - 1; ++i) {
        // The data under UserRole + 1 is read as the entry's level. Each entry between My Computer
        // and "Browse..." must be at level 1.
        EXPECT_EQ(box->itemData(i, Qt::UserRole + 1).toInt(), 1);
        ++children;
    }
    EXPECT_GE(children, 2);

    const int before = box->count();
    // The first pick appends one entry at the end and selects it. A second pick of the same folder
    // finds that entry and selects it instead.
    BrowseLookIn(root);
    EXPECT_EQ(box->count(), before + 1);
    EXPECT_EQ(box->currentIndex(), before);
    BrowseLookIn(root);
    EXPECT_EQ(box->count(), before + 1) << "the folder chosen before is selected, not added again";
    EXPECT_EQ(box->currentIndex(), before);

    // Cancelling the prompt leaves "Browse..." selected, and Start then does nothing.
    box->setCurrentIndex(box->findText("Browse..."));
    AnswerFolderPrompt(QString());
    emit box->activated(box->currentIndex());
    EXPECT_EQ(box->currentText(), "Browse...");
    // The row count is kept so the checks below can show that Start left the list untouched.
    const int rows = window->FListModel->rowCount();
    window->Button1->click();
    EXPECT_FALSE(window->FSearching);
    EXPECT_FALSE(window->FShowLocation);
    EXPECT_EQ(window->FListModel->rowCount(), rows);

    // My Computer has no file-system path: nothing happens either.
    box->setCurrentIndex(computer);
    window->Button1->click();
    EXPECT_FALSE(window->FSearching);
    EXPECT_EQ(window->FListModel->rowCount(), rows);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(SearchPageTest, ResultsAreListedInDetailsWithTheirLocation)
{
    // Only the two names beginning with "intro" should match. The test expects the match to ignore
    // case, to reach into the sub folder "a", and to report none of the other files.
    for (const char* name : {"intro.swf", "a/Intro2.SWF", "a/b/other.swf", "a/notes.txt", ".hid/x.swf"})
        Touch(root + "/" + name);
    LookIn(root);
    window->Edit2->setText("intro");
    RunSearch();

    // Results switch the view to Details, with the Location column second.
    EXPECT_EQ(window->FViewMode, ModeDetails);
    EXPECT_TRUE(A("Details1")->isChecked());
    EXPECT_TRUE(window->FShowLocation);
    const auto& columns = window->FListModel->Columns();
    ASSERT_GE(columns.size(), 2u);
    EXPECT_EQ(columns[1], TShellListModel::ColLocation);
    EXPECT_EQ(ShownSet(), (QSet<QString>{"intro.swf", "Intro2.SWF"}));
    EXPECT_EQ(window->FListing.AllCount(), 2);
    for (int i = 0; i < window->FListing.ShownCount(); ++i) {
        const TShellItem* e = window->FListing.ShownItem(i);
        // Location is the folder with a trailing slash: for "a/Intro2.SWF" it is root + "/a/", and
        // adding the name gives the full path.
        EXPECT_EQ(e->Location + e->DisplayName, e->Path);
        EXPECT_EQ(e->FullPIDL, IdListOfPath(e->Path)) << "the same identity a folder listing gives";
        ASSERT_TRUE(e->ParentFolder);
        // The parent folder's path plus "/" must equal the Location, and column 1 of the model
        // must show that same text.
        EXPECT_EQ(e->ParentFolder->FileSystemPath() + "/", e->Location);
        EXPECT_EQ(window->FListModel->index(i, 1).data().toString(), e->Location);
    }
    // The status text is matched exactly, leading space included: two found, none filtered.
    EXPECT_EQ(window->StatusBar1->PanelText(0), " Total 2 file(s), 0 filtered");
    // After the search the first row is current, and the status name follows it.
    EXPECT_EQ(window->ListView->currentIndex().row(), 0);
    EXPECT_EQ(window->FStatusName, window->FListing.ShownItem(0)->DisplayName);
    // Result folders are sorted before comparing because the search order is not fixed. Only
    // folders holding a match appear, so "a/b" and ".hid" are absent.
    QStringList folders = window->FListing.FResultFolders;
    folders.sort();
    EXPECT_EQ(folders, (QStringList{root + "/", root + "/a/"}));
    EXPECT_TRUE(window->Button1->isEnabled());
    EXPECT_TRUE(window->Button3->isEnabled());

    // A search that finds nothing leaves an empty Details list with the Location column.
    window->Edit2->setText("*.swf");
    RunSearch();
    EXPECT_EQ(window->FListModel->rowCount(), 0);
    EXPECT_EQ(window->FListModel->Columns()[1], TShellListModel::ColLocation);
    EXPECT_EQ(window->StatusBar1->PanelText(0), " Total 0 file(s), 0 filtered");

    // Listing a folder ends search results mode.
    window->BrowseTo(IdListOfPath(root));
    EXPECT_FALSE(window->FShowLocation);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(SearchPageTest, SizeBoundsAndAWordForANonNumericSize)
{
    // The expectations show sizes compared in whole kilobytes rounded up: 0 bytes counts as 0,
    // 1024 as 1 and 1025 as 2. So "at most 1" keeps empty.swf and k1024.swf, and "at least 2"
    // keeps only k1025.swf.
    Touch(root + "/k1024.swf", 1024);
    Touch(root + "/k1025.swf", 1025);
    Touch(root + "/empty.swf", 0);
    LookIn(root);
    window->CheckBox6->setChecked(true);
    window->Edit3->setText("1");
    window->ComboBox1->setCurrentIndex(1);   // At most
    RunSearch();
    EXPECT_EQ(ShownSet(), (QSet<QString>{"k1024.swf", "empty.swf"}));
    window->ComboBox1->setCurrentIndex(0);   // At Last: at least
    window->Edit3->setText("2");
    RunSearch();
    EXPECT_EQ(ShownSet(), QSet<QString>{"k1025.swf"});

    // A size that is no number is refused before the list changes.
    window->BrowseTo(IdListOfPath(root));
    const int rows = window->FListModel->rowCount();
    window->Edit3->setText("12kb");
    window->Button1->click();
    // Exactly one message is expected, and it quotes the typed text.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("\"12kb\" is not a valid size")) << errors[0].toStdString();
    EXPECT_FALSE(window->FSearching);
    EXPECT_FALSE(window->FShowLocation);
    EXPECT_EQ(window->FListModel->rowCount(), rows);
    EXPECT_TRUE(window->Button1->isEnabled());
}

TEST_F(SearchPageTest, DateBoundsCoverTheWholeOfTheirDays)
{
    // Both bounds are the same day. Files at its first second and at 23:59:58 are kept, while
    // files on the days around it are not. Times are set in local time.
    const QDate day(2021, 3, 10);
    const struct {
        const char* name;
        QDateTime time;
    } files[] = {
        {"first.swf", QDateTime(day, QTime(0, 0, 0))},
        {"last.swf", QDateTime(day, QTime(23, 59, 58))},
        {"before.swf", QDateTime(day.addDays(-1), QTime(23, 59, 58))},
        {"after.swf", QDateTime(day.addDays(1), QTime(0, 0, 0))},
    };
    for (const auto& f : files) {
        Touch(root + "/" + f.name);
        SetTime(root + "/" + f.name, f.time);
    }
    LookIn(root);
    window->CheckBox5->setChecked(true);
    window->DateTimePicker1->setDate(day);
    window->DateTimePicker2->setDate(day);
    RunSearch();
    EXPECT_EQ(ShownSet(), (QSet<QString>{"first.swf", "last.swf"}));
}

TEST_F(SearchPageTest, ListingAnotherFolderStopsTheSearchAndKeepsItsResultsOut)
{
    // Creates 400 files over 20 folders, 20 in each: file i goes into folder i / 20, so m45.swf
    // lands in f2.
    for (int i = 0; i < 400; ++i)
        Touch(QString("%1/f%2/m%3.swf").arg(root).arg(i / 20).arg(i));
    QTemporaryDir other;
    Touch(other.path() + "/only.swf");
    LookIn(root);

    window->Button1->click();
    // The search is already marked as running when the click returns, before any event is
    // processed.
    ASSERT_TRUE(window->FSearching);
    // Nothing has reached the list yet: every hand-over waits for this thread.
    window->BrowseTo(IdListOfPath(QDir::cleanPath(other.path())));
    // Listing the other folder sets SearchStopRequested.
    EXPECT_TRUE(SearchStopRequested);
    WaitForEnd();
    // Events are pumped a while longer, so any result still queued from the stopped search would
    // reach the list before the checks.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_EQ(ShownNames(), QStringList{"only.swf"});
    EXPECT_FALSE(window->FShowLocation);
    EXPECT_EQ(window->StatusBar1->PanelText(0), " Total 1 file(s), 0 filtered");
    EXPECT_TRUE(window->Button1->isEnabled());

    // Stop ends a running search; what it found stays listed.
    window->Button1->click();
    window->Button2->click();
    WaitForEnd();
    EXPECT_LT(window->FListing.ShownCount(), 400);
    EXPECT_TRUE(window->FShowLocation);
    EXPECT_EQ(window->StatusBar1->PanelText(0),
              QString(" Total %1 file(s), 0 filtered").arg(window->FListing.ShownCount()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(SearchPageTest, TheWheelScrollsThePageAndLeavesUnfocusedListsAlone)
{
    auto* w = window.get();
    // All three groups are opened and the box made short, so the page can scroll vertically.
    w->PageControl1->setCurrentIndex(1);
    w->CheckBox5->setChecked(true);
    w->CheckBox6->setChecked(true);
    w->CheckBox7->setChecked(true);
    w->ScrollBox1->resize(300, 150);
    QApplication::processEvents();
    QScrollBar* bar = w->ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);

    // Builds a vertical wheel event of -120 per step (one notch down each) at (5, 5) in the
    // target, and sends it straight to that widget.
    const auto wheel = [](QWidget* target, int steps) {
        QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    wheel(w->ScrollBox1->viewport(), 2);
    EXPECT_EQ(bar->value(), 2 * bar->singleStep()) << "one line per step";

    // With the focus in the name box, both lists are unfocused. The wheel leaves their selection
    // as it was and scrolls the page instead, so 2 + 1 + 1 steps give 4 lines.
    w->Edit2->setFocus();
    const int lookIn = w->ComboBoxEx1->currentIndex();
    const int bound = w->ComboBox1->currentIndex();
    wheel(w->ComboBoxEx1, 1);
    wheel(w->ComboBox1, 1);
    EXPECT_EQ(w->ComboBoxEx1->currentIndex(), lookIn);
    EXPECT_EQ(w->ComboBox1->currentIndex(), bound);
    EXPECT_EQ(bar->value(), 4 * bar->singleStep());
}
