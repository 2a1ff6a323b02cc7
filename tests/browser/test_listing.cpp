// The listing without a window: enumeration, filters, kinds, details.

#include "browser/listing/Listing.h"
#include "platform/shell/FileName.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates or truncates the file through its encoded byte name, so names that are not valid UTF-8
// can be made too. A positive size grows the file with ftruncate, and zero leaves it empty. A
// failing ASSERT here returns from this helper only, so the calling test goes on.
void Write(const QString& path, qint64 size = 0)
{
    const int fd = ::open(EncodeFileName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    if (size > 0) {
        ASSERT_EQ(::ftruncate(fd, size), 0);
    }
    ::close(fd);
}

class ListingTest : public testing::Test {
protected:
    swftest::TempDir tmp; // removes the files with names that are not UTF-8 too
    // The fixture folder after cleanPath, so expected paths below can be built by plain
    // concatenation with a single "/".
    QString dir = QDir::cleanPath(QString::fromStdString(tmp.Path().string()));
    TListing listing;

    // Browse takes an item id list, so the path is converted first. A failed browse throws
    // TShellError out of List and into the test.
    void List(const QString& path) { listing.Browse(IdListOfPath(path)); }
    // Reads FShownItems directly, so the names come in the listing's display order after
    // filtering.
    std::vector<QString> ShownNames()
    {
        std::vector<QString> names;
        for (const TShellItem& e : listing.FShownItems)
            names.push_back(e.DisplayName);
        return names;
    }
    // Gives the shown index of the first item with that display name, or -1. Since ShownItem(-1)
    // yields null, a name that is not shown ends up as a null pointer rather than a wrong item.
    int Find(const QString& name)
    {
        for (int i = 0; i < listing.ShownCount(); ++i)
            if (listing.ShownItem(i)->DisplayName == name)
                return i;
        return -1;
    }
};

}  // namespace

// The folder comes first, then the two files that pass the default filters. c.txt fails them, and
// .d.swf is hidden.
TEST_F(ListingTest, DefaultFiltersShowFoldersMoviesApplications)
{
    Write(dir + "/a.swf");
    Write(dir + "/b.exe");
    Write(dir + "/c.txt");
    Write(dir + "/.d.swf");
    ASSERT_TRUE(QDir(dir).mkdir("sub"));
    List(dir);

    EXPECT_EQ(ShownNames(), (std::vector<QString>{"sub", "a.swf", "b.exe"}));
    // Five entries are enumerated and three are shown, so 5 - 3 = 2 are counted as filtered. The
    // text starts with a space.
    EXPECT_EQ(listing.StatusText(), " Total 3 file(s), 2 filtered");
    EXPECT_EQ(listing.AllCount(), 5) << "hidden entries are always enumerated";
    // FFolderPath ends with a separator, and FResultFolders holds just that one folder.
    EXPECT_EQ(listing.FFolderPath, dir + "/");
    EXPECT_EQ(listing.FResultFolders, QStringList{dir + "/"});

    // Index 1 is a.swf because the folder sorts ahead of the files.
    const TShellItem* a = listing.ShownItem(1);
    EXPECT_EQ(a->Path, dir + "/a.swf");
    EXPECT_EQ(a->FullPIDL, IdListOfPath(dir + "/a.swf"));
    // RelPIDL holds only the entry's own name, while FullPIDL is the id list of the whole path.
    EXPECT_EQ(a->RelPIDL, TItemIdList::Of("a.swf"));
    // Right after Browse, details and header are still pending and no thumbnail index is set. An
    // icon index is already assigned.
    EXPECT_TRUE(a->DetailsPending);
    EXPECT_TRUE(a->HeaderPending);
    EXPECT_EQ(a->ThumbIndex, -1);
    EXPECT_GE(a->IconIndex, 0);
    // Out-of-range indices give null instead of throwing: with 3 shown items the valid range is 0
    // to 2, and with 5 enumerated it is 0 to 4.
    EXPECT_EQ(listing.ShownItem(3), nullptr);
    EXPECT_EQ(listing.ShownItem(-1), nullptr);
    EXPECT_EQ(listing.AllItem(5), nullptr);

    // The hidden entry exists only in FAllItems, so its flag has to be read there.
    bool hiddenSeen = false;
    for (const TShellItem& e : listing.FAllItems)
        if (e.DisplayName == ".d.swf")
            hiddenSeen = e.IsHidden;
    EXPECT_TRUE(hiddenSeen);
}

TEST_F(ListingTest, KindsAndFilters)
{
    // Each case gives a path, whether it is a folder, whether it is hidden, and whether the
    // default filters let it through.
    struct Case {
        const char* path;
        bool isFolder, isHidden;
        bool shownByDefault;
    } cases[] = {
        {"/m/CLIP.SWF", false, false, true},
        {"/m/clip.swf.txt", false, false, false},
        {"/m/x.swf", true, false, true},     // a folder named like a movie is a folder
        {"/m/RUN.Exe", false, false, true},
        {"swf", false, false, false},        // three characters: never a movie
        {"exe", false, false, false},
        {".swf", false, true, false},        // hidden movie: off by default
        {"/m/.hidden", true, true, false},
    };
    // PassesFilters is called with no files on disk; the folder and hidden flags come from the
    // case, not from the file system.
    for (const Case& c : cases)
        EXPECT_EQ(listing.PassesFilters(c.path, c.isFolder, c.isHidden), c.shownByDefault) << c.path;
    // Matching ignores case and needs the extension at the very end of the name; a bare extension
    // with nothing before it does not count.
    EXPECT_TRUE(IsSwfName("CLIP.SWF"));
    EXPECT_FALSE(IsSwfName("clip.swf.txt"));
    EXPECT_FALSE(IsSwfName("swf"));
    EXPECT_TRUE(IsExeName("a.EXE"));

    // A hidden entry needs both its kind's switch and the hidden switch.
    listing.FShowHidden = true;
    // With the hidden switch on, the hidden movie passes. Turning movies off then rejects it even
    // though FShowHidden is still set.
    EXPECT_TRUE(listing.PassesFilters(".swf", false, true));
    listing.FShowMovies = false;
    EXPECT_FALSE(listing.PassesFilters(".swf", false, true));
}

TEST_F(ListingTest, SizesDatesAndDetails)
{
    // Sizes round up to whole kilobytes with a floor of 1: 0 and 1 give 1, 1024 gives 1, and 1025
    // gives 2.
    EXPECT_EQ(SizeInKBOf(0), 1);
    EXPECT_EQ(SizeInKBOf(1), 1);
    EXPECT_EQ(SizeInKBOf(1024), 1);
    EXPECT_EQ(SizeInKBOf(1025), 2);
    // Only the low 32 bits count: 0x100000000 + 1025 is treated as 1025, which gives 2.
    EXPECT_EQ(SizeInKBOf(0x100000000ull + 1025), 2) << "low 32 bits only";
    EXPECT_EQ(SizeInKBOf(0xFFFFFFFFull), 1) << "wraps in 32-bit arithmetic, then at least 1";
    // A zero time gives an empty text rather than a formatted epoch date.
    EXPECT_EQ(DateTextOf(0), "");

    Write(dir + "/zero.swf", 0);
    Write(dir + "/k.swf", 1024);
    Write(dir + "/k1.swf", 1025);
    Write(dir + "/old.swf", 10);
    // Sets both the access and modification times of old.swf to zero, so it reaches the zero-time
    // case of the date text.
    const struct timespec zero[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(dir + "/old.swf").constData(), zero, 0), 0);
    ASSERT_TRUE(QDir(dir).mkdir("folder"));
    List(dir);
    // Fills size, date, type name and attributes for the shown items and clears their
    // DetailsPending flag.
    listing.LoadAllDetails();

    // Looks an item up by display name. A name that is not shown gives null, and the dereferences
    // below would crash, so every name used must be listed.
    auto item = [&](const char* name) { return listing.ShownItem(Find(name)); };
    EXPECT_EQ(item("zero.swf")->SizeInKB, 1);
    EXPECT_EQ(item("k.swf")->SizeInKB, 1);
    EXPECT_EQ(item("k1.swf")->SizeInKB, 2);
    EXPECT_EQ(item("old.swf")->DateText, "") << "a zero time gives no date";
    EXPECT_EQ(item("k.swf")->TypeName, "Shockwave Flash file");
    // Of the two bits in 0x30, a plain file is expected to carry only 0x20, while the folder below
    // carries 0x10.
    EXPECT_EQ(item("k.swf")->Attributes & 0x30u, 0x20u);
    EXPECT_EQ(item("folder")->Attributes & 0x10u, 0x10u);
    EXPECT_FALSE(item("k.swf")->DetailsPending);

    // "mm/dd/yyyy hh:mm" in local time, with "/" whatever the locale.
    const QString date = item("k.swf")->DateText;
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$").match(date).hasMatch()) << date.toStdString();
    // Only the first ten characters, the date part, are compared with today's local date, because
    // the file was just written. The time part is taken from the result itself.
    EXPECT_EQ(date, QDateTime::currentDateTime().toString("MM/dd/yyyy hh:mm").left(10) + date.mid(10));

    // Details are loaded into the shown copy only.
    for (const TShellItem& e : listing.FAllItems)
        EXPECT_TRUE(e.DetailsPending);
}

TEST_F(ListingTest, BadNamesAndVanishingFiles)
{
    // DecodeFileName keeps the undecodable bytes, so EncodeFileName later turns the name back into
    // the same bytes.
    const QString raw = DecodeFileName(QByteArray("bad\xff\xfe.swf"));
    Write(dir + "/" + raw, 3000);
    // 251 'x' characters plus ".swf" make 255 ASCII characters, which is also 255 bytes.
    const QString longName = QString(251, QLatin1Char('x')) + ".swf";   // 255 bytes, the limit
    Write(dir + "/" + longName);
    // A symlink whose target does not exist still lists as an entry.
    ASSERT_EQ(::symlink("nowhere.swf", EncodeFileName(dir + "/broken.swf").constData()), 0);
    // gone.swf is listed first and deleted afterwards, to check details for a file that vanished.
    Write(dir + "/gone.swf");
    List(dir);
    // Four shown: the raw name, the long name, the broken link and gone.swf.
    ASSERT_EQ(listing.ShownCount(), 4);

    ::unlink(EncodeFileName(dir + "/gone.swf").constData());
    // Details are loaded after the deletion, so reading them for gone.swf fails.
    listing.LoadAllDetails();

    // The display name shows each undecodable byte as U+FFFD, while Path keeps the original bytes.
    const TShellItem* bad = listing.ShownItem(Find("bad\uFFFD\uFFFD.swf"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(EncodeFileName(bad->Path), QByteArray(EncodeFileName(dir)) + "/bad\xff\xfe.swf") << "path keeps the bytes";
    // 3000 bytes round up to 3 KB.
    EXPECT_EQ(bad->SizeInKB, 3) << "details found through the raw path";
    EXPECT_NE(Find(longName), -1);
    const TShellItem* broken = listing.ShownItem(Find("broken.swf"));
    ASSERT_NE(broken, nullptr);
    // The broken link counts as a file, not a folder, and is expected to carry bit 0x04.
    EXPECT_FALSE(broken->IsFolder);
    EXPECT_EQ(broken->Attributes & 0x04u, 0x04u);
    const TShellItem* gone = listing.ShownItem(Find("gone.swf"));
    // When details cannot be read, the item keeps the minimum size of 1, no date and zero
    // attributes.
    EXPECT_EQ(gone->SizeInKB, 1);
    EXPECT_EQ(gone->DateText, "");
    EXPECT_EQ(gone->Attributes, 0u);

    // A folder with a raw name can be entered too.
    const QString rawDir = DecodeFileName(QByteArray("d\xff"));
    ASSERT_EQ(::mkdir(EncodeFileName(dir + "/" + rawDir).constData(), 0755), 0);
    Write(dir + "/" + rawDir + "/in.swf");
    // Entering the folder goes through its encoded bytes, so the raw name does not stop the
    // browse.
    List(dir + "/" + rawDir);
    EXPECT_EQ(ShownNames(), std::vector<QString>{"in.swf"});
}

TEST_F(ListingTest, FailuresKeepThePreviousListing)
{
    Write(dir + "/a.swf");
    ASSERT_TRUE(QDir(dir).mkdir("locked"));
    ASSERT_TRUE(QDir(dir).mkdir("deleted"));
    List(dir);
    // Snapshot of the current id list, used to show that the failed browses below leave it
    // unchanged.
    const TItemIdList listed = listing.FCurrentPIDL;

    // Cannot be bound: nothing changes.
    EXPECT_THROW(List(dir + "/a.swf"), TShellError);
    EXPECT_THROW(listing.Browse(IdListOfPath(dir).Child("missing")), TShellError);
    EXPECT_EQ(listing.FCurrentPIDL, listed);
    // Still the three entries from before: a.swf, locked and deleted.
    EXPECT_EQ(listing.ShownCount(), 3);

    // Bound, then gone before it is read.
    const TItemIdList deleted = IdListOfPath(dir + "/deleted");
    // Binding succeeds while the folder exists. Removing it afterwards makes BrowseBound fail when
    // it reads the folder, not when it binds it.
    const ShellFolderPtr folder = listing.FDesktopFolder->BindToObject(deleted);
    ASSERT_TRUE(QDir(dir).rmdir("deleted"));
    EXPECT_THROW(listing.BrowseBound(deleted, folder), TShellError);
    EXPECT_EQ(listing.ShownCount(), 3);
    EXPECT_EQ(listing.FFolderPath, dir + "/");
    EXPECT_EQ(listing.FCurrentPIDL, listed);

    if (geteuid() != 0) {   // root reads everything
        ::chmod(EncodeFileName(dir + "/locked").constData(), 0);
        try {
            List(dir + "/locked");
            ADD_FAILURE() << "an unreadable folder listed";
        } catch (const TShellError& e) {
            EXPECT_NE(QString(e.what()).indexOf("Permission denied"), -1) << e.what();
        }
        ::chmod(EncodeFileName(dir + "/locked").constData(), 0755);
        EXPECT_EQ(listing.ShownCount(), 3);
    }

    // An empty folder.
    ASSERT_TRUE(QDir(dir).mkdir("empty"));
    // An empty folder gives zero for both counts in the same status format.
    List(dir + "/empty");
    EXPECT_EQ(listing.StatusText(), " Total 0 file(s), 0 filtered");
}

TEST_F(ListingTest, MyComputerAtTheTop)
{
    // My Computer lists the root folder first and the home folder second.
    listing.Browse(MyComputerIdList());
    ASSERT_GE(listing.ShownCount(), 2);
    EXPECT_EQ(listing.ShownItem(0)->Path, "/");
    EXPECT_EQ(listing.ShownItem(1)->Path, QDir::cleanPath(QDir::homePath()));
    EXPECT_TRUE(listing.ShownItem(0)->IsFolder);
    // For My Computer the parsing name is its class id, not a path.
    EXPECT_EQ(listing.CurrentParsingName(), MyComputerClassId);
    // Entering a child gives the path's own list.
    listing.Browse(listing.ShownItem(0)->FullPIDL);
    EXPECT_EQ(listing.FFolderPath, "/");
}
