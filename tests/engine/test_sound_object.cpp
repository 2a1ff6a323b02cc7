// The Sound object through small movies: frame scripts that attach, start, stop and set levels of
// an exported sound, their trace output, and what the mixer gives between the frames.
#include "engine/audio/Mixer.h"
#include "engine/audio/MovieSound.h"
#include "engine/display/Player.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <variant>

using namespace swftest;

namespace {

constexpr int kSamples = 4410; // the exported sound: 100 ms at 44.1 kHz, sample i = 1000 + i

// Frame scripts in a few words: s = new Sound(target); s.method(args); trace(s.method(args)).
class Script {
public:
    using Arg = std::variant<double, std::string>;
    // Pushes the variable's name first, then the argument count (0 with no target, else the target
    // looked up by name and 1), then "Sound", so the op's result lands on top of the name for
    // aSetVariable to store.
    Script& New(const std::string& var, const std::string& target = "")
    {
        a.PushString(var);
        if (target.empty()) {
            a.PushInt(0);
        } else {
            a.PushString(target).Op(aGetVariable).PushInt(1);
        }
        a.PushString("Sound").Op(0x40).Op(aSetVariable);
        return *this;
    }
    // The method's result is popped, so a script can chain any number of calls without leaving
    // values on the stack.
    Script& Call(const std::string& var, const std::string& method, std::vector<Arg> args = {})
    {
        Push(var, method, args);
        a.Op(aPop);
        return *this;
    }
    Script& Trace(const std::string& var, const std::string& method, std::vector<Arg> args = {})
    {
        Push(var, method, args);
        a.Op(aTrace);
        return *this;
    }
    // Reads a property rather than calling a method, so "duration" can be checked against
    // getDuration().
    Script& TraceMember(const std::string& var, const std::string& member)
    {
        a.PushString(var).Op(aGetVariable).PushString(member).Op(aGetMember).Op(aTrace);
        return *this;
    }
    Script& TraceText(const std::string& text)
    {
        a.PushString(text).Op(aTrace);
        return *this;
    }
    // s.setTransform({name: value, ...})
    Script& Transform(const std::string& var, const std::vector<std::pair<std::string, double>>& members)
    {
        // Each name is pushed before its value, then the pair count; the object built from them is
        // the single argument that the setTransform call below receives.
        for (const auto& [name, value] : members)
            a.PushString(name).PushDouble(value);
        a.PushInt(int(members.size())).Op(0x43).PushInt(1).PushString(var).Op(aGetVariable);
        a.PushString("setTransform").Op(aCallMethod).Op(aPop);
        return *this;
    }
    // s.onSoundComplete = function () { trace("complete " + s.getPosition()); }
    Script& OnComplete(const std::string& var)
    {
        // The handler body evaluates "complete " + s.getPosition(); with the sound run to its end,
        // the trace reads "complete 100".
        ActionBuilder body;
        body.PushString("complete ").PushInt(0).PushString(var).Op(aGetVariable).PushString("getPosition");
        body.Op(aCallMethod).Op(aAdd2).Op(aTrace);
        a.PushString(var).Op(aGetVariable).PushString("onSoundComplete").Function("", {}, body.Body()).Op(0x4F);
        return *this;
    }
    // Wraps the finished actions in a tag of code 12, which Play writes as that step's frame
    // script.
    Bytes Tag() { return swftest::Tag(12, a.Finish()); }

private:
    // Arguments are pushed from last to first, then the count, the object and the method name;
    // start(0.05, 2.0) pushes 2.0, 0.05 and then 2.
    void Push(const std::string& var, const std::string& method, std::vector<Arg> args)
    {
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (const auto* d = std::get_if<double>(&*it))
                a.PushDouble(*d);
            else
                a.PushString(std::get<std::string>(*it));
        }
        a.PushInt(int(args.size())).PushString(var).Op(aGetVariable).PushString(method).Op(aCallMethod);
    }
    ActionBuilder a;
};

// Frame by frame: the frame's script, then so many output frames mixed.
struct Step {
    // Raw tag bytes written before the frame's ShowFrame, so a step may carry other tags alongside
    // its script.
    Bytes script;
    // Stereo output frames mixed once this step's frame has run; 0 mixes nothing.
    size_t mix = 0;
};

struct Result {
    // Trace lines joined by "|", for example "100|100|0".
    std::string trace;
    std::vector<int16_t> heard; // stereo, every step's mix in a row
};

// Builds a movie with one frame per step, holding an exported sound with id 1 named "tick"; it
// then plays the frames in turn and mixes each step's share of audio before the next frame.
Result Play(std::vector<Step> steps, bool withSound = true)
{
    SwfWriter w(8);
    w.Stage(0, 2000, 0, 2000).FrameCount(uint16_t(steps.size()));
    Bytes define;
    PutU16(define, 1);
    define.push_back(uint8_t(kRawLittleEndian << 4 | 3 << 2 | 2));
    // The sample count, kSamples, followed by each 16-bit sample, 1000 + i.
    PutU32(define, kSamples);
    for (int i = 0; i < kSamples; ++i)
        PutU16(define, uint16_t(1000 + i));
    w.Tag(14, define);
    Bytes exports;
    // One export entry, for id 1 (the id given to the sound at the start of the sound tag), under
    // the name that attachSound looks up.
    PutU16(exports, 1);
    PutU16(exports, 1);
    for (char c : std::string("tick"))
        exports.push_back(uint8_t(c));
    exports.push_back(0);
    w.Tag(56, exports);
    for (Step& s : steps)
        w.RawTagBytes(s.script).ShowFrame();
    w.End();
    auto movie = swf::DecodeMovie(w.Build());
    auto bank = audio::DecodeMovieSounds(*movie);
    audio::Mixer mixer(44100);
    audio::MovieSound sound(bank, mixer);
    // With withSound false the player gets no sound host, and getDuration then traces 0.
    swf::Player player(movie, withSound ? &sound : nullptr);
    // Forwards the tags handed to the sink to the MovieSound with their timeline and frame; the
    // StartSound test depends on this.
    player.SetSoundSink([&](const swf::UnknownTag& t, const swf::Timeline* tl, int f) { sound.OnTag(t, tl, f); });
    Result r;
    for (size_t i = 0; i < steps.size(); ++i) {
        // The first step is never advanced; each later step moves one frame before mixing, so step
        // i's script runs before its mix.
        if (i > 0)
            player.Advance(false);
        // Two int16 values per frame, since the output is stereo.
        std::vector<int16_t> out(steps[i].mix * 2);
        mixer.Mix(out.data(), steps[i].mix);
        r.heard.insert(r.heard.end(), out.begin(), out.end());
    }
    for (const std::string& line : player.TraceOutput())
        r.trace += (r.trace.empty() ? "" : "|") + line;
    return r;
}

} // namespace

TEST(SoundObject, DurationPositionAndCompletion)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* trace;
    };
    // Case two: 2205 frames give 50 ms, so position 50; the next 2305 reach 4510, past 4410, and
    // completion shows after the third frame's "next". Case three: the 0.05 s offset skips 2205
    // samples, so each 2205-frame step finishes one loop.
    const Case cases[] = {
        {"duration and position before a start",
         {{Script().New("s").Call("s", "attachSound", {"tick"}).Trace("s", "getDuration").TraceMember("s", "duration")
               .Trace("s", "getPosition").Tag()}},
         "100|100|0"},
        // The end is noticed after the script of the frame it falls in.
        {"position while it plays, then the end and onSoundComplete once",
         {{Script().New("s").Call("s", "attachSound", {"tick"}).OnComplete("s").Call("s", "start").Tag(), 2205},
          {Script().Trace("s", "getPosition").TraceMember("s", "position").Tag(), 2205 + 100},
          {Script().TraceText("next").Tag(), 10},
          {Script().TraceText("last").Tag()}},
         "50|50|next|complete 100|last"},
        {"an offset and two loops: completes after both",
         {{Script().New("s").Call("s", "attachSound", {"tick"}).OnComplete("s").Call("s", "start", {0.05, 2.0}).Tag(), 2205},
          {Script().TraceText("one loop").Tag(), 2205},
          {Script().TraceText("two").Tag()}, {Script().Tag()}},
         "one loop|two|complete 100"},
        {"stopped: no completion",
         {{Script().New("s").Call("s", "attachSound", {"tick"}).OnComplete("s").Call("s", "start").Tag(), 100},
          {Script().Call("s", "stop").Tag(), kSamples},
          {Script().TraceText("after").Trace("s", "getPosition").Tag()}},
         "after|0"},
        {"an unknown name: nothing to play",
         {{Script().New("s").Call("s", "attachSound", {"nothing"}).Call("s", "start").Trace("s", "getDuration")
               .Trace("s", "getPosition").Tag(), 10}},
         "0|0"},
        {"levels read back",
         {{Script().New("s").Trace("s", "getVolume").Trace("s", "getPan").Call("s", "setVolume", {30.0})
               .Call("s", "setPan", {-40.0}).Trace("s", "getVolume").Trace("s", "getPan").Tag()}},
         "100|0|30|-40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Play(c.steps).trace, c.trace);
    }
    // Without a sound host a movie's Sound objects are there and silent.
    EXPECT_EQ(Play({{Script().New("s").Call("s", "attachSound", {"tick"}).Call("s", "start").Trace("s", "getDuration")
                         .Tag()}},
                   false)
                  .trace,
              "0");
}

TEST(SoundObject, WhatIsHeard)
{
    // Mono sample i is 1000 + i; each case mixes 10 output frames after its frame-1 script and
    // says what the left and right channels hold at frame 5.
    struct Case {
        const char* name;
        Bytes script;
        int left, right;
    };
    // An empty target passes no argument to Sound; "_root" passes the looked-up clip.
    auto attached = [](const std::string& target = "") {
        Script s;
        s.New("s", target).Call("s", "attachSound", {"tick"});
        return s;
    };
    // Frame 5 holds sample 1005. An offset of 0.01 s skips 441 samples. Half of 1005 is 502.5,
    // which comes out as 503. Two starts sum to 2010.
    const Case cases[] = {
        {"start", attached().Call("s", "start").Tag(), 1005, 1005},
        {"start at an offset in seconds", attached().Call("s", "start", {0.01}).Tag(), 1000 + 441 + 5, 1000 + 441 + 5},
        {"half volume", attached().Call("s", "start").Call("s", "setVolume", {50.0}).Tag(), 503, 503},
        {"volume before the start holds", attached("_root").Call("s", "setVolume", {50.0}).Call("s", "start").Tag(), 503, 503},
        {"pan left", attached().Call("s", "start").Call("s", "setPan", {-100.0}).Tag(), 1005, 0},
        {"pan half right", attached().Call("s", "start").Call("s", "setPan", {50.0}).Tag(), 503, 1005},
        {"a transform sends the left input right only",
         attached().Call("s", "start").Transform("s", {{"ll", 0}, {"lr", 0}, {"rl", 100}, {"rr", 0}}).Tag(), 0, 1005},
        {"a transform changes only what it names", attached().Call("s", "start").Transform("s", {{"rr", 50}}).Tag(), 1005, 503},
        {"stop by name", attached().Call("s", "start").Call("s", "stop", {"tick"}).Tag(), 0, 0},
        {"stop all", attached().Call("s", "start").Call("s", "start").Call("s", "stop").Tag(), 0, 0},
        {"started twice: both heard", attached().Call("s", "start").Call("s", "start").Tag(), 2010, 2010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Play({{c.script, 10}});
        // 10 stereo frames make 20 values; indices 10 and 11 are frame 5's left and right.
        ASSERT_EQ(r.heard.size(), 20u);
        EXPECT_EQ(r.heard[10], c.left);
        EXPECT_EQ(r.heard[11], c.right);
    }
}

TEST(SoundObject, AMovieWideSoundSetsTheLevelsOfEverySound)
{
    // new Sound() without a clip: its volume acts on a sound StartSound started too.
    Bytes start;
    PutU16(start, 1);
    start.push_back(0);
    // The tag of code 15 holds sound id 1 and a zero byte; the script that follows it in the same
    // frame sets the movie-wide volume.
    Bytes frame1 = Tag(15, start);
    PutBytes(frame1, Script().New("g").Call("g", "setVolume", {25.0}).Tag());
    // The empty first step mixes nothing, so all 10 frames come from the second frame, where both
    // the start and the volume take effect.
    const Result r = Play({{Bytes{}, 0}, {frame1, 10}});
    ASSERT_EQ(r.heard.size(), 20u);
    // A quarter of 1005 is 251.25; (1005 + 2) / 4 gives 251 in integer division.
    EXPECT_EQ(r.heard[10], (1005 + 2) / 4);
}
