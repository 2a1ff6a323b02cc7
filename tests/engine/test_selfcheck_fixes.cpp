// Faults of the object model the self-checking movies of the corpus showed, each pinned by a
// frame script of a small movie and the trace output a player gives for it.
#include "engine/display/Player.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/ScriptCases.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/ScriptTokens.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>


using namespace swf;
using swftest::Bytes;

namespace {

const auto Traced = swftest::TracedScript;
using Case = swftest::ScriptCase;
const auto RunCases = swftest::ExpectTraces;

// A plain object made a broadcaster: `o`, with a listener `l` whose method `m` is trace.
const std::string kBroadcaster = "0 obj put:o 'o' get 1 'AsBroadcaster' get 'initialize' callm pop "
                                 "0 obj put:l 'l' get 'm' 'trace' get setm ";

} // namespace

// Each case's second field is the movie version it runs under, and its last field is the traces in
// order, joined by '|'. In PrimitivesMayBeListed, addListener(3) gives true and a length of 1.
// removeListener('3') then gives true. Removing 3 again gives false, and the length is 0.
TEST(SelfCheckFixes, AsBroadcaster)
{
    // Calls push their arguments last-first, then the count, the object and the method name. So
    // "'hello' 'm' 2 'o' get 'broadcastMessage' callm" is o.broadcastMessage('m', 'hello'), and
    // the listener's m traces "hello".
    RunCases({
        {"IsAConstructorOfObjects", 8,
         "'AsBroadcaster' get typeof trace 0 'AsBroadcaster' new 'AsBroadcaster' get instanceof trace "
         "'AsBroadcaster' get 'initialize' getm typeof trace",
         "function|true|function"},
        {"InitializeGivesTheMethodsAndAnEmptyList", 8,
         kBroadcaster + "'o' get '_listeners' getm 'length' getm trace "
                        "'o' get 'addListener' getm 'AsBroadcaster' get 'addListener' getm eq trace "
                        "'o' get '_listeners' getm 'Array' get instanceof trace",
         "0|true|true"},
        {"BroadcastCallsEachListenerWithTheArguments", 8,
         kBroadcaster + "'l' get 1 'o' get 'addListener' callm trace "
                        "'hello' 'm' 2 'o' get 'broadcastMessage' callm trace",
         "true|hello|true"},
        {"NobodyListeningGivesUndefined", 8, kBroadcaster + "'m' 1 'o' get 'broadcastMessage' callm trace", "undefined"},
        {"AddedTwiceIsListedOnce", 8,
         kBroadcaster + "'l' get 1 'o' get 'addListener' callm pop 'l' get 1 'o' get 'addListener' callm pop "
                        "'o' get '_listeners' getm 'length' getm trace",
         "1"},
        // removal compares as == does: the text '3' takes the listed 3 out
        {"PrimitivesMayBeListed", 8,
         kBroadcaster + "3 1 'o' get 'addListener' callm trace 'o' get '_listeners' getm 'length' getm trace "
                        "'3' 1 'o' get 'removeListener' callm trace 3 1 'o' get 'removeListener' callm trace "
                        "'o' get '_listeners' getm 'length' getm trace",
         "true|1|true|false|0"},
        {"RemovingAnUnknownListenerIsFalse", 8, kBroadcaster + "'l' get 1 'o' get 'removeListener' callm trace", "false"},
    });
}

// A fresh object owns __proto__ (true). Object.prototype has no prototype, so it does not (false).
// The function Object owns one (true).
TEST(SelfCheckFixes, OwnProtoAndConstructor)
{
    // Once o's __proto__ is null, o inherits no hasOwnProperty. The check therefore borrows
    // Object.prototype.hasOwnProperty through call, with o as this.
    RunCases({
        {"AnObjectWithAPrototypeOwnsProto", 6,
         "'__proto__' 1 0 obj 'hasOwnProperty' callm trace "
         "'__proto__' 1 'Object' get 'prototype' getm 'hasOwnProperty' callm trace "
         "'__proto__' 1 'Object' get 'hasOwnProperty' callm trace",
         "true|false|true"},
        {"ProtoSetToNothingIsNoLongerOwned", 6,
         "0 obj put:o 'o' get '__proto__' null setm "
         "'__proto__' 'o' get 2 'Object' get 'prototype' getm 'hasOwnProperty' getm 'call' callm trace",
         "false"},
        {"BuiltInFunctionsOwnConstructor", 6,
         "'constructor' 1 'Object' get 'hasOwnProperty' callm trace "
         "'constructor' 1 'Function' get 'hasOwnProperty' callm trace "
         "'constructor' 1 'Math' get 'max' getm 'hasOwnProperty' callm trace "
         "'Object' get 'constructor' getm 'Function' get eq trace",
         "true|true|true|true"},
        {"ConstructorIsHidden", 6, "'constructor' 1 'Object' get 'isPropertyEnumerable' callm trace", "false"},
    });
}

// Number conversion reads a leading 0 as octal only when nothing comes before it. '0123' is
// 1*64+2*8+3 = 83, and '-0123' is -83. With leading blanks, '   0123' reads as decimal 123.
TEST(SelfCheckFixes, GlobalObjectAndConversions)
{
    // unescape drops a final '%' with nothing after it, so 'a%' gives 'a'.
    RunCases({
        {"GlobalHasNoPrototype", 6,
         "'_global' get 'Object' get instanceof trace '_global' get '__proto__' getm typeof trace "
         "'_global' get 'hasOwnProperty' getm typeof trace '_global' get 'Math' getm typeof trace",
         "false|undefined|undefined|object"},
        {"MethodsStillFoundFromATimeline", 6, "'x' 1 'hasOwnProperty' callf typeof trace", "boolean"},
        {"NoPrototypeReadsAsUndefined", 6, "'Object' get 'prototype' getm '__proto__' getm typeof trace", "undefined"},
        {"OctalOnlyWithoutLeadingBlanks", 6, "'0123' tonum trace '   0123' tonum trace '-0123' tonum trace", "83|123|-83"},
        {"LoneTrailingPercentDropped", 6, "'%3A%26%' 1 'unescape' callf trace 'a%' 1 'unescape' callf trace", ":&|a"},
    });
}

// delete on a function's prototype returns false and leaves an object there.
TEST(SelfCheckFixes, FunctionPrototypeStays)
{
    // Assigning a new plain object still replaces the prototype. It has no own x, yet its
    // constructor still reads as a function.
    RunCases({
        {"DeleteFails", 6,
         "fn:f 'f' get 'prototype' del trace 'f' get 'prototype' getm typeof trace", "false|object"},
        {"ReplacingWorks", 6,
         "fn:f 'f' get 'prototype' 0 obj setm 'x' 1 'f' get 'prototype' getm 'hasOwnProperty' callm trace "
         "'f' get 'prototype' getm 'constructor' getm typeof trace",
         "false|function"},
    });
}

// The Color target is an own property that is not enumerable. It keeps the value given, here the
// number 4.
TEST(SelfCheckFixes, ColorTargetIsAHiddenProperty)
{
    // The Color is made with the name of no clip, and its target is then set to the clip m. getRGB
    // returning what setRGB stored shows that the target is looked up on each call, not when the
    // Color is made.
    RunCases({
        {"KeptAsGiven", 6,
         "4 1 'Color' new put:c 'c' get 'target' getm trace 'target' 1 'c' get 'hasOwnProperty' callm trace "
         "'target' 1 'c' get 'isPropertyEnumerable' callm trace",
         "4|true|false"},
        {"ReadOnEachCall", 6,
         "5 'e' 2 '_root' get 'createEmptyMovieClip' callm put:m "
         "'nothere' 1 'Color' new put:c 'c' get 'target' 'm' get setm "
         "16711680 1 'c' get 'setRGB' callm pop 0 'c' get 'getRGB' callm trace",
         "16711680"},
    });
}

// The setup calls ASSetPropFlags(o, 'b', 2, null), which protects o's b, the one the with block
// finds first.
TEST(SelfCheckFixes, DeleteByNameStopsAtTheInnermostHolder)
{
    // `b` on the timeline and, protected, on the object in `with`
    const std::string setup = "'b' 'outer' set 0 obj put:o 'o' get 'b' 'inner' setm "
                              "null 2 'b' 'o' get 4 'ASSetPropFlags' callf pop ";
    // Delete by name inside with stops at the first holder of the name. A refused delete gives
    // false and leaves the timeline's b as "outer". An unprotected b is taken from o alone.
    RunCases({
        {"AProtectedNameIsNotDeletedNorTheOneBehindIt", 6,
         setup + "'o' get with{ 'b' del2 trace } 'b' get trace 'o' get 'b' getm trace", "false|outer|inner"},
        {"AnUnprotectedNameGoesAlone", 6,
         "'b' 'outer' set 0 obj put:o 'o' get 'b' 'inner' setm 'o' get with{ 'b' del2 trace } "
         "'b' get trace 'o' get 'b' getm typeof trace",
         "true|outer|undefined"},
    });
}
