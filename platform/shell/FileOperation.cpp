/*
 * Carries out the shell's file operations on Linux system calls: moving entries to the trash,
 * renaming, and copying or moving into a folder. ShellFileOperation handles delete and rename
 * directly on the calling thread. For copy and move it runs a TFileTransfer on a worker thread
 * while the user interface thread spins a local event loop that polls progress every 100 ms.
 * Questions and errors from the worker are sent back to the user interface thread and waited for.
 * TFileTransfer checks the whole request, sizes the source trees, then walks them through
 * TransferEntry, TransferFile and CopyFileData, updating counters and a Cancel flag that both
 * threads read.
 */
#include "platform/shell/FileOperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Uses Qt's local file name encoding, so names read by Children through decodeName turn back into
// the same bytes.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Without trailing separators, except for the root itself.
QString Clean(QString path)
{
    // "/a/b//" becomes "/a/b", while "/" stays as it is.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString NameOf(const QString& path)
{
    const QString clean = Clean(path);
    // "/x/y/" gives "y"; a path without a slash is returned whole.
    return clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderOf(const QString& path)
{
    const QString clean = Clean(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    // "/x/y" gives "/x". Both "/y" (slash at 0) and a path with no slash at all give "/".
    return slash <= 0 ? QStringLiteral("/") : clean.left(slash);
}

QString Join(const QString& folder, const QString& name)
{
    // Avoids a double slash when the folder is "/".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool LStat(const QString& path, struct stat& st)
{
    // lstat does not follow symbolic links, so a link is seen as a link and is never confused with
    // its target.
    return ::lstat(Native(path).constData(), &st) == 0;
}

bool SameEntry(const QString& a, const QString& b)
{
    struct stat sa, sb;
    // stat follows links, and device plus inode identify one entry however it is spelled. If
    // either stat fails, the answer is false.
    return ::stat(Native(a).constData(), &sa) == 0 && ::stat(Native(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether folder is inside (or is) root, by their real paths.
bool InsideOrSame(const QString& folder, const QString& root)
{
    // canonicalFilePath is empty for a path that does not exist, and that counts as not inside.
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString r = QFileInfo(root).canonicalFilePath();
    if (f.isEmpty() || r.isEmpty())
        return false;
    // The slash is appended so that "/a/bc" is not taken as inside "/a/b"; the root already ends
    // in one.
    return f == r || f.startsWith(r == QLatin1String("/") ? r : r + QLatin1Char('/'));
}

int RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = Native(from), t = Native(to);
    // With RENAME_NOREPLACE an existing target makes the rename fail with EEXIST instead of being
    // replaced.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the flag or the call is not supported; any other error is returned as
    // it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: check, then rename.
    struct stat st;
    if (::lstat(t.constData(), &st) == 0)
        return EEXIST;
    return ::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

std::vector<QString> Children(const QString& folder, int& error)
{
    std::vector<QString> names;
    error = 0;
    // On failure the error goes into error and the list is empty. Callers must check error, since
    // an empty folder also gives an empty list.
    DIR* dir = ::opendir(Native(folder).constData());
    if (!dir) {
        error = errno;
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        // "." and ".." are left out, so recursing over the names never revisits the folder or its
        // parent.
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.push_back(QFile::decodeName(e->d_name));
    }
    ::closedir(dir);
    return names;
}

struct TTreeSize {
    int files = 0;
    int64_t bytes = 0;
};

// Each non-folder counts as one file, and only regular files add bytes, so a link counts as a file
// of 0 bytes. A folder adds only its contents. A path that cannot be read adds nothing, and errors
// from Children are ignored here.
TTreeSize TreeSize(const QString& path)
{
    TTreeSize size;
    struct stat st;
    if (!LStat(path, st))
        return size;
    if (!S_ISDIR(st.st_mode)) {
        size.files = 1;
        size.bytes = S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
        return size;
    }
    int error = 0;
    for (const QString& name : Children(path, error)) {
        const TTreeSize child = TreeSize(Join(path, name));
        size.files += child.files;
        size.bytes += child.bytes;
    }
    return size;
}

// The file a copy writes, removed again unless the copy completed. A new target is written
// in place (created exclusively, so nothing else is touched); an existing one is replaced
// only by a whole copy, written into a hidden temporary beside it and renamed over it.
class TCopyTarget {
public:
    // A new target is opened with O_EXCL, so an entry that appears at that name meanwhile makes
    // the open fail with EEXIST. A replacement is written to ".name.part-XXXXXX" in the target's
    // own folder, so the final rename stays on one file system. mode & 07777 keeps only the
    // permission bits of the source.
    TCopyTarget(const QString& target, bool exists, mode_t mode) : FTarget(Native(target)), FInPlace(!exists)
    {
        if (FInPlace) {
            FPath = FTarget;
            FFd = ::open(FPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
        } else {
            FPath = Native(Join(FolderOf(target), QLatin1Char('.') + NameOf(target) + QStringLiteral(".part-XXXXXX")));
            // mkostemp fills in the XXXXXX inside FPath's own buffer, so FPath holds the real name
            // afterwards. It creates the file with mode 0600, hence the fchmod.
            FFd = ::mkostemp(FPath.data(), O_CLOEXEC);
            if (FFd >= 0)
                ::fchmod(FFd, mode & 07777);
        }
        // Captured at once, before any other call can change errno.
        FError = FFd < 0 ? errno : 0;
    }
    ~TCopyTarget()
    {
        if (FFd >= 0)
            ::close(FFd);
        // A file that was created but not finished is removed: a partial in-place target or a
        // leftover temporary, including after a failed Finish.
        if (!FDone && FError == 0)
            ::unlink(FPath.constData());
    }
    int Fd() const { return FFd; }
    int Error() const { return FError; }
    // Closes the file and puts it in place; 0 or the error.
    int Finish()
    {
        // close can report a deferred write error, so its result counts as a failure of the copy.
        const int r = ::close(FFd);
        FFd = -1;
        if (r != 0)
            return errno;
        // rename puts the whole copy over the existing target in one step.
        if (!FInPlace && ::rename(FPath.constData(), FTarget.constData()) != 0)
            return errno;
        FDone = true;
        return 0;
    }

private:
    QByteArray FTarget;
    QByteArray FPath;
    bool FInPlace;
    int FFd = -1;
    int FError = 0;
    bool FDone = false;
};

// Closes the descriptor when it goes out of scope, on every return path of CopyFileData.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { if (FFd >= 0) ::close(FFd); }
    int Get() const { return FFd; }
private:
    int FFd;
};

// write may take fewer bytes than asked, so the loop continues from where it stopped. EINTR is
// retried; any other error is stored and ends the loop with false.
bool WriteAll(int fd, const char* data, int64_t size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Whether two open files hold the same bytes.
bool SameContents(int a, int b, std::atomic<bool>& cancel, int& error)
{
    // pread reads at explicit offsets, so neither file's position matters and both are read from
    // the start. A length mismatch or differing bytes gives false with error left at 0. Only both
    // files ending at the same offset gives true.
    constexpr size_t Block = 1 << 20;
    std::vector<char> x(Block), y(Block);
    off_t offset = 0;
    for (;;) {
        // Cancel is checked once per 1 MiB block; a cancelled comparison also returns false.
        if (cancel)
            return false;
        const ssize_t n = ::pread(a, x.data(), Block, offset);
        const ssize_t m = ::pread(b, y.data(), Block, offset);
        if (n < 0 || m < 0) {
            error = errno;
            return false;
        }
        if (n != m || std::memcmp(x.data(), y.data(), size_t(n)) != 0)
            return false;
        if (n == 0)
            return true;
        offset += n;
    }
}

}  // namespace

// ---------------------------------------------------------------------------- TFileTransfer

TFileTransfer::TFileTransfer(bool move, QStringList sources, QString targetFolder)
    : FMove(move), FSources(std::move(sources)), FTarget(Clean(std::move(targetFolder)))
{
}

// The user interface thread reads the name while the worker changes it, so both go through
// FCurrentMutex.
QString TFileTransfer::CurrentName() const
{
    std::lock_guard<std::mutex> lock(FCurrentMutex);
    return FCurrent;
}

// Checks every source before anything is changed and returns the first refusal as a message, or an
// empty string. isDir follows links, so the target may be a link to a folder.
QString TFileTransfer::CheckRequest() const
{
    const QString verb = FMove ? QStringLiteral("move") : QStringLiteral("copy");
    if (!QFileInfo(FTarget).isDir())
        return QStringLiteral("Cannot %1 to '%2': The folder does not exist.").arg(verb, FTarget);
    for (const QString& s : FSources) {
        const QString source = Clean(s);
        const QString name = NameOf(source);
        struct stat st;
        if (!LStat(source, st))
            return QStringLiteral("Cannot %1 '%2': %3").arg(verb, name, ErrnoText(errno));
        // A move into the source's own folder is refused; a copy there is given a new name in Run
        // instead.
        if (FMove && SameEntry(FolderOf(source), FTarget))
            return QStringLiteral("Cannot move '%1': The destination folder is the same as the source folder.").arg(name);
        // Copying "/a" into "/a/b" is refused because the canonical "/a/b" starts with "/a/".
        if (S_ISDIR(st.st_mode) && InsideOrSame(FTarget, source))
            return QStringLiteral("Cannot %1 '%2': The destination folder is a subfolder of the source folder.")
                .arg(verb, name);
    }
    return QString();
}

// FFailed makes Run report Failed rather than Cancelled. The Error callback is optional.
void TFileTransfer::Fail(const QString& verb, const QString& name, const QString& reason)
{
    FFailed = true;
    if (Error)
        Error(QStringLiteral("Cannot %1 '%2': %3").arg(verb, name, reason));
}

// Returns Refused without changing anything when CheckRequest objects. The totals are summed
// before the first transfer so progress has its denominator. The first Stop ends the whole
// operation; the result is Cancelled only when Cancel is set and nothing has failed.
TFileOpResult TFileTransfer::Run()
{
    const QString refusal = CheckRequest();
    if (!refusal.isEmpty()) {
        if (Error)
            Error(refusal);
        return TFileOpResult::Refused;
    }
    for (const QString& s : FSources) {
        const TTreeSize size = TreeSize(Clean(s));
        FilesTotal += size.files;
        BytesTotal += size.bytes;
    }
    for (const QString& s : FSources) {
        const QString source = Clean(s);
        QString name = NameOf(source);
        // Copying into the source's own folder picks the first free "Copy of" name.
        if (!FMove && SameEntry(FolderOf(source), FTarget))
            name = CopyNameInSameFolder(FTarget, name);
        if (TransferEntry(source, Join(FTarget, name), FMove) == TStep::Stop)
            return Cancel && !FFailed ? TFileOpResult::Cancelled : TFileOpResult::Failed;
    }
    return TFileOpResult::Done;
}

// Returns whether to replace and also stores it in replace. After ReplaceAll or SkipAll, FAskEach
// is false and every later conflict is answered from FPolicy without asking. With no AskOverwrite
// set, the answer is Cancel. Cancel sets the Cancel flag, which the caller checks to tell a cancel
// from a skip.
bool TFileTransfer::Overwrite(const QString& existing, const QString& source, bool& replace)
{
    if (!FAskEach) {
        replace = FPolicy == TOverwriteAnswer::ReplaceAll;
        return replace;
    }
    const TOverwriteAnswer answer = AskOverwrite ? AskOverwrite(existing, source) : TOverwriteAnswer::Cancel;
    switch (answer) {
    case TOverwriteAnswer::ReplaceAll:
    case TOverwriteAnswer::SkipAll:
        FAskEach = false;
        FPolicy = answer;
        replace = answer == TOverwriteAnswer::ReplaceAll;
        return replace;
    case TOverwriteAnswer::Replace:
        replace = true;
        return true;
    case TOverwriteAnswer::Skip:
        replace = false;
        return false;
    case TOverwriteAnswer::Cancel:
        Cancel = true;
        return false;
    }
    return false;
}

// Recursive. Returns Ok when the whole entry went across, Skipped when it or anything below it was
// skipped, and Stop when the operation must end. Cancel is checked on entry, so a cancel takes
// effect at the next entry.
TFileTransfer::TStep TFileTransfer::TransferEntry(const QString& source, const QString& target, bool move)
{
    if (Cancel)
        return TStep::Stop;
    const QString verb = move ? QStringLiteral("move") : QStringLiteral("copy");
    const QString name = NameOf(source);
    {
        std::lock_guard<std::mutex> lock(FCurrentMutex);
        FCurrent = name;
    }
    struct stat st;
    if (!LStat(source, st)) {
        Fail(verb, name, ErrnoText(errno));
        return TStep::Stop;
    }
    struct stat tt;
    // lstat here makes a link at the target count as an existing file, never as the folder it
    // points to.
    const bool exists = LStat(target, tt);

    if (!S_ISDIR(st.st_mode)) {
        bool replace = false;
        if (exists) {
            if (S_ISDIR(tt.st_mode)) {
                Fail(verb, name, QStringLiteral("A folder of that name exists in the destination."));
                return TStep::Stop;
            }
            if (!Overwrite(target, source, replace)) {
                if (Cancel)
                    return TStep::Stop;
                // A skipped file still adds to the done totals, so the bar and the counts reach
                // their totals at the end.
                BytesDone += S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
                ++FilesDone;
                return TStep::Skipped;
            }
        }
        return TransferFile(source, target, move, replace, st);
    }

    if (exists && !S_ISDIR(tt.st_mode)) {
        Fail(verb, name, QStringLiteral("A file of that name exists in the destination."));
        return TStep::Stop;
    }
    // A folder moved to a new name first tries a single rename. On success the whole tree is
    // counted as done, measured at its new place. EXDEV, another file system, falls through to
    // moving it entry by entry.
    if (move && !exists) {
        const int error = RenameNoReplace(source, target);
        if (error == 0) {
            const TTreeSize size = TreeSize(target);
            FilesDone += size.files;
            BytesDone += size.bytes;
            return TStep::Ok;
        }
        if (error != EXDEV) {
            Fail(verb, name, ErrnoText(error));
            return TStep::Stop;
        }
    }
    // A folder that already exists is merged into, and its own mode and times are left alone.
    if (!exists && ::mkdir(Native(target).constData(), 0700) != 0) {
        Fail(verb, name, ErrnoText(errno));
        return TStep::Stop;
    }
    int error = 0;
    const std::vector<QString> children = Children(source, error);
    if (error != 0) {
        Fail(verb, name, ErrnoText(error));
        return TStep::Stop;
    }
    // whole stays true only while every child returns Ok.
    bool whole = true;
    for (const QString& child : children) {
        const TStep step = TransferEntry(Join(source, child), Join(target, child), move);
        if (step == TStep::Stop)
            return TStep::Stop;
        whole = whole && step == TStep::Ok;
    }
    if (!exists) {
        ::chmod(Native(target).constData(), st.st_mode & 07777);
        // The mode is applied after the children, so a read-only source folder still lets its
        // entries in. The times are applied after them too, because adding entries changes the
        // folder's modification time.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, Native(target).constData(), times, 0);
    }
    // A folder whose entries were all moved goes; one that still holds skipped ones stays.
    if (move && whole && ::rmdir(Native(source).constData()) != 0) {
        Fail(verb, name, ErrnoText(errno));
        return TStep::Stop;
    }
    // Skipped travels up, so no parent of a skipped entry is removed.
    return whole ? TStep::Ok : TStep::Skipped;
}

// A copy goes straight to CopyFileData. A move first tries a rename: with replace it is a plain
// rename over the target, and otherwise one that refuses to replace. Across file systems (EXDEV)
// the file is copied with verification, and only then is the source unlinked.
TFileTransfer::TStep TFileTransfer::TransferFile(const QString& source, const QString& target, bool move,
                                                 bool replace, const struct stat& st)
{
    if (!move)
        return CopyFileData(source, target, false, replace, st);
    const QString name = NameOf(source);
    const int error = replace ? (::rename(Native(source).constData(), Native(target).constData()) == 0 ? 0 : errno)
                              : RenameNoReplace(source, target);
    if (error == 0) {
        BytesDone += S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
        ++FilesDone;
        return TStep::Ok;
    }
    if (error != EXDEV) {
        Fail(QStringLiteral("move"), name, ErrnoText(error));
        return TStep::Stop;
    }
    // Another file system: the source goes only once its copy is known to be whole.
    const TStep step = CopyFileData(source, target, true, replace, st);
    if (step != TStep::Ok)
        return step;
    if (::unlink(Native(source).constData()) != 0) {
        Fail(QStringLiteral("move"), name, ErrnoText(errno));
        return TStep::Stop;
    }
    return TStep::Ok;
}

// A symbolic link is recreated with the same link text, and other non-regular files (devices,
// pipes, sockets) are refused. A regular file is copied through a TCopyTarget, which removes the
// partial output on every early return.
TFileTransfer::TStep TFileTransfer::CopyFileData(const QString& source, const QString& target, bool verify,
                                                 bool replace, const struct stat& st)
{
    const QString verb = verify ? QStringLiteral("move") : QStringLiteral("copy");
    const QString name = NameOf(source);
    if (S_ISLNK(st.st_mode)) {
        QByteArray link(4096, '\0');
        // readlink does not add a terminator, so the buffer is cut to the n bytes returned.
        const ssize_t n = ::readlink(Native(source).constData(), link.data(), size_t(link.size()));
        if (n < 0) {
            Fail(verb, name, ErrnoText(errno));
            return TStep::Stop;
        }
        link.truncate(int(n));
        // The new link is made under ".name.link-part" and renamed over the target, so an existing
        // target is replaced in one step. A stale link of that name is removed first, because
        // symlink will not overwrite one.
        const QByteArray temp = Native(Join(FolderOf(target), QLatin1Char('.') + name + QStringLiteral(".link-part")));
        ::unlink(temp.constData());
        if (::symlink(link.constData(), temp.constData()) != 0
            || ::rename(temp.constData(), Native(target).constData()) != 0) {
            // errno is saved before unlink can change it.
            const int error = errno;
            ::unlink(temp.constData());
            Fail(verb, name, ErrnoText(error));
            return TStep::Stop;
        }
        // A link counts as a file of 0 bytes, as in TreeSize.
        ++FilesDone;
        return TStep::Ok;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(verb, name, QStringLiteral("It is not a regular file."));
        return TStep::Stop;
    }

    TFd in(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        Fail(verb, name, ErrnoText(errno));
        return TStep::Stop;
    }
    // replace decides the way the target is written: a replacement goes through a temporary, and a
    // new file is created in place. The source's mode is used.
    TCopyTarget out(target, replace, st.st_mode);
    if (out.Fd() < 0) {
        Fail(verb, name, ErrnoText(out.Error()));
        return TStep::Stop;
    }
    // The kernel copies without a trip through this process where it can; a pair of file
    // systems that cannot falls back to reading and writing.
    bool kernelCopy = true;
    std::vector<char> buffer;
    int64_t copied = 0;
    for (;;) {
        // Returning Stop here destroys out, which removes the partial copy.
        if (Cancel)
            return TStep::Stop;
        ssize_t n = -1;
        if (kernelCopy) {
            // With null offsets copy_file_range uses and advances both file positions, taking at
            // most ChunkSize bytes per round.
            n = ::copy_file_range(in.Get(), nullptr, out.Fd(), nullptr, size_t(ChunkSize), 0);
            // These errors mean the kernel cannot copy between these two files. The fallback is
            // taken only before any byte has moved, so both positions are still at 0 and reading
            // starts from the beginning.
            if (n < 0 && copied == 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
        } else {
            if (buffer.empty())
                buffer.resize(size_t(1) << 20);
            n = ::read(in.Get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            int error = 0;
            if (n > 0 && !WriteAll(out.Fd(), buffer.data(), n, error)) {
                Fail(verb, name, ErrnoText(error));
                return TStep::Stop;
            }
        }
        if (n < 0) {
            Fail(verb, name, ErrnoText(errno));
            return TStep::Stop;
        }
        // 0 bytes means the end of the source.
        if (n == 0)
            break;
        // copied counts this file for OnChunk, while BytesDone counts the whole operation.
        copied += n;
        BytesDone += n;
        if (OnChunk)
            OnChunk(copied);
    }
    // Set after the data, since writing updates the modification time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.Fd(), times);
    if (verify) {
        // For a move across file systems the copy is flushed to disk and compared with the source
        // before the source is deleted.
        if (::fsync(out.Fd()) != 0) {
            Fail(verb, name, ErrnoText(errno));
            return TStep::Stop;
        }
        int error = 0;
        if (!SameContents(in.Get(), out.Fd(), Cancel, error)) {
            if (Cancel)
                return TStep::Stop;
            Fail(verb, name, error ? ErrnoText(error) : QStringLiteral("The copy differs from the original."));
            return TStep::Stop;
        }
    }
    if (const int error = out.Finish()) {
        Fail(verb, name, ErrnoText(error));
        return TStep::Stop;
    }
    ++FilesDone;
    return TStep::Ok;
}

// ---------------------------------------------------------------------------- the rest

QString CopyNameInSameFolder(const QString& folder, const QString& name)
{
    // Tries "Copy of x", then "Copy (2) of x", "Copy (3) of x" and so on, returning the first name
    // that lstat does not find.
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? QStringLiteral("Copy of %1").arg(name)
                                         : QStringLiteral("Copy (%1) of %2").arg(n).arg(name);
        struct stat st;
        if (!LStat(Join(folder, candidate), st))
            return candidate;
    }
}

// Only the last component of to is checked for validity. The same path renames nothing and
// succeeds. The rename never replaces: EEXIST or ENOTEMPTY gives the "already exists" message.
// Success returns an empty string.
QString RenameEntry(const QString& from, const QString& to)
{
    const QString name = NameOf(from);
    const QString newName = NameOf(to);
    if (newName.isEmpty() || newName == QLatin1String(".") || newName == QLatin1String(".."))
        return QStringLiteral("Cannot rename '%1': The name is not valid.").arg(name);
    if (Clean(from) == Clean(to))
        return QString();
    const int error = RenameNoReplace(Clean(from), Clean(to));
    if (error == EEXIST || error == ENOTEMPTY)
        return QStringLiteral("Cannot rename '%1': An entry named '%2' already exists. Specify a different name.")
            .arg(name, newName);
    if (error != 0)
        return QStringLiteral("Cannot rename '%1': %2").arg(name, ErrnoText(error));
    return QString();
}

namespace {

// Empty until FileOpDialogs first needs dialogs or SetFileOpDialogs installs some.
std::shared_ptr<TFileOpDialogs>& Replaced()
{
    static std::shared_ptr<TFileOpDialogs> dialogs;
    return dialogs;
}

}  // namespace

std::shared_ptr<TFileOpDialogs> CreateQtFileOpDialogs();   // FileOpDialogs.cpp

// Returns the previous dialogs; setting null makes the next FileOpDialogs call create Qt ones
// again.
std::shared_ptr<TFileOpDialogs> SetFileOpDialogs(std::shared_ptr<TFileOpDialogs> dialogs)
{
    std::shared_ptr<TFileOpDialogs> old = std::move(Replaced());
    Replaced() = std::move(dialogs);
    return old;
}

TFileOpDialogs& FileOpDialogs()
{
    if (!Replaced())
        Replaced() = CreateQtFileOpDialogs();
    return *Replaced();
}

TFileOpResult ShellFileOperation(const TFileOpRequest& request)
{
    // Held while the operation runs, in case the dialogs are replaced meanwhile.
    FileOpDialogs();
    const std::shared_ptr<TFileOpDialogs> dialogs = Replaced();
    return ShellFileOperation(request, *dialogs);
}

namespace {

// Nothing moves unless the user confirms, and No gives Cancelled. Entries go one at a time and the
// first failure stops the rest; entries already moved stay in the trash.
TFileOpResult TrashEntries(const QStringList& paths, TFileOpDialogs& dialogs)
{
    if (!dialogs.ConfirmDelete(paths))
        return TFileOpResult::Cancelled;
    // Qt 6.4 cannot make the home trash when its data folder is missing, and then reports
    // success for a file it moved into "files" below the working folder. The folders are
    // made first, and only an absolute place in a trash counts as done.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath also returns true when the folders already exist, so the trash folder's owner-only
    // permissions are set on every call.
    if (!data.isEmpty())
        for (const char* sub : {"/Trash/files", "/Trash/info"})
            if (QDir().mkpath(data + QLatin1String(sub)))
                QFile::setPermissions(data + QStringLiteral("/Trash"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& path : paths) {
        QString inTrash;
        if (!QFile::moveToTrash(Clean(path), &inTrash) || !QFileInfo(inTrash).isAbsolute()) {
            dialogs.ShowError(QStringLiteral("Error Deleting File or Folder"),
                              QStringLiteral("Cannot delete '%1': It could not be moved to the trash.")
                                  .arg(NameOf(path)));
            return TFileOpResult::Failed;
        }
    }
    return TFileOpResult::Done;
}

// Calls fn on the user interface thread and waits for it.
template <typename Fn>
void OnUiThread(Fn fn)
{
    // With no application object, or when already on its thread, fn runs directly. Otherwise the
    // caller blocks until the user interface thread has run it, so fn may capture the caller's
    // locals by reference.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        fn();
    else
        QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

}  // namespace

// Empty sources give NothingToDo. Delete and Rename run to the end on the calling thread; Copy and
// Move go on below.
TFileOpResult ShellFileOperation(const TFileOpRequest& request, TFileOpDialogs& dialogs)
{
    if (request.Sources.isEmpty())
        return TFileOpResult::NothingToDo;
    switch (request.Kind) {
    case TFileOpKind::Delete:
        return TrashEntries(request.Sources, dialogs);
    case TFileOpKind::Rename: {
        const QString message = RenameEntry(request.Sources.first(), request.Target);
        if (message.isEmpty())
            return TFileOpResult::Done;
        dialogs.ShowError(QStringLiteral("Error Renaming File or Folder"), message);
        return TFileOpResult::Failed;
    }
    case TFileOpKind::Copy:
    case TFileOpKind::Move:
        break;
    }

    // One operation at a time: the window stays live while one runs.
    static bool running = false;
    // A request that arrives while one is running, for example from the event loop spun below,
    // returns NothingToDo. TReset clears the flag on every return path.
    if (running)
        return TFileOpResult::NothingToDo;
    running = true;
    struct TReset {
        ~TReset() { running = false; }
    } reset;

    const bool move = request.Kind == TFileOpKind::Move;
    const QString title = move ? QStringLiteral("Error Moving File or Folder") : QStringLiteral("Error Copying File or Folder");
    TFileTransfer transfer(move, request.Sources, request.Target);
    // While a question or an error is up, the progress dialog is left alone: it would come up
    // over the question.
    // The time the user spends on them does not count in the estimate of the time left.
    bool asking = false;
    int64_t askingMs = 0;
    // Runs the question on the user interface thread. asking keeps the timer from updating
    // progress meanwhile, and the time spent is added to askingMs.
    const auto ask = [&asking, &askingMs](const std::function<void()>& question) {
        OnUiThread([&] {
            QElapsedTimer spent;
            spent.start();
            asking = true;
            question();
            asking = false;
            askingMs += spent.elapsed();
        });
    };
    // Called from the worker thread, which waits until the user has answered.
    transfer.AskOverwrite = [&dialogs, &ask](const QString& existing, const QString& source) {
        TOverwriteAnswer answer = TOverwriteAnswer::Cancel;
        ask([&] { answer = dialogs.AskOverwrite(existing, source); });
        return answer;
    };
    transfer.Error = [&dialogs, &title, &ask](const QString& text) {
        ask([&] { dialogs.ShowError(title, text); });
    };

    dialogs.BeginProgress(move ? QStringLiteral("Moving...") : QStringLiteral("Copying..."));
    QElapsedTimer clock;
    clock.start();
    // MsLeft scales the working time by the bytes still to go per byte done. For example, 2000 ms
    // of work for 50 of 200 MB gives 2000*150/50 = 6000 ms. Until some bytes are done, MsLeft
    // keeps its default.
    const auto progress = [&] {
        TFileOpProgress p;
        p.BytesDone = transfer.BytesDone;
        p.BytesTotal = transfer.BytesTotal;
        p.FilesDone = transfer.FilesDone;
        p.FilesTotal = transfer.FilesTotal;
        p.Current = transfer.CurrentName();
        if (p.BytesDone > 0 && p.BytesTotal >= p.BytesDone)
            p.MsLeft = int64_t(double(std::max<int64_t>(clock.elapsed() - askingMs, 1)) * double(p.BytesTotal - p.BytesDone)
                               / double(p.BytesDone));
        return p;
    };

    QEventLoop loop;
    std::atomic<bool> finished{false};
    TFileOpResult result = TFileOpResult::Failed;
    QTimer timer;
    timer.setInterval(100);
    // Runs on the user interface thread every 100 ms. A cancel in the dialog is passed to
    // transfer.Cancel, which the worker checks between entries and chunks.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (asking)
            return;
        dialogs.UpdateProgress(progress());
        if (dialogs.CancelRequested())
            transfer.Cancel = true;
        if (finished)
            loop.quit();
    });
    // After setting finished, the worker queues a quit so the loop ends without waiting for the
    // next timer tick.
    std::thread worker([&] {
        result = transfer.Run();
        finished = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    timer.start();
    // exec is entered again until finished is set, so a quit that comes earlier does not end the
    // wait.
    while (!finished)
        loop.exec();
    // The worker is joined before the counters are read for the last time, so the final update
    // shows the end totals before the dialog goes.
    worker.join();
    timer.stop();
    dialogs.UpdateProgress(progress());
    dialogs.EndProgress();
    return result;
}
