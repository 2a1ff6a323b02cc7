// The main window's thumbnails: a folder of corpus movies listed in the Thumbnails view gets
// its pictures, drawn in the list; the next run of the program reads them from the database.

#include "test_mainwindow_fixture.h"

#include "browser/thumbs/ThumbDraw.h"
#include "platform/shell/ShellFolder.h"
#include "tests/support/Corpus.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// The mode number that FViewMode and ApplyViewMode take for the Thumbnails view. The tests set
// both, so the stored mode and the shown views agree before a folder is listed.
constexpr int Thumbnails = 4;

// A fixture over MainWindowTest that lists a temporary folder in the Thumbnails view. It records
// every path the renderer is asked for, so a test can tell which movies were drawn on this run and
// which came from the database.
class ThumbWindowTest : public MainWindowTest {
protected:
    swftest::TempDir folder;
    QString dir;
    // m guards rendered, because the renderer runs on the pass's worker threads while the test
    // reads the list on the main thread.
    std::mutex m;
    QStringList rendered;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The folder path has no trailing separator, so Entry and the tests join names to it with
        // "/".
        dir = QString::fromStdString(folder.Path().string());
    }
    void CreateWithCountingRenderer()
    {
        Create();
        // Installed right after Create, so the first listing already goes through it. It records
        // each request and still returns what the real engine draws, so pictures and failures stay
        // real.
        window->FThumbRenderer = [this](const QString& path) {
            {
                std::lock_guard<std::mutex> lock(m);
                rendered << path;
            }
            return RenderThumbShot(path);
        };
    }
    void ListInThumbnails()
    {
        // The mode is set as the stored field and also applied to the views before browsing, so
        // the listing is made in Thumbnails and can start a pass.
        window->FViewMode = Thumbnails;
        window->ApplyViewMode(Thumbnails);
        window->BrowseTo(IdListOfPath(dir));
        // The pass starts after the listing and ends by itself.
        QElapsedTimer t;
        t.start();
        // The loop runs at least once because the pass starts only after the listing. It goes on
        // while a pass exists or FThumbUpdate is still pending, for up to 60 seconds.
        do
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while ((window->FThumbPass || window->FThumbUpdate->isActive()) && t.elapsed() < 60000);
        // A pass still alive at the deadline fails the test here, before later checks read
        // half-filled entries.
        ASSERT_EQ(window->FThumbPass, nullptr);
    }
    // Files 0.swf, 1.swf, ... holding only a movie signature: queued, drawn by the fake renderer.
    void WriteSignatureOnlyMovies(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Each file is closed when its QFile leaves scope at the end of the iteration, so the
            // listing sees all of its bytes.
            QFile f(dir + QString("/%1.swf").arg(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("FWS\x06");
        }
    }
    // Returns null when no shown entry has that name, so callers assert before dereferencing. The
    // pointer points into FShownItems and holds only until the listing changes.
    const TShellItem* Entry(const QString& name)
    {
        for (const TShellItem& e : window->FListing.FShownItems)
            if (e.Path == dir + "/" + name)
                return &e;
        return nullptr;
    }
};

}  // namespace

TEST_F(ThumbWindowTest, FolderOfMoviesGetsPicturesOnceAndFromTheDatabaseNextRun)
{
    const auto corpus = swftest::CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "corpus not found";
    QStringList names;
    for (const swftest::ManifestRow& row : swftest::ReadTsv(*corpus / "manifest.tsv")) {
        // Only FWS and CWS movies of at most 60000 bytes are taken, and copying stops at eight,
        // named m0.swf to m7.swf.
        if ((row["signature"] != "FWS" && row["signature"] != "CWS") || std::stol(row["file_size"]) > 60000)
            continue;
        if (names.size() == 8)
            break;
        const QString name = QString("m%1.swf").arg(names.size());
        swftest::CopyInto(*corpus / row["path"], folder.Path(), name.toStdString());
        names << name;
    }
    // A manifest with fewer than eight such rows fails the test rather than testing fewer movies.
    ASSERT_EQ(names.size(), 8);
    {
        // A file with the movie extension but no movie content. It must end with no picture, and
        // the first run must never hand it to the renderer.
        QFile junk(dir + "/junk.swf");
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("plain text");
    }

    CreateWithCountingRenderer();
    ListInThumbnails();
    ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_FALSE(rendered.contains(dir + "/junk.swf"));
    int drawn = 0;
    for (const QString& name : names) {
        const TShellItem* e = Entry(name);
        ASSERT_NE(e, nullptr) << name.toStdString();
        EXPECT_TRUE(rendered.contains(e->Path)) << name.toStdString();
        // Whether an entry got a picture is compared with what the engine itself draws for that
        // file, so the test holds for whichever corpus movies the engine can handle.
        EXPECT_EQ(e->ThumbIndex != -1, RenderThumbShot(e->Path).Loaded) << name.toStdString();
        drawn += e->ThumbIndex != -1;
    }
    ASSERT_GT(drawn, 0);
    EXPECT_EQ(Entry("junk.swf")->ThumbIndex, -1);

    // The list draws the picture at (8, 8) of the item's square.
    const int row = int(Entry(names[0]) - window->FListing.FShownItems.data());
    if (Entry(names[0])->ThumbIndex != -1) {
        const QImage picture = window->FThumbs.Picture(Entry(names[0])->ThumbIndex);
        const QModelIndex index = window->FListModel->index(row, 0);
        window->ListView->scrollTo(index);
        QApplication::processEvents();
        const QImage shot = window->ListView->viewport()->grab().toImage();
        const QRect item = window->ListView->visualRect(index);
        // The item's rect is cut to a height of 100 before its square is taken. The picture's
        // pixel (40, 60) should then appear at (8 + 40, 8 + 60) from the square's corner,
        // comparing only the RGB bits.
        const QRect square = ThumbSquare(QRect(item.left(), item.top(), item.width(), 100));
        EXPECT_EQ(shot.pixel(square.left() + 8 + 40, square.top() + 8 + 60) & 0xFFFFFF,
                  picture.pixel(40, 60) & 0xFFFFFF);
    }

    // Next run: the same database, nothing rendered but what the engine cannot draw.
    window->close();
    window.reset();
    rendered.clear();
    CreateWithCountingRenderer();
    ListInThumbnails();
    // On the second run, anything that reaches the renderer must be a movie the engine cannot
    // draw, since only those are tried again.
    for (const QString& path : rendered)
        EXPECT_FALSE(RenderThumbShot(path).Loaded) << path.toStdString();
    int again = 0;
    for (const QString& name : names)
        again += Entry(name)->ThumbIndex != -1;
    // Exactly as many entries have pictures as on the first run, now read from the database.
    EXPECT_EQ(again, drawn);
}

TEST_F(ThumbWindowTest, NewListingEndsTheRunningPassBeforeItsEntriesChange)
{
    WriteSignatureOnlyMovies(6);
    Create();
    std::atomic<bool> release{false};
    // The renderer spins until release is set, so every render is still running when the second
    // BrowseTo comes.
    window->FThumbRenderer = [&release](const QString&) {
        while (!release)
            QThread::msleep(5);
        TThumbShot shot;
        shot.Loaded = true;
        shot.Picture = QImage(80, 80, QImage::Format_RGB888);
        shot.Picture.fill(Qt::red);
        return shot;
    };
    window->FViewMode = Thumbnails;
    window->ApplyViewMode(Thumbnails);
    window->BrowseTo(IdListOfPath(dir));
    // Two rounds of events let the pass start after the listing.
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_NE(window->FThumbPass, nullptr);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);

    // Another folder: the old pass is gone before the new entries exist.
    QTemporaryDir other;
    // Browsing to an empty temporary folder must end the pass inside BrowseTo itself, so the old
    // pass's list positions can never be applied to the new entries.
    window->BrowseTo(IdListOfPath(QDir::cleanPath(other.path())));
    EXPECT_EQ(window->FThumbPass, nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The workers are let go only after the switch. The sleep and the event rounds give their late
    // results time to arrive if anything still listened for them.
    release = true;
    QThread::msleep(50);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The old pass's pictures reached neither the new listing nor the cache.
    EXPECT_EQ(window->FThumbs.Count(), 0);
    EXPECT_EQ(window->FListing.ShownCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// Switching a listed folder to the Thumbnails view from the menu starts the pass.
TEST_F(ThumbWindowTest, ModeCommandStartsThePassOnTheListedFolder)
{
    WriteSignatureOnlyMovies(3);
    Create();
    // The fake renderer draws every file, so each of the three signature-only files must end with
    // a picture.
    window->FThumbRenderer = [](const QString&) {
        TThumbShot shot;
        shot.Loaded = true;
        shot.Picture = QImage(80, 80, QImage::Format_RGB888);
        shot.Picture.fill(Qt::blue);
        return shot;
    };
    // The folder is listed in the starting mode, outside Thumbnails, so browsing alone must not
    // start a pass.
    window->BrowseTo(IdListOfPath(dir));
    QApplication::processEvents();
    ASSERT_EQ(window->FThumbPass, nullptr) << "no pass outside the Thumbnails view";

    // The menu action changes FViewMode and also starts a pass over the entries already listed,
    // with no new BrowseTo.
    A("thumbnails1")->trigger();
    EXPECT_EQ(window->FViewMode, Thumbnails);
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (window->FThumbPass && t.elapsed() < 20000);
    ASSERT_EQ(window->FThumbPass, nullptr);
    for (int i = 0; i < 3; ++i) {
        const TShellItem* e = Entry(QString("%1.swf").arg(i));
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->ThumbIndex, -1) << i;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// A movie that cannot be drawn is marked, with what is wrong with it; one still waiting for its
// picture keeps the plain face.
TEST_F(ThumbWindowTest, UnreadableMoviesAreMarkedNotLeftLoading)
{
    using namespace swftest;
    SwfWriter w(8);
    w.Stage(0, 2000, 0, 2000).SetBackgroundColor(20, 160, 20);
    for (int i = 0; i < 50; ++i)
        w.Tag(9, {20, 160, 20});
    w.ShowFrame().End();
    const Bytes zlib = w.Build(Packing::Zlib);
    // bad is the whole movie with two bytes set to zero. The cases below expect it to be reported
    // as a damaged compressed body.
    Bytes bad = zlib;
    bad[8] = bad[9] = 0;
    const std::filesystem::path f = folder.Path();
    WriteFileBytes(f / "whole.swf", zlib);
    WriteFileBytes(f / "bad.swf", bad);
    // text.swf has no movie signature, and short.swf is only the three signature bytes, so it ends
    // within its header.
    WriteFileBytes(f / "text.swf", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
    WriteFileBytes(f / "short.swf", {'F', 'W', 'S'});
    Create();
    ListInThumbnails();

    // Each file with the reason UnreadableReason must give. An empty reason means the movie is
    // drawable and must get a picture and no mark.
    const struct {
        QString name, reason;
    } cases[] = {
        {"whole.swf", ""},
        {"bad.swf", "bad.swf has a damaged compressed body"},
        {"text.swf", "text.swf is not a Flash movie"},
        {"short.swf", "short.swf is cut off after 3 bytes, within its header"},
    };
    // One grab of the viewport serves every case. redIn counts the pixels of exactly (200, 30, 30)
    // inside a rect, which is the mark's colour.
    const QImage shown = window->ListView->viewport()->grab().toImage();
    const auto redIn = [&](const QRect& r) {
        int red = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(shown.pixel(x, y)) == QColor(200, 30, 30))
                    ++red;
        return red;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const TShellItem* e = Entry(c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(window->FThumbs.UnreadableReason(e->Path), c.reason);
        EXPECT_EQ(e->ThumbIndex != -1, c.reason.isEmpty());
        int row = int(e - window->FListing.FShownItems.data());
        // The item's rect is clipped to the grabbed image, so redIn never reads outside it. An
        // empty result means the item is off screen, which fails the case.
        const QRect item = window->ListView->visualRect(window->FListModel->index(row, 0)) & shown.rect();
        ASSERT_FALSE(item.isEmpty());
        if (c.reason.isEmpty())
            EXPECT_EQ(redIn(item), 0);
        else
            EXPECT_GT(redIn(item), 50) << "the mark of a movie that cannot be drawn";
    }

    // Changed into a whole movie, it is tried again and gets its picture.
    WriteFileBytes(f / "bad.swf", zlib);
    {
        // Besides the new bytes, the modification time is moved 10 seconds ahead, so the file
        // counts as changed since its failed render.
        QFile file(dir + "/bad.swf");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    }
    // LoadedFolders is emptied before listing again, so the cache does not keep this folder as
    // already loaded.
    window->FThumbs.LoadedFolders.clear();
    ListInThumbnails();
    // After the new render the reason is gone and the entry has a picture.
    EXPECT_EQ(window->FThumbs.UnreadableReason(dir + "/bad.swf"), "");
    EXPECT_NE(Entry("bad.swf")->ThumbIndex, -1);
}
