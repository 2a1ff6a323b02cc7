// What Reelstage does when a movie calls getURL or fscommand: web and mail addresses go to the
// desktop after one question per movie, other schemes never; quit, fullscreen and allowscale act
// on the window and the rest are ignored.
#include "platform/flash/ShockwaveFlash.h"
#include "player/PlayerMainFrm.h"
#include "tests/player/FrameMovie.h"
#include "tests/support/SwfActions.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using frametest::WaitUntil;

// Stands in for the desktop: the addresses it was handed.
class DesktopStandIn : public QObject {
    Q_OBJECT
public:
    // The addresses handed over, as strings and in the order received; tests clear it before each
    // case.
    QStringList opened;
public slots:
    // The slot is found by the name "Open" given to setUrlHandler, so renaming it would stop URLs
    // reaching it without any compile error.
    void Open(const QUrl& url) { opened << url.toString(); }
};

namespace {

using Requests = std::vector<std::pair<std::string, std::string>>;

// A movie of one frame whose script asks for these addresses (getURL; "FSCommand:..." for
// fscommand) and stops.
void WriteRequestMovie(const std::filesystem::path& file, const Requests& requests)
{
    swftest::ActionBuilder a;
    // Each request becomes one action whose payload is the address and then the window, each
    // terminated by a NUL byte; the script runs them in list order.
    for (const auto& [url, window] : requests) {
        swftest::Bytes payload(url.begin(), url.end());
        payload.push_back(0);
        payload.insert(payload.end(), window.begin(), window.end());
        payload.push_back(0);
        a.Op(0x83, payload);
    }
    a.Op(swftest::aStop);
    swftest::SwfWriter w(6);
    w.Stage(0, 4000, 0, 3000).FrameRate(12).FrameCount(1);
    w.Tag(12, a.Finish()).ShowFrame().End();
    w.WriteFile(file, swftest::Packing::Plain);
}

class ReelstageRequests : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "Open");
    }
    void TearDown() override
    {
        // The handlers point at the fixture's `desktop`, so they are removed before that object is
        // destroyed.
        for (const char* scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Reelstage playing a movie with these requests; every question it asks is answered so.
    std::unique_ptr<TReelstage_Main> Play(const Requests& requests, QMessageBox::StandardButton answer = QMessageBox::No)
    {
        // The counter gives each call a new file name, such as m1.swf and then m2.swf, so a case
        // never overwrites a movie that an earlier window may still hold.
        const auto file = dir / ("m" + std::to_string(++movies) + ".swf");
        WriteRequestMovie(file, requests);
        auto window = std::make_unique<TReelstage_Main>(QStringList{QStringLiteral("reelstage"), QString::fromStdString(file.string())});
        QTimer answering;
        // Every 10 ms this looks for a modal message box, clicks the requested button if the box
        // has one, and counts that as a question.
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                if (QAbstractButton* button = box->button(answer)) {
                    ++asked;
                    button->click();
                }
        });
        answering.start(10);
        window->show();
        // The result of this wait is not checked; a movie that never gets ready shows up later as
        // wrong counts.
        WaitUntil([&] { return window->Flash->ReadyState() == 4; }, 3000);
        frametest::Pump(300); // the frame plays and the queued requests are answered
        // The local timer's lambda captures `answer` and `window` by reference, so the timer must
        // stop before they go out of scope.
        answering.stop();
        return window;
    }

    swftest::TempDir dir;
    DesktopStandIn desktop;
    // Play never resets this count; each test decides when to reset it.
    int asked = 0;
    int movies = 0;
};

} // namespace

TEST_F(ReelstageRequests, WebAndMailAddressesOpenAfterOneQuestionOthersNever)
{
    struct Case {
        const char* name;
        Requests requests;
        QMessageBox::StandardButton answer;
        int asked;
        QStringList opened;
    };
    const Case cases[] = {
        {"a web page, allowed", {{"http://example.org/a", "_blank"}}, QMessageBox::Yes, 1, {"http://example.org/a"}},
        {"a web page, refused", {{"https://example.org/a", ""}}, QMessageBox::No, 1, {}},
        {"two addresses, one question", {{"http://example.org/a", "_blank"}, {"mailto:a@example.org", ""}},
         QMessageBox::Yes, 1, {"http://example.org/a", "mailto:a@example.org"}},
        {"other schemes are refused unasked",
         {{"javascript:alert(1)", ""}, {"file:///etc/passwd", "_self"}, {"page.html", ""}, {"ftp://example.org/", ""}},
         QMessageBox::Yes, 0, {}},
        {"fscommand is no address", {{"FSCommand:exec", "calc"}}, QMessageBox::Yes, 0, {}},
    };
    for (const Case& c : cases) {
        asked = 0;
        desktop.opened.clear();
        // In the case with two addresses, a single Yes covers both, which shows that the question
        // is asked once per movie and not once per address.
        auto window = Play(c.requests, c.answer);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(desktop.opened, c.opened) << c.name;
        // None of these requests may close the player.
        EXPECT_TRUE(window->isVisible()) << c.name;
    }
}

TEST_F(ReelstageRequests, FSCommandsActOnTheWindow)
{
    struct Case {
        const char* name;
        Requests requests;
        bool visible, fullScreen;
        int scaleMode;
    };
    const Case cases[] = {
        {"quit closes it", {{"FSCommand:quit", ""}}, false, false, 0},
        {"fullscreen true", {{"FSCommand:fullscreen", "true"}}, true, true, 0},
        {"fullscreen false", {{"FSCommand:fullscreen", "false"}}, true, false, 0},
        {"fullscreen in capitals, then out", {{"FSCommand:FullScreen", "TRUE"}, {"FSCommand:fullscreen", "false"}}, true, false, 0},
        {"allowscale false: no scaling", {{"FSCommand:allowscale", "false"}}, true, false, 3},
        {"allowscale false, then true", {{"FSCommand:allowscale", "false"}, {"FSCommand:allowscale", "true"}}, true, false, 0},
        {"the rest are ignored", {{"FSCommand:exec", "calc"}, {"FSCommand:showmenu", "false"}, {"FSCommand:trapallkeys", "true"}},
         true, false, 0},
    };
    for (const Case& c : cases) {
        // Every question is answered No here, and `asked` is never reset in this loop, so from the
        // first case that asks onward, each later check at 211 fails as well.
        auto window = Play(c.requests);
        EXPECT_EQ(window->isVisible(), c.visible) << c.name;
        EXPECT_EQ(window->FullScreen(), c.fullScreen) << c.name;
        EXPECT_EQ(window->Flash->ScaleMode(), c.scaleMode) << c.name;
        EXPECT_EQ(asked, 0) << c.name;
    }
}

#include "test_player_urls.moc"
