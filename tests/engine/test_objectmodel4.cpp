// The object model as the self-checking movies pin it: loadVariables' data event on the clip the
// variables land on, and further version rules. Each case is a small movie and the trace output
// it gives.
#include "engine/display/Player.h"
#include "engine/script/Vm.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/ScriptTokens.h"
#include "tests/support/SwfActions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

// One onClipEvent record: 4-byte event flags, size, actions.
void PutClipEvent(Bytes& out, uint32_t events, const std::string& script)
{
    ActionBuilder a;
    swftest::AssembleTokens(a, script);
    const Bytes body = a.Finish();
    // The flags go first as four bytes, then the byte count of the body measured after Finish, so
    // the size covers the whole assembled action list.
    swftest::PutU32(out, events);
    swftest::PutU32(out, uint32_t(body.size()));
    swftest::PutBytes(out, body);
}

// Sprite 2 (two empty frames) placed as "mc", with onClipEvent(data) tracing "data " + a when
// dataEvent is set.
Bytes PlacedClip(bool dataEvent)
{
    Bytes spriteTags;
    // Two zero-length tag-1 headers, ShowFrame in SWF, give the sprite its two empty frames.
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    Bytes tags = swftest::Tag(39, swftest::DefineSpriteBody(2, 2, spriteTags));
    swftest::Place2 p;
    p.depth = 1;
    p.characterId = 2;
    p.matrix = swftest::IdentityMatrix();
    p.name = "mc";
    Bytes place = swftest::PlaceObject2Body(p);
    if (dataEvent) {
        // Sets the has-clip-actions bit in the PlaceObject2 flags byte, so the event block
        // appended below is read as part of the placement.
        place[0] |= 0x80;
        Bytes events;
        // The clip-actions block is a reserved zero word, the union of all event flags, the event
        // records, and a zero end marker; with a single record the union equals that record's
        // flags, 0x100, the data event.
        swftest::PutU16(events, 0);
        swftest::PutU32(events, 0x100);
        // Traces the text "data" joined with the clip's variable a, so with the file's a=1 the
        // handler prints "data1".
        PutClipEvent(events, 0x100, "'data' 'a' get add trace");
        // A zero flags word ends the list of event records.
        swftest::PutU32(events, 0);
        swftest::PutBytes(place, events);
    }
    // The placement follows the DefineSprite tag so that character 2 is defined before it is
    // placed.
    swftest::PutBytes(tags, swftest::Tag(26, place));
    return tags;
}

// NAME.onData = function () { trace("onData " + this.b); }
void OnDataTracer(ActionBuilder& a, const std::string& clip)
{
    ActionBuilder body;
    // Concatenates "onData" with this.b, so with b=two from the file the trace reads "onDatatwo";
    // the missing space is why the expected text has none.
    swftest::AssembleTokens(body, "'onData' 'this' get 'b' getm add trace");
    a.PushString(clip).Op(swftest::aGetVariable).PushString("onData");
    a.Function("", {}, body.Body());
    a.Op(0x4F); // SetMember
}

// GetURL2 with the load-variables bit (and the target bit: the window names a clip)
void LoadVariables(ActionBuilder& a, const std::string& url, const std::string& target, bool clipTarget)
{
    // GetURL2 pops the target and then the URL, so the URL is pushed first; 0xC0 adds the target
    // bit to the load-variables bit 0x40, and 0x40 alone sends the load to a level.
    a.PushString(url).PushString(target).Op(0x9A, Bytes{uint8_t(clipTarget ? 0xC0 : 0x40)});
}

} // namespace

TEST(ObjectModel4, LoadVariablesFiresTheDataEventAndOnDataOfTheClipOnce)
{
    swftest::TempDir dir;
    // The file holds a=1 and b=two, so a trace of "1" shows the data event and a trace of "two"
    // shows onData.
    std::ofstream(dir / "vars.txt", std::ios::binary) << "a=1&b=two";
    struct Case {
        const char* name;
        bool dataEvent;
        std::function<void(ActionBuilder&)> script;
        const char* trace;
    };
    const Case cases[] = {
        {"IntoAClipItsHandlerThenItsOnData", true,
         [](ActionBuilder& a) {
             LoadVariables(a, "vars.txt", "mc", true);
             OnDataTracer(a, "mc");
             // Traced right after the load is requested, mc.a is still "undefined", which shows
             // the variables arrive on a later frame and not during this script.
             swftest::AssembleTokens(a, "'mc' get 'a' getm typeof trace");
         },
         "undefined|data1|onDatatwo"},
        {"AClipWithoutHandlersStillGetsOnData", false,
         [](ActionBuilder& a) {
             LoadVariables(a, "vars.txt", "_root.mc", true);
             OnDataTracer(a, "mc");
         },
         "onDatatwo"},
        {"IntoALevelTheRootsOnData", true,
         [](ActionBuilder& a) {
             LoadVariables(a, "vars.txt", "_level0", false);
             OnDataTracer(a, "_root");
         },
         "onDatatwo"},
        {"AMissingFileGivesNoDataEvent", true,
         [](ActionBuilder& a) {
             LoadVariables(a, "nothing-here.txt", "mc", true);
             OnDataTracer(a, "mc");
         },
         ""},
        {"AClipRemovedBeforeTheVariablesArriveGetsNothing", true,
         [](ActionBuilder& a) {
             LoadVariables(a, "vars.txt", "mc", true);
             OnDataTracer(a, "mc");
             // The clip is moved to depth 10 before removeMovieClip and is gone before the load
             // completes, so neither its handler nor its onData may run.
             swftest::AssembleTokens(a, "10 1 'mc' get 'swapDepths' callm pop 0 'mc' get 'removeMovieClip' callm pop");
         },
         ""},
    };
    for (const Case& c : cases) {
        ActionBuilder a;
        c.script(a);
        // Stop keeps the root on this frame while the loop below advances the player.
        a.Op(swftest::aStop);
        Bytes tags = PlacedClip(c.dataEvent);
        // The frame script tag comes after the placement, so "mc" already exists when the script
        // runs.
        swftest::PutBytes(tags, swftest::Tag(12, a.Finish()));
        Player p(swftest::Movie(tags, 6));
        // Relative URLs such as "vars.txt" resolve against the temporary folder the file was
        // written to; "nothing-here.txt" is never created there.
        p.Script().loadFolder = dir.Path().string();
        // Several frames give the requested load time to complete and its events time to fire
        // before the traces are read.
        for (int i = 0; i < 5; ++i)
            p.Advance(true);
        EXPECT_EQ(swftest::Traces(p), c.trace) << c.name;
    }
}

namespace {

// The trace output of one frame script in a movie of that version.
std::string TracedTokens(int version, const std::string& script)
{
    Player p(swftest::Movie(swftest::ScriptTokens(script), version));
    return swftest::Traces(p);
}

} // namespace

TEST(ObjectModel4, NativeTablesAsMethodsAndTheFlagsOfNoNames)
{
    struct Case {
        const char* name;
        int version;
        std::string script; // empty: the ASSetNative probe
        const char* trace;
    };
    const std::string make = "'o' 0 'Object' new set ";
    // Calls ASSetNative(o, 100, "a,b,6c,7d"), since arguments are pushed last to first. The names
    // take indexes 0 to 3 of table 100, and the digit prefixes limit c to version 6 and later and
    // d to version 7 and later.
    const std::string setNative = "'a,b,6c,7d' 100 'o' get 3 'ASSetNative' callf pop ";
    // b, index 1, turns "a%20b" into "a b". The typeof traces show whether c and d exist, so d
    // reads "undefined" in a version 6 movie.
    const std::string probe = "'a%20b' 1 'o' get 'b' callm trace 'o' get 'c' getm typeof trace 'o' get 'd' getm typeof trace";
    const std::string enumerable = " 'a' 1 'o' get 'isPropertyEnumerable' callm trace";
    const Case cases[] = {
        // a name with a version digit only from that version; the digit still takes its index
        {"VersionDigitHidesFromOlderMovies", 6, "", "a b|function|undefined"},
        {"VersionDigitReachedAndStripped", 7, "", "a b|function|function"},
        {"FromAGivenIndex", 6, make + "2 'x,y' 100 'o' get 4 'ASSetNative' callf pop '12px' 1 'o' get 'x' callm trace "
                                     "'1.5e' 1 'o' get 'y' callm trace",
         "12|1.5"},
        {"UndefinedNamesChangeNothing", 6, make + "'o' get 'a' 1 setm 1 undef 'o' get 3 'ASSetPropFlags' callf pop" + enumerable, "true"},
        {"NullNamesChangeAll", 6, make + "'o' get 'a' 1 setm 1 null 'o' get 3 'ASSetPropFlags' callf pop" + enumerable, "false"},
        {"ButtonAndConstructorsAreClasses", 6,
         "'Button' get typeof trace 2 100 2 'ASconstructor' callf 'prototype' getm typeof trace", "function|object"},
    };
    for (const Case& c : cases) {
        // An empty script selects the shared probe, so the two version-digit cases differ only in
        // their movie version.
        const std::string script = c.script.empty() ? make + setNative + probe : c.script;
        EXPECT_EQ(TracedTokens(c.version, script), c.trace) << c.name;
    }
}

TEST(ObjectModel4, DeleteByNameTakesPathsAndLeavesAFunctionsLocals)
{
    struct Case {
        const char* name;
        const char* script;
        const char* trace;
    };
    const Case cases[] = {
        {"ADottedPathDeletesTheMember", "'o' 0 'Object' new set 'o' get 'b' 5 setm 'o.b' del2 trace 'o' get 'b' getm typeof trace",
         "true|undefined"},
        {"APathThroughNothingDeletesNothing", "'o' 0 'Object' new set 'b.c' del2 trace", "false"},
        {"ASlashPathToAClipMember", "'_root' get 'v' 1 setm '/:v' del2 trace 'v' get typeof trace", "true|undefined"},
        {"DeleteByObjectTakesTheNameAsItStands", "'o' 0 'Object' new set 'o' get 'b' 5 setm 'o' get 'o.b' del trace 'o' get 'b' getm trace",
         "false|5"},
    };
    // The by-name cases use del2, which resolves dotted and slash paths, while del takes an object
    // and a name and uses "o.b" literally as a member name.
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(8, c.script), c.trace) << c.name;

    // function f(p) { var e = "hello"; trace(delete e); trace(e); trace(delete p); trace(p); }
    // with e = "hi" on the timeline: the locals stay, the timeline's variable is still there to delete
    ActionBuilder body;
    swftest::AssembleTokens(body, "'e' 'hello'");
    // DefineLocal makes e a local of f, so f's delete e fails while the timeline's own e, set to
    // "hi", is left untouched.
    body.Op(0x3C); // DefineLocal
    swftest::AssembleTokens(body, "'e' del2 trace 'e' get trace 'p' del2 trace 'p' get trace");
    ActionBuilder a;
    swftest::AssembleTokens(a, "'e' 'hi' set");
    a.Function("f", {"p"}, body.Body());
    // Calls f("arg"), then deletes the timeline's e, showing it could be deleted all along: "hi",
    // then true, then undefined.
    swftest::AssembleTokens(a, "'arg' 1 'f' callf pop 'e' get trace 'e' del2 trace 'e' get typeof trace");
    Player p(swftest::Movie(swftest::Tag(12, a.Finish()), 8));
    EXPECT_EQ(swftest::Traces(p), "false|hello|false|arg|hi|true|undefined");
}

TEST(ObjectModel4, VersionFlagsHidePropertiesFromOlderMovies)
{
    struct Case {
        const char* name;
        int version;
        std::string script;
        const char* trace;
    };
    // a = {m: 1} over a prototype p = {m: 9}; flags set on a.m
    const std::string chain = "'p' 'm' 9 1 obj set 'a' 'm' 1 1 obj set 'a' get '__proto__' 'p' get setm ";
    // Calls ASSetPropFlags(a, "m", bits). a.m is hidden wherever the version flag excludes this
    // movie, and the read then falls through to p.m, 9.
    auto hide = [](int bits) { return std::to_string(bits) + " 'm' 'a' get 3 'ASSetPropFlags' callf pop "; };
    const std::string read = "'a' get 'm' getm trace ";
    // 0x404 adds read-only, 4, to a version-7 flag, so in a version 7 movie the value is visible
    // and the write of 5 is ignored.
    const Case cases[] = {
        {"OnlyFrom6HiddenIn5", 5, chain + hide(0x80) + read, "9"},
        {"OnlyFrom6SeenIn6", 6, chain + hide(0x80) + read, "1"},
        {"NotIn6HiddenIn6", 6, chain + hide(0x100) + read, "9"},
        {"NotIn6SeenIn7", 7, chain + hide(0x100) + read, "1"},
        {"OnlyFrom7HiddenIn6", 6, chain + hide(0x400) + read, "9"},
        {"OnlyFrom8HiddenIn7SeenIn8", 7, chain + hide(0x1000) + read, "9"},
        {"OnlyFrom8SeenIn8", 8, chain + hide(0x1000) + read, "1"},
        {"ReadOnlyBesideAVersionFlag", 7, chain + hide(0x404) + "'a' get 'm' 5 setm " + read, "1"},
        // a write replaces what the version cannot see; clearing the flag later brings no old value back
        {"WritingReplacesTheHiddenValue", 6,
         chain + hide(0x400) + "'a' get 'm' 2 setm " + read + "1024 0 'm' 'a' get 4 'ASSetPropFlags' callf pop " + read, "2|2"},
        {"ClearingShowsItAgain", 6, chain + hide(0x400) + read + "1024 0 'm' 'a' get 4 'ASSetPropFlags' callf pop " + read, "9|1"},
        {"HiddenForEveryName", 6, chain + "1024 null 'a' get 3 'ASSetPropFlags' callf pop " + read, "9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TracedTokens(c.version, c.script), c.trace) << c.name;

    // A setter up the chain hidden from the version: reads miss it, writes still run it.
    ActionBuilder setter, getter;
    swftest::AssembleTokens(setter, "'set' 'v' get add trace");
    swftest::AssembleTokens(getter, "5");
    getter.Op(0x3E); // Return
    ActionBuilder a;
    swftest::AssembleTokens(a, "'p' 0 obj set");
    a.Function("", {"v"}, setter.Body());
    a.Function("", {}, getter.Body());
    // addProperty("m", getter, setter) on p, with the functions pushed above in reverse. Hiding
    // p.m with 0x400 in a version 6 movie makes the read skip the getter and yield undefined,
    // while writing 7 still runs the setter, which traces "set7".
    swftest::AssembleTokens(a, "'m' 3 'p' get 'addProperty' callm pop 'a' 0 obj set 'a' get '__proto__' 'p' get setm "
                               "1024 'm' 'p' get 3 'ASSetPropFlags' callf pop 'a' get 'm' getm typeof trace 'a' get 'm' 7 setm");
    Player p(swftest::Movie(swftest::Tag(12, a.Finish()), 6));
    EXPECT_EQ(swftest::Traces(p), "undefined|set7");
}

TEST(ObjectModel4, PathKeywordsInAnyCaseBeforeVersion7)
{
    struct Case {
        const char* name;
        int version;
        const char* path;
        const char* trace;
    };
    // setProperty(path, _x, 100) on a clip "mc" made by script, then its _x
    const Case cases[] = {
        {"UpperRootWithTrailingSlash", 6, "/_ROOT/MC/", "100"},
        {"MixedCaseLevelDotted", 6, "_Level0.mc", "100"},
        {"ParentInCapitals", 6, "mc/_PARENT/mc", "100"},
        {"Version7KeepsTheCase", 7, "/_ROOT/mc", "0"},
    };
    for (const Case& c : cases) {
        ActionBuilder a;
        // Calls createEmptyMovieClip("mc", 1). The path is then pushed with property index 0, _x,
        // and the value 100 for SetProperty.
        swftest::AssembleTokens(a, "1 'mc' 2 '_root' get 'createEmptyMovieClip' callm pop '" + std::string(c.path) + "' 0 100");
        a.Op(0x23); // SetProperty
        swftest::AssembleTokens(a, "'mc' get '_x' getm trace");
        Player p(swftest::Movie(swftest::Tag(12, a.Finish()), c.version));
        EXPECT_EQ(swftest::Traces(p), c.trace) << c.name;
    }
}

TEST(ObjectModel4, GlobalObjectByNameFromVersion6)
{
    // before 6 "_global" is a name like any other: a variable a movie may set itself
    const struct {
        int version;
        const char* trace;
    } cases[] = {{5, "undefined|undefined|number"}, {6, "object|object|object"}};
    for (const auto& c : cases)
        EXPECT_EQ(TracedTokens(c.version, "'_global' get typeof trace '_root' get '_global' getm typeof trace "
                                          "'_global' 7 set '_global' get typeof trace"),
                  c.trace)
            << c.version;
}
