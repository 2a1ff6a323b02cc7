// Color: a clip's colour transform as an object. Multipliers are percentages (100 = as drawn) and
// offsets -255..255, as scripts write them; the placement keeps 8.8 fixed point.
#include "engine/script/Frame.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

namespace {

// The target is the object's own hidden `target` property, kept as given and read and resolved
// on each call from the calling timeline, so one object may colour different clips as the path
// (or a script changing `target`) comes to name them.
ActionTimeline* Target(Vm& vm, Object* self)
{
    if (!self)
        return nullptr;
    const Value t = vm.GetProperty(self, "target");
    if (t.IsObject() && t.object->kind == Object::Kind::Clip)
        return vm.TimelineOf(t.object);
    // anything else names a path, converted anew on each call
    if (t.IsNullish() || !vm.Host())
        return nullptr;
    return vm.ResolvePath(vm.Host()->Root(), vm.ToString(t));
}

// A Color made without a target answers its getters with undefined; one whose path names no clip
// reads as untinted.
bool HasTarget(Vm& vm, Object* self) { return self && !vm.GetProperty(self, "target").IsNullish(); }

// The placement's 16-bit fields take the value cut toward zero; one out of their range becomes the
// lowest, as in the player (so a multiplier of 20000 % reads back as -12800 %).
int16_t Field(double v)
{
    v = std::trunc(v);
    return v < -32768 || v > 32767 ? int16_t(-32768) : int16_t(v);
}
int16_t Fixed(double percent) { return Field(percent * 256 / 100); }
int16_t Offset(double v) { return Field(v); }

Value Construct(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    vm.Define(self, "target", Arg(args, 0), DontEnum);
    return Value(self);
}

Value SetRGB(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Target(vm, self);
    ColorTransform* c = t ? t->Colors() : nullptr;
    if (!c || args.empty())
        return Value();
    const uint32_t rgb = ToUint32(vm.ToNumber(args[0]));
    c->rMul = c->gMul = c->bMul = 0;
    c->rAdd = int16_t((rgb >> 16) & 0xFF);
    c->gAdd = int16_t((rgb >> 8) & 0xFF);
    c->bAdd = int16_t(rgb & 0xFF);
    return Value();
}

Value GetRGB(Vm& vm, Object* self, Args&)
{
    if (!HasTarget(vm, self))
        return Value();
    ActionTimeline* t = Target(vm, self);
    ColorTransform* c = t ? t->Colors() : nullptr;
    if (!c)
        return Value(0);
    return Value(double(((uint32_t(c->rAdd) & 0xFF) << 16) | ((uint32_t(c->gAdd) & 0xFF) << 8) | (uint32_t(c->bAdd) & 0xFF)));
}

Value SetTransform(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Target(vm, self);
    ColorTransform* c = t ? t->Colors() : nullptr;
    if (!c || args.empty() || !args[0].IsObject())
        return Value();
    Object* o = args[0].object;
    // only the members given change
    auto set = [&](const char* name, int16_t& field, bool multiplier) {
        if (!vm.HasProperty(o, name))
            return;
        const double v = vm.ToNumber(vm.GetProperty(o, name));
        if (std::isfinite(v))
            field = multiplier ? Fixed(v) : Offset(v);
    };
    set("ra", c->rMul, true);
    set("ga", c->gMul, true);
    set("ba", c->bMul, true);
    set("aa", c->aMul, true);
    set("rb", c->rAdd, false);
    set("gb", c->gAdd, false);
    set("bb", c->bAdd, false);
    set("ab", c->aAdd, false);
    return Value();
}

Value GetTransform(Vm& vm, Object* self, Args&)
{
    if (!HasTarget(vm, self))
        return Value();
    ActionTimeline* t = Target(vm, self);
    ColorTransform* c = t ? t->Colors() : nullptr;
    const ColorTransform none;
    const ColorTransform& x = c ? *c : none;
    Object* o = vm.NewObject();
    vm.SetProperty(o, "ra", Value(x.rMul * 100.0 / 256));
    vm.SetProperty(o, "rb", Value(double(x.rAdd)));
    vm.SetProperty(o, "ga", Value(x.gMul * 100.0 / 256));
    vm.SetProperty(o, "gb", Value(double(x.gAdd)));
    vm.SetProperty(o, "ba", Value(x.bMul * 100.0 / 256));
    vm.SetProperty(o, "bb", Value(double(x.bAdd)));
    vm.SetProperty(o, "aa", Value(x.aMul * 100.0 / 256));
    vm.SetProperty(o, "ab", Value(double(x.aAdd)));
    return Value(o);
}

} // namespace

void InstallColor(Vm& vm)
{
    Object* proto = vm.NewObject();
    Declare(vm, proto, {
        {"setRGB", SetRGB},
        {"getRGB", GetRGB},
        {"setTransform", SetTransform},
        {"getTransform", GetTransform},
    });
    vm.Define(vm.global, "Color", Value(vm.NewNative(Construct, proto)));
}

} // namespace swf::script
