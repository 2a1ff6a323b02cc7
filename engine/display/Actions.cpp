/*
 * Runs one block of timeline actions on a small stack machine and converts values by the movie's
 * version. Machine walks the records from the first one, keeping its own value stack, constant
 * pool, four registers and a current target timeline. It acts on timelines only through
 * ActionTimeline: frames, playing state, variables and a few properties. Every record costs one
 * unit of env.instructionsLeft, which outlives the run. The run ends at the block's end, at Return
 * or Throw, when that budget reaches zero, or when the stack limit is hit. Actions with no effect
 * on a timeline pop their operands and push undefined, null or false where they give a value.
 */
#include "engine/display/Actions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace swf {

namespace {

using Type = ActionValue::Type;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Truncates, then wraps modulo 2^32 into a signed 32-bit value: 4294967297 gives 1, 3000000000
// gives -1294967296 and -1.5 gives -1. NaN and infinities give 0.
int32_t ToInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(m));
}

std::string NumberText(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // Whole numbers below 1e15 print with no exponent or decimals, and -0 prints as "0". Others
    // use 15 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
    if (d == std::trunc(d) && std::abs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return std::string(buf) == "-0" ? "0" : buf;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

// "/a/b" -> "_level0.a.b", as scripts see a clip turned into text.
std::string DottedPath(const std::string& slashPath)
{
    // The root "/" alone becomes just "_level0".
    std::string out = "_level0";
    for (char c : slashPath == "/" ? std::string() : slashPath)
        out += c == '/' ? '.' : c;
    return out;
}

bool LooseEquals(const ActionValue& a, const ActionValue& b, int version)
{
    // Equal types compare directly, so NaN never equals NaN. Undefined and null equal each other
    // and nothing else, and a clip equals no other type. The rest compare as numbers, so "5"
    // equals 5 and true equals 1.
    if (a.type == b.type) {
        switch (a.type) {
        case Type::Undefined: case Type::Null: return true;
        case Type::Boolean: return a.boolean == b.boolean;
        case Type::Number: return a.number == b.number;
        case Type::String: case Type::Clip: return a.string == b.string;
        }
    }
    auto nullish = [](const ActionValue& v) { return v.type == Type::Undefined || v.type == Type::Null; };
    if (nullish(a) || nullish(b))
        return nullish(a) && nullish(b);
    if (a.type == Type::Clip || b.type == Type::Clip)
        return false;
    return ToNumber(a, version) == ToNumber(b, version);
}

bool StrictEquals(const ActionValue& a, const ActionValue& b)
{
    if (a.type != b.type)
        return false;
    // Numbers use ==, so NaN is not strictly equal even to itself; other types use ActionValue's
    // ==.
    return a.type == Type::Number ? a.number == b.number : a == b;
}

// Less2: strings by code units, everything else as numbers; undefined when either is NaN.
ActionValue Compare(const ActionValue& a, const ActionValue& b, int version)
{
    if (a.type == Type::String && b.type == Type::String)
        return ActionValue::Bool(a.string < b.string);
    const double x = ToNumber(a, version), y = ToNumber(b, version);
    // NaN on either side gives undefined rather than false.
    if (std::isnan(x) || std::isnan(y))
        return ActionValue{};
    return ActionValue::Bool(x < y);
}

const char* TypeName(const ActionValue& v)
{
    switch (v.type) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    case Type::Clip: return "movieclip";
    }
    return "undefined";
}

// Bytes of a UTF-8 character at i (1 for anything that is not a lead byte).
size_t Utf8Length(const std::string& s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte alone and is clamped to the bytes left, so a lone 0xE2
    // at the end counts as one byte, as does any continuation byte.
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, s.size() - i);
}

std::string Utf8Char(uint32_t code)
{
    std::string out;
    // Encodes a code point as UTF-8, e.g. 0xE9 as C3 A9; values past 0x10FFFF are cut down to
    // 0x10FFFF.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        code = std::min<uint32_t>(code, 0x10FFFF);
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return out;
}

// Runs one block once. It holds references to the block, to the timeline the block belongs to and
// to the shared environment, and its target starts at that timeline.
class Machine {
public:
    Machine(const ActionBlock& block, ActionTimeline& self, ActionEnvironment& env)
        : FBlock(block), FSelf(self), FTarget(&self), FEnv(env) {}

    ActionRun Run();

private:
    ActionValue Pop()
    {
        if (FStack.empty())
            return ActionValue{}; // an empty stack gives undefined
        ActionValue v = std::move(FStack.back());
        FStack.pop_back();
        return v;
    }
    void Push(ActionValue v)
    {
        // Strings are cut to MaxStringLength. A full stack drops the value and sets FAborted,
        // which ends Run before the next record.
        if (v.type == Type::String && v.string.size() > ActionLimits::MaxStringLength)
            v.string.resize(ActionLimits::MaxStringLength);
        if (FStack.size() >= ActionLimits::MaxStack) {
            FAborted = true; // a runaway script: stop it rather than grow without end
            return;
        }
        FStack.push_back(std::move(v));
    }
    double PopNumber() { return ToNumber(Pop(), FEnv.swfVersion); }
    std::string PopString() { return ToString(Pop(), FEnv.swfVersion); }
    void PopN(double count)
    {
        // The count is clamped to what the stack holds, and a non-finite count pops nothing; 3.7
        // with two values pops both.
        const double n = std::isfinite(count) ? std::clamp(count, 0.0, double(FStack.size())) : 0.0;
        for (int i = 0; i < int(n); ++i)
            Pop();
    }
    // SWF 4 pushes 1 and 0 where later versions push true and false.
    ActionValue Truth(bool b) const { return FEnv.swfVersion < 5 ? ActionValue::Number(b ? 1 : 0) : ActionValue::Bool(b); }

    void PushValues(const ActionRecord& a);
    ActionValue GetVariable(const std::string& name);
    void SetVariable(const std::string& name, ActionValue value);
    ActionValue Property(ActionTimeline* t, int index);
    ActionValue Member(const ActionValue& object, const std::string& name);
    ActionValue CallMethod(const ActionValue& object, const std::string& name, std::vector<ActionValue>& args);
    // A "path:name" or "path.name" splits into the timeline and the last part.
    ActionTimeline* SplitPath(const std::string& name, std::string& last);
    void Goto(ActionTimeline* t, int frame, bool play);
    void GotoValue(const ActionValue& v, bool play, int bias);

    const ActionBlock& FBlock;
    ActionTimeline& FSelf;
    ActionTimeline* FTarget;  // SetTarget's choice; null when the target does not exist
    ActionEnvironment& FEnv;
    std::vector<ActionValue> FStack;
    std::vector<std::string> FPool;
    // Register numbers 4 and up are ignored on store and read as undefined.
    ActionValue FRegisters[4];
    bool FAborted = false;
};

void Machine::PushValues(const ActionRecord& a)
{
    // All numeric kinds become numbers. A register number past 3, or a pool index past the pool,
    // pushes undefined.
    for (const PushValue& p : a.values) {
        switch (p.type) {
        case PushValue::Type::String: Push(ActionValue::String(p.string)); break;
        case PushValue::Type::Float: case PushValue::Type::Double: case PushValue::Type::Integer:
            Push(ActionValue::Number(p.number));
            break;
        case PushValue::Type::Null: Push(ActionValue::Null()); break;
        case PushValue::Type::Undefined: Push(ActionValue{}); break;
        case PushValue::Type::Register: Push(p.index < 4 ? FRegisters[p.index] : ActionValue{}); break;
        case PushValue::Type::Boolean: Push(ActionValue::Bool(p.boolean)); break;
        case PushValue::Type::Constant8: case PushValue::Type::Constant16:
            Push(p.index < FPool.size() ? ActionValue::String(FPool[p.index]) : ActionValue{});
            break;
        }
    }
}

ActionTimeline* Machine::SplitPath(const std::string& name, std::string& last)
{
    // The last colon wins over any dot, so "a/b:x" splits into "a/b" and "x". A name with no
    // separator stays on the current target, and an empty path, as in ":x", means the root.
    size_t cut = name.rfind(':');
    if (cut == std::string::npos)
        cut = name.rfind('.');
    if (cut == std::string::npos) {
        last = name;
        return FTarget;
    }
    last = name.substr(cut + 1);
    const std::string path = name.substr(0, cut);
    if (!FTarget)
        return nullptr;
    return path.empty() ? FTarget->Resolve("/") : FTarget->Resolve(path);
}

ActionValue Machine::GetVariable(const std::string& name)
{
    std::string last;
    ActionTimeline* t = SplitPath(name, last);
    if (!t)
        return ActionValue{};
    // Lookup order: the root, this and parent names, then stored variables, then built-in
    // properties, then a child clip of that name. A stored variable called "_x" hides the
    // property.
    if (last == "_root" || last == "_level0")
        return ActionValue::Clip("/");
    if (last == "this")
        return ActionValue::Clip(t->Path());
    if (last == "_parent") {
        ActionTimeline* p = t->Resolve("..");
        return p ? ActionValue::Clip(p->Path()) : ActionValue{};
    }
    auto& vars = t->Variables();
    auto it = vars.find(last);
    if (it != vars.end())
        return it->second;
    if (!last.empty() && last[0] == '_') {
        // Each name's place in this list is the index Property takes, so "_currentframe" is 4 and
        // "_name" 13.
        static const char* const names[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes",
                                            "_alpha", "_visible", "_width", "_height", "_rotation", "_target",
                                            "_framesloaded", "_name"};
        for (int i = 0; i < int(std::size(names)); ++i)
            if (last == names[i])
                return Property(t, i);
    }
    // A resolve that lands back on t itself is not taken as a child.
    if (ActionTimeline* child = t->Resolve(last); child && child != t)
        return ActionValue::Clip(child->Path());
    return ActionValue{};
}

void Machine::SetVariable(const std::string& name, ActionValue value)
{
    std::string last;
    ActionTimeline* t = SplitPath(name, last);
    // No target or an empty name stores nothing.
    if (!t || last.empty())
        return;
    auto& vars = t->Variables();
    // At MaxVariables only names already present can be updated; new names are dropped.
    if (vars.size() >= ActionLimits::MaxVariables && !vars.count(last))
        return;
    vars[last] = std::move(value);
}

ActionValue Machine::Property(ActionTimeline* t, int index)
{
    if (!t)
        return ActionValue{};
    // Only frame counts, the target path and the name come from the timeline; index 12
    // (_framesloaded) reports every frame as loaded.
    switch (index) {
    case 4: return ActionValue::Number(t->CurrentFrame());
    case 5: case 12: return ActionValue::Number(t->TotalFrames());
    case 11: return ActionValue::String(t->Path());
    case 13: {
        const std::string p = t->Path();
        // The name is the last path part, so "/a/b" gives "b" and the root gives "".
        return ActionValue::String(p == "/" ? std::string() : p.substr(p.rfind('/') + 1));
    }
    default: return ActionValue{}; // positions, sizes, the mouse: not known to the timeline
    }
}

ActionValue Machine::Member(const ActionValue& object, const std::string& name)
{
    // A string's length is its byte count.
    if (object.type == Type::String && name == "length")
        return ActionValue::Number(double(object.string.size()));
    if (object.type != Type::Clip)
        return ActionValue{};
    // Clips resolve from the block's own timeline; the lookup runs with the target switched to the
    // clip, and the target is put back afterwards.
    ActionTimeline* t = FSelf.Resolve(object.string);
    if (!t)
        return ActionValue{};
    ActionTimeline* saved = FTarget;
    FTarget = t;
    ActionValue v = GetVariable(name);
    FTarget = saved;
    return v;
}

void Machine::Goto(ActionTimeline* t, int frame, bool play)
{
    if (!t)
        return;
    // The frame is clamped to 1..TotalFrames (at least 1), so prevFrame on frame 1 stays on 1. The
    // playing state is set either way.
    t->GotoFrame(std::clamp(frame, 1, std::max(1, t->TotalFrames())));
    t->SetPlaying(play);
}

void Machine::GotoValue(const ActionValue& v, bool play, int bias)
{
    ActionTimeline* t = FTarget;
    // Numbers are clamped to ±1e9 before the int cast, then get the bias added; NaN and infinities
    // go nowhere.
    if (v.type != Type::String) {
        const double n = ToNumber(v, FEnv.swfVersion);
        if (std::isfinite(n))
            Goto(t, int(std::clamp(n, -1e9, 1e9)) + bias, play);
        return;
    }
    std::string frame = v.string;
    // A "path:frame" string resolves the path from the current target, so "/a:5" goes to frame 5
    // of /a.
    if (size_t cut = frame.rfind(':'); cut != std::string::npos) {
        t = t ? t->Resolve(frame.substr(0, cut)) : nullptr;
        frame = frame.substr(cut + 1);
    }
    if (!t)
        return;
    char* end = nullptr;
    const long n = std::strtol(frame.c_str(), &end, 10);
    // A string strtol reads to its end is a frame number and gets the bias. Anything else is
    // looked up as a label, without the bias, so "3 " with a trailing space counts as a label. An
    // unknown label goes nowhere.
    if (!frame.empty() && end && *end == '\0')
        Goto(t, int(std::clamp<long>(n, -1000000000L, 1000000000L)) + bias, play);
    else if (int f = t->FindLabel(frame); f > 0)
        Goto(t, f, play);
}

ActionValue Machine::CallMethod(const ActionValue& object, const std::string& name, std::vector<ActionValue>& args)
{
    // Only clips have methods here, and every call gives undefined; unknown names do nothing.
    if (object.type != Type::Clip)
        return ActionValue{};
    ActionTimeline* t = FSelf.Resolve(object.string);
    if (!t)
        return ActionValue{};
    if (name == "play") {
        t->SetPlaying(true);
    } else if (name == "stop") {
        t->SetPlaying(false);
    } else if (name == "nextFrame") {
        Goto(t, t->CurrentFrame() + 1, false);
    } else if (name == "prevFrame") {
        Goto(t, t->CurrentFrame() - 1, false);
    } else if ((name == "gotoAndPlay" || name == "gotoAndStop") && !args.empty()) {
        // The target is switched to the clip so a path in the argument resolves from it; args[0]
        // is the first value popped.
        ActionTimeline* saved = FTarget;
        FTarget = t;
        GotoValue(args[0], name == "gotoAndPlay", 0);
        FTarget = saved;
    }
    return ActionValue{};
}

ActionRun Machine::Run()
{
    ActionRun run;
    const auto& actions = FBlock.actions;
    const int version = FEnv.swfVersion;
    size_t pc = 0;
    while (pc < actions.size() && !FAborted) {
        // The budget lives in env, so it is shared with every other run using the same
        // environment.
        if (FEnv.instructionsLeft <= 0) {
            run.capped = true;
            break;
        }
        --FEnv.instructionsLeft;
        ++run.executed;
        const ActionRecord& a = actions[pc];
        size_t next = pc + 1;
        // A negative target ends the block, and so does a target at or past the end.
        auto branchTo = [&](int32_t target) { next = target < 0 ? actions.size() : size_t(target); };
        switch (a.code) {
        // Timeline control
        case ActionNextFrame: if (FTarget) Goto(FTarget, FTarget->CurrentFrame() + 1, false); break;
        case ActionPrevFrame: if (FTarget) Goto(FTarget, FTarget->CurrentFrame() - 1, false); break;
        case ActionPlay: if (FTarget) FTarget->SetPlaying(true); break;
        case ActionStop: if (FTarget) FTarget->SetPlaying(false); break;
        // a.frame is 0-based, while frames here are 1-based.
        case ActionGotoFrame: Goto(FTarget, a.frame + 1, false); break;
        case ActionGotoLabel:
            if (FTarget)
                if (int f = FTarget->FindLabel(a.text); f > 0)
                    Goto(FTarget, f, false);
            break;
        case ActionGotoFrame2: GotoValue(Pop(), a.play, a.sceneBias); break;
        // A path that does not resolve leaves the target null, so target actions do nothing until
        // the next SetTarget.
        case ActionSetTarget: FTarget = a.text.empty() ? &FSelf : FSelf.Resolve(a.text); break;
        case ActionSetTarget2: {
            ActionValue v = Pop();
            // A clip gives its own path; anything else is turned into text first.
            const std::string path = v.type == Type::Clip ? v.string : ToString(v, version);
            FTarget = path.empty() ? &FSelf : FSelf.Resolve(path);
            break;
        }
        case ActionWaitForFrame:
            // The frame counts as loaded when it is within the total, so a.frame 9 needs 10
            // frames. Otherwise skipCount records are skipped, stopping at the end.
            if (!FTarget || a.frame + 1 > FTarget->TotalFrames())
                next = std::min(actions.size(), pc + 1 + size_t(a.skipCount));
            break;
        case ActionWaitForFrame2: {
            const double f = PopNumber();
            // Written as !(f <= total) so that a NaN frame also skips.
            if (!FTarget || !(f <= FTarget->TotalFrames()))
                next = std::min(actions.size(), pc + 1 + size_t(a.skipCount));
            break;
        }
        // Stack, registers, variables
        case ActionPush: PushValues(a); break;
        case ActionPop: Pop(); break;
        // Copies the top; an empty stack duplicates undefined.
        case ActionPushDuplicate: { ActionValue v = FStack.empty() ? ActionValue{} : FStack.back(); Push(std::move(v)); break; }
        // x was the top; after pushing x then y, y is on top.
        case ActionStackSwap: { ActionValue x = Pop(), y = Pop(); Push(std::move(x)); Push(std::move(y)); break; }
        // A new pool replaces the earlier one, and constant pushes index into it.
        case ActionConstantPool: FPool = a.strings; break;
        case ActionStoreRegister:
            // The value stays on the stack.
            if (a.registerNumber < 4)
                FRegisters[a.registerNumber] = FStack.empty() ? ActionValue{} : FStack.back();
            break;
        case ActionGetVariable: Push(GetVariable(PopString())); break;
        case ActionSetVariable: case ActionDefineLocal: {
            // The value lies above the name on the stack.
            ActionValue v = Pop();
            SetVariable(PopString(), std::move(v));
            break;
        }
        case ActionDefineLocal2: {
            const std::string name = PopString();
            std::string last;
            // Creates the variable as undefined only when it is absent; an existing value is kept.
            if (ActionTimeline* t = SplitPath(name, last); t && !t->Variables().count(last))
                SetVariable(name, ActionValue{});
            break;
        }
        // Delete also pops an object it does not use. It then acts as Delete2 on the name's
        // timeline and pushes whether a variable was removed.
        case ActionDelete: Pop(); [[fallthrough]];
        case ActionDelete2: {
            std::string last;
            ActionTimeline* t = SplitPath(PopString(), last);
            Push(ActionValue::Bool(t && t->Variables().erase(last) > 0));
            break;
        }
        case ActionGetProperty: {
            // The index lies above the target; an empty target path means the current target.
            const int index = int(PopNumber());
            ActionValue target = Pop();
            const std::string path = target.type == Type::Clip ? target.string : ToString(target, version);
            Push(Property(path.empty() ? FTarget : FSelf.Resolve(path), index));
            break;
        }
        // Value, index and target are popped, and nothing is set.
        case ActionSetProperty: Pop(); Pop(); Pop(); break;
        case ActionGetMember: { const std::string name = PopString(); ActionValue o = Pop(); Push(Member(o, name)); break; }
        case ActionSetMember: {
            ActionValue v = Pop();
            const std::string name = PopString();
            ActionValue o = Pop();
            // Writes straight into the clip's variables under the same MaxVariables cap as
            // SetVariable; a non-clip object discards the value.
            if (o.type == Type::Clip)
                if (ActionTimeline* t = FSelf.Resolve(o.string); t && (t->Variables().size() < ActionLimits::MaxVariables || t->Variables().count(name)))
                    t->Variables()[name] = std::move(v);
            break;
        }
        case ActionTargetPath: { ActionValue o = Pop(); Push(o.type == Type::Clip ? ActionValue::String(DottedPath(o.string)) : ActionValue{}); break; }
        // Arithmetic and logic
        case ActionAdd: { double b = PopNumber(), x = PopNumber(); Push(ActionValue::Number(x + b)); break; }
        case ActionSubtract: { double b = PopNumber(), x = PopNumber(); Push(ActionValue::Number(x - b)); break; }
        case ActionMultiply: { double b = PopNumber(), x = PopNumber(); Push(ActionValue::Number(x * b)); break; }
        case ActionDivide: {
            double b = PopNumber(), x = PopNumber();
            // Division by zero gives the string "#ERROR#" before version 5, and an infinity or NaN
            // from version 5 on.
            if (b == 0 && version < 5)
                Push(ActionValue::String("#ERROR#"));
            else
                Push(ActionValue::Number(x / b));
            break;
        }
        // fmod keeps the dividend's sign, so -7 % 3 gives -1, and x % 0 gives NaN.
        case ActionModulo: { double b = PopNumber(), x = PopNumber(); Push(ActionValue::Number(std::fmod(x, b))); break; }
        case ActionAdd2: {
            ActionValue b = Pop(), x = Pop();
            // If either side is a string the two are concatenated, so "1" plus 2 gives "12".
            // Otherwise they are added as numbers, so true plus 1 gives 2.
            if (x.type == Type::String || b.type == Type::String)
                Push(ActionValue::String(ToString(x, version) + ToString(b, version)));
            else
                Push(ActionValue::Number(ToNumber(x, version) + ToNumber(b, version)));
            break;
        }
        case ActionIncrement: Push(ActionValue::Number(PopNumber() + 1)); break;
        case ActionDecrement: Push(ActionValue::Number(PopNumber() - 1)); break;
        // Truth gives 1 or 0 before version 5.
        case ActionEquals: { double b = PopNumber(), x = PopNumber(); Push(Truth(x == b)); break; }
        case ActionLess: { double b = PopNumber(), x = PopNumber(); Push(Truth(x < b)); break; }
        case ActionEquals2: { ActionValue b = Pop(), x = Pop(); Push(ActionValue::Bool(LooseEquals(x, b, version))); break; }
        case ActionStrictEquals: { ActionValue b = Pop(), x = Pop(); Push(ActionValue::Bool(StrictEquals(x, b))); break; }
        case ActionLess2: { ActionValue b = Pop(), x = Pop(); Push(Compare(x, b, version)); break; }
        // Greater swaps the operands into Compare, testing b < x.
        case ActionGreater: { ActionValue b = Pop(), x = Pop(); Push(Compare(b, x, version)); break; }
        // Both operands are always popped and converted; nothing short-circuits.
        case ActionAnd: { bool b = ToBoolean(Pop(), version), x = ToBoolean(Pop(), version); Push(Truth(x && b)); break; }
        case ActionOr: { bool b = ToBoolean(Pop(), version), x = ToBoolean(Pop(), version); Push(Truth(x || b)); break; }
        case ActionNot: Push(Truth(!ToBoolean(Pop(), version))); break;
        // Both operands wrap through ToInt32, and results stay signed.
        case ActionBitAnd: { int32_t b = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(ActionValue::Number(x & b)); break; }
        case ActionBitOr: { int32_t b = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(ActionValue::Number(x | b)); break; }
        case ActionBitXor: { int32_t b = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(ActionValue::Number(x ^ b)); break; }
        case ActionBitLShift: {
            int32_t b = ToInt32(PopNumber()), x = ToInt32(PopNumber());
            // Shifting as unsigned keeps a negative left side defined, and the count is masked to
            // 0..31, so 1 << 33 gives 2.
            Push(ActionValue::Number(static_cast<int32_t>(static_cast<uint32_t>(x) << (b & 31))));
            break;
        }
        case ActionBitRShift: { int32_t b = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(ActionValue::Number(x >> (b & 31))); break; }
        case ActionBitURShift: {
            int32_t b = ToInt32(PopNumber()), x = ToInt32(PopNumber());
            // The result is unsigned, so -1 >>> 0 gives 4294967295.
            Push(ActionValue::Number(static_cast<uint32_t>(x) >> (b & 31)));
            break;
        }
        case ActionToInteger: Push(ActionValue::Number(ToInt32(PopNumber()))); break;
        case ActionToNumber: Push(ActionValue::Number(PopNumber())); break;
        case ActionToString: Push(ActionValue::String(PopString())); break;
        case ActionTypeOf: Push(ActionValue::String(TypeName(Pop()))); break;
        // Strings
        case ActionStringAdd: { std::string b = PopString(), x = PopString(); Push(ActionValue::String(x + b)); break; }
        case ActionStringEquals: { std::string b = PopString(), x = PopString(); Push(Truth(x == b)); break; }
        case ActionStringLess: { std::string b = PopString(), x = PopString(); Push(Truth(x < b)); break; }
        case ActionStringGreater: { std::string b = PopString(), x = PopString(); Push(Truth(x > b)); break; }
        // Counts bytes, not characters.
        case ActionStringLength: Push(ActionValue::Number(double(PopString().size()))); break;
        case ActionMBStringLength: {
            const std::string s = PopString();
            size_t n = 0;
            // Counts lead bytes as characters; a stray continuation byte counts as one.
            for (size_t i = 0; i < s.size(); i += Utf8Length(s, i))
                ++n;
            Push(ActionValue::Number(double(n)));
            break;
        }
        case ActionStringExtract: case ActionMBStringExtract: {
            // count is the top, then index, then the string.
            const double count = PopNumber(), index = PopNumber();
            const std::string s = PopString();
            // index is 1-based; out-of-range parts give what overlaps
            std::vector<size_t> starts;
            // starts holds each character's byte offset: every byte for StringExtract, and each
            // UTF-8 character for the MB form.
            for (size_t i = 0; i < s.size(); i += a.code == ActionStringExtract ? 1 : Utf8Length(s, i))
                starts.push_back(i);
            // "hello" with index 2 and count 3 gives first 1 and to 4, so "ell". An index under 1
            // starts at the first character, a negative count takes the rest, and a non-finite
            // count takes nothing.
            const double first = std::isfinite(index) ? std::max(0.0, index - 1) : 0.0;
            const double take = std::isfinite(count) ? (count < 0 ? double(starts.size()) : count) : 0.0;
            std::string out;
            if (first < double(starts.size())) {
                const size_t from = size_t(first);
                const size_t to = size_t(std::min(double(starts.size()), first + take));
                if (to > from)
                    out = s.substr(starts[from], (to < starts.size() ? starts[to] : s.size()) - starts[from]);
            }
            Push(ActionValue::String(std::move(out)));
            break;
        }
        case ActionCharToAscii: case ActionMBCharToAscii: {
            const std::string s = PopString();
            // An empty string gives 0. Otherwise it is the first byte, which the MB form decodes
            // together with its continuation bytes, so C3 A9 gives 233.
            uint32_t code = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
            if (a.code == ActionMBCharToAscii && code >= 0xC0) {
                const size_t n = Utf8Length(s, 0);
                code &= n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07;
                for (size_t i = 1; i < n; ++i)
                    code = code << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
            }
            Push(ActionValue::Number(code));
            break;
        }
        case ActionAsciiToChar: case ActionMBAsciiToChar: {
            const uint32_t code = static_cast<uint32_t>(ToInt32(PopNumber()));
            // Before version 6, AsciiToChar gives one raw byte for codes below 256; otherwise the
            // code, masked to 21 bits, is written as UTF-8.
            Push(ActionValue::String(a.code == ActionAsciiToChar && code < 256 && version < 6 ? std::string(1, char(code))
                                                                                            : Utf8Char(code & 0x1FFFFF)));
            break;
        }
        // Branches
        case ActionJump: branchTo(a.target); break;
        // Branches when the popped condition is true.
        case ActionIf: if (ToBoolean(Pop(), version)) branchTo(a.target); break;
        // Stepped over: their operands are popped and a stand-in result pushed where they give one.
        case ActionTrace: {
            std::string text = PopString();
            // The text is popped even when no trace list is set; at most 1000 lines are kept.
            if (FEnv.trace && FEnv.trace->size() < 1000)
                FEnv.trace->push_back(std::move(text));
            break;
        }
        case ActionGetTime: Push(ActionValue::Number(FEnv.timeMs)); break;
        case ActionRandomNumber: {
            const double max = PopNumber();
            // A linear congruential step on env.random, so the sequence carries across runs. The
            // result is (state >> 8) modulo max, with max cut to 4e9 and truncated, so max 10
            // gives 0..9 and 2.5 gives 0..1. A max below 1 or non-finite gives 0.
            FEnv.random = FEnv.random * 1664525u + 1013904223u;
            Push(ActionValue::Number(max >= 1 && std::isfinite(max) ? double((FEnv.random >> 8) % uint32_t(std::min(max, 4e9))) : 0.0));
            break;
        }
        case ActionGetURL2: Pop(); Pop(); break;
        case ActionCloneSprite: Pop(); Pop(); Pop(); break;
        case ActionRemoveSprite: Pop(); break;
        // Two operands, then a flag; four bounds follow only when the flag is true.
        case ActionStartDrag: {
            Pop(); Pop();
            if (ToBoolean(Pop(), version))
                PopN(4);
            break;
        }
        case ActionCall: Pop(); break;
        case ActionCallFunction: {
            // Name, then the argument count, then that many arguments are popped, and undefined is
            // pushed as the result.
            PopString();
            PopN(PopNumber());
            Push(ActionValue{});
            break;
        }
        case ActionCallMethod: {
            // The name is on top, then the object, then the count and the arguments.
            const std::string name = PopString();
            ActionValue object = Pop();
            const double n = PopNumber();
            std::vector<ActionValue> args;
            // The argument count is clamped like PopN's.
            for (int i = 0; i < (std::isfinite(n) ? int(std::clamp(n, 0.0, double(FStack.size()))) : 0); ++i)
                args.push_back(Pop());
            Push(CallMethod(object, name, args));
            break;
        }
        case ActionNewObject: PopString(); PopN(PopNumber()); Push(ActionValue{}); break;
        case ActionNewMethod: PopString(); Pop(); PopN(PopNumber()); Push(ActionValue{}); break;
        case ActionInitArray: PopN(PopNumber()); Push(ActionValue{}); break;
        // Each entry pops a name and a value, hence twice the count.
        case ActionInitObject: PopN(2 * PopNumber()); Push(ActionValue{}); break;
        case ActionEnumerate: case ActionEnumerate2: Pop(); Push(ActionValue::Null()); break; // no names follow the end marker
        case ActionInstanceOf: Pop(); Pop(); Push(ActionValue::Bool(false)); break;
        case ActionCastOp: Pop(); Pop(); Push(ActionValue::Null()); break;
        case ActionImplementsOp: Pop(); PopN(PopNumber()); break;
        case ActionExtends: Pop(); Pop(); break;
        // Only an unnamed function pushes a value; both kinds continue at a.target rather than at
        // the next record.
        case ActionDefineFunction: case ActionDefineFunction2:
            if (a.text.empty())
                Push(ActionValue{}); // a function value nothing here can call
            branchTo(a.target);
            break;
        // With pops its object and continues at a.target; Try continues at a.target as well.
        case ActionWith: Pop(); branchTo(a.target); break;
        case ActionTry: branchTo(a.target); break;
        // Both end the block.
        case ActionReturn: case ActionThrow:
            next = actions.size();
            break;
        default:
            break; // sound, quality, the network, drag end, unknown codes: nothing the frame shows
        }
        pc = next;
    }
    // Whatever is left on the stack is handed back in the result.
    run.stack = std::move(FStack);
    return run;
}

} // namespace

double ToNumber(const ActionValue& v, int version)
{
    switch (v.type) {
    // Undefined and null give NaN from version 7 and 0 before it.
    case Type::Undefined: return version >= 7 ? NaN : 0;
    case Type::Null: return version >= 7 ? NaN : 0;
    case Type::Boolean: return v.boolean ? 1 : 0;
    case Type::Number: return v.number;
    case Type::Clip: return NaN;
    case Type::String: {
        const char* s = v.string.c_str();
        // Leading whitespace is skipped but trailing whitespace is not, so " 12" gives 12 while
        // "12 " does not convert.
        while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
            ++s;
        // Blank text gives NaN from version 5 and 0 before it.
        if (*s == '\0')
            return version >= 5 ? NaN : 0;
        char* end = nullptr;
        double d;
        // From version 6 a "0x" prefix reads hexadecimal, so "0x1F" gives 31.
        if (version >= 6 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
            d = double(std::strtoll(s + 2, &end, 16));
        else
            d = std::strtod(s, &end);
        // The whole rest must be consumed and the text must start with a sign, dot or digit, so
        // "12px" is not a number.
        if (end == s || *end != '\0' || (s[0] != '-' && s[0] != '+' && s[0] != '.' && (s[0] < '0' || s[0] > '9')))
            return version >= 5 ? NaN : 0; // "inf", "nan" and words are not numbers here
        return d;
    }
    }
    return NaN;
}

std::string ToString(const ActionValue& v, int version)
{
    switch (v.type) {
    // Before version 7 undefined is empty text; before version 5 booleans are "1" and "0"; clips
    // print as dotted paths.
    case Type::Undefined: return version >= 7 ? "undefined" : "";
    case Type::Null: return "null";
    case Type::Boolean: return version >= 5 ? (v.boolean ? "true" : "false") : (v.boolean ? "1" : "0");
    case Type::Number: return NumberText(v.number);
    case Type::String: return v.string;
    case Type::Clip: return DottedPath(v.string);
    }
    return {};
}

bool ToBoolean(const ActionValue& v, int version)
{
    switch (v.type) {
    case Type::Undefined: case Type::Null: return false;
    case Type::Boolean: return v.boolean;
    case Type::Number: return v.number != 0 && !std::isnan(v.number);
    case Type::Clip: return true;
    case Type::String: {
        // From version 7 any non-empty string is true. Earlier, strings convert to numbers, so
        // "abc" and "0" are false and "1" is true.
        if (version >= 7)
            return !v.string.empty();
        const double d = ToNumber(v, version);
        return d != 0 && !std::isnan(d);
    }
    }
    return false;
}

ActionRun RunActions(const ActionBlock& block, ActionTimeline& self, ActionEnvironment& env)
{
    // A fresh Machine per call, so stack, registers, pool and target start anew and only env
    // carries over.
    Machine m(block, self, env);
    return m.Run();
}

} // namespace swf
