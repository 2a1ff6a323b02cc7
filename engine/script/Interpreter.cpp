// The action loop: one activation's actions with its stack, registers and scope chain. Nested
// blocks (with, try) run as sub-ranges of the same loop; a branch out of one ends it.
#include "engine/script/Frame.h"
#include "engine/script/InputClasses.h"
#include "engine/swf/HtmlText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace swf::script {

namespace {

using T = Value::Type;

struct Outcome {
    enum Kind { Normal, Return, Jump } kind = Normal;
    size_t target = 0;
};


// Runs the actions of f.block against state that the Frame owns: its stack, registers, scope chain
// and result. The class holds only references, so the nested RunRange calls made for with and try
// blocks all share one stack and one register set.
class Interp {
public:
    explicit Interp(Frame& f) : f(f), vm(f.vm), actions(f.block->actions) {}
    Outcome RunRange(size_t start, size_t end);

private:
    // An empty stack pops as undefined instead of failing, so bytecode that underflows keeps
    // running with undefined operands.
    Value Pop()
    {
        if (f.stack.empty())
            return Value();
        Value v = std::move(f.stack.back());
        f.stack.pop_back();
        return v;
    }
    // Strings of 4096 bytes or more are cut to Limits::MaxStringLength and charged to the vm by
    // their length; shorter strings and other values are not charged. When the stack has reached
    // Limits::MaxStack, vm.Fail is called before the push.
    void Push(Value v)
    {
        if (v.type == T::String && v.string.size() >= 4096) {
            if (v.string.size() > Limits::MaxStringLength)
                v.string.resize(Limits::MaxStringLength);
            vm.Charge(v.string.size());
        }
        if (f.stack.size() >= Limits::MaxStack)
            vm.Fail("stack overflow");
        f.stack.push_back(std::move(v));
    }
    double PopNumber() { return vm.ToNumber(Pop()); }
    std::string PopString() { return vm.ToString(Pop()); }
    // Pops the argument count first, then that many values, top first. So if c, b, a and then 3
    // were pushed, the result is {a, b, c}. The count is clamped to the values actually on the
    // stack, so a count of 5 over 2 values gives 2 arguments; NaN or an infinite count gives none.
    Args PopArgs()
    {
        const double n = PopNumber();
        const size_t count = std::isfinite(n) ? size_t(std::clamp(n, 0.0, double(f.stack.size()))) : 0;
        Args args;
        args.reserve(count);
        for (size_t i = 0; i < count; ++i)
            args.push_back(Pop());
        return args;
    }
    // Before version 5, comparisons and logic push 1 or 0; from version 5 on they push real
    // booleans.
    Value Truth(bool b) const { return vm.version < 5 ? Value(b ? 1.0 : 0.0) : Value(b); }
    Value Timeline(ActionTimeline* t) { return t ? Value(vm.ClipObject(*t)) : Value(); }

    void PushValues(const ActionRecord& a);
    bool SpecialVariable(const std::string& name, Value& out);
    Value GetVariable(const std::string& name);
    Object* WithHolder(const std::string& name);
    void SetVariable(const std::string& name, Value v);
    Object* ClipScope();
    ActionTimeline* TargetOf(const Value& v);
    Value SuperObject();
    Object* Arguments();
    void DefineFunction(const ActionRecord& a, size_t pc);
    void Goto(ActionTimeline* t, int frame, bool play);

    Frame& f;
    Vm& vm;
    const std::vector<ActionRecord>& actions;
};

// Pushes each value in record order. A register index past the current register set pushes
// undefined. A constant index reads f.pool, which the last ActionConstantPool set; with no pool,
// or an index out of range, it pushes undefined.
void Interp::PushValues(const ActionRecord& a)
{
    for (const PushValue& p : a.values) {
        switch (p.type) {
        case PushValue::Type::String: Push(Value(p.string)); break;
        case PushValue::Type::Float: case PushValue::Type::Double: case PushValue::Type::Integer: Push(Value(p.number)); break;
        case PushValue::Type::Null: Push(Value::Null()); break;
        case PushValue::Type::Undefined: Push(Value()); break;
        case PushValue::Type::Register: Push(p.index < f.Registers().size() ? f.Registers()[p.index] : Value()); break;
        case PushValue::Type::Boolean: Push(Value(p.boolean)); break;
        case PushValue::Type::Constant8: case PushValue::Type::Constant16:
            Push(f.pool && p.index < f.pool->size() ? Value((*f.pool)[p.index]) : Value());
            break;
        }
    }
}

// Returns the object in the clip slot of the scope chain. When that slot is missing or null
// (SetTarget nulls it when a path resolves to nothing), it falls back to the original timeline's
// clip, or to the global object when there is none, so variable access still has a home.
Object* Interp::ClipScope()
{
    if (f.clipScope < f.scope.size() && f.scope[f.clipScope])
        return f.scope[f.clipScope];
    return f.original ? vm.ClipObject(*f.original) : vm.global;
}

// Builds a new object on each use. Its proto is the proto of this's proto, so method lookups start
// one level above this's own class. It carries the string primitive that ActionCallMethod checks
// for, and internals [this, the home prototype's __constructor__]. A non-object this, or one with
// no proto, gives undefined.
Value Interp::SuperObject()
{
    if (!f.thisv.IsObject())
        return Value();
    Object* home = f.thisv.object->proto;
    if (!home)
        return Value();
    Object* s = vm.New(Object::Kind::Plain, home->proto);
    s->primitive = Value("\x01super");
    s->internals = {f.thisv, vm.GetProperty(home, "__constructor__")};
    return Value(s);
}

// The arguments array is built from f.args on first use and then reused for the rest of the call.
// It gets callee and a null caller.
Object* Interp::Arguments()
{
    if (!f.arguments) {
        f.arguments = vm.NewArray(f.args);
        vm.Define(f.arguments, "callee", Value(f.callee));
        vm.Define(f.arguments, "caller", Value::Null());
    }
    return f.arguments;
}

// The first-character test cheaply rejects names that cannot be this, _global, _root, _level0,
// super or arguments before the name is compared through vm.Key. A local variable named arguments
// takes precedence over the built-in one, as does a parameter stored as a local.
bool Interp::SpecialVariable(const std::string& name, Value& out)
{
    if (name.empty() || (name[0] != '_' && name[0] != 't' && name[0] != 'T' && name[0] != 's' && name[0] != 'S' &&
                         name[0] != 'a' && name[0] != 'A'))
        return false;
    const std::string k = vm.Key(name);
    if (k == "this") {
        // In a frame script, this follows tellTarget: the current target's clip, else the original
        // one.
        out = f.isFunction ? f.thisv : Timeline(f.target ? f.target : f.original);
        return true;
    }
    if (k == "_global" && vm.version >= 6) { out = Value(vm.global); return true; } // a name like any other before 6
    // _root and _level0 both mean the host's root timeline; with no host they are undefined.
    if (k == "_root" || k == "_level0") {
        out = vm.Host() ? Timeline(vm.Host()->Root()) : Value();
        return true;
    }
    if (k == "super" && f.isFunction) { out = SuperObject(); return true; }
    if (k == "arguments" && f.isFunction && !(f.locals && f.locals->Own(k))) { out = Value(Arguments()); return true; }
    return false;
}

// A clip object maps straight to its timeline, and an empty string maps to the current target,
// which may be null. Any other value is resolved as a path from the current target, or from the
// original timeline. Failing that, it is read as a variable expression such as "a.b". The result
// is null when nothing matches.
ActionTimeline* Interp::TargetOf(const Value& v)
{
    if (v.IsObject() && v.object->kind == Object::Kind::Clip)
        return vm.TimelineOf(v.object);
    const std::string path = vm.ToString(v);
    if (path.empty())
        return f.target;
    ActionTimeline* base = f.target ? f.target : f.original;
    if (ActionTimeline* t = vm.ResolvePath(base, path))
        return t;
    // a dotted path through variables ("a.b" where a holds a clip)
    Value r = GetVariable(path);
    return r.IsObject() ? vm.TimelineOf(r.object) : nullptr;
}

// Finds the with-block object that supplies a plain name, so that CallFunction can bind this to
// it. Paths and special names never come from a with block. Only entries above base are searched,
// innermost first: for a frame scope [global, clip, w1, w2] with clipScope 1, it checks index 3,
// then index 2.
Object* Interp::WithHolder(const std::string& name)
{
    if (name.find_first_of(":/.") != std::string::npos)
        return nullptr;
    Value out;
    if (SpecialVariable(name, out))
        return nullptr;
    // with blocks push their objects after the clip (frame scripts) or the locals (functions)
    const size_t base = f.isFunction ? f.localsIndex : f.clipScope;
    for (size_t i = f.scope.size(); i-- > base + 1;)
        if (f.scope[i] && vm.Lookup(f.scope[i], name, out))
            return f.scope[i];
    return nullptr;
}

Value Interp::GetVariable(const std::string& name)
{
    // Paths: "/a/b:x" and "a.b.c"
    if (name.find_first_of(":/.") != std::string::npos && name != "." && name != "..") {
        // In a colon path, the part before the last colon names a timeline and the rest names a
        // variable on it: "/a/b:x" reads x from clip /a/b.
        const size_t colon = name.rfind(':');
        if (colon != std::string::npos) {
            ActionTimeline* t = vm.ResolvePath(f.target ? f.target : f.original, name.substr(0, colon));
            return t ? vm.GetProperty(vm.ClipObject(*t), name.substr(colon + 1)) : Value();
        }
        if (name.find('/') != std::string::npos) {
            ActionTimeline* t = vm.ResolvePath(f.target ? f.target : f.original, name);
            return Timeline(t);
        }
        // A dotted path looks up its first segment as a variable, then reads each member in turn.
        // For "a.b.c": pos 1 and v = a; then part "b"; then part "c" with next npos. A nullish
        // value part way through leaves pos set, so the result is undefined.
        size_t pos = name.find('.');
        Value v = GetVariable(name.substr(0, pos));
        while (pos != std::string::npos && !v.IsNullish()) {
            const size_t next = name.find('.', pos + 1);
            const std::string part = name.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
            v = vm.Get(v, part);
            pos = next;
        }
        return pos == std::string::npos ? v : Value();
    }
    Value out;
    if (SpecialVariable(name, out))
        return out;
    // Plain names are searched from the innermost scope out to the global object at index 0. The
    // clip slot goes through ClipScope() so that a null slot still falls back.
    for (size_t i = f.scope.size(); i-- > 0;) {
        Object* o = i == f.clipScope ? ClipScope() : f.scope[i];
        if (o && vm.Lookup(o, name, out))
            return out;
    }
    return Value();
}

// A path is split at its last colon, or else at its last dot. The holder is a timeline when there
// is a colon, a slash in the path, or an empty path (":x" writes x on "/"); otherwise the path is
// read as a variable. A holder that is not an object drops the assignment. A slash-only name with
// no colon or dot is handled as a plain name below.
void Interp::SetVariable(const std::string& name, Value v)
{
    if (name.find_first_of(":/.") != std::string::npos) {
        const size_t colon = name.rfind(':');
        const size_t cut = colon != std::string::npos ? colon : name.rfind('.');
        if (cut != std::string::npos) {
            const std::string path = name.substr(0, cut), last = name.substr(cut + 1);
            Value holder;
            if (colon != std::string::npos || path.find('/') != std::string::npos || path.empty())
                holder = Timeline(vm.ResolvePath(f.target ? f.target : f.original, path.empty() ? "/" : path));
            else
                holder = GetVariable(path);
            if (holder.IsObject())
                vm.SetProperty(holder.object, last, std::move(v));
            return;
        }
    }
    // The innermost scope that has it, the global object aside; else the timeline.
    for (size_t i = f.scope.size(); i-- > 1;) {
        Object* o = i == f.clipScope ? ClipScope() : f.scope[i];
        if (o && o != vm.global && vm.HasProperty(o, name)) {
            vm.SetProperty(o, name, std::move(v));
            return;
        }
    }
    // No scope has the name, so it is created on the timeline. This holds inside functions too: an
    // undeclared assignment makes a timeline variable, because locals are made only by
    // DefineLocal, parameters and named functions.
    vm.SetProperty(ClipScope(), name, std::move(v));
}

// The body is the actions from pc+1 up to a.target, or to the block's end when a.target is
// negative. The function shares the block and the current constant pool, and captures the current
// scope chain with its clip slot resolved. Anonymous functions are pushed; named ones are stored
// as locals in a function, or on the clip in a frame script. The caller then branches past the
// body so that it does not run inline.
void Interp::DefineFunction(const ActionRecord& a, size_t pc)
{
    auto code = std::make_shared<FunctionCode>();
    code->block = f.block;
    code->start = pc + 1;
    code->end = a.target < 0 ? actions.size() : size_t(a.target);
    code->name = a.text;
    code->params = a.strings;
    code->paramRegisters = a.paramRegisters;
    code->registerCount = a.registerCount;
    code->flags = a.functionFlags;
    code->function2 = a.code == ActionDefineFunction2;
    code->pool = f.pool;
    Object* fn = vm.New(Object::Kind::Function, vm.functionProto);
    fn->script = std::make_unique<ScriptFunction>();
    fn->script->code = std::move(code);
    // Locals are forced into existence before the capture, so the captured chain holds the same
    // locals object that later DefineLocal calls write into. Otherwise the slot could still be
    // null and be skipped below.
    if (f.isFunction)
        EnsureLocals(f);
    for (size_t i = 0; i < f.scope.size(); ++i) {
        Object* o = i == f.clipScope ? ClipScope() : f.scope[i];
        if (o)
            fn->script->scope.push_back(o);
    }
    fn->script->target = ClipScope();
    Object* proto = vm.NewObject();
    vm.Define(proto, "constructor", Value(fn));
    vm.Define(fn, "prototype", Value(proto), DontEnum | DontDelete); // replaceable, not deletable
    if (a.text.empty()) {
        Push(Value(fn));
    } else if (f.isFunction) {
        vm.SetProperty(EnsureLocals(f), a.text, Value(fn));
    } else {
        vm.SetProperty(ClipScope(), a.text, Value(fn));
    }
}

void Interp::Goto(ActionTimeline* t, int frame, bool play)
{
    if (!t)
        return;
    // Frames are clamped to 1..TotalFrames, with an upper bound of at least 1: PrevFrame on frame
    // 1 asks for 0 and gets 1, and frame 12 of a 10-frame clip gives 10. A null timeline is
    // ignored.
    t->GotoFrame(std::clamp(frame, 1, std::max(1, t->TotalFrames())));
    t->SetPlaying(play);
}

// Runs actions [start, end). It returns Normal when control reaches end, Return on ActionReturn,
// and Jump with the target when a branch leaves the range, backwards or forwards. Each action
// ticks the budget; a failed tick throws Abort, which Vm::Run turns into a capped result.
Outcome Interp::RunRange(size_t start, size_t end)
{
    const int version = vm.version;
    size_t pc = start;
    end = std::min(end, actions.size());
    while (pc < end) {
        if (!vm.Tick())
            throw Vm::Abort{"budget"}; // the frame's instruction or time budget ran out
        const ActionRecord& a = actions[pc];
        size_t next = pc + 1;
        // A negative target means just past the block's last action.
        auto branchTo = [&](int32_t target) { next = target < 0 ? actions.size() : size_t(target); };
        switch (a.code) {
        // Timeline control
        case ActionNextFrame: if (f.target) Goto(f.target, f.target->CurrentFrame() + 1, false); break;
        case ActionPrevFrame: if (f.target) Goto(f.target, f.target->CurrentFrame() - 1, false); break;
        case ActionPlay: if (f.target) f.target->SetPlaying(true); break;
        case ActionStop: if (f.target) f.target->SetPlaying(false); break;
        // a.frame counts from 0, while Goto counts from 1.
        case ActionGotoFrame: Goto(f.target, a.frame + 1, false); break;
        case ActionGotoLabel:
            // A label that FindLabel cannot find (a result of 0 or less) leaves the timeline where
            // it is.
            if (f.target)
                if (int fr = f.target->FindLabel(a.text); fr > 0)
                    Goto(f.target, fr, false);
            break;
        case ActionGotoFrame2: GotoValue(vm, f.target, Pop(), a.play, a.sceneBias); break;
        // An empty non-object target resets to the original timeline. A path that resolves to
        // nothing leaves the target null, which turns the timeline actions above into no-ops. In
        // frame scripts the clip slot follows the target, so unqualified variables go to that
        // clip; functions keep their own clip scope.
        case ActionSetTarget: case ActionSetTarget2: {
            Value v = a.code == ActionSetTarget ? Value(a.text) : Pop();
            const bool reset = !v.IsObject() && vm.ToString(v).empty();
            f.target = reset ? f.original : TargetOf(v);
            if (f.clipScope < f.scope.size() && !f.isFunction)
                f.scope[f.clipScope] = f.target ? vm.ClipObject(*f.target) : nullptr;
            break;
        }
        case ActionWaitForFrame:
            // The frame counts as loaded when it is within TotalFrames. Otherwise skipCount
            // actions are skipped: with pc 10 and skipCount 2, next is 13.
            if (!f.target || a.frame + 1 > f.target->TotalFrames())
                next = std::min(actions.size(), pc + 1 + size_t(a.skipCount));
            break;
        case ActionWaitForFrame2: {
            const double fr = PopNumber();
            // Written as !(fr <= total) so that a NaN frame also skips.
            if (!f.target || !(fr <= f.target->TotalFrames()))
                next = std::min(actions.size(), pc + 1 + size_t(a.skipCount));
            break;
        }
        case ActionToggleQuality: case ActionStopSounds: break;
        // the network and the host's windows are not the engine's: the host gets the request
        case ActionGetURL:
            if (a.text2.rfind("_level", 0) != 0) // loadMovieNum: no page to open
                RequestURL(vm, a.text, a.text2);
            break;
        // Bit 0x40 of the flags byte means load variables, and 0x80 means the window is a clip
        // target. With neither bit set, the host gets a plain getURL. With only 0x80 set, nothing
        // is done here.
        case ActionGetURL2: {
            const Value window = Pop(), url = Pop();
            // loadMovie and loadVariables load into the movie: not for the host's browser
            const uint8_t flags = a.data.empty() ? 0 : a.data[0];
            if (!(flags & 0xC0)) {
                RequestURL(vm, vm.ToString(url), vm.ToString(window));
            } else if (flags & 0x40) {
                // loadVariables into a clip (a path), loadVariablesNum into a level (the root here)
                const std::string w = vm.ToString(window);
                // With 0x80 the window is resolved as a target path. Otherwise any window starting
                // with "_level" maps to the host's root. Anything else queues nothing.
                ActionTimeline* into = (flags & 0x80) ? TargetOf(window)
                                       : w.rfind("_level", 0) == 0 && vm.Host() ? vm.Host()->Root() : nullptr;
                if (into)
                    QueueLoad(vm, Value(vm.ClipObject(*into)), vm.ToString(url));
            }
            break;
        }
        case ActionCall: {
            // the scripts of a frame run now, as that timeline's, its display list left as it is
            int frame = 0;
            ActionTimeline* t = FrameOf(vm, f.target, Pop(), 0, frame);
            // Nothing runs when the frame does not resolve, is out of range, or the call depth has
            // reached Limits::MaxCallDepth.
            if (!t || frame < 1 || frame > t->TotalFrames() || vm.Depth() >= Limits::MaxCallDepth)
                break;
            ++vm.Depth();
            // The guard lowers the depth again even if a frame script throws.
            struct Leave { int& d; ~Leave() { --d; } } leave{vm.Depth()};
            for (const std::shared_ptr<const ActionBlock>& block : t->FrameScripts(frame))
                if (vm.Run(block, *t).capped)
                    vm.Fail("budget");
            break;
        }

        // Stack, registers, variables
        case ActionPush: PushValues(a); break;
        case ActionPop: Pop(); break;
        // Duplicating an empty stack pushes undefined.
        case ActionPushDuplicate: { Value v = f.stack.empty() ? Value() : f.stack.back(); Push(std::move(v)); break; }
        // The top value x is pushed back first, so it ends up below y.
        case ActionStackSwap: { Value x = Pop(), y = Pop(); Push(std::move(x)); Push(std::move(y)); break; }
        // The pool points into this record's strings, which stay alive as long as f.block holds
        // the block.
        case ActionConstantPool: f.pool = &a.strings; break;
        case ActionStoreRegister:
            // The stored value stays on the stack. A register number past the current set is
            // ignored.
            if (a.registerNumber < f.Registers().size())
                f.Registers()[a.registerNumber] = f.stack.empty() ? Value() : f.stack.back();
            break;
        case ActionGetVariable: Push(GetVariable(PopString())); break;
        case ActionSetVariable: { Value v = Pop(); SetVariable(PopString(), std::move(v)); break; }
        case ActionDefineLocal: {
            Value v = Pop();
            const std::string name = PopString();
            // In a function this writes to the locals object, which is created on first need; in a
            // frame script it writes to the clip.
            vm.SetProperty(f.isFunction ? EnsureLocals(f) : ClipScope(), name, std::move(v));
            break;
        }
        case ActionDefineLocal2: {
            const std::string name = PopString();
            Object* o = f.isFunction ? EnsureLocals(f) : ClipScope();
            // Declares the name without touching a value it already has.
            if (!vm.HasProperty(o, name))
                vm.SetProperty(o, name, Value());
            break;
        }
        case ActionDelete: {
            // The name is popped before the object. A non-object gives false.
            const std::string name = PopString();
            Value o = Pop();
            Push(Truth(o.IsObject() && vm.DeleteProperty(o.object, name)));
            break;
        }
        case ActionDelete2: {
            const std::string name = PopString();
            bool done = false;
            const size_t colon = name.rfind(':');
            const size_t cut = colon != std::string::npos ? colon : name.rfind('.');
            // Requiring cut > 0 leaves names with a leading colon or dot, and "..", to the scope
            // search below. "/clip:x" deletes x from /clip, and "o.b" deletes b from variable o.
            if (cut != std::string::npos && cut > 0 && name != "..") {
                // a path ("o.b", "/clip:x"): the member of what the path leads to
                const std::string path = name.substr(0, cut);
                const Value holder = colon != std::string::npos || path.find('/') != std::string::npos
                                         ? Timeline(vm.ResolvePath(f.target ? f.target : f.original, path))
                                         : GetVariable(path);
                done = holder.IsObject() && vm.DeleteProperty(holder.object, name.substr(cut + 1));
                Push(Truth(done));
                break;
            }
            // only the innermost holder of the name: a protected one hides those further out
            for (size_t i = f.scope.size(); i-- > 0;) {
                Object* o = i == f.clipScope ? ClipScope() : f.scope[i];
                if (o && o->Own(vm.Key(name))) {
                    // a function's own local variables stay
                    done = o != f.locals && vm.DeleteProperty(o, name);
                    break;
                }
            }
            Push(Truth(done));
            break;
        }
        case ActionGetProperty: {
            // The property index is truncated to an int. An unresolved target is passed to
            // TimelineProperty as null.
            const int index = int(PopNumber());
            ActionTimeline* t = TargetOf(Pop());
            Push(TimelineProperty(vm, t, index));
            break;
        }
        case ActionSetProperty: {
            Value v = Pop();
            const int index = int(PopNumber());
            ActionTimeline* t = TargetOf(Pop());
            SetTimelineProperty(vm, t, index, v);
            break;
        }
        case ActionCloneSprite: {
            const int depth = int(PopNumber());
            const std::string name = PopString();
            ActionTimeline* source = TargetOf(Pop());
            if (source)
                source->Duplicate(name, depth - 16384);
            break;
        }
        case ActionRemoveSprite:
            if (ActionTimeline* t = TargetOf(Pop()))
                t->Remove();
            break;
        // Pops the target, lock and constrain flag, then, when constraining, four bounds in
        // reverse, so bounds[0] is the first value pushed. When not constraining, bounds is left
        // unset and a null pointer is passed instead.
        case ActionStartDrag: {
            const Value target = Pop();
            const bool lock = vm.ToBoolean(Pop());
            double bounds[4];
            const bool constrain = vm.ToBoolean(Pop());
            if (constrain)
                for (int i = 3; i >= 0; --i)
                    bounds[i] = vm.ToNumber(Pop());
            if (ActionTimeline* t = TargetOf(target))
                t->StartDrag(lock, constrain ? bounds : nullptr);
            break;
        }
        case ActionEndDrag:
            // Stops dragging on the current target, or else on the original timeline.
            if (ActionTimeline* t = f.target ? f.target : f.original)
                t->StopDrag();
            break;
        case ActionTargetPath: {
            Value v = Pop();
            // Only objects that map to a timeline have a path; strings and other values give
            // undefined.
            ActionTimeline* t = v.IsObject() ? vm.TimelineOf(v.object) : nullptr;
            Push(t ? Value(vm.TargetPath(t, false)) : Value());
            break;
        }
        case ActionTrace: {
            const std::string line = PopString();
            // Without a host, lines go to vm.log, which keeps at most 100000 entries and drops any
            // after that.
            if (vm.Host())
                vm.Host()->Trace(line);
            else if (vm.log.size() < 100000)
                vm.log.push_back(line);
            break;
        }
        // The host's milliseconds are floored; with no host the time is 0.
        case ActionGetTime: Push(Value(vm.Host() ? std::floor(vm.Host()->TimeMs()) : 0.0)); break;
        // Each call advances vm.random by one xorshift step (shifts of 13, 17 and 5), even when
        // the result is 0. The limit is floored and clamped to 0..4294967295: n = 10.7 gives
        // random % 10, while n = 0.5 or NaN gives 0.
        case ActionRandomNumber: {
            const double n = PopNumber();
            vm.random ^= vm.random << 13;
            vm.random ^= vm.random >> 17;
            vm.random ^= vm.random << 5;
            const double max = std::isfinite(n) ? std::floor(std::clamp(n, 0.0, 4294967295.0)) : 0.0;
            Push(Value(max >= 1 ? double(vm.random % uint32_t(max)) : 0.0));
            break;
        }

        // Arithmetic of version 4 (numbers only)
        case ActionAdd: { const double y = PopNumber(), x = PopNumber(); Push(Value(x + y)); break; }
        case ActionSubtract: { const double y = PopNumber(), x = PopNumber(); Push(Value(x - y)); break; }
        case ActionMultiply: { const double y = PopNumber(), x = PopNumber(); Push(Value(x * y)); break; }
        case ActionDivide: {
            const double y = PopNumber(), x = PopNumber();
            // Before version 5, division by zero pushes the string "#ERROR#". From version 5 on it
            // gives the floating-point infinity or NaN.
            if (y == 0 && version < 5)
                Push(Value("#ERROR#"));
            else
                Push(Value(x / y));
            break;
        }
        case ActionEquals: { const double y = PopNumber(), x = PopNumber(); Push(Truth(x == y)); break; }
        case ActionLess: { const double y = PopNumber(), x = PopNumber(); Push(Truth(x < y)); break; }
        case ActionAnd: { const bool y = vm.ToBoolean(Pop()), x = vm.ToBoolean(Pop()); Push(Truth(x && y)); break; }
        case ActionOr: { const bool y = vm.ToBoolean(Pop()), x = vm.ToBoolean(Pop()); Push(Truth(x || y)); break; }
        case ActionNot: Push(Truth(!vm.ToBoolean(Pop()))); break;
        case ActionStringEquals: { const std::string y = PopString(), x = PopString(); Push(Truth(x == y)); break; }
        // Both string comparisons compare bytes with std::string's operators.
        case ActionStringLess: { const std::string y = PopString(), x = PopString(); Push(Truth(x < y)); break; }
        case ActionStringGreater: { const std::string y = PopString(), x = PopString(); Push(Truth(x > y)); break; }
        // Both forms count the bytes of the stored string.
        case ActionStringLength: case ActionMBStringLength: Push(Value(double(PopString().size()))); break;
        case ActionStringAdd: { std::string y = PopString(), x = PopString(); Push(Value(x + y)); break; }
        // The index counts from 1. from is clamped into 0..size, and a negative or non-finite
        // count takes the rest of the string. "hello" with index 2 and count 3 gives from 1, n 3,
        // and so "ell"; index 10 gives from 5, n 0, and so "".
        case ActionStringExtract: case ActionMBStringExtract: {
            const double count = PopNumber(), index = PopNumber();
            const std::string s = PopString();
            const double from = std::isfinite(index) ? std::clamp(index - 1, 0.0, double(s.size())) : 0.0;
            const double n = std::isfinite(count) && count >= 0 ? std::min(count, double(s.size()) - from) : double(s.size()) - from;
            Push(Value(s.substr(size_t(from), size_t(n))));
            break;
        }
        case ActionToInteger: Push(Value(double(ToInt32(PopNumber())))); break; // int() wraps to 32 bits
        // Reads the first byte only; an empty string gives 0.
        case ActionCharToAscii: case ActionMBCharToAscii: {
            const std::string s = PopString();
            Push(s.empty() ? Value(0.0) : Value(double(static_cast<unsigned char>(s[0]))));
            break;
        }
        case ActionAsciiToChar: case ActionMBAsciiToChar: {
            // The code is cut to 16 bits before encoding: 65601 & 0xFFFF is 65, which gives "A".
            Push(Value(swf::Utf8(ToUint32(PopNumber()) & 0xFFFF)));
            break;
        }

        // Arithmetic of version 5 on
        case ActionAdd2: {
            // Both sides become primitives first. The result is a string when either side is a
            // string, or when both stay objects; otherwise it is a number. So 1 + "2" gives "12",
            // and true + 1 gives 2.
            Value y = vm.ToPrimitive(Pop()), x = vm.ToPrimitive(Pop());
            if (x.IsString() || y.IsString() || (x.IsObject() && y.IsObject()))
                Push(Value(vm.ToString(x) + vm.ToString(y)));
            else
                Push(Value(vm.ToNumber(x) + vm.ToNumber(y)));
            break;
        }
        // fmod takes the sign of x: -7 % 3 is -1.
        case ActionModulo: { const double y = PopNumber(), x = PopNumber(); Push(Value(std::fmod(x, y))); break; }
        case ActionLess2: { Value y = Pop(), x = Pop(); Push(vm.Less(x, y)); break; }
        // Greater is Less with the operands swapped.
        case ActionGreater: { Value y = Pop(), x = Pop(); Push(vm.Less(y, x)); break; }
        case ActionEquals2: { Value y = Pop(), x = Pop(); Push(Value(vm.LooseEquals(x, y))); break; }
        case ActionStrictEquals: { Value y = Pop(), x = Pop(); Push(Value(Vm::StrictEquals(x, y))); break; }
        case ActionIncrement: Push(Value(PopNumber() + 1)); break;
        case ActionDecrement: Push(Value(PopNumber() - 1)); break;
        case ActionToNumber: Push(Value(PopNumber())); break;
        case ActionToString: Push(Value(PopString())); break;
        case ActionTypeOf: { Value v = Pop(); Push(Value(vm.TypeOf(v))); break; }
        case ActionBitAnd: { const int32_t y = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(Value(double(x & y))); break; }
        case ActionBitOr: { const int32_t y = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(Value(double(x | y))); break; }
        case ActionBitXor: { const int32_t y = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(Value(double(x ^ y))); break; }
        // The shift count is masked to 5 bits, so 1 << 33 acts as 1 << 1, giving 2. The shift is
        // done on uint32_t and then read back as int32_t.
        case ActionBitLShift: { const int32_t y = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(Value(double(int32_t(uint32_t(x) << (y & 31))))); break; }
        case ActionBitRShift: { const int32_t y = ToInt32(PopNumber()), x = ToInt32(PopNumber()); Push(Value(double(x >> (y & 31)))); break; }
        // x is unsigned here, so -1 >>> 0 gives 4294967295.
        case ActionBitURShift: { const int32_t y = ToInt32(PopNumber()); const uint32_t x = ToUint32(PopNumber()); Push(Value(double(x >> (y & 31)))); break; }

        // Objects and functions
        case ActionGetMember: {
            // The name is popped before the object.
            Value name = Pop();
            Value o = Pop();
            Push(vm.Get(o, vm.ToString(name)));
            break;
        }
        case ActionSetMember: {
            Value v = Pop();
            Value name = Pop();
            Value o = Pop();
            // Assignments to members of non-objects are dropped.
            if (o.IsObject())
                vm.SetProperty(o.object, vm.ToString(name), std::move(v));
            break;
        }
        case ActionCallFunction: {
            const std::string name = PopString();
            Args args = PopArgs();
            Value fn = GetVariable(name);
            // Inside a method, this is the function's clip scope object; otherwise it is the
            // current target's clip.
            Value self = f.isFunction && f.thisv.IsObject() ? Value(ClipScope()) : Timeline(f.target ? f.target : f.original);
            // a function found on an object of a with block is called as that object's method
            if (Object* holder = WithHolder(name))
                self = Value(holder);
            Push(vm.Call(fn, self, args));
            break;
        }
        case ActionCallMethod: {
            Value nameValue = Pop();
            Value o = Pop();
            Args args = PopArgs();
            const std::string name = nameValue.IsUndefined() ? std::string() : vm.ToString(nameValue);
            // A super object is recognised by its marker primitive and its two internals: this,
            // then the parent constructor.
            const bool isSuper = o.IsObject() && o.object->primitive.IsString() && o.object->primitive.string == "\x01super" &&
                                 o.object->internals.size() == 2;
            // An empty or undefined name calls o itself. On a super object it calls the parent
            // constructor with the original this. super.m(...) looks m up from the super object's
            // proto and also calls it on the original this.
            if (name.empty()) {
                if (isSuper) // super(...): the parent constructor on this object
                    Push(vm.Call(o.object->internals[1], o.object->internals[0], args));
                else
                    Push(vm.Call(o, Value(), args));
            } else if (isSuper) {
                Push(vm.Call(vm.GetProperty(o.object->proto, name), o.object->internals[0], args));
            } else {
                Value fn = vm.Get(o, name);
                Push(vm.Call(fn, o, args));
            }
            break;
        }
        case ActionNewObject: {
            const std::string name = PopString();
            Args args = PopArgs();
            Push(vm.Construct(GetVariable(name), args));
            break;
        }
        case ActionNewMethod: {
            Value nameValue = Pop();
            Value o = Pop();
            Args args = PopArgs();
            const std::string name = nameValue.IsUndefined() ? std::string() : vm.ToString(nameValue);
            // An empty or undefined method name constructs o itself; otherwise it constructs o's
            // member of that name.
            Push(vm.Construct(name.empty() ? o : vm.Get(o, name), args));
            break;
        }
        case ActionInitArray: Push(Value(vm.NewArray(PopArgs()))); break;
        case ActionInitObject: {
            const double n = PopNumber();
            // The count is clamped to half the stack, since each pair takes two values. Each value
            // is popped before its name.
            const size_t count = std::isfinite(n) ? size_t(std::clamp(n, 0.0, double(f.stack.size()) / 2)) : 0;
            Object* o = vm.NewObject();
            for (size_t i = 0; i < count; ++i) {
                Value v = Pop();
                vm.SetProperty(o, PopString(), std::move(v));
            }
            Push(Value(o));
            break;
        }
        // Pushes the null end marker, then the names in reverse. For names [a, b] the stack
        // becomes null, b, a, so the loop pops a, then b, then stops at null. A non-object pushes
        // only the marker.
        case ActionEnumerate: case ActionEnumerate2: {
            Value v = a.code == ActionEnumerate ? GetVariable(PopString()) : Pop();
            Push(Value::Null()); // the end marker
            // pushed so that the first popped is the first listed
            if (v.IsObject()) {
                const std::vector<std::string> names = vm.Enumerate(v.object);
                for (size_t i = names.size(); i-- > 0;)
                    Push(Value(names[i]));
            }
            break;
        }
        case ActionInstanceOf: {
            // The constructor is popped first here, while CastOp pops the object first.
            Value c = Pop();
            Value o = Pop();
            Push(Value(o.IsObject() && c.IsObject() && vm.InstanceOf(o.object, c.object)));
            break;
        }
        case ActionCastOp: {
            Value o = Pop();
            Value c = Pop();
            // Gives the object itself when it is an instance of c, else null.
            Push(o.IsObject() && c.IsObject() && vm.InstanceOf(o.object, c.object) ? o : Value::Null());
            break;
        }
        case ActionImplementsOp: {
            Value c = Pop();
            Args interfaces = PopArgs();
            // Interfaces are appended to the constructor's list with no duplicate check. A
            // constructor that is not an object takes none.
            if (c.IsObject())
                for (const Value& i : interfaces)
                    if (i.IsObject())
                        c.object->interfaces.push_back(i.object);
            break;
        }
        // Replaces sub.prototype with a new object that inherits from super.prototype. Both
        // __constructor__ (read by super objects) and constructor are set to super. Members of the
        // old prototype are not carried over.
        case ActionExtends: {
            Value super = Pop();
            Value sub = Pop();
            if (sub.IsObject() && super.IsObject()) {
                Value superProto = vm.GetProperty(super.object, "prototype");
                Object* proto = vm.New(Object::Kind::Plain, superProto.IsObject() ? superProto.object : nullptr);
                vm.Define(proto, "__constructor__", super);
                vm.Define(proto, "constructor", super);
                vm.SetProperty(sub.object, "prototype", Value(proto));
                sub.object->super = super.object;
            }
            break;
        }
        case ActionDefineFunction: case ActionDefineFunction2:
            DefineFunction(a, pc);
            // Skips over the body just defined.
            branchTo(a.target);
            break;
        case ActionReturn:
            // Stores the result and unwinds every nested range through the Return outcome.
            f.result = Pop();
            return Outcome{Outcome::Return, 0};
        case ActionThrow: vm.Throw(Pop()); break;

        // Branches and blocks
        case ActionJump: branchTo(a.target); break;
        case ActionIf: if (vm.ToBoolean(Pop())) branchTo(a.target); break;
        // Non-objects go through ToObject, and a failed conversion skips the body. The body runs
        // as a nested RunRange with the object pushed onto the scope. The object is popped on a
        // normal end, a return, a jump or an exception, and the scope is limited to about 64
        // entries.
        case ActionWith: {
            Value v = Pop();
            const size_t after = a.target < 0 ? actions.size() : size_t(a.target);
            Object* o = v.IsObject() ? v.object : vm.ToObject(v);
            if (!o) {
                next = after;
                break;
            }
            if (f.scope.size() > 64)
                vm.Fail("with nested too deep");
            f.scope.push_back(o);
            Outcome out;
            try {
                out = RunRange(pc + 1, after);
            } catch (...) {
                f.scope.pop_back();
                throw;
            }
            f.scope.pop_back();
            if (out.kind == Outcome::Return)
                return out;
            // A jump out of the body continues at its target. If that target also lies outside
            // this range, the check at the end of the loop passes it outward.
            next = out.kind == Outcome::Jump ? out.target : after;
            break;
        }
        // Bit 1 of tryFlags means there is a catch and bit 2 a finally. Bit 4 puts the caught
        // value in a register instead of the variable named by a.text. The try part runs [pc+1,
        // catchAt), the catch [catchAt, finallyAt) and the finally [finallyAt, after); a missing
        // target defaults to after.
        case ActionTry: {
            const size_t after = a.target < 0 ? actions.size() : size_t(a.target);
            const size_t catchAt = a.catchTarget < 0 ? after : size_t(a.catchTarget);
            const size_t finallyAt = a.finallyTarget < 0 ? after : size_t(a.finallyTarget);
            Outcome out;
            bool pending = false;
            Value thrown;
            const size_t depth = f.scope.size();
            try {
                out = RunRange(pc + 1, catchAt);
            } catch (Vm::Thrown& t) {
                // Drops any with-scopes that nested blocks had pushed before the exception unwound
                // them.
                f.scope.resize(depth);
                if (a.tryFlags & 1) {
                    if (a.tryFlags & 4) {
                        if (a.registerNumber < f.Registers().size())
                            f.Registers()[a.registerNumber] = t.value;
                    } else {
                        vm.SetProperty(f.isFunction ? EnsureLocals(f) : ClipScope(), a.text, t.value);
                    }
                    try {
                        out = RunRange(catchAt, finallyAt);
                    } catch (Vm::Thrown& t2) {
                        f.scope.resize(depth);
                        pending = true;
                        thrown = t2.value;
                    }
                } else {
                    // Without a catch, the exception is kept so it can be thrown again after any
                    // finally.
                    pending = true;
                    thrown = t.value;
                }
            }
            // A finally that ends in a return or a jump replaces both a pending exception and the
            // outcome of the try. One that ends normally gets the previous result back.
            if (a.tryFlags & 2) {
                Value saved = f.result;
                f.args.push_back(thrown); // a root while the finally block runs
                Outcome fin = RunRange(finallyAt, after);
                f.args.pop_back();
                if (fin.kind != Outcome::Normal) {
                    out = fin;
                    pending = false;
                } else {
                    f.result = saved;
                }
            }
            // Re-throws an exception that no catch handled, or one raised inside the catch.
            if (pending)
                vm.Throw(thrown);
            if (out.kind == Outcome::Return)
                return out;
            next = out.kind == Outcome::Jump ? out.target : after;
            break;
        }
        default:
            break; // unknown codes are stepped over
        }
        // When the next action falls outside [start, end), landing exactly on end counts as a
        // normal finish, and anything else goes back as a Jump for an enclosing range or for
        // Execute. For a with body [5, 9), a jump to 12 returns Jump 12.
        if (next < start || next >= end) {
            if (next == end)
                return Outcome{};
            return Outcome{Outcome::Jump, next};
        }
        pc = next;
        // Once 50000 allocations have built up since the last collection, every step asks for one.
        if (vm.AllocatedSinceCollect() >= 50000)
            vm.MaybeCollect();
    }
    return Outcome{};
}

} // namespace

// The locals object has a null proto, so local lookups never reach inherited members. It is placed
// in the scope at localsIndex when that slot exists.
Object* EnsureLocals(Frame& f)
{
    if (!f.locals) {
        f.locals = f.vm.New(Object::Kind::Plain, nullptr);
        if (f.localsIndex < f.scope.size())
            f.scope[f.localsIndex] = f.locals;
    }
    return f.locals;
}

// Sets up registers and parameters for a function call, then runs the range. A Jump that lands
// back inside [start, end), such as a backward loop at the top level, restarts RunRange there, up
// to 1000000 times. Returns f.result.
Value Execute(Frame& f, size_t start, size_t end)
{
    if (f.isFunction && f.callee && f.callee->script) {
        const FunctionCode& code = *f.callee->script->code;
        Vm& vm = f.vm;
        // A function with registers of its own has just those; one without (DefineFunction, or
        // DefineFunction2 asking for none) works on the registers of the code that called it.
        const std::vector<Frame*>& frames = vm.Frames();
        // Only DefineFunction2 code with a nonzero register count has registers of its own. Other
        // code shares the caller's set, taken as the frame just below the last one; with no caller
        // it gets 4 fresh registers.
        const bool own = code.function2 && code.registerCount > 0;
        if (!own && frames.size() >= 2)
            f.shared = &frames[frames.size() - 2]->Registers();
        else
            f.registers.assign(own ? code.registerCount : 4, Value());
        // Preloads this, arguments, super, _root, _parent and _global into registers 1, 2 and so
        // on, in that order, skipping any that are not asked for or are suppressed; register 0 is
        // untouched. Flags 0x01|0x04|0x100 give r1 this, r2 arguments and r3 _global. The size
        // check means code without registers of its own preloads nothing.
        if (code.function2) {
            size_t r = 1;
            auto preload = [&](uint16_t preloadBit, uint16_t suppressBit, auto make) {
                if ((code.flags & preloadBit) && !(code.flags & suppressBit) && r < f.registers.size())
                    f.registers[r++] = make();
            };
            preload(0x01, 0x02, [&] { return f.thisv; });
            preload(0x04, 0x08, [&] {
                Object* a = vm.NewArray(f.args);
                f.arguments = a;
                return Value(a);
            });
            preload(0x10, 0x20, [&] {
                Object* home = f.thisv.IsObject() ? f.thisv.object->proto : nullptr;
                if (!home)
                    return Value();
                Object* s = vm.New(Object::Kind::Plain, home->proto);
                s->primitive = Value("\x01super");
                s->internals = {f.thisv, vm.GetProperty(home, "__constructor__")};
                return Value(s);
            });
            preload(0x40, 0, [&] { return vm.Host() ? Value(vm.ClipObject(*vm.Host()->Root())) : Value(); });
            preload(0x80, 0, [&] {
                // _parent is the parent of the original timeline; at the top it is undefined.
                ActionTimeline* p = f.original ? f.original->Parent() : nullptr;
                return p ? Value(vm.ClipObject(*p)) : Value();
            });
            preload(0x100, 0, [&] { return Value(vm.global); });
        }
        for (size_t i = 0; i < code.params.size(); ++i) {
            Value v = i < f.args.size() ? f.args[i] : Value();
            // A parameter goes into its register when its register number is nonzero and in range;
            // otherwise it becomes a named local. Missing arguments are undefined.
            const uint8_t reg = i < code.paramRegisters.size() ? code.paramRegisters[i] : 0;
            if (reg && reg < f.registers.size())
                f.registers[reg] = std::move(v);
            else
                vm.SetProperty(EnsureLocals(f), code.params[i], std::move(v));
        }
    } else if (f.registers.empty()) {
        // Frames that are not function calls and have no registers yet get four.
        f.registers.assign(4, Value());
    }
    Interp in(f);
    size_t pc = start;
    for (int guard = 0; guard < 1000000; ++guard) {
        Outcome out = in.RunRange(pc, end);
        if (out.kind != Outcome::Jump || out.target >= end || out.target < start)
            break;
        pc = out.target;
    }
    return f.result;
}

// Runs a block as a frame script of self, with scope [global, self's clip], the clip slot at 1 and
// four registers. Nothing runs once the budget is spent. An uncaught throw, or an abort other than
// "budget", ends the script as aborted. A budget abort marks it capped and zeroes the budget. The
// leftover stack is returned.
RunResult Vm::Run(std::shared_ptr<const ActionBlock> block, ActionTimeline& self)
{
    RunResult run;
    if (!block || FInstructionsLeft <= 0) {
        run.capped = FInstructionsLeft <= 0;
        return run;
    }
    const int before = FInstructionsLeft;
    Frame f(*this);
    f.block = std::move(block);
    f.original = f.target = &self;
    f.scope = {global, ClipObject(self)};
    f.clipScope = 1;
    f.registers.assign(4, Value());
    try {
        Execute(f, 0, f.block->actions.size());
    } catch (const Thrown&) {
        run.aborted = true; // an uncaught throw ends the script
    } catch (const Abort& a) {
        if (std::string_view(a.why) == "budget") {
            run.capped = true;
            FInstructionsLeft = 0;
        } else {
            run.aborted = true;
        }
    }
    // The budget may have gone below zero, so it counts as zero for the executed tally.
    run.executed = before - std::max(0, FInstructionsLeft);
    run.stack = std::move(f.stack);
    return run;
}

} // namespace swf::script
