// Sound: attachSound, start, stop, levels and the position of a sound the script plays, through
// the host's SoundHost. A Sound made for a clip sets the levels of the sounds it starts; one made
// for no clip sets the movie's overall levels.
#include "engine/script/Frame.h"
#include "engine/script/SoundHost.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

namespace {

// internals: the target as given, the attached sound id, the voice last started, volume and pan
// as set (percent), the four channel levels (percent), and whether the voice played to its end.
enum Slot { kTarget, kSound, kVoice, kVolume, kPan, kLL, kLR, kRL, kRR, kEnded, kSlots };

bool Ready(Object* self)
{
    return self && self->internals.size() == kSlots;
}

double Num(Object* self, Slot s)
{
    return self->internals[s].IsNumber() ? self->internals[s].number : 0;
}

int VoiceOf(Object* self)
{
    return Ready(self) ? int(Num(self, kVoice)) : 0;
}

bool ForMovie(Object* self)
{
    return self->internals[kTarget].IsUndefined() || self->internals[kTarget].type == Value::Type::Null;
}

// Sends the object's levels where they act: its voice, or the whole movie.
void ApplyLevels(Vm& vm, Object* self)
{
    SoundHost* host = vm.soundHost;
    if (!host || !Ready(self))
        return;
    const double ll = Num(self, kLL) / 100, lr = Num(self, kLR) / 100, rl = Num(self, kRL) / 100,
                 rr = Num(self, kRR) / 100;
    if (ForMovie(self))
        host->SetMovieLevels(ll, lr, rl, rr);
    else if (const int voice = VoiceOf(self))
        host->SetVoiceLevels(voice, ll, lr, rl, rr);
}

// Volume and pan as one set of levels: the pan takes from the far side only.
void LevelsFromVolumePan(Object* self)
{
    const double volume = std::max(0.0, Num(self, kVolume)), pan = std::clamp(Num(self, kPan), -100.0, 100.0);
    self->internals[kLL] = Value(volume * std::min(100.0, 100.0 - pan) / 100);
    self->internals[kRR] = Value(volume * std::min(100.0, 100.0 + pan) / 100);
    self->internals[kLR] = Value(0.0);
    self->internals[kRL] = Value(0.0);
}

Value Construct(Vm&, Object* self, Args& args)
{
    if (!self)
        return Value();
    self->internals.assign(kSlots, Value(0.0));
    self->internals[kTarget] = Arg(args, 0);
    self->internals[kVolume] = Value(100.0);
    self->internals[kLL] = Value(100.0);
    self->internals[kRR] = Value(100.0);
    self->internals[kEnded] = Value(false);
    return Value(self);
}

Value AttachSound(Vm& vm, Object* self, Args& args)
{
    if (!Ready(self) || !vm.soundHost)
        return Value();
    const uint16_t id = vm.soundHost->FindSound(vm.ToString(Arg(args, 0)));
    if (id != 0) {
        self->internals[kSound] = Value(double(id));
        self->internals[kEnded] = Value(false);
    }
    return Value();
}

Value Start(Vm& vm, Object* self, Args& args)
{
    if (!Ready(self) || !vm.soundHost || Num(self, kSound) == 0)
        return Value();
    double offset = args.size() > 0 ? vm.ToNumber(args[0]) : 0;
    double loops = args.size() > 1 ? vm.ToNumber(args[1]) : 1;
    if (!std::isfinite(offset) || offset < 0)
        offset = 0;
    if (!std::isfinite(loops) || loops < 1)
        loops = 1;
    const int voice = vm.soundHost->Start(uint16_t(Num(self, kSound)), offset, int(std::min(loops, 65535.0)));
    self->internals[kVoice] = Value(double(voice));
    self->internals[kEnded] = Value(false);
    if (voice != 0) {
        if (!ForMovie(self))
            ApplyLevels(vm, self);
        if (std::find(vm.playingSounds.begin(), vm.playingSounds.end(), self) == vm.playingSounds.end())
            vm.playingSounds.push_back(self);
    }
    return Value();
}

// stop(): this object's sounds (every sound, for a Sound made for no clip); stop(name): every
// voice of the sound exported under that name.
Value Stop(Vm& vm, Object* self, Args& args)
{
    SoundHost* host = vm.soundHost;
    if (!Ready(self) || !host)
        return Value();
    if (!args.empty()) {
        if (const uint16_t id = host->FindSound(vm.ToString(args[0])))
            host->StopSound(id);
        return Value();
    }
    if (ForMovie(self))
        host->StopAll();
    else if (const int voice = VoiceOf(self))
        host->Stop(voice);
    return Value();
}

Value SetVolume(Vm& vm, Object* self, Args& args)
{
    const double v = vm.ToNumber(Arg(args, 0));
    if (!Ready(self) || !std::isfinite(v))
        return Value();
    self->internals[kVolume] = Value(std::round(v));
    LevelsFromVolumePan(self);
    ApplyLevels(vm, self);
    return Value();
}

Value GetVolume(Vm&, Object* self, Args&)
{
    return Ready(self) ? self->internals[kVolume] : Value(100.0);
}

Value SetPan(Vm& vm, Object* self, Args& args)
{
    const double v = vm.ToNumber(Arg(args, 0));
    if (!Ready(self) || !std::isfinite(v))
        return Value();
    self->internals[kPan] = Value(std::clamp(std::round(v), -100.0, 100.0));
    LevelsFromVolumePan(self);
    ApplyLevels(vm, self);
    return Value();
}

Value GetPan(Vm&, Object* self, Args&)
{
    return Ready(self) ? self->internals[kPan] : Value(0.0);
}

Value SetTransform(Vm& vm, Object* self, Args& args)
{
    if (!Ready(self) || args.empty() || !args[0].IsObject())
        return Value();
    Object* o = args[0].object;
    // only the members given change
    const std::pair<const char*, Slot> members[] = {{"ll", kLL}, {"lr", kLR}, {"rl", kRL}, {"rr", kRR}};
    for (const auto& [name, slot] : members) {
        if (!vm.HasProperty(o, name))
            continue;
        const double v = vm.ToNumber(vm.GetProperty(o, name));
        if (std::isfinite(v))
            self->internals[slot] = Value(std::clamp(std::round(v), 0.0, 100.0));
    }
    ApplyLevels(vm, self);
    return Value();
}

Value GetTransform(Vm& vm, Object* self, Args&)
{
    Object* o = vm.NewObject();
    const std::pair<const char*, Slot> members[] = {{"ll", kLL}, {"lr", kLR}, {"rl", kRL}, {"rr", kRR}};
    for (const auto& [name, slot] : members)
        vm.SetProperty(o, name, Ready(self) ? self->internals[slot] : Value(slot == kLL || slot == kRR ? 100.0 : 0.0));
    return Value(o);
}

Value GetDuration(Vm& vm, Object* self, Args&)
{
    if (!Ready(self) || !vm.soundHost || Num(self, kSound) == 0)
        return Value(0.0);
    return Value(vm.soundHost->DurationMs(uint16_t(Num(self, kSound))));
}

// Milliseconds into the sound: where the voice is, the end once it played out, 0 before a start.
Value GetPosition(Vm& vm, Object* self, Args& args)
{
    if (!Ready(self) || !vm.soundHost)
        return Value(0.0);
    if (vm.ToBoolean(self->internals[kEnded]))
        return GetDuration(vm, self, args);
    const int voice = VoiceOf(self);
    const double ms = voice ? vm.soundHost->PositionMs(voice) : 0;
    return Value(std::max(0.0, ms));
}

} // namespace

void SoundCompletions(Vm& vm)
{
    if (vm.playingSounds.empty())
        return;
    std::vector<Object*> ended;
    std::erase_if(vm.playingSounds, [&](Object* o) {
        const int voice = VoiceOf(o);
        if (voice != 0 && vm.soundHost && vm.soundHost->Playing(voice))
            return false;
        ended.push_back(o);
        return true;
    });
    for (Object* o : ended) {
        // Only a sound that played to its end completes; a stopped one just ends.
        if (!Ready(o) || VoiceOf(o) == 0 || !vm.soundHost || !vm.soundHost->Completed(VoiceOf(o)))
            continue;
        o->internals[kEnded] = Value(true);
        Value handler = vm.Get(Value(o), "onSoundComplete");
        if (handler.IsObject() && handler.object->IsCallable())
            vm.CallHandler(handler, Value(o), {});
    }
}

void InstallSound(Vm& vm)
{
    Object* proto = vm.NewObject();
    Declare(vm, proto, {
        {"attachSound", AttachSound},
        {"start", Start},
        {"stop", Stop},
        {"setVolume", SetVolume},
        {"getVolume", GetVolume},
        {"setPan", SetPan},
        {"getPan", GetPan},
        {"setTransform", SetTransform},
        {"getTransform", GetTransform},
        {"getDuration", GetDuration},
        {"getPosition", GetPosition},
    });
    // duration and position read as properties too
    for (const auto& [name, fn] : {std::pair<const char*, NativeFunction>{"duration", GetDuration},
                                   std::pair<const char*, NativeFunction>{"position", GetPosition}}) {
        Property p;
        p.getter = vm.NewNative(fn);
        p.flags = DontEnum | DontDelete;
        p.name = name;
        p.order = proto->nextOrder++;
        proto->properties[vm.Key(name)] = p;
    }
    vm.Define(vm.global, "Sound", Value(vm.NewNative(Construct, proto)));
}

} // namespace swf::script
