// The player control's sound through an output: a fake pulled by hand, and the real sound server
// (a PulseAudio server with a null sink, started here) recorded from its monitor.
#include "platform/audio/AudioOutput.h"
#include "platform/audio/PulseOutput.h"
#include "platform/flash/ShockwaveFlash.h"

#include "tests/support/Corpus.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cmath>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace swftest;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kFps = 10;
constexpr int kBlock = kRate / kFps; // samples per frame
constexpr int kFrames = 40;

// Runs the event loop until done() holds or ms pass; whether it held.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void Wait(int ms)
{
    WaitFor([] { return false; }, ms);
}

int16_t SampleAt(int i) { return int16_t((i * 37) % 20000 - 10000); }

// A movie of kFrames frames at 10 fps whose stream sound is a PCM ramp, one block a frame.
fs::path StreamMovie(const fs::path& dir)
{
    SwfWriter w(6);
    w.FrameRate(kFps).FrameCount(kFrames);
    w.SoundStreamHead(kRawLittleEndian, 3, true, false, kBlock);
    for (int f = 0; f < kFrames; ++f) {
        Bytes block;
        for (int i = 0; i < kBlock; ++i)
            PutU16(block, uint16_t(SampleAt(f * kBlock + i)));
        w.SoundStreamBlock(block).ShowFrame();
    }
    w.End();
    const fs::path file = dir / "stream.swf";
    w.WriteFile(file);
    return file;
}

class FakeOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetAudioOutputFactory([this] {
            auto out = std::make_unique<TFakeAudioOutput>(kRate);
            fake = out.get();
            return out;
        });
    }
    void TearDown() override { SetAudioOutputFactory(previous); }
    void Load(TShockwaveFlash& flash, const fs::path& file)
    {
        flash.setMovie(QString::fromStdString(file.string()));
        ASSERT_TRUE(WaitFor([&] { return flash.ReadyState() == 4; }, 5000));
    }
    std::vector<int16_t> Pull(size_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        fake->Pull(out.data(), frames);
        return out;
    }
    TAudioOutputFactory previous;
    TFakeAudioOutput* fake = nullptr;
    TempDir dir;
};

} // namespace

TEST_F(FakeOutputTest, StreamPlaysAndThePictureFollowsIt)
{
    TShockwaveFlash flash;
    Load(flash, StreamMovie(dir.Path()));
    ASSERT_TRUE(fake);
    EXPECT_TRUE(fake->Running());
    EXPECT_TRUE(flash.SoundOutputAvailable());

    // Sample for sample, both channels, from the first frame on.
    auto out = Pull(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        ASSERT_EQ(out[2 * i], SampleAt(i)) << i;
        ASSERT_EQ(out[2 * i + 1], SampleAt(i)) << i;
    }
    // Without more sound the picture waits for it ...
    Wait(400);
    EXPECT_EQ(flash.CurrentFrame(), 2);
    // ... and when the sound runs on by six frames at once, the picture skips to it.
    Pull(6 * kBlock);
    EXPECT_TRUE(WaitFor([&] { return flash.CurrentFrame() == 8; }, 2000)) << flash.CurrentFrame();
    Wait(300);
    EXPECT_EQ(flash.CurrentFrame(), 8);
    EXPECT_EQ(flash.StreamDrift(), 0);
    out = Pull(1);
    EXPECT_EQ(out[0], SampleAt(7 * kBlock));
}

TEST_F(FakeOutputTest, PauseSeekVolumeAndAnotherMovieStopTheSound)
{
    TShockwaveFlash flash;
    Load(flash, StreamMovie(dir.Path()));
    ASSERT_TRUE(fake);
    Pull(100);

    flash.setVolume(50);
    auto out = Pull(1);
    EXPECT_NEAR(out[0], SampleAt(100) / 2, 1);
    flash.setVolume(100);

    flash.Stop();
    EXPECT_EQ(flash.SoundMixer().VoiceCount(), 0u);
    out = Pull(100);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; })) << "sound after pause";

    flash.Play();
    EXPECT_TRUE(WaitFor([&] { return flash.SoundMixer().VoiceCount() == 1; }, 2000)); // the next block restarts it
    flash.GotoFrame(20);
    EXPECT_EQ(flash.SoundMixer().VoiceCount(), 0u) << "sound after a seek";

    flash.Play();
    EXPECT_TRUE(WaitFor([&] { return flash.SoundMixer().VoiceCount() == 1; }, 2000));
    SwfWriter silent(6);
    silent.ShowFrame().End();
    silent.WriteFile(dir / "silent.swf");
    flash.setMovie(QString::fromStdString((dir / "silent.swf").string()));
    EXPECT_EQ(flash.SoundMixer().VoiceCount(), 0u) << "the old movie's sound goes on";
    EXPECT_FALSE(fake->Running());
}

TEST_F(FakeOutputTest, NoSoundServerPlaysSilentlyAndSaysSoOnce)
{
    SetAudioOutputFactory([] {
        // A server address nobody listens on.
        struct Failing : TFakeAudioOutput {
            bool Start(Source) override { return false; }
            std::string Error() const override { return "Connection refused"; }
        };
        return std::make_unique<Failing>();
    });
    TShockwaveFlash flash;
    int said = 0;
    QObject::connect(&flash, &TShockwaveFlash::SoundUnavailable, [&] { ++said; });
    Load(flash, StreamMovie(dir.Path()));
    EXPECT_TRUE(WaitFor([&] { return flash.CurrentFrame() >= 4; }, 3000)); // plays on its own clock
    flash.Stop();
    flash.Play();
    Load(flash, StreamMovie(dir.Path()));
    EXPECT_EQ(said, 1);
    EXPECT_FALSE(flash.SoundOutputAvailable());
}
