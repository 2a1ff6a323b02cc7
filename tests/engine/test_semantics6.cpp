// Script semantics the self-checking movies of the corpus showed wrong, each rule pinned by the
// trace of a small movie's frame script.
#include "engine/display/Player.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptCases.h"
#include "tests/support/ScriptTokens.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace swf;
using swftest::Bytes;

namespace {

using Case = swftest::ScriptCase;
const auto RunCases = swftest::ExpectTraces;

// An empty clip `a` at depth 10 of the root.
const std::string kClip = "10 'a' 2 'createEmptyMovieClip' callf pop ";

// Traces a's bounds as xMin, yMin, xMax, yMax.
const std::string kTraceBounds = "0 'a' get 'getBounds' callm put:b "
                                 "'b' get 'xMin' getm trace 'b' get 'yMin' getm trace "
                                 "'b' get 'xMax' getm trace 'b' get 'yMax' getm trace ";

} // namespace

TEST(Semantics6, FunctionsCalledByNameInsideWith)
{
    RunCases({
        // the drawing lands in the clip of the with block, not in the timeline running the script
        {"DrawingMethodsDrawOnTheWithClip", 6,
         kClip + "'a' get with{ 0 4 2 'lineStyle' callf pop 10 10 2 'moveTo' callf pop 10 30 2 'lineTo' callf pop }" +
             kTraceBounds,
         "6|6|34|14"},
        {"AMethodOfAPlainObjectSeesItAsThis", 6,
         "0 obj put:o 'o' get 'v' 7 setm 'o' get with{ 'v' 1 'hasOwnProperty' callf trace }", "true"},
        // found through the object's prototype: still the object's method (the timeline owns w)
        {"AMethodOfItsPrototype", 6, "1 put:w 0 obj put:o 'o' get with{ 'w' 1 'hasOwnProperty' callf trace }", "false"},
    });
}

TEST(Semantics6, DrawingBoundsTakeTheWholeLineWidth)
{
    RunCases({
        {"StraightLine", 6,
         kClip + "0 4 2 'a' get 'lineStyle' callm pop 10 10 2 'a' get 'moveTo' callm pop "
                 "30 10 2 'a' get 'lineTo' callm pop " + kTraceBounds,
         "6|6|14|34"},
        {"NoLineNoGrowth", 6,
         kClip + "100 255 2 'a' get 'beginFill' callm pop 10 10 2 'a' get 'moveTo' callm pop "
                 "10 30 2 'a' get 'lineTo' callm pop 30 30 2 'a' get 'lineTo' callm pop "
                 "0 'a' get 'endFill' callm pop " + kTraceBounds,
         "10|10|30|30"},
    });
}

TEST(Semantics6, ConstructingWithoutAPrototypeObject)
{
    RunCases({
        // a built-in method has no prototype: what new makes of it belongs to no class
        {"BuiltInMethod", 6,
         "9 1 'Math' get 'cos' newm put:o 'o' get typeof trace 'o' get '__proto__' getm typeof trace "
         "'o' get 'Object' get instanceof trace 'o' get 'toString' getm typeof trace",
         "object|undefined|false|undefined"},
        {"NoConstructorLinkBeforeVersion6", 5, "0 'Object' new '__constructor__' getm typeof trace", "undefined"},
        {"ConstructorLinkInVersion6", 6, "0 'Object' new '__constructor__' getm typeof trace", "function"},
        {"ClassesStillHaveTheirPrototypes", 5,
         "0 'Object' new 'Object' get instanceof trace 0 'Array' new 'Array' get instanceof trace", "true|true"},
    });
}

TEST(Semantics6, ObjectPrototypeStaysPut)
{
    RunCases({
        {"NotReplaced", 6, "'Object' get 'prototype' 6 setm 'Object' get 'prototype' getm typeof trace", "object"},
        {"NotDeleted", 6,
         "'Object' get 'prototype' del trace 'Object' get 'prototype' getm typeof trace "
         "0 obj 'Object' get instanceof trace",
         "false|object|true"},
        // other classes' prototypes may still be replaced
        {"OtherClassesMayChange", 6, "'String' get 'prototype' 8 setm 'String' get 'prototype' getm trace", "8"},
    });
}

namespace {

Bytes FrameLabel(const std::string& name)
{
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    return swftest::Tag(43, body);
}

// The root places clip "mc" whose frames 2 ("Two"), 3 ("two") and 4 trace and whose frame 5 calls
// itself; mc stops at its first frame, and the root's script calls the frames named.
std::string TracedCalls(const std::vector<std::string>& frames)
{
    using namespace swftest;
    const Bytes clip = Concat({ScriptTokens("0 'stop' callf pop"), Tag(1, {}),
                               FrameLabel("Two"), ScriptTokens("'second' trace"), ScriptTokens("'again' trace"), Tag(1, {}),
                               FrameLabel("two"), ScriptTokens("'third' trace"), Tag(1, {}),
                               ScriptTokens("'this' get '_name' getm trace"), Tag(1, {})});
    ActionBuilder itself;
    itself.PushString("/mc:5").Op(0x9E, {});
    const Bytes clip5 = Concat({clip, Tag(12, itself.Finish()), Tag(1, {})});
    Place2 place;
    place.characterId = 1;
    place.name = "mc";
    ActionBuilder calls;
    for (const std::string& f : frames)
        calls.PushString(f).Op(0x9E, {});
    AssembleTokens(calls, "'mc' get '_currentframe' getm trace");
    Player p(Movie(Concat({Tag(39, DefineSpriteBody(1, 5, clip5)), Tag(26, PlaceObject2Body(place)), Tag(12, calls.Finish())}), 6));
    return Traces(p);
}

} // namespace

TEST(Semantics6, CallRunsAFramesScriptsWithoutGoingThere)
{
    const struct {
        const char* name;
        std::vector<std::string> frames;
        const char* trace;
    } cases[] = {
        {"ByNumber", {"mc:3"}, "third|1"},
        {"ByLabelAllScriptsOfTheFrame", {"/mc:Two"}, "second|again|1"},
        // labels match without regard to case, the first of them winning
        {"LabelsIgnoreCaseFirstWins", {"mc:two", "mc:TWO"}, "second|again|second|again|1"},
        {"AsTheTimelineCalled", {"mc:4"}, "mc|1"},
        {"ACallOfItselfEnds", {"mc:5"}, "1"},
        {"NoSuchFrameOrClip", {"mc:9", "mc:nolabel", "nobody:2"}, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TracedCalls(c.frames), c.trace) << c.name;
}

TEST(Semantics6, NumbersFromStrings)
{
    RunCases({
        {"AnExponentMarkWithoutDigitsIsDropped", 6,
         "'2e' tonum trace '2E' tonum trace '-56e-' tonum trace '-56e+' tonum trace", "2|2|-56|-56"},
        {"WholeExponentsStillCount", 6, "'2e5' tonum trace '-5e-1' tonum trace", "200000|-0.5"},
        {"AnythingAfterTheMarkIsNoNumber", 6, "'2ex' tonum trace '2e+x' tonum trace 'e' tonum trace '2e--' tonum trace",
         "NaN|NaN|NaN|NaN"},
    });
}

TEST(Semantics6, AlphaKeepsToItsSixteenBits)
{
    RunCases({
        {"InRange", 8, kClip + "'a' get '_alpha' 50 setm 'a' get '_alpha' getm trace", "50"},
        {"PastTheTopBecomesTheLowest", 8,
         kClip + "'a' get '_alpha' 13000 setm 'a' get '_alpha' getm trace "
                 "'a' get 'transform' getm 'colorTransform' getm 'alphaMultiplier' getm trace",
         "-12800|-128"},
        {"PastTheBottomToo", 8, kClip + "'a' get '_alpha' -20000 setm 'a' get '_alpha' getm trace", "-12800"},
    });
}
