// The preview pane in the main window: what a selection shows and plays, the header cache,
// previous and next, the pause captions, full screen, the right click on the preview, the
// volume items over a fake mixer, and the compression and sound export commands.
#include "test_mainwindow_fixture.h"

#include "browser/BrowseFolder.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/shell/ShellFolder.h"
#include "platform/vcl/CoolBar.h"
#include "platform/vcl/Splitter.h"
#include "platform/vcl/StatusBar.h"

#include "tests/support/Corpus.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace fs = std::filesystem;
using namespace swftest;

namespace {

// Converts with QFile's file-name decoding, the conversion Qt uses for native paths, so expected
// paths compare equal to the ones the window holds.
QString Q(const fs::path& p) { return QFile::decodeName(p.c_str()); }

// Polls cond while running the event loop in slices of at most 10 ms, and also delivers deferred
// deletions, which processEvents alone leaves queued. It evaluates cond once more at the end, so a
// condition that turns true at the deadline still counts. With a condition that is never true, it
// serves as a wait of ms milliseconds that keeps events flowing.
bool SpinUntil(const std::function<bool()>& cond, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return cond();
}

// A 550 by 400 pixel movie with some bytes that deflate well.
SwfWriter StageMovie(uint8_t version, uint16_t frames = 120)
{
    // Stage coordinates are in twips, 20 to the pixel, so 11000 by 8000 gives the 550 by 400 the
    // status bar is expected to show. One ShowFrame per frame keeps the body in line with the
    // frame count in the header.
    SwfWriter w(version);
    w.Stage(0, 11000, 0, 8000).FrameCount(frames).SetBackgroundColor(0x20, 0x40, 0x80);
    w.Tag(77, Bytes(3000, 'a'));   // metadata tag: skipped by the player, compressible
    for (int i = 0; i < frames; ++i)
        w.ShowFrame();
    w.End();
    return w;
}

// The window is made in SetUp, and every change of the player's ready state to 4 is counted. Tests
// treat state 4 as a finished load, and counting rather than flagging lets them see a movie that
// was loaded twice.
class PreviewTest : public MainWindowTest {
protected:
    TempDir files;
    int readyCount = 0;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        Create();
        QObject::connect(window->Flash1, &TShockwaveFlash::OnReadyStateChange, window.get(),
                         [this](int state) { readyCount += state == 4; });
    }

    // Events are processed so the listing, and any selection it makes, is applied before the test
    // looks.
    void Browse(const fs::path& folder)
    {
        window->BrowseTo(IdListOfPath(Q(folder)));
        QApplication::processEvents();
    }
    // Searches the shown entries by display name; a missing name is a non-fatal failure and gives
    // -1.
    int RowOf(const QString& name)
    {
        for (int i = 0; i < window->FListing.ShownCount(); ++i)
            if (window->ShownItem(i)->DisplayName == name)
                return i;
        ADD_FAILURE() << "no entry " << name.toStdString();
        return -1;
    }
    // Only the current index is set; the tests rely on the window acting on that change to select
    // and preview the entry.
    void Select(int row)
    {
        window->ListView->setCurrentIndex(window->FListModel->index(row, 0));
    }
    void Select(const QString& name) { Select(RowOf(name)); }
    // Waits until the count of finished loads reaches count, so callers pass the running total
    // they expect.
    bool WaitLoaded(int count) { return SpinUntil([&] { return readyCount >= count; }); }
    QString Panel(int i) const { return window->StatusBar1->PanelText(i); }
    // Measured with the status bar's own font, so expected panel widths can be written as text
    // width plus a fixed margin.
    int TextWidth(const QString& text) const
    {
        return QFontMetrics(window->StatusBar1->font()).horizontalAdvance(text);
    }
    // Panels 3 to 5 hold the version, compression and size of a movie header. When no header is
    // shown, they must be blank and 12 pixels wide.
    void ExpectPanelsThreeToFiveEmpty()
    {
        for (int p = 3; p <= 5; ++p) {
            EXPECT_EQ(Panel(p), "") << "panel " << p;
            EXPECT_EQ(window->StatusBar1->PanelWidth(p), 12) << "panel " << p;
        }
    }
};

// Writing the movie zlib-packed makes panel 4 read C:Yes. The German default locale is active only
// while browsing and selecting, when the date text is made, and must not change the
// slash-separated form panel 2 shows. After selection the busy cursor must be gone, the movie
// handed to the player with scale mode 0, and the load must start playback.
TEST_F(PreviewTest, MovieSelectionShowsItsHeaderAndPlaysIt)
{
    const fs::path movie = files / "stage.swf";
    StageMovie(6).WriteFile(movie, Packing::Zlib);
    {
        QFile f(Q(movie));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
    }
    // A locale that writes dates with dots: the status bar keeps "/".
    const QLocale oldLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Browse(files.Path());
    Select("stage.swf");
    QLocale::setDefault(oldLocale);

    EXPECT_EQ(window->FStatusName, "stage.swf");
    EXPECT_EQ(window->StatusBar1->PanelWidth(1), TextWidth("stage.swf") + 45);
    EXPECT_EQ(Panel(2), "03/04/2021 05:06");
    EXPECT_EQ(window->StatusBar1->PanelWidth(2), TextWidth(Panel(2)) + 12);
    EXPECT_EQ(Panel(3), "VER:6");
    EXPECT_EQ(Panel(4), "C:Yes");
    EXPECT_EQ(Panel(5), "  Width:550  Height:400   Frames:120");
    EXPECT_EQ(window->StatusBar1->PanelWidth(3), TextWidth("VER:6") + 12);
    EXPECT_EQ(window->StatusBar1->PanelWidth(4), TextWidth("C:Yes") + 10);
    EXPECT_EQ(window->StatusBar1->PanelWidth(5), TextWidth(Panel(5)) + 12);
    EXPECT_EQ(window->FMovieWidth, 550);
    EXPECT_EQ(window->FMovieHeight, 400);
    EXPECT_EQ(window->FPlayingIndex, RowOf("stage.swf"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    EXPECT_EQ(window->Flash1->Movie(), Q(movie));
    EXPECT_EQ(window->Flash1->ScaleMode(), 0);
    ASSERT_TRUE(WaitLoaded(1));
    EXPECT_TRUE(window->Flash1->Playing()) << "loading a movie starts it";
    EXPECT_EQ(window->Flash1->TotalFrames(), 120);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A mouse press makes the entry current before it selects it, the arrow keys select as they
// move: either way the movie is loaded once and its header shown.
TEST_F(PreviewTest, ClickAndArrowKeySelectAndPlayOnce)
{
    // Two-frame movies load quickly. The listing selects and loads a.swf by itself, so loads
    // starts at 1.
    for (const char* n : {"a.swf", "b.swf", "c.swf"})
        StageMovie(6, 2).WriteFile(files / n);
    Browse(files.Path());
    ASSERT_TRUE(WaitLoaded(1));   // a.swf, selected by the listing
    QListView* view = window->ListView;

    struct Step {
        const char* how;
        const char* name;
    };
    int loads = 1;
    for (const Step& s : {Step{"click", "c.swf"}, Step{"key left", "b.swf"}}) {
        SCOPED_TRACE(s.how);
        const QModelIndex index = window->FListModel->index(RowOf(s.name), 0);
        // A click is sent as a raw press and release at the centre of the entry. The key case
        // sends Left to the view, which moves from c.swf to b.swf in the view's layout.
        if (std::string(s.how) == "click") {
            const QPoint at = view->visualRect(index).center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent e(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(view->viewport(), &e);
            }
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
        }
        EXPECT_EQ(window->FSelectedIndex, index.row());
        EXPECT_EQ(window->Flash1->Movie(), Q(files / s.name));
        EXPECT_EQ(Panel(3), "VER:6");
        EXPECT_TRUE(WaitLoaded(++loads));
        // The 200 ms wait gives a second, duplicate load time to finish before the count is
        // compared.
        SpinUntil([] { return false; }, 200);
        EXPECT_EQ(readyCount, loads) << "loaded more than once";
    }
}

// The selected entries are a folder and a file that is not a movie. The name panel follows the
// selection, and the date panel does too for the file only, while panels 3 to 5 are blanked. The
// movie loaded before keeps playing at ReadyState 4 with FPlayingIndex unchanged.
TEST_F(PreviewTest, OtherEntriesLeaveTheMoviePlaying)
{
    StageMovie(6).WriteFile(files / "a.swf");
    fs::create_directory(files / "sub");
    WriteFileBytes(files / "tool.exe", Bytes(100, 0));
    Browse(files.Path());
    Select("a.swf");
    ASSERT_TRUE(WaitLoaded(1));
    const int playing = window->FPlayingIndex;

    struct Case {
        const char* name;
        bool hasDate;
    };
    for (const Case& c : {Case{"sub", false}, Case{"tool.exe", true}}) {
        SCOPED_TRACE(c.name);
        Select(c.name);
        EXPECT_EQ(window->FStatusName, c.name);
        EXPECT_EQ(window->FSelectedIndex, RowOf(c.name));
        EXPECT_EQ(Panel(2).isEmpty(), !c.hasDate);
        ExpectPanelsThreeToFiveEmpty();
        EXPECT_EQ(window->Flash1->Movie(), Q(files / "a.swf"));
        EXPECT_EQ(window->Flash1->ReadyState(), 4) << "the movie was not reloaded";
        EXPECT_TRUE(window->Flash1->Playing());
        EXPECT_EQ(window->FPlayingIndex, playing);
    }

    // Listing another folder selects its first entry, a folder here: the movie plays on.
    fs::create_directories(files / "sub" / "inner");
    Browse(files / "sub");
    EXPECT_EQ(window->FStatusName, "inner");
    EXPECT_EQ(window->Flash1->Movie(), Q(files / "a.swf"));
    EXPECT_TRUE(window->Flash1->Playing());
    // The count of finished loads, still at one, confirms that neither the selections nor the new
    // listing reloaded anything.
    EXPECT_EQ(readyCount, 1);
}

// The first selection reads and caches the header, clearing HeaderPending. After a.swf is
// rewritten with version 9, compression and 5 frames, selecting it again shows the cached version
// 6, uncompressed, 120-frame header. Meanwhile the player loads the file afresh and reports 5
// frames.
TEST_F(PreviewTest, SecondSelectionUsesTheCachedHeaderButReloadsTheMovie)
{
    StageMovie(6).WriteFile(files / "a.swf");
    StageMovie(7, 3).WriteFile(files / "b.swf");
    Browse(files.Path());
    Select("a.swf");
    ASSERT_TRUE(WaitLoaded(1));
    EXPECT_EQ(Panel(3), "VER:6");
    EXPECT_FALSE(window->ShownItem(RowOf("a.swf"))->HeaderPending);
    Select("b.swf");
    EXPECT_EQ(Panel(3), "VER:7");
    ASSERT_TRUE(WaitLoaded(2));

    // The file changes behind the program's back; the header read before still counts.
    StageMovie(9, 5).WriteFile(files / "a.swf", Packing::Zlib);
    Select("a.swf");
    EXPECT_EQ(Panel(3), "VER:6");
    EXPECT_EQ(Panel(4), "C:No");
    EXPECT_EQ(Panel(5), "  Width:550  Height:400   Frames:120");
    ASSERT_TRUE(WaitLoaded(3)) << "the movie is loaded again";
    EXPECT_EQ(window->Flash1->TotalFrames(), 5) << "the control plays the file as it is now";
}

TEST_F(PreviewTest, UnreadableHeaderIsReportedAndLeftPending)
{
    // A compressed movie whose body is no zlib stream.
    Bytes bad = {'C', 'W', 'S', 6, 100, 0, 0, 0};
    // The bytes carry a compressed signature and version 6, but the body is not zlib data, so
    // reading the header fails. Errors are cleared after browsing so only the selection's report
    // counts. The player's own load failure is awaited separately, and the entry must stay pending
    // with panels 3 to 5 blank.
    for (int i = 0; i < 40; ++i)
        bad.push_back(uint8_t(0x5A ^ i));
    WriteFileBytes(files / "bad.swf", bad);
    fs::create_directory(files / "a");   // listed first, so the listing itself reads nothing
    Browse(files.Path());
    bool failed = false;
    QObject::connect(window->Flash1, &TShockwaveFlash::OnLoadFailed, window.get(), [&] { failed = true; });
    errors.clear();
    Select("bad.swf");

    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "bad.swf has a damaged compressed body");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "cursor not restored";
    EXPECT_TRUE(window->ShownItem(RowOf("bad.swf"))->HeaderPending);
    ExpectPanelsThreeToFiveEmpty();
    EXPECT_EQ(window->Flash1->Movie(), Q(files / "bad.swf")) << "the movie was handed over first";
    ASSERT_TRUE(SpinUntil([&] { return failed; }));
    EXPECT_NE(window->Flash1->ReadyState(), 4);

    // Still pending: the next selection tries again and reports again.
    A("NextMovie1")->trigger();
    // bad.swf is the last entry, so the next command selects it again. As its header is still
    // pending, it is read and reported a second time.
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(PreviewTest, DamagedMoviesNeverTakeThePreviewDown)
{
    // Runs only when the corpus is found. Every malformed movie is copied in and selected in turn.
    // Each selection must restore the cursor and end with the player either loaded or holding
    // error text, and a forced repaint draws whatever state it reached. Where the header could not
    // be read, the header panels must be blank.
    const auto corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "corpus not found";
    int copied = 0;
    for (const auto& f : fs::directory_iterator(*corpus / "malformed"))
        if (f.path().extension() == ".swf") {
            CopyInto(f.path(), files.Path());
            ++copied;
        }
    ASSERT_GT(copied, 0);
    Browse(files.Path());
    ASSERT_EQ(window->FListing.ShownCount(), copied);
    for (int row = 0; row < copied; ++row) {
        Select(row);
        SCOPED_TRACE(window->FStatusName.toStdString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(SpinUntil([&] {
            return window->Flash1->ReadyState() == 4 || !window->Flash1->ErrorText().isEmpty();
        }));
        window->Flash1->repaint();   // draw whatever it holds
        if (window->ShownItem(row)->HeaderPending)
            ExpectPanelsThreeToFiveEmpty();
    }
}

TEST_F(PreviewTest, PreviousAndNextStopAtTheEndsAndReloadThem)
{
    // Each step must select, make current and play the expected row, and each must load its movie
    // anew, including a step that stays on the first or last row. NextMovie1, ToolButton12 and
    // NextMovie2 step forward; PreviousMoive1, PreviousMoive2 and ToolButton3 step back.
    for (const char* n : {"a.swf", "b.swf", "c.swf"})
        StageMovie(6, 2).WriteFile(files / n);
    Browse(files.Path());
    ASSERT_TRUE(WaitLoaded(1));   // the first entry, selected by the listing

    struct Step {
        const char* command;
        int row;
    };
    const Step steps[] = {
        {"PreviousMoive1", 0},   // first entry selected again
        {"NextMovie1", 1}, {"ToolButton12", 2},
        {"NextMovie2", 2},       // last entry selected again
        {"PreviousMoive2", 1}, {"ToolButton3", 0},
    };
    int loads = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        A(s.command)->trigger();
        EXPECT_EQ(window->FSelectedIndex, s.row);
        EXPECT_EQ(window->ListView->currentIndex().row(), s.row);
        EXPECT_TRUE(window->ListView->selectionModel()->isRowSelected(s.row, QModelIndex()));
        EXPECT_EQ(window->FPlayingIndex, s.row);
        EXPECT_EQ(window->Flash1->Movie(), window->ShownItem(s.row)->Path);
        EXPECT_TRUE(WaitLoaded(++loads)) << "each step loads its movie";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // An empty list: nothing to step to.
    fs::create_directory(files / "empty");
    // In an empty folder both commands leave FSelectedIndex at 0 and the view without a current
    // row.
    Browse(files / "empty");
    A("NextMovie1")->trigger();
    A("PreviousMoive1")->trigger();
    EXPECT_EQ(window->FSelectedIndex, 0);
    EXPECT_EQ(window->ListView->currentIndex().row(), -1);
}

TEST_F(PreviewTest, EachPauseItemKeepsItsOwnCaption)
{
    // Before any movie both captions read Pause without the ampersand; after a load PlayPause1
    // reads &Pause. Stop1 swaps in the placeholder without touching the caption, so the next
    // PlayPause1 pauses and flips it to &Play. Loading another movie resets PlayPause1 to &Pause
    // but, as checked after selecting a.swf, leaves Pause1 as it was.
    StageMovie(6, 50).WriteFile(files / "a.swf");
    StageMovie(6, 50).WriteFile(files / "b.swf");
    EXPECT_EQ(A("PlayPause1")->text(), "Pause");
    EXPECT_EQ(A("Pause1")->text(), "Pause");
    Browse(files.Path());
    ASSERT_TRUE(WaitLoaded(1));
    EXPECT_EQ(A("PlayPause1")->text(), "&Pause");

    // Stop unloads but leaves the caption; the next choice pauses.
    A("Stop1")->trigger();
    EXPECT_EQ(window->Flash1->Movie(), MoviePlaceholder);
    EXPECT_EQ(A("PlayPause1")->text(), "&Pause");
    A("PlayPause1")->trigger();
    EXPECT_EQ(A("PlayPause1")->text(), "&Play");

    // Pausing from the pop-up menu, then selecting another movie.
    Select("b.swf");
    ASSERT_TRUE(WaitLoaded(2));
    EXPECT_EQ(A("PlayPause1")->text(), "&Pause");
    A("Pause1")->trigger();
    EXPECT_EQ(A("Pause1")->text(), "&Play");
    EXPECT_FALSE(window->Flash1->Playing());
    // The frame is read once and compared after 200 ms of running events.
    const int frame = window->Flash1->CurrentFrame();
    SpinUntil([] { return false; }, 200);
    EXPECT_EQ(window->Flash1->CurrentFrame(), frame) << "paused movies stay on their frame";
    Select("a.swf");
    ASSERT_TRUE(WaitLoaded(3));
    EXPECT_EQ(A("PlayPause1")->text(), "&Pause");
    EXPECT_EQ(A("Pause1")->text(), "&Play");
    A("Pause1")->trigger();   // reads "Play": plays
    EXPECT_EQ(A("Pause1")->text(), "&Pause");
    EXPECT_TRUE(window->Flash1->Playing());
    A("Stop2")->trigger();
    EXPECT_EQ(window->Flash1->Movie(), MoviePlaceholder);
    EXPECT_FALSE(window->Flash1->Playing());
}

TEST_F(PreviewTest, ZoomItemsPassTheirPercentages)
{
    StageMovie(6).WriteFile(files / "a.swf");
    Browse(files.Path());
    ASSERT_TRUE(WaitLoaded(1));
    struct Case {
        const char* item;
        double zoom;   // the control's magnification after the item
    };
    // Traced from 1: ZoomIn1 doubles to 2, ZoomIn2 to 4, ZoomOut1 halves to 2 and ZoomOut2 to 1.
    // OriginalSize2 and OriginalSize3 each go back to 1 from 2.
    const Case cases[] = {{"ZoomIn1", 2.0}, {"ZoomIn2", 4.0}, {"ZoomOut1", 2.0}, {"ZoomOut2", 1.0},
                          {"ZoomIn1", 2.0}, {"OriginalSize2", 1.0}, {"ZoomIn2", 2.0}, {"OriginalSize3", 1.0}};
    for (const Case& c : cases) {
        A(c.item)->trigger();
        EXPECT_DOUBLE_EQ(window->Flash1->ZoomFactor(), c.zoom) << c.item;
    }
}

TEST_F(PreviewTest, FullScreenOnAndOffRestoresTheLayout)
{
    // The window is placed at known bounds, the side and navigation panels get fixed sizes, and
    // the tool bar is hidden through oolBar1, so the test can see all of them restored. Entering
    // full screen stores the earlier bounds and panel sizes in Settings, drops the frame, fills
    // the screen and hides everything but the menu bar and the preview. Leaving restores the
    // bounds and sizes and shows the tool bar, checking its item.
    window->move(30, 40);
    window->resize(700, 500);
    window->Panel1->setFixedWidth(250);
    window->NavigatePanel->setFixedHeight(200);
    A("oolBar1")->trigger();   // the tool bar hidden before
    ASSERT_FALSE(window->CoolBar1->isVisible());
    QApplication::processEvents();
    const QRect before(window->x(), window->y(), window->width(), window->height());
    ASSERT_EQ(before, QRect(30, 40, 700, 500));

    A("FullScreen1")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window->FFullScreen);
    EXPECT_TRUE(A("FullScreen2")->isChecked());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    EXPECT_FALSE(window->Panel2->isVisible());
    EXPECT_FALSE(window->Splitter1->isVisible());
    EXPECT_FALSE(window->NavigatePanel->isVisible());
    EXPECT_FALSE(window->Splitter2->isVisible());
    EXPECT_FALSE(window->CoolBar1->isVisible());
    EXPECT_TRUE(window->Moviscope_MainMenu->isVisible()) << "the menu bar stays";
    EXPECT_TRUE(window->Flash1->isVisible());
    EXPECT_GT(window->Flash1->width(), 250) << "the preview fills the window";
    EXPECT_EQ(QRect(Settings.WindowLeft, Settings.WindowTop, Settings.WindowWidth, Settings.WindowHeight), before);
    EXPECT_EQ(Settings.SidePanelWidth, 250);
    EXPECT_EQ(Settings.NavPanelHeight, 200);

    A("FullScreen2")->trigger();   // off again from the pop-up item
    QApplication::processEvents();
    EXPECT_FALSE(window->FFullScreen);
    EXPECT_FALSE(A("FullScreen1")->isChecked());
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QRect(window->x(), window->y(), window->width(), window->height()), before);
    EXPECT_EQ(window->Panel1->width(), 250);
    EXPECT_EQ(window->NavigatePanel->height(), 200);
    EXPECT_TRUE(window->NavigatePanel->isVisible());
    EXPECT_TRUE(window->Panel2->isVisible());
    EXPECT_TRUE(window->Splitter1->isVisible());
    EXPECT_TRUE(window->Splitter2->isVisible());
    EXPECT_TRUE(window->CoolBar1->isVisible()) << "leaving full screen shows the tool bar";
    EXPECT_TRUE(A("oolBar1")->isChecked());
    EXPECT_TRUE(window->FToolBarVisible);

    // Closing in full screen keeps the bounds from before it.
    A("FullScreen1")->trigger();
    QApplication::processEvents();
    // Closing while still in full screen must save the bounds from before it, not the screen-sized
    // ones.
    window->close();
    EXPECT_EQ(QRect(Settings.WindowLeft, Settings.WindowTop, Settings.WindowWidth, Settings.WindowHeight), before);
    EXPECT_EQ(Settings.SidePanelWidth, 250);
}

// Escape leaves full screen, whichever part of the window has the keys; outside full
// screen it changes nothing.
TEST_F(PreviewTest, EscapeLeavesFullScreen)
{
    // Escape is sent to whichever widget really has focus, falling back to the window when none
    // does. For both the preview and the list, it must leave full screen, uncheck both items and
    // restore the frame and geometry.
    QApplication::setActiveWindow(window.get());
    const QRect before = window->geometry();
    for (QWidget* focus : {static_cast<QWidget*>(window->Flash1), static_cast<QWidget*>(window->ListView)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        A("FullScreen1")->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(window->FFullScreen);
        QApplication::setActiveWindow(window.get());
        focus->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(window->FFullScreen);
        EXPECT_FALSE(A("FullScreen1")->isChecked());
        EXPECT_FALSE(A("FullScreen2")->isChecked());
        EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(window->geometry(), before);
    }
    // Outside full screen, Escape must leave FFullScreen false.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->FFullScreen);
}

TEST_F(PreviewTest, RightPressOnThePreviewPopsUpFlashMenuInstead)
{
    // A right press on the list or a left press on the preview must not open FlashMenu. A right
    // press on the preview opens it without the control's RightButtonDown firing. The menu is then
    // hidden so it does not stay open past the test.
    int seen = 0;
    QObject::connect(window->Flash1, &TShockwaveFlash::RightButtonDown, window.get(), [&] { ++seen; });
    const auto press = [](QWidget* target, Qt::MouseButton button) {
        const QPointF at(5, 5);
        QMouseEvent e(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    press(window->ListView->viewport(), Qt::RightButton);
    EXPECT_FALSE(window->FlashMenu->isVisible()) << "only the preview has this menu";
    press(window->Flash1, Qt::LeftButton);
    EXPECT_FALSE(window->FlashMenu->isVisible());

    press(window->Flash1, Qt::RightButton);
    EXPECT_TRUE(window->FlashMenu->isVisible());
    EXPECT_EQ(seen, 0) << "the control saw the press";
    window->FlashMenu->hide();
}

// A mixer whose answers a test sets and whose last setting it reads.
struct FakeMixerState {
    // The test sets the counts, whether a read succeeds and the line that is returned. sets counts
    // SetVolume calls, and left, right and mute keep the last values passed. The state is shared,
    // so mixers the factory makes later see the test's values, and their records outlive them.
    int mixers = 1, destinations = 1, connections = 2;
    bool readable = true;
    TMixerLine line{30000, 0, false, false};
    int sets = 0;
    int left = -1, right = -1;
    bool mute = false;
};

// Only destination 0 has connections and can be read. Reads fail when readable is false, and each
// SetVolume is checked to target destination 0 and then recorded.
class FakeMixer : public TAudioMixer {
public:
    explicit FakeMixer(std::shared_ptr<FakeMixerState> s) : S(std::move(s)) {}
    int MixerCount() const override { return S->mixers; }
    int DestinationCount() const override { return S->destinations; }
    int ConnectionCount(int d) const override { return d == 0 ? S->connections : 0; }
    bool GetVolume(int d, TMixerLine& line) override
    {
        if (d != 0 || !S->readable)
            return false;
        line = S->line;
        return true;
    }
    bool SetVolume(int d, int left, int right, bool mute) override
    {
        EXPECT_EQ(d, 0);
        ++S->sets;
        S->left = left;
        S->right = right;
        S->mute = mute;
        return true;
    }
    std::shared_ptr<FakeMixerState> S;
};

// The factory is replaced before any window exists, so windows built by the tests read the fake.
// The window is not made in SetUp, which lets each test set the mixer state first. The old factory
// goes back only after the base TearDown has run.
class VolumeTest : public MainWindowTest {
protected:
    std::shared_ptr<FakeMixerState> mixer = std::make_shared<FakeMixerState>();
    TAudioMixerFactory oldFactory;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        oldFactory = SetAudioMixerFactory([s = mixer] { return std::make_unique<FakeMixer>(s); });
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        SetAudioMixerFactory(oldFactory);
    }
};

TEST_F(VolumeTest, ItemsFollowWhatTheMixerHas)
{
    // For each case the window is destroyed and rebuilt, so its volume menu is set up from the new
    // mixer state. Per the cases, no mixer, destination or source line, or a failed read, disables
    // all four items and leaves FVolume at -1. A volume of -1 disables the volume items. A mute
    // value of 1 gives UnMute, and -1 disables Mute1. The inactive case keeps Volume1 enabled but
    // disables Up1 and Down1, while FVolume still holds 500.
    struct Case {
        const char* what;
        int mixers, destinations, connections;
        bool readable;
        TMixerLine line;
        bool volume, upDown, mute;
        const char* muteCaption;
        int fVolume;
    };
    const Case cases[] = {
        {"all there", 1, 1, 2, true, {30000, 0, false, false}, true, true, true, "Mute", 30000},
        {"muted", 1, 1, 2, true, {30000, 1, false, false}, true, true, true, "UnMute", 30000},
        {"no mute control", 1, 1, 2, true, {30000, -1, false, true}, true, true, false, "Mute", 30000},
        {"inactive volume", 1, 1, 2, true, {500, 0, true, false}, true, false, true, "Mute", 500},
        {"no volume level", 1, 1, 2, true, {-1, 0, true, false}, false, false, true, "Mute", -1},
        {"no mixer device", 0, 1, 2, true, {30000, 0, false, false}, false, false, false, "Mute", -1},
        {"no destination", 1, 0, 2, true, {30000, 0, false, false}, false, false, false, "Mute", -1},
        {"no source line", 1, 1, 0, true, {30000, 0, false, false}, false, false, false, "Mute", -1},
        {"read fails", 1, 1, 2, false, {30000, 0, false, false}, false, false, false, "Mute", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mixer->mixers = c.mixers;
        mixer->destinations = c.destinations;
        mixer->connections = c.connections;
        mixer->readable = c.readable;
        mixer->line = c.line;
        window.reset();
        Create(false);   // the menu is set up while the window is made
        EXPECT_EQ(A("Volume1")->isEnabled(), c.volume);
        EXPECT_EQ(A("Up1")->isEnabled(), c.upDown);
        EXPECT_EQ(A("Down1")->isEnabled(), c.upDown);
        EXPECT_EQ(A("Mute1")->isEnabled(), c.mute);
        EXPECT_EQ(A("Mute1")->text(), c.muteCaption);
        EXPECT_EQ(window->FVolume, c.fVolume);
        EXPECT_EQ(mixer->sets, 0) << "reading sets nothing";
    }
}

TEST_F(VolumeTest, UpAndDownStepWithinTheBounds)
{
    // A step is 256, and results are held between 0 and 65536. So 1000 goes to 1256 or 744, 65400
    // and 65280 go up to 65536, 100 goes down to 0, and 65536 goes down to 65280. The line starts
    // muted, UpdateVolumeMenu reads it before each step, and every step writes both channels with
    // mute off.
    Create(false);
    struct Case {
        int start;
        const char* item;
        int volume;
    };
    const Case cases[] = {
        {65536, "Up1", 65536}, {65400, "Up1", 65536}, {65280, "Up1", 65536}, {1000, "Up1", 1256},
        {0, "Down1", 0}, {100, "Down1", 0}, {1000, "Down1", 744}, {65536, "Down1", 65280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " from " << c.start);
        mixer->line.Volume = c.start;
        mixer->line.Mute = 1;
        window->UpdateVolumeMenu();
        A(c.item)->trigger();
        EXPECT_EQ(window->FVolume, c.volume);
        EXPECT_EQ(mixer->left, c.volume);
        EXPECT_EQ(mixer->right, c.volume);
        EXPECT_FALSE(mixer->mute) << "a step unmutes the line";
        EXPECT_TRUE(window->FMuted) << "but the menu still thinks it muted";
        EXPECT_EQ(A("Mute1")->text(), "UnMute");
    }
}

TEST_F(VolumeTest, MuteTogglesTheLineAndTheCaption)
{
    // Mute keeps the volume and sets mute. Up1 then writes 20256 with mute off while FMuted stays
    // set, so the next Mute1 turns mute off, writes the stepped 20256 and restores the Mute
    // caption.
    mixer->line = {20000, 0, false, false};
    Create(false);
    A("Mute1")->trigger();
    EXPECT_TRUE(mixer->mute);
    EXPECT_EQ(mixer->left, 20000);
    EXPECT_TRUE(window->FMuted);
    EXPECT_EQ(A("Mute1")->text(), "UnMute");
    A("Up1")->trigger();
    EXPECT_FALSE(mixer->mute);
    EXPECT_EQ(A("Mute1")->text(), "UnMute");
    A("Mute1")->trigger();   // FMuted was still set: now off
    EXPECT_FALSE(mixer->mute);
    EXPECT_EQ(mixer->left, 20256);
    EXPECT_FALSE(window->FMuted);
    EXPECT_EQ(A("Mute1")->text(), "Mute");
}

// Shares PreviewTest's temporary folder, window and load counting.
class FileCommandTest : public PreviewTest {};

TEST_F(FileCommandTest, CaptureNamesTheFileItWroteInTheStatusBar)
{
    StageMovie(6).WriteFile(files / "m.swf");
    // Settings is global, so it is saved and restored by hand. The capture folder does not exist
    // yet, and format 1 gives JPG files numbered from CAP0000 upward. Each capture must be named
    // in panel 6 and exist on disk; both are waited for because the message can arrive after the
    // command returns.
    const TSettings saved = Settings;
    Settings.CapturePath = Q(files / "caps") + "/";
    Settings.ImageFormat = 1;
    Browse(files.Path());
    Select("m.swf");
    ASSERT_TRUE(WaitLoaded(1));
    for (const char* expected : {"CAP0000.JPG", "CAP0001.JPG"}) {
        A("CaptureScreen1")->trigger();
        const QString file = Q(files / "caps" / expected);
        EXPECT_TRUE(SpinUntil([&] { return Panel(6) == " Frame saved as " + file; })) << Panel(6).toStdString();
        EXPECT_TRUE(QFileInfo::exists(file));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    Settings = saved;
}

TEST_F(FileCommandTest, CompressAndDecompressFollowTheCachedHeader)
{
    // The Details view is switched on so the Size column exists, and its position is looked up
    // rather than assumed. The spy records every row whose changed range covers that column. Sizes
    // are whole kilobytes rounded up, (bytes + 1023) / 1024, so 1025 bytes shows as 2KB. Each
    // command pair compresses and then decompresses, and decompression must restore the original
    // bytes, so the second pair starts from the same uncompressed file.
    const fs::path movie = files / "m.swf";
    StageMovie(6).WriteFile(movie);
    const Bytes plain = ReadFileBytes(movie);
    StageMovie(5).WriteFile(files / "old.swf");
    Browse(files.Path());
    A("Details1")->trigger();
    ASSERT_EQ(window->FViewMode, 3);
    const auto& columns = window->FListModel->Columns();
    const auto found = std::find(columns.begin(), columns.end(), TShellListModel::ColSize);
    ASSERT_NE(found, columns.end());
    const int sizeColumn = int(found - columns.begin());
    std::vector<int> changed;
    QObject::connect(window->FListModel, &QAbstractItemModel::dataChanged, window.get(),
                     [&](const QModelIndex& a, const QModelIndex& b) {
                         for (int r = a.row(); r <= b.row(); ++r)
                             if (a.column() <= sizeColumn && sizeColumn <= b.column())
                                 changed.push_back(r);
                     });
    const auto sizeText = [&](int row) {
        return window->FListModel->data(window->FListModel->index(row, sizeColumn)).toString();
    };

    const std::pair<const char*, const char*> commands[] = {{"Compress1", "Decompress1"},
                                                            {"CompressDecompress1", "ConvertEXEtoSWF1"}};
    for (const auto& [compress, decompress] : commands) {
        SCOPED_TRACE(compress);
        const int row = RowOf("m.swf");
        Select(row);
        ASSERT_EQ(Panel(4), "C:No");
        changed.clear();
        A(compress)->trigger();
        const Bytes packed = ReadFileBytes(movie);
        ASSERT_EQ(packed[0], 'C');
        TShellItem* e = window->ShownItem(row);
        EXPECT_EQ(std::string(e->Header.Signature, 3), "CWS");
        EXPECT_TRUE(e->Header.Compressed);
        const int kb = int((packed.size() + 1023) / 1024);
        EXPECT_LT(kb, int((plain.size() + 1023) / 1024));
        EXPECT_EQ(e->SizeInKB, kb);
        EXPECT_EQ(sizeText(row), QString("%1KB").arg(kb)) << "the Size column shows the new size";
        EXPECT_NE(std::find(changed.begin(), changed.end(), row), changed.end()) << "row not redrawn";
        EXPECT_EQ(Panel(4), "C:Yes");
        EXPECT_EQ(Panel(6), QString(" m.swf compressed: %1 KB").arg(kb)) << "the message area says what was done";

        // The entry already says compressed: a second compression does nothing, and says why.
        A(compress)->trigger();
        // The refusal rests on the cached header that the first compression updated, and the file
        // must stay byte for byte as packed.
        EXPECT_EQ(ReadFileBytes(movie), packed);
        EXPECT_EQ(Panel(6), " m.swf is already compressed");

        A(decompress)->trigger();
        EXPECT_EQ(ReadFileBytes(movie), plain);
        EXPECT_EQ(std::string(e->Header.Signature, 3), "FWS");
        EXPECT_FALSE(e->Header.Compressed);
        EXPECT_EQ(Panel(4), "C:No");
        EXPECT_EQ(sizeText(row), QString("%1KB").arg((plain.size() + 1023) / 1024));
    }

    // Version 5 movies are not compressed; the message area says why, in words.
    const Bytes old = ReadFileBytes(files / "old.swf");
    Select("old.swf");
    // Panel 4 is set to a marker so the test can tell whether the refused command wrote to it.
    window->StatusBar1->SetPanelText(4, "unchanged");
    A("Compress1")->trigger();
    EXPECT_EQ(ReadFileBytes(files / "old.swf"), old);
    EXPECT_EQ(Panel(4), "unchanged");
    EXPECT_EQ(Panel(6), " old.swf is not compressed: it is a version 5 movie, and only version 6 and later can be compressed");
    A("Decompress1")->trigger();
    EXPECT_EQ(Panel(6), " old.swf is not compressed");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// Answers the folder prompt once it opens: the folder, or cancel for an empty one.
void AnswerFolderPrompt(const QString& folder)
{
    // The answer is armed before the command is triggered. The prompt is found as the active modal
    // widget when the timer fires 50 ms later, from the event loop that runs while the prompt is
    // open. A failed assertion inside the lambda leaves only the lambda.
    QTimer::singleShot(50, [folder] {
        auto* dialog = qobject_cast<TBrowseFolderDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Browse For Folder");
        ASSERT_NE(dialog->PathEdit, nullptr) << "the prompt has an edit box";
        if (folder.isEmpty()) {
            dialog->CancelButton->click();
            return;
        }
        dialog->PathEdit->setText(folder);
        dialog->OKButton->click();
    });
}

TEST_F(FileCommandTest, ExportMp3WritesTheStreamOfThePlayingMovie)
{
    // Runs only with the corpus. The same corpus movie is copied twice, one copy is compressed
    // with CompressSWF, and its bytes are kept to compare at the end. An empty preview and a
    // cancelled prompt must both leave the output folder empty.
    const auto corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "corpus not found";
    const fs::path plain = CopyInto(*corpus / "ffmpeg" / "testsrc_flv_mp3.swf", files.Path(), "plain.swf");
    const fs::path packed = CopyInto(*corpus / "ffmpeg" / "testsrc_flv_mp3.swf", files.Path(), "packed.swf");
    TSWFHeader h{};
    ASSERT_TRUE(ReadSWFHeader(packed, h));
    ASSERT_TRUE(CompressSWF(packed, h));
    const Bytes packedBytes = ReadFileBytes(packed);
    const fs::path out = files / "out";
    fs::create_directory(out);
    Browse(files.Path());

    // Nothing in the preview: no prompt, nothing written.
    window->Flash1->setMovie(MoviePlaceholder);
    A("Outport1")->trigger();
    EXPECT_TRUE(fs::is_empty(out));

    // Cancelled.
    Select("plain.swf");
    AnswerFolderPrompt(QString());
    A("Outport1")->trigger();
    EXPECT_TRUE(fs::is_empty(out));

    struct Case {
        const char* movie;
        const char* item;
    };
    for (const Case& c : {Case{"plain.swf", "Outport1"}, Case{"packed.swf", "ExportMP31"}}) {
        SCOPED_TRACE(c.movie);
        Select(c.movie);
        AnswerFolderPrompt(Q(out));   // no trailing "/": the command adds it
        A(c.item)->trigger();
        const fs::path mp3 = out / fs::path(c.movie).stem() / "MUSIC_0000.MP3";
        // Each case writes into a folder named after the movie's stem. The waits cover both the
        // restored cursor and the file, and then the message in panel 6, whose path ends with a
        // slash.
        ASSERT_TRUE(SpinUntil([&] { return QApplication::overrideCursor() == nullptr && fs::exists(mp3); }));
        ASSERT_TRUE(SpinUntil([&] { return Panel(6).startsWith(" 1 sound file written to "); }));
        EXPECT_EQ(Panel(6), " 1 sound file written to " + Q(out / fs::path(c.movie).stem() / ""));
        const Bytes stream = ReadFileBytes(mp3);
        ASSERT_GT(stream.size(), 1000u);
        // MPEG audio frames: an 11-bit sync at the start.
        EXPECT_EQ(stream[0], 0xFF);
        EXPECT_EQ(stream[1] & 0xE0, 0xE0);
        // ffprobe runs only when it is installed, as a second check that the stream is mp3.
        if (HaveProgram("ffprobe")) {
            const auto probe = RunCommand("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "
                                          + ShellQuote(mp3.string()));
            ASSERT_TRUE(probe.has_value());
            EXPECT_NE(probe->find("mp3"), std::string::npos) << *probe;
        }
    }
    EXPECT_EQ(ReadFileBytes(packed), packedBytes) << "the compressed movie is compressed again";

    // After another listing the index names some other entry: nothing is exported from it.
    fs::remove_all(out / "plain");
    // The new folder lists a-folder first, so its first entry is a folder while the preview still
    // holds packed.swf, and the stored index now points at a different entry. The 200 ms wait
    // gives any export time to appear before the test checks that nothing was written.
    fs::create_directories(files / "other" / "a-folder");
    StageMovie(6).WriteFile(files / "other" / "z.swf");
    Browse(files / "other");
    ASSERT_EQ(window->Flash1->Movie(), Q(packed));
    AnswerFolderPrompt(Q(out));
    A("ExportMP31")->trigger();
    SpinUntil([] { return false; }, 200);
    EXPECT_FALSE(fs::exists(out / "z")) << "exported an entry that is not in the preview";
    EXPECT_FALSE(fs::exists(out / "plain"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

} // namespace
