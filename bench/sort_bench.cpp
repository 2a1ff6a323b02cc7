// Sorting, filtering and type-ahead on a listing of 10,000 entries: the first load of
// every entry's details on its own, then each sort key both ways, a filter switch
// (re-filter in memory) and a type-ahead lookup of the last entry.
// Targets: sort < 100 ms, filter < 50 ms, type-ahead < 5 ms. Usage: sort_bench [FILES]

#include "browser/listing/Listing.h"
#include "browser/listing/Sorting.h"
#include "platform/shell/ShellFolder.h"
#include "platform/shell/ShellIcons.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Best of runs, in ms; setup runs before each timed call and is not counted.
template <typename Setup, typename Fn>
double Best(int runs, Setup setup, Fn fn)
{
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        setup();
        QElapsedTimer t;
        t.start();
        fn();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;

    QTemporaryDir tmp;
    const QString dir = QDir::cleanPath(tmp.path());
    static const char* const exts[] = {".swf", ".exe", ".txt", ".png", ".html", ".mp3", ".zip", ""};
    static const char* const stems[] = {"Intro", "banner", "Game", "menu", "title", "Zeta", "alpha", "Movie"};
    const int folders = files / 100;
    for (int i = 0; i < files - folders; ++i) {
        // Mixed case, sizes and dates, so no key finds the entries in order already.
        const QString name = QString("%1_%2%3").arg(stems[(i * 7) % 8]).arg((i * 7919) % 100000).arg(exts[i % 8]);
        QFile f(dir + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray((i * 131) % 40000, 'x'));
        f.close();
        const QDateTime when = QDateTime(QDate(1999 + i % 20, 1 + (i * 5) % 12, 1 + (i * 3) % 28), QTime(i % 24, i % 60));
        f.open(QIODevice::ReadWrite);
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    for (int i = 0; i < folders; ++i)
        QDir(dir).mkdir(QString("Folder%1").arg(i));
    TShellIcons::Instance();

    TListing listing;
    listing.FShowOthers = true;   // every entry shown: the sorts work on all 10,000
    const TItemIdList pidl = IdListOfPath(dir);
    listing.Browse(pidl);

    QElapsedTimer t;
    t.start();
    listing.LoadAllDetails();
    const double firstLoad = double(t.nsecsElapsed()) / 1e6;

    std::printf("%d entries shown of %d\n", listing.ShownCount(), listing.AllCount());
    std::printf("first LoadAllDetails      %8.2f ms\n", firstLoad);

    static const char* const keys[] = {"name", "size", "type", "date"};
    const std::vector<TShellItem> loaded = listing.FShownItems;
    double worstSort = 0;
    for (int key = 0; key < 4; ++key)
        for (bool forward : {true, false}) {
            // Each run starts from the shell's order with details loaded.
            const double ms = Best(5, [&] { listing.FShownItems = loaded; },
                                   [&] { listing.SortItems(key, forward, false); });
            worstSort = std::max(worstSort, ms);
            std::printf("sort by %-4s %-8s     %8.2f ms\n", keys[key], forward ? "forward" : "backward", ms);
        }

    const double filter = Best(5, [&] { listing.FShowOthers = !listing.FShowOthers; }, [&] { listing.RefilterItems(); });
    std::printf("filter switch (refilter)  %8.2f ms  (%d shown after)\n", filter, listing.ShownCount());

    listing.FShowOthers = true;
    listing.RefilterItems();
    const QString last = listing.ShownItem(listing.ShownCount() - 1)->DisplayName;
    int found = -1;
    const double find = Best(20, [] {}, [&] { found = listing.FindShownItem(last, 0, true); });
    std::printf("type-ahead of the last    %8.3f ms  (row %d of %d)\n", find, found, listing.ShownCount());

    const bool ok = worstSort < 100 && filter < 50 && find < 5 && found == listing.ShownCount() - 1;
    std::printf("targets (sort < 100, filter < 50, type-ahead < 5 ms): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
