// Key, Mouse and Selection as scripts see them.
#include "engine/script/InputClasses.h"

#include <algorithm>

namespace swf::script {

namespace {

const char* const kListeners = "_listeners";

Object* ListenerArray(Vm& vm, Object* broadcaster)
{
    Value v = vm.GetProperty(broadcaster, kListeners);
    if (v.IsObject() && v.object->kind == Object::Kind::Array)
        return v.object;
    Object* list = vm.NewArray();
    vm.Define(broadcaster, kListeners, Value(list));
    return list;
}

Value AddListener(Vm& vm, Object* self, Args& args)
{
    Value l = Arg(args, 0);
    if (!self || !l.IsObject())
        return Value(false);
    Object* list = ListenerArray(vm, self);
    for (const Value& v : list->elements)
        if (v.IsObject() && v.object == l.object)
            return Value(true);
    list->elements.push_back(l);
    return Value(true);
}

Value RemoveListener(Vm& vm, Object* self, Args& args)
{
    Value l = Arg(args, 0);
    if (!self || !l.IsObject())
        return Value(false);
    Object* list = ListenerArray(vm, self);
    auto& e = list->elements;
    auto it = std::find_if(e.begin(), e.end(), [&](const Value& v) { return v.IsObject() && v.object == l.object; });
    if (it == e.end())
        return Value(false);
    e.erase(it);
    return Value(true);
}

Value IsDown(Vm& vm, Object*, Args& args)
{
    return Value(Input(vm).down.count(int(vm.ToNumber(Arg(args, 0)))) > 0);
}

Value GetCode(Vm& vm, Object*, Args&) { return Value(double(Input(vm).lastCode)); }
Value GetAscii(Vm& vm, Object*, Args&) { return Value(double(Input(vm).lastAscii)); }
Value IsToggled(Vm&, Object*, Args&) { return Value(false); }

Value Hide(Vm& vm, Object*, Args&)
{
    Input(vm).mouseHidden = true;
    return Value(1.0);
}

Value Show(Vm& vm, Object*, Args&)
{
    const bool was = Input(vm).mouseHidden;
    Input(vm).mouseHidden = false;
    return Value(was ? 0.0 : 1.0);
}

Value Nothing(Vm&, Object*, Args&) { return Value(); }
Value MinusOne(Vm&, Object*, Args&) { return Value(-1.0); }
Value NoFocus(Vm&, Object*, Args&) { return Value(); }
Value False(Vm&, Object*, Args&) { return Value(false); }

} // namespace

InputState& Input(Vm& vm)
{
    if (!vm.inputState)
        vm.inputState = std::make_shared<InputState>();
    return *static_cast<InputState*>(vm.inputState.get());
}

std::vector<Object*> Listeners(Vm& vm, Object* broadcaster)
{
    std::vector<Object*> out;
    if (!broadcaster)
        return out;
    Property* p = broadcaster->Own(vm.Key(kListeners));
    if (!p || !p->value.IsObject())
        return out;
    for (const Value& v : p->value.object->elements)
        if (v.IsObject())
            out.push_back(v.object);
    return out;
}

void InstallInput(Vm& vm)
{
    InputState& state = Input(vm);
    Object* key = vm.NewObject();
    Declare(vm, key, {{"addListener", AddListener}, {"removeListener", RemoveListener}, {"isDown", IsDown},
                      {"getCode", GetCode}, {"getAscii", GetAscii}, {"isToggled", IsToggled}});
    const struct { const char* name; double code; } codes[] = {
        {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
        {"ENTER", 13}, {"ESCAPE", 27}, {"HOME", 36}, {"INSERT", 45}, {"LEFT", 37}, {"PGDN", 34}, {"PGUP", 33},
        {"RIGHT", 39}, {"SHIFT", 16}, {"SPACE", 32}, {"TAB", 9}, {"UP", 38}, {"ALT", 18}};
    for (const auto& c : codes)
        vm.Define(key, c.name, Value(c.code), DontEnum | DontDelete | ReadOnly);
    vm.Define(vm.global, "Key", Value(key));
    state.key = key;

    Object* mouse = vm.NewObject();
    Declare(vm, mouse, {{"addListener", AddListener}, {"removeListener", RemoveListener}, {"hide", Hide}, {"show", Show}});
    vm.Define(vm.global, "Mouse", Value(mouse));
    state.mouse = mouse;

    // Focus on text fields belongs with editable text; these keep scripts that ask from failing.
    Object* selection = vm.NewObject();
    Declare(vm, selection, {{"addListener", AddListener}, {"removeListener", RemoveListener}, {"getFocus", NoFocus},
                            {"setFocus", False}, {"getBeginIndex", MinusOne}, {"getEndIndex", MinusOne},
                            {"getCaretIndex", MinusOne}, {"setSelection", Nothing}});
    vm.Define(vm.global, "Selection", Value(selection));
}

} // namespace swf::script
