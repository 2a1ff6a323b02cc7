/*
 * Walks a folder tree on a worker thread and reports each file whose name ends in ".swf", in any
 * case, that passes the search filter. Execute encodes the start folder to bytes, makes it end in
 * '/', and runs the recursive SearchFolder. SearchFolder grows and shrinks one shared path string,
 * skips folders already seen by device and inode, and polls SearchStopRequested after every entry.
 * Report collects matches in FBatch. Flush hands a batch to the sink through Synchronize when it
 * is full, when BatchInterval has passed, and at the end, even after an error. The per-file tests
 * are free functions over a TSearchFile.
 */
#include "browser/search/SearchTrd.h"

#include "platform/shell/FileName.h"
#include "platform/shell/ShellFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <vector>

std::atomic<bool> SearchStopRequested{false};

namespace {

// Longer paths cannot be opened anyway; deeper folders are passed over.
constexpr size_t MaxPathBytes = PATH_MAX - 1;

// Tests the raw name bytes before any decoding. The last four bytes must be ".swf", with only
// ASCII letters folded, so "A.SWF" and ".swf" both match.
bool IsSwfBytes(const char* name, size_t length)
{
    if (length < 4)
        return false;
    const char* tail = name + length - 4;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return tail[0] == '.' && lower(tail[1]) == 's' && lower(tail[2]) == 'w' && lower(tail[3]) == 'f';
}

// A-Z folded to a-z; nothing else changes.
QString FoldAscii(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return folded;
}

struct TListedEntry {
    std::string name;
    unsigned char type;
};

}  // namespace

double EncodeDateTime(const QDate& date, int hour, int minute, int second)
{
    // This is day zero of the scale. For example, 1900-01-01 12:00:00 gives 2 days plus
    // 43200/86400, which is 2.5.
    static const QDate zero(1899, 12, 30);
    return double(zero.daysTo(date)) + double(hour * 3600 + minute * 60 + second) / 86400.0;
}

double FileDateTime(int64_t secondsSinceEpoch)
{
    const time_t t = time_t(secondsSinceEpoch);
    struct tm local;
    if (!localtime_r(&t, &local))
        return 0;
    // tm_year counts from 1900 and tm_mon from 0. Clearing the low bit of the second makes
    // 13:05:37 compare as 13:05:36. If localtime_r fails, the value is 0.
    return EncodeDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), local.tm_hour, local.tm_min,
                          local.tm_sec & ~1);
}

bool MatchName(const TFilterRec& filter, const QString& fileName)
{
    if (filter.Name.isEmpty())
        return true;
    // A plain substring: "*" and "?" are ordinary characters.
    if (filter.Advanced && filter.CaseSensitive)
        return fileName.contains(filter.Name, Qt::CaseSensitive);
    // In every other case only A-Z are folded on both sides, so non-ASCII letters still have to
    // match in exact case.
    return FoldAscii(fileName).contains(FoldAscii(filter.Name), Qt::CaseSensitive);
}

bool MatchDate(const TFilterRec& filter, double time)
{
    if (!filter.ByDate)
        return true;
    // Both ends are inclusive. If DateFrom is later than DateTo, no file matches.
    return filter.DateFrom <= time && time <= filter.DateTo;
}

bool MatchSize(const TFilterRec& filter, uint64_t bytes)
{
    if (!filter.BySize)
        return true;
    // Rounds up to whole kilobytes. 1 and 1024 bytes give 1 KB, and 1025 bytes give 2 KB.
    int64_t kb = int64_t((bytes + 1023) / 1024);
    if (kb == 0)
        kb = 1;   // an empty file counts as 1 KB
    return filter.AtLeast ? kb >= filter.SizeKB : kb <= filter.SizeKB;
}

bool MatchHidden(const TFilterRec& filter, uint32_t attributes)
{
    if (!(attributes & FILE_ATTRIBUTE_HIDDEN))
        return true;
    // A file without the hidden bit always passes. A hidden file passes only when both Advanced
    // and Hidden are set.
    return filter.Advanced && filter.Hidden;
}

bool MatchFile(const TFilterRec& filter, const TSearchFile& file)
{
    return MatchName(filter, file.Name) && MatchDate(filter, file.Time) && MatchSize(filter, file.Size)
        && MatchHidden(filter, file.Attributes);
}

TSearchThread::TSearchThread(const QString& folder, const TFilterRec& filter, TResultSink sink)
    : FFolder(folder), FFilter(filter), FSink(std::move(sink))
{
    FreeOnTerminate = true;
}

void TSearchThread::Execute()
{
    FLastFlush = std::chrono::steady_clock::now();
    std::string folder = EncodeFileName(FFolder).toStdString();
    if (folder.empty())
        return;
    if (folder.back() != '/')
        folder += '/';
    try {
        SearchFolder(folder);
    } catch (...) {
        // What was found before the error still reaches the list.
        try {
            Flush();
        } catch (...) {
        }
        // Rethrowing keeps the thread's error after the partial flush. A failure of that flush
        // itself is dropped, so the error that leaves is the first one.
        throw;
    }
    Flush();
}

bool TSearchThread::SearchFolder(std::string& folder)
{
    // The whole listing is read and closed before any sub-folder is entered, so a deep tree
    // never holds more than one folder open.
    std::vector<TListedEntry> entries;
    {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return true;   // unreadable or gone: it contributes nothing
        struct stat st;
        // The check runs on the opened folder, so the start folder counts too.
        if (fstat(fd, &st) != 0 || !FVisited.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second) {
            close(fd);
            return true;   // already walked: a link back up the tree, or a second way in
        }
        // When fdopendir succeeds, the stream owns fd and closedir closes it. When it fails, fd
        // must still be closed here.
        DIR* dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return true;
        }
        while (const dirent* e = readdir(dir))
            entries.push_back({e->d_name, e->d_type});
        closedir(dir);
    }

    const bool advanced = FFilter.Advanced;
    const bool needStat = FFilter.ByDate || FFilter.BySize;
    const size_t base = folder.size();
    for (const TListedEntry& entry : entries) {
        const std::string& name = entry.name;
        // Cuts the path back to this folder before each entry, because the previous name or a
        // sub-folder walk left it longer.
        folder.resize(base);
        folder += name;

        bool isFolder = entry.type == DT_DIR;
        struct stat st;
        bool haveStat = false;
        if (entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
            // Links count as what they lead to; a dangling one as a file.
            haveStat = stat(folder.c_str(), &st) == 0 || lstat(folder.c_str(), &st) == 0;
            isFolder = haveStat && S_ISDIR(st.st_mode);
        }
        // A name starting with a dot counts as hidden. That is the only source of
        // FILE_ATTRIBUTE_HIDDEN for MatchHidden.
        const bool hidden = !name.empty() && name[0] == '.';

        if (isFolder) {
            // A folder is skipped if it is "." or "..", if its name contains '?', or if Advanced
            // is set with SubFolders off. A hidden folder is also skipped unless Advanced and
            // Hidden are both set. So is any folder whose path plus '/' would reach MaxPathBytes.
            const bool enter = name != "." && name != ".." && name.find('?') == std::string::npos
                && !(advanced && !FFilter.SubFolders) && !(hidden && !(advanced && FFilter.Hidden))
                && folder.size() + 1 < MaxPathBytes;
            if (enter) {
                folder += '/';
                // A stop seen anywhere deeper ends every level at once, without finishing this
                // folder.
                if (!SearchFolder(folder))
                    return false;
            }
        } else if (IsSwfBytes(name.data(), name.size())) {
            TSearchFile file;
            file.Name = DecodeFileName(QByteArray::fromRawData(name.data(), qsizetype(name.size())));
            file.Attributes = hidden ? FILE_ATTRIBUTE_HIDDEN : 0;
            // stat is called only when a date or size test needs it. A link or DT_UNKNOWN entry
            // already has its result from above.
            if (needStat && !haveStat)
                haveStat = stat(folder.c_str(), &st) == 0 || lstat(folder.c_str(), &st) == 0;
            if (haveStat) {
                file.Size = uint64_t(st.st_size);
                file.Time = FileDateTime(int64_t(st.st_mtim.tv_sec));
            }
            // A file that vanished before its stat has no size or date to test.
            if ((!needStat || haveStat) && MatchFile(FFilter, file))
                Report(folder);
        }

        // Checked after every entry, so results found early are sent within about BatchInterval
        // even if no further match comes soon.
        if (!FBatch.isEmpty() && std::chrono::steady_clock::now() - FLastFlush >= BatchInterval)
            Flush();
        if (SearchStopRequested.load(std::memory_order_relaxed))
            return false;
    }
    folder.resize(base);
    return true;
}

void TSearchThread::Report(const std::string& path)
{
    // FPath keeps the decoded path of the last file reported.
    FPath = DecodeFileName(QByteArray(path.data(), qsizetype(path.size())));
    FBatch << FPath;
    if (FBatch.size() >= BatchSize)
        Flush();
}

void TSearchThread::Flush()
{
    // The interval restarts even when there is nothing to send.
    FLastFlush = std::chrono::steady_clock::now();
    if (FBatch.isEmpty() || !FSink)
        return;
    // The batch is moved to a local and FBatch emptied, so Report can fill it again after the
    // hand-over.
    const QStringList batch = std::move(FBatch);
    FBatch.clear();
    Synchronize([this, &batch] { FSink(batch); });
}
