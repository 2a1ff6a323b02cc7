// LoadVars and loadVariables: what a movie reads from files beside it, when it gets it, what it is
// refused (the network), and the name=value text both ways. Each case is a frame script of a small
// movie that stops on frame 1, played for a few frames, and the trace output it gives.
#include "engine/display/Player.h"
#include "engine/script/Vm.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfActions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

// lv = new LoadVars()
void NewLoadVars(ActionBuilder& a)
{
    a.PushString("lv").PushInt(0).PushString("LoadVars").Op(0x40).Op(swftest::aSetVariable);
}

// trace(lv.NAME)
void TraceMember(ActionBuilder& a, const std::string& name)
{
    a.PushString("lv").Op(swftest::aGetVariable).PushString(name).Op(swftest::aGetMember).Op(swftest::aTrace);
}

// trace(lv.NAME(arg...)) for string arguments
void TraceCall(ActionBuilder& a, const std::string& name, const std::vector<std::string>& args = {})
{
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        a.PushString(*it);
    a.PushInt(int32_t(args.size())).PushString("lv").Op(swftest::aGetVariable).PushString(name);
    a.Op(swftest::aCallMethod).Op(swftest::aTrace);
}

// lv.onLoad = function (ok) { trace("onLoad " + ok); trace(this.a); trace(this.b); trace(this.getBytesTotal()); }
void OnLoadTracer(ActionBuilder& a)
{
    ActionBuilder body;
    body.PushString("onLoad ").PushString("ok").Op(swftest::aGetVariable).Op(swftest::aAdd2).Op(swftest::aTrace);
    for (const char* name : {"a", "b"})
        body.PushString("this").Op(swftest::aGetVariable).PushString(name).Op(swftest::aGetMember).Op(swftest::aTrace);
    body.PushInt(0).PushString("this").Op(swftest::aGetVariable).PushString("getBytesTotal").Op(swftest::aCallMethod).Op(swftest::aTrace);
    a.PushString("lv").Op(swftest::aGetVariable).PushString("onLoad");
    a.Function("", {"ok"}, body.Body());
    a.Op(0x4F); // SetMember
}

std::string Traced(ActionBuilder& a, const std::filesystem::path& folder, int frames = 3)
{
    a.Op(swftest::aStop);
    Player p(swftest::Movie(swftest::Tag(12, a.Finish()), 8));
    p.Script().loadFolder = folder.string();
    for (int i = 1; i < frames; ++i)
        p.Advance(true);
    return swftest::Traces(p);
}

void Write(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(LoadVars, LoadsFilesBesideTheMovieOnALaterFrameAndRefusesTheNetwork)
{
    swftest::TempDir dir;
    Write(dir / "vars.txt", "a=1&b=two%20words+x&c");
    std::filesystem::create_directory(dir / "sub");
    Write(dir / "sub" / "more.txt", "\xEF\xBB\xBF" "a=%26&b=");
    struct Case {
        const char* name;
        std::string url;
        const char* trace;
    };
    const std::string absolute = (dir / "vars.txt").string();
    const Case cases[] = {
        // before the next frame nothing has come: loaded is false, no bytes yet
        {"a file beside the movie", "vars.txt", "false|0|undefined|onLoad true|1|two words x|21"},
        {"a sub-folder, a byte order mark dropped", "sub/more.txt", "false|0|undefined|onLoad true|&||8"},
        {"a file: URL, a query ignored", "file://" + absolute + "?x=1", "false|0|undefined|onLoad true|1|two words x|21"},
        {"a missing file", "none.txt", "false|0|undefined|onLoad false|undefined|undefined|undefined"},
        {"the web is refused", "http://127.0.0.1/vars.txt", "false|0|undefined|onLoad false|undefined|undefined|undefined"},
        {"another host's file", "file://elsewhere" + absolute, "false|0|undefined|onLoad false|undefined|undefined|undefined"},
    };
    for (const Case& c : cases) {
        ActionBuilder a;
        NewLoadVars(a);
        OnLoadTracer(a);
        a.PushString(c.url).PushInt(1).PushString("lv").Op(swftest::aGetVariable).PushString("load");
        a.Op(swftest::aCallMethod).Op(swftest::aPop);
        TraceMember(a, "loaded");
        TraceCall(a, "getBytesLoaded");
        TraceCall(a, "getBytesTotal");
        EXPECT_EQ(Traced(a, dir.Path()), c.trace) << c.name;
    }

    // a movie with no folder (read from memory) loads nothing relative
    ActionBuilder a;
    NewLoadVars(a);
    OnLoadTracer(a);
    TraceCall(a, "load", {"vars.txt"});
    EXPECT_EQ(Traced(a, {}), "true|onLoad false|undefined|undefined|undefined");
}

TEST(LoadVars, DecodeAndToStringEscapeAndUnescape)
{
    struct Case {
        const char* name;
        std::vector<std::string> decode; // texts decoded in turn
        const char* trace;               // decode's result for each, then toString()
    };
    const Case cases[] = {
        {"pairs, latest first", {"a=1&b=x%20y"}, "undefined|b=x%20y&a=1"},
        {"plus is a space, escapes come back", {"a=1+2%2B3&b=%26%3D"}, "undefined|b=%26%3D&a=1%202%2B3"},
        {"a name without a value is empty, empty names are dropped", {"n&=v&&m=1"}, "undefined|m=1&n="},
        {"a second decode overwrites", {"a=1", "a=2"}, "undefined|undefined|a=2"},
    };
    for (const Case& c : cases) {
        ActionBuilder a;
        NewLoadVars(a);
        for (const std::string& text : c.decode)
            TraceCall(a, "decode", {text});
        TraceCall(a, "toString");
        EXPECT_EQ(Traced(a, {}, 1), c.trace) << c.name;
    }
    ActionBuilder a;
    NewLoadVars(a);
    TraceCall(a, "decode");
    TraceMember(a, "contentType");
    EXPECT_EQ(Traced(a, {}, 1), "false|application/x-www-form-urlencoded") << "decode with nothing to decode";
}

TEST(LoadVars, LoadVariablesSetsTheClipsVariables)
{
    swftest::TempDir dir;
    Write(dir / "vars.txt", "a=1&b=two");
    ActionBuilder a;
    // loadVariables("vars.txt", "_root"), then trace(a) now and on the frames after
    a.PushString("vars.txt").PushString("_root").Op(0x9A, Bytes{0xC0});
    a.PushString("a").Op(swftest::aGetVariable).Op(swftest::aTrace);
    ActionBuilder later;
    later.PushString("b").Op(swftest::aGetVariable).Op(swftest::aTrace);
    // the check runs each frame from an interval-free handler: onEnterFrame of the root
    a.PushString("_root").Op(swftest::aGetVariable).PushString("onEnterFrame");
    a.Function("", {}, later.Body());
    a.Op(0x4F);
    const std::string out = Traced(a, dir.Path(), 3);
    EXPECT_EQ(out.substr(0, out.find('|')), "undefined") << out;
    EXPECT_NE(out.find("two"), std::string::npos) << out;
}

TEST(LoadVars, SendGivesTheHostAPageWithTheVariablesAndHeadersAreKeptInPairs)
{
    ActionBuilder a;
    NewLoadVars(a);
    // lv.x = "a b"; lv.send("page.cgi", "_blank", "GET")
    a.PushString("lv").Op(swftest::aGetVariable).PushString("x").PushString("a b").Op(0x4F);
    TraceCall(a, "send", {"page.cgi", "_blank", "GET"});
    // headers: a name and value, then an array ["X-Two", "2", "X-Three", 2] of pairs (the pair
    // with a number dropped)
    TraceCall(a, "addRequestHeader", {"X-One", "1"});
    a.PushInt(2).PushString("X-Three").PushString("2").PushString("X-Two").PushInt(4).Op(0x42); // InitArray
    a.PushInt(1).PushString("lv").Op(swftest::aGetVariable).PushString("addRequestHeader").Op(swftest::aCallMethod).Op(swftest::aPop);
    TraceMember(a, "_customHeaders");
    a.Op(swftest::aStop);
    Player p(swftest::Movie(swftest::Tag(12, a.Finish()), 8));
    const std::string out = swftest::Traces(p);
    EXPECT_EQ(out, "true|undefined|X-One,1,X-Two,2");
    using Requests = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(p.TakeURLRequests(), (Requests{{"page.cgi?x=a%20b", "_blank"}}));
}
