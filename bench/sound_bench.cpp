// Sound: decoding the corpus movies' sounds (time, samples, problems), the mixer's speed with many
// voices, and with --drift SECONDS a stream-sound movie of that length played in the player control
// against an output pulled in real time, reporting how far the picture is from its sound.
#include "engine/audio/MovieSound.h"
#include "platform/audio/AudioOutput.h"
#include "platform/flash/ShockwaveFlash.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Only the decoding is timed: the clock starts after LoadMovie, so reading and parsing the file
// are not counted. Durations are frames divided by rate, and a throw from either loading or
// decoding prints "not decoded" and goes on to the next movie.
void DecodeCorpus()
{
    const fs::path corpus = MOVISCOPE_CORPUS_DIR;
    const char* movies[] = {"ffmpeg/testsrc_mjpeg_mp3.swf", "ffmpeg/testsrc_flv_mp3.swf",
                            "ffmpeg/testsrc_flv_mp3_22050_mono.swf", "ffmpeg/sine_mp3_audio_only.swf",
                            "ruffle-misc/avm1/sound/test.swf", "ruffle-misc/audio/g711_event_alaw/test.swf",
                            "malformed/streamblock_short.swf", "malformed/definesound_short.swf"};
    for (const char* name : movies) {
        // Movies absent from the corpus are skipped without a line, so the table lists only what
        // is present.
        if (!fs::exists(corpus / name))
            continue;
        try {
            auto movie = swf::LoadMovie(corpus / name);
            const auto t0 = Clock::now();
            auto bank = audio::DecodeMovieSounds(*movie);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::printf("%-45s %6.2f ms  events %zu", name, ms, bank->sounds.size());
            for (const auto& [id, pcm] : bank->sounds)
                std::printf(" [#%u %d Hz x%d %.2f s]", id, pcm->rate, pcm->channels, double(pcm->Frames()) / pcm->rate);
            for (const auto& [tl, track] : bank->streams)
                std::printf("  stream %d Hz x%d %.2f s", track.pcm->rate, track.pcm->channels,
                            double(track.pcm->Frames()) / track.pcm->rate);
            for (const auto& p : bank->problems)
                std::printf("  problem: %s", p.c_str());
            std::printf("\n");
        } catch (const std::exception& e) {
            std::printf("%-45s not decoded: %s\n", name, e.what());
        }
    }
}

// All 32 voices share one sine buffer. Output is mixed in chunks of 441 frames, which is 10 ms at
// 44100 Hz, so 1000 chunks make 10 s. The ratio 10 / s is the speed against real time: 50 ms of
// mixing prints 200x.
void MixSpeed()
{
    audio::Mixer mixer(44100);
    auto pcm = std::make_shared<audio::Pcm>();
    pcm->rate = 22050;
    pcm->channels = 2;
    // 22050 frames times 2 interleaved channels times 10 s gives 441,000 samples.
    pcm->samples.resize(22050 * 2 * 10);
    for (size_t i = 0; i < pcm->samples.size(); ++i)
        pcm->samples[i] = int16_t(std::sin(i * 0.01) * 8000);
    audio::SoundInfo info;
    info.envelope = {{0, 32768, 0}, {400000, 0, 32768}};
    for (int v = 0; v < 32; ++v)
        mixer.StartEvent(reinterpret_cast<void*>(intptr_t(v + 1)), pcm, info);
    // Two int16 values per output frame, for stereo.
    std::vector<int16_t> out(441 * 2);
    const auto t0 = Clock::now();
    const int chunks = 1000; // 10 s of output
    for (int i = 0; i < chunks; ++i)
        mixer.Mix(out.data(), 441);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("mixer: 32 voices (22050 Hz stereo, envelope) into 10 s at 44100 Hz in %.1f ms (%.0fx real time)\n",
                s * 1000, 10.0 / s);
}

// Builds a stream-sound movie of seconds × 12 frames and plays it through the player control. A 10
// ms timer stands in for a sound card, pulling samples as real time demands them. On each tick it
// compares the frame the pulled sound has reached with the frame the picture shows.
int Drift(int argc, char** argv, int seconds)
{
    QApplication app(argc, argv);
    constexpr int kRate = 22050, kFps = 12;
    const int frames = seconds * kFps;
    swftest::SwfWriter w(6);
    w.FrameRate(kFps).FrameCount(uint16_t(frames));
    w.SoundStreamHead(swftest::kRawLittleEndian, 2, true, false, kRate / kFps);
    // kRate is not a multiple of kFps: blocks of 1837 and 1838 samples keep the total exact.
    int64_t written = 0;
    for (int f = 0; f < frames; ++f) {
        // Cumulative sample count at the end of frame f. For f = 0 it is 22050 / 12 = 1837; for f
        // = 1 it is 44100 / 12 = 3675, so the second block gets 1838 samples.
        const int64_t upTo = int64_t(f + 1) * kRate / kFps;
        swftest::Bytes block;
        for (; written < upTo; ++written)
            swftest::PutU16(block, uint16_t(int16_t(std::sin(written * 0.05) * 5000)));
        w.SoundStreamBlock(block).ShowFrame();
    }
    w.End();
    swftest::TempDir dir;
    w.WriteFile(dir / "long.swf");

    // The factory runs when the player creates its output. Because fake is captured by reference,
    // the device timer sees it once it is set, and it does nothing until then.
    TFakeAudioOutput* fake = nullptr;
    SetAudioOutputFactory([&] {
        auto o = std::make_unique<TFakeAudioOutput>(44100);
        fake = o.get();
        return o;
    });
    TShockwaveFlash flash;
    flash.setLoop(false);
    flash.setMovie(QString::fromStdString((dir / "long.swf").string()));
    QElapsedTimer clock;
    int64_t pulled = 0;
    double worst = 0;
    std::vector<int16_t> buffer;
    QTimer device; // a sound card: pulls what real time asks for, every 10 ms
    QObject::connect(&device, &QTimer::timeout, [&] {
        if (!fake || !fake->Running())
            return;
        if (!clock.isValid()) {
            clock.start();
            // The movie's own length from its first sound on (loading a long movie takes a while
            // on a busy machine, which the limit must not count).
            QTimer::singleShot((seconds + 3) * 1000, &app, &QApplication::quit);
        }
        // Samples that real time asks for since the first running tick. For example, 250 ms
        // elapsed gives 250 × 44100 / 1000 = 11025.
        const int64_t due = clock.elapsed() * 44100 / 1000;
        if (due > pulled) {
            buffer.resize(size_t(due - pulled) * 2);
            fake->Pull(buffer.data(), size_t(due - pulled));
            pulled = due;
        }
        // Seconds of sound pulled, times 12 fps, plus 1. For example, 22050 pulled samples is 0.5
        // s, which gives 6 + 1 = 7.
        const double heard = double(pulled) / 44100 * kFps + 1; // the frame being heard
        // Gaps are only recorded while the picture is before the last frame, so the wait after the
        // end is not counted.
        if (flash.CurrentFrame() < frames)
            worst = std::max(worst, std::abs(heard - flash.CurrentFrame()));
    });
    device.start(10);
    // If the output never starts running, this quits the run anyway.
    QTimer::singleShot((2 * seconds + 120) * 1000, &app, &QApplication::quit); // never started: give up
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        // Ends the run once the movie reports ready state 4 and has reached its last frame. The
        // check runs every 5 ms.
        if (flash.ReadyState() == 4 && flash.CurrentFrame() >= frames)
            app.quit();
    });
    check.start(5);
    app.exec();
    const double heard = double(pulled) / 44100 * kFps + 1;
    std::printf("drift: %d s stream at %d fps: picture at frame %d of %d when the sound was at frame %.2f "
                "(%.2f frames apart); worst while playing %.2f frames; sound played %.2f s in %.2f s\n",
                seconds, kFps, flash.CurrentFrame(), frames, heard, heard - flash.CurrentFrame(), worst,
                double(pulled) / 44100, clock.elapsed() / 1000.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --drift takes its length from the next argument. A missing number or a value below 1 becomes
    // 1 second.
    if (argc >= 3 && std::strcmp(argv[1], "--drift") == 0)
        return Drift(argc, argv, std::max(1, std::atoi(argv[2])));
    DecodeCorpus();
    MixSpeed();
    return 0;
}
