// Timeline scripts: action records read back, the interpreter over a table of scripts, and the
// player running frame scripts (stop, goto, sprites, the host's seek).
#include "engine/script/Vm.h"
#include "engine/display/Player.h"
#include "tests/support/SwfActions.h"
#include "tests/support/SwfRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace swf;
using swftest::ActionBuilder;
using swftest::Bytes;
using swftest::SwfWriter;
using swftest::Tag;
namespace op = swftest;

namespace {

// Parses a finished action byte buffer through a Reader over the vector's bytes, for movie version
// 6 unless told otherwise; the returned block carries the records and a damaged flag.
ActionBlock Read(const Bytes& bytes, int version = 6)
{
    Reader r(bytes.data(), bytes.size());
    return ReadActionBlock(r, version);
}

// "n:14", "s:a1", "b:true", "u", "null", "clip:/a"
std::string Describe(script::Vm& vm, const script::Value& v)
{
    using VT = script::Value::Type;
    // Turns a value into a short tagged string, so a whole stack can be compared as a vector of
    // strings; objects go through the vm's own ToString, which for a clip gives its dotted target
    // path.
    switch (v.type) {
    case VT::Undefined: return "u";
    case VT::Null: return "null";
    case VT::Boolean: return v.boolean ? "b:true" : "b:false";
    case VT::Number: return "n:" + script::NumberToString(v.number);
    case VT::String: return "s:" + v.string;
    case VT::Object: return "obj:" + vm.ToString(v);
    }
    // Reached only for a type value outside the listed enumerators.
    return "?";
}

// A timeline that only keeps score: ten frames, a label, children by name.
class FakeTimeline : public script::ActionTimeline {
public:
    // The parent pointer is not owned; children are owned by the parent's map, so a child's
    // lifetime is bounded by its parent's.
    explicit FakeTimeline(std::string name = "", FakeTimeline* parent = nullptr) : FName(std::move(name)), FParent(parent) {}
    // The frame is one-based and starts on 1; `playing` starts true, which is why cases that only
    // push values expect it to stay true.
    int frame = 1;
    bool playing = true;
    int gotos = 0;
    // The map owns each child through unique_ptr, so a reference returned by Child(name) stays
    // valid while the parent lives.
    std::map<std::string, std::unique_ptr<FakeTimeline>> children;
    script::Object* object = nullptr;

    // Creates the named child on first use with this timeline as its parent, and returns the same
    // child on repeated calls.
    FakeTimeline& Child(const std::string& name)
    {
        auto& c = children[name];
        if (!c)
            c = std::make_unique<FakeTimeline>(name, this);
        return *c;
    }
    int CurrentFrame() const override { return frame; }
    // A fixed length of ten: GotoFrame below stores any frame without clamping, so a goto past the
    // end landing on 10 has to come from the vm reading TotalFrames.
    int TotalFrames() const override { return 10; }
    // Only "intro" resolves, to frame 3; any other label gives 0, and a goto to such a label is
    // expected to leave frame and playing untouched.
    int FindLabel(const std::string& label) const override { return label == "intro" ? 3 : 0; }
    bool Playing() const override { return playing; }
    void SetPlaying(bool p) override { playing = p; }
    // Records the frame as given and counts the call in `gotos`.
    void GotoFrame(int f) override { frame = f; ++gotos; }
    script::ActionTimeline* Parent() override { return FParent; }
    // Lookup only, unlike the one-argument Child above: a missing name gives nullptr and creates
    // nothing, which is how a SetTarget to "missing" finds no timeline.
    script::ActionTimeline* Child(const std::string& name, bool) override
    {
        auto it = children.find(name);
        return it == children.end() ? nullptr : it->second.get();
    }
    std::string Name() const override { return FName; }
    // Returns a reference so the vm can store its object pointer inside the timeline and find it
    // again later.
    script::Object*& ScriptObject() override { return object; }
    // The root (no parent) returns an empty weak pointer; a child returns one tied to FAlive,
    // which expires when the child is destroyed.
    std::weak_ptr<void> Lifetime() override { return FParent ? std::weak_ptr<void>(FAlive) : std::weak_ptr<void>(); }

private:
    std::string FName;
    FakeTimeline* FParent;
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// Serves the given timeline as the root, turns a lookup key straight back into a FakeTimeline
// pointer, collects traced lines, and reports a clock fixed at zero.
class FakeHost : public script::ScriptHost {
public:
    explicit FakeHost(FakeTimeline& root) : FRoot(root) {}
    script::ActionTimeline* Root() override { return &FRoot; }
    script::ActionTimeline* Find(void* key) override { return static_cast<FakeTimeline*>(key); }
    void Trace(const std::string& line) override { trace.push_back(line); }
    double TimeMs() override { return 0; }
    std::vector<std::string> trace;

private:
    FakeTimeline& FRoot;
};

} // namespace

TEST(ActionRecords, ReadBackFromTheWriter)
{
    ActionBuilder a;
    // Records 0 to 4 are Stop, GotoFrame, GotoLabel, SetTarget and ConstantPool; the nine pushes
    // follow at 5 to 13.
    a.Op(op::aStop).GotoFrame(4).GotoLabel("intro").SetTarget("/mc").ConstantPool({"alpha", "beta"});
    a.PushString("hi").PushDouble(-2.5).PushInt(-7).PushBool(true).PushNull().PushRegister(2).PushConstant(1);
    // StoreRegister becomes record 14 and GotoFrame2 record 15; Label emits no record, only a name
    // for branches.
    a.PushConstant(300).PushFloat(0.5f).StoreRegister(3).GotoFrame2(true).Label("end");
    a.Op(0x2B); // an action read no further keeps its (empty) payload
    ActionBlock b = Read(a.Finish());
    EXPECT_FALSE(b.damaged);
    // Seventeen records: 5 + 9 pushes + StoreRegister + GotoFrame2 + the 0x2B action; the End
    // action that Finish appends is not kept as a record.
    ASSERT_EQ(b.actions.size(), 17u);
    EXPECT_EQ(b.actions[0].code, ActionStop);
    EXPECT_EQ(b.actions[1].frame, 4);
    EXPECT_EQ(b.actions[2].text, "intro");
    EXPECT_EQ(b.actions[3].text, "/mc");
    EXPECT_EQ(b.actions[4].strings, (std::vector<std::string>{"alpha", "beta"}));
    using T = PushValue::Type;
    // One expected push per row: its type, and the string, number, index and flag fields a push of
    // that type fills in.
    struct Expect { T type; std::string s; double n; uint16_t index; bool flag; };
    const Expect pushes[] = {{T::String, "hi", 0, 0, false}, {T::Double, "", -2.5, 0, false},
                             {T::Integer, "", -7, 0, false}, {T::Boolean, "", 0, 0, true},
                             {T::Null, "", 0, 0, false},     {T::Register, "", 0, 2, false},
                             {T::Constant8, "", 0, 1, false}, {T::Constant16, "", 0, 300, false},
                             {T::Float, "", 0.5, 0, false}};
    for (size_t i = 0; i < std::size(pushes); ++i) {
        const ActionRecord& r = b.actions[5 + i];
        ASSERT_EQ(r.code, ActionPush) << i;
        ASSERT_EQ(r.values.size(), 1u) << i;
        EXPECT_EQ(r.values[0].type, pushes[i].type) << i;
        EXPECT_EQ(r.values[0].string, pushes[i].s) << i;
        EXPECT_EQ(r.values[0].number, pushes[i].n) << i;
        // Register pushes keep the register number in `index`, constant pushes the pool index; 300
        // does not fit in a byte, hence Constant16 rather than Constant8.
        EXPECT_EQ(r.values[0].index, pushes[i].index) << i;
        EXPECT_EQ(r.values[0].boolean, pushes[i].flag) << i;
    }
    EXPECT_EQ(b.actions[14].registerNumber, 3);
    EXPECT_TRUE(b.actions[15].play);
    EXPECT_EQ(b.actions[16].code, 0x2B);
}

TEST(ActionRecords, BranchTargetsBecomeRecordIndices)
{
    ActionBuilder a;
    // Records come out as 0 Push, 1 If, 2 Jump, 3 Stop, 4 Jump; labels take no slot, so "after"
    // resolves to Stop at 3, and "end" resolves to 5, one past the last record.
    a.Label("top").PushBool(true).If("after").Jump("top").Label("after").Op(op::aStop).Jump("end").Label("end");
    ActionBlock b = Read(a.Finish());
    ASSERT_EQ(b.actions.size(), 5u);
    EXPECT_EQ(b.actions[1].target, 3); // If -> Stop
    EXPECT_EQ(b.actions[2].target, 0); // Jump back to the start
    EXPECT_EQ(b.actions[4].target, 5); // Jump to the End action: the end of the block

    // A branch into the middle of a record, and one before the block, have no target.
    Bytes inside = ActionBuilder().PushInt(1).Op(0x99, Bytes{0xF8, 0xFF}).Finish(); // back 8 bytes: inside the push
    EXPECT_EQ(Read(inside).actions[1].target, -1);
    // 0x8000 is -32768, far before the first byte of the block.
    Bytes before = ActionBuilder().Op(0x99, Bytes{0x00, 0x80}).Finish();
    EXPECT_EQ(Read(before).actions[0].target, -1);
}

TEST(ActionRecords, DamagedBlocksKeepWhatCameBefore)
{
    struct Case { const char* name; Bytes bytes; size_t kept; bool damaged; };
    // Raw gives the actions without the closing End action, so bytes can be appended before the
    // block is closed.
    Bytes cut = ActionBuilder().Op(op::aStop).Op(op::aPlay).Raw();
    // 0x96 is a push with a 16-bit length of 0x0020, i.e. 32, but only one payload byte follows.
    cut.insert(cut.end(), {0x96, 0x20, 0x00, 0x07}); // a push claiming 32 bytes, 1 present
    Bytes badType = ActionBuilder().Op(op::aStop).Op(0x96, Bytes{42, 1, 2}).Finish();
    Bytes noEnd = ActionBuilder().Op(op::aStop).Op(op::aPlay).Raw();
    Bytes badString = ActionBuilder().Op(op::aStop).Op(0x8C, Bytes{'a', 'b'}).Finish(); // label without terminator
    // `kept` counts the records read before the bad one; a block that simply runs out without an
    // End action keeps everything and is not marked damaged.
    for (const Case& c : {Case{"CutRecord", cut, 2, true}, Case{"UnknownPushType", badType, 1, true},
                          Case{"NoEndAction", noEnd, 2, false}, Case{"UnterminatedLabel", badString, 1, true}}) {
        ActionBlock b = Read(c.bytes);
        EXPECT_EQ(b.actions.size(), c.kept) << c.name;
        EXPECT_EQ(b.damaged, c.damaged) << c.name;
    }
}

TEST(ActionRecords, DoActionAndDoInitActionBecomeControlTags)
{
    SwfWriter w(6);
    w.FrameCount(1);
    Bytes init;
    // A DoInitAction body opens with the 16-bit sprite id, here 9, followed by its actions.
    swftest::PutU16(init, 9);
    swftest::PutBytes(init, ActionBuilder().Op(op::aPlay).Finish());
    // Tag 12 (DoAction) and tag 59 (DoInitAction) share frame 1, in that order.
    w.Tag(12, ActionBuilder().Op(op::aStop).Finish()).Tag(59, init).ShowFrame().End();
    auto movie = DecodeMovie(w.Build());
    const auto& tags = movie->timeline.frames[0].tags;
    // Only the two script tags are expected among the frame's control tags, in tag order.
    ASSERT_EQ(tags.size(), 2u);
    const auto* doAction = std::get_if<DoAction>(&tags[0]);
    ASSERT_NE(doAction, nullptr);
    ASSERT_EQ(doAction->actions->actions.size(), 1u);
    EXPECT_EQ(doAction->actions->actions[0].code, ActionStop);
    const auto* doInit = std::get_if<DoInitAction>(&tags[1]);
    ASSERT_NE(doInit, nullptr);
    EXPECT_EQ(doInit->spriteId, 9);
    EXPECT_EQ(doInit->actions->actions[0].code, ActionPlay);
}

namespace {

struct ScriptCase {
    const char* name;
    // Fills the builder with the script under test; the runner below appends the End action with
    // Finish.
    std::function<void(ActionBuilder&)> script;
    int frame;                          // the fake timeline's frame afterwards (it starts on 1)
    bool playing;
    std::vector<std::string> stack;     // bottom first
};

} // namespace

TEST(Interpreter, TableOfScripts)
{
    // GotoFrame takes a zero-based index, so GotoFrame(4) lands on frame 5 and stops, while
    // GotoFrame2 pops a one-based frame (7 lands on 7) or a label, numeric text counting as a
    // frame. Binary operators pop the right operand first: 10 - 4 = 6, then 6 / 4 = 1.5. The bit
    // cases give 12 & 10 = 8, 1 << 31 as a signed 32-bit -2147483648, and -1 >>> 28 = 15. Swap
    // then duplicate turns 1, 2 into 2, 1, 1; pool index 5 and unset register 3 push undefined.
    const ScriptCase cases[] = {
        {"Stop", [](ActionBuilder& a) { a.Op(op::aStop); }, 1, false, {}},
        {"GotoFrameStops", [](ActionBuilder& a) { a.GotoFrame(4); }, 5, false, {}},
        {"GotoFrameThenPlay", [](ActionBuilder& a) { a.GotoFrame(1).Op(op::aPlay); }, 2, true, {}},
        {"GotoFramePastTheEndClamps", [](ActionBuilder& a) { a.GotoFrame(500); }, 10, false, {}},
        {"GotoLabel", [](ActionBuilder& a) { a.GotoLabel("intro"); }, 3, false, {}},
        {"GotoMissingLabelIsIgnored", [](ActionBuilder& a) { a.GotoLabel("nowhere"); }, 1, true, {}},
        {"GotoFrame2Number", [](ActionBuilder& a) { a.PushInt(7).GotoFrame2(true); }, 7, true, {}},
        {"GotoFrame2Label", [](ActionBuilder& a) { a.PushString("intro").GotoFrame2(false); }, 3, false, {}},
        {"GotoFrame2NumericText", [](ActionBuilder& a) { a.PushString("6").GotoFrame2(false); }, 6, false, {}},
        {"NextFrame", [](ActionBuilder& a) { a.Op(op::aNextFrame).Op(op::aNextFrame); }, 3, false, {}},
        {"PrevFrameAtTheStartStays", [](ActionBuilder& a) { a.Op(op::aPrevFrame); }, 1, false, {}},
        {"Arithmetic", [](ActionBuilder& a) { a.PushInt(2).PushInt(3).PushInt(4).Op(op::aMultiply).Op(op::aAdd); }, 1, true, {"n:14"}},
        {"SubtractDivideOrder", [](ActionBuilder& a) { a.PushInt(10).PushInt(4).Op(op::aSubtract).PushInt(4).Op(op::aDivide); }, 1, true, {"n:1.5"}},
        {"DivideByZero", [](ActionBuilder& a) { a.PushInt(1).PushInt(0).Op(op::aDivide); }, 1, true, {"n:Infinity"}},
        {"Modulo", [](ActionBuilder& a) { a.PushInt(17).PushInt(5).Op(op::aModulo); }, 1, true, {"n:2"}},
        {"Add2JoinsText", [](ActionBuilder& a) { a.PushString("a").PushInt(1).Op(op::aAdd2); }, 1, true, {"s:a1"}},
        {"Add2AddsNumbers", [](ActionBuilder& a) { a.PushDouble(0.5).PushBool(true).Op(op::aAdd2); }, 1, true, {"n:1.5"}},
        {"StringAdd", [](ActionBuilder& a) { a.PushString("ab").PushString("cd").Op(op::aStringAdd); }, 1, true, {"s:abcd"}},
        {"LooseEquality", [](ActionBuilder& a) { a.PushString("5").PushInt(5).Op(op::aEquals2).PushNull().PushUndefined().Op(op::aEquals2); }, 1, true, {"b:true", "b:true"}},
        {"StrictEquality", [](ActionBuilder& a) { a.PushString("5").PushInt(5).Op(op::aStrictEquals); }, 1, true, {"b:false"}},
        {"Less2OnTextAndNumbers", [](ActionBuilder& a) { a.PushString("10").PushString("9").Op(op::aLess2).PushInt(10).PushInt(9).Op(op::aLess2); }, 1, true, {"b:true", "b:false"}},
        {"Greater", [](ActionBuilder& a) { a.PushInt(3).PushInt(2).Op(op::aGreater); }, 1, true, {"b:true"}},
        {"LessWithNaNIsUndefined", [](ActionBuilder& a) { a.PushString("x").PushInt(2).Op(op::aLess2); }, 1, true, {"u"}},
        {"Logic", [](ActionBuilder& a) { a.PushInt(1).PushInt(0).Op(op::aAnd).PushInt(1).PushInt(0).Op(op::aOr).PushInt(0).Op(op::aNot); }, 1, true, {"b:false", "b:true", "b:true"}},
        {"Bits", [](ActionBuilder& a) { a.PushInt(12).PushInt(10).Op(op::aBitAnd).PushInt(1).PushInt(31).Op(op::aBitLShift).PushInt(-1).PushInt(28).Op(op::aBitURShift); }, 1, true, {"n:8", "n:-2147483648", "n:15"}},
        {"DuplicateAndSwap", [](ActionBuilder& a) { a.PushInt(1).PushInt(2).Op(op::aStackSwap).Op(op::aPushDuplicate); }, 1, true, {"n:2", "n:1", "n:1"}},
        {"PopOfAnEmptyStackIsHarmless", [](ActionBuilder& a) { a.Op(op::aPop).Op(op::aPop).PushInt(3).Op(op::aAdd); }, 1, true, {"n:3"}},
        {"ConstantPool", [](ActionBuilder& a) { a.ConstantPool({"zero", "one"}).PushConstant(1).PushConstant(0).PushConstant(5); }, 1, true, {"s:one", "s:zero", "u"}},
        {"Registers", [](ActionBuilder& a) { a.PushInt(42).StoreRegister(1).Op(op::aPop).PushRegister(1).PushRegister(3); }, 1, true, {"n:42", "u"}},
        {"Variables", [](ActionBuilder& a) { a.PushString("x").PushInt(5).Op(op::aSetVariable).PushString("x").Op(op::aGetVariable).PushString("y").Op(op::aGetVariable); }, 1, true, {"n:5", "u"}},
        {"CurrentFrameProperty", [](ActionBuilder& a) { a.GotoFrame(3).PushString("").PushInt(4).Op(op::aGetProperty); }, 4, false, {"n:4"}},
        {"LoopSumsOneToTen", [](ActionBuilder& a) {
             // r0 = 0; r1 = 10; while (r1) { r0 += r1; r1-- }
             a.PushInt(0).StoreRegister(0).Op(op::aPop).PushInt(10).StoreRegister(1).Op(op::aPop);
             // Not of r1 is true only once r1 reaches zero, and If then jumps past the loop.
             a.Label("top").PushRegister(1).Op(op::aNot).If("done");
             // r0 = r0 + r1; the store leaves the value on the stack, so the Pop keeps the stack
             // flat on each pass.
             a.PushRegister(0).PushRegister(1).Op(op::aAdd).StoreRegister(0).Op(op::aPop);
             // r1 = r1 - 1, then back to the test at "top".
             a.PushRegister(1).PushInt(1).Op(op::aSubtract).StoreRegister(1).Op(op::aPop).Jump("top");
             // Leaves r0 = 10 + 9 + ... + 1 = 55 as the only stack entry.
             a.Label("done").PushRegister(0);
         }, 1, true, {"n:55"}},
        {"UnknownCallsPopTheirArguments", [](ActionBuilder& a) { a.PushInt(9).PushInt(1).PushInt(2).PushInt(2).PushString("f").Op(op::aCallFunction); }, 1, true, {"n:9", "u"}},
        {"FunctionBodyIsSkipped", [](ActionBuilder& a) {
             // The body length of 1 covers the Stop that follows, so Stop is skipped, playing
             // stays true, and only the push of 1 runs.
             Bytes def{'f', 0, 0, 0, 1, 0}; // name "f", no parameters, one byte of body
             a.Op(op::aDefineFunction, def).Op(op::aStop).PushInt(1);
         }, 1, true, {"n:1"}},
        {"UnknownActionsAreStepped", [](ActionBuilder& a) { a.Op(0x77).Op(0xEE, Bytes{1, 2, 3}).PushInt(4); }, 1, true, {"n:4"}},
        {"ClipMethodCall", [](ActionBuilder& a) {
             // CallMethod pops the method name, the object (this clip, fetched by GetVariable
             // "this"), the argument count 1 and the argument 8, then pushes the undefined result;
             // gotoAndStop(8) leaves frame 8 stopped.
             a.PushInt(8).PushInt(1).PushString("this").Op(op::aGetVariable).PushString("gotoAndStop").Op(op::aCallMethod);
         }, 8, false, {"u"}},
    };
    for (const ScriptCase& c : cases) {
        ActionBuilder a;
        c.script(a);
        // Run takes the block through a shared pointer.
        auto block = std::make_shared<ActionBlock>(Read(a.Finish()));
        ASSERT_FALSE(block->damaged) << c.name;
        FakeTimeline t;
        FakeHost host(t);
        script::Vm vm(6);
        // The vm is given its host for the frame before it runs anything.
        vm.BeginFrame(host);
        // 1000 instructions is far more than any case needs, so `capped` must stay false; the
        // longest case is the loop summing one to ten.
        vm.SetInstructionBudget(1000);
        // The returned stack is what the script left behind, bottom first.
        script::RunResult run = vm.Run(block, t);
        EXPECT_FALSE(run.capped) << c.name;
        EXPECT_EQ(t.frame, c.frame) << c.name;
        EXPECT_EQ(t.playing, c.playing) << c.name;
        std::vector<std::string> stack;
        for (const script::Value& v : run.stack)
            stack.push_back(Describe(vm, v));
        EXPECT_EQ(stack, c.stack) << c.name;
    }
}

TEST(Interpreter, EndlessLoopIsCutOffByTheCap)
{
    ActionBuilder a;
    // Push and pop forever: the stack never grows, so only the instruction budget can end it.
    a.Label("top").PushInt(1).Op(op::aPop).Jump("top");
    auto block = std::make_shared<ActionBlock>(Read(a.Finish()));
    FakeTimeline t;
    FakeHost host(t);
    script::Vm vm(6);
    vm.BeginFrame(host);
    vm.SetInstructionBudget(200000);
    script::RunResult run = vm.Run(block, t);
    EXPECT_TRUE(run.capped);
    // The run stops after exactly the budget's 200000 instructions and leaves nothing in it.
    EXPECT_EQ(run.executed, 200000);
    EXPECT_EQ(vm.InstructionsLeft(), 0);
    // The cap is shared: the next script of the same frame does not start at all.
    script::RunResult next = vm.Run(std::make_shared<ActionBlock>(Read(ActionBuilder().Op(op::aStop).Finish())), t);
    EXPECT_TRUE(next.capped);
    EXPECT_TRUE(t.playing);
}

TEST(Interpreter, RunawayStackAndTextAreBounded)
{
    FakeTimeline t;
    FakeHost host(t);
    script::Vm vm(6);
    vm.BeginFrame(host);
    ActionBuilder grow;
    // Pushes forever without popping, so the stack grows on every pass.
    grow.Label("top").PushInt(1).Jump("top");
    script::RunResult run = vm.Run(std::make_shared<ActionBlock>(Read(grow.Finish())), t);
    EXPECT_LE(run.stack.size(), script::Limits::MaxStack);
    // No budget is set here; the stack limit ends the run and marks it aborted instead.
    EXPECT_FALSE(run.capped); // stopped by the stack, long before the cap
    EXPECT_TRUE(run.aborted);

    // s = s + s, forty times: the text stops growing at the limit
    ActionBuilder doubling;
    // s starts as "ab"; each of the forty passes doubles it, which would reach 2 × 2^40 characters
    // without a bound.
    doubling.PushString("s").PushString("ab").Op(op::aSetVariable);
    for (int i = 0; i < 40; ++i)
        doubling.PushString("s").PushString("s").Op(op::aGetVariable).Op(op::aPushDuplicate).Op(op::aStringAdd).Op(op::aSetVariable);
    vm.BeginFrame(host);
    vm.Run(std::make_shared<ActionBlock>(Read(doubling.Finish())), t);
    // Variables set with no target live on the running timeline's clip object.
    const script::Value s = vm.GetProperty(vm.ClipObject(t), "s");
    ASSERT_EQ(s.type, script::Value::Type::String);
    // The text is cut to exactly the limit rather than left at its last length below it.
    EXPECT_EQ(s.string.size(), script::Limits::MaxStringLength);
}

TEST(Interpreter, SetTargetSteersAnotherTimeline)
{
    FakeTimeline root;
    FakeTimeline& mc = root.Child("mc");
    ActionBuilder a;
    // Under "mc": stop, then index 2 sends mc to frame 3; after the target is reset, NextFrame
    // moves the root from 1 to 2 and leaves it stopped.
    a.SetTarget("mc").Op(op::aStop).GotoFrame(2).SetTarget("").Op(op::aNextFrame);
    // A target naming no child is expected to leave mc's state as before.
    a.SetTarget("missing").Op(op::aStop).SetTarget("");
    // SetTarget2 pops the path "/mc" from the stack and reaches the same child as "mc" did, so
    // Play restarts it.
    a.PushString("/mc").Op(op::aSetTarget2).Op(op::aPlay);
    FakeHost host(root);
    script::Vm vm(6);
    vm.BeginFrame(host);
    vm.Run(std::make_shared<ActionBlock>(Read(a.Finish())), root);
    EXPECT_EQ(mc.frame, 3);
    EXPECT_TRUE(mc.playing);   // stopped, then played again through SetTarget2
    EXPECT_EQ(root.frame, 2);  // NextFrame after the target was reset
    EXPECT_FALSE(root.playing);
}

TEST(Interpreter, ConversionsFollowTheMovieVersion)
{
    using script::Value;
    struct Case { Value v; int version; double number; std::string text; bool truth; };
    // Version decides several results: undefined is 0 and "" up to 6 but NaN and "undefined" from
    // 7; null's number is 0 in 6 and NaN in 7; non-numeric text is false in 6 and true in 7; true
    // reads as "1" in 4; empty text is 0 in 4 and NaN from 5. Numbers print with up to 15
    // significant digits, so 0.1 + 0.2 shows as "0.3", and 1e21 switches to exponent form.
    const Case cases[] = {
        {Value(), 6, 0, "", false},
        {Value(), 7, NAN, "undefined", false},
        {Value("12"), 6, 12, "12", true},
        {Value(" 3.5"), 6, 3.5, " 3.5", true},
        {Value("abc"), 6, NAN, "abc", false},
        {Value("abc"), 7, NAN, "abc", true},
        {Value("0x1F"), 6, 31, "0x1F", true},
        {Value(true), 6, 1, "true", true},
        {Value(true), 4, 1, "1", true},
        {Value(0.1 + 0.2), 6, 0.1 + 0.2, "0.3", true},
        {Value(1e21), 6, 1e21, "1e+21", true},
        {Value(-0.0), 6, -0.0, "0", false},
        {Value::Null(), 6, 0, "null", false},
        {Value::Null(), 7, NAN, "null", false},
        {Value(""), 4, 0, "", false},
        {Value(""), 5, NAN, "", false},
    };
    for (const Case& c : cases) {
        // A fresh vm for each row, built for that row's version.
        script::Vm vm(c.version);
        const double n = vm.ToNumber(c.v);
        // NaN never compares equal to itself, so an expected NaN is checked with isnan.
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(n)) << c.text;
        else
            EXPECT_DOUBLE_EQ(n, c.number) << c.text;
        EXPECT_EQ(vm.ToString(c.v), c.text);
        EXPECT_EQ(vm.ToBoolean(c.v), c.truth) << c.text << " v" << c.version;
    }
    // A clip is its dotted target path, true, and not a number.
    FakeTimeline root;
    FakeTimeline& b = root.Child("a").Child("b");
    FakeHost host(root);
    script::Vm vm(6);
    vm.BeginFrame(host);
    // The clip object of the grandchild is wrapped as a value.
    const Value clip(vm.ClipObject(b));
    // The path is rooted at _level0 and follows the chain of child names root → a → b.
    EXPECT_EQ(vm.ToString(clip), "_level0.a.b");
    EXPECT_TRUE(std::isnan(vm.ToNumber(clip)));
    EXPECT_TRUE(vm.ToBoolean(clip));
}

namespace {

Bytes SquareShape(uint16_t id)
{
    swftest::ShapeBuilder sb(1, 1, 0);
    sb.Rectangle(0, 0, 200, 200, -1, 1);
    return swftest::DefineShapeBody(id, 1, swftest::Rect(0, 200, 0, 200), {swftest::SolidFill(255, 0, 0, 255, 1)}, {},
                                    1, 0, sb.Finish());
}

Bytes Place(uint16_t depth, int id, const std::string& name = {})
{
    swftest::Place2 p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = swftest::IdentityMatrix();
    p.name = name;
    return Tag(26, swftest::PlaceObject2Body(p));
}

// Left without an End action so more actions can be appended to it.
Bytes Trace(const std::string& text) { return ActionBuilder().PushString(text).Op(op::aTrace).Raw(); }

// frames[i] = the script of frame i+1 (empty: none)
std::shared_ptr<const MovieDefinition> ScriptedMovie(const std::vector<Bytes>& frames, const Bytes& firstFrameTags = {})
{
    SwfWriter w(6);
    w.FrameCount(static_cast<uint16_t>(frames.size()));
    // Any extra tags go ahead of frame 1's script.
    w.RawTagBytes(firstFrameTags);
    for (const Bytes& script : frames) {
        // An empty entry leaves that frame with no DoAction tag at all.
        if (!script.empty()) {
            Bytes body = script;
            // Closes the actions with the End action, byte 0, which Raw leaves off.
            body.push_back(0);
            w.Tag(12, body);
        }
        w.ShowFrame();
    }
    w.End();
    return DecodeMovie(w.Build());
}

} // namespace

TEST(FrameScripts, StopOnFrameOneStaysOnFrameOne)
{
    // Constructing the player already runs frame 1's script, so it is stopped before any Advance.
    Player p(ScriptedMovie({ActionBuilder().Op(op::aStop).Raw(), {}, {}}));
    EXPECT_FALSE(p.Playing());
    for (int i = 0; i < 5; ++i) {
        // Advance reports true even while the playhead is held by stop().
        EXPECT_TRUE(p.Advance(true));
        EXPECT_EQ(p.CurrentFrame(), 1);
    }
    p.Play(); // the control's Play goes on from there
    p.Advance(true);
    EXPECT_EQ(p.CurrentFrame(), 2);
}

TEST(FrameScripts, GotoAndPlayTwoOnFrameThreeCycles)
{
    Bytes back = Trace("3");
    // Index 1 is frame 2, so this is gotoAndPlay(2) run after tracing "3".
    swftest::PutBytes(back, ActionBuilder().GotoFrame(1).Op(op::aPlay).Raw()); // gotoAndPlay(2)
    Player p(ScriptedMovie({Trace("1"), Trace("2"), back}));
    // Construction traces "1" and the first step "2"; each later step runs frame 3's script and
    // then frame 2's in the same step, giving 1 + 1 + 5 × 2 = 12 lines.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(p.Advance(true));
    // Frame 3's script sends the playhead back before frame 3 is shown: the frames run go
    // 2, 3, 2, 3, ... and the playhead rests on 2 after each step from 3.
    EXPECT_EQ(p.TraceOutput(), (std::vector<std::string>{"1", "2", "3", "2", "3", "2", "3", "2", "3", "2", "3", "2"}));
    EXPECT_EQ(p.CurrentFrame(), 2);
    EXPECT_TRUE(p.Playing());
}

TEST(FrameScripts, HostSeekRunsNoScriptsOfTheFramesPassed)
{
    Bytes setX = ActionBuilder().PushString("x").PushInt(1).Op(op::aSetVariable).Raw();
    Player p(ScriptedMovie({{}, ActionBuilder().Op(op::aStop).Raw(), setX, {}, {}}));
    // The host's seek jumps directly: frames 2 and 3 run no script, so neither the stop nor the
    // set of x happens.
    p.GotoFrame(5);
    EXPECT_EQ(p.CurrentFrame(), 5);
    // An unset variable reads as empty text.
    EXPECT_EQ(p.Variable("x"), "");
    EXPECT_TRUE(p.Playing());
    // Back to frame 1 while still playing, so the next steps run frames as usual.
    p.GotoFrame(1);
    p.Advance(true); // playing runs frame 2's stop()
    p.Advance(true);
    // The second Advance stays on frame 2 because frame 2's stop() held it.
    EXPECT_EQ(p.CurrentFrame(), 2);
    EXPECT_FALSE(p.Playing());
}

TEST(FrameScripts, ScriptGotoRebuildsTheDisplayListOfTheFrame)
{
    // frame 1: square at depth 1 and gotoAndStop(3); frame 2: removes depth 1; frame 3: a second at depth 2
    SwfWriter w(6);
    w.FrameCount(3);
    // Tag 2 defines the square; frame 1 places it at depth 1 and its script's index 2 sends the
    // playhead to frame 3.
    w.Tag(2, SquareShape(1)).RawTagBytes(Place(1, 1)).Tag(12, ActionBuilder().GotoFrame(2).Finish()).ShowFrame();
    // Tag 28 removes depth 1 in frame 2.
    w.Tag(28, swftest::RemoveObject2Body(1)).ShowFrame();
    w.RawTagBytes(Place(2, 1)).Tag(12, ActionBuilder().PushString("y").PushString("3").Op(op::aSetVariable).Finish()).ShowFrame().End();
    Player p(DecodeMovie(w.Build()));
    // Frame 1's script runs during construction, so the player already rests, stopped, on frame 3.
    EXPECT_EQ(p.CurrentFrame(), 3);
    EXPECT_FALSE(p.Playing());
    std::vector<int> depths;
    for (const auto& [depth, obj] : p.Root())
        depths.push_back(depth);
    // The display list is rebuilt as if frames 1 to 3 had played: depth 1 was removed in frame 2,
    // and depth 2 was placed in frame 3.
    EXPECT_EQ(depths, (std::vector<int>{2}));
    EXPECT_EQ(p.Variable("y"), "3"); // the frame landed on runs its own script
}

TEST(FrameScripts, SpritesStopThemselvesAndSteerTheRoot)
{
    // sprite 2: three frames, stop() on its frame 1; sprite 3: one frame whose script sends the root to frame 4
    Bytes spriteTags = Tag(12, ActionBuilder().Op(op::aStop).Finish());
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    // Sprite 3's only frame targets the root, sends it to index 3, i.e. frame 4, plays it, and
    // resets the target.
    Bytes steer = Tag(12, ActionBuilder().SetTarget("/").GotoFrame(3).Op(op::aPlay).SetTarget("").Finish());
    swftest::PutBytes(steer, swftest::TagHeader(1, 0));
    SwfWriter w(6);
    w.FrameCount(6);
    // Tag 39 defines sprite 2 with three frames and sprite 3 with one.
    w.Tag(39, swftest::DefineSpriteBody(2, 3, spriteTags)).Tag(39, swftest::DefineSpriteBody(3, 1, steer));
    // Frame 1 places sprite 2 as "still" at depth 1; frame 2 places sprite 3 at depth 2.
    w.RawTagBytes(Place(1, 2, "still")).ShowFrame();
    w.RawTagBytes(Place(2, 3)).ShowFrame();
    w.ShowFrame().ShowFrame().ShowFrame().ShowFrame().End();
    Player p(DecodeMovie(w.Build()));
    p.Advance(true); // frame 2 places sprite 3, whose script sends the root on to frame 4
    EXPECT_EQ(p.CurrentFrame(), 4);
    EXPECT_TRUE(p.Playing());
    // The root plays on normally from frame 4.
    p.Advance(true);
    EXPECT_EQ(p.CurrentFrame(), 5);
    ASSERT_TRUE(p.Root().count(1));
    ASSERT_TRUE(p.Root().at(1).sprite);
    // Sprite 2 stopped itself on its own frame 1 and has stayed there while the root moved.
    EXPECT_EQ(p.Root().at(1).sprite->CurrentFrame(), 1);
    EXPECT_FALSE(p.Root().at(1).sprite->Playing());
}

TEST(FrameScripts, AScriptThatRemovesItsOwnSpriteEndsSafely)
{
    // sprite 2's script sends the root back to frame 1 (which has no sprite) and goes on using its own timeline
    Bytes script = ActionBuilder().SetTarget("/").GotoFrame(0).SetTarget("").Op(op::aStop).Op(op::aNextFrame)
                       .PushString("v").PushInt(1).Op(op::aSetVariable).Op(op::aPlay).Finish();
    // Sprite 2 gets this script on its frame 1 and two frame ends.
    Bytes spriteTags = Tag(12, script);
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    swftest::PutBytes(spriteTags, swftest::TagHeader(1, 0));
    SwfWriter w(6);
    w.FrameCount(2);
    w.Tag(39, swftest::DefineSpriteBody(2, 2, spriteTags)).ShowFrame();
    // Only frame 2 places the sprite, so going back to frame 1 removes it.
    w.RawTagBytes(Place(1, 2)).ShowFrame().End();
    Player p(DecodeMovie(w.Build()));
    // Moving to frame 2 places the sprite and runs its script, which sends the root to frame 1,
    // removing the sprite, then goes on acting on its own timeline.
    p.Advance(true);
    EXPECT_EQ(p.CurrentFrame(), 1);
    // The display list is empty, as on frame 1.
    EXPECT_TRUE(p.Root().empty());
    EXPECT_FALSE(p.Playing()); // the root's goto stopped it
}

TEST(FrameScripts, InitActionsRunOnceAndLoopsKeepRootVariables)
{
    Bytes init;
    // The init script is tied to sprite id 2.
    swftest::PutU16(init, 2);
    // i = i + 1; undefined counts as 0 in version 6, so a single run leaves "1".
    swftest::PutBytes(init, ActionBuilder().PushString("i").PushString("i").Op(op::aGetVariable).Op(op::aIncrement).Op(op::aSetVariable).Finish());
    // The same increment for n, run as frame 1's script.
    Bytes count = ActionBuilder().PushString("n").PushString("n").Op(op::aGetVariable).Op(op::aIncrement).Op(op::aSetVariable).Raw();
    SwfWriter w(6);
    w.FrameCount(2);
    // The init tag comes before frame 1's DoAction.
    w.Tag(59, init);
    Bytes body = count;
    body.push_back(0);
    w.Tag(12, body).ShowFrame().ShowFrame().End();
    Player p(DecodeMovie(w.Build()));
    // Construction runs frame 1 once; five steps run frames 2, 1, 2, 1, 2, so frame 1 runs twice
    // more.
    for (int i = 0; i < 5; ++i)
        p.Advance(true);
    // The init script ran only once, even though frame 1 was entered three times.
    EXPECT_EQ(p.Variable("i"), "1");
    EXPECT_EQ(p.Variable("n"), "3"); // frame 1 ran three times: at the start and after two loops
}
