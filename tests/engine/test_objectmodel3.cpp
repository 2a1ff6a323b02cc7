// Built-ins as the self-checking movies pin them: parseInt's "0x" with a radix, text conversion of
// an object without toString, Color's 16-bit fields, AsBroadcaster's addListener, and text field
// variables. Each case is
// a frame script of a small movie and the trace output it gives.
#include "engine/display/Player.h"
#include "tests/support/PlayerScripts.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfActions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;

namespace {

using Script = std::function<void(ActionBuilder&)>;

std::string Traced(const Script& script)
{
    ActionBuilder a;
    script(a);
    Player p(swftest::Movie(swftest::Tag(12, a.Finish()), 8));
    return swftest::Traces(p);
}

void Get(ActionBuilder& a, const std::string& name) { a.PushString(name).Op(swftest::aGetVariable); }

// trace(f(args)) for a global function and number or string arguments
void TraceGlobal(ActionBuilder& a, const std::string& f, const std::vector<Bytes>& pushes)
{
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it)
        a.Raw(*it);
    a.PushInt(int32_t(pushes.size())).PushString(f).Op(swftest::aCallFunction).Op(swftest::aTrace);
}

Bytes Str(const std::string& s) { return ActionBuilder().PushString(s).Raw(); }
Bytes Num(double d) { return ActionBuilder().PushDouble(d).Raw(); }

// obj.method(args) with its result left on the stack; args pushed by `push`, count given
void CallMethod(ActionBuilder& a, const std::string& obj, const std::string& method, int count,
                const std::function<void(ActionBuilder&)>& push = {})
{
    if (push)
        push(a);
    a.PushInt(count);
    Get(a, obj);
    a.PushString(method).Op(swftest::aCallMethod);
}

// name = new Object()
void NewObject(ActionBuilder& a, const std::string& name)
{
    a.PushString(name).PushInt(0).PushString("Object").Op(0x40).Op(swftest::aSetVariable);
}

// obj.member = <value pushed by push>
void SetMember(ActionBuilder& a, const std::string& obj, const std::string& member, const std::function<void(ActionBuilder&)>& push)
{
    Get(a, obj);
    a.PushString(member);
    push(a);
    a.Op(0x4F);
}

void TraceMember(ActionBuilder& a, const std::string& obj, const std::string& member)
{
    Get(a, obj);
    a.PushString(member).Op(swftest::aGetMember).Op(swftest::aTrace);
}

} // namespace

TEST(ObjectModel3, ParseIntReadsTheDigitsAfterHexPrefixInTheRadixGiven)
{
    struct Case {
        const char* text;
        double radix; // 0: none given
        const char* trace;
    };
    const Case cases[] = {
        {"0x123", 8, "83"}, {"0x123", 10, "123"}, {"0x1F", 0, "31"}, {"0x1F", 16, "31"},
        {"0x-11", 8, "-9"}, {" 0x123", 8, "0"}, {"0x9", 8, "NaN"}, {"0x12", 40, "NaN"},
    };
    for (const Case& c : cases) {
        const std::string out = Traced([&](ActionBuilder& a) {
            if (c.radix)
                TraceGlobal(a, "parseInt", {Str(c.text), Num(c.radix)});
            else
                TraceGlobal(a, "parseInt", {Str(c.text)});
        });
        EXPECT_EQ(out, c.trace) << c.text << " in " << c.radix;
    }
}

TEST(ObjectModel3, TextConversionAsksOnlyToString)
{
    // o.valueOf = function () { trace("valueOf"); return 5; }; o.toString = undefined
    const std::string out = Traced([](ActionBuilder& a) {
        NewObject(a, "o");
        ActionBuilder body;
        body.PushString("valueOf").Op(swftest::aTrace).PushInt(5).Op(0x3E); // Return
        SetMember(a, "o", "valueOf", [&](ActionBuilder& b) { b.Function("", {}, body.Body()); });
        SetMember(a, "o", "toString", [](ActionBuilder& b) { b.PushUndefined(); });
        Get(a, "o");
        a.Op(0x4B).Op(swftest::aTrace); // ToString: no valueOf call
        Get(a, "o");
        a.Op(0x4A).Op(swftest::aTrace); // ToNumber: valueOf
        TraceGlobal(a, "escape", {ActionBuilder().PushString("o").Op(swftest::aGetVariable).Raw()});
    });
    EXPECT_EQ(out, "[type Object]|valueOf|5|%5Btype%20Object%5D");
}

TEST(ObjectModel3, ColorFieldsCutTowardZeroAndOutOfRangeBecomeTheLowest)
{
    struct Case {
        const char* member;
        double set;
        const char* trace;
    };
    const Case cases[] = {
        {"ra", 99.9, "99.609375"},    // 255.7 / 256 cut to 255
        {"ra", -50.3, "-50"},         // -128.77 cut to -128
        {"ba", 20000, "-12800"},      // 51200 does not fit: -32768
        {"rb", 300.7, "300"},
        {"gb", 40000, "-32768"},
        {"aa", 100, "100"},
    };
    for (const Case& c : cases) {
        const std::string out = Traced([&](ActionBuilder& a) {
            // col = new Color(_root.createEmptyMovieClip("mc", 1)); t = {}; t[member] = set;
            // col.setTransform(t); trace(col.getTransform()[member])
            a.PushString("col");
            CallMethod(a, "_root", "createEmptyMovieClip", 2, [](ActionBuilder& b) { b.PushInt(1).PushString("mc"); });
            a.PushInt(1).PushString("Color").Op(0x40).Op(swftest::aSetVariable);
            NewObject(a, "t");
            SetMember(a, "t", c.member, [&](ActionBuilder& b) { b.PushDouble(c.set); });
            CallMethod(a, "col", "setTransform", 1, [](ActionBuilder& b) { Get(b, "t"); });
            a.Op(swftest::aPop);
            CallMethod(a, "col", "getTransform", 0);
            a.PushString(c.member).Op(swftest::aGetMember).Op(swftest::aTrace);
        });
        EXPECT_EQ(out, c.trace) << c.member << " = " << c.set;
    }
}

TEST(ObjectModel3, BroadcasterAddsThroughItsOwnRemoveListener)
{
    // AsBroadcaster.initialize(o); o.addListener(1); trace(o.removeListener(1)); trace(o._listeners.length)
    EXPECT_EQ(Traced([](ActionBuilder& a) {
                  NewObject(a, "o");
                  CallMethod(a, "AsBroadcaster", "initialize", 1, [](ActionBuilder& b) { Get(b, "o"); });
                  a.Op(swftest::aPop);
                  CallMethod(a, "o", "addListener", 1, [](ActionBuilder& b) { b.PushInt(1); });
                  a.Op(swftest::aTrace);
                  CallMethod(a, "o", "removeListener", 1, [](ActionBuilder& b) { b.PushInt(1); });
                  a.Op(swftest::aTrace);
                  Get(a, "o");
                  a.PushString("_listeners").Op(swftest::aGetMember).PushString("length").Op(swftest::aGetMember).Op(swftest::aTrace);
              }),
              "true|true|0");

    // an object with no _listeners but a removeListener of its own: addListener calls it, adds
    // nowhere, and says true
    EXPECT_EQ(Traced([](ActionBuilder& a) {
                  NewObject(a, "o");
                  SetMember(a, "o", "addListener", [](ActionBuilder& b) {
                      Get(b, "AsBroadcaster");
                      b.PushString("addListener").Op(swftest::aGetMember);
                  });
                  ActionBuilder body;
                  body.PushString("removing ").PushString("who").Op(swftest::aGetVariable).Op(swftest::aAdd2).Op(swftest::aTrace);
                  SetMember(a, "o", "removeListener", [&](ActionBuilder& b) { b.Function("", {"who"}, body.Body()); });
                  CallMethod(a, "o", "addListener", 1, [](ActionBuilder& b) { b.PushString("x"); });
                  a.Op(swftest::aTrace);
                  TraceMember(a, "o", "_listeners");
              }),
              "removing x|true|undefined");
}

TEST(ObjectModel3, FieldVariableBindsAtOnce)
{
    // _root.createTextField("f", 1, 0, 0, 100, 20); f.text = "Hello"; then each case's steps
    auto field = [](ActionBuilder& a) {
        CallMethod(a, "_root", "createTextField", 6,
                   [](ActionBuilder& b) { b.PushInt(20).PushInt(100).PushInt(0).PushInt(0).PushInt(1).PushString("f"); });
        a.Op(swftest::aPop);
        SetMember(a, "f", "text", [](ActionBuilder& b) { b.PushString("Hello"); });
    };
    auto set = [](ActionBuilder& a, const std::string& name, const std::string& value) {
        a.PushString(name).PushString(value).Op(swftest::aSetVariable);
    };
    // an unset variable takes the field's text when the field is bound to it
    EXPECT_EQ(Traced([&](ActionBuilder& a) {
                  field(a);
                  SetMember(a, "f", "variable", [](ActionBuilder& b) { b.PushString("v"); });
                  Get(a, "v");
                  a.Op(swftest::aTrace);
              }),
              "Hello");
    // the field reads as its variable's value in the same script that set it
    EXPECT_EQ(Traced([&](ActionBuilder& a) {
                  field(a);
                  SetMember(a, "f", "variable", [](ActionBuilder& b) { b.PushString("v"); });
                  set(a, "v", "now");
                  TraceMember(a, "f", "text");
              }),
              "now");
    // bound to a variable that has a value, the field shows that value
    EXPECT_EQ(Traced([&](ActionBuilder& a) {
                  field(a);
                  set(a, "w", "other");
                  SetMember(a, "f", "variable", [](ActionBuilder& b) { b.PushString("w"); });
                  TraceMember(a, "f", "text");
                  Get(a, "w");
                  a.Op(swftest::aTrace);
              }),
              "other|other");
}
