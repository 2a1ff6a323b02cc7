// Event sounds a movie starts by itself: StartSound2 by exported name with the full sound info,
// and DefineButtonSound's sounds as the mouse moves a button through its states; heard through
// the mixer sample for sample (uncompressed sounds at the output's rate).
#include "engine/audio/Mixer.h"
#include "engine/audio/MovieSound.h"
#include "engine/display/Player.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

using namespace swftest;

namespace {

constexpr int kStartSound = 15, kStartSound2 = 89, kDefineButtonSound = 17, kExportAssets = 56;

// A 44.1 kHz mono sound of n samples, each `base + i`.
Bytes PcmSound(uint16_t id, int n, int base)
{
    Bytes body;
    PutU16(body, id);
    body.push_back(uint8_t(kRawLittleEndian << 4 | 3 << 2 | 2));
    PutU32(body, uint32_t(n));
    for (int i = 0; i < n; ++i)
        PutU16(body, uint16_t(base + i));
    return Tag(14, body);
}

Bytes Export(uint16_t id, const std::string& name)
{
    Bytes body;
    PutU16(body, 1);
    PutU16(body, id);
    for (char c : name)
        body.push_back(uint8_t(c));
    body.push_back(0);
    return Tag(kExportAssets, body);
}

// A SOUNDINFO record.
struct Info {
    bool syncStop = false, noMultiple = false;
    int in = -1, out = -1, loops = -1;
    std::vector<std::array<uint32_t, 3>> envelope;
};

Bytes InfoBytes(const Info& i)
{
    Bytes b{uint8_t((i.syncStop ? 0x20 : 0) | (i.noMultiple ? 0x10 : 0) | (i.envelope.empty() ? 0 : 0x08) |
                    (i.loops >= 0 ? 0x04 : 0) | (i.out >= 0 ? 0x02 : 0) | (i.in >= 0 ? 0x01 : 0))};
    if (i.in >= 0)
        PutU32(b, uint32_t(i.in));
    if (i.out >= 0)
        PutU32(b, uint32_t(i.out));
    if (i.loops >= 0)
        PutU16(b, uint16_t(i.loops));
    if (!i.envelope.empty()) {
        b.push_back(uint8_t(i.envelope.size()));
        for (const auto& p : i.envelope) {
            PutU32(b, p[0]);
            PutU16(b, uint16_t(p[1]));
            PutU16(b, uint16_t(p[2]));
        }
    }
    return b;
}

Bytes StartByName(const std::string& name, const Info& info)
{
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    PutBytes(body, InfoBytes(info));
    return Tag(kStartSound2, body);
}

Bytes StartById(uint16_t id, const Info& info)
{
    Bytes body;
    PutU16(body, id);
    PutBytes(body, InfoBytes(info));
    return Tag(kStartSound, body);
}

// A player with its sounds going into a mixer, as the player control wires them.
struct SoundingPlayer {
    explicit SoundingPlayer(std::shared_ptr<const swf::MovieDefinition> movie)
        : bank(audio::DecodeMovieSounds(*movie)), sound(bank, mixer), player(movie)
    {
        player.SetSoundSink([this](const swf::UnknownTag& t, const swf::Timeline* tl, int f) { sound.OnTag(t, tl, f); });
        player.SetButtonSoundSink([this](uint16_t b, int slot) { sound.OnButton(b, slot); });
    }
    std::vector<int> Left(size_t frames)
    {
        std::vector<int16_t> out(frames * 2);
        mixer.Mix(out.data(), frames);
        std::vector<int> l;
        for (size_t i = 0; i < frames; ++i)
            l.push_back(out[2 * i]);
        return l;
    }
    std::shared_ptr<const audio::SoundBank> bank;
    audio::Mixer mixer{44100};
    audio::MovieSound sound;
    swf::Player player;
};

std::vector<int> Span(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(SoundEvents, StartSound2PlaysTheExportedSoundWithItsInfo)
{
    // Sound 1 ("beep") is 100 samples 1000..1099, sound 2 ("boop") 50 samples 5000..5049. Frame 2
    // starts what the case says; the mixer then gives 300 frames.
    struct Case {
        const char* name;
        Bytes frame2;
        std::vector<int> heard;
    };
    Info plain, loops, inOut, noMultiple, stop;
    loops.loops = 2;
    inOut.in = 10;
    inOut.out = 30;
    inOut.loops = 3;
    noMultiple.noMultiple = true;
    stop.syncStop = true;
    Bytes twice = StartByName("beep", plain);
    PutBytes(twice, StartByName("beep", plain));
    Bytes held = StartByName("beep", plain);
    PutBytes(held, StartByName("beep", noMultiple));
    PutBytes(held, StartByName("boop", noMultiple));
    Bytes stopped = StartByName("beep", plain);
    PutBytes(stopped, StartByName("boop", plain));
    PutBytes(stopped, StartByName("beep", stop));
    Bytes mixedKinds = StartById(2, plain);
    PutBytes(mixedKinds, StartByName("boop", stop)); // the same sound, by id and by name
    std::vector<Case> cases;
    cases.push_back({"by name", StartByName("beep", plain), Span(1000, 1100)});
    cases.push_back({"loops", StartByName("beep", loops), Cat(Span(1000, 1100), Span(1000, 1100))});
    cases.push_back({"in, out and loops", StartByName("beep", inOut), Cat(Cat(Span(1010, 1030), Span(1010, 1030)), Span(1010, 1030))});
    cases.push_back({"names are exact", StartByName("Beep", plain), {}});
    cases.push_back({"an unknown name", StartByName("nothing", plain), {}});
    cases.push_back({"a name cut off", Tag(kStartSound2, Bytes{'b', 'e', 'e', 'p'}), {}});
    cases.push_back({"an info cut off", Tag(kStartSound2, Bytes{'b', 'e', 'e', 'p', 0, 0x04, 5}), {}});
    std::vector<int> doubled;
    for (int i = 0; i < 100; ++i)
        doubled.push_back(2 * (1000 + i));
    cases.push_back({"twice: both heard", twice, doubled});
    std::vector<int> beepAndBoop = Span(1000, 1100);
    for (int i = 0; i < 50; ++i)
        beepAndBoop[size_t(i)] += 5000 + i;
    cases.push_back({"no multiple holds back only the same sound", held, beepAndBoop});
    cases.push_back({"sync stop stops only its sound", stopped, Span(5000, 5050)});
    cases.push_back({"sync stop by name stops what an id started", mixedKinds, {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwfWriter w(8);
        w.Stage(0, 2000, 0, 2000).FrameCount(2);
        w.RawTagBytes(PcmSound(1, 100, 1000)).RawTagBytes(PcmSound(2, 50, 5000));
        w.RawTagBytes(Export(1, "beep")).RawTagBytes(Export(2, "boop")).ShowFrame();
        w.RawTagBytes(c.frame2).ShowFrame().End();
        SoundingPlayer p(swf::DecodeMovie(w.Build()));
        EXPECT_EQ(p.bank->names.size(), 2u);
        p.player.Advance(false);
        const auto heard = p.Left(300);
        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], i < c.heard.size() ? c.heard[i] : 0) << "frame " << i;
    }
}

TEST(SoundEvents, EnvelopeStepsAreHeardSampleForSample)
{
    // Envelope points at 44.1 kHz positions: the left channel halves from sample 20 on (a step
    // between two points one sample apart), the right is silent until sample 40.
    SwfWriter w(8);
    w.Stage(0, 2000, 0, 2000).FrameCount(2);
    w.RawTagBytes(PcmSound(1, 60, 2000)).ShowFrame();
    Info env;
    env.envelope = {{0, 32768, 0}, {19, 32768, 0}, {20, 16384, 0}, {39, 16384, 0}, {40, 16384, 32768}};
    w.RawTagBytes(StartById(1, env)).ShowFrame().End();
    SoundingPlayer p(swf::DecodeMovie(w.Build()));
    p.player.Advance(false);
    std::vector<int16_t> out(60 * 2);
    p.mixer.Mix(out.data(), 60);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[size_t(2 * i)], i < 20 ? 2000 + i : (2000 + i + 1) / 2); // halves round up
        EXPECT_EQ(out[size_t(2 * i + 1)], i < 40 ? 0 : 2000 + i);
    }
}

TEST(SoundEvents, ButtonStatesPlayTheirSounds)
{
    // Button 10 covers 0..50 px. Its four sounds are 20 samples at a level of their own:
    // over to up 100, up to over 200, over to down 300, down to over 400 (a loop of 2).
    Bytes tags;
    PutBytes(tags, SquareShape(1, 0, 0, 1000, 1000));
    for (int s = 0; s < 4; ++s)
        PutBytes(tags, PcmSound(uint16_t(20 + s), 20, 100 * (s + 1)));
    PutBytes(tags, Tag(34, DefineButtonBody(10, 2, {{0x0F, 1, 1, {}, {}}})));
    Bytes sounds;
    PutU16(sounds, 10);
    Info twice;
    twice.loops = 2;
    for (int s = 0; s < 4; ++s) {
        PutU16(sounds, uint16_t(20 + s));
        PutBytes(sounds, InfoBytes(s == 3 ? twice : Info{}));
    }
    PutBytes(tags, Tag(kDefineButtonSound, sounds));
    PutBytes(tags, Place(1, 10));

    struct Case {
        const char* name;
        std::function<void(swf::Player&)> events;
        std::vector<int> heard; // the first sample of each sound started, in order
    };
    const Case cases[] = {
        {"roll over", [](swf::Player& p) { p.MouseMove(10, 10); }, {200}},
        {"roll over and out", [](swf::Player& p) { p.MouseMove(10, 10); p.MouseMove(80, 80); }, {200, 100}},
        {"press", [](swf::Player& p) { p.MouseMove(10, 10); p.MouseDown(10, 10); }, {200, 300}},
        {"click", [](swf::Player& p) { p.MouseMove(10, 10); p.MouseDown(10, 10); p.MouseUp(10, 10); }, {200, 300, 400}},
        {"released outside: no release sound",
         [](swf::Player& p) { p.MouseMove(10, 10); p.MouseDown(10, 10); p.MouseMove(80, 80); p.MouseUp(80, 80); },
         {200, 300}},
        {"moves elsewhere", [](swf::Player& p) { p.MouseMove(80, 80); p.MouseMove(90, 90); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundingPlayer p(Movie(tags));
        ASSERT_EQ(p.bank->buttons.count(10), 1u);
        c.events(p.player);
        // All started at once: heard together, each 20 samples (the down-to-over one twice).
        const auto heard = p.Left(60);
        for (int i = 0; i < 60; ++i) {
            int want = 0;
            for (int first : c.heard)
                if (i < (first == 400 ? 40 : 20))
                    want += first + i % 20;
            ASSERT_EQ(heard[size_t(i)], want) << "frame " << i;
        }
    }
}

TEST(SoundEvents, DamagedButtonSoundsPlayNothing)
{
    // A DefineButtonSound cut off in its second sound's info, and one naming no defined sound.
    Bytes tags;
    PutBytes(tags, SquareShape(1, 0, 0, 1000, 1000));
    PutBytes(tags, PcmSound(20, 20, 100));
    PutBytes(tags, Tag(34, DefineButtonBody(10, 2, {{0x0F, 1, 1, {}, {}}})));
    Bytes cut;
    PutU16(cut, 10);
    PutU16(cut, 0);
    PutU16(cut, 20);
    cut.push_back(0x04); // loops flag without its count
    PutBytes(tags, Tag(kDefineButtonSound, cut));
    PutBytes(tags, Place(1, 10));
    SoundingPlayer p(Movie(tags));
    p.player.MouseMove(10, 10);
    p.player.MouseDown(10, 10);
    p.player.MouseUp(10, 10);
    EXPECT_EQ(p.mixer.VoiceCount(), 0u);
}
