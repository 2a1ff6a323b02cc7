// The search engine: which files a walk reports for a set of criteria, the walk's guards (link
// cycles, unreadable folders) and the stop request.
#include "browser/search/SearchTrd.h"

#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, size_t bytes = 10)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The walk on the calling thread: Synchronize then runs the sink directly.
class TInlineSearch : public TSearchThread {
public:
    using TSearchThread::TSearchThread;
    using TSearchThread::Execute;
};

// Paths relative to root that a walk of root reports, in the order reported.
QStringList Walk(const fs::path& root, const TFilterRec& filter)
{
    QStringList found;
    // The prefix keeps its trailing slash, and each reported path is cut by the prefix's length,
    // so a report of root/sub/b.swf becomes sub/b.swf.
    const QString base = QString::fromStdString(root.string()) + "/";
    TInlineSearch search(base, filter, [&](const QStringList& paths) {
        for (const QString& p : paths)
            found << p.mid(base.size());
    });
    // The search object lives on this stack frame, so it must not free itself when the walk ends.
    search.FreeOnTerminate = false;
    // SearchStopRequested is shared by every walk, and a test that left it set would end this walk
    // before any entry.
    SearchStopRequested = false;
    // Execute runs the whole walk on this thread, so found is complete once it returns.
    search.Execute();
    return found;
}

QSet<QString> WalkSet(const fs::path& root, const TFilterRec& filter)
{
    // Tests whose result depends on the filesystem's listing order compare a set instead, which
    // drops both order and duplicates.
    const QStringList found = Walk(root, filter);
    return QSet<QString>(found.begin(), found.end());
}

void SetTime(const fs::path& path, const QDateTime& local)
{
    struct timespec times[2];
    // Access and modification times get the same whole second, so the file's time read back in
    // local time equals local exactly.
    times[0].tv_sec = times[1].tv_sec = local.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // With AT_FDCWD and no flags the path is taken relative to the working folder and a link is
    // followed; ASSERT in a void helper only returns from the helper.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(SearchMatch, NameIsAPlainSubstringWithCaseRules)
{
    struct TCase {
        const char* name;
        bool advanced, caseSensitive;
        const char* file;
        bool passes;
    } cases[] = {
        {"", false, false, "anything.swf", true},
        {"intro", false, false, "Intro.swf", true},
        {"intro", false, false, "MYINTRO.SWF", true},
        {"intro", false, true, "MYINTRO.SWF", true},   // CaseSensitive counts only with Advanced
        {"intro", true, true, "Intro.swf", false},
        {"intro", true, true, "MYINTRO.SWF", false},
        {"intro", true, true, "my_intro.swf", true},
        {"*.swf", false, false, "clip.swf", false},     // wildcards are plain characters
        {"?", false, false, "clip.swf", false},
        {"a*b", false, false, "xa*by.swf", true},
        {"\u00c9T\u00c9", false, false, "\u00e9t\u00e9.swf", false},   // only A to Z fold
        {"\u00c9T\u00c9", false, false, "\u00c9t\u00c9.swf", true},
    };
    // Each case builds a fresh filter, so no switch set by an earlier case carries over.
    for (const TCase& c : cases) {
        TFilterRec f;
        f.Name = QString::fromUtf8(c.name);
        f.Advanced = c.advanced;
        f.CaseSensitive = c.caseSensitive;
        EXPECT_EQ(MatchName(f, QString::fromUtf8(c.file)), c.passes) << c.name << " in " << c.file;
    }
}

TEST(SearchMatch, SizeInWholeKilobytesWithEmptyFilesAsOne)
{
    struct TCase {
        bool atLeast;
        int sizeKB;
        uint64_t bytes;
        bool passes;
    } cases[] = {
        {true, 1, 0, true},   {false, 1, 0, true},  // an empty file counts as 1 KB
        {false, 1, 1024, true}, {false, 1, 1025, false}, {true, 2, 1024, false}, {true, 2, 1025, true},
        {true, 0, 0, true},   {false, 0, 0, false},
        {true, 4194305, uint64_t(4) << 30, false},   // 4 GiB is 4194304 KB, not a wrapped 32-bit size
        {true, 4194304, uint64_t(4) << 30, true},
    };
    // The cases fit a size in KB rounded up from bytes, with 0 bytes as 1: 1025 bytes is 2 KB, so
    // it fails at most 1 and passes at least 2, while 1024 bytes is 1 KB and fails at least 2.
    for (const TCase& c : cases) {
        TFilterRec f;
        f.BySize = true;
        f.AtLeast = c.atLeast;
        f.SizeKB = c.sizeKB;
        EXPECT_EQ(MatchSize(f, c.bytes), c.passes) << c.atLeast << " " << c.sizeKB << " " << c.bytes;
    }
    // BySize stays off in a default filter, so SizeKB alone restricts nothing.
    TFilterRec off;
    off.SizeKB = 5;
    EXPECT_TRUE(MatchSize(off, 1 << 20)) << "the size test is off";
}

TEST(SearchMatch, TestsRunInOrderAndHiddenFilesNeedAdvancedAndHidden)
{
    TFilterRec f;
    EXPECT_TRUE(MatchHidden(f, 0));
    EXPECT_FALSE(MatchHidden(f, 0x02));
    // Hidden alone does not admit the entry; like the other advanced switches it counts only once
    // Advanced is set.
    f.Hidden = true;
    EXPECT_FALSE(MatchHidden(f, 0x02));
    f.Advanced = true;
    EXPECT_TRUE(MatchHidden(f, 0x02));

    // 2048 bytes is exactly 2 KB, so the at-least-2 test passes, and 100.5 lies inside the bounds
    // 100 to 101.
    TSearchFile file{QStringLiteral("a.swf"), 0, 2048, 100.5};
    TFilterRec all;
    all.Name = "a";
    all.ByDate = true;
    all.DateFrom = 100;
    all.DateTo = 101;
    all.BySize = true;
    all.AtLeast = true;
    all.SizeKB = 2;
    EXPECT_TRUE(MatchFile(all, file));
    // Unary plus turns each captureless lambda into a plain function pointer, so the braced list
    // has one element type. Each spoiler breaks one test in a copy: b is not in a.swf, 100.25 ends
    // before 100.5, and 2 KB is below 3.
    for (auto spoil : {+[](TFilterRec& r) { r.Name = "b"; }, +[](TFilterRec& r) { r.DateTo = 100.25; },
                       +[](TFilterRec& r) { r.SizeKB = 3; }}) {
        TFilterRec r = all;
        spoil(r);
        EXPECT_FALSE(MatchFile(r, file));
    }
}

TEST(SearchWalk, ReportsOnlyMoviesByTheirLastFourCharacters)
{
    swftest::TempDir tmp;
    // Only names ending in .swf in any case count: .swf.bak and .swfx end otherwise, the bare swf
    // has no dot, and intro/readme gives a folder holding no movie.
    for (const char* name : {"a.swf", "movie.SWF", "movie.swf.bak", "movie.swfx", "swf", "notes.txt", "sub/b.Swf",
                             "sub/deeper/c.swf", "intro/readme"})
        Write(tmp / name);
    fs::create_directories(tmp / "folder.swf");   // a folder is entered, never reported
    Write(tmp / "folder.swf/d.swf");

    EXPECT_EQ(WalkSet(tmp.Path(), TFilterRec{}),
              (QSet<QString>{"a.swf", "movie.SWF", "sub/b.Swf", "sub/deeper/c.swf", "folder.swf/d.swf"}));

    TFilterRec star;
    star.Name = "*.swf";
    // Name is a plain substring and no file name contains *.swf, so the walk reports nothing.
    EXPECT_TRUE(Walk(tmp.Path(), star).isEmpty());
}

TEST(SearchWalk, DescendsDepthFirstBeforeTheNextEntry)
{
    swftest::TempDir tmp;
    // The folder one holds a file and a sub-folder, while z.swf at the root is the entry a walk
    // that finished one level first could place between them.
    Write(tmp / "one/x.swf");
    Write(tmp / "one/two/y.swf");
    Write(tmp / "z.swf");
    const QStringList found = Walk(tmp.Path(), TFilterRec{});
    ASSERT_EQ(found.size(), 3);
    // Whatever the listing order, nothing of another folder comes between a folder and its sub-folder.
    EXPECT_EQ(std::abs(found.indexOf("one/x.swf") - found.indexOf("one/two/y.swf")), 1);
}

TEST(SearchWalk, AdvancedOptionsDecideHiddenAndSubFolders)
{
    swftest::TempDir tmp;
    // Entries whose names begin with a dot are the hidden ones here; .secret shows that a hidden
    // folder hides its contents, and sub/.h shows the same one level down.
    for (const char* name : {"top.swf", ".hidden.swf", "sub/inner.swf", ".secret/inside.swf", "sub/.h/deep.swf"})
        Write(tmp / name);

    struct TCase {
        bool advanced, hidden, subFolders;
        QSet<QString> expected;
    } cases[] = {
        // Without Advanced the three switches are ignored: sub-folders on, hidden entries off.
        {false, true, false, {"top.swf", "sub/inner.swf"}},
        {false, false, false, {"top.swf", "sub/inner.swf"}},
        {true, false, true, {"top.swf", "sub/inner.swf"}},
        {true, true, true, {"top.swf", ".hidden.swf", "sub/inner.swf", ".secret/inside.swf", "sub/.h/deep.swf"}},
        {true, false, false, {"top.swf"}},
        {true, true, false, {"top.swf", ".hidden.swf"}},
    };
    // For example advanced on, hidden off, sub-folders on: sub is entered but .hidden.swf, .secret
    // and sub/.h are skipped, leaving top.swf and sub/inner.swf.
    for (const TCase& c : cases) {
        TFilterRec f;
        f.Advanced = c.advanced;
        f.Hidden = c.hidden;
        f.SubFolders = c.subFolders;
        EXPECT_EQ(WalkSet(tmp.Path(), f), c.expected) << c.advanced << c.hidden << c.subFolders;
    }
}

TEST(SearchWalk, DateBoundsAreInclusiveOnTheFilesLocalTime)
{
    swftest::TempDir tmp;
    const QDateTime noon(QDate(2020, 6, 15), QTime(12, 0, 0));
    Write(tmp / "early.swf");
    Write(tmp / "exact.swf");
    Write(tmp / "late.swf");
    SetTime(tmp / "early.swf", noon.addSecs(-2));
    SetTime(tmp / "exact.swf", noon);
    SetTime(tmp / "late.swf", noon.addSecs(2));

    TFilterRec f;
    f.ByDate = true;
    // From and to both at noon still admit exact.swf, because both bounds are inclusive.
    f.DateFrom = f.DateTo = EncodeDateTime(noon.date(), 12, 0, 0);
    EXPECT_EQ(WalkSet(tmp.Path(), f), QSet<QString>{"exact.swf"});
    // Moving the lower bound back two seconds to 11:59:58 takes in early.swf, which was set to
    // noon minus 2.
    f.DateFrom = EncodeDateTime(noon.date(), 11, 59, 58);
    EXPECT_EQ(WalkSet(tmp.Path(), f), (QSet<QString>{"early.swf", "exact.swf"}));
    f.DateTo = EncodeDateTime(noon.date(), 23, 59, 59);
    EXPECT_EQ(WalkSet(tmp.Path(), f), (QSet<QString>{"early.swf", "exact.swf", "late.swf"}));

    // The packed time keeps even seconds: 12:00:01 compares as 12:00:00.
    SetTime(tmp / "late.swf", noon.addSecs(1));
    // early.swf at 11:59:58 stays outside this bound, since an even second keeps its own value.
    f.DateFrom = f.DateTo = EncodeDateTime(noon.date(), 12, 0, 0);
    EXPECT_EQ(WalkSet(tmp.Path(), f), (QSet<QString>{"exact.swf", "late.swf"}));
}

TEST(SearchWalk, LinkCyclesAreWalkedOnceAndLongPathsPassedOver)
{
    swftest::TempDir tmp;
    Write(tmp / "a/m.swf");
    Write(tmp / "a/b/n.swf");
    // From a/b, ../.. points at the root, so a walk that followed it blindly would never end.
    fs::create_directory_symlink("../..", tmp / "a/b/up");        // back to the root
    // The second route into a must not report m.swf and n.swf twice; the sorted list below expects
    // each name once.
    fs::create_directory_symlink(tmp.Path() / "a", tmp / "again"); // a second way into a
    fs::create_symlink(tmp / "missing", tmp / "dangling.swf");     // a dangling link is a file

    QElapsedTimer timer;
    timer.start();
    const QStringList found = Walk(tmp.Path(), TFilterRec{});
    // The ten-second bound turns an endless walk into a failure rather than a hang.
    EXPECT_LT(timer.elapsed(), 10000);
    QStringList names;
    // Only the last part of each path is compared, as which route into a the walk takes first
    // depends on listing order.
    for (const QString& p : found)
        names << p.section('/', -1);
    names.sort();
    EXPECT_EQ(names, (QStringList{"dangling.swf", "m.swf", "n.swf"})) << found.join(", ").toStdString();

    // A tree deeper than a path can be: the walk ends, reporting what it could reach.
    fs::path deep = tmp / "deep";
    fs::create_directories(deep);
    // Thirty steps of 200 characters put too_deep.swf over 6000 characters below deep, beyond the
    // 4096-byte path limit Linux applies to path arguments.
    const std::string step(200, 'd');
    int levels = 0;
    // Built with relative steps, as the full path soon exceeds what the system opens.
    const int base = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(base, 0);
    int fd = base;
    for (; levels < 30; ++levels) {
        // A failed step leaves levels below 30, which the ASSERT after the loop reports.
        if (mkdirat(fd, step.c_str(), 0755) != 0)
            break;
        const int next = openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY);
        // The base descriptor is kept for the final close; each deeper one is closed once its
        // child is open.
        if (fd != base)
            close(fd);
        fd = next;
        // At levels 2, fd is the third folder down, so shallow.swf sits about 600 characters below
        // deep, well within the limit.
        if (levels == 2)
            close(openat(fd, "shallow.swf", O_CREAT | O_WRONLY, 0644));
    }
    close(openat(fd, "too_deep.swf", O_CREAT | O_WRONLY, 0644));
    if (fd != base)
        close(fd);
    close(base);
    ASSERT_EQ(levels, 30);
    const QStringList deepFound = Walk(deep, TFilterRec{});
    // Only shallow.swf is reachable; too_deep.swf lies past the path limit.
    ASSERT_EQ(deepFound.size(), 1);
    EXPECT_TRUE(deepFound[0].endsWith("/shallow.swf"));
    // The test's temporary folder cannot remove what it cannot reach by path either.
    const std::string cmd = "rm -rf '" + deep.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(SearchWalk, UnreadableFolderIsPassedOver)
{
    swftest::TempDir tmp;
    Write(tmp / "a.swf");
    Write(tmp / "closed/b.swf");
    Write(tmp / "open/c.swf");
    // The empty name gives the temporary folder itself; both it and open must be readable for the
    // walk to get past them.
    for (const char* p : {"", "open"})
        fs::permissions(tmp / p, fs::perms(0755));
    fs::permissions(tmp / "closed", fs::perms::none);

    // The superuser reads any folder: walk as nobody for the length of the walk.
    const bool root = geteuid() == 0;
    // setfsuid changes only the identity used for file permission checks, and only for the calling
    // thread, which is also where Walk runs the search.
    if (root)
        setfsuid(65534);
    const QSet<QString> found = WalkSet(tmp.Path(), TFilterRec{});
    if (root)
        setfsuid(0);
    // Permissions are restored before the expectation, so the temporary folder can still remove
    // closed when the check fails.
    fs::permissions(tmp / "closed", fs::perms(0755));
    EXPECT_EQ(found, (QSet<QString>{"a.swf", "open/c.swf"}));
}

TEST(SearchWalk, StopEndsTheWalkAfterTheEntryInHandAndEndsOnce)
{
    swftest::TempDir tmp;
    // 200 files spread ten to a folder over f0 to f19, far more than the one result the stop
    // should let through.
    for (int i = 0; i < 200; ++i)
        Write(tmp / ("f" + std::to_string(i / 10)) / ("m" + std::to_string(i) + ".swf"));

    QStringList found;
    int ends = 0;
    bool endSawStop = false;
    SearchStopRequested = false;
    auto* search = new TSearchThread(QString::fromStdString(tmp.Path().string()) + "/", TFilterRec{},
                                     [&](const QStringList& paths) {
                                         found << paths;
                                         SearchStopRequested = true;   // pressed while the first result shows
                                     });
    // A batch size of 1 hands each result to the sink alone, so the stop set inside the sink comes
    // before any second path.
    search->BatchSize = 1;
    // ends counts terminations to prove the end is reported once, and endSawStop records the flag
    // as it stands when the walk ends.
    search->OnTerminate = [&](TThread*) {
        ++ends;
        endSawStop = SearchStopRequested;
    };
    search->Start();
    QElapsedTimer timer;
    timer.start();
    // The sink and OnTerminate are reached while this thread pumps events; the loop gives up after
    // ten seconds.
    while (ends == 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Nothing more arrives later.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(found.size(), 1);
    EXPECT_TRUE(endSawStop) << "the flag keeps its value until the next start";
    SearchStopRequested = false;
}

TEST(SearchWalk, AResultThatCannotBeAddedEndsTheWalkQuietly)
{
    swftest::TempDir tmp;
    for (int i = 0; i < 20; ++i)
        Write(tmp / ("m" + std::to_string(i) + ".swf"));
    int calls = 0;
    QString fatal;
    bool ended = false;
    SearchStopRequested = false;
    auto* search = new TSearchThread(QString::fromStdString(tmp.Path().string()) + "/", TFilterRec{},
                                     [&](const QStringList&) {
                                         ++calls;
                                         // The sink fails on its first call, with nineteen files
                                         // still left to walk.
                                         throw std::runtime_error("cannot add");
                                     });
    search->BatchSize = 1;
    // FatalException gives the message of the exception that ended the thread, here the one thrown
    // by the sink.
    search->OnTerminate = [&](TThread* t) {
        ended = true;
        fatal = t->FatalException();
    };
    search->Start();
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ended);
    // One call shows the walk stops at the failing result instead of offering the remaining files.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fatal, "cannot add");
}
