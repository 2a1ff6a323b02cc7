// The script machine through small movies: each case is a frame script written in a tiny
// assembler (below) and the trace output a player gives for it.
#include "engine/display/Player.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfDefinitions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;
using swftest::Traces;
using swftest::SwfWriter;

namespace {

// Tokens, separated by spaces:
//   'text' (push; may hold spaces), 12 / -1.5 (push), true false null undef, rN (push register),
//   >rN (store register), L: (label), jmp:L, if:L, an op name (see kOps),
//   fn:name(a,b) { ... }, fn2:name(1=a,2=b):registers:flags { ... }, with { ... },
//   try { ... } [catch:e | catch:rN { ... }] [finally { ... }]
const std::map<std::string, uint8_t> kOps = {
    {"add", 0x47}, {"add4", 0x0A}, {"sub", 0x0B}, {"mul", 0x0C}, {"div", 0x0D}, {"mod", 0x3F}, {"eq", 0x49},
    {"eq4", 0x0E}, {"seq", 0x66}, {"lt", 0x48}, {"gt", 0x67}, {"not", 0x12}, {"and", 0x10}, {"or", 0x11},
    {"get", 0x1C}, {"set", 0x1D}, {"getm", 0x4E}, {"setm", 0x4F}, {"callf", 0x3D}, {"callm", 0x52},
    {"new", 0x40}, {"newm", 0x53}, {"arr", 0x42}, {"obj", 0x43}, {"trace", 0x26}, {"pop", 0x17},
    {"dup", 0x4C}, {"swap", 0x4D}, {"typeof", 0x44}, {"instanceof", 0x54}, {"extends", 0x69},
    {"implements", 0x2C}, {"enum", 0x46}, {"enum2", 0x55}, {"ret", 0x3E}, {"throw", 0x2A}, {"inc", 0x50},
    {"dec", 0x51}, {"var", 0x3C}, {"var2", 0x41}, {"del", 0x3A}, {"del2", 0x3B}, {"tostr", 0x4B},
    {"tonum", 0x4A}, {"cast", 0x2B}, {"tpath", 0x45}, {"getprop", 0x22}, {"setprop", 0x23}, {"stop", 0x07},
    {"play", 0x06}, {"sadd", 0x21}, {"clone", 0x24}, {"remove", 0x25}, {"next", 0x04}, {"gettime", 0x34},
};

// Turns the token language above into action bytes. The constructor splits the whole text once,
// and Body walks the tokens from FPos through Block. Each brace-delimited body is built by Nested
// in a fresh ActionBuilder, and its bytes are handed to the construct that encloses it. FPos is
// never reset, so Body yields the script only on its first call.
class Assembler {
public:
    explicit Assembler(const std::string& text) { Tokenize(text); }
    Bytes Body()
    {
        ActionBuilder a;
        // Block returns at the end of the tokens or at the first unmatched }, so a stray closing
        // brace at top level silently ends the script there.
        Block(a);
        return a.Body();
    }

private:
    // Quoted text keeps its quotes so Block can tell the text 'true' from the keyword true. For
    // example, "'a b' add" becomes the two tokens "'a b'" and "add".
    void Tokenize(const std::string& text)
    {
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] == ' ' || text[i] == '\n') {
                ++i;
            } else if (text[i] == '\'') {
                // Quoted text ends at the next quote and has no escape, so a quote can never
                // appear inside pushed text.
                const size_t end = text.find('\'', i + 1);
                FTokens.push_back(text.substr(i, end - i + 1));
                i = end + 1;
            } else {
                // Only spaces and newlines separate tokens, so a tab stays inside the token it
                // touches.
                size_t end = text.find_first_of(" \n", i);
                if (end == std::string::npos)
                    end = text.size();
                FTokens.push_back(text.substr(i, end - i));
                i = end;
            }
        }
    }
    // Once the tokens run out this returns an empty string, so Nested's check for "{" fails
    // instead of reading past the end.
    std::string Next() { return FPos < FTokens.size() ? FTokens[FPos++] : std::string(); }
    // This tests for a prefix and does not consume the token, which lets the try parsing look for
    // "catch:e" or "catch:r2" before committing to it.
    bool Peek(const std::string& t) const { return FPos < FTokens.size() && FTokens[FPos].rfind(t, 0) == 0; }
    // This consumes the opening brace and collects the body up to its matching }. Braces nested
    // deeper are consumed by the recursive Block and Nested calls, so the } that stops this Block
    // is the right one.
    Bytes Nested()
    {
        EXPECT_EQ(Next(), "{");
        ActionBuilder inner;
        Block(inner);
        return inner.Body();
    }
    void Block(ActionBuilder& a)
    {
        while (FPos < FTokens.size()) {
            const std::string t = Next();
            if (t == "}")
                return;
            // This strips the quotes, so the token 'hi' pushes the two-character string hi.
            if (t[0] == '\'') {
                a.PushString(t.substr(1, t.size() - 2));
            } else if ((t[0] >= '0' && t[0] <= '9') || (t[0] == '-' && t.size() > 1)) {
                const double d = std::stod(t);
                // Whole numbers written without a dot push as integers: "12" gives PushInt(12).
                // "2.0" and "7.5" push doubles, because the dot decides even when the value is
                // whole.
                if (d == int32_t(d) && t.find('.') == std::string::npos)
                    a.PushInt(int32_t(d));
                else
                    a.PushDouble(d);
            } else if (t == "true" || t == "false") {
                a.PushBool(t == "true");
            } else if (t == "null") {
                a.PushNull();
            } else if (t == "undef") {
                a.PushUndefined();
            } else if (t[0] == 'r' && t.size() > 1 && isdigit(static_cast<unsigned char>(t[1]))) {
                a.PushRegister(uint8_t(std::stoi(t.substr(1))));
            } else if (t[0] == '>') {
                // The offset of 2 skips both '>' and 'r', so ">r2" stores into register 2.
                a.StoreRegister(uint8_t(std::stoi(t.substr(2))));
            } else if (t.back() == ':') {
                a.Label(t.substr(0, t.size() - 1));
            } else if (t.rfind("jmp:", 0) == 0) {
                a.Jump(t.substr(4));
            } else if (t.rfind("if:", 0) == 0) {
                a.If(t.substr(3));
            } else if (t.rfind("fn:", 0) == 0) {
                // "fn:make(n)" yields the name make and the parameters {n}. "fn:()" yields an
                // empty name and no parameters, because getline reads nothing from an empty list;
                // that is how the tables push anonymous functions.
                const size_t open = t.find('('), close = t.find(')');
                std::vector<std::string> params;
                std::stringstream list(t.substr(open + 1, close - open - 1));
                for (std::string p; std::getline(list, p, ',');)
                    params.push_back(p);
                a.Function(t.substr(3, open - 3), params, Nested());
            } else if (t.rfind("fn2:", 0) == 0) {
                const size_t open = t.find('('), close = t.find(')');
                std::vector<std::pair<uint8_t, std::string>> params;
                std::stringstream list(t.substr(open + 1, close - open - 1));
                for (std::string p; std::getline(list, p, ',');) {
                    const size_t eq = p.find('=');
                    params.emplace_back(uint8_t(std::stoi(p.substr(0, eq))), p.substr(eq + 1));
                }
                // For "fn2:f(2=a):3:4" the parameters are {(2, a)} and rest is "3:4", giving 3
                // registers and flags 4. The +2 skips the ")" and the ":" after it.
                const std::string rest = t.substr(close + 2);
                const size_t colon = rest.find(':');
                a.Function2(t.substr(4, open - 4), params, uint8_t(std::stoi(rest.substr(0, colon))),
                            uint16_t(std::stoi(rest.substr(colon + 1))), Nested());
            } else if (t == "with") {
                a.With(Nested());
            } else if (t == "try") {
                // The catch and finally parts are both optional, but catch must come first: a
                // finally written before a catch is not seen by this branch.
                Bytes body = Nested(), catchBody, finallyBody;
                std::string name;
                uint8_t reg = 0;
                bool hasCatch = false, hasFinally = false;
                if (Peek("catch:")) {
                    const std::string c = Next().substr(6);
                    // "catch:r2" gives register 2 with an empty name. Any other name is kept as
                    // written, with the register left at 0.
                    if (c[0] == 'r')
                        reg = uint8_t(std::stoi(c.substr(1)));
                    else
                        name = c;
                    catchBody = Nested();
                    hasCatch = true;
                }
                if (Peek("finally")) {
                    Next();
                    finallyBody = Nested();
                    hasFinally = true;
                }
                // A missing part is passed as a null pointer, so the builder can tell "no catch"
                // apart from an empty catch block.
                a.Try(body, hasCatch ? &catchBody : nullptr, hasFinally ? &finallyBody : nullptr, name, reg);
            } else {
                auto it = kOps.find(t);
                // An unknown token records a test failure and abandons the rest of this block,
                // while the bytes already built are still returned and played.
                if (it == kOps.end()) {
                    ADD_FAILURE() << "unknown token " << t;
                    return;
                }
                a.Op(it->second);
            }
        }
    }
    std::vector<std::string> FTokens;
    size_t FPos = 0;
};

// The single zero appended after the assembled actions closes the action list before the body is
// wrapped in a tag of kind 12. PutClipEvent closes its bodies the same way.
Bytes DoActionTag(const std::string& script)
{
    Bytes body = Assembler(script).Body();
    body.push_back(0);
    return swftest::Tag(12, body);
}

// A movie whose frames hold the scripts given (empty: none); extra tags go before frame 1's script.
std::shared_ptr<const MovieDefinition> Movie(const std::vector<std::string>& frames, int version = 6,
                                             const Bytes& definitions = {})
{
    // The frame count is the size of the vector, and an empty script still adds a ShowFrame, so
    // {"x", ""} is a two-frame movie.
    SwfWriter w(version);
    w.FrameCount(static_cast<uint16_t>(frames.size()));
    // The definitions go ahead of frame 1's script, so clips and fields placed by them already
    // exist when that script looks them up by name.
    w.RawTagBytes(definitions);
    for (const std::string& script : frames) {
        if (!script.empty())
            w.RawTagBytes(DoActionTag(script));
        w.ShowFrame();
    }
    w.End();
    return DecodeMovie(w.Build());
}

// The trace output after the given number of frames of play.
std::string Run(const std::string& script, int version = 6, int frames = 1)
{
    // Constructing the Player already plays frame 1. The default frames = 1 therefore calls
    // Advance zero times, and frames = 3 calls it twice.
    Player p(Movie({script}, version));
    for (int i = 1; i < frames; ++i)
        p.Advance(true);
    return swftest::Traces(p);
}

// One table row: name labels the failing expectation, version picks the movie version handed to
// Run, and trace is the expected output.
struct Case {
    const char* name;
    int version;
    const char* script;
    const char* trace; // lines joined by |
};

// Each case builds its own movie and Player, so variables set by one case never leak into the
// next.
void RunTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script, c.version), c.trace) << c.name;
}

} // namespace

TEST(ScriptValues, ArithmeticAndTheVersionRules)
{
    // Operands are pushed before the op that uses them: "'x' 1 set" assigns x = 1 and "o 'a' getm"
    // reads o.a. For example, "'5' 3 add" gives the text 53 because one side is text, while sub
    // converts and gives 2.
    RunTable({
        {"UndefinedIsEmptyBefore7", 6, "undef 'x' add trace", "x"},
        {"UndefinedIsWordFrom7", 7, "undef 'x' add trace", "undefinedx"},
        {"AddJoinsWhenEitherIsText", 5, "'5' 3 add trace '5' 3 sub trace", "53|2"},
        {"Version4AddIsNumeric", 4, "'a' 1 add4 trace", "1"},
        {"NamesIgnoreCaseBefore7", 6, "'Abc' 1 set 'abc' get trace", "1"},
        {"NamesKeepCaseFrom7", 7, "'Abc' 1 set 'abc' get trace 'Abc' get trace", "undefined|1"},
        {"TypeOf", 6, "1 typeof trace 'a' typeof trace undef typeof trace null typeof trace 0 obj typeof trace "
                      "fn:() { } typeof trace '_root' get typeof trace",
         "number|string|undefined|null|object|function|movieclip"},
        {"LooseAndStrictEquality", 6, "null undef eq trace null 0 eq trace '1' 1 eq trace '1' 1 seq trace", "true|false|true|false"},
        {"NaNComparesUndefined", 6, "'x' 1 lt typeof trace", "undefined"},
        {"Modulo", 6, "-7 3 mod trace 7.5 2 mod trace", "-1|1.5"},
        {"NumberText", 6, "1 3 div trace 1e21 1 mul trace 0.1 0.2 add trace", "0.333333333333333|1e+21|0.3"},
        {"DivideByZeroVersion4", 4, "1 0 div trace", "#ERROR#"},
        {"ValueOfDrivesArithmetic", 6,
         "'o' 0 obj set 'o' get 'valueOf' fn:() { 41 ret } setm 'o' get 1 add trace", "42"},
    });
}

TEST(ScriptObjects, PrototypeChainsAndAttributes)
{
    // Object literals push name/value pairs followed by the pair count: "'a' 1 'b' 2 2 obj" has
    // two members. Method calls push their arguments, then the argument count, the object and the
    // method name before callm. new works like callf, with the class name last.
    RunTable({
        {"MemberSetAndGet", 6, "'o' 0 obj set 'o' get 'a' 5 setm 'o' get 'a' getm trace", "5"},
        {"InheritedThroughPrototype", 6,
         "fn:C() { } 'C' get 'prototype' getm 'x' 7 setm 'o' 0 'C' new set 'o' get 'x' getm trace "
         "'o' get 'C' get instanceof trace 'x' 1 'o' get 'hasOwnProperty' callm trace "
         "'o' get '__proto__' getm 'C' get 'prototype' getm seq trace",
         "7|true|false|true"},
        {"ConstructorSetsThis", 6,
         "fn:P(v) { 'this' get 'v' 'v' get setm } 'p' 3 1 'P' new set 'p' get 'v' getm trace", "3"},
        {"ForInNewestFirst", 6,
         "'o' 'a' 1 'b' 2 2 obj set 'o' get enum2 L: dup null seq if:E trace jmp:L E: pop", "a|b"},
        {"SetPropFlagsHidesFromForIn", 6,
         "'o' 'a' 1 'b' 2 2 obj set 1 'a' 'o' get 3 'ASSetPropFlags' callf pop "
         "'o' get enum2 L: dup null seq if:E trace jmp:L E: pop",
         "b"},
        {"ReadOnlyAndDontDelete", 6,
         "'o' 'a' 1 1 obj set 6 'a' 'o' get 3 'ASSetPropFlags' callf pop "
         "'o' get 'a' 2 setm 'o' get 'a' del trace 'o' get 'a' getm trace",
         "false|1"},
        {"DeleteRemoves", 6, "'o' 'a' 1 1 obj set 'o' get 'a' del trace 'o' get 'a' getm typeof trace", "true|undefined"},
        {"AddPropertyGetterAndSetter", 6,
         "'o' 0 obj set fn:(v) { 'this' get 'store' 'v' get 2 mul setm } fn:() { 'this' get 'store' getm ret } 'v' 3 "
         "'o' get 'addProperty' callm pop 'o' get 'v' 5 setm 'o' get 'v' getm trace",
         "10"},
        {"GetterWithoutSetterIsReadOnly", 6,
         "'o' 0 obj set null fn:() { 42 ret } 'v' 3 'o' get 'addProperty' callm pop "
         "'o' get 'v' 1 setm 'o' get 'v' getm trace",
         "42"},
        {"ExtendsAndSuper", 6,
         "fn:A() { } 'A' get 'prototype' getm 'm' fn:() { 'A' ret } setm "
         "fn:B() { } 'B' get 'A' get extends "
         "'B' get 'prototype' getm 'm' fn:() { 'B' 0 'super' get 'm' callm add ret } setm "
         "'b' 0 'B' new set 0 'b' get 'm' callm trace 'b' get 'A' get instanceof trace",
         "BA|true"},
        {"ImplementsCountsForInstanceOf", 6,
         "fn:I() { } fn:K() { } 'I' get 1 'K' get implements 'k' 0 'K' new set 'k' get 'I' get instanceof trace "
         "'I' get 'k' get cast typeof trace 'I' get 0 obj cast trace",
         "true|object|null"},
        {"CallAndApply", 6,
         "fn:f(a,b) { 'this' get 'n' getm 'a' get add 'b' get add ret } 'o' 'n' 1 1 obj set "
         "3 2 'o' get 3 'f' get 'call' callm trace "
         "20 10 2 arr 'o' get 2 'f' get 'apply' callm trace",
         "6|31"},
    });
}

TEST(ScriptFunctions, ClosuresRegistersAndRecursion)
{
    // Calls push their arguments last first, then the count and the function name, so "3 2 1 3 'f'
    // callf" calls f(1, 2, 3) and "10 1 'make' callf" calls make(10).
    RunTable({
        {"ClosureKeepsItsVariable", 6,
         "fn:make(n) { fn:() { 'n' 'n' get 1 add set 'n' get ret } ret } 'f' 10 1 'make' callf set "
         "0 'f' callf trace 0 'f' callf trace",
         "11|12"},
        {"TwoClosuresTwoVariables", 6,
         "fn:make(n) { fn:() { 'n' 'n' get 1 add set 'n' get ret } ret } 'f' 10 1 'make' callf set "
         "'g' 100 1 'make' callf set 0 'f' callf trace 0 'g' callf trace 0 'f' callf trace",
         "11|101|12"},
        {"Recursion", 6,
         "fn:fact(n) { 'n' get 2 lt if:base 'n' get 1 sub 1 'fact' callf 'n' get mul ret base: 1 ret } "
         "5 1 'fact' callf trace",
         "120"},
        {"Function2ParamsInRegisters", 7,
         "fn2:f(2=a):3:4 { r1 'length' getm trace r2 trace } 'y' 'x' 2 'f' callf pop", "2|x"},
        {"Function2PreloadsThis", 7,
         "'o' 'n' 'oh' 1 obj set 'o' get 'm' fn2:():3:1 { r1 'n' getm ret } setm 0 'o' get 'm' callm trace", "oh"},
        {"LocalsStayLocal", 6,
         "'v' 'outer' set fn:f() { 'v' 'inner' var 'v' get trace } 0 'f' callf pop 'v' get trace", "inner|outer"},
        {"AssignmentWithoutVarGoesToTheTimeline", 6, "fn:f() { 'w' 5 set } 0 'f' callf pop 'w' get trace", "5"},
        {"ArgumentsObject", 6, "fn:f() { 'arguments' get 'length' getm ret } 3 2 1 3 'f' callf trace", "3"},
    });
}

TEST(ScriptBlocks, WithAndExceptions)
{
    // The final "'k' get typeof" gives undefined, which shows that the read and the write inside
    // with went to o and not to the timeline.
    RunTable({
        {"WithReadsAndWritesTheObject", 6,
         "'o' 'k' 3 1 obj set 'o' get with { 'k' get trace 'k' 4 set } 'o' get 'k' getm trace 'k' get typeof trace",
         "3|4|undefined"},
        {"CatchAndFinally", 6, "try { 'boom' throw 'no' trace } catch:e { 'e' get trace } finally { 'fin' trace } 'after' trace",
         "boom|fin|after"},
        {"ThrowFromAFunction", 6, "fn:g() { 'x' throw } try { 0 'g' callf pop } catch:e { 'caught ' 'e' get add trace }",
         "caught x"},
        {"CatchIntoARegister", 6, "try { 7 throw } catch:r2 { r2 trace }", "7"},
        {"FinallyRunsOnReturn", 6, "fn:h() { try { 1 ret } finally { 'f' trace } } 0 'h' callf trace", "f|1"},
        {"FinallyWithoutCatchRethrows", 6,
         "try { try { 'e' throw } finally { 'inner' trace } } catch:x { 'outer ' 'x' get add trace }", "inner|outer e"},
        {"UncaughtThrowEndsTheScript", 6, "'a' trace 'z' throw 'b' trace", "a"},
        {"ReturnFromInsideWith", 6, "'o' 'k' 8 1 obj set fn:f() { 'o' get with { 'k' get ret } 'not here' ret } 0 'f' callf trace", "8"},
    });
}

TEST(ScriptBuiltins, ArrayStringMathGlobals)
{
    RunTable({
        {"ArrayJoin", 6, "'a' 3 2 1 3 arr set '-' 1 'a' get 'join' callm trace 'a' get 'length' getm trace", "1-2-3|3"},
        {"ArraySortNumericDescending", 6, "'a' 10 9 1 3 arr set 18 1 'a' get 'sort' callm pop 'a' get tostr trace", "10,9,1"},
        {"ArraySortAsText", 6, "'a' 10 9 1 3 arr set 0 'a' get 'sort' callm pop 'a' get tostr trace", "1,10,9"},
        {"ArraySortWithAFunction", 6,
         "'a' 2 3 1 3 arr set fn:(x,y) { 'y' get 'x' get sub ret } 1 'a' get 'sort' callm pop 'a' get tostr trace", "3,2,1"},
        {"ArraySortOn", 6,
         "'a' 'n' 2 1 obj 'n' 1 1 obj 2 arr set 'n' 1 'a' get 'sortOn' callm pop 'a' get '0' getm 'n' getm trace", "1"},
        {"ArrayPushPopSpliceSlice", 6,
         "'a' 0 arr set 'z' 'y' 'x' 3 'a' get 'push' callm trace 0 'a' get 'pop' callm trace "
         "1 0 2 'a' get 'splice' callm tostr trace 'a' get tostr trace",
         "3|z|x|y"},
        {"ArrayLengthGrowsAndShrinks", 6, "'a' 0 arr set 'a' get '4' 1 setm 'a' get 'length' getm trace "
                                         "'a' get 'length' 1 setm 'a' get 'length' getm trace", "5|1"},
        {"StringMethods", 6,
         "' ' 1 'Hello World' 'split' callm 'length' getm trace 2 1 2 'abcdef' 'substr' callm trace "
         "0 'abc' 'toUpperCase' callm trace 'c' 1 'abc' 'indexOf' callm trace 'abc' 'length' getm trace "
         "1 1 'abc' 'charAt' callm trace 98 97 2 'String' get 'fromCharCode' callm trace",
         "2|bc|ABC|2|3|b|ab"},
        {"MathAndGlobals", 6,
         "2 10 2 'Math' get 'pow' callm trace '0x1F' 1 'parseInt' callf trace '3.5px' 1 'parseFloat' callf trace "
         "'x' 1 'isNaN' callf trace -2.5 1 'Math' get 'round' callm trace 'a b' 1 'escape' callf trace",
         "100|31|3.5|true|-2|a%20b"},
        {"NumberToStringRadix", 6, "16 1 255 1 'Number' new 'toString' callm trace", "ff"},
        {"SystemCapabilities", 6, "'System' get 'capabilities' getm 'os' getm trace", "Linux"},
        {"DateParts", 6, "'d' 1 2 2000 3 'Date' new set 0 'd' get 'getMonth' callm trace 0 'd' get 'getFullYear' callm trace", "2|2000"},
    });
}

namespace {

// A movie with sprite 2 (two frames) exported as "thing" and placed on frame 1 as "mc".
Bytes SpriteDefinitions()
{
    // Two empty tags of kind 1 make up the sprite's contents, one for each of its two frames.
    Bytes spriteTags = swftest::TagHeader(1, 0);
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    Bytes defs = swftest::Tag(39, swftest::DefineSpriteBody(2, 2, spriteTags));
    Bytes exports;
    // The export list holds one entry: character 2 followed by the zero-ended name "thing" that
    // attachMovie looks up below.
    swftest::PutU16(exports, 1);
    swftest::PutU16(exports, 2);
    for (char c : std::string("thing"))
        exports.push_back(uint8_t(c));
    exports.push_back(0);
    swftest::PutBytes(defs, swftest::Tag(56, exports));
    swftest::Place2 p;
    // Depth 1 with the instance name mc is how every script in these tables reaches the sprite, as
    // 'mc' get.
    p.depth = 1;
    p.characterId = 2;
    p.matrix = swftest::IdentityMatrix();
    p.name = "mc";
    swftest::PutBytes(defs, swftest::Tag(26, swftest::PlaceObject2Body(p)));
    return defs;
}

std::string RunWithSprite(const std::string& script)
{
    // Every case here runs as version 6 with the sprite placed before the script of frame 1.
    Player p(Movie({script}, 6, SpriteDefinitions()));
    return swftest::Traces(p);
}

} // namespace

TEST(ScriptClips, PropertiesAndDisplayListMethods)
{
    // createEmptyMovieClip('e', 5) puts e at depth 5, so getDepth gives 5 and getNextHighestDepth
    // on the root gives 6, one above the highest depth in use.
    const Case cases[] = {
        {"NameTargetFrames", 6, "'mc' get '_name' getm trace 'mc' get '_target' getm trace 'mc' get '_totalframes' getm trace "
                                "'mc' get tostr trace",
         "mc|/mc|2|_level0.mc"},
        {"PositionScaleAlpha", 6,
         "'mc' get '_x' 12.5 setm 'mc' get '_xscale' 50 setm 'mc' get '_alpha' 25 setm "
         "'mc' get '_x' getm trace 'mc' get '_xscale' getm trace 'mc' get '_alpha' getm trace",
         "12.5|50|25"},
        {"VariablesLiveOnTheClip", 6, "'mc' get 'v' 9 setm '/mc:v' get trace 'mc.v' get trace", "9|9"},
        {"CreateEmptyMovieClip", 6,
         "5 'e' 2 '_root' get 'createEmptyMovieClip' callm '_name' getm trace 0 'e' get 'getDepth' callm trace "
         "0 '_root' get 'getNextHighestDepth' callm trace",
         "e|5|6"},
        {"DuplicateCopiesThePlacement", 6,
         "'mc' get '_x' 30 setm 2 'mc2' 2 'mc' get 'duplicateMovieClip' callm pop 'mc2' get '_x' getm trace "
         "'mc2' get '_totalframes' getm trace",
         "30|2"},
        {"SwapDepthsAndRemove", 6,
         "2 'mc2' 2 'mc' get 'duplicateMovieClip' callm pop 7 1 'mc2' get 'swapDepths' callm pop "
         "0 'mc2' get 'getDepth' callm trace 0 'mc2' get 'removeMovieClip' callm pop 'mc2' get typeof trace",
         "7|undefined"},
        {"AttachMovieByExportName", 6,
         "3 't' 'thing' 3 '_root' get 'attachMovie' callm pop 't' get '_totalframes' getm trace "
         "0 'nothing' 'x' 3 '_root' get 'attachMovie' callm typeof trace",
         "2|undefined"},
        {"GotoOnAClip", 6, "2 1 'mc' get 'gotoAndStop' callm pop 'mc' get '_currentframe' getm trace", "2"},
        {"ParentAndRoot", 6, "'mc' get '_parent' getm '_root' get seq trace", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunWithSprite(c.script), c.trace) << c.name;
}

TEST(ScriptTicks, TimeGoesOnAfterTheRootStops)
{
    // frame 1 counts every enterFrame on the root; frame 2 stops the root
    Player p(Movie({"'_root' get 'onEnterFrame' fn:() { 'n' 'n' get 1 add set } setm 'n' 0 set", "stop"}));
    // The nine Advance calls plus the frame played by the constructor make the 10 ticks checked
    // below, while the stop on frame 2 holds the root there.
    for (int i = 1; i < 10; ++i)
        p.Advance(true);
    EXPECT_EQ(p.Ticks(), 10);
    EXPECT_EQ(p.CurrentFrame(), 2);
    EXPECT_EQ(p.Variable("n"), "9"); // the handler runs from the second frame on
}

TEST(ScriptTicks, IntervalsAndTimerFollowTheFrameRate)
{
    // 12 frames a second: time moves 83.3 ms a frame; an interval of 200 ms set on frame 1 is due
    // at 283.3 ms and fires on frames 4, 7, 10 and 13.
    SwfWriter w(6);
    // With one frame the root never leaves frame 1, so each Advance is only a tick of time at 12
    // frames a second.
    w.FrameRate(12).FrameCount(1);
    w.RawTagBytes(DoActionTag("200 fn:() { 'k' 'k' get 1 add set } 2 'setInterval' callf pop 'k' 0 set"));
    w.ShowFrame().End();
    Player p(DecodeMovie(w.Build()));
    // Twelve Advance calls plus the constructor's frame give 13 ticks. k is set to 0 in the same
    // script, after setInterval but before the first firing, so it counts the firings from zero.
    for (int i = 1; i < 13; ++i)
        p.Advance(true);
    EXPECT_EQ(p.Variable("k"), "4");
    EXPECT_EQ(p.Ticks(), 13);
}

TEST(ScriptCaps, HostileScriptsAreCutOffAndTheMovieGoesOn)
{
    struct Hostile {
        const char* name;
        const char* script;
    };
    // Each script runs forever unless the player stops it: a jump loop, unbounded recursion, a
    // growing array, or a string that doubles on every pass.
    const Hostile cases[] = {
        {"EndlessLoop", "L: jmp:L"},
        {"EndlessRecursion", "fn:r() { 0 'r' callf ret } 0 'r' callf pop"},
        {"EndlessAllocation", "'a' 0 arr set L: 0 obj 1 'a' get 'push' callm pop jmp:L"},
        {"EndlessStringGrowth", "'s' 'ab' set L: 's' 's' get 's' get add set jmp:L"},
    };
    for (const Hostile& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // The trace appended after the hostile part shows whether the script went on after being
        // stopped. Frame 2's own trace shows the movie kept playing.
        Player p(Movie({std::string(c.script) + " 'not reached' trace", "'frame 2' trace"}));
        p.Advance(true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The whole trace list is compared, so any extra line, including 'not reached', fails the
        // case.
        EXPECT_EQ(p.TraceOutput(), (std::vector<std::string>{"frame 2"})) << c.name;
        EXPECT_EQ(p.CurrentFrame(), 2) << c.name;
        EXPECT_LT(seconds, 5.0) << c.name; // a frame's budget, not a hang
    }
}

TEST(ScriptMemory, GarbageOfEveryFrameIsCollected)
{
    // every frame makes 2000 objects linked in a chain and drops them
    Player p(Movie({"'i' 0 set 'head' null set L: 'i' get 2000 lt not if:E "
                    "'head' 'next' 'head' get 1 obj set 'i' 'i' get 1 add set jmp:L E: play",
                    "'i' 0 set 'head' null set L: 'i' get 2000 lt not if:E "
                    "'head' 'next' 'head' get 1 obj set 'i' 'i' get 1 add set jmp:L E: play"}));
    for (int i = 0; i < 100; ++i)
        p.Advance(true);
    EXPECT_LT(p.Script().LiveObjects(), 60000u); // 200000 made; only the last chains stay
}

namespace {

// Sprite "mc" as above, a field "field" on the root bound to variable "score" (text "7"), and a
// field "label" inside "mc" bound to "_root.mc.caption" with no text.
Bytes FieldDefinitions()
{
    // The root field is character 3, placed at depth 2 as "field" next to the sprite at depth 1,
    // and bound to score with the text "7".
    Bytes defs = SpriteDefinitions();
    swftest::EditTextSpec bound;
    bound.bounds = swftest::Rect(0, 2000, 0, 400);
    bound.variable = "score";
    bound.text = "7";
    swftest::PutBytes(defs, swftest::Tag(37, swftest::DefineEditTextBody(3, bound)));
    swftest::Place2 p;
    p.depth = 2;
    p.characterId = 3;
    p.matrix = swftest::IdentityMatrix();
    p.name = "field";
    swftest::PutBytes(defs, swftest::Tag(26, swftest::PlaceObject2Body(p)));
    return defs;
}

std::unique_ptr<Player> FieldPlayer(const std::vector<std::string>& frames)
{
    return std::make_unique<Player>(Movie(frames, 6, FieldDefinitions()));
}

// This scans the display list for the first entry with the given name whose character is an
// edit-text field. It returns null when there is no such entry or when the name belongs to another
// kind, which is why the bindings test asserts non-null before reading.
const EditTextCharacter* FieldOn(const DisplayList& list, const std::string& name)
{
    for (const auto& [depth, obj] : list)
        if (obj.name == name && obj.character && obj.character->kind == Character::Kind::EditText)
            return static_cast<const EditTextCharacter*>(obj.character.get());
    return nullptr;
}

} // namespace

TEST(ScriptText, FieldsAsObjects)
{
    // Every case gets a fresh version-6 player built from FieldDefinitions, so a field changed by
    // one case starts from "7" in the next.
    const Case cases[] = {
        {"TextAndVariableOfAPlacedField", 6,
         "'field' get 'text' getm trace 'field' get 'variable' getm trace 'field' get typeof trace", "7|score|object"},
        {"WrittenTextReadsBackAndSetsTheVariable", 6,
         "'field' get 'text' 'hi' setm 'field' get 'text' getm trace 'score' get trace 'field' get 'length' getm trace",
         "hi|hi|2"},
        {"LookProperties", 6,
         "'field' get 'border' true setm 'field' get 'borderColor' 16711680 setm 'field' get 'background' getm trace "
         "'field' get 'borderColor' getm trace 'field' get 'textColor' 255 setm 'field' get 'textColor' getm trace "
         "'field' get 'background' true setm 'field' get 'backgroundColor' 65280 setm "
         "'field' get 'backgroundColor' getm trace 'field' get 'background' getm trace",
         "false|16711680|255|65280|true"},
        {"LayoutFlags", 6,
         "'field' get 'autoSize' getm trace 'field' get 'autoSize' 'left' setm 'field' get 'autoSize' getm trace "
         "'field' get 'wordWrap' true setm 'field' get 'multiline' true setm 'field' get 'embedFonts' true setm "
         "'field' get 'wordWrap' getm trace 'field' get 'multiline' getm trace 'field' get 'embedFonts' getm trace "
         "'field' get 'scroll' getm trace 'field' get 'maxscroll' getm trace",
         "none|left|true|true|true|1|1"},
        {"HtmlTextKeepsTheFormatOfItsFirstRun", 6,
         "'field' get 'html' true setm 'field' get 'htmlText' '<p><font color=\"#FF0000\">old</font></p>' setm "
         "'field' get 'text' 'new' setm 'field' get 'htmlText' getm trace 'field' get 'text' getm trace",
         "<p><font color=\"#FF0000\">new</font></p>|new"},
        {"CreateTextFieldAndGeometry", 6,
         "40 100 20 10 4 't' 6 'mc' get 'createTextField' callm typeof trace 'mc' get 't' getm '_x' getm trace "
         "'mc' get 't' getm '_width' getm trace 0 'mc' get 't' getm 'getDepth' callm trace "
         "'mc' get 't' getm '_target' getm trace 'mc' get 't' getm 'text' getm tostr 'length' getm trace",
         "undefined|10|100|4|/mc/t|0"},
        {"TextFormatAppliesToTheWholeField", 6,
         "'f' 0 'TextFormat' new set 'f' get 'size' 20 setm 'f' get 'color' 255 setm 'f' get 1 'field' get "
         "'setTextFormat' callm pop 0 'field' get 'getTextFormat' callm 'size' getm trace "
         "0 'field' get 'getTextFormat' callm 'color' getm trace 'f' get 'bold' getm trace",
         "20|255|null"},
        {"RemoveTextField", 6,
         "0 'field' get 'removeTextField' callm pop 'field' get typeof trace", "undefined"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Traces(*FieldPlayer({c.script})), c.trace) << c.name;
    }
}

TEST(ScriptText, CreateTextFieldReturnsTheFieldFromVersion8)
{
    // At version 8 createTextField returns the new field, so _name reads t. The version-6 geometry
    // case above traces undefined for the same call.
    Player p(Movie({"10 10 0 0 1 't' 6 '_root' get 'createTextField' callm '_name' getm trace"}, 8));
    EXPECT_EQ(Traces(p), "t");
}

TEST(ScriptText, VariableBindingsBothWays)
{
    // The field's text gives an unset variable its value; a variable set later shows in the field,
    // through a dotted path too; a field on a stopped root follows its variable every tick.
    auto player = FieldPlayer({"'score' get trace '_level0.score' 'x' 'y' add set", "'score' 42 set", "stop"});
    Player& p = *player;
    // score has never been set, so it takes the field's text "7".
    EXPECT_EQ(Traces(p), "7");
    ASSERT_NE(FieldOn(p.Root(), "field"), nullptr);
    // Setting _level0.score to 'x' 'y' add reaches the bound field within the same frame, so its
    // text already reads xy.
    EXPECT_EQ(FieldOn(p.Root(), "field")->initialText.value_or(""), "xy");
    p.Advance(true);
    EXPECT_EQ(FieldOn(p.Root(), "field")->initialText.value_or(""), "42");
    p.Advance(true);
    // The third Advance runs on a stopped root, and the field still shows the variable's value of
    // 42.
    p.Advance(true);
    EXPECT_EQ(FieldOn(p.Root(), "field")->initialText.value_or(""), "42");
}

namespace {

// One onClipEvent record: 4-byte event flags (version 6 on), size, actions.
void PutClipEvent(Bytes& out, uint32_t events, const std::string& script)
{
    // The body is assembled and closed with a zero byte exactly like a frame script, then written
    // after the event word and the body's size in bytes.
    Bytes body = Assembler(script).Body();
    body.push_back(0);
    swftest::PutU32(out, events);
    swftest::PutU32(out, uint32_t(body.size()));
    swftest::PutBytes(out, body);
}

} // namespace

TEST(ScriptClipEvents, OrderOfConstructLoadFrameScriptsEnterFrameAndUnload)
{
    // Sprite 2 traces on its first frame; placed as "mc" with handlers for construct (0x40000),
    // load (1), enterFrame (2) and unload (4); the root removes it on frame 3.
    Bytes spriteTags = DoActionTag("'mc frame 1' trace");
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    Bytes defs = swftest::Tag(39, swftest::DefineSpriteBody(2, 2, spriteTags));
    swftest::Place2 p;
    p.depth = 1;
    p.characterId = 2;
    p.matrix = swftest::IdentityMatrix();
    p.name = "mc";
    Bytes place = swftest::PlaceObject2Body(p);
    // A flag bit is set on the first byte of the placement body, and the block of clip-event
    // records built below is appended to that body.
    place[0] |= 0x80;
    Bytes events;
    swftest::PutU16(events, 0);
    // 0x40007 is the union of the four handlers' flags: 0x40000 | 1 | 2 | 4.
    swftest::PutU32(events, 0x40007);
    PutClipEvent(events, 0x40000, "'construct' trace");
    PutClipEvent(events, 0x1, "'load' trace 'this' get '_name' getm trace");
    PutClipEvent(events, 0x2, "'enter' trace");
    PutClipEvent(events, 0x4, "'unload' trace");
    // A zero event word follows the last record.
    swftest::PutU32(events, 0);
    swftest::PutBytes(place, events);
    swftest::PutBytes(defs, swftest::Tag(26, place));

    SwfWriter w(6);
    w.FrameCount(3);
    w.RawTagBytes(defs);
    w.RawTagBytes(DoActionTag("'root 1' trace"));
    w.ShowFrame();
    w.ShowFrame();
    // The clip at depth 1 is removed on frame 3, ahead of that frame's script, so its unload trace
    // comes before "root 3".
    w.RawTagBytes(swftest::Tag(28, swftest::RemoveObject2Body(1)));
    w.RawTagBytes(DoActionTag("'root 3' trace"));
    w.ShowFrame();
    w.End();
    Player player(DecodeMovie(w.Build()));
    // The constructor plays frame 1 and the two Advance calls play frames 2 and 3, the last frame
    // of the movie.
    player.Advance(true);
    player.Advance(true);
    // Constructed at once, loaded before its first frame's script, which runs before the script
    // of the root frame after it; enterFrame before each later frame; a child's frame (looped
    // back to 1) before its parent's; unload where it is removed, before the script after it.
    EXPECT_EQ(Traces(player), "construct|load|mc|mc frame 1|root 1|enter|enter|mc frame 1|unload|root 3");
}

TEST(ScriptColor, SetRGBAndTransformsOnAClip)
{
    // A Color is built on a clip, either from the clip object or from a target path string. With
    // 'nothing' it has no clip to read, and getRGB gives 0.
    const Case cases[] = {
        {"SetRGBReadsBack", 6,
         "'c' 'mc' get 1 'Color' new set 16711935 1 'c' get 'setRGB' callm pop 0 'c' get 'getRGB' callm trace "
         "0 'c' get 'getTransform' callm 'ra' getm trace",
         "16711935|0"},
        {"SetTransformChangesOnlyWhatIsGiven", 6,
         "'c' 'mc' get 1 'Color' new set 'ra' 50 'ab' -20 2 obj 1 'c' get 'setTransform' callm pop "
         "'t' 0 'c' get 'getTransform' callm set 't' get 'ra' getm trace 't' get 'ab' getm trace 't' get 'ga' getm trace",
         "50|-20|100"},
        {"ATargetPathResolvesFromTheRoot", 6,
         "'c' 'mc' 1 'Color' new set 255 1 'c' get 'setRGB' callm pop 0 'c' get 'getRGB' callm trace", "255"},
        {"NoClipNoColour", 6, "'c' 'nothing' 1 'Color' new set 0 'c' get 'getRGB' callm trace", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunWithSprite(c.script), c.trace) << c.name;
}
