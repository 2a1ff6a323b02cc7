// Reelstage's window driven through its menu items: sizing to the stage, the command line,
// Open and Close, full screen, zoom, quality, loop, steps, the pop-up menu, printing and About.
#include "common/PrnFrm.h"
#include "platform/flash/ShockwaveFlash.h"
#include "platform/vcl/ErrorReport.h"
#include "player/PlayerAboutDlg.h"
#include "player/PlayerMainFrm.h"
#include "tests/player/FrameMovie.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using frametest::WaitUntil;

namespace {

QString Str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Each test gets a temporary directory holding two five-frame movies, one of 550x400 pixels and
// one of 300x200. The error sink is redirected so its messages gather in errors. TearDown restores
// the sink saved in SetUp, so later tests report as before.
class PlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        oldSink = SetErrorSink([this](const QString& text) { errors << text; });
        movie550 = dir / "stage550.swf";
        frametest::WriteMovie(movie550, 550, 400, 5, QRect(200, 150, 150, 100));
        movie300 = dir / "stage300.swf";
        frametest::WriteMovie(movie300, 300, 200, 5, QRect(100, 50, 100, 100));
    }
    void TearDown() override { SetErrorSink(oldSink); }

    // A shown window, laid out, started with the given command line.
    std::unique_ptr<TReelstage_Main> Open(const QStringList& arguments = {QStringLiteral("reelstage")})
    {
        auto window = std::make_unique<TReelstage_Main>(arguments);
        window->show();
        // Waits up to a second for the window to appear, then pumps 50 ms so layout and any
        // command-line movie settle before anything is measured.
        WaitUntil([&] { return window->isVisible(); }, 1000);
        frametest::Pump(50);
        return window;
    }

    // Fails the test when the named action does not exist. After triggering, it pumps 20 ms so
    // queued resizes and deferred deletions take effect before the caller checks.
    void Trigger(TReelstage_Main& window, const char* name)
    {
        QAction* action = window.Action(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
        frametest::Pump(20);
    }

    bool WaitReady(TReelstage_Main& window)
    {
        // Waits up to WaitUntil's default ten seconds for ReadyState to reach 4.
        return WaitUntil([&] { return window.Flash->ReadyState() == 4; });
    }

    swftest::TempDir dir;
    std::filesystem::path movie550, movie300;
    TErrorSink oldSink;
    QStringList errors;
};

TEST_F(PlayerTest, CommandLineMovieSizesTheClientAreaAndPlays)
{
    // The second argument is the movie and the third is ignored. The client area must take the
    // stage size and begin right below the menu bar, and the movie must play, shown by its current
    // frame changing within three seconds.
    auto window = Open({QStringLiteral("reelstage"), Str(movie550), QStringLiteral("ignored")});
    EXPECT_EQ(window->ClientSize(), QSize(550, 400));
    EXPECT_EQ(window->centralWidget()->geometry().top(), window->menuBar()->geometry().bottom() + 1)
        << "the client area starts below the menu bar";
    EXPECT_EQ(window->Flash->Movie(), Str(movie550));
    ASSERT_TRUE(WaitReady(*window));
    EXPECT_TRUE(window->Flash->Playing());
    const int first = window->Flash->CurrentFrame();
    EXPECT_TRUE(WaitUntil([&] { return window->Flash->CurrentFrame() != first; }, 3000)) << "it plays";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Reelstage 1.0.0"));
}

TEST_F(PlayerTest, NoArgumentOpensEmptyAtTheDesignSize)
{
    auto window = Open();
    // Without a movie the outer size stays 487x416, and the window is centred to within 4 pixels,
    // measured as a Manhattan distance between centres.
    EXPECT_EQ(window->size(), QSize(487, 416));
    EXPECT_TRUE(window->Flash->Movie().isEmpty());
    const QRect desktop = window->screen()->availableGeometry();
    EXPECT_LE((window->geometry().center() - desktop.center()).manhattanLength(), 4) << "centred";
}

TEST_F(PlayerTest, FitWindowToMovieTakesTheStageInPixels)
{
    // Pixels are (XMax - XMin) / 20, rounded down. For example, 6019 twips gives 300 pixels and
    // 4039 gives 201, and an offset stage from 20 to 11020 still gives 550. A width of zero leaves
    // the width alone. A text file or a missing file changes nothing.
    struct Case {
        const char* what;
        int xmin, xmax, ymin, ymax;   // twips; a movie is written unless the file is special
        const char* file;             // "": write the stage above
        QSize expected;               // a side of 0: that side as it was before
    };
    const Case cases[] = {
        {"550 by 400 from the origin", 0, 11000, 0, 8000, "", QSize(550, 400)},
        {"offset stage: the width is XMax - XMin", 20, 11020, 0, 8000, "", QSize(550, 400)},
        {"partial pixels are cut off", 0, 6019, 0, 4039, "", QSize(300, 201)},
        {"no width: only the height changes", 100, 100, 0, 6000, "", QSize(0, 300)},
        {"not a movie", 0, 0, 0, 0, "text", QSize(0, 0)},
        {"missing file", 0, 0, 0, 0, "missing", QSize(0, 0)},
    };
    auto window = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset to 333x222 before each case makes a case that changes nothing show that size
        // rather than the previous case's.
        window->SetClientSize(333, 222);
        frametest::Pump(30);
        ASSERT_EQ(window->ClientSize(), QSize(333, 222));
        const auto file = dir / "fit.swf";
        // The "text" file is eleven bytes that are not a movie header. "missing" removes the
        // previous case's fit.swf. Any other case writes a one-frame movie with the case's stage.
        if (std::string(c.file) == "text") {
            swftest::WriteFileBytes(file, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
        } else if (std::string(c.file) == "missing") {
            std::filesystem::remove(file);
        } else {
            swftest::SwfWriter w(6);
            w.Stage(c.xmin, c.xmax, c.ymin, c.ymax).ShowFrame().End();
            w.WriteFile(file);
        }
        window->FitWindowToMovie(Str(file));
        frametest::Pump(30);
        // A zero side in expected stands for the reset size on that side.
        const QSize expected(c.expected.width() ? c.expected.width() : 333,
                             c.expected.height() ? c.expected.height() : 222);
        EXPECT_EQ(window->ClientSize(), expected);
    }
}

// Screen readers and scripts find each control by its component name.
TEST_F(PlayerTest, ControlsDescribeThemselvesByTheirComponentNames)
{
    auto window = Open();
    // Each of the window, panel, movie control and main menu has a non-empty object name, repeated
    // as its accessible description.
    for (QWidget* w : {static_cast<QWidget*>(window.get()), window->Panel1, static_cast<QWidget*>(window->Flash),
                       static_cast<QWidget*>(window->MainMenu1)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->objectName().isEmpty());
        EXPECT_EQ(w->accessibleDescription(), w->objectName());
    }
    EXPECT_EQ(window->Flash->accessibleName(), "Movie preview");
    EXPECT_EQ(window->MainMenu1->accessibleName(), "Main menu");
}

TEST_F(PlayerTest, MenuItemsCarryTheirCaptionsKeysAndMarks)
{
    struct Item {
        const char* name;
        const char* caption;
        const char* key;
        int check;   // -1 not checkable
    };
    // Items are looked up by their component names exactly as written, including the pop-up menu's
    // own duplicates. Each is checked for caption, shortcut, whether it is checkable and its first
    // mark. All must be enabled in a window with no movie. Full screen starts unchecked, High is
    // the checked quality and Loop starts checked.
    const Item items[] = {
        {"Open1", "&Open", "Ctrl+O", -1}, {"Close1", "&Close", "Ctrl+W", -1},
        {"Print1", "&Print...", "", -1}, {"Exit2", "E&xit", "Ctrl+Q", -1},
        {"OrigalSize1", "100%", "", -1}, {"ZoomIn1", "Zoom &In", "", -1}, {"ZoomOut1", "Zoom &Out", "", -1},
        {"FullScreen1", "&Full Screen", "Ctrl+F", 0},
        {"Small1", "Low", "", 0}, {"Medium1", "Medium", "", 0}, {"High1", "High", "", 1},
        {"Paly1", "&Play", "Ctrl+P", -1}, {"Rewind1", "&Rewind", "Ctrl+R", -1},
        {"StepForward1", "Step &Forward", "", -1}, {"StepBack1", "Step &Back", "", -1},
        {"Loop1", "&Loop", "", 1}, {"AboutReelstage1", "&About  Reelstage", "", -1},
        {"Play1", "&Play", "Ctrl+P", -1}, {"Rewind2", "&Rewind", "Ctrl+R", -1},
        {"StepForward2", "Step &Forward", "", -1}, {"StepBackward1", "Step &Backward", "", -1},
        {"Zoomin2", "Zoom &In", "", -1}, {"ZoomOut2", "Zoom &Out", "", -1},
        {"OrigalSize2", "100%", "", -1}, {"FullScreen2", "Full &Screen", "Ctrl+F", 0},
    };
    auto window = Open();
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QAction* action = window->Action(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(item.key)));
        EXPECT_EQ(action->isCheckable(), item.check >= 0);
        if (item.check >= 0) {
            EXPECT_EQ(action->isChecked(), item.check == 1);
        }
        EXPECT_TRUE(action->isEnabled());
    }
    // The menu bar holds exactly these four top-level menus, in this order.
    QStringList menus;
    for (QAction* top : window->menuBar()->actions())
        menus << top->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Control", "&Help"}));
}

TEST_F(PlayerTest, FullScreenItemsStayInStepAndRestoreTheBounds)
{
    auto window = Open({QStringLiteral("reelstage"), Str(movie300)});
    const QRect before = window->geometry();
    QAction* view = window->Action(QStringLiteral("FullScreen1"));
    QAction* popup = window->Action(QStringLiteral("FullScreen2"));

    // Both full-screen items mirror one state, whichever is triggered. In full screen the two 100%
    // items are disabled, the window is frameless and covers the screen's whole geometry, and the
    // menu bar stays shown. Leaving restores the earlier geometry and the frame.
    Trigger(*window, "FullScreen1");   // from the View menu
    EXPECT_TRUE(window->FullScreen());
    EXPECT_TRUE(view->isChecked());
    EXPECT_TRUE(popup->isChecked());
    EXPECT_FALSE(window->Action(QStringLiteral("OrigalSize1"))->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("OrigalSize2"))->isEnabled());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->menuBar()->isVisible()) << "the menu stays";

    // Opening a movie in full screen keeps the window as it is.
    window->OpenDialog1 = [&](QWidget*) { return Str(movie550); };
    // OpenDialog1 is replaced by a lambda, so Open takes that path without showing a dialog. In
    // full screen the window keeps the screen geometry instead of fitting the new stage.
    Trigger(*window, "Open1");
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    EXPECT_EQ(window->Flash->Movie(), Str(movie550));

    Trigger(*window, "FullScreen2");   // and left from the pop-up menu
    EXPECT_FALSE(window->FullScreen());
    EXPECT_FALSE(view->isChecked());
    EXPECT_FALSE(popup->isChecked());
    EXPECT_TRUE(window->Action(QStringLiteral("OrigalSize1"))->isEnabled());
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->geometry(), before);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PlayerTest, EscapeLeavesFullScreen)
{
    auto window = Open({QStringLiteral("reelstage"), Str(movie300)});
    QApplication::setActiveWindow(window.get());
    const QRect before = window->geometry();
    // Escape outside full screen does nothing. In full screen, with the window active and the
    // movie control focused, it leaves full screen, unchecks both items and restores the earlier
    // geometry.
    QTest::keyClick(window->Flash, Qt::Key_Escape);   // not full screen: nothing happens
    EXPECT_FALSE(window->FullScreen());
    Trigger(*window, "FullScreen1");
    ASSERT_TRUE(window->FullScreen());
    // Changing window flags on entering full screen hides and re-creates the native window in Qt,
    // so activation and focus are set again before the key press.
    QApplication::setActiveWindow(window.get());
    window->Flash->setFocus();
    QTest::keyClick(window->Flash, Qt::Key_Escape);
    frametest::Pump(20);
    EXPECT_FALSE(window->FullScreen());
    EXPECT_FALSE(window->Action(QStringLiteral("FullScreen1"))->isChecked());
    EXPECT_FALSE(window->Action(QStringLiteral("FullScreen2"))->isChecked());
    EXPECT_EQ(window->geometry(), before);
}

// A damaged or missing movie is named with what is wrong with it, from the command line and
// from Open alike; the window stays and goes on with what it had.
TEST_F(PlayerTest, DamagedMoviesSayWhatIsWrongAndTheWindowStays)
{
    // Three bad files are written: the 300x200 movie cut to half its bytes, a five-byte text file,
    // and a zlib-packed empty version-8 movie. The last has the first two bytes after its
    // eight-byte header zeroed, where the compressed stream begins.
    const swftest::Bytes whole = swftest::ReadFileBytes(movie300);
    swftest::Bytes cut = whole;
    cut.resize(whole.size() / 2);
    swftest::WriteFileBytes(dir / "cut.swf", cut);
    swftest::WriteFileBytes(dir / "notes.swf", {'n', 'o', 't', 'e', 's'});
    swftest::Bytes packed = swftest::SwfWriter(8).End().Build(swftest::Packing::Zlib);
    packed[8] = packed[9] = 0;
    swftest::WriteFileBytes(dir / "broken.swf", packed);
    // The cut file's message gives both counts. For example, a 1000-byte movie cut to 500 reads
    // "cut.swf is cut off after 500 of 1000 bytes".
    const std::string size = std::to_string(whole.size());
    const struct {
        const char* file;
        QString said;
        bool plays;   // what is there of it is played
    } cases[] = {
        {"gone.swf", "gone.swf does not exist", false},
        {"notes.swf", "notes.swf is not a Flash movie", false},
        {"broken.swf", "broken.swf has a damaged compressed body", false},
        {"cut.swf", QString::fromStdString("cut.swf is cut off after " + std::to_string(cut.size()) + " of " + size + " bytes"), true},
    };
    // Each file is tried twice: from the command line in a fresh window, then through Open after a
    // whole movie has loaded. errors is cleared before each try, so exactly one message is
    // expected each time. Only the cut file plays. Otherwise the fresh window keeps 487x416, or
    // the earlier movie stays loaded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Str(dir / c.file);
        errors.clear();
        auto window = Open({QStringLiteral("reelstage"), path});
        EXPECT_EQ(errors, QStringList{c.said});
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->Flash->Movie(), c.plays ? path : QString());
        if (!c.plays) {
            EXPECT_EQ(window->size(), QSize(487, 416)) << "the window keeps its size";
        }

        // Then a whole movie opens and plays in the same window.
        window->OpenDialog1 = [&](QWidget*) { return Str(movie300); };
        Trigger(*window, "Open1");
        EXPECT_EQ(window->ClientSize(), QSize(300, 200));
        EXPECT_TRUE(WaitReady(*window));

        // Open with the damaged movie: the message, and the movie before plays on.
        errors.clear();
        window->OpenDialog1 = [&](QWidget*) { return path; };
        Trigger(*window, "Open1");
        EXPECT_EQ(errors, QStringList{c.said});
        EXPECT_EQ(window->Flash->Movie(), c.plays ? path : Str(movie300));
    }
}

// A stage larger than the screen opens scaled into the screen's available area, whole and on
// it; opening another movie, or "100%", keeps the window on the screen wherever it was.
TEST_F(PlayerTest, WindowStaysOnTheScreen)
{
    // The stages are 1024x1555 and 4000x300. Each must open with the client in the stage's
    // proportions within 2 percent, and the frame must reach the available width or height within
    // 2 pixels.
    const auto tall = dir / "tall.swf";
    frametest::WriteMovie(tall, 1024, 1555, 5, QRect(10, 10, 100, 100));
    const auto wide = dir / "wide.swf";
    frametest::WriteMovie(wide, 4000, 300, 5, QRect(10, 10, 100, 100));
    // frameGeometry includes the title bar and borders, so the whole window must lie in the
    // available area. The message prints the area, the minimum size hint and the frame to show why
    // it did not fit.
    const auto onScreen = [](TReelstage_Main& w) {
        const QRect area = w.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(w.frameGeometry())) << "area " << area.width() << "x" << area.height() << " min " << w.minimumSizeHint().width() << "x" << w.minimumSizeHint().height() << " window " << w.frameGeometry().x() << ","
                                                       << w.frameGeometry().y() << " " << w.frameGeometry().width()
                                                       << "x" << w.frameGeometry().height();
    };
    const struct {
        std::filesystem::path movie;
        double aspect;
    } cases[] = {{tall, 1024.0 / 1555}, {wide, 4000.0 / 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movie.filename().string());
        auto window = Open({QStringLiteral("reelstage"), Str(c.movie)});
        onScreen(*window);
        const QSize client = window->ClientSize();
        EXPECT_NEAR(double(client.width()) / client.height(), c.aspect, c.aspect * 0.02) << "the stage's proportions";
        const QRect area = window->screen()->availableGeometry();
        EXPECT_TRUE(window->frameGeometry().width() >= area.width() - 2 || window->frameGeometry().height() >= area.height() - 2)
            << "as large as the screen allows";

        // Elsewhere on the screen, another movie, then "100%".
        window->move(area.right() - 60, area.bottom() - 60);
        window->OpenDialog1 = [&](QWidget*) { return Str(movie550); };
        Trigger(*window, "Open1");
        EXPECT_EQ(window->ClientSize(), QSize(550, 400));
        onScreen(*window);
        window->move(area.right() - 60, area.bottom() - 60);
        window->OpenDialog1 = [&](QWidget*) { return Str(c.movie); };
        Trigger(*window, "Open1");
        onScreen(*window);
        Trigger(*window, "OrigalSize1");
        onScreen(*window);
    }
}

TEST_F(PlayerTest, OpenCloseAndHundredPercent)
{
    auto window = Open();
    // A cancelled dialog returns an empty string, which must leave both the movie and the window
    // size untouched.
    window->OpenDialog1 = [](QWidget*) { return QString(); };
    Trigger(*window, "Open1");   // cancelled
    EXPECT_TRUE(window->Flash->Movie().isEmpty());
    EXPECT_EQ(window->size(), QSize(487, 416));

    window->OpenDialog1 = [&](QWidget*) { return Str(movie300); };
    Trigger(*window, "Open1");
    EXPECT_EQ(window->ClientSize(), QSize(300, 200));
    ASSERT_TRUE(WaitReady(*window));
    EXPECT_TRUE(window->Flash->Playing());

    // The client is set away from the stage size so that 100% visibly returns it to 300x200.
    window->SetClientSize(420, 260);
    frametest::Pump(30);
    Trigger(*window, "OrigalSize2");   // "100%" from the pop-up menu
    EXPECT_EQ(window->ClientSize(), QSize(300, 200));

    // After Close, the control holds MoviePlaceholder with ReadyState 0 and a white background,
    // and 100% no longer resizes the window.
    Trigger(*window, "Close1");
    EXPECT_EQ(window->Flash->Movie(), MoviePlaceholder);
    EXPECT_EQ(window->Flash->ReadyState(), 0);
    EXPECT_EQ(window->Flash->BackgroundColor(), 0xFFFFFF);
    window->SetClientSize(420, 260);
    frametest::Pump(30);
    Trigger(*window, "OrigalSize1");
    EXPECT_EQ(window->ClientSize(), QSize(420, 260)) << "after Close, 100% leaves the size";
}

TEST_F(PlayerTest, ZoomInMagnifiesAndZoomOutShrinksFromBothMenus)
{
    auto window = Open({QStringLiteral("reelstage"), Str(movie300)});
    ASSERT_TRUE(WaitReady(*window));
    // Each pair comes from one menu, the View menu and then the pop-up. Zoom In must raise the
    // factor read just before it, and Zoom Out must lower it below the zoomed value.
    for (const auto& [in, out] : {std::pair{"ZoomIn1", "ZoomOut1"}, std::pair{"Zoomin2", "ZoomOut2"}}) {
        SCOPED_TRACE(in);
        const double start = window->Flash->ZoomFactor();
        Trigger(*window, in);
        const double zoomed = window->Flash->ZoomFactor();
        EXPECT_GT(zoomed, start) << "Zoom In magnifies";
        Trigger(*window, out);
        EXPECT_LT(window->Flash->ZoomFactor(), zoomed) << "Zoom Out shrinks";
    }
}

TEST_F(PlayerTest, QualityLoopAndSteps)
{
    auto window = Open({QStringLiteral("reelstage"), Str(movie300)});
    ASSERT_TRUE(WaitReady(*window));
    const std::pair<const char*, const char*> qualities[] = {{"Small1", "Low"}, {"Medium1", "Medium"}, {"High1", "High"}};
    // Each quality item sets Quality2 to its own name and is the only one of the three left
    // checked.
    for (const auto& [item, quality] : qualities) {
        Trigger(*window, item);
        EXPECT_EQ(window->Flash->Quality2(), QString::fromLatin1(quality));
        int checked = 0;
        for (const auto& [other, _] : qualities)
            checked += window->Action(QString::fromLatin1(other))->isChecked();
        EXPECT_EQ(checked, 1) << "one radio item shows the choice";
        EXPECT_TRUE(window->Action(QString::fromLatin1(item))->isChecked());
    }

    // Loop starts on, and each trigger of Loop1 toggles it.
    EXPECT_TRUE(window->Flash->Loop());
    Trigger(*window, "Loop1");
    EXPECT_FALSE(window->Flash->Loop());
    Trigger(*window, "Loop1");
    EXPECT_TRUE(window->Flash->Loop());

    // A step leaves the movie stopped on the new frame, whether it was playing or not.
    struct Step {
        const char* item;
        int from, to;
        bool playing;
    };
    // The cases are forward 2 to 3 while stopped, forward 4 to 5 while playing, back 3 to 2 while
    // playing, and back 2 to 1 while stopped. The action is triggered directly and the frame read
    // at once, with no pump in between.
    for (const Step& s : {Step{"StepForward1", 2, 3, false}, Step{"StepForward2", 4, 5, true},
                          Step{"StepBack1", 3, 2, true}, Step{"StepBackward1", 2, 1, false}}) {
        SCOPED_TRACE(s.item);
        window->Flash->Stop();
        window->Flash->GotoFrame(s.from);
        if (s.playing)
            window->Flash->Play();
        window->Action(QString::fromLatin1(s.item))->trigger();
        EXPECT_EQ(window->Flash->CurrentFrame(), s.to);
        EXPECT_FALSE(window->Flash->Playing()) << "a step stops";
        // 300 ms at 12 frames a second is about 3.6 frame times, so a movie still playing would
        // have moved off s.to.
        frametest::Pump(300);   // several frames' time at 12 frames a second
        EXPECT_EQ(window->Flash->CurrentFrame(), s.to) << "and stays on its frame";
    }
    // Rewind from the pop-up menu goes back to frame 1 from frame 4.
    window->Flash->GotoFrame(4);
    Trigger(*window, "Rewind2");
    EXPECT_EQ(window->Flash->CurrentFrame(), 1);
}

TEST_F(PlayerTest, RightClickOnTheMoviePopsUpTheMenu)
{
    auto window = Open({QStringLiteral("reelstage"), Str(movie300)});
    // A right-button press sent straight to the movie control must show FlashMenu within two
    // seconds. The menu is then hidden so it is not left open.
    const QPoint local(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(window->Flash->mapToGlobal(local)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(window->Flash, &press);
    EXPECT_TRUE(WaitUntil([&] { return window->FlashMenu->isVisible(); }, 2000));
    window->FlashMenu->hide();
}

// Confirms every print dialog; the page goes to a PDF file.
struct PdfPrinters : TPrinterServices {
    // Reports a printer and accepts the dialog without showing it, so Print runs unattended and
    // writes to the PDF file set on Printer().
    bool HasPrinter() const override { return true; }
    bool ExecPrintDialog(QPrinter&, QWidget*) override { return true; }
};

TEST_F(PlayerTest, PrintRendersTheFrameAtTheControlsSize)
{
    PdfPrinters printers;
    SetPrinterServices(&printers);
    Printer().setOutputFormat(QPrinter::PdfFormat);
    Printer().setOutputFileName(Str(dir / "player.pdf"));

    auto window = Open({QStringLiteral("reelstage"), Str(movie300)});
    ASSERT_TRUE(WaitReady(*window));
    // The movie is stopped on frame 4 before printing. Print must create exactly one TPrnForm
    // sized to the movie control and holding frame 4, and the movie plays again afterwards. The
    // form must then go away, the PDF must not be empty and no error must be reported.
    window->Flash->Stop();
    window->Flash->GotoFrame(4);
    window->Action(QStringLiteral("Print1"))->trigger();
    const auto forms = window->findChildren<TPrnForm*>();
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms[0]->ClientSize(), window->Flash->size());
    EXPECT_EQ(forms[0]->FFrame, 4);
    EXPECT_TRUE(window->Flash->Playing());
    EXPECT_TRUE(WaitUntil([&] { return window->findChildren<TPrnForm*>().isEmpty(); }));
    EXPECT_GT(std::filesystem::file_size(dir / "player.pdf"), 0u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    SetPrinterServices(nullptr);
}

TEST_F(PlayerTest, AboutBoxShowsItsLinesAndClosesOnOk)
{
    auto window = Open();
    bool seen = false;
    // Trigger does not return until the box is closed, so a 50 ms single-shot timer, queued first,
    // inspects the active modal widget. It checks the title, the bold first label, the four lines
    // and the minimum size of 352x116, then clicks Button1 to close the box.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<TAboutDialog*>(QApplication::activeModalWidget());
        // When the active modal widget is not a TAboutDialog, nothing is checked and seen stays
        // false, which fails the test.
        if (!box)
            return;
        seen = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("About"));
        EXPECT_TRUE(box->Label1->font().bold());
        QStringList texts;
        for (QLabel* label : box->findChildren<QLabel*>())
            texts << label->text();
        for (const char* line : {"Reelstage version 1.0.0",
                                 "This program is based on technology of flash ActiveX component,",
                                 "Shockwaveflash, flash is a trademark of Macromedia Inc. All other",
                                 "trademark and names are properties of their respective owners."})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(line))) << line;
        EXPECT_GE(box->width(), 352);
        EXPECT_GE(box->height(), 116);
        box->Button1->click();
    });
    Trigger(*window, "AboutReelstage1");
    EXPECT_TRUE(seen);
}

} // namespace
