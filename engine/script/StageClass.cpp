// The player-wide objects: Stage (its size, alignment and scale mode), AsBroadcaster (the
// listener lists Stage and the movie's own objects share) and System.
#include "engine/script/Vm.h"

#include <algorithm>
#include <string>

namespace swf::script {

namespace {

Value StageWidth(Vm& vm, Object*, Args&) { return Value(vm.Host() ? vm.Host()->StageWidth() : 550.0); }
Value StageHeight(Vm& vm, Object*, Args&) { return Value(vm.Host() ? vm.Host()->StageHeight() : 400.0); }

// Stage keeps align, scaleMode and displayState in its internals, each as the player spells it.
enum StageSlot { AlignSlot, ScaleModeSlot, DisplayStateSlot, StageSlots };

Value StageSlotValue(Object* stage, StageSlot slot)
{
    return stage && stage->internals.size() == StageSlots ? stage->internals[slot] : Value();
}

Value GetAlign(Vm&, Object* self, Args&) { return StageSlotValue(self, AlignSlot); }
Value GetScaleMode(Vm&, Object* self, Args&) { return StageSlotValue(self, ScaleModeSlot); }
Value GetDisplayState(Vm&, Object* self, Args&) { return StageSlotValue(self, DisplayStateSlot); }

// The edges named, in the order L, T, R, B, whatever order and case they came in.
Value SetAlign(Vm& vm, Object* self, Args& args)
{
    if (!self || self->internals.size() != StageSlots)
        return Value();
    const std::string given = vm.ToString(Arg(args, 0));
    std::string out;
    for (char edge : std::string("LTRB"))
        if (given.find(edge) != std::string::npos || given.find(char(std::tolower(edge))) != std::string::npos)
            out += edge;
    self->internals[AlignSlot] = Value(out);
    return Value();
}

// One of the names given, matched without regard to case; anything else changes nothing.
void SetChoice(Vm& vm, Object* self, StageSlot slot, const Value& v, std::initializer_list<const char*> names)
{
    if (!self || self->internals.size() != StageSlots)
        return;
    const std::string given = vm.ToString(v);
    for (const char* name : names) {
        const std::string n = name;
        if (n.size() == given.size() &&
            std::equal(n.begin(), n.end(), given.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            self->internals[slot] = Value(n);
            return;
        }
    }
}

Value SetScaleMode(Vm& vm, Object* self, Args& args)
{
    SetChoice(vm, self, ScaleModeSlot, Arg(args, 0), {"showAll", "exactFit", "noBorder", "noScale"});
    return Value();
}

// The listeners hear onFullScreen(true or false) when the state changes.
Value SetDisplayState(Vm& vm, Object* self, Args& args)
{
    const Value before = StageSlotValue(self, DisplayStateSlot);
    SetChoice(vm, self, DisplayStateSlot, Arg(args, 0), {"normal", "fullScreen"});
    const Value after = StageSlotValue(self, DisplayStateSlot);
    if (!Vm::StrictEquals(before, after)) {
        Args event{Value("onFullScreen"), Value(after.IsString() && after.string == "fullScreen")};
        vm.CallMethod(Value(self), "broadcastMessage", event);
    }
    return Value();
}

// Listeners live in the object's _listeners, which scripts may read and replace: it is read through
// its length and indices and changed through its own push and splice, whatever kind of object it is.
std::vector<Value> ListenerList(Vm& vm, const Value& list)
{
    std::vector<Value> out;
    const double n = vm.ToNumber(vm.Get(list, "length"));
    for (size_t i = 0; n > 0 && i < size_t(std::min(n, double(Limits::MaxArrayLength))); ++i)
        out.push_back(vm.Get(list, std::to_string(i)));
    return out;
}

Value Listeners(Vm& vm, Object* self) { return self ? vm.GetProperty(self, "_listeners") : Value(); }

Value AddListener(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value(false);
    // any value may listen (a primitive hears nothing); one added again moves to the end, taken
    // out through the object's own removeListener, whatever the movie made that
    const Value who = Arg(args, 0);
    Args one{who};
    vm.CallMethod(Value(self), "removeListener", one);
    const Value list = Listeners(vm, self);
    if (list.IsObject()) {
        Args push{who};
        vm.CallMethod(list, "push", push);
    }
    return Value(true);
}

// The first listener equal to the one given (as == compares: an object whose valueOf gives the
// value matches it) leaves the list.
Value RemoveListener(Vm& vm, Object* self, Args& args)
{
    const Value list = Listeners(vm, self);
    const Value who = Arg(args, 0);
    if (!list.IsObject())
        return Value(false);
    const std::vector<Value> listeners = ListenerList(vm, list);
    for (size_t i = 0; i < listeners.size(); ++i)
        if (vm.LooseEquals(listeners[i], who)) {
            Args cut{Value(double(i)), Value(1)};
            vm.CallMethod(list, "splice", cut);
            return Value(true);
        }
    return Value(false);
}

Value BroadcastMessage(Vm& vm, Object* self, Args& args)
{
    const Value list = Listeners(vm, self);
    if (!list.IsObject() || args.empty())
        return Value();
    const std::string name = vm.ToString(args[0]);
    Args rest(args.begin() + 1, args.end());
    const std::vector<Value> targets = ListenerList(vm, list); // a handler may change the list
    for (const Value& t : targets)
        if (t.IsObject()) {
            Args a = rest;
            vm.CallMethod(t, name, a);
        }
    // true when someone was there to hear it
    return targets.empty() ? Value() : Value(true);
}

// AsBroadcaster.initialize(o): o gets its own empty listener list and the three methods.
Value AsBroadcasterInitialize(Vm& vm, Object* self, Args& args)
{
    const Value target = Arg(args, 0);
    if (!target.IsObject() || !self)
        return Value();
    for (const char* name : {"addListener", "removeListener", "broadcastMessage"})
        vm.Define(target.object, name, vm.GetProperty(self, name), DontEnum);
    vm.Define(target.object, "_listeners", Value(vm.NewArray()), DontEnum);
    return Value();
}

Value AsBroadcasterConstruct(Vm&, Object* self, Args&) { return Value(self); }

} // namespace

void InstallStage(Vm& vm)
{
    Object* stage = vm.NewObject();
    auto getter = [&](const char* name, NativeFunction fn) {
        Property p;
        p.getter = vm.NewNative(fn);
        p.flags = DontEnum | DontDelete;
        p.name = name;
        stage->properties[vm.Key(name)] = p;
    };
    getter("width", StageWidth);
    getter("height", StageHeight);
    stage->internals = {Value(""), Value("showAll"), Value("normal")};
    auto accessor = [&](const char* name, NativeFunction get, NativeFunction set) {
        Property p;
        p.getter = vm.NewNative(get);
        p.setter = vm.NewNative(set);
        p.flags = DontEnum | DontDelete;
        p.name = name;
        p.order = stage->nextOrder++;
        stage->properties[vm.Key(name)] = p;
    };
    accessor("scaleMode", GetScaleMode, SetScaleMode);
    accessor("align", GetAlign, SetAlign);
    accessor("displayState", GetDisplayState, SetDisplayState);
    vm.Define(stage, "showMenu", Value(true), DontDelete);
    vm.Define(stage, "_listeners", Value(vm.NewArray()), DontEnum);
    Declare(vm, stage, {{"addListener", AddListener}, {"removeListener", RemoveListener},
                        {"broadcastMessage", BroadcastMessage}});
    vm.Define(vm.global, "Stage", Value(stage));

    Object* broadcaster = vm.NewNative(AsBroadcasterConstruct, vm.NewObject());
    Declare(vm, broadcaster, {{"initialize", AsBroadcasterInitialize}, {"addListener", AddListener},
                              {"removeListener", RemoveListener}, {"broadcastMessage", BroadcastMessage}});
    vm.Define(vm.global, "AsBroadcaster", Value(broadcaster));

    // What this player is: a desktop player on Linux without a camera or microphone of its own.
    Object* system = vm.NewObject();
    Object* caps = vm.NewObject();
    const uint8_t fixed = DontDelete | ReadOnly;
    vm.Define(caps, "os", Value("Linux"), fixed);
    vm.Define(caps, "manufacturer", Value("Moviscope Linux"), fixed);
    vm.Define(caps, "playerType", Value("StandAlone"), fixed);
    vm.Define(caps, "version", Value("LNX 8,0,0,0"), fixed);
    vm.Define(caps, "language", Value("en"), fixed);
    vm.Define(caps, "screenResolutionX", Value(1280.0), fixed);
    vm.Define(caps, "screenResolutionY", Value(1024.0), fixed);
    vm.Define(caps, "screenDPI", Value(72.0), fixed);
    vm.Define(caps, "screenColor", Value("color"), fixed);
    vm.Define(caps, "hasAudio", Value(true), fixed);
    vm.Define(caps, "hasMP3", Value(true), fixed);
    vm.Define(caps, "hasVideoEncoder", Value(false), fixed);
    vm.Define(caps, "hasAudioEncoder", Value(false), fixed);
    vm.Define(caps, "isDebugger", Value(false), fixed);
    vm.Define(caps, "localFileReadDisable", Value(false), fixed);
    vm.Define(system, "capabilities", Value(caps), DontDelete);
    Declare(vm, system, {{"showSettings", Nothing}, {"setClipboard", Nothing}});
    vm.Define(vm.global, "System", Value(system));
}

} // namespace swf::script
