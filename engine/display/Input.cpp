// The mouse and the keyboard: what is under the pointer, button states and their actions, and
// the handlers and listeners input events call.
#include "engine/display/HitTest.h"
#include "engine/display/DrawnShape.h"
#include "engine/display/Player.h"
#include "engine/script/InputClasses.h"
#include "engine/swf/ButtonRecords.h"
#include "engine/swf/FontRecords.h"
#include "engine/swf/TextRecords.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace swf {

namespace hit {

// Handlers that turn a clip into something the mouse presses.
const char* const kButtonHandlers[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut",
                                       "onDragOver", "onDragOut"};

// Button states as SetButtonState reads them: Down picks downState, Over picks overState, and any
// other value falls back to upState.
enum { StateUp = 0, StateOver = 1, StateDown = 2 };

// A point (twips) taken into the space under `m`; false when the matrix squashes everything flat.
bool Inverse(const Matrix& m, double x, double y, double& lx, double& ly)
{
    // The determinant of the linear part; when it is zero the matrix has no inverse and no point
    // maps back.
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0)
        return false;
    // The translation is undone first, then the inverse of the 2x2 part is applied. For example,
    // with a=d=2, b=c=0 and tx=100, the point x=300 gives dx=200 and lx=2*200/4=100.
    const double dx = x - m.tx, dy = y - m.ty;
    lx = (m.d * dx - m.c * dy) / det;
    ly = (-m.b * dx + m.a * dy) / det;
    return true;
}

bool IntoChild(const Matrix& m, const Linear& parent, double x, double y, double& lx, double& ly, Linear& child)
{
    // child is filled in before any check, so the caller gets the concatenated linear part even on
    // the fallback and failure paths.
    child = Concat(m, parent);
    double ux = 0, uy = 0;
    const double pdet = parent.a * parent.d - parent.b * parent.c;
    // When the parent's linear part cannot be inverted or PlacedTwips gives no rounded
    // translation, the plain inverse with the unrounded m.tx and m.ty is used instead.
    if (pdet == 0 || !PlacedTwips(m, parent, Linear{}, ux, uy))
        return Inverse(m, x, y, lx, ly);
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0)
        return false;
    // the rounded translation back in the parent's twips
    const double tx = (parent.d * ux - parent.c * uy) / pdet, ty = (parent.a * uy - parent.b * ux) / pdet;
    // With the translation snapped the way drawing snaps it, a point on a drawn edge tests the
    // same as the pixels shown there.
    const double dx = x - tx, dy = y - ty;
    lx = (m.d * dx - m.c * dy) / det;
    ly = (-m.b * dx + m.a * dy) / det;
    return true;
}

// Edges are inclusive, so a point exactly on xMax or yMax counts as inside.
bool InRect(const Rect& r, double x, double y) { return x >= r.xMin && x <= r.xMax && y >= r.yMin && y <= r.yMax; }

bool InCharacter(const Character& c, double x, double y, const Dictionary& dictionary, int nesting);

// Tests a sprite character (not an instance) by the PlaceObject tags of its first frame only.
// Placements without a character id and ids missing from the dictionary are skipped, and a
// placement with no matrix is taken as untransformed.
bool InTimelineStart(const Timeline& t, double x, double y, const Dictionary& dictionary, int nesting)
{
    if (t.frames.empty())
        return false;
    for (const ControlTag& tag : t.frames[0].tags)
        if (const auto* p = std::get_if<PlaceObject>(&tag); p && p->characterId) {
            auto it = dictionary.find(*p->characterId);
            double lx = x, ly = y;
            if (it != dictionary.end() && (!p->matrix || Inverse(*p->matrix, x, y, lx, ly)) &&
                InCharacter(*it->second, lx, ly, dictionary, nesting + 1))
                return true;
        }
    return false;
}

// A hostile text of millions of glyphs is tested no further than this (its glyphs after it miss).
constexpr size_t MaxGlyphsHitTested = 20000;

// Static text is hit by its glyphs' outlines, placed as they are drawn: the gaps between letters and
// the inside of an 'o' miss.
bool InStaticText(const TextCharacter& text, double x, double y, const Dictionary& dictionary)
{
    // The bounds test is a cheap early reject in the text's own coordinates, before text.matrix is
    // undone for the glyph tests.
    if (!InRect(text.bounds, x, y))
        return false;
    double tx, ty;
    if (!Inverse(text.matrix, x, y, tx, ty))
        return false;
    // Font, height and pen carry over from one record to the next. A record without a font id
    // keeps the previous font, and one without offsets continues from where the previous record's
    // advances left the pen.
    const FontCharacter* font = nullptr;
    double height = 0, penX = 0, penY = 0;
    size_t glyphs = 0;
    for (const TextRecord& rec : text.records) {
        if (rec.fontId) {
            auto it = dictionary.find(*rec.fontId);
            font = it != dictionary.end() && it->second->kind == Character::Kind::Font
                       ? static_cast<const FontCharacter*>(it->second.get())
                       : nullptr;
            height = rec.height;
        }
        if (rec.xOffset)
            penX = *rec.xOffset;
        if (rec.yOffset)
            penY = *rec.yOffset;
        for (const GlyphEntry& g : rec.glyphs) {
            // The count runs across all records. Any hit before the limit has already returned
            // true, so passing it only makes the remaining glyphs miss.
            if (++glyphs > MaxGlyphsHitTested)
                return false;
            if (font && height > 0 && g.index < font->glyphs.size()) {
                // Glyph outlines are in em-square units, so the offset from the pen is divided by
                // height/EmSquare. For example, with height 240 and an em square of 1024, a point
                // 120 twips right of the pen lands at 512 units.
                const double scale = height / font->EmSquare();
                if (ShapeCovers(font->glyphs[g.index], (tx - penX) / scale, (ty - penY) / scale))
                    return true;
            }
            // The advance is added whether or not the glyph was tested, so glyphs with a bad index
            // or no font still keep the following letters in place.
            penX += g.advance;
        }
    }
    return false;
}

// Whether a character's own picture covers a point in its coordinates: shapes by their fills and
// lines, so a ring's hole misses; static text by its glyphs; fields by their bounds.
bool InCharacter(const Character& c, double x, double y, const Dictionary& dictionary, int nesting)
{
    // The depth cap stops the recursion through sprite timelines that place themselves, directly
    // or through others.
    if (nesting > PlayLimits::MaxNesting)
        return false;
    switch (c.kind) {
    case Character::Kind::Shape: {
        const auto& shape = static_cast<const ShapeCharacter&>(c);
        // The bounds check comes before the more costly outline test.
        return InRect(shape.bounds, x, y) && ShapeCovers(shape.shape, x, y, false);
    }
    case Character::Kind::Text: return InStaticText(static_cast<const TextCharacter&>(c), x, y, dictionary);
    // An edit field is hit anywhere in its bounds, including empty space around its text.
    case Character::Kind::EditText: return InRect(static_cast<const EditTextCharacter&>(c).bounds, x, y);
    case Character::Kind::Sprite:
        // nesting is passed unchanged here; InTimelineStart adds one for each character it
        // descends into.
        return InTimelineStart(static_cast<const SpriteCharacter&>(c).timeline, x, y, dictionary, nesting);
    // Buttons, fonts and every other kind never cover a point through this path.
    default: return false;
    }
}

bool InButtonHitArea(const ButtonCharacter& b, double x, double y, const Dictionary& dictionary, int nesting)
{
    // Only records flagged hitTest count, so what the button shows in its up, over or down state
    // does not decide a hit.
    for (const ButtonRecord& rec : b.records) {
        if (!rec.hitTest)
            continue;
        auto it = dictionary.find(rec.characterId);
        double lx, ly;
        if (it != dictionary.end() && Inverse(rec.matrix, x, y, lx, ly) &&
            InCharacter(*it->second, lx, ly, dictionary, nesting + 1))
            return true;
    }
    return false;
}

bool InList(const SpriteInstance& s, double x, double y, const Linear& toStage, const Dictionary& dictionary,
            int nesting)
{
    // Same depth cap as InCharacter, counted in sprite instances.
    if (nesting > PlayLimits::MaxNesting)
        return false;
    if (s.Drawing() && s.Drawing()->Covers(x, y)) // what the drawing methods drew
        return true;
    // Any one covering child is enough, so the order of depths does not matter here.
    for (const auto& [depth, obj] : s.List()) {
        double lx, ly;
        Linear inner;
        // Masks (nonzero clipDepth), hidden objects, and objects whose matrix cannot be inverted
        // are skipped.
        if (!obj.visible || obj.clipDepth || !obj.character || !IntoChild(obj.matrix, toStage, x, y, lx, ly, inner))
            continue;
        // The button check comes before the obj.sprite check, because a placed button also has a
        // sprite instance (ButtonOf relies on this). A button is tested by its hit area, not by
        // the state it shows.
        if (obj.character->kind == Character::Kind::Button) {
            if (InButtonHitArea(static_cast<const ButtonCharacter&>(*obj.character), lx, ly, dictionary, nesting))
                return true;
        } else if (obj.sprite) {
            // inner carries the accumulated linear part, so the rounding in deeper IntoChild calls
            // matches how drawing places them.
            if (InList(*obj.sprite, lx, ly, inner, dictionary, nesting + 1))
                return true;
        } else if (InCharacter(*obj.character, lx, ly, dictionary, nesting)) {
            return true;
        }
    }
    return false;
}

bool HasOwnOrInherited(script::Vm& vm, script::Object* o, const char* name)
{
    if (!o)
        return false;
    script::Property* p = vm.FindProperty(o, vm.Key(name));
    // Counts a property with a getter or one holding a callable object. A plain value such as a
    // number or string does not count, and a null object gives false.
    return p && (p->getter || (p->value.IsObject() && p->value.object->IsCallable()));
}

bool IsFalse(script::Vm& vm, script::Object* o, const char* name)
{
    script::Property* p = o ? vm.FindProperty(o, vm.Key(name)) : nullptr;
    // Only a stored Boolean false counts. A missing property, a getter, or a falsy non-Boolean
    // such as 0 all give false, so flags like enabled stay on by default.
    return p && !p->getter && p->value.type == script::Value::Type::Boolean && !p->value.boolean;
}

bool ActsAsButton(script::Vm& vm, const DisplayObject& obj)
{
    // obj.character is dereferenced without a check, so callers must pass an object that has a
    // character, as FindTarget does.
    if (obj.character->kind == Character::Kind::Button)
        return true;
    if (!obj.sprite)
        return false;
    // Any clip event handler with a ButtonEvents bit is enough, before the script object is even
    // looked at.
    if (const auto& events = obj.sprite->Events())
        for (const ClipEventHandler& h : *events)
            if (h.events & ClipEventHandler::ButtonEvents)
                return true;
    script::Object* o = obj.sprite->ScriptObject();
    if (!o)
        return false;
    for (const char* h : kButtonHandlers)
        if (HasOwnOrInherited(vm, o, h))
            return true;
    return false;
}

// The topmost button or clip acting as one under a point (twips in `s`'s coordinates).
std::shared_ptr<SpriteInstance> FindTarget(script::Vm& vm, const SpriteInstance& s, double x, double y,
                                           const Linear& toStage, const Dictionary& dictionary, int nesting)
{
    // Recursion is capped like the other walks. Reverse iteration visits higher depths first, so
    // the first hit is the topmost.
    if (nesting > PlayLimits::MaxNesting)
        return nullptr;
    const DisplayList& list = s.List();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const DisplayObject& obj = it->second;
        double lx, ly;
        Linear inner;
        // Only objects with a sprite instance are candidates, so plain shapes at higher depths are
        // not tested and do not shield a button beneath them.
        if (!obj.visible || obj.clipDepth || !obj.sprite || !obj.character ||
            !IntoChild(obj.matrix, toStage, x, y, lx, ly, inner))
            continue;
        if (ActsAsButton(vm, obj)) {
            // A disabled button is passed over along with everything inside it, because continue
            // skips the recursion too.
            if (IsFalse(vm, obj.sprite->ScriptObject(), "enabled"))
                continue;
            // A real button is hit by its hit-area records. A clip acting as a button is hit by
            // anything it shows, through InList.
            const bool inside = obj.character->kind == Character::Kind::Button
                                    ? InButtonHitArea(static_cast<const ButtonCharacter&>(*obj.character), lx, ly, dictionary, nesting)
                                    : InList(*obj.sprite, lx, ly, inner, dictionary, nesting + 1);
            if (inside)
                return obj.sprite;
            // A button-like clip that misses ends the search in its subtree, so buttons nested
            // inside it are never targets on their own.
            continue;
        }
        // Ordinary clips are searched into, so a button nested in them is found, and the
        // deepest-first result is returned as it is.
        if (auto found = FindTarget(vm, *obj.sprite, lx, ly, inner, dictionary, nesting + 1))
            return found;
    }
    return nullptr;
}

void AllSprites(SpriteInstance& s, std::vector<std::shared_ptr<SpriteInstance>>& out, int nesting)
{
    // Objects are collected pre-order, each parent before its children and in ascending depth. The
    // sprite passed in is not added itself.
    if (nesting > PlayLimits::MaxNesting)
        return;
    for (const auto& [depth, obj] : s.List())
        if (obj.sprite) {
            out.push_back(obj.sprite);
            AllSprites(*obj.sprite, out, nesting + 1);
        }
}

const ButtonCharacter* ButtonOf(const std::shared_ptr<SpriteInstance>& sprite)
{
    // Whether a sprite is a button is read from the parent's display-list entry for it, so the
    // root and clips without a parent give null.
    std::shared_ptr<SpriteInstance> parent = sprite ? sprite->ParentSprite() : nullptr;
    DisplayObject* obj = parent ? parent->FindObject(sprite.get()) : nullptr;
    if (!obj || !obj->character || obj->character->kind != Character::Kind::Button)
        return nullptr;
    return static_cast<const ButtonCharacter*>(obj->character.get());
}

// The key a button's CondKeyPress names for a key code scripts see.
int ButtonKey(int code, int ascii)
{
    // A fixed table maps the listed script key codes to the key numbers a button's key conditions
    // store.
    switch (code) {
    case 37: return 1;
    case 39: return 2;
    case 36: return 3;
    case 35: return 4;
    case 45: return 5;
    case 46: return 6;
    case 8: return 8;
    case 13: return 13;
    case 38: return 14;
    case 40: return 15;
    case 33: return 16;
    case 34: return 17;
    case 9: return 18;
    case 27: return 19;
    // Printable ASCII from 32 to 127 passes through as itself. Everything else gives 0, which
    // KeyDown treats as no key.
    default: return ascii >= 32 && ascii < 128 ? ascii : 0;
    }
}

} // namespace hit

using namespace hit;

void Player::SetButtonState(const std::shared_ptr<SpriteInstance>& sprite, int state)
{
    // Clips that only act as buttons have no ButtonCharacter and keep their own frames; only real
    // buttons change pictures.
    const ButtonCharacter* b = ButtonOf(sprite);
    if (!b)
        return;
    // Any state other than Down or Over shows upState.
    const Timeline* t = state == StateDown ? &b->downState : state == StateOver ? &b->overState : &b->upState;
    PlayBudget budget;
    budget.alive = &FAlive;
    sprite->ShowButtonState(state, t, FDictionary, budget, &FBackground);
}

void Player::ButtonSound(const std::shared_ptr<SpriteInstance>& sprite, int slot)
{
    // ButtonOf is only called when a sink is set. The slot passed by the callers here is 0 for
    // roll out, 1 for roll over, 2 for press and 3 for release.
    if (const ButtonCharacter* b = FButtonSoundSink ? ButtonOf(sprite) : nullptr)
        FButtonSoundSink(b->id, slot);
}

void Player::ClipHandlers(const char* name, std::vector<EventCall>& calls)
{
    std::vector<std::shared_ptr<SpriteInstance>> sprites;
    AllSprites(FRoot, sprites, 0);
    // The root is checked first and queued with a null sprite, then every other sprite in
    // AllSprites order.
    if (HasOwnOrInherited(*FVm, FRoot.ScriptObject(), name))
        calls.push_back({nullptr, FRoot.ScriptObject(), name, nullptr});
    for (auto& s : sprites)
        if (HasOwnOrInherited(*FVm, s->ScriptObject(), name))
            calls.push_back({s, s->ScriptObject(), name, nullptr});
}

void Player::ClipEventCalls(uint32_t event, std::vector<EventCall>& calls)
{
    std::vector<std::shared_ptr<SpriteInstance>> sprites;
    // AllSprites leaves out the root, so clip events on the root itself are not collected here.
    AllSprites(FRoot, sprites, 0);
    for (auto& s : sprites) {
        std::vector<std::shared_ptr<const ActionBlock>> blocks;
        s->RunEventsOf(event, blocks);
        for (auto& b : blocks)
            calls.push_back({s, nullptr, {}, b});
    }
}

void Player::ListenerCalls(script::Object* broadcaster, const char* name, std::vector<EventCall>& calls)
{
    // One call per listener, in the order script::Listeners returns them, each with the same
    // handler name.
    for (script::Object* l : script::Listeners(*FVm, broadcaster))
        calls.push_back({nullptr, l, name, nullptr});
}

namespace {

void ButtonEvent(const std::shared_ptr<SpriteInstance>& sprite, uint16_t condition, const char* handler,
                 std::vector<std::pair<std::shared_ptr<SpriteInstance>, std::shared_ptr<const ActionBlock>>>& actions,
                 std::vector<std::pair<std::shared_ptr<SpriteInstance>, const char*>>& handlers)
{
    // A button's condition actions run in the parent's context, with a root parent (nesting 0)
    // passed as null. Only actions whose condition bits overlap and that have a block are queued.
    if (const ButtonCharacter* b = ButtonOf(sprite)) {
        std::shared_ptr<SpriteInstance> parent = sprite->ParentSprite();
        for (const auto& a : b->actions)
            if ((a.conditions & condition) && a.actions)
                actions.emplace_back(parent->Nesting() == 0 ? nullptr : parent, a.actions);
    }
    // a clip's onClipEvent(press) and the rest run on the clip itself
    static const struct { const char* name; uint32_t event; } clipEvents[] = {
        {"onPress", ClipEventHandler::Press}, {"onRelease", ClipEventHandler::Release},
        {"onReleaseOutside", ClipEventHandler::ReleaseOutside}, {"onRollOver", ClipEventHandler::RollOver},
        {"onRollOut", ClipEventHandler::RollOut}, {"onDragOver", ClipEventHandler::DragOver},
        {"onDragOut", ClipEventHandler::DragOut}};
    // The handler name also selects the matching clip event, whose blocks run on the clip itself
    // rather than on its parent.
    if (handler)
        for (const auto& e : clipEvents)
            if (std::string_view(handler) == e.name) {
                std::vector<std::shared_ptr<const ActionBlock>> blocks;
                sprite->RunEventsOf(e.event, blocks);
                for (auto& b : blocks)
                    actions.emplace_back(sprite, b);
            }
    // The named handler is queued for every sprite given a name. Callers later drop it when the
    // sprite has no script object.
    if (handler)
        handlers.emplace_back(sprite, handler);
}

} // namespace

void Player::HoverChange(std::vector<EventCall>& calls)
{
    // The mouse position is scaled by 20 into twips and shifted by the stage origin. For example,
    // FMouseX=10 with stage.xMin=0 gives 200.
    const double tx = FMouseX * 20 + FMovie->stage.xMin, ty = FMouseY * 20 + FMovie->stage.yMin;
    std::shared_ptr<SpriteInstance> target = FindTarget(*FVm, FRoot, tx, ty, Linear{}, FDictionary, 0);
    std::shared_ptr<SpriteInstance> hovered = FHovered.lock(), pressed = FPressed.lock();
    std::vector<std::pair<std::shared_ptr<SpriteInstance>, std::shared_ptr<const ActionBlock>>> actions;
    std::vector<std::pair<std::shared_ptr<SpriteInstance>, const char*>> handlers;
    // While a press is held, only the pressed object reacts, and other objects under the pointer
    // stay as they are.
    if (pressed && FMouseIsDown) {
        const bool inside = target == pressed;
        // Events fire only when the pointer crosses in or out, not on every move within.
        if (inside != FPressedInside) {
            FPressedInside = inside;
            const ButtonCharacter* b = ButtonOf(pressed);
            if (inside) {
                SetButtonState(pressed, StateDown);
                ButtonEvent(pressed, CondOutDownToOverDown, "onDragOver", actions, handlers);
            } else {
                // A trackAsMenu button dragged off looks up; others keep the over picture.
                SetButtonState(pressed, b && b->trackAsMenu ? StateUp : StateOver);
                ButtonEvent(pressed, CondOverDownToOutDown, "onDragOut", actions, handlers);
            }
        }
    } else if (FMouseIsDown) {
        // pressed outside every button: nothing lights up until the button goes up
    } else if (target != hovered) {
        // The old target's roll-out is queued before the new target's roll-over.
        if (hovered) {
            SetButtonState(hovered, StateUp);
            ButtonEvent(hovered, CondOverUpToIdle, "onRollOut", actions, handlers);
            ButtonSound(hovered, 0);
        }
        if (target) {
            SetButtonState(target, StateOver);
            ButtonEvent(target, CondIdleToOverUp, "onRollOver", actions, handlers);
            ButtonSound(target, 1);
        }
        FHovered = target;
    }
    // All action blocks are queued ahead of all named handlers, in the order ButtonEvent gathered
    // them.
    for (auto& [clip, block] : actions)
        calls.push_back({clip, nullptr, {}, block});
    for (auto& [clip, name] : handlers)
        if (script::Object* o = clip->ScriptObject())
            calls.push_back({clip, o, name, nullptr});
}

void Player::StartDrag(SpriteInstance* clip, bool lockCenter, const double* bounds)
{
    std::shared_ptr<SpriteInstance> parent = clip ? clip->ParentSprite() : nullptr;
    DisplayObject* obj = parent ? parent->FindObject(clip) : nullptr;
    // The clip must be in its parent's display list, because its matrix is what dragging moves.
    if (!obj)
        return; // the root and clips off the stage stay where they are
    FDrag = clip->weak_from_this();
    FDragBounded = bounds != nullptr;
    if (bounds) {
        // Bounds come as two corners in either order and are sorted. For example, (100,0,0,50)
        // becomes x from 0 to 100 and y from 0 to 50.
        FDragBounds[0] = std::min(bounds[0], bounds[2]);
        FDragBounds[2] = std::max(bounds[0], bounds[2]);
        FDragBounds[1] = std::min(bounds[1], bounds[3]);
        FDragBounds[3] = std::max(bounds[1], bounds[3]);
    }
    double mx, my;
    MouseIn(parent.get(), mx, my);
    // The offset is in the parent's pixels. For example, a clip at tx 2000 twips (100 pixels) with
    // the mouse at 40 gives an offset of 60, so the clip keeps its distance. With lockCenter the
    // registration point jumps to the mouse.
    FDragOffset[0] = lockCenter ? 0 : obj->matrix.tx / 20.0 - mx;
    FDragOffset[1] = lockCenter ? 0 : obj->matrix.ty / 20.0 - my;
    // Drag runs at once so the clip moves on the start call itself.
    Drag();
}

// The dragged clip to the mouse.
void Player::Drag()
{
    std::shared_ptr<SpriteInstance> clip = FDrag.lock();
    std::shared_ptr<SpriteInstance> parent = clip ? clip->ParentSprite() : nullptr;
    DisplayObject* obj = parent ? parent->FindObject(clip.get()) : nullptr;
    // A clip that was removed or left its parent ends the drag.
    if (!obj) {
        FDrag.reset();
        return;
    }
    double x, y;
    MouseIn(parent.get(), x, y);
    x += FDragOffset[0];
    y += FDragOffset[1];
    // Clamping comes after the offset, so the bounds limit the registration point, in parent
    // pixels.
    if (FDragBounded) {
        x = std::clamp(x, FDragBounds[0], FDragBounds[2]);
        y = std::clamp(y, FDragBounds[1], FDragBounds[3]);
    }
    // 107374182 * 20 stays below the int32 maximum, so the clamp keeps the conversion to int32_t
    // in range for any mouse position.
    const double limit = 107374182.0;
    obj->matrix.tx = int32_t(std::clamp(x * 20, -limit, limit));
    obj->matrix.ty = int32_t(std::clamp(y * 20, -limit, limit));
}

void Player::MouseMove(double x, double y)
{
    FMouseX = x;
    FMouseY = y;
    // The drag moves first, so the hover test below sees the clip where it now is.
    Drag();
    FFocusShown = false; // the mouse takes over from the keyboard
    // A text selection made with the mouse follows the pointer while the button is held.
    if (FSelecting && FMouseIsDown && TextFocused()) {
        FieldIndexAt(x, y, FSelCaret);
        SyncFieldState();
        ScrollToCaret();
    }
    std::vector<EventCall> calls;
    HoverChange(calls);
    // Calls are queued in this order: button transitions, clip events, clip handlers, then Mouse
    // listeners.
    ClipEventCalls(ClipEventHandler::MouseMove, calls);
    ClipHandlers("onMouseMove", calls);
    ListenerCalls(script::Input(*FVm).mouse, "onMouseMove", calls);
    RunEvents(calls);
}

void Player::MouseDown(double x, double y)
{
    FMouseX = x;
    FMouseY = y;
    FFocusShown = false;
    // A click can move the keyboard focus before any button logic runs.
    FocusByClick(x, y);
    std::vector<EventCall> calls;
    // The hover update runs before FMouseIsDown is set, so it is handled as an unpressed move that
    // settles FHovered on what is under the pointer.
    HoverChange(calls);
    FMouseIsDown = true;
    ClipEventCalls(ClipEventHandler::MouseDown, calls);
    ClipHandlers("onMouseDown", calls);
    ListenerCalls(script::Input(*FVm).mouse, "onMouseDown", calls);
    // The press goes to the object HoverChange just found under the pointer; pressing empty space
    // sets no FPressed.
    if (std::shared_ptr<SpriteInstance> target = FHovered.lock()) {
        FPressed = target;
        FPressedInside = true;
        std::vector<std::pair<std::shared_ptr<SpriteInstance>, std::shared_ptr<const ActionBlock>>> actions;
        std::vector<std::pair<std::shared_ptr<SpriteInstance>, const char*>> handlers;
        SetButtonState(target, StateDown);
        ButtonEvent(target, CondOverUpToOverDown, "onPress", actions, handlers);
        ButtonSound(target, 2);
        for (auto& [clip, block] : actions)
            calls.push_back({clip, nullptr, {}, block});
        for (auto& [clip, name] : handlers)
            if (script::Object* o = clip->ScriptObject())
                calls.push_back({clip, o, name, nullptr});
    }
    RunEvents(calls);
}

void Player::MouseUp(double x, double y)
{
    FMouseX = x;
    FMouseY = y;
    FFocusShown = false;
    FSelecting = false;
    std::vector<EventCall> calls;
    // This runs while FMouseIsDown is still true, so a drag over or out at the release point is
    // settled before FPressedInside is read.
    HoverChange(calls);
    FMouseIsDown = false;
    ClipEventCalls(ClipEventHandler::MouseUp, calls);
    ClipHandlers("onMouseUp", calls);
    ListenerCalls(script::Input(*FVm).mouse, "onMouseUp", calls);
    if (std::shared_ptr<SpriteInstance> pressed = FPressed.lock()) {
        std::vector<std::pair<std::shared_ptr<SpriteInstance>, std::shared_ptr<const ActionBlock>>> actions;
        std::vector<std::pair<std::shared_ptr<SpriteInstance>, const char*>> handlers;
        if (FPressedInside) {
            SetButtonState(pressed, StateOver);
            ButtonEvent(pressed, CondOverDownToOverUp, "onRelease", actions, handlers);
            ButtonSound(pressed, 3);
        } else {
            SetButtonState(pressed, StateUp);
            ButtonEvent(pressed, CondOutDownToIdle, "onReleaseOutside", actions, handlers);
            // Resetting the hover keeps the now-up button from getting a second roll-out, and lets
            // the later HoverChange roll over whatever is under the pointer.
            FHovered.reset();
        }
        for (auto& [clip, block] : actions)
            calls.push_back({clip, nullptr, {}, block});
        for (auto& [clip, name] : handlers)
            if (script::Object* o = clip->ScriptObject())
                calls.push_back({clip, o, name, nullptr});
    }
    // Cleared before the handlers run, so scripts see no pressed object.
    FPressed.reset();
    RunEvents(calls);
    // released elsewhere: what is under the pointer now lights up
    std::vector<EventCall> after;
    // A second pass, because the first ran as a held move and could not change FHovered.
    HoverChange(after);
    RunEvents(after);
}

void Player::KeyDown(int code, int ascii)
{
    script::InputState& input = script::Input(*FVm);
    // The set of held codes is kept so later calls, such as the Tab check below, can ask what is
    // down.
    input.down.insert(code);
    input.lastCode = code;
    input.lastAscii = ascii;
    if (code == 9) {
        // The second argument is whether code 16 is currently held.
        Tab(input.down.count(16) > 0);
    } else if (TextFocused()) {
        EditKey(code, ascii);
    } else if ((code == 13 || code == 32) && FFocusShown) {
        PressFocused();
    }
    // Clip events and listeners are queued even when a text field took the key.
    std::vector<EventCall> calls;
    ClipEventCalls(ClipEventHandler::KeyDown, calls);
    ListenerCalls(input.key, "onKeyDown", calls);
    if (const int key = ButtonKey(code, ascii)) {
        std::vector<std::shared_ptr<SpriteInstance>> sprites;
        AllSprites(FRoot, sprites, 0);
        for (auto& s : sprites)
            if (const ButtonCharacter* b = ButtonOf(s)) {
                std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
                for (const auto& a : b->actions)
                    if (a.keyCode == key && a.actions)
                        calls.push_back({parent->Nesting() == 0 ? nullptr : parent, nullptr, {}, a.actions});
            } else if (const auto& events = s->Events()) {
                // on (keyPress "...") of a clip runs on the clip itself
                for (const ClipEventHandler& h : *events)
                    if ((h.events & ClipEventHandler::KeyPress) && h.keyCode == key && h.actions)
                        calls.push_back({s, nullptr, {}, h.actions});
            }
    }
    RunEvents(calls);
}

void Player::KeyUp(int code, int ascii)
{
    script::InputState& input = script::Input(*FVm);
    input.down.erase(code);
    input.lastCode = code;
    input.lastAscii = ascii;
    std::vector<EventCall> calls;
    ClipEventCalls(ClipEventHandler::KeyUp, calls);
    ListenerCalls(input.key, "onKeyUp", calls);
    RunEvents(calls);
}

// Enter or space on the button with the yellow frame presses and releases it.
void Player::PressFocused()
{
    std::shared_ptr<SpriteInstance> target = FFocus.sprite.lock();
    if (!target || FFocus.field)
        return;
    std::vector<std::pair<std::shared_ptr<SpriteInstance>, std::shared_ptr<const ActionBlock>>> actions;
    std::vector<std::pair<std::shared_ptr<SpriteInstance>, const char*>> handlers;
    ButtonEvent(target, CondOverUpToOverDown, "onPress", actions, handlers);
    ButtonEvent(target, CondOverDownToOverUp, "onRelease", actions, handlers);
    std::vector<EventCall> calls;
    for (auto& [clip, block] : actions)
        calls.push_back({clip, nullptr, {}, block});
    for (auto& [clip, name] : handlers)
        if (script::Object* o = clip->ScriptObject())
            calls.push_back({clip, o, name, nullptr});
    RunEvents(calls);
}

namespace {

// The clip holding the topmost shape under a point (twips in `s`'s space), leaving out `skip`.
SpriteInstance* DropTargetAt(SpriteInstance& s, double x, double y, const Linear& toStage, const SpriteInstance* skip,
                             const Dictionary& dictionary, int nesting)
{
    // Reverse depth order finds the topmost. Unlike FindTarget, every visible shape counts and
    // there are no button rules.
    if (nesting > PlayLimits::MaxNesting)
        return nullptr;
    const DisplayList& list = s.List();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const DisplayObject& obj = it->second;
        double lx, ly;
        Linear inner;
        if (!obj.visible || obj.clipDepth || !obj.character || obj.sprite.get() == skip ||
            !IntoChild(obj.matrix, toStage, x, y, lx, ly, inner))
            continue;
        if (obj.sprite) {
            if (SpriteInstance* found = DropTargetAt(*obj.sprite, lx, ly, inner, skip, dictionary, nesting + 1))
                return found;
        } else if (InCharacter(*obj.character, lx, ly, dictionary, nesting)) {
            // The result is the sprite holding the shape, not the shape itself.
            return &s;
        }
    }
    return nullptr;
}

} // namespace

void Player::StopDrag()
{
    std::shared_ptr<SpriteInstance> clip = FDrag.lock();
    // Cleared first, so even without a target the drag is over.
    FDrag.reset();
    if (!clip)
        return;
    script::InputState& input = script::Input(*FVm);
    input.dropTargetOf = clip.get();
    input.dropTarget.clear();
    const double tx = FMouseX * 20 + FMovie->stage.xMin, ty = FMouseY * 20 + FMovie->stage.yMin;
    SpriteInstance* target = DropTargetAt(FRoot, tx, ty, Linear{}, clip.get(), FDictionary, 0);
    // a slash path, as _droptarget gives it; the stage itself is no target
    for (int guard = 0; target && target != &FRoot && guard <= PlayLimits::MaxNesting; ++guard) {
        std::shared_ptr<SpriteInstance> parent = target->ParentSprite();
        if (!parent)
            break;
        input.dropTarget = "/" + parent->NameOf(target) + input.dropTarget;
        target = parent.get();
    }
}

void Player::MouseWheel(int delta)
{
    std::vector<EventCall> calls;
    ListenerCalls(script::Input(*FVm).mouse, "onMouseWheel", calls);
    // Only Mouse listeners are called, each getting the delta as its one numeric argument.
    for (EventCall& c : calls)
        c.args = {script::Value(double(delta))};
    RunEvents(calls);
}

bool Player::HandCursor() const
{
    std::shared_ptr<SpriteInstance> hovered = FHovered.lock();
    if (!hovered)
        return false;
    // The hand shows unless useHandCursor is a stored Boolean false.
    return !IsFalse(*FVm, hovered->ScriptObject(), "useHandCursor");
}

std::vector<std::pair<std::string, std::string>> Player::TakeURLRequests()
{
    // The list is swapped for an empty one, so each call returns only the requests made since the
    // previous call.
    return std::exchange(script::Input(*FVm).urlRequests, {});
}

bool Player::MouseHidden() const { return script::Input(*FVm).mouseHidden; }

void Player::MouseIn(const SpriteInstance* sprite, double& x, double& y) const
{
    x = FMouseX * 20 + FMovie->stage.xMin;
    y = FMouseY * 20 + FMovie->stage.yMin;
    // the matrices from the stage down to the sprite
    std::vector<Matrix> chain;
    // Climbs from the sprite to the root, collecting each level's matrix from the parent's display
    // list. The size check bounds the climb.
    for (const SpriteInstance* s = sprite; s && chain.size() <= size_t(PlayLimits::MaxNesting);) {
        std::shared_ptr<SpriteInstance> parent = s->ParentSprite();
        if (!parent)
            break;
        if (DisplayObject* obj = parent->FindObject(s))
            chain.push_back(obj->matrix);
        s = parent.get();
    }
    // The inverses are applied from the stage downward. A level whose matrix cannot be inverted
    // leaves the point unchanged rather than failing.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        double lx, ly;
        if (Inverse(*it, x, y, lx, ly)) {
            x = lx;
            y = ly;
        }
    }
    // Back to pixels. Unlike IntoChild, no translation rounding is done here.
    x /= 20;
    y /= 20;
}

} // namespace swf
