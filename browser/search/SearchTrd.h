// The search engine: a worker that walks a folder tree and reports every movie file that passes
// the criteria of one search. The tests of one file are plain functions, so they can be checked
// without a walk.
#pragma once

#include "platform/vcl/Thread.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>

// The criteria of one search, filled by the Search page and copied into the worker.
struct TFilterRec {
    QString Name;             // looked for anywhere in the file name; empty: any name
    bool ByDate = false;
    double DateFrom = 0;      // date-time values (days since 1899-12-30, local time), inclusive
    double DateTo = 0;
    bool BySize = false;
    bool AtLeast = true;      // true: at least SizeKB, false: at most
    int32_t SizeKB = 0;
    bool Advanced = false;    // Hidden, SubFolders and CaseSensitive count only with this set
    bool OnlyMovies = true;   // carried for the page; only movies are ever reported
    bool Hidden = false;
    bool SubFolders = true;
    bool CaseSensitive = false;
};

// Set by Stop (and by listing another folder), cleared by Start, polled by the worker.
extern std::atomic<bool> SearchStopRequested;

// A date and time of day as a date-time value: days since 1899-12-30 plus the time as the fraction.
double EncodeDateTime(const QDate& date, int hour, int minute, int second);
// A file's last-write time (seconds since the epoch) as the walk compares it: local time, cut
// to the two-second steps of a packed date-time.
double FileDateTime(int64_t secondsSinceEpoch);

// What the walk knows of one file when it tests it.
struct TSearchFile {
    QString Name;             // the file's own name
    uint32_t Attributes = 0;  // 0x02: hidden
    uint64_t Size = 0;        // bytes
    double Time = 0;          // FileDateTime of its last write
};

// The four tests, in the order MatchFile applies them.
bool MatchName(const TFilterRec& filter, const QString& fileName);
bool MatchDate(const TFilterRec& filter, double time);
bool MatchSize(const TFilterRec& filter, uint64_t bytes);
bool MatchHidden(const TFilterRec& filter, uint32_t attributes);
bool MatchFile(const TFilterRec& filter, const TSearchFile& file);

class TSearchThread : public TThread {
    Q_OBJECT
public:
    // Runs on the user interface thread (through Synchronize) with the full paths found since
    // the last call, in the order the walk found them.
    using TResultSink = std::function<void(const QStringList& paths)>;

    // folder: a full path ending in "/". Attach OnTerminate, then Start().
    TSearchThread(const QString& folder, const TFilterRec& filter, TResultSink sink);

    const QString FFolder;
    QString FPath;            // the last file reported
    const TFilterRec FFilter;

    // Results are handed over in batches: at most this many, and at least every interval while
    // some wait, so the list fills steadily and each hand-over is short for the user interface.
    int BatchSize = 64;
    std::chrono::milliseconds BatchInterval{40};

protected:
    void Execute() override;

private:
    // Returns false once the stop flag has been seen.
    bool SearchFolder(std::string& folder);
    void Report(const std::string& path);
    void Flush();

    TResultSink FSink;
    QStringList FBatch;
    std::chrono::steady_clock::time_point FLastFlush;
    // Folders entered so far, by device and inode: a link back up the tree is not followed again.
    std::set<std::pair<uint64_t, uint64_t>> FVisited;
};
