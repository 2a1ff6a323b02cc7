// The player control's sound through an output: a fake pulled by hand, and the real sound server
// (a PulseAudio server with a null sink, started here) recorded from its monitor.
#include "platform/audio/AudioOutput.h"
#include "platform/audio/OutputMixer.h"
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
#include <optional>
#include <iostream>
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
    // The Volume menu's level and mute act on every control's output.
    SetOutputLevel({TAudioMixer::MaxLevel / 4, TAudioMixer::MaxLevel, false});
    out = Pull(1);
    EXPECT_NEAR(out[0], SampleAt(101) / 4, 1);
    EXPECT_EQ(out[1], SampleAt(101));
    SetOutputLevel({TAudioMixer::MaxLevel, TAudioMixer::MaxLevel, true});
    out = Pull(1);
    EXPECT_EQ(out[0], 0);
    SetOutputLevel({});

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

namespace {

std::vector<int16_t> ReadS16(const fs::path& file)
{
    Bytes b = ReadFileBytes(file);
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

// Left channel of interleaved stereo.
std::vector<float> Left(const std::vector<int16_t>& s)
{
    std::vector<float> l;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        l.push_back(s[i]);
    return l;
}

size_t FirstSound(const std::vector<float>& s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > 300)
            return i;
    return s.size();
}

// The best normalised cross-correlation of a window of ref against rec, near where each starts,
// and where in rec the reference's first sample falls at that best match.
struct Match {
    double correlation = 0;
    long refStartInRec = 0;
};
Match BestCorrelation(const std::vector<float>& rec, const std::vector<float>& ref, size_t window)
{
    const size_t r0 = FirstSound(ref), c0 = FirstSound(rec);
    Match best;
    if (r0 + window > ref.size() || c0 >= rec.size())
        return best;
    for (long shift = -4410; shift <= 4410; ++shift) {
        const long start = long(c0) + shift;
        if (start < 0 || size_t(start) + window > rec.size())
            continue;
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < window; ++i) {
            const double a = rec[size_t(start) + i], b = ref[r0 + i];
            ab += a * b;
            aa += a * a;
            bb += b * b;
        }
        if (aa > 0 && bb > 0 && ab / std::sqrt(aa * bb) > best.correlation) {
            best.correlation = ab / std::sqrt(aa * bb);
            best.refStartInRec = start - long(r0);
        }
    }
    return best;
}

// A movie whose stream sound is stereo pink noise in ADPCM as ffmpeg encodes it, one FLV audio
// tag a block: 4096 samples at 22,050 Hz, so about 5.38 frames a second.
std::optional<fs::path> AdpcmMovie(const fs::path& dir)
{
    const fs::path flv = dir / "tone.flv";
    // Noise, not a tone: a tone matches itself a period later, which would hide where it starts.
    if (!RunCommand("ffmpeg -v error -y -f lavfi -i anoisesrc=d=4:c=pink:r=22050:a=0.3:seed=7 -ac 2 "
                    "-c:a adpcm_swf " + ShellQuote(flv.string()) + " 2>&1"))
        return std::nullopt;
    const Bytes f = ReadFileBytes(flv);
    SwfWriter w(6);
    w.FrameRate(5, 98);
    w.SoundStreamHead(kAdpcm, 2, true, true, 4096);
    size_t pos = 9 + 4, blocks = 0;
    while (pos + 11 <= f.size()) {
        const size_t size = size_t(f[pos + 1]) << 16 | size_t(f[pos + 2]) << 8 | f[pos + 3];
        if (f[pos] == 8 && size > 1 && pos + 11 + size <= f.size()) {
            w.SoundStreamBlock(Bytes(f.begin() + long(pos) + 12, f.begin() + long(pos + 11 + size)));
            w.ShowFrame();
            ++blocks;
        }
        pos += 11 + size + 4;
    }
    w.FrameCount(uint16_t(blocks)).End();
    const fs::path file = dir / "adpcm.swf";
    w.WriteFile(file);
    return file;
}

// A PulseAudio server of our own with a null sink named "test", for as long as the object lives.
class SoundServer {
public:
    explicit SoundServer(const fs::path& dir) : FDir(dir)
    {
        if (!HaveProgram("pulseaudio") || !HaveProgram("parec"))
            return;
        const std::string socket = (dir / "native").string();
        // The pid file goes into dir by its full path: the background job's cd is its own.
        RunCommand("(cd " + ShellQuote(dir.string()) + " && HOME=" + ShellQuote(dir.string()) +
                   " PULSE_RUNTIME_PATH=" + ShellQuote(dir.string()) +
                   " exec setsid pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no"
                   " --load='module-null-sink sink_name=test'"
                   " --load='module-native-protocol-unix socket=" + socket + " auth-anonymous=1'"
                   " > pulse.log 2>&1) & echo $! > " + ShellQuote((dir / "pulse.pid").string()));
        FServer = "unix:" + socket;
        for (int i = 0; i < 50 && !FReady; ++i) {
            FReady = RunCommand("PULSE_SERVER=" + FServer + " pactl info >/dev/null 2>&1").has_value();
            if (!FReady)
                usleep(100000);
        }
    }
    ~SoundServer()
    {
        Signal("pulse.pid", SIGCONT);
        Kill("parec.pid");
        Kill("pulse.pid");
    }
    bool Ready() const { return FReady; }
    const std::string& Server() const { return FServer; }
    // Starts recording the null sink; true once a steady 100 ms has arrived. The null sink renders
    // in blocks of the latency its clients ask for, and until parec's request takes effect that is
    // two seconds: the first samples can come that late, so playing before them loses the start,
    // and the first ones come in a burst, which would misplace the first frame in the recording.
    bool Record(const fs::path& file)
    {
        RunCommand("(cd " + ShellQuote(FDir.string()) + " && exec setsid parec --server=" + FServer +
                   " --device=test.monitor --format=s16le --rate=44100 --channels=2 --raw --latency-msec=10 " +
                   ShellQuote(file.string()) + " > parec.log 2>&1) & echo $! > " +
                   ShellQuote((FDir / "parec.pid").string()));
        for (int i = 0; i < 400; ++i) {
            std::error_code ec;
            if (fs::exists(file, ec) && fs::file_size(file, ec) > 0) {
                const auto first = fs::file_size(file, ec);
                usleep(100000);
                return fs::file_size(file, ec) > first;
            }
            usleep(10000);
        }
        return false;
    }
    // Pauses or resumes the server, as a stalled one would be.
    void Stall(bool stalled) { Signal("pulse.pid", stalled ? SIGSTOP : SIGCONT); }
    void StopRecording() { Kill("parec.pid"); }

private:
    // Running, not just a zombie nobody reaped.
    static bool Alive(pid_t pid)
    {
        const auto stat = RunCommand("cat /proc/" + std::to_string(pid) + "/stat 2>/dev/null");
        const size_t paren = stat ? stat->rfind(") ") : std::string::npos;
        return paren != std::string::npos && paren + 2 < stat->size() && (*stat)[paren + 2] != 'Z';
    }
    void Signal(const char* pidFile, int sig)
    {
        const auto text = RunCommand("cat " + ShellQuote((FDir / pidFile).string()) + " 2>/dev/null");
        if (text && !text->empty() && std::atol(text->c_str()) > 1)
            kill(pid_t(std::atol(text->c_str())), sig);
    }
    void Kill(const char* pidFile)
    {
        const auto text = RunCommand("cat " + ShellQuote((FDir / pidFile).string()) + " 2>/dev/null");
        if (text && !text->empty()) {
            const pid_t pid = pid_t(std::atol(text->c_str()));
            if (pid > 1) {
                kill(pid, SIGTERM);
                // Gone before the next recording starts (its file is read at once).
                for (int i = 0; i < 100 && Alive(pid); ++i)
                    usleep(10000);
            }
            fs::remove(FDir / pidFile);
        }
    }
    fs::path FDir;
    std::string FServer;
    bool FReady = false;
};

} // namespace

TEST(SoundServerOutput, PlayedMovieSoundMatchesTheReferenceDecode)
{
    const auto corpus = CorpusDir();
    if (!corpus || !HaveProgram("ffmpeg"))
        GTEST_SKIP() << "needs the corpus and ffmpeg";
    TempDir dir;
    SoundServer server(dir.Path());
    if (!server.Ready())
        GTEST_SKIP() << "no PulseAudio server could be started here (pulseaudio, parec)";
    qputenv("PULSE_SERVER", QByteArray::fromStdString(server.Server()));
    // With a sound server and no mixer device, the Volume menu has a line to act on.
    TOutputMixer volume;
    TMixerLine line;
    EXPECT_EQ(volume.MixerCount(), 1);
    EXPECT_TRUE(volume.GetVolume(0, line));
    EXPECT_FALSE(line.VolumeDisabled);

    TempDir made;
    const auto adpcm = AdpcmMovie(made.Path());
    ASSERT_TRUE(adpcm);
    // The corpus's MP3 stream, and PCM and ADPCM streams written here.
    // Each movie with what ffmpeg decodes for reference: the movie itself, or the ADPCM's FLV.
    const std::pair<fs::path, fs::path> movies[] = {
        {*corpus / "ffmpeg/testsrc_mjpeg_mp3.swf", *corpus / "ffmpeg/testsrc_mjpeg_mp3.swf"},
        {StreamMovie(made.Path()), made / "stream.swf"},
        {*adpcm, made / "tone.flv"}};
    int n = 0;
    for (const auto& [movie, source] : movies) {
        SCOPED_TRACE(movie.string());
        const fs::path rec = dir / ("rec" + std::to_string(++n) + ".raw"), ref = dir / "ref.raw";
        ASSERT_TRUE(RunCommand("ffmpeg -v error -y -i " + ShellQuote(source.string()) +
                               " -f s16le -ac 2 -ar 44100 " + ShellQuote(ref.string()) + " 2>&1"));
        ASSERT_TRUE(server.Record(rec)) << "the recording never started";
        TShockwaveFlash flash;
        flash.setMovie(QString::fromStdString(movie.string()));
        ASSERT_TRUE(WaitFor([&] { return flash.ReadyState() == 4; }, 5000));
        // The first frame is shown now: where the recording is at this moment.
        std::error_code ec;
        const long firstFrameAt = long(fs::file_size(rec, ec) / 4);
        Wait(1500);
        EXPECT_TRUE(flash.SoundOutputAvailable());
        flash.Stop();
        Wait(300);
        server.StopRecording();
        const auto recorded = Left(ReadS16(rec));
        const auto expected = Left(ReadS16(ref));
        ASSERT_GT(recorded.size(), 44100u) << "the recording is short";
        const Match m = BestCorrelation(recorded, expected, 8820);
        std::cout << movie.filename() << ": recorded " << recorded.size() << " frames, first frame at " << firstFrameAt
                  << ", sound from " << m.refStartInRec << ", correlation " << m.correlation << "\n";
        EXPECT_GT(m.correlation, 0.9);
        // The sound starts with the first frame: within 100 ms (and not before it, beyond the
        // recording's own 10 ms).
        EXPECT_LE(m.refStartInRec - firstFrameAt, kRate / 10);
        EXPECT_GE(m.refStartInRec - firstFrameAt, -kRate / 100);
    }

    // A server that stops answering: stopping the sound still returns at once.
    {
        TShockwaveFlash flash;
        flash.setMovie(QString::fromStdString(StreamMovie(made.Path()).string()));
        ASSERT_TRUE(WaitFor([&] { return flash.ReadyState() == 4; }, 5000));
        Wait(200);
        server.Stall(true);
        Wait(300);
        QElapsedTimer t;
        t.start();
        flash.Stop();
        EXPECT_LT(t.elapsed(), 2 * TPulseOutput::StopWaitMs) << "stopping hung on the stalled server";
        server.Stall(false);
    }
    qunsetenv("PULSE_SERVER");
}

TEST_F(FakeOutputTest, ControlsWithoutSoundPlayNothing)
{
    // A capture's or a print's hidden copy of the preview plays the movie without its sound.
    TShockwaveFlash flash;
    flash.setSound(false);
    Load(flash, StreamMovie(dir.Path()));
    EXPECT_TRUE(WaitFor([&] { return flash.CurrentFrame() >= 3; }, 3000));
    EXPECT_EQ(flash.SoundMixer().VoiceCount(), 0u);
    EXPECT_TRUE(fake == nullptr || !fake->Running());
}
