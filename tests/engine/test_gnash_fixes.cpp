// Faults of the object model the self-checking movies of the corpus showed, each pinned by a
// frame script of a small movie and the trace output a player gives for it.
#include "engine/display/Player.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <map>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

// Tokens separated by spaces: 'text' (push; no spaces inside), numbers, true false null undef,
// put:NAME (the value on the stack into a variable), fn:NAME (an empty function of that name),
// with{ ... } (the object on the stack in scope for the tokens up to the matching '}') and the
// operations of kOps.
const std::map<std::string, uint8_t> kOps = {
    {"get", 0x1C}, {"set", 0x1D}, {"getm", 0x4E}, {"setm", 0x4F}, {"callm", 0x52}, {"callf", 0x3D},
    {"new", 0x40}, {"trace", 0x26}, {"pop", 0x17}, {"typeof", 0x44}, {"add", 0x47}, {"eq", 0x49},
    {"obj", 0x43}, {"arr", 0x42}, {"instanceof", 0x54}, {"not", 0x12}, {"tonum", 0x4A}, {"tostr", 0x4B},
    {"del", 0x3A}, {"del2", 0x3B},
};

// Turns the token language above into actions on a, one token at a time; an unknown token records
// a test failure and the remaining tokens are still assembled.
void AssembleInto(ActionBuilder& a, const std::string& script)
{
    size_t i = 0;
    // i always rests either on a space or on a token's first character, and runs of spaces are
    // skipped one by one.
    while (i < script.size()) {
        if (script[i] == ' ') {
            ++i;
            continue;
        }
        // A token runs up to the next space or the end of the script, so a quoted string cannot
        // hold a space.
        size_t end = script.find(' ', i);
        if (end == std::string::npos)
            end = script.size();
        const std::string t = script.substr(i, end - i);
        i = end;
        if (t[0] == '\'') {
            // The first and last characters are dropped, so 'hello' pushes hello.
            a.PushString(t.substr(1, t.size() - 2));
        } else if (isdigit(static_cast<unsigned char>(t[0])) || (t[0] == '-' && t.size() > 1)) {
            const double d = std::stod(t);
            // Without a '.' or an 'e' the value goes in as an integer: 16711680 is pushed as an
            // int, 0.5 or 1e3 as a double.
            if (t.find_first_of(".e") == std::string::npos)
                a.PushInt(int32_t(d));
            else
                a.PushDouble(d);
        } else if (t == "true" || t == "false") {
            a.PushBool(t == "true");
        } else if (t.rfind("put:", 0) == 0) {
            // The name is pushed above the value already on the stack, then 0x4D and set are
            // emitted, so '0 obj put:o' leaves the new object in o.
            a.PushString(t.substr(4)).Op(0x4D).Op(0x1D);
        } else if (t == "with{") {
            // The body runs from just after with{ to the first ' }' that follows, so the closing
            // brace needs a space before it; i then skips those two characters.
            const size_t close = script.find(" }", i);
            // The body is assembled by a recursive call into its own builder and handed to With as
            // one block.
            ActionBuilder inner;
            AssembleInto(inner, script.substr(i, close - i));
            a.With(inner.Body());
            i = close + 2;
        } else if (t.rfind("fn:", 0) == 0) {
            // No parameters and an empty body: enough for cases that only look at the function's
            // own properties, such as its prototype.
            a.Function(t.substr(3), {}, ActionBuilder().Body());
        } else if (t == "null") {
            a.PushNull();
        } else if (t == "undef") {
            a.PushUndefined();
        } else if (auto it = kOps.find(t); it != kOps.end()) {
            a.Op(it->second);
        } else {
            ADD_FAILURE() << "unknown token " << t;
        }
    }
}

// Wraps the finished actions in a tag of code 12, which Traced hands to swftest::Movie.
Bytes Assemble(const std::string& script)
{
    ActionBuilder a;
    AssembleInto(a, script);
    return swftest::Tag(12, a.Finish());
}

// Plays the one-frame movie at the given version and joins its trace lines with '|', so lines true
// and 1 give true|1 and no output gives the empty string.
std::string Traced(const std::string& script, int version)
{
    Player p(swftest::Movie(Assemble(script), version));
    std::string out;
    for (const std::string& line : p.TraceOutput())
        out += (out.empty() ? "" : "|") + line;
    return out;
}

// One expectation: a script, the movie version it runs under and the exact trace it must produce.
struct Case {
    const char* name;
    int version;
    std::string script;
    const char* trace; // lines joined by |
};

// Each case runs in a fresh Player, and a mismatch is reported with the case's name without
// stopping the later cases.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Traced(c.script, c.version), c.trace) << c.name;
}

// A plain object made a broadcaster: `o`, with a listener `l` whose method `m` is trace.
const std::string kBroadcaster = "0 obj put:o 'o' get 1 'AsBroadcaster' get 'initialize' callm pop "
                                 "0 obj put:l 'l' get 'm' 'trace' get setm ";

} // namespace

// Calls follow one stack order: arguments last first, then their count, the object and the method
// name, so 'hello' 'm' 2 'o' get 'broadcastMessage' callm calls o.broadcastMessage('m', 'hello').
TEST(GnashFixes, AsBroadcaster)
{
    // In PrimitivesMayBeListed the string '3' does not remove the number 3; the later removal with
    // 3 itself does, leaving the list empty.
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
        {"PrimitivesMayBeListed", 8,
         kBroadcaster + "3 1 'o' get 'addListener' callm trace 'o' get '_listeners' getm 'length' getm trace "
                        "'3' 1 'o' get 'removeListener' callm trace 3 1 'o' get 'removeListener' callm trace "
                        "'o' get '_listeners' getm 'length' getm trace",
         "true|1|false|true|0"},
        {"RemovingAnUnknownListenerIsFalse", 8, kBroadcaster + "'l' get 1 'o' get 'removeListener' callm trace", "false"},
    });
}

// Version 6 movies; hasOwnProperty is called straight on an object, or as
// Object.prototype.hasOwnProperty.call(o, '__proto__') with the object pushed last.
TEST(GnashFixes, OwnProtoAndConstructor)
{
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

// '0123' reads as octal 83 and '-0123' as -83, leading blanks give plain decimal 123, and unescape
// drops a '%' at the very end of its string.
TEST(GnashFixes, GlobalObjectAndConversions)
{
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

// del on f's prototype returns false and leaves an object there, while setm can still replace it;
// the replacement has no own x, yet a constructor is still found on it.
TEST(GnashFixes, FunctionPrototypeStays)
{
    RunCases({
        {"DeleteFails", 6,
         "fn:f 'f' get 'prototype' del trace 'f' get 'prototype' getm typeof trace", "false|object"},
        {"ReplacingWorks", 6,
         "fn:f 'f' get 'prototype' 0 obj setm 'x' 1 'f' get 'prototype' getm 'hasOwnProperty' callm trace "
         "'f' get 'prototype' getm 'constructor' getm typeof trace",
         "false|function"},
    });
}

// ReadOnEachCall builds the Color on a name that is no clip, then points target at clip m; setRGB
// with 16711680 then reaches m and getRGB reads that value back.
TEST(GnashFixes, ColorTargetIsAHiddenProperty)
{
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

// The setup leaves b as 'outer' on the timeline and 'inner' on o, then calls ASSetPropFlags(o,
// 'b', 2, null), the arguments pushed last first with their count 4.
TEST(GnashFixes, DeleteByNameStopsAtTheInnermostHolder)
{
    // `b` on the timeline and, protected, on the object in `with`
    const std::string setup = "'b' 'outer' set 0 obj put:o 'o' get 'b' 'inner' setm "
                              "null 2 'b' 'o' get 4 'ASSetPropFlags' callf pop ";
    // del2 inside with looks b up from o outward: a protected b on o returns false and shields the
    // timeline's b, while an unprotected one is deleted alone and the timeline keeps outer.
    RunCases({
        {"AProtectedNameIsNotDeletedNorTheOneBehindIt", 6,
         setup + "'o' get with{ 'b' del2 trace } 'b' get trace 'o' get 'b' getm trace", "false|outer|inner"},
        {"AnUnprotectedNameGoesAlone", 6,
         "'b' 'outer' set 0 obj put:o 'o' get 'b' 'inner' setm 'o' get with{ 'b' del2 trace } "
         "'b' get trace 'o' get 'b' getm typeof trace",
         "true|outer|undefined"},
    });
}
