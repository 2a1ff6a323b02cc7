// Key, Mouse and Selection as scripts see them.
#include "engine/script/InputClasses.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

namespace {

// Name of the property where each broadcaster keeps its listener array; ListenerArray creates it
// and Listeners reads it back.
const char* const kListeners = "_listeners";

// Returns the broadcaster's listener array. When the property holds anything other than an array,
// a new empty array is defined over it, so a script that overwrote _listeners loses the listeners
// it had.
Object* ListenerArray(Vm& vm, Object* broadcaster)
{
    Value v = vm.GetProperty(broadcaster, kListeners);
    if (v.IsObject() && v.object->kind == Object::Kind::Array)
        return v.object;
    Object* list = vm.NewArray();
    vm.Define(broadcaster, kListeners, Value(list));
    return list;
}

// Listeners are matched by object identity, so adding the same object twice keeps one entry and
// still returns true; non-object arguments or a missing self return false.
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

// Removes only the first entry with the same object and returns false if none matches. Even a
// failed call leaves an empty array defined on a broadcaster that had none.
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

// The key code is truncated by int(), so 37.9 tests key 37 in the set of held keys.
Value IsDown(Vm& vm, Object*, Args& args)
{
    return Value(Input(vm).down.count(int(vm.ToNumber(Arg(args, 0)))) > 0);
}

Value GetCode(Vm& vm, Object*, Args&) { return Value(double(Input(vm).lastCode)); }
Value GetAscii(Vm& vm, Object*, Args&) { return Value(double(Input(vm).lastAscii)); }
Value IsToggled(Vm&, Object*, Args&) { return Value(false); }

// Always reports 1. Show reports 0 when the mouse was hidden and 1 when it was already showing.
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

// An object argument is focused as given. A string is first resolved as a clip path, then as a
// text field of its parent clip. Null or undefined passes nullptr to the host, and any other type
// returns false without asking it.
Value SetFocus(Vm& vm, Object*, Args& args)
{
    FocusHost* host = Input(vm).focus;
    const Value target = Arg(args, 0);
    if (!host)
        return Value(false);
    Object* o = nullptr;
    if (target.IsObject()) {
        o = target.object;
    } else if (target.type == Value::Type::String && vm.Host()) {
        // a target path names the object
        const std::string path = vm.ToString(target);
        if (ActionTimeline* t = vm.ResolvePath(vm.Host()->Root(), path))
            o = vm.ClipObject(*t);
        else {
            // The path splits at its last '.', ':' or '/': "_root.form.name" looks for field
            // "name" on "_root.form", and a name with no separator is looked up on the root.
            const size_t dot = path.find_last_of(".:/");
            ActionTimeline* parent = dot == std::string::npos ? vm.Host()->Root() : vm.ResolvePath(vm.Host()->Root(), path.substr(0, dot));
            const std::string name = dot == std::string::npos ? path : path.substr(dot + 1);
            if (parent && parent->Field(name, vm.caseSensitive))
                o = vm.FieldObject(*parent, name);
        }
        if (!o)
            return Value(false);
    } else if (!target.IsNullish()) {
        return Value(false);
    }
    return Value(host->SetFocus(vm, o));
}

Value GetFocus(Vm& vm, Object*, Args&)
{
    FocusHost* host = Input(vm).focus;
    return host ? host->GetFocus(vm) : Value::Null();
}

// which selects begin (0), end (1) or caret (2). With no focus host, each index stays -1.
Value SelectionIndex(Vm& vm, int which)
{
    int index[3] = {-1, -1, -1};
    if (FocusHost* host = Input(vm).focus)
        host->GetSelection(index[0], index[1], index[2]);
    return Value(double(index[which]));
}

Value BeginIndex(Vm& vm, Object*, Args&) { return SelectionIndex(vm, 0); }
Value EndIndex(Vm& vm, Object*, Args&) { return SelectionIndex(vm, 1); }
Value CaretIndex(Vm& vm, Object*, Args&) { return SelectionIndex(vm, 2); }

Value SetSelection(Vm& vm, Object*, Args& args)
{
    if (FocusHost* host = Input(vm).focus) {
        const double b = vm.ToNumber(Arg(args, 0)), e = vm.ToNumber(Arg(args, 1));
        // Non-finite values become 0, and others are clamped to [0, 1e9] and truncated: -5 gives 0
        // and 3.7 gives 3.
        auto clampIndex = [](double v) { return std::isfinite(v) ? int(std::clamp(v, 0.0, 1e9)) : 0; };
        host->SetSelection(clampIndex(b), clampIndex(e));
    }
    return Value();
}

} // namespace

// Creates the shared input state on first use and stores it untyped in the Vm, so every caller
// gets the same instance. The cast assumes inputState holds an InputState.
InputState& Input(Vm& vm)
{
    if (!vm.inputState)
        vm.inputState = std::make_shared<InputState>();
    return *static_cast<InputState*>(vm.inputState.get());
}

// Returns a copy of the listener pointers, so callers can iterate while listeners add or remove
// themselves. Unlike ListenerArray, it reads only the broadcaster's own property and never creates
// one, and it skips non-object elements.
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

// At most 16 requests are queued, and a URL or window of 8192 characters or more is dropped
// without notice.
void RequestURL(Vm& vm, const std::string& url, const std::string& window)
{
    auto& requests = Input(vm).urlRequests;
    if (requests.size() < 16 && url.size() < 8192 && window.size() < 8192)
        requests.emplace_back(url, window);
}

// The root clip reads the global flag. Any other clip returns its own override, or null when it
// has none or the clip it was set for has died.
Value FocusRectProperty(Vm& vm, ActionTimeline& t)
{
    InputState& state = Input(vm);
    if (!t.Parent())
        return Value(state.focusRect);
    auto it = state.focusRects.find(t.Key());
    if (it == state.focusRects.end() || it->second.first.expired())
        return Value::Null();
    return Value(it->second.second);
}

// Setting on the root changes the global flag. On other clips, null or undefined removes the
// override, and any other value stores a boolean tied to the clip's lifetime.
void SetFocusRectProperty(Vm& vm, ActionTimeline& t, const Value& v)
{
    InputState& state = Input(vm);
    if (!t.Parent()) {
        state.focusRect = vm.ToBoolean(v);
        return;
    }
    // keys of clips gone are let go as new ones come
    for (auto it = state.focusRects.begin(); it != state.focusRects.end();)
        it = it->second.first.expired() ? state.focusRects.erase(it) : std::next(it);
    if (v.IsNullish())
        state.focusRects.erase(t.Key());
    else
        state.focusRects[t.Key()] = {t.Lifetime(), vm.ToBoolean(v)};
}

// An override for a clip that is still alive wins; otherwise the global flag decides.
bool ShowsFocusRect(Vm& vm, void* key)
{
    InputState& state = Input(vm);
    auto it = state.focusRects.find(key);
    if (it != state.focusRects.end() && !it->second.first.expired())
        return it->second.second;
    return state.focusRect;
}

void DeclareListenerMethods(Vm& vm, Object* o)
{
    Declare(vm, o, {{"addListener", AddListener}, {"removeListener", RemoveListener}});
}

// The three objects are also kept in the input state so engine code can broadcast to them. The key
// constants cannot be enumerated, deleted or overwritten.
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

    Object* selection = vm.NewObject();
    Declare(vm, selection, {{"addListener", AddListener}, {"removeListener", RemoveListener}, {"getFocus", GetFocus},
                            {"setFocus", SetFocus}, {"getBeginIndex", BeginIndex}, {"getEndIndex", EndIndex},
                            {"getCaretIndex", CaretIndex}, {"setSelection", SetSelection}});
    vm.Define(vm.global, "Selection", Value(selection));
    state.selection = selection;
}

} // namespace swf::script
