// The render pass: queue order, pictures as they come, the time-out, failures, aborting, and
// real corpus movies through the engine, the database and a second visit.

#include "browser/Databases.h"
#include "browser/listing/Listing.h"
#include "browser/thumbs/ThumbCache.h"
#include "browser/preview/flashFrm.h"
#include "database/Definitions.h"
#include "platform/db/ADOQuery.h"
#include "platform/vcl/ErrorReport.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

QImage Solid(QRgb colour)
{
    QImage image(ThumbPictureSize, ThumbPictureSize, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Runs one pass over the cache's queue and collects what it tells its owner.
struct PassRun {
    std::vector<std::pair<int, int>> entryThumbs;   // (list index, record) in call order
    int stores = 0;
    std::vector<TShellIndexItem> storedQueue;        // the queue as StoreThumbs saw it
    bool finished = false;
    QPointer<TflashForm> form;

    void Start(TThumbCache& cache, TThumbRenderer renderer, int timeOut = 5000,
               std::function<void()> store = {})
    {
        TflashForm::TEvents events;
        events.SetEntryThumb = [this](int i, int r) { entryThumbs.emplace_back(i, r); };
        events.StoreThumbs = [this, &cache, store] {
            ++stores;
            storedQueue = cache.ThumbQueue;
            if (store)
                store();
        };
        events.Finished = [this] { finished = true; };
        form = new TflashForm(nullptr, cache, events, std::move(renderer));
        form->SetTimeOut(timeOut);
    }
    // False when the pass has not finished by the deadline.
    bool Wait(int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!finished && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Let the closed form free itself.
        QApplication::processEvents();
        return finished;
    }
};

std::vector<TShellIndexItem> Queue(int n)
{
    std::vector<TShellIndexItem> q;
    for (int i = 0; i < n; ++i)
        q.push_back({QString("/q/%1.swf").arg(i), 10 + i, -1});
    return q;
}

// A gate that blocks renders until opened; opened at the latest when it goes out of scope, so
// no worker stays blocked after a test.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(30), [this] { return open; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            open = true;
        }
        cv.notify_all();
    }
    ~Gate() { Open(); }
};

}  // namespace

TEST(ThumbFrame, SixTenthsOfTheWayRoundedAtLeastOne)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {10, 6}, {100, 62}, {6000, 3708}};
    for (const auto& [total, frame] : cases)
        EXPECT_EQ(ThumbFrame(total), frame) << total;
}

TEST(ThumbPass, PicturesArriveInQueueOrderWhateverOrderTheyAreRendered)
{
    TThumbCache cache;
    cache.ThumbQueue = Queue(12);
    // Early entries take longest, so the workers finish them last.
    auto renderer = [](const QString& path) {
        const int n = QFileInfo(path).baseName().toInt();
        QThread::msleep(unsigned(2 * (12 - n)));
        TThumbShot shot;
        shot.Loaded = true;
        shot.Picture = Solid(qRgb(n * 20, 0, 0));
        shot.ModiTime = 1000 + n;
        return shot;
    };
    PassRun run;
    run.Start(cache, renderer);
    EXPECT_TRUE(QApplication::overrideCursor() != nullptr);   // the hourglass for the pass
    ASSERT_TRUE(run.Wait());

    ASSERT_EQ(run.entryThumbs.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(run.entryThumbs[size_t(i)], std::make_pair(10 + i, i));
    ASSERT_EQ(cache.Count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(cache.ThumbRecords[size_t(i)].FileName, QString("/q/%1.swf").arg(i));
        EXPECT_EQ(cache.ThumbRecords[size_t(i)].ModiTime, 1000 + i);
        EXPECT_EQ(cache.Picture(i).pixel(5, 5), qRgb(i * 20, 0, 0));
    }
    // Stored once, at the end, with every entry's record; then the queue is emptied.
    EXPECT_EQ(run.stores, 1);
    ASSERT_EQ(run.storedQueue.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(run.storedQueue[size_t(i)].RecordNo, i);
    EXPECT_TRUE(cache.ThumbQueue.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(run.form.isNull());
}

TEST(ThumbPass, HangingMovieIsGivenUpAfterTheTimeOutAndThePassGoesOn)
{
    TThumbCache cache;
    cache.ThumbQueue = Queue(4);
    Gate gate;
    auto renderer = [&gate](const QString& path) {
        TThumbShot shot;
        if (path.endsWith("/1.swf"))
            gate.Wait();   // never completes while the pass waits for it
        shot.Loaded = true;
        shot.Picture = Solid(qRgb(0, 99, 0));
        return shot;
    };
    PassRun run;
    run.Start(cache, renderer, 300);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(run.form, nullptr);
    std::vector<int> entries;
    for (const auto& e : run.entryThumbs)
        entries.push_back(e.first);
    EXPECT_EQ(entries, (std::vector<int>{10, 12, 13}));
    ASSERT_EQ(run.storedQueue.size(), 4u);
    EXPECT_EQ(run.storedQueue[1].RecordNo, -1);   // not stored: queued again next time
    EXPECT_EQ(cache.Count(), 3);

    // Its late result changes nothing.
    gate.Open();
    QThread::msleep(100);
    QApplication::processEvents();
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_EQ(run.entryThumbs.size(), 3u);
}

TEST(ThumbPass, MovieThatFailsToLoadIsSkippedWithoutWaitingForTheTimeOut)
{
    TThumbCache cache;
    cache.ThumbQueue = Queue(3);
    auto renderer = [](const QString& path) {
        TThumbShot shot;
        shot.Loaded = !path.endsWith("/0.swf");
        if (shot.Loaded)
            shot.Picture = Solid(qRgb(1, 2, 3));
        else
            shot.Error = "Damaged";
        return shot;
    };
    PassRun run;
    // A time-out far longer than the test may wait: only an immediate give-up can finish.
    run.Start(cache, renderer, 600000);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(run.entryThumbs, (std::vector<std::pair<int, int>>{{11, 0}, {12, 1}}));
}

TEST(ThumbPass, AbortStoresWhatWasCapturedAndDropsTheRest)
{
    TThumbCache cache;
    cache.ThumbQueue = Queue(6);
    Gate gate;
    std::atomic<int> renders{0};
    auto renderer = [&](const QString& path) {
        ++renders;
        if (!path.endsWith("/0.swf"))
            gate.Wait();
        TThumbShot shot;
        shot.Loaded = true;
        shot.Picture = Solid(qRgb(5, 5, 5));
        return shot;
    };
    PassRun run;
    run.Start(cache, renderer);
    QElapsedTimer t;
    t.start();
    while (run.entryThumbs.empty() && t.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(run.entryThumbs.size(), 1u);
    ASSERT_FALSE(run.form.isNull());
    run.form->Abort();
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.stores, 1);
    ASSERT_EQ(run.storedQueue.size(), 6u);
    EXPECT_EQ(run.storedQueue[0].RecordNo, 0);
    EXPECT_TRUE(cache.ThumbQueue.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Renders still running finish into nothing.
    gate.Open();
    QThread::msleep(100);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(run.entryThumbs.size(), 1u);
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(run.stores, 1);
}

TEST(ThumbPass, StoreErrorIsReportedAndThePassStillCloses)
{
    TThumbCache cache;
    cache.ThumbQueue = Queue(1);
    auto renderer = [](const QString&) {
        TThumbShot shot;
        shot.Loaded = true;
        shot.Picture = Solid(qRgb(5, 5, 5));
        return shot;
    };
    QStringList errors;
    const TErrorSink old = SetErrorSink([&](const QString& t) { errors << t; });
    PassRun run;
    run.Start(cache, renderer, 5000, [] { throw std::runtime_error("disk full"); });
    const bool finished = run.Wait(20000);
    SetErrorSink(old);
    ASSERT_TRUE(finished);
    EXPECT_EQ(errors, QStringList{"disk full"});
    EXPECT_TRUE(cache.ThumbQueue.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(run.form.isNull());
}

// Corpus movies in a folder: each one the engine draws gets its picture, the pictures reach the
// database, and a second visit renders nothing until one file is touched.
TEST(ThumbPassCorpus, FolderOfMoviesRendersOnceAndIsReadBackFromTheDatabase)
{
    const auto corpus = swftest::CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "corpus not found";
    swftest::TempDir folder;
    std::vector<QString> movies;
    for (const swftest::ManifestRow& row : swftest::ReadTsv(*corpus / "manifest.tsv")) {
        const std::string& sig = row["signature"];
        if (sig != "FWS" && sig != "CWS" && sig != "ZWS")
            continue;
        if (std::stol(row["file_size"]) > 100 * 1024 || movies.size() >= 24)
            continue;
        const std::string name = std::to_string(movies.size()) + ".swf";
        movies.push_back(QString::fromStdString(swftest::CopyInto(*corpus / row["path"], folder.Path(), name).string()));
    }
    ASSERT_GE(movies.size(), 10u);
    const QString dir = QString::fromStdString(folder.Path().string()) + "/";
    QFile junk(dir + "junk.swf");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no movie at all");
    junk.close();

    TADOConnection connection;
    TADOQuery query(connection);
    OpenDatabase(connection, dir + "Thumb.mdb", ThumbDatabaseDefinition());

    std::mutex m;
    std::vector<QString> rendered;
    auto counting = [&](const QString& path) {
        {
            std::lock_guard<std::mutex> lock(m);
            rendered.push_back(path);
        }
        return RenderThumbShot(path);
    };
    auto visit = [&](TThumbCache& cache, TListing& listing) {
        listing.FShownItems.clear();
        std::vector<QString> paths = movies;
        paths.push_back(dir + "junk.swf");
        for (const QString& p : paths) {
            TShellItem item;
            item.Path = p;
            listing.FShownItems.push_back(item);
        }
        cache.LoadFolderThumbs(query, dir);
        if (!cache.BuildThumbQueue(listing))
            return;
        PassRun run;
        run.Start(cache, counting, 5000, [&] { cache.StoreThumbs(query); });
        // The list positions the pass reports go straight to the entries.
        ASSERT_TRUE(run.Wait());
        for (const auto& [index, record] : run.entryThumbs)
            listing.FShownItems[size_t(index)].ThumbIndex = record;
    };

    TThumbCache cache1;
    TListing listing1;
    visit(cache1, listing1);
    // Every movie is rendered once; the junk file never is.
    EXPECT_EQ(rendered.size(), movies.size());
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), dir + "junk.swf"), 0);
    int pictures = 0;
    for (size_t i = 0; i < movies.size(); ++i) {
        const TShellItem& item = listing1.FShownItems[i];
        // Whether the engine draws it, asked of the engine itself.
        const bool drawable = RenderThumbShot(item.Path).Loaded;
        EXPECT_EQ(item.ThumbIndex != -1, drawable) << item.Path.toStdString();
        if (item.ThumbIndex != -1) {
            ++pictures;
            EXPECT_EQ(cache1.Picture(item.ThumbIndex).size(), QSize(80, 80));
        }
    }
    EXPECT_GE(pictures, int(movies.size()) * 3 / 4);
    EXPECT_EQ(listing1.FShownItems.back().ThumbIndex, -1);

    // Second run: a new cache from the database, nothing rendered.
    rendered.clear();
    TThumbCache cache2;
    TListing listing2;
    visit(cache2, listing2);
    // Movies the engine cannot draw are tried again; the others come from the database.
    for (const QString& p : rendered)
        EXPECT_FALSE(RenderThumbShot(p).Loaded) << p.toStdString();
    for (size_t i = 0; i < movies.size(); ++i)
        EXPECT_EQ(listing2.FShownItems[i].ThumbIndex != -1, listing1.FShownItems[i].ThumbIndex != -1);

    // Touch one drawn movie: only that one is rendered again.
    size_t touched = 0;
    while (touched < movies.size() && listing1.FShownItems[touched].ThumbIndex == -1)
        ++touched;
    ASSERT_LT(touched, movies.size());
    {
        QFile f(movies[touched]);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime));
    }
    const size_t failing = rendered.size();
    rendered.clear();
    TThumbCache cache3;
    TListing listing3;
    visit(cache3, listing3);
    EXPECT_EQ(rendered.size(), failing + 1);
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), movies[touched]), 1);
    EXPECT_NE(listing3.FShownItems[touched].ThumbIndex, -1);
}
