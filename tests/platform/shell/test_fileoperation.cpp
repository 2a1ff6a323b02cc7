// The shell's file operations: copies and moves that lose nothing (no partial targets, a
// cross-file-system move verified before its source goes), the questions for existing
// targets, refusals, renames and the trash.

#include "platform/shell/FileOperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Answers the questions from a script and records what was asked and said.
class FakeDialogs : public TFileOpDialogs {
public:
    // The value ConfirmDelete returns, so one test can decline a delete and then accept it.
    bool confirm = true;
    // Consumed front to back by AskOverwrite. Once it is empty, every further question gets
    // Cancel, so a case lists exactly the answers it expects to give.
    std::deque<TOverwriteAnswer> answers;
    // asked holds bare file names, not paths, in question order. errors holds each ShowError text.
    // confirmed holds the list from the latest ConfirmDelete.
    QStringList asked, errors, confirmed;
    bool cancel = false;
    int begun = 0, ended = 0;
    // Only the latest progress report is kept, so tests read the final counts from it.
    TFileOpProgress last;

    bool ConfirmDelete(const QStringList& paths) override
    {
        confirmed = paths;
        return confirm;
    }
    TOverwriteAnswer AskOverwrite(const QString& existing, const QString&) override
    {
        asked << QFileInfo(existing).fileName();
        // An empty script answers Cancel, so an unexpected extra question ends the operation
        // instead of silently replacing a target.
        if (answers.empty())
            return TOverwriteAnswer::Cancel;
        const TOverwriteAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const QString&, const QString& text) override { errors << text; }
    void BeginProgress(const QString&) override { ++begun; }
    void UpdateProgress(const TFileOpProgress& p) override { last = p; }
    bool CancelRequested() override { return cancel; }
    void EndProgress() override { ++ended; }
};

QByteArray Read(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as a marker no test content equals, so a failed
    // comparison shows it plainly rather than an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first, so a nested path like Clips/deep/c.swf is written in one
    // call.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT in a void helper returns only from Write; the calling test goes on but is marked
    // failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray Pattern(int size)
{
    QByteArray b(size, '\0');
    // Adding i / 4096 makes each 4096-byte block differ from the one before: byte 0 is 0, byte
    // 4096 is (536576 + 1) & 0xff = 1. A chunk written at the wrong offset or twice therefore
    // changes the content.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 4096) & 0xff);
    return b;
}

// Names in a folder, hidden ones included: a leftover temporary would show here.
QStringList Entries(const QString& folder)
{
    // Sorted by name ignoring case, which is why expected lists put a.swf before Clips.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

class FileOpTest : public testing::Test {
protected:
    // The whole temporary tree goes when the fixture is destroyed. src and dst are sibling folders
    // inside it, created by SetUp.
    QTemporaryDir tmp;
    QString src, dst;
    FakeDialogs dialogs;

    void SetUp() override
    {
        src = tmp.path() + "/src";
        dst = tmp.path() + "/dst";
        QDir().mkpath(src);
        QDir().mkpath(dst);
    }
    TFileOpResult Run(TFileOpKind kind, const QStringList& sources, const QString& target)
    {
        // Every question and report goes through the fixture's FakeDialogs, so tests inspect them
        // afterwards.
        return ShellFileOperation({kind, sources, target}, dialogs);
    }
};

TEST_F(FileOpTest, CopyOfFilesAndFolderTreeKeepsContentsModeAndTime)
{
    Write(src + "/a.swf", Pattern(300000));
    Write(src + "/Clips/b.swf", "b");
    Write(src + "/Clips/deep/c.swf", Pattern(9000000));
    // An owner-only mode with the execute bit, so the copy's permissions can be checked.
    QFile::setPermissions(src + "/a.swf", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A fixed modification time is set on the source; the copy must carry it exactly.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1100000000);
    {
        QFile f(src + "/a.swf");
        // setFileTime needs an open file. The inner scope closes it before the copy starts.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(stamp, QFileDevice::FileModificationTime);
    }

    // One file and one folder in a single request; the folder is copied with its whole subtree.
    EXPECT_EQ(Run(TFileOpKind::Copy, {src + "/a.swf", src + "/Clips"}, dst), TFileOpResult::Done);

    EXPECT_EQ(Read(dst + "/a.swf"), Pattern(300000));
    EXPECT_EQ(Read(dst + "/Clips/b.swf"), "b");
    EXPECT_EQ(Read(dst + "/Clips/deep/c.swf"), Pattern(9000000));
    EXPECT_TRUE(QFileInfo(dst + "/a.swf").permissions().testFlag(QFile::ExeOwner));
    EXPECT_EQ(QFileInfo(dst + "/a.swf").lastModified(), stamp);
    // Only the copied names appear: no temporary file is left behind in the target.
    EXPECT_EQ(Entries(dst), (QStringList{"a.swf", "Clips"}));
    EXPECT_EQ(Entries(dst + "/Clips"), (QStringList{"b.swf", "deep"}));
    // The sources stay, and the progress ended complete.
    EXPECT_TRUE(QFileInfo::exists(src + "/Clips/deep/c.swf"));
    EXPECT_EQ(dialogs.begun, 1);
    EXPECT_EQ(dialogs.ended, 1);
    // Files are counted, folders are not: a, b and c make 3. The bytes are 300000 + 1 + 9000000 =
    // 9300001.
    EXPECT_EQ(dialogs.last.FilesDone, 3);
    EXPECT_EQ(dialogs.last.FilesTotal, 3);
    EXPECT_EQ(dialogs.last.BytesDone, 300000 + 1 + 9000000);
    EXPECT_EQ(dialogs.last.BytesTotal, dialogs.last.BytesDone);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

TEST_F(FileOpTest, MoveWithinOneFileSystemRenamesFilesAndFolders)
{
    Write(src + "/a.swf", "a");
    Write(src + "/Clips/b.swf", "b");
    struct stat before;
    // The inode is taken before the move so it can be compared with the target's afterwards.
    ASSERT_EQ(::stat(QFile::encodeName(src + "/Clips/b.swf").constData(), &before), 0);

    EXPECT_EQ(Run(TFileOpKind::Move, {src + "/a.swf", src + "/Clips"}, dst), TFileOpResult::Done);

    // The source folder ends empty: both the file and the folder were moved.
    EXPECT_EQ(Entries(src), QStringList());
    EXPECT_EQ(Read(dst + "/a.swf"), "a");
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(dst + "/Clips/b.swf").constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);   // renamed, not copied
}

// Each case: the answers given in turn to the three questions for a.swf, b.swf and c.swf, which
// exist in both folders; which targets end up replaced; how many questions were asked.
struct OverwriteCase {
    const char* name;
    std::vector<TOverwriteAnswer> answers;
    const char* replaced;   // letters of the replaced targets
    // How many times AskOverwrite must be called.
    int questions;
    TFileOpResult result;
};

// Each case is paired with a bool, true running it as a Move and false as a Copy, so every case
// runs twice.
class OverwriteTest : public FileOpTest, public testing::WithParamInterface<std::tuple<OverwriteCase, bool>> {};

TEST_P(OverwriteTest, AnswersDecideWhichTargetsAreReplaced)
{
    const auto& [c, move] = GetParam();
    for (const char* n : {"a", "b", "c"}) {
        Write(src + "/" + n + ".swf", QByteArray("new ") + n);
        Write(dst + "/" + n + ".swf", QByteArray("old ") + n);
    }
    // Answers are given in the order the targets are met: a, b, c.
    dialogs.answers.assign(c.answers.begin(), c.answers.end());

    const TFileOpResult result = Run(move ? TFileOpKind::Move : TFileOpKind::Copy,
                                     {src + "/a.swf", src + "/b.swf", src + "/c.swf"}, dst);

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialogs.asked.size(), c.questions);
    for (const char* n : {"a", "b", "c"}) {
        // A target counts as replaced when its letter is in the case's string. For example, "ac"
        // means a and c hold "new" and b keeps "old".
        const bool replaced = std::strchr(c.replaced, n[0]) != nullptr;
        EXPECT_EQ(Read(dst + "/" + n + ".swf"), (replaced ? "new " : "old ") + QByteArray(n)) << n;
        // A moved source is gone only when it replaced its target; a copied one always stays.
        EXPECT_EQ(QFileInfo::exists(src + "/" + n + ".swf"), !(move && replaced)) << n;
    }
    // Whatever the answers, the target folder holds the three names and no leftovers.
    EXPECT_EQ(Entries(dst), (QStringList{"a.swf", "b.swf", "c.swf"}));
}

using A = TOverwriteAnswer;
// ReplaceAll and SkipAll apply to every later target without asking again. So SkipThenReplaceAll
// asks twice, keeps a, and replaces b and c. ReplaceThenCancel stops at b's question: c is never
// asked about, and the result is Cancelled.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteTest,
    testing::Combine(
        testing::Values(OverwriteCase{"EachInTurn", {A::Replace, A::Skip, A::Replace}, "ac", 3, TFileOpResult::Done},
                        OverwriteCase{"ReplaceAll", {A::ReplaceAll}, "abc", 1, TFileOpResult::Done},
                        OverwriteCase{"SkipAll", {A::SkipAll}, "", 1, TFileOpResult::Done},
                        OverwriteCase{"SkipThenReplaceAll", {A::Skip, A::ReplaceAll}, "bc", 2, TFileOpResult::Done},
                        OverwriteCase{"ReplaceThenCancel", {A::Replace, A::Cancel}, "a", 2, TFileOpResult::Cancelled}),
        testing::Bool()),
    [](const auto& info) {
        // The test name is the case name plus Move or Copy, for example SkipAllMove.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Move" : "Copy");
    });

// A question keeps the window's events going; the progress dialog must not come up over it.
TEST_F(FileOpTest, NoProgressWhileAQuestionIsUp)
{
    Write(src + "/a.swf", "new");
    Write(dst + "/a.swf", "old");
    // Records any progress update that arrives while the question is open.
    struct SlowAnswer : FakeDialogs {
        bool inQuestion = false;
        int updatesDuring = 0;
        TOverwriteAnswer AskOverwrite(const QString&, const QString&) override
        {
            inQuestion = true;
            QElapsedTimer t;
            t.start();
            // Runs the event loop for 350 ms in 20 ms slices, as a modal dialog would, so any
            // progress timer has the chance to fire.
            while (t.elapsed() < 350)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            inQuestion = false;
            return TOverwriteAnswer::Replace;
        }
        void UpdateProgress(const TFileOpProgress& p) override
        {
            // The bool adds 1 only for updates that arrive inside the question.
            updatesDuring += inQuestion;
            FakeDialogs::UpdateProgress(p);
        }
    } slow;

    EXPECT_EQ(ShellFileOperation({TFileOpKind::Copy, {src + "/a.swf"}, dst}, slow), TFileOpResult::Done);
    EXPECT_EQ(slow.updatesDuring, 0);
    EXPECT_EQ(Read(dst + "/a.swf"), "new");
}

TEST_F(FileOpTest, CopyCancelledHalfWayLeavesNoPartialTarget)
{
    // Four chunks, so cancelling at half leaves the copy clearly in the middle.
    const int size = int(TFileTransfer::ChunkSize) * 4;
    Write(src + "/big.swf", Pattern(size));
    Write(dst + "/big.swf", "old");   // replaced only by a whole copy
    TFileTransfer transfer(false, {src + "/big.swf"}, dst);
    // The transfer is driven directly through its callbacks. Answering Replace means it is the
    // cancel, not a skip, that must keep the old target.
    transfer.AskOverwrite = [](const QString&, const QString&) { return TOverwriteAnswer::Replace; };
    int64_t seen = 0;
    // OnChunk receives the bytes copied so far. The cancel flag is raised once half is reached,
    // and the checks below require the transfer to stop before the end.
    transfer.OnChunk = [&](int64_t done) {
        seen = done;
        if (done >= size / 2)
            transfer.Cancel = true;
    };

    EXPECT_EQ(transfer.Run(), TFileOpResult::Cancelled);

    EXPECT_GE(seen, size / 2);
    EXPECT_LT(seen, size);
    EXPECT_EQ(Read(dst + "/big.swf"), "old");
    // Only the old target remains: no partial copy and no temporary beside it.
    EXPECT_EQ(Entries(dst), QStringList{"big.swf"});
    EXPECT_EQ(Read(src + "/big.swf"), Pattern(size));
}

TEST_F(FileOpTest, CopyOntoAFullDiskFailsWithAMessageAndLosesNothing)
{
    // A file size limit stands in for a full disk: writes beyond it fail with EFBIG.
    Write(src + "/small.swf", Pattern(1000));
    Write(src + "/large.swf", Pattern(3 << 20));
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. Ignoring it
    // makes the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    // A soft limit of 1 MiB: small.swf (1000 bytes) fits, and large.swf (3 MiB) does not.
    limited.rlim_cur = 1 << 20;

    // The limit holds for the whole process, so it and the signal handler are restored right after
    // the operation, before any assertion can return.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const TFileOpResult copied = Run(TFileOpKind::Copy, {src + "/small.swf", src + "/large.swf"}, dst);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(copied, TFileOpResult::Failed);
    ASSERT_EQ(dialogs.errors.size(), 1);
    // Only the prefix is checked, because the system's error text follows it.
    EXPECT_TRUE(dialogs.errors[0].startsWith("Cannot copy 'large.swf': ")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(Read(dst + "/small.swf"), Pattern(1000));
    EXPECT_EQ(Entries(dst), QStringList{"small.swf"});   // no partial large.swf, no temporary
    EXPECT_EQ(Read(src + "/large.swf"), Pattern(3 << 20));
}

// A folder on another file system than the temporary folder, or empty when there is none.
QString OtherFileSystem(const QString& than)
{
    struct stat a, b;
    // Empty when the reference path itself cannot be examined.
    if (::stat(QFile::encodeName(than).constData(), &a) != 0)
        return QString();
    // The first candidate that is writable and has a different st_dev than the reference wins.
    for (const char* candidate : {"/dev/shm", "/run", "/var/tmp"})
        if (::stat(candidate, &b) == 0 && b.st_dev != a.st_dev && QFileInfo(candidate).isWritable())
            return QString::fromLatin1(candidate);
    return QString();
}

class CrossDeviceTest : public FileOpTest {
protected:
    // Created only when a second file system exists; it is removed with the fixture.
    std::unique_ptr<QTemporaryDir> other;
    QString far;
    void SetUp() override
    {
        FileOpTest::SetUp();
        const QString base = OtherFileSystem(tmp.path());
        // GTEST_SKIP in SetUp skips the test body, leaving other null and far empty.
        if (base.isEmpty())
            GTEST_SKIP() << "no second file system to move across";
        // QTemporaryDir fills the XXXXXX with a unique suffix.
        other = std::make_unique<QTemporaryDir>(base + "/fileop-XXXXXX");
        far = other->path();
    }
};

TEST_F(CrossDeviceTest, MoveCopiesThenRemovesTheSource)
{
    Write(far + "/a.swf", Pattern(5 << 20));
    Write(far + "/Clips/b.swf", "b");

    EXPECT_EQ(Run(TFileOpKind::Move, {far + "/a.swf", far + "/Clips"}, dst), TFileOpResult::Done);

    EXPECT_EQ(Read(dst + "/a.swf"), Pattern(5 << 20));
    EXPECT_EQ(Read(dst + "/Clips/b.swf"), "b");
    // The far folder ends empty: each source was removed only after its copy was made.
    EXPECT_EQ(Entries(far), QStringList());
}

TEST_F(CrossDeviceTest, MoveWhoseCopyDiffersKeepsTheSourceAndLeavesNoTarget)
{
    Write(far + "/a.swf", Pattern(1000));
    // true selects a move, as false selected a copy in the cancel test.
    TFileTransfer transfer(true, {far + "/a.swf"}, dst);
    QStringList errors;
    transfer.Error = [&](const QString& text) { errors << text; };
    // The source changes under the copy: the comparison must catch it.
    transfer.OnChunk = [&](int64_t) {
        // Every chunk rewrites the start of the source, so the finished copy no longer matches it.
        // An ASSERT here returns only from the lambda.
        QFile f(far + "/a.swf");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("X");
    };

    EXPECT_EQ(transfer.Run(), TFileOpResult::Failed);

    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Cannot move 'a.swf': The copy differs from the original.");
    EXPECT_TRUE(QFileInfo::exists(far + "/a.swf"));
    // A failed verification leaves no target behind.
    EXPECT_EQ(Entries(dst), QStringList());
}

TEST_F(FileOpTest, RefusedRequestsChangeNothing)
{
    Write(src + "/a.swf", "a");
    Write(src + "/Clips/inner/b.swf", "b");
    // Moving into the same folder, onto itself, or into its own subfolder is refused, and so is
    // copying into one's own subfolder or into a missing folder. The last message names the target
    // rather than a source.
    struct Case {
        TFileOpKind kind;
        QStringList sources;
        QString target;
        QString message;
    } cases[] = {
        {TFileOpKind::Move, {src + "/a.swf"}, src,
         "Cannot move 'a.swf': The destination folder is the same as the source folder."},
        {TFileOpKind::Move, {src + "/Clips"}, src + "/Clips",
         "Cannot move 'Clips': The destination folder is a subfolder of the source folder."},
        {TFileOpKind::Move, {src + "/Clips"}, src + "/Clips/inner",
         "Cannot move 'Clips': The destination folder is a subfolder of the source folder."},
        {TFileOpKind::Copy, {src + "/Clips"}, src + "/Clips/inner",
         "Cannot copy 'Clips': The destination folder is a subfolder of the source folder."},
        {TFileOpKind::Copy, {src + "/a.swf"}, tmp.path() + "/missing",
         "Cannot copy to '" + tmp.path() + "/missing': The folder does not exist."},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each refusal must produce exactly its own single message.
        dialogs.errors.clear();
        EXPECT_EQ(Run(c.kind, c.sources, c.target), TFileOpResult::Refused) << c.message.toStdString();
        EXPECT_EQ(dialogs.errors, QStringList{c.message});
    }
    // After all five refusals the source tree is unchanged.
    EXPECT_EQ(Entries(src), (QStringList{"a.swf", "Clips"}));
    EXPECT_EQ(Entries(src + "/Clips"), QStringList{"inner"});
    EXPECT_EQ(Entries(src + "/Clips/inner"), QStringList{"b.swf"});
}

TEST_F(FileOpTest, CopyIntoItsOwnFolderMakesNumberedCopies)
{
    Write(src + "/a.swf", "a");
    Write(src + "/Clips/b.swf", "b");
    EXPECT_EQ(Run(TFileOpKind::Copy, {src + "/a.swf", src + "/Clips"}, src), TFileOpResult::Done);
    // A trailing slash names the same folder, so this second copy is numbered "Copy (2) of".
    EXPECT_EQ(Run(TFileOpKind::Copy, {src + "/a.swf"}, src + "/"), TFileOpResult::Done);
    // "Copy (2) of a.swf" sorts before "Copy of a.swf" because '(' comes before 'o'.
    EXPECT_EQ(Entries(src), (QStringList{"a.swf", "Clips", "Copy (2) of a.swf", "Copy of a.swf", "Copy of Clips"}));
    EXPECT_EQ(Read(src + "/Copy (2) of a.swf"), "a");
    EXPECT_EQ(Read(src + "/Copy of Clips/b.swf"), "b");
}

TEST_F(FileOpTest, RenameRefusesExistingNamesAndKeepsBothEntries)
{
    Write(src + "/intro.swf", "intro");
    Write(src + "/clip.swf", "clip");
    QDir().mkpath(src + "/Games");

    // The target is a full path. A name already used by a file is refused with a message, and the
    // folder case below is refused too.
    EXPECT_EQ(Run(TFileOpKind::Rename, {src + "/intro.swf"}, src + "/clip.swf"), TFileOpResult::Failed);
    EXPECT_EQ(dialogs.errors,
              QStringList{"Cannot rename 'intro.swf': An entry named 'clip.swf' already exists. Specify a different name."});
    EXPECT_EQ(Run(TFileOpKind::Rename, {src + "/intro.swf"}, src + "/Games"), TFileOpResult::Failed);
    // After both refusals, both original entries still hold their contents.
    EXPECT_EQ(Read(src + "/intro.swf"), "intro");
    EXPECT_EQ(Read(src + "/clip.swf"), "clip");

    EXPECT_EQ(Run(TFileOpKind::Rename, {src + "/intro.swf"}, src + "/opening.swf"), TFileOpResult::Done);
    EXPECT_EQ(Run(TFileOpKind::Rename, {src + "/Games"}, src + "/Play"), TFileOpResult::Done);
    EXPECT_EQ(Entries(src), (QStringList{"clip.swf", "opening.swf", "Play"}));
}

TEST_F(FileOpTest, DeleteAsksThenMovesToTheTrash)
{
    const QString data = tmp.path() + "/data";
    // The trash follows XDG_DATA_HOME, which is pointed into the temporary folder so the user's
    // trash is untouched. The old value is put back after the second run.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    Write(src + "/a.swf", "a");
    Write(src + "/Clips/b.swf", "b");

    dialogs.confirm = false;
    // Declining gives Cancelled and moves nothing. The confirmation still saw the full paths in
    // request order.
    EXPECT_EQ(Run(TFileOpKind::Delete, {src + "/a.swf", src + "/Clips"}, QString()), TFileOpResult::Cancelled);
    EXPECT_EQ(Entries(src), (QStringList{"a.swf", "Clips"}));
    EXPECT_EQ(dialogs.confirmed, (QStringList{src + "/a.swf", src + "/Clips"}));

    dialogs.confirm = true;
    EXPECT_EQ(Run(TFileOpKind::Delete, {src + "/a.swf", src + "/Clips"}, QString()), TFileOpResult::Done)
        << dialogs.errors.join('\n').toStdString();
    qputenv("XDG_DATA_HOME", oldData);

    EXPECT_EQ(Entries(src), QStringList());
    EXPECT_EQ(Read(data + "/Trash/files/a.swf"), "a");
    EXPECT_EQ(Read(data + "/Trash/files/Clips/b.swf"), "b");
    // Each trashed entry gets an info file named after it plus .trashinfo, beginning with the
    // section header and a Path line.
    const QByteArray info = Read(data + "/Trash/info/a.swf.trashinfo");
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
    EXPECT_TRUE(info.contains("a.swf")) << info.constData();
    EXPECT_TRUE(QFileInfo::exists(data + "/Trash/info/Clips.trashinfo"));
}

}  // namespace
