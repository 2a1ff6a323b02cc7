// Reelstage without a sound server: the movie plays silently and the window says so once.
#include "platform/audio/AudioOutput.h"
#include "platform/flash/ShockwaveFlash.h"
#include "player/PlayerMainFrm.h"
#include "tests/player/FrameMovie.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QStatusBar>

#include <gtest/gtest.h>

using frametest::WaitUntil;

TEST(PlayerSound, NoSoundServerIsSaidOnceInTheStatusBar)
{
    swftest::TempDir dir;
    // Ten frames of a PCM stream sound.
    swftest::SwfWriter w(6);
    w.FrameRate(20).FrameCount(10);
    w.SoundStreamHead(swftest::kRawLittleEndian, 3, true, false, 100);
    for (int f = 0; f < 10; ++f)
        w.SoundStreamBlock(swftest::Bytes(200, 0x10)).ShowFrame();
    w.End();
    const auto movie = dir / "sound.swf";
    w.WriteFile(movie);

    // Each audio output this factory makes refuses to start and reports a fixed error text, which
    // the status bar must repeat.
    auto previous = SetAudioOutputFactory([] {
        struct Failing : TFakeAudioOutput {
            bool Start(Source) override { return false; }
            std::string Error() const override { return "Connection refused"; }
        };
        return std::make_unique<Failing>();
    });
    {
        TReelstage_Main window(QStringList{QStringLiteral("reelstage"), QString::fromStdString(movie.string())});
        window.show();
        auto* flash = window.findChild<TShockwaveFlash*>(QStringLiteral("Flash"));
        ASSERT_NE(flash, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return flash->ReadyState() == 4; }, 5000));
        auto* bar = window.findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
        ASSERT_NE(bar, nullptr) << "no status bar for the message";
        EXPECT_TRUE(bar->isVisible());
        // The streamed output prints the actual message when the check fails.
        EXPECT_TRUE(bar->currentMessage().contains(QStringLiteral("No sound server"))) << bar->currentMessage().toStdString();
        EXPECT_TRUE(bar->currentMessage().contains(QStringLiteral("Connection refused")));
        // The movie plays on by itself; a second movie says nothing more.
        EXPECT_TRUE(WaitUntil([&] { return flash->CurrentFrame() >= 3; }, 3000));
        // Clearing the message must hide the bar again, so the bar is visible only while it has
        // something to say.
        bar->clearMessage();
        EXPECT_FALSE(bar->isVisible());
        // Reloading the same movie makes the output fail to start again; the checks below expect
        // no second message in this window.
        flash->setMovie(QString::fromStdString(movie.string()));
        ASSERT_TRUE(WaitUntil([&] { return flash->ReadyState() == 4; }, 5000));
        // This gives a late message time to arrive before the absence of one is checked.
        frametest::Pump(100);
        EXPECT_TRUE(bar->currentMessage().isEmpty());
        EXPECT_FALSE(bar->isVisible());
    }
    SetAudioOutputFactory(previous);
}
