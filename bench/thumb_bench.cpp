// Thumbnail pass over a folder of corpus movie copies (default 500, movies under 100 KB):
// movies per second on the first visit (render, capture, store) and the time of the second
// visit, when every picture comes from the thumbnail database.
//   thumb_bench [COUNT]
#include "browser/Databases.h"
#include "browser/listing/Listing.h"
#include "browser/thumbs/ThumbCache.h"
#include "browser/preview/flashFrm.h"
#include "database/Definitions.h"
#include "platform/db/ADOQuery.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Outcome of one visit: the wall time, the number of entries the cache queued for rendering, the
// shown entries that ended with a thumbnail index, and the calls to the render callback.
struct TVisit {
    double seconds = 0;
    int queued = 0, pictures = 0, renders = 0;
};

// Each call builds a fresh cache and listing, so a later call gets only what an earlier one stored
// through query. It loads the folder's stored thumbnails and builds the queue, then hands the
// queue to a TflashForm whose events write thumbnail indexes back into the listing and store them.
TVisit Visit(const std::vector<QString>& movies, const QString& folder, TADOQuery& query)
{
    // Counted through an atomic, so the count holds if the form calls the render callback from
    // other threads.
    std::atomic<int> renders{0};
    TVisit v;
    QElapsedTimer t;
    t.start();
    TThumbCache cache;
    TListing listing;
    for (const QString& p : movies) {
        TShellItem item;
        item.Path = p;
        listing.FShownItems.push_back(item);
    }
    cache.LoadedFolders << folder;
    cache.LoadFolderThumbs(query, folder);
    // When this returns false no form is made, and queued and renders stay 0.
    if (cache.BuildThumbQueue(listing)) {
        v.queued = int(cache.ThumbQueue.size());
        bool finished = false;
        TflashForm::TEvents events;
        events.SetEntryThumb = [&](int i, int r) { listing.FShownItems[size_t(i)].ThumbIndex = r; };
        events.StoreThumbs = [&] { cache.StoreThumbs(query); };
        events.Finished = [&] { finished = true; };
        new TflashForm(nullptr, cache, events, [&renders](const QString& path) {
            ++renders;
            return RenderThumbShot(path);
        });
        // Waits at most 10 ms a pass for events until Finished sets the flag; the measured time
        // includes this wait.
        while (!finished)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // Nanoseconds to seconds: 2,500,000,000 becomes 2.5.
    v.seconds = double(t.nsecsElapsed()) / 1e9;
    for (const TShellItem& item : listing.FShownItems)
        v.pictures += item.ThumbIndex != -1;
    v.renders = renders;
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument reads as 0 and, like "-5", is raised to 1; with no argument the count
    // is 500.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const auto corpus = swftest::CorpusDir();
    if (!corpus) {
        std::fprintf(stderr, "corpus not found\n");
        return 1;
    }
    std::vector<std::filesystem::path> sources;
    for (const swftest::ManifestRow& row : swftest::ReadTsv(*corpus / "manifest.tsv")) {
        const std::string& sig = row["signature"];
        // Keeps only rows with one of the three movie signatures and a size below 102,400 bytes;
        // std::stol throws on a non-numeric size.
        if ((sig == "FWS" || sig == "CWS" || sig == "ZWS") && std::stol(row["file_size"]) < 100 * 1024)
            sources.push_back(*corpus / row["path"]);
    }
    if (sources.empty())
        return 1;

    swftest::TempDir dir;
    std::vector<QString> movies;
    for (int i = 0; i < count; ++i) {
        // Copies cycle through the sources. With 3 sources, copy 4 comes from sources[1] and is
        // named "4_" plus that file's name; the index prefix keeps every copy's name distinct.
        const auto& src = sources[size_t(i) % sources.size()];
        const std::string name = std::to_string(i) + "_" + src.filename().string();
        movies.push_back(QString::fromStdString(swftest::CopyInto(src, dir.Path(), name).string()));
    }
    const QString folder = QString::fromStdString(dir.Path().string()) + "/";
    TADOConnection connection;
    TADOQuery query(connection);
    OpenDatabase(connection, folder + "Thumb.mdb", ThumbDatabaseDefinition());

    std::printf("%d movies (copies of %zu corpus movies under 100 KB), %d worker threads\n", count,
                sources.size(), std::max(2, QThread::idealThreadCount()));
    const TVisit first = Visit(movies, folder, query);
    std::printf("first visit:  %.3f s, %d queued, %d rendered, %d pictures, %.1f movies/s\n", first.seconds,
                first.queued, first.renders, first.pictures, first.queued / first.seconds);
    // Uses the same query and database, so this visit finds what the first one stored.
    const TVisit second = Visit(movies, folder, query);
    std::printf("second visit: %.3f s, %d pictures from the database, %d rendered (movies the engine cannot draw)\n",
                second.seconds, second.pictures, second.renders);
    return 0;
}
