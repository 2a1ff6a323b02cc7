// Script semantics the self-checking movies of the corpus showed wrong, each rule pinned by the
// trace of a small movie's frame script.
#include "tests/support/ScriptCases.h"
#include "tests/support/SwfDefinitions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Case = swftest::ScriptCase;
const auto RunCases = swftest::ExpectTraces;

// b: a plain object made a broadcaster.
const std::string kBroadcaster = "0 obj put:b 'b' get 1 'AsBroadcaster' get 'initialize' callm pop ";

// b's _listeners replaced by a plain object holding 5, whose push and splice mark that they ran.
const std::string kOwnList = kBroadcaster +
                             "0 obj put:l 'l' get 'length' 1 setm 'l' get '0' 5 setm "
                             "'l' get 'push' fn{ 'this' get 'pushed' true setm } setm "
                             "'l' get 'splice' fn{ 'this' get 'spliced' true setm } setm "
                             "'b' get '_listeners' 'l' get setm ";

// s: a new XMLSocket.
const std::string kSocket = "0 'XMLSocket' new put:s ";

} // namespace

TEST(Semantics7, BroadcasterListeners)
{
    RunCases({
        // removeListener compares as == does: a Number object holding 5 is the listener 5
        {"RemovedByLooseEquality", 6,
         kBroadcaster + "5 1 'Number' new 1 'b' get 'addListener' callm pop "
                        "5 1 'b' get 'removeListener' callm trace 'b' get '_listeners' getm 'length' getm trace",
         "true|0"},
        {"NothingEqualStays", 6,
         kBroadcaster + "5 1 'Number' new 1 'b' get 'addListener' callm pop "
                        "6 1 'b' get 'removeListener' callm trace 'b' get '_listeners' getm 'length' getm trace",
         "false|1"},
        // the list is changed through its own methods, whatever object the movie put there
        {"AddThroughTheListsPushAndSplice", 6,
         kOwnList + "5 1 'b' get 'addListener' callm trace 'l' get 'spliced' getm trace 'l' get 'pushed' getm trace",
         "true|true|true"},
        // ...and read through its length and indices
        {"BroadcastToAListThatIsNoArray", 6,
         kBroadcaster + "0 obj put:h 'h' get 'hear' fn{ 'heard' trace } setm "
                        "0 obj put:l 'l' get 'length' 1 setm 'l' get '0' 'h' get setm 'b' get '_listeners' 'l' get setm "
                        "'hear' 1 'b' get 'broadcastMessage' callm trace",
         "heard|true"},
        {"BroadcastWithNoListeners", 6, kBroadcaster + "'hear' 1 'b' get 'broadcastMessage' callm typeof trace", "undefined"},
    });
}

TEST(Semantics7, AccessibilityWithoutAScreenReader)
{
    RunCases({
        {"AnObjectNotAClass", 7,
         "'Accessibility' get typeof trace 0 'Accessibility' new typeof trace "
         "'Accessibility' get '__proto__' getm 'Object' get 'prototype' getm eq trace",
         "object|undefined|true"},
        {"Methods", 7,
         "'isActive' 1 'Accessibility' get 'hasOwnProperty' callm trace "
         "0 'Accessibility' get 'isActive' callm trace 0 'Accessibility' get 'updateProperties' callm typeof trace "
         "0 'Accessibility' get 'sendEvent' callm typeof trace",
         "true|false|undefined|undefined"},
    });
}

TEST(Semantics7, XmlSocketWithoutConnections)
{
    RunCases({
        {"AClassWithItsMethodsOnThePrototype", 5,
         kSocket + "'XMLSocket' get typeof trace 's' get typeof trace "
                   "'connect' 1 'XMLSocket' get 'prototype' getm 'hasOwnProperty' callm trace "
                   "'onData' 1 'XMLSocket' get 'prototype' getm 'hasOwnProperty' callm trace "
                   "'connect' 1 's' get 'hasOwnProperty' callm trace",
         "function|object|true|true|false"},
        // no connection is ever made: connect fails at once and onConnect never comes
        {"ConnectFails", 5,
         kSocket + "'s' get 'onConnect' fn{ 'connected' trace } setm "
                   "1024 'localhost' 2 's' get 'connect' callm trace 0 's' get 'close' callm typeof trace",
         "false|undefined"},
        // a message reaches onXML (as its text while the movie has no XML class)
        {"OnDataHandsTheMessageToOnXml", 5,
         kSocket + "'s' get 'onXML' fn{ 'arguments' get '0' getm trace } setm 'hello' 1 's' get 'onData' callm pop",
         "hello"},
    });
}

TEST(Semantics7, AddPropertyWantsASetterOrNull)
{
    // o.addProperty('p', getter, setter) with a getter giving 5
    const std::string getter = "fn{ 5 ret } 'p' ";
    RunCases({
        {"SetterLeftOut", 6, "0 obj put:o " + getter + "2 'o' get 'addProperty' callm trace 'o' get 'p' getm typeof trace", "false|undefined"},
        {"SetterNotAFunction", 6, "0 obj put:o 7 " + getter + "3 'o' get 'addProperty' callm trace 'o' get 'p' getm typeof trace", "false|undefined"},
        {"NullMakesItReadOnly", 6,
         "0 obj put:o null " + getter + "3 'o' get 'addProperty' callm trace 'o' get 'p' 1 setm 'o' get 'p' getm trace", "true|5"},
    });
}

TEST(Semantics7, AnObjectWithNothingToConvertItByEqualsUndefined)
{
    RunCases({
        {"PrototypeTakenAway", 6, "0 obj put:o 'o' get '__proto__' undef setm 'o' get undef eq trace 'o' get null eq trace", "true|true"},
        {"AnOrdinaryObjectDoesNot", 6, "0 obj undef eq trace 0 obj null eq trace", "false|false"},
        {"AValueOfOfItsOwn", 6,
         "0 obj put:o 'o' get 'valueOf' fn{ 1 ret } setm 'o' get undef eq trace", "false"},
    });
}

TEST(Semantics7, FunctionPrototypeIsAnObject)
{
    RunCases({
        {"TypeOf", 6, "'Function' get 'prototype' getm typeof trace 'Object' get '__proto__' getm typeof trace", "object|object"},
        {"FunctionsStillInheritFromIt", 6,
         "'Function' get 'prototype' getm 'call' getm typeof trace fn{ } '__proto__' getm 'Function' get 'prototype' getm eq trace",
         "function|true"},
    });
}

TEST(Semantics7, MathMaxAndMinTakeTwoNumbers)
{
    RunCases({
        {"ThirdIgnored", 8, "3 2 1 3 'Math' get 'max' callm trace 0 2 1 3 'Math' get 'min' callm trace", "2|1"},
        {"OneIsNotEnough", 8, "1 1 'Math' get 'max' callm trace 1 1 'Math' get 'min' callm trace", "NaN|NaN"},
        {"NoneGivesTheIdentity", 8, "0 'Math' get 'max' callm trace 0 'Math' get 'min' callm trace", "-Infinity|Infinity"},
    });
}

TEST(Semantics7, ColorTargets)
{
    RunCases({
        {"NoTargetNothingToTell", 7,
         "0 'Color' new put:c 0 'c' get 'getRGB' callm typeof trace 0 'c' get 'getTransform' callm typeof trace",
         "undefined|undefined"},
        // an object as the target is converted to its path on every call, not once when made
        {"ObjectTargetConvertedOnEachCall", 7,
         "'x' put:n 0 obj put:o 'o' get 'toString' fn{ 'n' 'n' get '.' add set '_root' ret } setm "
         "'o' get 1 'Color' new put:c 'n' get trace 0 'c' get 'getRGB' callm pop 'n' get trace "
         "0 'c' get 'getRGB' callm pop 'n' get trace",
         "x|x.|x.."},
    });
}

TEST(Semantics7, StageTellsItsListenersOfFullScreen)
{
    RunCases({
        // a change of displayState is heard once; setting the same state again is no change
        {"OnFullScreen", 8,
         "0 obj put:l 'l' get 'onFullScreen' fn{ 'arguments' get '0' getm trace } setm 'l' get 1 'Stage' get 'addListener' callm pop "
         "'Stage' get 'displayState' 'fullScreen' setm 'Stage' get 'displayState' 'fullScreen' setm "
         "'Stage' get 'displayState' 'normal' setm",
         "true|false"},
        {"UnknownStateNoChange", 8,
         "0 obj put:l 'l' get 'onFullScreen' fn{ 'heard' trace } setm 'l' get 1 'Stage' get 'addListener' callm pop "
         "'Stage' get 'displayState' 'sideways' setm 'Stage' get 'displayState' getm trace",
         "normal"},
    });
}

// A button instance "b" and a clip "c" on the root, and a frame script after them.
TEST(Semantics7, AButtonInstanceIsAnObject)
{
    using namespace swftest;
    Place2 button;
    button.characterId = 20;
    button.name = "b";
    Place2 clip;
    clip.depth = 2;
    clip.characterId = 21;
    clip.name = "c";
    const Bytes tags = Concat({Tag(7, DefineButtonBody(20, 1, {})), Tag(26, PlaceObject2Body(button)),
                               Tag(39, DefineSpriteBody(21, 1, Tag(1, {}))), Tag(26, PlaceObject2Body(clip)),
                               ScriptTokens("'b' get typeof trace 'b' get '_name' getm trace 'c' get typeof trace")});
    swf::Player p(Movie(tags, 6));
    EXPECT_EQ(Traces(p), "object|b|movieclip");
}

TEST(Semantics7, VersionFiveNumbers)
{
    RunCases({
        {"NaNEqualsNaNInVersion5", 5, "'NaN' get 'NaN' get eq trace 0 0 div 'NaN' get eq trace", "true|true"},
        {"NaNEqualsNothingFromVersion6", 6, "'NaN' get 'NaN' get eq trace", "false"},
        // a function converts as undefined does: 0 as a number
        {"AFunctionIsZeroInVersion5", 5, "fn{ } tonum trace 2 'Number' get add trace", "0|2"},
        {"UnlessItHasAValueOf", 5, "fn{ } put:f 'f' get 'valueOf' fn{ 9 ret } setm 'f' get tonum trace", "9"},
        {"AFunctionIsNoNumberFromVersion6", 6, "fn{ } tonum trace", "NaN"},
        // a sign does not make a word a number
        {"SignedWordsAreNoNumbers", 6, "'-Infinity' tonum trace '+inf' tonum trace '-.5' tonum trace '+7' tonum trace",
         "NaN|NaN|-0.5|7"},
        {"SignedWordsInVersion5", 5, "'-Infinity' tonum trace", "NaN"},
    });
}
