// Sound decoding, the mixer and a movie's sound tags, against a mixer read frame by frame.
#include "engine/audio/Mixer.h"
#include "engine/audio/MovieSound.h"
#include "engine/audio/SoundDecode.h"
#include "engine/display/Player.h"

#include "tests/support/Corpus.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

using namespace swftest;
namespace fs = std::filesystem;

namespace {

// A ramp that differs in every sample, so an offset or a lost channel shows.
std::vector<int16_t> Ramp(size_t frames, int channels)
{
    // Frames are interleaved channel by channel, and each value is (i * 97 + c * 5000) % 30000 -
    // 15000, so it stays within -15000..14999; frame 0 gives -15000 on channel 0 and -10000 on
    // channel 1, and frame 1 gives -14903 on channel 0.
    std::vector<int16_t> s;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(int16_t((int(i) * 97 + c * 5000) % 30000 - 15000));
    return s;
}

// Wraps a ramp in a shared Pcm the mixer can be handed; the default of mono at 44100 Hz matches
// Mixer(44100), so output at that rate needs no resampling.
std::shared_ptr<audio::Pcm> RampPcm(size_t frames, int channels = 1, int rate = 44100)
{
    auto p = std::make_shared<audio::Pcm>();
    p->rate = rate;
    p->channels = channels;
    p->samples = Ramp(frames, channels);
    return p;
}

// The mixer writes interleaved stereo, two values per frame, so the buffer holds frames * 2 values
// and tests read left at 2 * i and right at 2 * i + 1; the vector starts at zero.
std::vector<int16_t> MixFrames(audio::Mixer& m, size_t frames)
{
    std::vector<int16_t> out(frames * 2);
    m.Mix(out.data(), frames);
    return out;
}

// Normalised correlation over the shorter length gives 1 when one signal is a positive multiple of
// the other, whatever the scale: {1, 2} against {2, 4} gives 10 / sqrt(5 * 20) = 1. An all-zero
// input gives 0, so silence can never pass a threshold.
double Correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Reinterprets the file's bytes as 16-bit samples in host byte order, which matches the s16le
// files ffmpeg writes when the host is little-endian; an odd last byte is dropped by the division.
std::vector<int16_t> ReadS16(const fs::path& file)
{
    Bytes b = ReadFileBytes(file);
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

} // namespace

// Each case writes a sound body: one byte packing format << 4, rate code << 2, 2 for 16-bit and 1
// for stereo, then the frame count as U32, then the samples. Rate code 3 with 16-bit stereo adds
// 12 + 2 + 1 = 15 to the format nibble. Eight-bit samples are stored unsigned around 128, so the
// expected ramp becomes what survives: -15000 >> 8 is -59, stored as 69, and read back as (69 -
// 128) << 8 = -15104.
TEST(AudioDecode, UncompressedFormatsGiveTheirSamples)
{
    struct Case { uint8_t format; int rateCode; bool is16; bool stereo; };
    const Case cases[] = {{kRawNative, 0, false, false}, {kRawNative, 1, true, true},
                          {kRawLittleEndian, 2, true, false}, {kRawLittleEndian, 3, false, true},
                          {kRawLittleEndian, 3, true, true}, {kRawNative, 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.rateCode) + (c.is16 ? "/16" : "/8") +
                     (c.stereo ? "/stereo" : "/mono"));
        const int channels = c.stereo ? 2 : 1;
        const size_t frames = 300;
        std::vector<int16_t> expected = Ramp(frames, channels);
        Bytes body{uint8_t(c.format << 4 | c.rateCode << 2 | (c.is16 ? 2 : 0) | (c.stereo ? 1 : 0))};
        PutU32(body, uint32_t(frames));
        for (int16_t& v : expected) {
            if (c.is16) {
                PutU16(body, uint16_t(v));
            } else {
                const uint8_t u = uint8_t((v >> 8) + 128);
                body.push_back(u);
                v = int16_t((int(u) - 128) << 8); // what eight bits keep of it
            }
        }
        audio::Pcm pcm;
        std::string why;
        ASSERT_TRUE(audio::DecodeDefineSound(body.data(), body.size(), pcm, &why)) << why;
        // The rate is checked against the same code's mapping, so the mapping table itself is not
        // under test here.
        EXPECT_EQ(pcm.rate, SoundRateHz(c.rateCode));
        EXPECT_EQ(pcm.channels, channels);
        EXPECT_EQ(pcm.samples, expected);
    }
}

// Each of the three inputs must make the decoder return false and fill in a reason.
TEST(AudioDecode, DamagedAndUnknownSoundsFailWithAReason)
{
    // 0x3E is format 3, rate code 3, 16-bit, mono, but three bytes cannot hold the header byte and
    // the four-byte count.
    const Bytes shortHeader{0x3E, 1, 0};
    // Format 6 with a well-formed header and count; the decoder must refuse it rather than return
    // samples.
    const Bytes nelly{uint8_t(6 << 4 | 0x0E), 10, 0, 0, 0, 1, 2, 3, 4};
    // Format 2 with a count of 10, followed by bytes that the decoder must not turn into samples.
    const Bytes mp3Garbage{uint8_t(2 << 4 | 0x0E), 10, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x12, 0x34, 0x56};
    for (const Bytes* b : {&shortHeader, &nelly, &mp3Garbage}) {
        audio::Pcm pcm;
        std::string why;
        EXPECT_FALSE(audio::DecodeDefineSound(b->data(), b->size(), pcm, &why));
        EXPECT_FALSE(why.empty());
    }
}

// ffmpeg makes one second of a 440 Hz tone, mono at 22050 Hz, as MP3 without Xing or ID3 headers
// so the file holds only audio frames, then decodes that file to raw s16le as the reference.
TEST(AudioDecode, Mp3MatchesTheReferenceDecoder)
{
    if (!HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const fs::path mp3 = dir / "sine.mp3", ref = dir / "ref.raw";
    ASSERT_TRUE(RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050 -t 1 -ac 1 "
                           "-c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0 -f mp3 " +
                           ShellQuote(mp3.string()) + " 2>&1"));
    ASSERT_TRUE(RunCommand("ffmpeg -v error -y -i " + ShellQuote(mp3.string()) + " -f s16le " +
                           ShellQuote(ref.string()) + " 2>&1"));
    const Bytes data = ReadFileBytes(mp3);
    // Format 2, rate code 2, 16-bit, mono, as a sound header would describe this file.
    const auto format = swffile::TSoundFormat::FromByte(uint8_t(2 << 4 | 2 << 2 | 2));
    audio::Pcm pcm;
    std::string why;
    ASSERT_TRUE(audio::DecodeSamples(format, data.data(), data.size(), 0, pcm, &why)) << why;
    EXPECT_EQ(pcm.rate, 22050);
    EXPECT_EQ(pcm.channels, 1);
    const auto expected = ReadS16(ref);
    // The two decoders may add or drop a little at the start and end, so lengths may differ by up
    // to 2 * 1152 = 2304 frames; the waveform itself must still correlate above 0.99.
    EXPECT_NEAR(double(pcm.Frames()), double(expected.size()), 1152 * 2);
    EXPECT_GT(Correlation(pcm.samples, expected), 0.99);

    // Fed in uneven pieces, as stream blocks cut it, the result is the same.
    audio::Mp3Decoder feed;
    audio::Pcm pieces;
    // Each call gets 333 bytes and the last gets what is left, so 10000 bytes would give 30 full
    // pieces and a 10-byte tail. Frames split across calls must be carried over to give exactly
    // the samples of the one-shot decode.
    for (size_t at = 0; at < data.size(); at += 333)
        ASSERT_TRUE(feed.Feed(data.data() + at, std::min<size_t>(333, data.size() - at), pieces));
    EXPECT_EQ(pieces.samples, pcm.samples);
}

// Output frames past the end of expectedSource must be silent, so 3500 frames cover three loops of
// 1000 and then 500 frames of silence; a mono source appears equally in both channels.
TEST(AudioMixer, SoundInfoShapesWhatIsHeard)
{
    // Output at the source rate, full levels: samples pass unchanged, so positions are exact.
    const size_t n = 1000;
    auto pcm = RampPcm(n);
    const auto src = pcm->samples;
    struct Case {
        const char* name;
        audio::SoundInfo info;
        std::vector<int> expectedSource; // source frame per output frame, -1 silence
    };
    // Half-open: range(100, 400) is the 300 frames from 100 to 399.
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i)
            v.push_back(i);
        return v;
    };
    auto cat = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", {}, range(0, 1000)});
    audio::SoundInfo loops;
    loops.loops = 3;
    cases.push_back({"three loops", loops, cat(cat(range(0, 1000), range(0, 1000)), range(0, 1000))});
    audio::SoundInfo inOut;
    inOut.inPoint = 100;
    inOut.outPoint = 400;
    // In and out points count source frames, so playback starts at frame 100 and stops before
    // frame 400.
    cases.push_back({"in and out points", inOut, range(100, 400)});
    audio::SoundInfo inOutLoops = inOut;
    inOutLoops.loops = 2;
    cases.push_back({"in, out and loops", inOutLoops, cat(range(100, 400), range(100, 400))});
    audio::SoundInfo past;
    past.outPoint = 5000; // beyond the end: the end
    cases.push_back({"out point past the end", past, range(0, 1000)});
    audio::SoundInfo empty;
    empty.inPoint = 500;
    empty.outPoint = 500;
    // Equal points leave nothing to play, so every output frame must be zero.
    cases.push_back({"in equals out", empty, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio::Mixer m(44100);
        // The first argument is the key that KeyPlaying and noMultiple compare, as the sync test
        // shows; the second carries the samples.
        m.StartEvent(pcm.get(), pcm, c.info);
        const auto out = MixFrames(m, 3500);
        for (size_t i = 0; i < 3500; ++i) {
            // ASSERT stops at the first wrong frame, so one offset reports once instead of
            // thousands of times.
            const int want = i < c.expectedSource.size() ? src[size_t(c.expectedSource[i])] : 0;
            ASSERT_EQ(out[2 * i], want) << "frame " << i;
            ASSERT_EQ(out[2 * i + 1], want) << "frame " << i;
        }
        EXPECT_EQ(m.VoiceCount(), 0u) << "a sound that played out stays";
    }
}

// Envelope points are (position, left level, right level), and 32768 is the level that leaves a
// sample unchanged. At frame 250 the left level is halfway from 32768 to 0, giving 16384 * 0.5 =
// 8192. The right level stays 0 through point 500 and is full from 501. The slack of 40 allows for
// rounding in the interpolation.
TEST(AudioMixer, EnvelopeScalesEachChannel)
{
    auto pcm = std::make_shared<audio::Pcm>();
    pcm->rate = 44100;
    pcm->samples.assign(1000, 16384);
    audio::SoundInfo info;
    // Left fades out over the first 500 samples; right stays silent, then jumps to full.
    info.envelope = {{0, 32768, 0}, {500, 0, 0}, {501, 0, 32768}};
    audio::Mixer m;
    m.StartEvent(pcm.get(), pcm, info);
    const auto out = MixFrames(m, 1000);
    struct Probe { size_t frame; int left; int right; };
    for (const Probe& p : {Probe{0, 16384, 0}, Probe{250, 8192, 0}, Probe{500, 0, 0}, Probe{700, 0, 16384}}) {
        SCOPED_TRACE(p.frame);
        EXPECT_NEAR(out[2 * p.frame], p.left, 40);
        EXPECT_NEAR(out[2 * p.frame + 1], p.right, 40);
    }
}

TEST(AudioMixer, SyncStopAndNoMultiple)
{
    auto a = RampPcm(500), b = RampPcm(500);
    audio::Mixer m;
    audio::SoundInfo plain, noMultiple, stop;
    noMultiple.noMultiple = true;
    stop.syncStop = true;
    // StartEvent returns a voice id, or 0 when nothing was started.
    EXPECT_NE(m.StartEvent(a.get(), a, plain), 0);
    EXPECT_NE(m.StartEvent(a.get(), a, plain), 0);     // the same sound twice: both play
    EXPECT_EQ(m.StartEvent(a.get(), a, noMultiple), 0); // not a third while one plays
    EXPECT_NE(m.StartEvent(b.get(), b, noMultiple), 0); // another sound is not held back
    // Two voices of a and one of b.
    EXPECT_EQ(m.VoiceCount(), 3u);
    m.StartEvent(a.get(), a, stop);                     // stops a, and only a
    EXPECT_FALSE(m.KeyPlaying(a.get()));
    EXPECT_TRUE(m.KeyPlaying(b.get()));
    const auto out = MixFrames(m, 10);
    // Both voices of a were stopped, so only b's first sample, -15000, reaches the output.
    EXPECT_EQ(out[0], b->samples[0]);
}

// Each 11025 Hz frame spans 44100 / 11025 = 4 output frames, so 1000 source frames end at output
// frame 4000. The right channel's -10000 is scaled by the voice's 0.5 and the master's 0.5, giving
// -2500. A pan of 1.0 silences the left output, and the left source channel does not leak into the
// right.
TEST(AudioMixer, ResamplesVolumeAndPan)
{
    // A 11025 Hz sound lasts four times as many output frames at 44100 Hz.
    auto pcm = std::make_shared<audio::Pcm>();
    pcm->rate = 11025;
    pcm->channels = 2;
    for (int i = 0; i < 1000; ++i) {
        pcm->samples.push_back(10000);
        pcm->samples.push_back(-10000);
    }
    audio::Mixer m(44100);
    const int id = m.StartEvent(pcm.get(), pcm, {});
    m.SetVoiceTransform(id, 0.5, 1.0); // half volume, all right
    m.SetVolume(0.5);
    const auto out = MixFrames(m, 4100);
    EXPECT_EQ(out[2 * 100], 0);          // panned away from the left
    EXPECT_EQ(out[2 * 100 + 1], -2500);  // stereo kept, both levels applied
    EXPECT_EQ(out[2 * 3990 + 1], -2500);
    EXPECT_EQ(out[2 * 4010 + 1], 0);     // done after 4000 frames
    // The count includes the 100 frames mixed after the voice ended.
    EXPECT_EQ(m.FramesMixed(), 4100u);
}

TEST(AudioMovie, StreamFollowsTheFramesAndEventsStart)
{
    // Three frames of PCM stream, 100 samples each at 44.1 kHz, and an event sound in frame 2.
    SwfWriter w(6);
    // The stream head declares raw little-endian samples at rate code 3, 16-bit, mono, 100 samples
    // per block, and each frame carries the next 100 ramp samples.
    w.SoundStreamHead(kRawLittleEndian, 3, true, false, 100);
    const auto ramp = Ramp(300, 1);
    for (int f = 0; f < 3; ++f) {
        Bytes block;
        for (int i = 0; i < 100; ++i)
            PutU16(block, uint16_t(ramp[size_t(f * 100 + i)]));
        w.SoundStreamBlock(block);
        if (f == 1) {
            // The type-14 tag holds sound 7: its id as two little-endian bytes, then format 3,
            // rate code 3, 16-bit, mono, then four samples of 1000. The type-15 tag names id 7
            // followed by one zero byte, and it is what starts the sound in frame 2.
            Bytes sound{7, 0, uint8_t(3 << 4 | 3 << 2 | 2)};
            PutU32(sound, 4);
            for (int i = 0; i < 4; ++i)
                PutU16(sound, 1000);
            w.Tag(14, sound);
        }
        if (f == 1)
            w.Tag(15, Bytes{7, 0, 0});
        w.ShowFrame();
    }
    w.FrameCount(3).End();
    auto movie = swf::DecodeMovie(w.Build());
    auto bank = audio::DecodeMovieSounds(*movie);
    EXPECT_TRUE(bank->problems.empty());
    ASSERT_EQ(bank->streams.count(&movie->timeline), 1u);
    const audio::StreamTrack& track = bank->streams.at(&movie->timeline);
    // Each frame's block begins 100 samples after the one before.
    EXPECT_EQ(track.frameStart, (std::vector<int64_t>{0, 100, 200}));
    EXPECT_EQ(track.pcm->samples, ramp);
    ASSERT_EQ(bank->sounds.count(7), 1u);

    audio::Mixer mixer;
    audio::MovieSound sound(bank, mixer);
    swf::Player player(movie);
    // Every sound tag the player meets goes to MovieSound, together with its timeline and frame.
    player.SetSoundSink([&](const swf::UnknownTag& t, const swf::Timeline* tl, int f) { sound.OnTag(t, tl, f); });
    // The player's constructor ran frame 1 before the sink was set: a seek to 2 meets nothing.
    player.GotoFrame(2);
    // Seeking starts neither the stream nor frame 2's event sound.
    EXPECT_EQ(mixer.VoiceCount(), 0u);
    player.Advance(true); // frame 3: the stream starts at its block
    ASSERT_EQ(mixer.VoiceCount(), 1u);
    auto out = MixFrames(mixer, 50);
    // The stream voice begins at frame 3's block, sample 200, not at the start of the stream.
    EXPECT_EQ(out[0], ramp[200]);
    player.Advance(true); // loops to frame 1: the stream jumps back
    out = MixFrames(mixer, 1);
    // The 50 frames mixed before are dropped, because the stream restarts at frame 1's block.
    EXPECT_EQ(out[0], ramp[0]);
    player.Advance(true); // frame 2: the event sound adds to the stream, which plays on
    out = MixFrames(mixer, 2);
    // The stream is one sample on, after the single frame mixed, and is not reset to frame 2's
    // block at 100; the event sound's 1000 is added to ramp[1].
    EXPECT_EQ(out[0], ramp[1] + 1000);
}

TEST(AudioMovie, AdpcmStreamMatchesTheReferenceDecoder)
{
    if (!HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    const fs::path flv = dir / "tone.flv", ref = dir / "ref.raw";
    // ffmpeg writes one second of a 440 Hz stereo tone at 22050 Hz as FLV with the same ADPCM
    // codec, then decodes it to s16le as the reference; the FLV audio tags are then moved, one per
    // frame, into a stream.
    ASSERT_TRUE(RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=22050 -t 1 "
                           "-ac 2 -c:a adpcm_swf " + ShellQuote(flv.string()) + " 2>&1"));
    ASSERT_TRUE(RunCommand("ffmpeg -v error -y -i " + ShellQuote(flv.string()) + " -f s16le " +
                           ShellQuote(ref.string()) + " 2>&1"));
    const Bytes f = ReadFileBytes(flv);
    SwfWriter w(6);
    w.SoundStreamHead(kAdpcm, 2, true, true, 4096);
    // Skips the 9-byte FLV header and the first 4-byte previous-tag size. Each tag has an 11-byte
    // header (type, 24-bit big-endian data size, timestamp and stream id), then its data, then
    // another 4-byte size.
    size_t pos = 9 + 4, blocks = 0;
    while (pos + 11 <= f.size()) {
        const size_t size = size_t(f[pos + 1]) << 16 | size_t(f[pos + 2]) << 8 | f[pos + 3];
        // Type 8 is audio. Its first data byte is the FLV audio header, so the block starts one
        // byte in, at pos + 12, and a size of 1 would leave nothing.
        if (f[pos] == 8 && size > 1 && pos + 11 + size <= f.size()) {
            w.SoundStreamBlock(Bytes(f.begin() + long(pos) + 12, f.begin() + long(pos + 11 + size)));
            w.ShowFrame();
            ++blocks;
        }
        pos += 11 + size + 4;
    }
    ASSERT_GT(blocks, 2u);
    w.FrameCount(uint16_t(blocks)).End();
    auto movie = swf::DecodeMovie(w.Build());
    auto bank = audio::DecodeMovieSounds(*movie);
    ASSERT_EQ(bank->streams.count(&movie->timeline), 1u);
    const auto& pcm = *bank->streams.at(&movie->timeline).pcm;
    const auto expected = ReadS16(ref);
    // One second of stereo at 22050 Hz is 44100 values, so more than 40000 shows the reference is
    // whole. The stream may decode longer, so only its start must match, sample for sample.
    ASSERT_GT(expected.size(), 40000u);
    ASSERT_GE(pcm.samples.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pcm.samples.begin()));
}

TEST(AudioMovie, CorpusMoviesWithSoundDecode)
{
    const fs::path corpus = MOVISCOPE_CORPUS_DIR;
    if (!fs::exists(corpus / "manifest.tsv"))
        GTEST_SKIP() << "no corpus at " << corpus;
    // Movie, and whether its sound is in a format decoded here.
    const std::pair<const char*, bool> movies[] = {
        {"ffmpeg/testsrc_mjpeg_mp3.swf", true}, {"ffmpeg/testsrc_flv_mp3.swf", true},
        {"ffmpeg/testsrc_flv_mp3_22050_mono.swf", true}, {"ffmpeg/sine_mp3_audio_only.swf", true},
        {"ruffle-misc/avm1/sound/test.swf", true}, {"malformed/streamblock_short.swf", false},
        {"malformed/definesound_short.swf", false}, {"ruffle-misc/audio/g711_event_alaw/test.swf", true}};
    // Listed movies that are absent from the corpus are skipped; for the rest, frames are summed
    // over event sounds and stream tracks.
    for (const auto& [name, decodable] : movies) {
        SCOPED_TRACE(name);
        if (!fs::exists(corpus / name))
            continue;
        auto movie = swf::LoadMovie(corpus / name);
        auto bank = audio::DecodeMovieSounds(*movie);
        size_t frames = 0;
        for (const auto& [id, pcm] : bank->sounds)
            frames += pcm->Frames();
        for (const auto& [tl, track] : bank->streams)
            frames += track.pcm->Frames();
        if (decodable) {
            EXPECT_GT(frames, 0u);
            // The text after << is evaluated only when the expectation fails, which is when
            // problems is non-empty, so front() has an element.
            EXPECT_TRUE(bank->problems.empty()) << bank->problems.front();
        } else {
            // A damaged movie passes if it reports a problem or decodes nothing; it fails only
            // when it decodes frames and reports no problem.
            EXPECT_FALSE(bank->problems.empty() && frames > 0) << "damaged or unknown sound decoded";
        }
    }
}
