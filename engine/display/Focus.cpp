// Keyboard focus: the Tab order, the yellow frame, Selection's focus and the focus handlers.
#include "engine/display/HitTest.h"
#include "engine/display/Player.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// A placement's matrix after its parents', as plain numbers.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // Composes so that parent.Then(child) maps a child's own coordinates to the parent's, with the
    // child's matrix applied first. Points map as x' = a*x + c*y + tx and y' = b*x + d*y + ty.
    Affine Then(const Matrix& m) const
    {
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d,
                a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
};

struct Box {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
    // All four corners go through the transform, so a rotated rectangle gives its axis-aligned
    // cover. An inverted rectangle adds nothing.
    void Add(const Affine& t, const Rect& r)
    {
        if (r.xMax < r.xMin || r.yMax < r.yMin)
            return;
        for (double x : {double(r.xMin), double(r.xMax)})
            for (double y : {double(r.yMin), double(r.yMax)}) {
                const double px = t.a * x + t.c * y + t.tx, py = t.b * x + t.d * y + t.ty;
                if (!any) {
                    xMin = xMax = px;
                    yMin = yMax = py;
                    any = true;
                }
                xMin = std::min(xMin, px);
                xMax = std::max(xMax, px);
                yMin = std::min(yMin, py);
                yMax = std::max(yMax, py);
            }
    }
};

// Declared ahead because sprite bounds recurse through TimelineStartBounds.
void CharacterBounds(const Character& c, const Affine& t, const Dictionary& dictionary, Box& box, int nesting);

void TimelineStartBounds(const Timeline& timeline, const Affine& t, const Dictionary& dictionary, Box& box, int nesting)
{
    // Only the first frame's placements count, each through its own matrix, or the parent's alone
    // when it has none. Ids missing from the dictionary are skipped.
    if (timeline.frames.empty())
        return;
    for (const ControlTag& tag : timeline.frames[0].tags)
        if (const auto* p = std::get_if<PlaceObject>(&tag); p && p->characterId) {
            auto it = dictionary.find(*p->characterId);
            if (it != dictionary.end())
                CharacterBounds(*it->second, p->matrix ? t.Then(*p->matrix) : t, dictionary, box, nesting + 1);
        }
}

// A character as defined (a sprite by its first frame), for the hit areas of buttons.
void CharacterBounds(const Character& c, const Affine& t, const Dictionary& dictionary, Box& box, int nesting)
{
    // The depth guard stops a sprite that contains itself from recursing without end.
    if (nesting > PlayLimits::MaxNesting)
        return;
    switch (c.kind) {
    case Character::Kind::Shape: box.Add(t, static_cast<const ShapeCharacter&>(c).bounds); break;
    case Character::Kind::Text: box.Add(t, static_cast<const TextCharacter&>(c).bounds); break;
    case Character::Kind::EditText: box.Add(t, static_cast<const EditTextCharacter&>(c).bounds); break;
    case Character::Kind::Sprite:
        TimelineStartBounds(static_cast<const SpriteCharacter&>(c).timeline, t, dictionary, box, nesting);
        break;
    // Buttons and all other kinds add nothing.
    default: break;
    }
}

// What a timeline shows now.
void ListBounds(const SpriteInstance& s, const Affine& t, const Dictionary& dictionary, Box& box, int nesting)
{
    if (nesting > PlayLimits::MaxNesting)
        return;
    for (const auto& [depth, obj] : s.List()) {
        // Hidden objects and masks are left out. Sprites count by what they show now, other
        // characters by their definitions.
        if (!obj.character || !obj.visible || obj.clipDepth)
            continue;
        const Affine m = t.Then(obj.matrix);
        if (obj.sprite)
            ListBounds(*obj.sprite, m, dictionary, box, nesting + 1);
        else
            CharacterBounds(*obj.character, m, dictionary, box, nesting + 1);
    }
}

void HitAreaBounds(const ButtonCharacter& b, const Affine& t, const Dictionary& dictionary, Box& box)
{
    // Only records marked hitTest count, whatever state the button shows.
    for (const ButtonRecord& rec : b.records) {
        if (!rec.hitTest)
            continue;
        auto it = dictionary.find(rec.characterId);
        if (it != dictionary.end())
            CharacterBounds(*it->second, t.Then(rec.matrix), dictionary, box, 1);
    }
}

// From a sprite's own space to the stage's; false when it is off the stage.
bool StageTransform(const SpriteInstance* s, Affine& out)
{
    std::vector<Matrix> chain;
    // Walks up, collecting each placement's matrix. A parentless timeline must be the root
    // (nesting 0), or the clip counts as off the stage. Composing from the root down gives the
    // sprite-to-stage transform. A chain longer than MaxNesting + 1 steps gives false.
    for (int guard = 0; s && guard <= PlayLimits::MaxNesting; ++guard) {
        std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        if (!parent) {
            if (s->Nesting() != 0)
                return false;
            out = {};
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                out = out.Then(*it);
            return true;
        }
        DisplayObject* obj = parent->FindObject(s);
        // The clip is no longer on its parent's list.
        if (!obj)
            return false;
        chain.push_back(obj->matrix);
        s = parent.get();
    }
    return false;
}

script::Object* FieldObjectIfMade(script::Vm& vm, SpriteInstance* parent, const std::string& name)
{
    // Only finds a field object that scripts have already made, keyed by the timeline and the
    // instance name; it makes none.
    auto it = vm.fieldObjects.find(std::make_pair(static_cast<void*>(parent), name));
    return it != vm.fieldObjects.end() ? it->second : nullptr;
}

std::string InstanceName(const DisplayObject& obj)
{
    // An unnamed object at depth 5 is named instance5.
    return obj.name.empty() ? "instance" + std::to_string(obj.depth) : obj.name;
}

// A property read as a number, NaN when unset or not a number.
double NumberProperty(script::Vm& vm, script::Object* o, const char* name)
{
    script::Property* p = o ? vm.FindProperty(o, vm.Key(name)) : nullptr;
    // A getter is not called and counts as unset.
    if (!p || p->getter || p->value.IsNullish())
        return NAN;
    return vm.ToNumber(p->value);
}

bool IsTrue(script::Vm& vm, script::Object* o, const char* name)
{
    script::Property* p = o ? vm.FindProperty(o, vm.Key(name)) : nullptr;
    // False when the property is missing, is a getter, or holds a value that converts to false.
    return p && !p->getter && vm.ToBoolean(p->value);
}

// One candidate in the Tab order. For a field, sprite is the timeline that holds it and depth
// picks it out; for a button or clip, depth stays 0.
struct TabStop {
    std::shared_ptr<SpriteInstance> sprite; // the button or clip, or the field's timeline
    bool field = false;
    uint16_t depth = 0;
    double tabIndex = NAN;
    Box bounds;
};

void CollectTabStops(script::Vm& vm, const std::shared_ptr<SpriteInstance>& s, const Affine& t, const Dictionary& dictionary,
                     std::vector<TabStop>& out, int nesting)
{
    if (nesting > PlayLimits::MaxNesting)
        return;
    // The list is walked in ascending depth, going depth first into children. This order decides
    // ties in Tab's stable sorts.
    for (const auto& [depth, obj] : s->List()) {
        if (!obj.character || !obj.visible || obj.clipDepth)
            continue;
        const Affine m = t.Then(obj.matrix);
        if (obj.character->kind == Character::Kind::EditText) {
            const auto& e = static_cast<const EditTextCharacter&>(*obj.character);
            script::Object* o = FieldObjectIfMade(vm, s.get(), InstanceName(obj));
            // Read-only fields are skipped, and so are fields whose script object sets tabEnabled
            // to false.
            if (e.readOnly || hit::IsFalse(vm, o, "tabEnabled"))
                continue;
            TabStop stop{s, true, depth, NumberProperty(vm, o, "tabIndex"), {}};
            stop.bounds.Add(m, e.bounds);
            out.push_back(stop);
            continue;
        }
        if (!obj.sprite)
            continue;
        script::Object* o = obj.sprite->ScriptObject();
        const bool button = obj.character->kind == Character::Kind::Button;
        // a clip is a stop when it acts as a button, says so, or has a place in the order
        if (button || hit::ActsAsButton(vm, obj) || IsTrue(vm, o, "tabEnabled") || !std::isnan(NumberProperty(vm, o, "tabIndex"))) {
            // A candidate is still left out when tabEnabled or enabled is false.
            if (!hit::IsFalse(vm, o, "tabEnabled") && !hit::IsFalse(vm, o, "enabled")) {
                TabStop stop{obj.sprite, false, 0, NumberProperty(vm, o, "tabIndex"), {}};
                // Buttons use their hit area, clips what they show now.
                if (button)
                    HitAreaBounds(static_cast<const ButtonCharacter&>(*obj.character), m, dictionary, stop.bounds);
                else
                    ListBounds(*obj.sprite, m, dictionary, stop.bounds, nesting + 1);
                out.push_back(stop);
            }
        }
        // Children are collected even below a clip that is itself a stop. They are never collected
        // inside a button, or when tabChildren is false.
        if (!button && !hit::IsFalse(vm, o, "tabChildren"))
            CollectTabStops(vm, obj.sprite, m, dictionary, out, nesting + 1);
    }
}

std::string PathOf(const SpriteInstance* s)
{
    std::vector<std::string> names;
    // Collects names from the clip up to the root and joins them root first, giving
    // _level0.menu.item for item inside menu. The walk stops after MaxNesting + 1 steps.
    for (int guard = 0; s && guard <= PlayLimits::MaxNesting; ++guard) {
        std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        if (!parent)
            break;
        names.push_back(parent->NameOf(s));
        s = parent.get();
    }
    std::string out = "_level0";
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        out += "." + *it;
    return out;
}

} // namespace

// Selection's requests, answered by the player.
class FocusBridge : public script::FocusHost {
public:
    explicit FocusBridge(Player& player) : FPlayer(player) {}
    // A null target clears the focus. A target that cannot take the focus returns false and
    // changes nothing. Focus set by a script shows the focus frame.
    bool SetFocus(script::Vm& vm, script::Object* target) override
    {
        Player::FocusTarget to;
        if (target && !Resolve(vm, target, to))
            return false;
        FPlayer.ChangeFocus(to, !to.Empty(), &vm);
        return true;
    }
    script::Value GetFocus(script::Vm&) override
    {
        // Gives the focused clip's path, or for a field the path plus its instance name. It is
        // null when nothing has the focus, or when the field's slot no longer holds a text field.
        std::shared_ptr<SpriteInstance> s = FPlayer.FFocus.sprite.lock();
        if (!s)
            return script::Value::Null();
        if (!FPlayer.FFocus.field)
            return script::Value(PathOf(s.get()));
        DisplayObject* obj = FPlayer.FocusedField();
        return obj ? script::Value(PathOf(s.get()) + "." + InstanceName(*obj)) : script::Value::Null();
    }
    void GetSelection(int& begin, int& end, int& caret) override
    {
        // All three are -1 without a focused field. begin and end come out ordered, while caret is
        // the moving end and may equal either.
        begin = end = caret = -1;
        if (!FPlayer.FocusedField())
            return;
        begin = std::min(FPlayer.FSelAnchor, FPlayer.FSelCaret);
        end = std::max(FPlayer.FSelAnchor, FPlayer.FSelCaret);
        caret = FPlayer.FSelCaret;
    }
    void SetSelection(int begin, int end) override
    {
        if (!FPlayer.FocusedField())
            return;
        // begin becomes the anchor and end the caret; SyncFieldState then clamps both to the text
        // length.
        FPlayer.FSelAnchor = begin;
        FPlayer.FSelCaret = end;
        FPlayer.SyncFieldState();
    }

private:
    bool Resolve(script::Vm& vm, script::Object* o, Player::FocusTarget& to)
    {
        // A text field object needs a host, its field name as the first internal, and a live
        // owning timeline unless it belongs to the root. A field that is both noSelect and
        // readOnly cannot take the focus.
        if (o->kind == script::Object::Kind::Text) {
            script::ScriptHost* host = vm.Host();
            if (!host || o->internals.empty() || (!o->clipRoot && o->clipAlive.expired()))
                return false;
            auto* parent = static_cast<SpriteInstance*>(o->clipRoot ? &FPlayer.FRoot : o->clipKey);
            DisplayObject* obj = parent->FieldByName(o->internals[0].string, true);
            if (!obj)
                return false;
            const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
            if (e.noSelect && e.readOnly)
                return false;
            to.sprite = parent->weak_from_this();
            to.field = true;
            to.depth = obj->depth;
            return true;
        }
        // A clip needs a timeline with a parent, so the root cannot take the focus, and a place in
        // that parent's list. It must also be a button, act as one, or set focusEnabled or
        // tabEnabled to true.
        script::ActionTimeline* t = vm.TimelineOf(o);
        if (!t || !t->Parent())
            return false;
        auto* sprite = static_cast<SpriteInstance*>(t->Key());
        std::shared_ptr<SpriteInstance> parent = sprite->ParentSprite();
        DisplayObject* obj = parent ? parent->FindObject(sprite) : nullptr;
        if (!obj || !obj->character)
            return false;
        if (obj->character->kind != Character::Kind::Button && !hit::ActsAsButton(vm, *obj) && !IsTrue(vm, o, "focusEnabled") &&
            !IsTrue(vm, o, "tabEnabled"))
            return false;
        to.sprite = sprite->weak_from_this();
        return true;
    }
    Player& FPlayer;
};

DisplayObject* Player::FocusedField() const
{
    // The slot is checked afresh on each call. If the depth was emptied or now holds something
    // else, no field counts as focused, though FFocus still names it.
    std::shared_ptr<SpriteInstance> s = FFocus.sprite.lock();
    if (!s || !FFocus.field)
        return nullptr;
    // The list is exposed only as const; the cast lets callers replace the field's character.
    auto& list = const_cast<DisplayList&>(s->List());
    auto it = list.find(FFocus.depth);
    if (it == list.end() || !it->second.character || it->second.character->kind != Character::Kind::EditText)
        return nullptr;
    return &it->second;
}

bool Player::TextFocused() const { return FocusedField() != nullptr; }

bool Player::TextEditable() const
{
    DisplayObject* obj = FocusedField();
    return obj && !static_cast<const EditTextCharacter&>(*obj->character).readOnly;
}

bool Player::FocusRect(Rect& out) const
{
    std::shared_ptr<SpriteInstance> s = FFocus.sprite.lock();
    // The frame is drawn only for a clip or button that holds the focus with the frame shown,
    // never for a text field, and only when ShowsFocusRect allows it.
    if (!FFocusShown || !s || FFocus.field || !script::ShowsFocusRect(*FVm, s.get()))
        return false;
    std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
    DisplayObject* obj = parent ? parent->FindObject(s.get()) : nullptr;
    Affine t;
    // The parent's stage transform, followed by the clip's own matrix, gives the clip's bounds in
    // stage twips.
    if (!obj || !obj->visible || !StageTransform(parent.get(), t))
        return false;
    t = t.Then(obj->matrix);
    Box box;
    if (obj->character && obj->character->kind == Character::Kind::Button)
        HitAreaBounds(static_cast<const ButtonCharacter&>(*obj->character), t, FDictionary, box);
    else
        ListBounds(*s, t, FDictionary, box, 1);
    // A box that is empty or has no width or height draws no frame.
    if (!box.any || box.xMax <= box.xMin || box.yMax <= box.yMin)
        return false;
    // Clamping keeps each coordinate within int32 range before the conversion.
    const double limit = 1e9;
    out.xMin = int32_t(std::clamp(box.xMin, -limit, limit));
    out.yMin = int32_t(std::clamp(box.yMin, -limit, limit));
    out.xMax = int32_t(std::clamp(box.xMax, -limit, limit));
    out.yMax = int32_t(std::clamp(box.yMax, -limit, limit));
    return true;
}

void Player::ChangeFocus(const FocusTarget& to, bool shown, script::Vm* running)
{
    // Any drag selection in progress ends with a focus call, even one that keeps the same target.
    FSelecting = false;
    // The same target only updates whether the frame shows; no handlers run.
    if (to == FFocus) {
        FFocusShown = shown && !to.Empty();
        return;
    }
    // the field losing the focus shows no selection
    if (DisplayObject* obj = FocusedField()) {
        const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
        // The field gets a copy of its character without selection or caret, rather than a change
        // to the shared one.
        if (e.selectionBegin >= 0) {
            auto plain = CopyEditText(e);
            plain->selectionBegin = plain->selectionEnd = -1;
            plain->caret = false;
            obj->character = std::move(plain);
        }
    }
    // The old target is kept for the handlers before FFocus is replaced.
    const FocusTarget from = FFocus;
    FFocus = to;
    FFocusShown = shown && !to.Empty();
    if (DisplayObject* obj = FocusedField()) {
        // a field that takes the focus has all its text selected
        FSelAnchor = 0;
        // The caret is set past any text and SyncFieldState clamps it, so a field holding hello
        // gets the selection 0 to 5.
        FSelCaret = int(1e9);
        FCaretShown = true;
        (void)obj;
        SyncFieldState();
    }
    // Inside a running script the handlers run at once on its machine. Otherwise they are queued
    // as an event call through RunEvents.
    if (running && running->Host()) {
        FocusHandlers(*running, *running->Host(), from, to);
        return;
    }
    EventCall call;
    call.run = [this, from, to](script::Vm& vm, script::ScriptHost& host) { FocusHandlers(vm, host, from, to); };
    RunEvents({call});
}

void Player::FocusHandlers(script::Vm& vm, script::ScriptHost& host, const FocusTarget& from, const FocusTarget& to)
{
    struct Resolved {
        script::Value object = script::Value::Null();
        script::ActionTimeline* timeline = nullptr; // the clip's own, for its handler
    };
    // A clip resolves to its clip object and its timeline, and a field to its field object with no
    // timeline. A dead or unknown target resolves to null.
    auto resolve = [&](const FocusTarget& target) {
        Resolved r;
        std::shared_ptr<SpriteInstance> s = target.sprite.lock();
        if (!s)
            return r;
        script::ActionTimeline* t = host.Find(s.get());
        if (!t)
            return r;
        if (!target.field) {
            r.object = script::Value(vm.ClipObject(*t));
            r.timeline = t;
            return r;
        }
        auto it = s->List().find(target.depth);
        if (it != s->List().end() && it->second.character && it->second.character->kind == Character::Kind::EditText)
            r.object = script::Value(vm.FieldObject(*t, InstanceName(it->second)));
        return r;
    };
    const Resolved oldOne = resolve(from), newOne = resolve(to);
    // Only callable properties are called; an absent target or handler is skipped.
    auto call = [&](const Resolved& on, const char* name, script::Args args) {
        if (!on.object.IsObject())
            return;
        script::Value handler = vm.GetProperty(on.object.object, name);
        if (handler.IsObject() && handler.object->IsCallable())
            vm.CallHandler(handler, on.object, std::move(args), on.timeline);
    };
    // The old target's onKillFocus receives the new object. Then the new target's onSetFocus
    // receives the old one, and then each Selection listener's onSetFocus receives both.
    call(oldOne, "onKillFocus", {newOne.object});
    call(newOne, "onSetFocus", {oldOne.object});
    script::InputState& input = script::Input(vm);
    for (script::Object* l : script::Listeners(vm, input.selection)) {
        script::Value handler = vm.GetProperty(l, "onSetFocus");
        if (handler.IsObject() && handler.object->IsCallable())
            vm.CallHandler(handler, script::Value(l), {oldOne.object, newOne.object});
    }
}

bool Player::HasTabStops()
{
    // Collects the whole tree from the root on each call.
    std::vector<TabStop> stops;
    CollectTabStops(*FVm, FRootHolder, Affine{}, FDictionary, stops, 0);
    return !stops.empty();
}

void Player::Tab(bool backwards)
{
    std::vector<TabStop> stops;
    CollectTabStops(*FVm, FRootHolder, Affine{}, FDictionary, stops, 0);
    // A movie that numbers its stops gets its order, and only those; else they go by place on the
    // stage, row by row.
    const bool numbered = std::any_of(stops.begin(), stops.end(), [](const TabStop& s) { return !std::isnan(s.tabIndex); });
    // Stops with tabIndex 3, none and 1 give the order 1 then 3, and the unnumbered one is
    // dropped. Equal indices keep their collection order.
    if (numbered) {
        stops.erase(std::remove_if(stops.begin(), stops.end(), [](const TabStop& s) { return std::isnan(s.tabIndex); }),
                    stops.end());
        std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) { return a.tabIndex < b.tabIndex; });
    } else {
        // Sorted by top edge, then by left edge, using exact values; a stop with no bounds sorts
        // as if at (0, 0).
        std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) {
            if (a.bounds.yMin != b.bounds.yMin)
                return a.bounds.yMin < b.bounds.yMin;
            return a.bounds.xMin < b.bounds.xMin;
        });
    }
    if (stops.empty())
        return;
    int current = -1;
    std::shared_ptr<SpriteInstance> focused = FFocus.sprite.lock();
    // If the focused target appears more than once the last match is taken. A focus that is not
    // among the stops counts as none.
    for (size_t i = 0; i < stops.size() && focused; ++i)
        if (stops[i].sprite == focused && stops[i].field == FFocus.field && (!FFocus.field || stops[i].depth == FFocus.depth))
            current = int(i);
    const int n = int(stops.size());
    // Wraps around: with 4 stops, forward from index 3 gives 0 and backward from 0 gives 3. With
    // no current stop, forward starts at the first and backward at the last.
    const int next = current < 0 ? (backwards ? n - 1 : 0) : (current + (backwards ? n - 1 : 1)) % n;
    FocusTarget to;
    to.sprite = stops[size_t(next)].sprite;
    to.field = stops[size_t(next)].field;
    to.depth = stops[size_t(next)].depth;
    // Focus moved by Tab shows the frame.
    ChangeFocus(to, true);
}

namespace {

// The topmost button, clip acting as one, or selectable text field under a point (twips in `s`'s
// coordinates).
bool FocusTargetAt(script::Vm& vm, const std::shared_ptr<SpriteInstance>& s, double x, double y, const Linear& toStage,
                   const Dictionary& dictionary, std::shared_ptr<SpriteInstance>& sprite, bool& field, uint16_t& depth,
                   int nesting)
{
    if (nesting > PlayLimits::MaxNesting)
        return false;
    const DisplayList& list = s->List();
    // Searches topmost first (highest depth) and returns the first hit. Hidden objects and masks
    // are skipped. IntoChild gives the point in the child's coordinates, along with the transform
    // passed down.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const DisplayObject& obj = it->second;
        double lx, ly;
        Linear inner;
        if (!obj.visible || obj.clipDepth || !obj.character || !hit::IntoChild(obj.matrix, toStage, x, y, lx, ly, inner))
            continue;
        if (obj.character->kind == Character::Kind::EditText) {
            const auto& e = static_cast<const EditTextCharacter&>(*obj.character);
            // A field is a target unless it is both noSelect and readOnly. When the point misses a
            // field, lower objects are tried.
            if ((!e.noSelect || !e.readOnly) && hit::InCharacter(e, lx, ly, dictionary, nesting)) {
                sprite = s;
                field = true;
                depth = it->first;
                return true;
            }
            continue;
        }
        if (!obj.sprite)
            continue;
        if (hit::ActsAsButton(vm, obj)) {
            // A disabled button is passed over, so an object below it can take the focus.
            if (hit::IsFalse(vm, obj.sprite->ScriptObject(), "enabled"))
                continue;
            // A clip acting as a button is tested as a whole and is never searched for targets
            // inside it.
            const bool inside = obj.character->kind == Character::Kind::Button
                                    ? hit::InButtonHitArea(static_cast<const ButtonCharacter&>(*obj.character), lx, ly, dictionary, nesting)
                                    : hit::InList(*obj.sprite, lx, ly, inner, dictionary, nesting + 1);
            if (inside) {
                sprite = obj.sprite;
                field = false;
                return true;
            }
            continue;
        }
        // Other clips are searched inside, and their topmost hit wins.
        if (FocusTargetAt(vm, obj.sprite, lx, ly, inner, dictionary, sprite, field, depth, nesting + 1))
            return true;
    }
    return false;
}

} // namespace

bool Player::FocusByClick(double x, double y)
{
    // The point comes in pixels: multiplying by 20 gives twips, then the stage's origin is added.
    // (10, 5) with the origin at 0 gives (200, 100).
    const double tx = x * 20 + FMovie->stage.xMin, ty = y * 20 + FMovie->stage.yMin;
    std::shared_ptr<SpriteInstance> sprite;
    bool field = false;
    uint16_t depth = 0;
    FocusTarget to;
    if (FocusTargetAt(*FVm, FRootHolder, tx, ty, Linear{}, FDictionary, sprite, field, depth, 0)) {
        to.sprite = sprite;
        to.field = field;
        to.depth = depth;
    }
    // A miss leaves the target empty and clears the focus; a click moves the focus without showing
    // the frame.
    ChangeFocus(to, false);
    if (!field)
        return false;
    // The caret goes to the character index under the click, starting from 0 in case none is set.
    // The anchor goes with it, and a drag selection begins.
    int index = 0;
    FieldIndexAt(x, y, index);
    FSelAnchor = FSelCaret = index;
    FSelecting = true;
    FCaretShown = true;
    SyncFieldState();
    return true;
}

void Player::SyncFieldState()
{
    DisplayObject* obj = FocusedField();
    if (!obj)
        return;
    const auto& e = static_cast<const EditTextCharacter&>(*obj->character);
    // The length is counted in UTF-8 characters by skipping continuation bytes: héllo is 6 bytes
    // but 5 characters.
    const std::string text = script::FieldPlainText(e);
    int length = 0;
    for (unsigned char c : text)
        length += (c & 0xC0) != 0x80;
    FSelAnchor = std::clamp(FSelAnchor, 0, length);
    FSelCaret = std::clamp(FSelCaret, 0, length);
    // The caret shows only in editable fields.
    const bool caret = FCaretShown && !e.readOnly;
    // When the shown state already matches, the field's character is left as it is; it is replaced
    // only on a real change.
    if (e.selectionBegin == FSelAnchor && e.selectionEnd == FSelCaret && e.caret == caret)
        return;
    auto changed = CopyEditText(e);
    changed->selectionBegin = FSelAnchor;
    changed->selectionEnd = FSelCaret;
    changed->caret = caret;
    obj->character = std::move(changed);
}

void Player::SetCaretShown(bool shown)
{
    if (FCaretShown == shown)
        return;
    FCaretShown = shown;
    SyncFieldState();
}

void Player::InstallFocus()
{
    // The player owns the bridge, while the script input state keeps only a plain pointer to it.
    // That pointer stays valid while FFocusBridge holds the bridge.
    FFocusBridge = std::make_shared<FocusBridge>(*this);
    script::Input(*FVm).focus = FFocusBridge.get();
}

} // namespace swf
