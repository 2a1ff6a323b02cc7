// The user's sort orders: the comparisons on their own, then the eighteen commands and
// the header clicks driven through the main window.

#include "browser/listing/Sorting.h"
#include "test_mainwindow_fixture.h"

#include "platform/shell/FileName.h"
#include "platform/shell/ShellFolder.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the browser's sort orders at two levels. The first tests call the comparison helpers and
// SortShellItems directly on items built by Entry, whose details are already marked loaded,
// covering ASCII-only case folding, the folders-first keys and both directions. SortWindowTest
// then fills a temporary folder with two folders and three files of chosen sizes and dates, opens
// the main window on it, and sorts through menu commands fetched by name and through synthetic
// mouse clicks on the Details header. Each window test reads the order back from the list model's
// first column and also checks the command marks, the window's sort fields and the collected
// errors.
TShellItem Entry(const char* name, bool folder, int sizeKB = 1, const char* date = "", const char* type = "")
{
    TShellItem e;
    e.DisplayName = QString::fromUtf8(name);
    e.IsFolder = folder;
    e.SizeInKB = sizeKB;
    e.DateText = QString::fromUtf8(date);
    e.TypeName = QString::fromUtf8(type);
    e.DetailsPending = false;
    return e;
}

QStringList Names(const std::vector<TShellItem>& items)
{
    QStringList names;
    for (const TShellItem& e : items)
        names << e.DisplayName;
    return names;
}

// Reduces a comparison result to -1, 0 or 1, so the cases state only a direction and accept any
// magnitude the compare function returns.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(FoldedText, OnlyAsciiLettersFold)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"a", "B", -1},
        {"Z", "a", 1},       // Z after A once a is folded up
        {"_", "a", 1},       // '_' (0x5F) lies after the upper-case letters
        {"[", "z", 1},
        {"ab", "abc", -1},   // a prefix comes first
        {"", "a", -1},
        {"\xc3\xa9", "\xc3\x89", 1},   // é and É: only a to z fold
        {"file10", "file9", -1},        // byte order, not natural order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(CompareFoldedText(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.sign);
        // Swapping the arguments must flip the sign: "a" against "B" gives -1, so "B" against "a"
        // must give 1, and equal pairs stay 0.
        EXPECT_EQ(Sign(CompareFoldedText(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.sign);
    }
    // StartsWithFolded folds by the same ASCII-only rule, so "ab" matches "ABBA.swf", but a
    // lower-case accented prefix does not match its upper-case form, and a prefix longer than the
    // text never matches.
    EXPECT_TRUE(StartsWithFolded("ABBA.swf", "ab"));
    EXPECT_FALSE(StartsWithFolded("\xc3\x89t\xc3\xa9", QString::fromUtf8("\xc3\xa9")));
    EXPECT_FALSE(StartsWithFolded("a", "ab"));
    // Only a to z are upper-cased: 'Z' and '_' are kept as they are, and so is the non-ASCII
    // letter.
    EXPECT_EQ(FoldAsciiUpper(QString::fromUtf8("aZ_\xc3\xa9")), QString::fromUtf8("AZ_\xc3\xa9"));
}

TEST(SortShellItems, EachKeyBothWaysFoldersFirst)
{
    const std::vector<TShellItem> items = {
        Entry("b.swf", false, 30, "12/31/2003 09:00", "Shockwave Flash movie"),
        Entry("Beta", true, 1, "06/01/2001 00:00", "Folder"),
        Entry("A.SWF", false, 2, "01/05/2004 10:00", "Shockwave Flash file"),
        Entry("alpha", true, 1, "", "Folder"),
        Entry("c.exe", false, 7, "", "DOS/Windows executable"),
    };
    struct Case {
        int key;
        bool forward;
        QStringList order;
    };
    const Case cases[] = {
        {SortByName, true, {"alpha", "Beta", "A.SWF", "b.swf", "c.exe"}},
        {SortByName, false, {"Beta", "alpha", "c.exe", "b.swf", "A.SWF"}},
        {SortBySize, true, {"Beta", "alpha", "A.SWF", "c.exe", "b.swf"}},
        {SortBySize, false, {"Beta", "alpha", "b.swf", "c.exe", "A.SWF"}},
        {SortByType, true, {"Beta", "alpha", "c.exe", "A.SWF", "b.swf"}},
        {SortByType, false, {"Beta", "alpha", "b.swf", "A.SWF", "c.exe"}},
        // Dates compare as text: January of 2004 before December of 2003, no date first.
        {SortByDate, true, {"alpha", "Beta", "c.exe", "A.SWF", "b.swf"}},
        {SortByDate, false, {"Beta", "alpha", "b.swf", "A.SWF", "c.exe"}},
        {99, true, {"alpha", "Beta", "A.SWF", "b.swf", "c.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.forward ? " forward" : " backward"));
        // Each case sorts its own copy of the unsorted items, so no case depends on the order an
        // earlier one left behind.
        std::vector<TShellItem> sorted = items;
        SortShellItems(sorted, c.key, c.forward);
        const QStringList names = Names(sorted);
        // Equal keys end in no defined order: compare those runs as sets.
        if (c.key == SortBySize || c.key == SortByType) {
            // By size the two folders share key 0, and by type both read "Folder", so their
            // relative order is not fixed; only the pair as a set and the files after it are
            // compared exactly.
            EXPECT_EQ(QSet<QString>(names.begin(), names.begin() + 2), QSet<QString>({"Beta", "alpha"}));
            EXPECT_EQ(names.mid(2), c.order.mid(2)) << names.join(", ").toStdString();
        } else {
            EXPECT_EQ(names, c.order);
        }
        // Every neighbouring pair is checked with SortsBefore itself: the later item must never
        // sort before the earlier one. Key 99 is checked as key 0 because it sorts exactly like
        // the name.
        for (size_t i = 0; i + 1 < sorted.size(); ++i)
            EXPECT_FALSE(SortsBefore(sorted[i + 1], sorted[i], c.key == 99 ? 0 : c.key, c.forward)) << i;
    }
}

TEST(SortShellItems, FolderNumbersAndTexts)
{
    const TShellItem folder = Entry("x", true, 5);
    const TShellItem file = Entry("x", false, 5);
    // A folder's number is 0 going forward and 1000000000 going backward, so folders lead either
    // way: 0 is the smallest when ascending, the huge value the largest when descending. A file
    // keeps its KB size, 5 here.
    EXPECT_EQ(SortNumber(folder, true), 0);
    EXPECT_EQ(SortNumber(folder, false), 1000000000);
    EXPECT_EQ(SortNumber(file, false), 5);
    // Name texts get a one-letter prefix that swaps with the direction: a folder is "A" forward
    // and "B" backward, a file the opposite. Sorted backward, "Bx" then comes before "Ax", so
    // folders still lead.
    EXPECT_EQ(SortText(folder, SortByName, true), "Ax");
    EXPECT_EQ(SortText(folder, SortByName, false), "Bx");
    EXPECT_EQ(SortText(file, SortByName, true), "Bx");
    EXPECT_EQ(SortText(file, SortByName, false), "Ax");

    // Only the exact captions Size, Type and Date pick keys 1 to 3; every other caption,
    // lower-case "size" included, gives 0, the name key.
    const std::pair<const char*, int> captions[] = {{"Name", 0}, {"Size", 1}, {"Type", 2}, {"Date", 3},
                                                     {"Location", 0}, {"Attributes", 0}, {"size", 0}};
    for (const auto& [caption, key] : captions)
        EXPECT_EQ(SortKeyOfCaption(caption), key) << caption;
}

void Write(const QString& path, qint64 size, const QDateTime& time = QDateTime())
{
    // O_TRUNC empties a file that already exists, and ftruncate then extends it to the asked size
    // without writing any data, so only the reported size matters.
    const int fd = ::open(EncodeFileName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    if (size > 0) {
        ASSERT_EQ(::ftruncate(fd, size), 0);
    }
    ::close(fd);
    if (time.isValid()) {
        const qint64 s = time.toSecsSinceEpoch();
        // utimensat takes the access time first and the modification time second; both are set to
        // the same whole second.
        const struct timespec t[2] = {{s, 0}, {s, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(path).constData(), t, 0), 0);
    }
}

class SortWindowTest : public MainWindowTest {
protected:
    QTemporaryDir folder;
    // path is built from folder, so folder must stay declared above it: members are initialised in
    // declaration order.
    QString path = QDir::cleanPath(folder.path());

    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(QDir(path).mkdir("Beta"));
        ASSERT_TRUE(QDir(path).mkdir("alpha"));
        // Sizes 100, 2500 and 5000 bytes make the ascending size order A.SWF, c.exe, b.swf, while
        // the dates make the text order of their date strings A.SWF, c.exe, b.swf as well.
        Write(path + "/b.swf", 5000, QDateTime(QDate(2003, 12, 31), QTime(9, 0)));
        Write(path + "/A.SWF", 100, QDateTime(QDate(2004, 1, 5), QTime(10, 0)));
        Write(path + "/c.exe", 2500, QDateTime(QDate(2002, 7, 1), QTime(8, 30)));
        // The window is created and pointed at the folder only after every entry exists, so the
        // first listing already holds all five.
        Create();
        window->BrowseTo(IdListOfPath(path));
    }
    QStringList Shown()
    {
        QStringList names;
        // Reads the first-column text of each model row, top to bottom, which is the order the
        // user sees.
        for (int i = 0; i < window->FListModel->rowCount(); ++i)
            names << window->FListModel->index(i, 0).data().toString();
        return names;
    }
    std::vector<bool> Marks(std::initializer_list<const char*> items)
    {
        std::vector<bool> marks;
        for (const char* name : items)
            marks.push_back(A(name)->isChecked());
        return marks;
    }
    void ClickHeader(const QString& caption)
    {
        QHeaderView* header = window->ListViewDetails->header();
        int section = -1;
        // The last section whose caption matches wins; if none matches, the assertion stops the
        // test before any event is sent.
        for (int i = 0; i < header->count(); ++i)
            if (window->FListModel->headerData(i, Qt::Horizontal).toString() == caption)
                section = i;
        ASSERT_GE(section, 0) << caption.toStdString();
        // Aims 5 pixels into the section and halfway down the header, in viewport coordinates. A
        // press followed by a release is needed for the header to count it as a click.
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QApplication::sendEvent(header->viewport(), &release);
    }
};

TEST_F(SortWindowTest, ByNameForwardAndBackwardFromEachMenu)
{
    // Before any command the names follow the shell's order, which for this folder already equals
    // the forward name order.
    EXPECT_EQ(Shown(), QStringList({"alpha", "Beta", "A.SWF", "b.swf", "c.exe"})) << "the shell's order first";
    // Any copy of a command acts, and all three copies show its mark.
    A("Backward2")->trigger();
    // The backward name order keeps the folders first but reverses each group: Beta before alpha,
    // then c.exe, b.swf, A.SWF.
    EXPECT_EQ(Shown(), QStringList({"Beta", "alpha", "c.exe", "b.swf", "A.SWF"}));
    EXPECT_EQ(Marks({"Backward1", "Backward2", "Backward3", "Forward1", "Forward3", "Forward4"}),
              (std::vector<bool>{true, true, true, false, false, false}));
    A("Forward4")->trigger();
    EXPECT_EQ(Shown(), QStringList({"alpha", "Beta", "A.SWF", "b.swf", "c.exe"}));
    EXPECT_EQ(Marks({"Backward1", "Backward2", "Backward3", "Forward1", "Forward3", "Forward4"}),
              (std::vector<bool>{false, false, false, true, true, true}));
    A("ByName1")->trigger();
    // The first three names are copies of the by-name command and the last three of the by-size
    // command, so exactly the first three must be checked.
    EXPECT_EQ(Marks({"ByNane1", "ByFileName3", "ByName1", "BySize1", "BySize2", "BySize3"}),
              (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_TRUE(window->FSortForward);
    // Key 0 is the name key.
    EXPECT_EQ(window->FSortKey, 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SortWindowTest, SizeTypeDateWaitForTheDetailsView)
{
    const QStringList shell = Shown();
    // Before the Details view was ever chosen only the mark and the key change.
    for (const char* item : {"BySize2", "ByType3", "ByDate1"}) {
        SCOPED_TRACE(item);
        A(item)->trigger();
        EXPECT_TRUE(A(item)->isChecked());
        EXPECT_EQ(Shown(), shell);
    }
    // Key 3 comes from ByDate1, the last command triggered.
    EXPECT_EQ(window->FSortKey, 3);
    EXPECT_FALSE(window->FListing.ShownItem(4)->DetailsPending) << "the sort loads the details anyway";

    A("Details3")->trigger();
    A("Titles1")->trigger();   // the change outlives the Details view
    EXPECT_FALSE(window->FNameSortOnly);
    A("BySize1")->trigger();
    // mid(2) skips the two folders; the files come out by byte size, 100, 2500, 5000.
    EXPECT_EQ(Shown().mid(2), QStringList({"A.SWF", "c.exe", "b.swf"}));
    A("Backward1")->trigger();
    const QStringList backward = Shown();
    EXPECT_EQ(backward.mid(2), QStringList({"b.swf", "c.exe", "A.SWF"}));
    EXPECT_EQ(QSet<QString>(backward.begin(), backward.begin() + 2), QSet<QString>({"alpha", "Beta"}));

    // By date as text: 01/05/2004, 07/01/2002, 12/31/2003.
    A("Forward1")->trigger();
    A("ByDate3")->trigger();
    // Row 2 is the first file. Its date text "01/05/2004 10:00" is the smallest string, so it
    // leads even though b.swf's 2003 date is earlier in time.
    EXPECT_EQ(window->FListing.ShownItem(2)->DateText, "01/05/2004 10:00");
    EXPECT_EQ(Shown().mid(2), QStringList({"A.SWF", "c.exe", "b.swf"}));

    // A new listing is in the shell's order again, the marks stay.
    window->RefreshFolder();
    // RefreshFolder reads the folder again, and the new listing comes back in the shell's order
    // although ByDate2 stays checked.
    EXPECT_EQ(Shown(), shell);
    EXPECT_TRUE(A("ByDate2")->isChecked());
}

TEST_F(SortWindowTest, SortKeepsTheSelectedPosition)
{
    // Makes row 3 current and the only selected row before the sort.
    window->ListView->selectionModel()->setCurrentIndex(window->FListModel->index(3, 0),
                                                        QItemSelectionModel::ClearAndSelect);
    A("Backward1")->trigger();
    // Row 3 holds b.swf in both the forward and the backward name order, so the row number, the
    // selection and the name must all survive the reversal.
    EXPECT_EQ(window->ListView->currentIndex().row(), 3);
    EXPECT_TRUE(window->ListView->selectionModel()->isSelected(window->FListModel->index(3, 0)));
    EXPECT_EQ(window->ListView->currentIndex().data().toString(), "b.swf");
}

TEST_F(SortWindowTest, HeaderClicksReverseEveryTimeAndLeaveTheMarks)
{
    A("Details1")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(window->FSortForward);
    // Each click reverses the direction; from forward, the first click on Size gives descending
    // sizes 5000, 2500, 100.
    ClickHeader("Size");   // forward before: the first click sorts backward
    EXPECT_EQ(Shown().mid(2), QStringList({"b.swf", "c.exe", "A.SWF"}));
    ClickHeader("Size");
    EXPECT_EQ(Shown().mid(2), QStringList({"A.SWF", "c.exe", "b.swf"}));
    EXPECT_EQ(window->FSortKey, 1);
    EXPECT_TRUE(A("ByNane1")->isChecked()) << "a header click changes no mark";
    EXPECT_TRUE(A("Forward3")->isChecked());

    // Backward going in: the first click on a new column sorts forward.
    A("Backward3")->trigger();
    // From backward, the first click on Date turns forward, giving the text order 01/05/2004,
    // 07/01/2002, 12/31/2003.
    ClickHeader("Date");
    EXPECT_TRUE(window->FSortForward);
    EXPECT_EQ(Shown().mid(2), QStringList({"A.SWF", "c.exe", "b.swf"}));

    ClickHeader("Attributes");   // any other caption sorts by name
    EXPECT_EQ(window->FSortKey, 0);
    // The Date click left the sort forward, so this click reverses it: name order backward, Beta
    // and alpha first, then c.exe, b.swf, A.SWF.
    EXPECT_EQ(Shown(), QStringList({"Beta", "alpha", "c.exe", "b.swf", "A.SWF"}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SortWindowTest, VanishedFilesSortWithoutDetails)
{
    A("Details2")->trigger();
    window->RefreshFolder();   // details pending again
    // Deletes the whole temporary folder while the listing still shows its five entries with
    // details pending.
    ASSERT_TRUE(QDir(path).removeRecursively());
    A("BySize3")->trigger();
    // Sorting by size must still run over all five entries and report nothing, even though no
    // details can be read any more.
    EXPECT_EQ(window->FListModel->rowCount(), 5);
    EXPECT_TRUE(errors.isEmpty());
    // Listing the vanished folder again is refused with the error, and the list stays.
    A("Refresh1")->trigger();
    // Relisting the deleted folder must report exactly one non-empty error and keep the old rows.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.front().isEmpty());
    EXPECT_EQ(window->FListModel->rowCount(), 5);
}

}  // namespace
