// MovieClip: a timeline as an object. Its underscore properties read and write the display
// object; its methods steer the playhead and change the display list. Stage and System too.
#include "engine/script/DrawingApi.h"
#include "engine/script/FilterClasses.h"
#include "engine/script/Frame.h"
#include "engine/script/InputClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace swf::script {

namespace {

// The position in this table is the property index used by TimelineProperty and
// SetTimelineProperty: _x is 0, _currentframe 4, _visible 7, _target 11, _name 13 and _quality 19.
const char* const kPropertyNames[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha",
                                      "_visible", "_width", "_height", "_rotation", "_target", "_framesloaded",
                                      "_name", "_droptarget", "_url", "_highquality", "_focusrect", "_soundbuftime",
                                      "_quality", "_xmouse", "_ymouse"};

// The index of an underscore property, matched without regard to case as the player does.
int PropertyIndex(const std::string& name)
{
    // A name such as "x" or "_" is turned away before any table entry is compared.
    if (name.size() < 2 || name[0] != '_')
        return -1;
    for (int i = 0; i < int(std::size(kPropertyNames)); ++i) {
        const char* p = kPropertyNames[i];
        size_t k = 0;
        // Each name character is lowered and compared with the all-lowercase table entry, stopping
        // at the end of the shorter string.
        for (; k < name.size() && p[k]; ++k)
            if (std::tolower(static_cast<unsigned char>(name[k])) != p[k])
                break;
        // Both strings must end together, so "_X" matches _x as 0 but "_xs" matches nothing.
        if (k == name.size() && !p[k])
            return i;
    }
    return -1;
}

// Gives null when self is not a clip or its timeline is gone; every method below checks that
// first.
ActionTimeline* Self(Vm& vm, Object* self) { return vm.TimelineOf(self); }

Value Play(Vm& vm, Object* self, Args&)
{
    if (ActionTimeline* t = Self(vm, self))
        t->SetPlaying(true);
    return Value();
}

Value Stop(Vm& vm, Object* self, Args&)
{
    if (ActionTimeline* t = Self(vm, self))
        t->SetPlaying(false);
    return Value();
}

void GotoFrame(ActionTimeline* t, int frame, bool play)
{
    // The max keeps the range at 1 to 1 on an empty timeline, since std::clamp needs its low bound
    // not above its high one. prevFrame on frame 1 asks for 0 and lands on 1; frame 12 on a
    // 10-frame clip lands on 10.
    t->GotoFrame(std::clamp(frame, 1, std::max(1, t->TotalFrames())));
    t->SetPlaying(play);
}

Value NextFrame(Vm& vm, Object* self, Args&)
{
    // nextFrame and prevFrame always leave the clip stopped.
    if (ActionTimeline* t = Self(vm, self))
        GotoFrame(t, t->CurrentFrame() + 1, false);
    return Value();
}

Value PrevFrame(Vm& vm, Object* self, Args&)
{
    if (ActionTimeline* t = Self(vm, self))
        GotoFrame(t, t->CurrentFrame() - 1, false);
    return Value();
}

Value GotoAndPlay(Vm& vm, Object* self, Args& args)
{
    // The last argument is taken as the frame, so gotoAndPlay("Scene 2", 5) goes to frame 5 and
    // the scene argument has no effect.
    if (ActionTimeline* t = Self(vm, self); t && !args.empty())
        GotoValue(vm, t, args.back(), true, 0);
    return Value();
}

Value GotoAndStop(Vm& vm, Object* self, Args& args)
{
    if (ActionTimeline* t = Self(vm, self); t && !args.empty())
        GotoValue(vm, t, args.back(), false, 0);
    return Value();
}

// Copies the init object's properties onto a new clip.
Value Initialise(Vm& vm, ActionTimeline* made, const Value& init)
{
    // A null timeline means creation failed, and the caller then returns undefined.
    if (!made)
        return Value();
    Object* o = vm.ClipObject(*made);
    if (init.IsObject())
        for (const std::string& name : vm.Enumerate(init.object))
            vm.SetProperty(o, name, vm.GetProperty(init.object, name));
    return Value(o);
}

Value DuplicateMovieClip(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    if (!t || args.size() < 2)
        return Value();
    // Arguments are (name, depth, init object); the depth passes through ToInt32, so 3.9 becomes
    // 3.
    return Initialise(vm, t->Duplicate(vm.ToString(args[0]), ToInt32(vm.ToNumber(args[1]))), Arg(args, 2));
}

Value CreateEmptyMovieClip(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    if (!t || args.size() < 2)
        return Value();
    return Initialise(vm, t->CreateEmpty(vm.ToString(args[0]), ToInt32(vm.ToNumber(args[1]))), Value());
}

Value AttachMovie(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    if (!t || args.size() < 3)
        return Value();
    const std::string id = vm.ToString(args[0]);
    ActionTimeline* made = t->Attach(id, vm.ToString(args[1]), ToInt32(vm.ToNumber(args[2])));
    if (!made)
        return Value();
    // The class prototype is set before the init properties are copied, and the registered
    // constructor runs after that copy, so the constructor can read the values the init object
    // supplied.
    Object* o = vm.ClipObject(*made);
    // registerClass: the clip becomes an instance of the class, its constructor runs on it
    auto it = vm.registeredClasses.find(id);
    if (it != vm.registeredClasses.end()) {
        Value proto = vm.GetProperty(it->second, "prototype");
        if (proto.IsObject())
            o->proto = proto.object;
    }
    Initialise(vm, made, Arg(args, 3));
    if (it != vm.registeredClasses.end()) {
        Args none;
        vm.Call(Value(it->second), Value(o), none);
    }
    return Value(o);
}

Value RemoveMovieClip(Vm& vm, Object* self, Args&)
{
    // Only clips at depth zero or above are removed; a clip at a negative depth stays in place.
    if (ActionTimeline* t = Self(vm, self); t && t->Depth() >= 0)
        t->Remove();
    return Value();
}

Value SwapDepths(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    if (!t || args.empty())
        return Value();
    if (args[0].IsObject()) {
        // A clip argument is swapped only when both clips share a parent; a number must be finite
        // and is truncated through ToInt32.
        if (ActionTimeline* other = vm.TimelineOf(args[0].object); other && other->Parent() == t->Parent())
            t->SwapDepths(other->Depth());
    } else {
        const double d = vm.ToNumber(args[0]);
        if (std::isfinite(d))
            t->SwapDepths(ToInt32(d));
    }
    return Value();
}

Value GetDepth(Vm& vm, Object* self, Args&)
{
    ActionTimeline* t = Self(vm, self);
    return t ? Value(double(t->Depth())) : Value();
}

Value GetNextHighestDepth(Vm& vm, Object* self, Args&)
{
    ActionTimeline* t = Self(vm, self);
    return t ? Value(double(t->NextHighestDepth())) : Value();
}

// Maps a point through a placement matrix (twips offsets) or back.
void ToOuter(const Matrix& m, double& x, double& y)
{
    // The translation is stored in twips, twenty to a pixel, so a = d = 1 with tx = 200 moves x by
    // 10.
    const double ox = m.a * x + m.c * y + m.tx / 20.0, oy = m.b * x + m.d * y + m.ty / 20.0;
    x = ox;
    y = oy;
}
bool ToInner(const Matrix& m, double& x, double& y)
{
    // A zero or non-finite determinant has no inverse; false is returned and the point is left as
    // it was.
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double dx = x - m.tx / 20.0, dy = y - m.ty / 20.0;
    // This solves the 2 by 2 system by Cramer's rule: with a = d = 2 and no offset, the point (10,
    // 4) becomes (5, 2).
    x = (m.d * dx - m.c * dy) / det;
    y = (m.a * dy - m.b * dx) / det;
    return true;
}

// The clip's bounds in the coordinates of another timeline (its own when none is given).
Value GetBounds(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    ActionTimeline* space = t;
    if (!args.empty()) {
        const Value& a = args[0];
        // A string argument is resolved as a target path from this clip; any other non-object
        // gives null, which yields the empty-clip values below.
        space = a.IsObject() ? vm.TimelineOf(a.object)
                : a.IsString() ? vm.ResolvePath(t, a.string) : nullptr;
    }
    double b[4] = {0, 0, 0, 0};
    if (!t || !space || !t->LocalBounds(b)) {
        b[0] = b[1] = b[2] = b[3] = 6710886.35; // what the player reports for an empty clip
    } else if (space != t) {
        const Matrix from = t->ToStage(), to = space->ToStage();
        double out[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        // All four corners are carried from this clip's space to the stage and then into the
        // target space, and the box around them is kept, so a rotated clip gives the box that
        // encloses its turned corners.
        for (double x : {b[0], b[2]})
            for (double y : {b[1], b[3]}) {
                double px = x, py = y;
                ToOuter(from, px, py);
                ToInner(to, px, py);
                out[0] = std::min(out[0], px);
                out[1] = std::min(out[1], py);
                out[2] = std::max(out[2], px);
                out[3] = std::max(out[3], py);
            }
        std::copy(out, out + 4, b);
    }
    Object* o = vm.NewObject();
    vm.SetProperty(o, "xMin", Value(b[0]));
    vm.SetProperty(o, "xMax", Value(b[2]));
    vm.SetProperty(o, "yMin", Value(b[1]));
    vm.SetProperty(o, "yMax", Value(b[3]));
    return Value(o);
}

Value HitTest(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    double a[4];
    if (!t || !t->Bounds(a))
        return Value(false);
    // A first argument that is not an object selects the (x, y, shapeFlag) form, tested against
    // this clip's Bounds box unless shapeFlag is true.
    if (args.size() >= 2 && !args[0].IsObject()) {
        const double x = vm.ToNumber(args[0]), y = vm.ToNumber(args[1]);
        if (args.size() >= 3 && vm.ToBoolean(args[2])) // shapeFlag: the shapes and drawing, not the box
            return Value(t->ShapeHit(x, y));
        return Value(x >= a[0] && x <= a[2] && y >= a[1] && y <= a[3]);
    }
    ActionTimeline* other = args.empty() ? nullptr : (args[0].IsObject() ? vm.TimelineOf(args[0].object) : nullptr);
    double b[4];
    if (!other || !other->Bounds(b))
        return Value(false);
    // Two boxes hit when they overlap on both axes; because the tests use <=, boxes that only
    // touch at an edge also count as a hit.
    return Value(a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3]);
}

// localToGlobal and globalToLocal change the point given (any object with x and y).
Value LocalToGlobal(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    const Value p = Arg(args, 0);
    if (!t || !p.IsObject())
        return Value();
    // The point object is changed in place and the method returns undefined.
    double x = vm.ToNumber(vm.GetProperty(p.object, "x")), y = vm.ToNumber(vm.GetProperty(p.object, "y"));
    ToOuter(t->ToStage(), x, y);
    vm.SetProperty(p.object, "x", Value(x));
    vm.SetProperty(p.object, "y", Value(y));
    return Value();
}

Value GlobalToLocal(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    const Value p = Arg(args, 0);
    if (!t || !p.IsObject())
        return Value();
    double x = vm.ToNumber(vm.GetProperty(p.object, "x")), y = vm.ToNumber(vm.GetProperty(p.object, "y"));
    // A non-invertible placement leaves the point unchanged.
    if (!ToInner(t->ToStage(), x, y))
        return Value();
    vm.SetProperty(p.object, "x", Value(x));
    vm.SetProperty(p.object, "y", Value(y));
    return Value();
}

// setMask(clip or text field): it masks this clip and is no longer drawn itself; null, or
// anything else, takes the mask off.
Value SetMask(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    if (!t)
        return Value(false);
    const Value m = Arg(args, 0);
    if (m.IsObject() && m.object->kind == Object::Kind::Clip) {
        ActionTimeline* mask = vm.TimelineOf(m.object);
        // A clip cannot mask itself; the result is whatever SetMask reports.
        return Value(mask && mask != t && t->SetMask(mask, ""));
    }
    if (m.IsObject() && m.object->kind == Object::Kind::Text && vm.Host() && !m.object->internals.empty()) {
        Object* f = m.object;
        // The field's owning timeline is looked up by its key unless the field's clip has expired
        // and it is not the root's field; the first internal value, as a string, goes to SetMask
        // with the owner.
        ActionTimeline* owner = f->clipAlive.expired() && !f->clipRoot ? nullptr : vm.Host()->Find(f->clipKey);
        return Value(owner && t->SetMask(owner, vm.ToString(f->internals[0])));
    }
    // Any other argument, including null and undefined, removes the mask and reports true.
    t->SetMask(nullptr, "");
    return Value(true);
}

Value ScrollRect(Vm& vm, Object* self, Args&)
{
    ActionTimeline* t = Self(vm, self);
    double r[4];
    if (!t || !t->ScrollRect(r))
        return Value();
    return MakeRectangle(vm, r[0], r[1], r[2], r[3]);
}

Value SetScrollRect(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = Self(vm, self);
    if (!t)
        return Value();
    const Value v = Arg(args, 0);
    if (!v.IsObject()) {
        t->SetScrollRect(nullptr);
        return Value();
    }
    double r[4];
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        // A missing or non-finite x, y, width or height reads as 0; any non-object argument clears
        // the scroll rect instead.
        r[i] = vm.ToNumber(vm.GetProperty(v.object, names[i]));
        if (!std::isfinite(r[i]))
            r[i] = 0;
    }
    t->SetScrollRect(r);
    return Value();
}

Value GetBytes(Vm& vm, Object* self, Args&)
{
    // getBytesLoaded and getBytesTotal both use this, so a live clip always reports loaded equal
    // to total.
    return Value(Self(vm, self) ? 1000.0 : 0.0);
}

} // namespace

Value TimelineProperty(Vm& vm, ActionTimeline* t, int index)
{
    if (!t)
        return Value();
    switch (index) {
    case 4: return Value(double(t->CurrentFrame()));
    // _framesloaded shares case 5 and so always equals _totalframes.
    case 5: case 12: return Value(double(t->TotalFrames()));
    case 11: return Value(vm.TargetPath(t, true));
    case 13: return Value(t->Name());
    // _droptarget is filled in only on the clip recorded as the one being dragged; every other
    // clip reads an empty string.
    case 14: return Value(Input(vm).dropTargetOf == t->Key() ? Input(vm).dropTarget : std::string());
    case 15: return Value("");
    case 16: return Value(1.0);
    case 17: return FocusRectProperty(vm, *t);
    case 18: return Value(5.0);
    case 19: return Value("HIGH");
    // _url, _highquality, _soundbuftime and _quality above are fixed values; every remaining index
    // is asked of the timeline, with a fallback when it has none.
    default: {
        double v = 0;
        if (t->GetProperty(index, v))
            return index == 7 ? Value(v != 0) : Value(v);
        switch (index) {
        // Without a stored value, _xscale, _yscale and _alpha read 100, _visible reads true and
        // all the rest read 0.
        case 2: case 3: case 6: return Value(100.0);
        case 7: return Value(true);
        default: return Value(0.0);
        }
    }
    }
}

void SetTimelineProperty(Vm& vm, ActionTimeline* t, int index, const Value& v)
{
    if (!t)
        return;
    if (index == 13) {
        t->SetName(vm.ToString(v));
        return;
    }
    if (index == 7) {
        t->SetProperty(index, vm.ToBoolean(v) ? 1 : 0);
        return;
    }
    if (index == 17) {
        SetFocusRectProperty(vm, *t, v);
        return;
    }
    const double d = vm.ToNumber(v);
    // Only _x, _y, _xscale, _yscale, _alpha, _width, _height and _rotation accept numbers; writes
    // to read-only ones such as _currentframe and non-finite numbers are dropped silently.
    if (std::isfinite(d) && (index <= 3 || index == 6 || index == 8 || index == 9 || index == 10))
        t->SetProperty(index, d);
}

ActionTimeline* FrameOf(Vm& vm, ActionTimeline* t, const Value& v, int bias, int& frame)
{
    frame = 0;
    if (!t)
        return nullptr;
    if (!v.IsString()) {
        const double n = vm.ToNumber(v);
        if (!std::isfinite(n))
            return nullptr;
        // The number is clamped to plus or minus one billion before the int conversion so a huge
        // value stays in range; bias is then added.
        frame = int(std::clamp(n, -1e9, 1e9)) + bias;
        return t;
    }
    std::string name = v.string;
    // "_root.menu:intro" is split at its last colon into the path "_root.menu", resolved from t,
    // and the frame part "intro".
    if (size_t cut = name.rfind(':'); cut != std::string::npos) {
        t = vm.ResolvePath(t, name.substr(0, cut));
        name = name.substr(cut + 1);
    }
    if (!t)
        return nullptr;
    char* end = nullptr;
    const long n = std::strtol(name.c_str(), &end, 10);
    // A frame part made only of digits, such as "5", is read as a frame number; anything else is
    // looked up as a label, and a label that is not found makes the whole call return null.
    if (!name.empty() && end && *end == '\0')
        frame = int(std::clamp<long>(n, -1000000000L, 1000000000L)) + bias;
    else if ((frame = t->FindLabel(name)) <= 0)
        return nullptr;
    return t;
}

void GotoValue(Vm& vm, ActionTimeline* t, const Value& v, bool play, int bias)
{
    int frame = 0;
    if (ActionTimeline* to = FrameOf(vm, t, v, bias, frame))
        GotoFrame(to, frame, play);
}

// The display properties of Flash 8 without an underscore, kept by the timeline under numbers
// past the underscore ones. An opaque background of none reads as NaN there.
constexpr int kCacheAsBitmap = 100, kOpaqueBackground = 101, kBlendMode = 102, kFilters = 103;
// The stored mode is the index, 1 to 14; slot 0 repeats "normal" so a bad stored value can fall
// back to 1.
const char* const kBlendModeNames[] = {"normal", "normal", "layer", "multiply", "screen", "lighten", "darken",
                                       "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
                                       "hardlight"};

int DisplayPropertyIndex(Vm& vm, const std::string& name)
{
    // every other member of a clip passes here too, so no strings are made for the test
    auto same = [&](const char* property) {
        size_t i = 0;
        for (; property[i] && i < name.size(); ++i)
            if (vm.caseSensitive ? name[i] != property[i]
                                 : std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(property[i])))
                return false;
        return !property[i] && i == name.size();
    };
    for (auto [property, index] : {std::pair{"cacheAsBitmap", kCacheAsBitmap}, std::pair{"opaqueBackground", kOpaqueBackground},
                                   std::pair{"blendMode", kBlendMode}, std::pair{"filters", kFilters}})
        if (same(property))
            return index;
    return -1;
}

bool DisplayGet(Vm& vm, ActionTimeline* t, int index, Value& out)
{
    if (index == kFilters) {
        auto* filtered = dynamic_cast<FilteredTimeline*>(t);
        std::vector<Filter>* filters = filtered ? filtered->Filters() : nullptr;
        // A timeline with no filter list still reads as an empty array, never undefined.
        out = FiltersToArray(vm, filters ? *filters : std::vector<Filter>{});
        return true;
    }
    double v = 0;
    const bool known = t->GetProperty(index, v);
    switch (index) {
    case kCacheAsBitmap: out = Value(known && v != 0); return true;
    // A stored NaN means no background and reads as undefined.
    case kOpaqueBackground: out = known && !std::isnan(v) ? Value(v) : Value(); return true;
    case kBlendMode: {
        // A stored value outside 1 to 14 reads as "normal"; 3.7 would be truncated to 3,
        // "multiply".
        const int mode = known && v >= 1 && v <= 14 ? int(v) : 1;
        out = Value(std::string(kBlendModeNames[mode]));
        return true;
    }
    // False tells ClipGet the name is not one of these display properties.
    default: return false;
    }
}

void DisplaySet(Vm& vm, ActionTimeline* t, int index, const Value& v)
{
    switch (index) {
    case kFilters:
        if (auto* filtered = dynamic_cast<FilteredTimeline*>(t))
            if (std::vector<Filter>* filters = filtered->Filters())
                *filters = ArrayToFilters(vm, v);
        break;
    case kCacheAsBitmap: t->SetProperty(index, vm.ToBoolean(v) ? 1 : 0); break;
    case kOpaqueBackground: {
        // null or undefined takes the background away; anything else is a colour
        const double n = v.IsNullish() ? NAN : vm.ToNumber(v);
        // Colours keep their low 24 bits: 0x1FF0000 becomes 0xFF0000 and -1 becomes 0xFFFFFF; a
        // non-finite number stores NaN, meaning no background.
        t->SetProperty(index, std::isfinite(n) ? double(uint32_t(int64_t(n)) & 0xFFFFFF) : NAN);
        break;
    }
    case kBlendMode: {
        // Mode 0 stands for no match and is never stored; name matching starts at 1, so "normal"
        // stores 1.
        int mode = 0; // an unknown name or number leaves the mode as it is
        if (v.IsString()) {
            for (int i = 1; i < int(std::size(kBlendModeNames)); ++i)
                if (v.string == kBlendModeNames[i])
                    mode = i;
        } else {
            const double n = vm.ToNumber(v);
            if (n >= 1 && n <= 14)
                mode = int(n);
        }
        if (mode > 0)
            t->SetProperty(index, mode);
        break;
    }
    default: break;
    }
}

bool ClipGet(Vm& vm, Object* clip, const std::string& name, Value& out)
{
    if (name.empty())
        return false;
    ActionTimeline* t = vm.TimelineOf(clip);
    if (!t)
        return false;
    if (name[0] != '_')
        return DisplayGet(vm, t, DisplayPropertyIndex(vm, name), out);
    // vm.Key folds case only as the movie's case rule says, which is why the upper-case "_PARENT"
    // is checked beside the lower-case one.
    const std::string k = vm.Key(name);
    if (k == "_parent" || k == "_PARENT") {
        ActionTimeline* p = t->Parent();
        out = p ? Value(vm.ClipObject(*p)) : Value();
        return true;
    }
    if (k == "_root" || k == "_level0") {
        out = vm.Host() ? Value(vm.ClipObject(*vm.Host()->Root())) : Value();
        return true;
    }
    // _global reaches the global object only in version 6 and later movies; earlier ones fall
    // through to the property table and get no match.
    if (k == "_global" && vm.version >= 6) {
        out = Value(vm.global);
        return true;
    }
    // False from here means the name is not handled as a clip property.
    const int index = PropertyIndex(name);
    if (index < 0)
        return false;
    out = TimelineProperty(vm, t, index);
    return true;
}

bool ClipSet(Vm& vm, Object* clip, const std::string& name, const Value& v)
{
    if (name.empty())
        return false;
    if (name[0] != '_') {
        const int index = DisplayPropertyIndex(vm, name);
        if (index < 0)
            return false;
        // Known names report true even when the clip's timeline is gone, so the write is dropped
        // rather than stored as a plain variable.
        if (ActionTimeline* t = vm.TimelineOf(clip))
            DisplaySet(vm, t, index, v);
        return true;
    }
    // _parent, _root and _global are not in the table, so writes to them return false here.
    const int index = PropertyIndex(name);
    if (index < 0)
        return false;
    if (ActionTimeline* t = vm.TimelineOf(clip))
        SetTimelineProperty(vm, t, index, v);
    return true;
}

static Value StartDrag(Vm& vm, Object* self, Args& args)
{
    if (ActionTimeline* t = Self(vm, self)) {
        double bounds[4];
        // Arguments are (lockCenter, left, top, right, bottom); the bounds apply only when all
        // five are given.
        const bool constrain = args.size() >= 5;
        for (int i = 0; constrain && i < 4; ++i)
            bounds[i] = vm.ToNumber(args[size_t(i) + 1]);
        t->StartDrag(vm.ToBoolean(Arg(args, 0)), constrain ? bounds : nullptr);
    }
    return Value();
}

static Value StopDrag(Vm& vm, Object* self, Args&)
{
    if (ActionTimeline* t = Self(vm, self))
        t->StopDrag();
    return Value();
}

void InstallMovieClip(Vm& vm)
{
    vm.clipProto = vm.NewObject();
    // The constructor returns whatever it is called on and creates nothing itself.
    Object* ctor = vm.NewNative([](Vm&, Object* self, Args&) { return Value(self); }, vm.clipProto);
    Declare(vm, vm.clipProto, {
        {"play", Play},
        {"stop", Stop},
        {"createTextField", CreateTextField},
        {"nextFrame", NextFrame},
        {"prevFrame", PrevFrame},
        {"gotoAndPlay", GotoAndPlay},
        {"gotoAndStop", GotoAndStop},
        {"duplicateMovieClip", DuplicateMovieClip},
        {"createEmptyMovieClip", CreateEmptyMovieClip},
        {"attachMovie", AttachMovie},
        {"removeMovieClip", RemoveMovieClip},
        {"swapDepths", SwapDepths},
        {"getDepth", GetDepth},
        {"getNextHighestDepth", GetNextHighestDepth},
        {"getBounds", GetBounds},
        {"getRect", GetBounds},
        {"localToGlobal", LocalToGlobal},
        {"globalToLocal", GlobalToLocal},
        {"hitTest", HitTest},
        {"getBytesLoaded", GetBytes},
        {"getBytesTotal", GetBytes},
        {"startDrag", StartDrag},
        {"stopDrag", StopDrag},
        {"setMask", SetMask},
    });
    // Properties of version 8 movies; older ones may use these names for their own variables.
    if (vm.version >= 8) {
        // Each accessor goes straight into the prototype's property map with a getter and setter,
        // hidden from enumeration and given the next enumeration order, under the movie's case
        // key.
        auto accessor = [&](const char* name, NativeFunction get, NativeFunction set) {
            Property p;
            p.getter = vm.NewNative(get);
            p.setter = vm.NewNative(set);
            p.flags = DontEnum;
            p.name = name;
            p.order = vm.clipProto->nextOrder++;
            vm.clipProto->properties[vm.Key(name)] = p;
        };
        accessor("scrollRect", ScrollRect, SetScrollRect);
        accessor("transform", ClipTransform, SetClipTransform);
    }
    vm.Define(vm.global, "MovieClip", Value(ctor));
    // The drawing methods are installed after clipProto exists.
    InstallDrawingApi(vm);
    // Timeline functions that scripts call by name.
    Declare(vm, vm.global, {
        {"play", [](Vm& vm, Object*, Args& a) { return vm.Host() ? Play(vm, vm.ClipObject(*vm.Host()->Root()), a) : Value(); }},
        {"stop", [](Vm& vm, Object*, Args& a) { return vm.Host() ? Stop(vm, vm.ClipObject(*vm.Host()->Root()), a) : Value(); }},
        {"removeMovieClip", [](Vm& vm, Object*, Args& a) {
             // The global removeMovieClip takes its clip as the first argument and calls the
             // method with that clip as self.
             if (!a.empty() && a[0].IsObject())
                 return RemoveMovieClip(vm, a[0].object, a);
             return Value();
         }},
    });
}

} // namespace swf::script
