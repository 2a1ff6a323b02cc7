#pragma once
// The shell's file operation: copy, move, delete and rename of files and folders, with a
// progress dialog, questions for existing targets and error messages of its own.
//
// Copies and moves run on a worker thread while the caller waits in a local event loop, so
// the windows keep painting and the progress dialog can cancel. Nothing may lose a file:
// - a cancelled or failed copy removes the file it was writing, and an existing target is
//   replaced only by a whole copy (written beside it, then renamed over it);
// - a move within one file system is a rename; across file systems the copy is synced and
//   compared with its source byte for byte before the source is removed;
// - a delete moves the entries to the freedesktop trash after a confirmation.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct stat;

enum class TFileOpKind { Copy, Move, Delete, Rename };

enum class TOverwriteAnswer { Replace, Skip, ReplaceAll, SkipAll, Cancel };

enum class TFileOpResult { Done, Cancelled, Failed, Refused, NothingToDo };

struct TFileOpProgress {
    int64_t BytesDone = 0;
    int64_t BytesTotal = 0;
    int FilesDone = 0;
    int FilesTotal = 0;
    QString Current;       // name of the entry in work
    int64_t MsLeft = -1;   // estimate; -1 while unknown
};

// The dialogs of an operation, so tests can answer them. Every call comes on the user
// interface thread.
class TFileOpDialogs {
public:
    virtual ~TFileOpDialogs() = default;
    // Whether the paths may go to the trash.
    virtual bool ConfirmDelete(const QStringList& paths) = 0;
    // An entry of the target's name exists; existing is its path, source the one that would
    // replace it.
    virtual TOverwriteAnswer AskOverwrite(const QString& existing, const QString& source) = 0;
    virtual void ShowError(const QString& title, const QString& text) = 0;
    // Progress of a copy or a move, updated at least every 250 ms while it runs.
    virtual void BeginProgress(const QString& title) = 0;
    virtual void UpdateProgress(const TFileOpProgress& progress) = 0;
    virtual bool CancelRequested() = 0;
    virtual void EndProgress() = 0;
};

// The dialogs every operation uses; the Qt dialogs unless replaced. Returns the previous
// ones; nullptr restores the Qt dialogs.
std::shared_ptr<TFileOpDialogs> SetFileOpDialogs(std::shared_ptr<TFileOpDialogs> dialogs);
TFileOpDialogs& FileOpDialogs();

struct TFileOpRequest {
    TFileOpKind Kind = TFileOpKind::Copy;
    QStringList Sources;   // full paths
    QString Target;        // folder for Copy and Move, the new full path for Rename
};

// Runs the operation to its end (modally); errors and questions go to the dialogs.
TFileOpResult ShellFileOperation(const TFileOpRequest& request);
TFileOpResult ShellFileOperation(const TFileOpRequest& request, TFileOpDialogs& dialogs);

// The worker's part of a copy or move, usable without any window: Run does the whole
// transfer on the calling thread. Questions and errors go through the callbacks (the
// runner above forwards them to the user interface thread).
class TFileTransfer {
public:
    TFileTransfer(bool move, QStringList sources, QString targetFolder);

    std::function<TOverwriteAnswer(const QString& existing, const QString& source)> AskOverwrite;
    std::function<void(const QString& text)> Error;
    // Called after every chunk written, on the worker thread (tests cancel from it).
    std::function<void(int64_t bytesDone)> OnChunk;

    // Refusals that need no file work (a move onto its own folder, a folder into itself):
    // their message, empty when the request is sound.
    QString CheckRequest() const;
    TFileOpResult Run();

    std::atomic<bool> Cancel{false};
    std::atomic<int64_t> BytesDone{0};
    std::atomic<int64_t> BytesTotal{0};
    std::atomic<int> FilesDone{0};
    std::atomic<int> FilesTotal{0};
    QString CurrentName() const;

    // Bytes per chunk of a copy: large enough for full speed, small enough that a cancel and
    // the progress dialog answer quickly.
    static constexpr int64_t ChunkSize = 4 << 20;

private:
    enum class TStep { Ok, Skipped, Stop };
    TStep TransferEntry(const QString& source, const QString& target, bool move);
    // st: the source's lstat; replace: the target exists and is to be replaced.
    TStep TransferFile(const QString& source, const QString& target, bool move, bool replace, const struct stat& st);
    TStep CopyFileData(const QString& source, const QString& target, bool verify, bool replace, const struct stat& st);
    bool Overwrite(const QString& existing, const QString& source, bool& replace);
    void Fail(const QString& verb, const QString& name, const QString& reason);
    void Count(const QString& path);

    bool FMove;
    QStringList FSources;
    QString FTarget;
    TOverwriteAnswer FPolicy = TOverwriteAnswer::Replace;   // Replace: ask each time
    bool FAskEach = true;
    bool FFailed = false;
    mutable std::mutex FCurrentMutex;
    QString FCurrent;
};

// Rename of one entry; refuses, with a message, an existing target and an invalid name.
// Returns the message, empty when renamed.
QString RenameEntry(const QString& from, const QString& to);

// The name a copy into the source's own folder gets: "Copy of NAME", then "Copy (2) of NAME", ...
QString CopyNameInSameFolder(const QString& folder, const QString& name);
