// Nellymoser, G.711 and Speex, as event sounds and as stream blocks, against ffmpeg's decode of the same
// packets (ffmpeg writes both into FLV, one packet an audio tag).
#include "engine/audio/MovieSound.h"
#include "engine/audio/SoundDecode.h"

#include "tests/support/Corpus.h"
#include "tests/support/SwfWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace swftest;
namespace fs = std::filesystem;

namespace {

std::vector<int16_t> ReadS16(const fs::path& file)
{
    Bytes b = ReadFileBytes(file);
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

// The audio tags' payloads of an FLV file, without their format byte.
std::vector<Bytes> FlvAudioPackets(const Bytes& f)
{
    std::vector<Bytes> packets;
    size_t pos = 9 + 4;
    while (pos + 11 <= f.size()) {
        const size_t size = size_t(f[pos + 1]) << 16 | size_t(f[pos + 2]) << 8 | f[pos + 3];
        if (f[pos] == 8 && size > 1 && pos + 11 + size <= f.size())
            packets.emplace_back(f.begin() + long(pos) + 12, f.begin() + long(pos + 11 + size));
        pos += 11 + size + 4;
    }
    return packets;
}

struct Encoded {
    std::vector<Bytes> packets;
    std::vector<int16_t> reference;
};

// A second of a tone through ffmpeg's encoder, and ffmpeg's own decode of it.
Encoded Encode(const fs::path& dir, const std::string& codec, int rate)
{
    const fs::path flv = dir / (codec + std::to_string(rate) + ".flv"), ref = dir / "ref.raw";
    Encoded e;
    if (!RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) +
                    " -t 1 -ac 1 -c:a " + codec + " " + ShellQuote(flv.string()) + " 2>&1") ||
        !RunCommand("ffmpeg -v error -y -i " + ShellQuote(flv.string()) + " -f s16le -ac 1 " +
                    ShellQuote(ref.string()) + " 2>&1"))
        return e;
    e.packets = FlvAudioPackets(ReadFileBytes(flv));
    e.reference = ReadS16(ref);
    return e;
}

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

// Equal within one step of rounding (the decoders give floats).
size_t FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 1)
            return i;
    return n;
}

} // namespace

TEST(SoundCodecs, NellymoserSpeexAndG711MatchTheReferenceDecoder)
{
    if (!HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    TempDir dir;
    struct Case {
        const char* name;
        std::string codec;
        int encodeRate;
        uint8_t format;
        int rateCode; // what the movie's format byte says
        int playRate;
    };
    const Case cases[] = {
        {"Nellymoser 22 kHz (format 6)", "nellymoser", 22050, kNellymoser, 2, 22050},
        {"Nellymoser 11 kHz (format 6)", "nellymoser", 11025, kNellymoser, 1, 11025},
        {"Nellymoser 16 kHz (format 4)", "nellymoser", 16000, kNellymoser16, 0, 16000},
        {"Nellymoser 8 kHz (format 5)", "nellymoser", 8000, kNellymoser8, 0, 8000},
        {"Speex (format 11)", "libspeex", 16000, kSpeex, 1, 16000},
        // G.711 plays at the rate the movie's header gives
        {"G.711 A-law (format 7)", "pcm_alaw", 11025, kAlaw, 1, 11025},
        {"G.711 mu-law (format 8)", "pcm_mulaw", 11025, kMulaw, 1, 11025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Encoded e = Encode(dir.Path(), c.codec, c.encodeRate);
        ASSERT_GT(e.packets.size(), 4u);
        ASSERT_GT(e.reference.size(), size_t(c.playRate / 2));

        // As a stream, one packet a frame, and as one event sound of every packet.
        // (Speex packets are whole frames only at their start: the event sound holds one packet.)
        SwfWriter w(6);
        Bytes all;
        for (const Bytes& p : e.packets)
            if (c.format != kSpeex || all.empty())
                PutBytes(all, p);
        const size_t eventFrames = c.format == kSpeex ? e.reference.size() / e.packets.size() : e.reference.size();
        w.DefineSound(5, c.format, c.rateCode, true, false, uint32_t(eventFrames), all);
        w.SoundStreamHead(c.format, c.rateCode, true, false, uint16_t(e.reference.size() / e.packets.size()));
        for (const Bytes& p : e.packets)
            w.SoundStreamBlock(p).ShowFrame();
        w.FrameCount(uint16_t(e.packets.size())).End();
        auto movie = swf::DecodeMovie(w.Build());
        auto bank = audio::DecodeMovieSounds(*movie);
        EXPECT_TRUE(bank->problems.empty()) << bank->problems.front();

        ASSERT_EQ(bank->streams.count(&movie->timeline), 1u);
        const audio::StreamTrack& track = bank->streams.at(&movie->timeline);
        EXPECT_EQ(track.pcm->rate, c.playRate);
        EXPECT_EQ(track.pcm->channels, 1);
        EXPECT_EQ(track.pcm->Frames(), e.reference.size());
        // Nellymoser through the same decoder as the reference: the same samples. Speex through
        // libspeex, which ffmpeg's own decoder follows closely but not bit for bit.
        if (c.format == kSpeex)
            EXPECT_GT(Correlation(track.pcm->samples, e.reference), 0.99);
        else
            EXPECT_EQ(FirstDifference(track.pcm->samples, e.reference), e.reference.size());
        // Each frame's block starts where the samples of the packets before it end.
        EXPECT_EQ(track.frameStart[0], 0);
        // (G.711 has a sample a byte, its packets of any length; the others a fixed count a packet.)
        const bool g711 = c.format == kAlaw || c.format == kMulaw;
        EXPECT_EQ(track.frameStart[2], int64_t(g711 ? e.packets[0].size() + e.packets[1].size()
                                                    : 2 * e.reference.size() / e.packets.size()));

        ASSERT_EQ(bank->sounds.count(5), 1u);
        const audio::Pcm& event = *bank->sounds.at(5);
        EXPECT_EQ(event.rate, c.playRate);
        EXPECT_EQ(event.Frames(), eventFrames);
        if (c.format == kSpeex)
            EXPECT_EQ(event.samples, std::vector<int16_t>(track.pcm->samples.begin(), track.pcm->samples.begin() + 320));
        else
            EXPECT_EQ(FirstDifference(event.samples, e.reference), eventFrames);
    }
}

TEST(SoundCodecs, DamagedCodecDataDecodesNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        uint8_t format;
        Bytes data;
    };
    const Case cases[] = {
        {"Nellymoser shorter than a block", kNellymoser, Bytes(63, 0x55)},
        {"Speex of zero bytes", kSpeex, Bytes{}},
        {"Nellymoser of nothing", kNellymoser16, Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body{uint8_t(c.format << 4 | 2 << 2 | 2)};
        PutU32(body, 1000);
        PutBytes(body, c.data);
        audio::Pcm pcm;
        std::string why;
        EXPECT_FALSE(audio::DecodeDefineSound(body.data(), body.size(), pcm, &why));
        EXPECT_FALSE(why.empty());
    }
    // Noise in the right sizes decodes to something bounded, never to a hang or a crash.
    for (uint8_t format : {kNellymoser, kSpeex}) {
        Bytes body{uint8_t(format << 4 | 2 << 2 | 2)};
        PutU32(body, 0);
        uint32_t x = 12345;
        for (int i = 0; i < 64 * 40; ++i) {
            x = x * 1103515245 + 12345;
            body.push_back(uint8_t(x >> 16));
        }
        audio::Pcm pcm;
        audio::DecodeDefineSound(body.data(), body.size(), pcm);
        EXPECT_LT(pcm.Frames(), 64u * 40 * 16);
    }
}
