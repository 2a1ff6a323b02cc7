// flash.display.BitmapData made by scripts: pixels kept premultiplied, as the player draws them,
// under a character id of their own so that beginBitmapFill draws them like a bitmap of the movie.
// The methods read their arguments here; the pixel work is BitmapPixels'.
#include "engine/script/BitmapStore.h"
#include "engine/script/DrawingApi.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

namespace bitmaps {

namespace {

// The largest side Flash 8 takes, and what all of a movie's bitmaps may hold together.
constexpr int MaxSide = 2880;
constexpr int64_t MaxTotalPixels = 64LL << 20;

// A bitmap of one colour holds no pixels until one is written (the page faults of clearing large
// bitmaps cost more than a frame), and a clone shares its source's pixels until either is written.
bool Shared(const Entry& e) { return e.pixels.use_count() > 2; } // the entry and its definition

void Replace(Entry& e, std::shared_ptr<BitmapCharacter> pixels)
{
    e.pixels = pixels;
    e.definition->bitmap = pixels;
}

} // namespace

Store& StoreOf(Vm& vm)
{
    if (!vm.bitmapStore)
        vm.bitmapStore = std::make_shared<Store>();
    return *static_cast<Store*>(vm.bitmapStore.get());
}

Entry* EntryOf(Vm& vm, Object* self)
{
    if (!self || self->internals.size() < 3 || !self->internals[0].IsString() || self->internals[0].string != "bitmap" ||
        self->internals[2].type != Value::Type::Boolean)
        return nullptr;
    Store& store = StoreOf(vm);
    auto it = store.bitmaps.find(uint16_t(self->internals[1].number));
    return it == store.bitmaps.end() ? nullptr : &it->second;
}

Entry* BitmapArg(Vm& vm, const Value& v) { return v.IsObject() ? EntryOf(vm, v.object) : nullptr; }

pixels::Buffer Writable(Entry& e)
{
    if (Shared(e))
        Replace(e, std::make_shared<BitmapCharacter>(*e.pixels));
    BitmapCharacter& b = *e.pixels;
    b.id = e.definition->id;
    const size_t count = size_t(b.width) * b.height;
    if (b.data.size() != count * 4) {
        b.data.resize(count * 4);
        std::fill_n(reinterpret_cast<uint32_t*>(b.data.data()), count, b.fill);
    }
    return {reinterpret_cast<uint32_t*>(b.data.data()), b.width, b.height, e.transparent};
}

pixels::View Readable(const Entry& e)
{
    const BitmapCharacter& b = *e.pixels;
    const auto* data = b.data.empty() ? nullptr : reinterpret_cast<const uint32_t*>(b.data.data());
    return {data, b.fill, b.width, b.height};
}

void FillAll(Entry& e, uint32_t colour)
{
    if (Shared(e)) {
        auto fresh = std::make_shared<BitmapCharacter>();
        fresh->id = e.definition->id;
        fresh->kind = BitmapCharacter::Kind::Pixels;
        fresh->width = e.pixels->width;
        fresh->height = e.pixels->height;
        fresh->losslessAlpha = e.pixels->losslessAlpha;
        Replace(e, fresh);
    } else {
        std::vector<uint8_t>().swap(e.pixels->data);
    }
    e.pixels->fill = colour;
}

void Changed(Entry& e)
{
    std::lock_guard lock(e.definition->cache.mutex);
    e.definition->cache.value.reset();
}

bool MakeBitmap(Vm& vm, Object* self, double w, double h, bool transparent, uint32_t fill)
{
    if (!(w >= 1 && h >= 1 && w <= MaxSide && h <= MaxSide))
        return false;
    const int width = int(w), height = int(h);
    Store& store = StoreOf(vm);
    if (store.pixels + int64_t(width) * height > MaxTotalPixels)
        return false;
    // a free id, from the top down, that the movie does not use
    uint16_t id = 65535;
    while (id > 0 && (store.bitmaps.count(id) || (vm.characterIdTaken && vm.characterIdTaken(id))))
        --id;
    if (id == 0)
        return false;
    Entry e;
    e.pixels = std::make_shared<BitmapCharacter>();
    e.pixels->id = id;
    e.pixels->kind = BitmapCharacter::Kind::Pixels;
    e.pixels->width = width;
    e.pixels->height = height;
    e.pixels->losslessAlpha = transparent;
    e.pixels->fill = fill;
    e.definition = std::make_shared<BitmapDefinition>(id, 0);
    e.definition->bitmap = e.pixels;
    e.transparent = transparent;
    store.bitmaps[id] = e;
    store.pixels += int64_t(width) * height;
    self->internals = {Value("bitmap"), Value(double(id)), Value(transparent)};
    return true;
}

Object* NewBitmapData(Vm& vm, int w, int h, bool transparent, uint32_t fill)
{
    const Value ctor = vm.Get(vm.Get(vm.Get(Value(vm.global), "flash"), "display"), "BitmapData");
    const Value proto = ctor.IsObject() ? vm.Get(ctor, "prototype") : Value();
    Object* made = vm.New(Object::Kind::Plain, proto.IsObject() ? proto.object : vm.objectProto);
    return MakeBitmap(vm, made, w, h, transparent, fill) ? made : nullptr;
}

uint32_t ColorArg(Vm& vm, const Value& v)
{
    const double d = vm.ToNumber(v);
    if (!std::isfinite(d))
        return 0;
    return uint32_t(int64_t(std::fmod(std::trunc(d), 4294967296.0)));
}

bool RectArg(Vm& vm, const Value& r, int& x, int& y, int& w, int& h)
{
    if (!r.IsObject())
        return false;
    const double v[] = {vm.ToNumber(vm.Get(r, "x")), vm.ToNumber(vm.Get(r, "y")), vm.ToNumber(vm.Get(r, "width")),
                        vm.ToNumber(vm.Get(r, "height"))};
    for (double d : v)
        if (!std::isfinite(d) || std::fabs(d) > 1e6)
            return false;
    x = int(v[0]), y = int(v[1]), w = int(v[2]), h = int(v[3]);
    return true;
}

bool PointArg(Vm& vm, const Value& p, int& x, int& y)
{
    if (!p.IsObject())
        return false;
    const double dx = vm.ToNumber(vm.Get(p, "x")), dy = vm.ToNumber(vm.Get(p, "y"));
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e6 || std::fabs(dy) > 1e6)
        return false;
    x = int(dx), y = int(dy);
    return true;
}

int FlagsArg(Vm& vm, const Value& v)
{
    const double d = vm.ToNumber(v);
    return std::isfinite(d) ? int(std::clamp(d, -256.0, 256.0)) : 0;
}

pixels::ChannelMix ReadMix(Vm& vm, const Value& t)
{
    pixels::ChannelMix mix;
    if (!t.IsObject())
        return mix;
    const char* names[4][2] = {{"blueMultiplier", "blueOffset"}, {"greenMultiplier", "greenOffset"},
                               {"redMultiplier", "redOffset"}, {"alphaMultiplier", "alphaOffset"}};
    for (int c = 0; c < 4; ++c) {
        const double m = vm.ToNumber(vm.Get(t, names[c][0])), a = vm.ToNumber(vm.Get(t, names[c][1]));
        mix.mul[c] = std::isfinite(m) ? m : 1;
        mix.add[c] = std::isfinite(a) ? a : 0;
    }
    return mix;
}

Value NewRectangle(Vm& vm, int x, int y, int w, int h)
{
    const Value ctor = vm.Get(vm.Get(vm.Get(Value(vm.global), "flash"), "geom"), "Rectangle");
    if (!ctor.IsObject() || !ctor.object->IsCallable())
        return Value();
    Args box{Value(double(x)), Value(double(y)), Value(double(w)), Value(double(h))};
    return vm.Construct(ctor, box);
}

bool ReadCopy(Vm& vm, Object* self, Args& args, CopyArgs& c, bool pointOptional)
{
    c.d = EntryOf(vm, self);
    c.s = BitmapArg(vm, Arg(args, 0));
    const Value at = Arg(args, 2);
    if (!c.d || !c.s || !RectArg(vm, Arg(args, 1), c.sx, c.sy, c.w, c.h))
        return false;
    if ((!pointOptional || at.IsObject()) && !PointArg(vm, at, c.dx, c.dy))
        return false;
    return pixels::ClipCopy(c.s->pixels->width, c.s->pixels->height, c.d->pixels->width, c.d->pixels->height, c.sx,
                            c.sy, c.w, c.h, c.dx, c.dy);
}

std::vector<uint32_t> SourceBlock(const CopyArgs& c) { return pixels::ReadBlock(Readable(*c.s), c.sx, c.sy, c.w, c.h); }

} // namespace bitmaps

namespace {

using namespace bitmaps;
using pixels::Premultiply;
using pixels::Unpremultiply;

bool Coordinates(Vm& vm, Entry& e, Args& args, int& x, int& y)
{
    const double dx = vm.ToNumber(Arg(args, 0)), dy = vm.ToNumber(Arg(args, 1));
    if (!(dx >= 0 && dy >= 0 && dx < e.pixels->width && dy < e.pixels->height))
        return false;
    x = int(dx);
    y = int(dy);
    return true;
}

Value BitmapDataCtor(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    const bool transparent = args.size() < 3 || vm.ToBoolean(args[2]);
    const uint32_t fill = Premultiply(args.size() < 4 ? 0xFFFFFFFF : ColorArg(vm, args[3]), transparent);
    if (!MakeBitmap(vm, self, vm.ToNumber(Arg(args, 0)), vm.ToNumber(Arg(args, 1)), transparent, fill))
        vm.constructRefused = true;
    return Value();
}

Value Width(Vm& vm, Object* self, Args&)
{
    Entry* e = EntryOf(vm, self);
    return Value(e ? double(e->pixels->width) : -1.0);
}

Value Height(Vm& vm, Object* self, Args&)
{
    Entry* e = EntryOf(vm, self);
    return Value(e ? double(e->pixels->height) : -1.0);
}

Value Transparent(Vm& vm, Object* self, Args&)
{
    Entry* e = EntryOf(vm, self);
    return e ? Value(e->transparent) : Value(-1.0);
}

// Made by whatever flash.geom.Rectangle is now; -1 when the bitmap is gone or that is no class.
Value RectangleOf(Vm& vm, Object* self, Args&)
{
    Entry* e = EntryOf(vm, self);
    const Value ctor = vm.Get(vm.Get(vm.Get(Value(vm.global), "flash"), "geom"), "Rectangle");
    if (!e || !ctor.IsObject() || !ctor.object->IsCallable())
        return Value(-1.0);
    return NewRectangle(vm, 0, 0, e->pixels->width, e->pixels->height);
}

Value GetPixel32(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    int x, y;
    if (!e || !Coordinates(vm, *e, args, x, y))
        return Value(0.0);
    return Value(double(int32_t(Unpremultiply(Readable(*e).At(x, y)))));
}

Value GetPixel(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    int x, y;
    if (!e || !Coordinates(vm, *e, args, x, y))
        return Value(0.0);
    return Value(double(Unpremultiply(Readable(*e).At(x, y)) & 0xFFFFFF));
}

Value SetPixel32(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    int x, y;
    if (!e || args.size() < 3 || !Coordinates(vm, *e, args, x, y))
        return Value();
    Writable(*e).At(x, y) = Premultiply(ColorArg(vm, args[2]), e->transparent);
    Changed(*e);
    return Value();
}

// setPixel: the colour, the pixel's alpha kept
Value SetPixel(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    int x, y;
    if (!e || args.size() < 3 || !Coordinates(vm, *e, args, x, y))
        return Value();
    uint32_t& p = Writable(*e).At(x, y);
    p = Premultiply((Unpremultiply(p) & 0xFF000000) | (ColorArg(vm, args[2]) & 0xFFFFFF), e->transparent);
    Changed(*e);
    return Value();
}

Value FillRect(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    const Value r = Arg(args, 0);
    if (!e || !r.IsObject() || args.size() < 2)
        return Value();
    const double rx = vm.ToNumber(vm.Get(r, "x")), ry = vm.ToNumber(vm.Get(r, "y"));
    const double rw = vm.ToNumber(vm.Get(r, "width")), rh = vm.ToNumber(vm.Get(r, "height"));
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rw) || !std::isfinite(rh))
        return Value();
    const double w = e->pixels->width, h = e->pixels->height;
    const pixels::Box box{int(std::clamp(rx, 0.0, w)), int(std::clamp(ry, 0.0, h)), int(std::clamp(rx + rw, 0.0, w)),
                          int(std::clamp(ry + rh, 0.0, h))};
    const uint32_t c = Premultiply(ColorArg(vm, args[1]), e->transparent);
    if (box.x0 == 0 && box.y0 == 0 && box.x1 == e->pixels->width && box.y1 == e->pixels->height)
        FillAll(*e, c);
    else if (!box.Empty())
        pixels::FillBox(Writable(*e), box, c);
    Changed(*e);
    return Value();
}

Value Dispose(Vm& vm, Object* self, Args&)
{
    Entry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    Store& store = StoreOf(vm);
    store.pixels -= int64_t(e->pixels->width) * e->pixels->height;
    store.bitmaps.erase(e->pixels->id);
    self->internals.clear();
    return Value();
}

// copyPixels(source, sourceRect, destPoint, alphaBitmap, alphaPoint, mergeAlpha): with an alpha
// bitmap, each source pixel's alpha is scaled by the alpha bitmap's pixel at alphaPoint plus its
// place in the rectangle (none there: clear). With mergeAlpha the copy is laid over what is there.
Value CopyPixels(Vm& vm, Object* self, Args& args)
{
    CopyArgs c;
    if (!ReadCopy(vm, self, args, c, true))
        return Value();
    Entry* alphaBitmap = BitmapArg(vm, Arg(args, 3));
    int ax = 0, ay = 0;
    if (alphaBitmap && Arg(args, 4).IsObject() && !PointArg(vm, args[4], ax, ay))
        return Value();
    const bool merge = args.size() > 5 && vm.ToBoolean(args[5]) && c.d->transparent;
    const std::vector<uint32_t> block = SourceBlock(c);
    std::vector<uint32_t> alpha;
    if (alphaBitmap) {
        // where the clipping moved the source's corner, the alpha bitmap's moves with it
        int rx, ry, rw, rh;
        RectArg(vm, Arg(args, 1), rx, ry, rw, rh);
        ax += c.sx - rx, ay += c.sy - ry;
        const pixels::View a = Readable(*alphaBitmap);
        alpha.resize(block.size());
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                const int x = ax + i, y = ay + j;
                const bool inside = x >= 0 && y >= 0 && x < a.width && y < a.height;
                alpha[size_t(j) * c.w + i] = inside ? a.At(x, y) : 0;
            }
    }
    const pixels::Block alphaBlock{alpha, c.w, c.h};
    pixels::CopyBlock(Writable(*c.d), c.dx, c.dy, {block, c.w, c.h}, merge, alphaBitmap ? &alphaBlock : nullptr);
    Changed(*c.d);
    return Value();
}

// Channel flags: 1 red, 2 green, 4 blue, 8 alpha; as bit shifts of an 0xAARRGGBB word.
int ChannelShift(int channel)
{
    switch (channel) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    default: return -1;
    }
}

// copyChannel(source, sourceRect, destPoint, sourceChannel, destChannel): one channel of the
// source into one of this bitmap. A destination flag naming more than one channel copies nothing;
// a source flag that does clears the destination channel. A bitmap copied onto itself is read as
// it is written, row by row, so a copy down and right repeats what it has copied.
Value CopyChannel(Vm& vm, Object* self, Args& args)
{
    CopyArgs c;
    const int fromShift = ChannelShift(FlagsArg(vm, Arg(args, 3)));
    const int toShift = ChannelShift(FlagsArg(vm, Arg(args, 4)));
    if (!ReadCopy(vm, self, args, c) || toShift < 0 || (toShift == 24 && !c.d->transparent))
        return Value();
    const bool itself = c.s == c.d;
    const std::vector<uint32_t> block = itself ? std::vector<uint32_t>() : SourceBlock(c);
    const pixels::Block source{block, c.w, c.h};
    pixels::CopyChannel(Writable(*c.d), c.dx, c.dy, itself ? nullptr : &source, c.sx, c.sy, c.w, c.h, fromShift,
                        toShift);
    Changed(*c.d);
    return Value();
}

// floodFill(x, y, colour): the pixels joined to (x, y) across edges that have its colour.
Value FloodFill(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    int x, y;
    if (!e || args.size() < 3 || !Coordinates(vm, *e, args, x, y))
        return Value();
    const uint32_t colour = Premultiply(ColorArg(vm, args[2]), e->transparent);
    if (colour == Readable(*e).At(x, y))
        return Value();
    if (e->pixels->data.empty()) // one colour: all of it
        FillAll(*e, colour);
    else
        pixels::FloodFill(Writable(*e), x, y, colour);
    Changed(*e);
    return Value();
}

// scroll(dx, dy): the picture moves; where it leaves keeps what was there.
Value Scroll(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    const double ddx = vm.ToNumber(Arg(args, 0)), ddy = vm.ToNumber(Arg(args, 1));
    if (!std::isfinite(ddx) || !std::isfinite(ddy) || e->pixels->data.empty())
        return Value();
    const int w = e->pixels->width, h = e->pixels->height;
    pixels::Scroll(Writable(*e), int(std::clamp(ddx, -double(w), double(w))), int(std::clamp(ddy, -double(h), double(h))));
    Changed(*e);
    return Value();
}

// The part of a rectangle argument inside the bitmap.
bool InsideRect(Vm& vm, const Entry& e, const Value& r, pixels::Box& box)
{
    int x, y, w, h;
    if (!RectArg(vm, r, x, y, w, h))
        return false;
    box = {std::clamp(x, 0, e.pixels->width), std::clamp(y, 0, e.pixels->height), std::clamp(x + w, 0, e.pixels->width),
           std::clamp(y + h, 0, e.pixels->height)};
    return !box.Empty();
}

// colorTransform(rect, colorTransform): each channel times its multiplier plus its offset.
Value ColorTransformPixels(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    pixels::Box box;
    const Value t = Arg(args, 1);
    if (!e || !t.IsObject() || !InsideRect(vm, *e, Arg(args, 0), box))
        return Value();
    pixels::TransformColours(Writable(*e), box, ReadMix(vm, t));
    Changed(*e);
    return Value();
}

// getColorBoundsRect(mask, colour, findColour = true): the box around the pixels whose masked
// colour is (or with findColour false, is not) the colour.
Value GetColorBoundsRect(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    const uint32_t mask = ColorArg(vm, Arg(args, 0)), colour = ColorArg(vm, Arg(args, 1));
    const bool find = args.size() < 3 || vm.ToBoolean(args[2]);
    const pixels::Box b = pixels::ColourBounds(Readable(*e), mask, colour, find);
    return NewRectangle(vm, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
}

// hitTest(firstPoint, firstAlphaThreshold, secondObject, secondBitmapPoint, secondAlphaThreshold):
// whether an opaque enough pixel of this bitmap, placed at firstPoint, lies at a point, inside a
// rectangle or over an opaque enough pixel of another bitmap.
Value HitTest(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    int fx, fy;
    if (!e || !PointArg(vm, Arg(args, 0), fx, fy))
        return Value(false);
    const double firstThreshold = vm.ToNumber(Arg(args, 1));
    const pixels::View first = Readable(*e);
    const Value second = Arg(args, 2);
    if (Entry* other = BitmapArg(vm, second)) {
        int ox, oy;
        if (!PointArg(vm, Arg(args, 3), ox, oy))
            return Value(false);
        const double secondThreshold = args.size() > 4 ? vm.ToNumber(args[4]) : 1;
        return Value(pixels::SolidOverlap(first, firstThreshold, Readable(*other), ox - fx, oy - fy, secondThreshold));
    }
    if (!second.IsObject())
        return Value(false);
    if (!vm.Get(second, "width").IsUndefined()) {
        int x, y, w, h;
        if (!RectArg(vm, second, x, y, w, h))
            return Value(false);
        return Value(pixels::AnySolid(first, {x - fx, y - fy, x + w - fx, y + h - fy}, firstThreshold));
    }
    int px, py;
    return Value(PointArg(vm, second, px, py) &&
                 pixels::AnySolid(first, {px - fx, py - fy, px - fx + 1, py - fy + 1}, firstThreshold));
}

// threshold(source, sourceRect, destPoint, operation, threshold, colour, mask, copySource): the
// pixels whose masked colour compares true against the masked threshold take the colour, the
// others the source's pixel when copySource; the number that matched.
Value Threshold(Vm& vm, Object* self, Args& args)
{
    CopyArgs c;
    pixels::Compare op;
    if (!ReadCopy(vm, self, args, c) || !pixels::CompareOf(vm.ToString(Arg(args, 3)), op))
        return Value(0.0);
    const uint32_t mask = args.size() > 6 ? ColorArg(vm, args[6]) : 0xFFFFFFFF;
    const uint32_t limit = ColorArg(vm, Arg(args, 4)) & mask;
    const uint32_t colour = Premultiply(args.size() > 5 ? ColorArg(vm, args[5]) : 0, c.d->transparent);
    const bool copySource = args.size() > 7 && vm.ToBoolean(args[7]);
    const std::vector<uint32_t> block = SourceBlock(c);
    const int matched =
        pixels::Threshold(Writable(*c.d), c.dx, c.dy, {block, c.w, c.h}, op, limit, mask, colour, copySource);
    Changed(*c.d);
    return Value(double(matched));
}

// merge(source, sourceRect, destPoint, redMultiplier, greenMultiplier, blueMultiplier,
// alphaMultiplier): each channel mixed, the multiplier (of 256) being the source's share.
Value Merge(Vm& vm, Object* self, Args& args)
{
    CopyArgs c;
    if (!ReadCopy(vm, self, args, c))
        return Value();
    uint32_t mult[4]; // blue, green, red, alpha
    const double m[4] = {vm.ToNumber(Arg(args, 5)), vm.ToNumber(Arg(args, 4)), vm.ToNumber(Arg(args, 3)),
                         vm.ToNumber(Arg(args, 6))};
    for (int i = 0; i < 4; ++i)
        mult[i] = std::isfinite(m[i]) ? uint32_t(std::clamp(m[i], 0.0, 256.0)) : 0;
    const std::vector<uint32_t> block = SourceBlock(c);
    pixels::Merge(Writable(*c.d), c.dx, c.dy, {block, c.w, c.h}, mult);
    Changed(*c.d);
    return Value();
}

// noise(seed, low = 0, high = 255, channels = 7, grey = false): each pixel's chosen channels
// random between low and high, the same for a seed; alpha opaque unless chosen.
Value Noise(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    const double seed = vm.ToNumber(Arg(args, 0));
    const auto byteArg = [&](size_t i, int fallback) {
        const double d = args.size() > i ? vm.ToNumber(args[i]) : fallback;
        return std::isfinite(d) ? int(std::clamp(d, 0.0, 255.0)) : 0;
    };
    const int low = byteArg(1, 0);
    const int high = std::max(byteArg(2, 255), low); // a high under low gives low
    const int channels = args.size() > 3 ? FlagsArg(vm, args[3]) : 7;
    const bool grey = args.size() > 4 && vm.ToBoolean(args[4]);
    pixels::Noise(Writable(*e), seed, low, high, channels, grey);
    Changed(*e);
    return Value();
}

// MovieClip.attachBitmap(bitmap, depth, pixelSnapping, smoothing): the bitmap shown at a depth of
// the clip, as a clip of its own holding a rectangle the bitmap fills. The fill names the bitmap
// by id, so what is drawn later shows from the next frame on.
Value AttachBitmap(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = vm.TimelineOf(self);
    Entry* e = BitmapArg(vm, Arg(args, 0));
    const double depth = vm.ToNumber(Arg(args, 1));
    if (!t || !e || !std::isfinite(depth) || std::fabs(depth) > 2130706428)
        return Value();
    const uint16_t id = e->definition->id;
    const int32_t w = e->pixels->width * 20, h = e->pixels->height * 20;
    const bool smooth = args.size() > 3 && vm.ToBoolean(args[3]);
    ActionTimeline* holder = t->CreateEmpty("", int(depth));
    DrawingTarget* d = holder ? holder->Drawing() : nullptr;
    if (!d)
        return Value();
    FillStyle fill;
    fill.type = smooth ? FillStyle::ClippedBitmap : FillStyle::NonSmoothedClippedBitmap;
    fill.bitmapId = id;
    fill.matrix.a = fill.matrix.d = 20; // a bitmap pixel to a stage pixel
    d->BeginFill(&fill);
    d->MoveTo(0, 0);
    d->LineTo(w, 0);
    d->LineTo(w, h);
    d->LineTo(0, h);
    d->LineTo(0, 0);
    d->EndFill();
    return Value();
}

// The copy shares the original's prototype, whatever its constructor now is.
Value Clone(Vm& vm, Object* self, Args&)
{
    Entry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    Object* made = vm.New(Object::Kind::Plain, self->proto);
    const bool transparent = e->transparent;
    const double w = e->pixels->width, h = e->pixels->height;
    if (!MakeBitmap(vm, made, w, h, transparent, 0))
        return Value();
    Entry* copy = EntryOf(vm, made);
    Entry* source = EntryOf(vm, self); // the map may have moved it
    Replace(*copy, source->pixels);
    Changed(*copy);
    return Value(made);
}

} // namespace

void SetBitmapHost(Vm& vm, std::shared_ptr<BitmapHost> host) { StoreOf(vm).host = std::move(host); }

const Character* ScriptBitmap(Vm& vm, uint16_t id)
{
    if (!vm.bitmapStore)
        return nullptr;
    Store& store = StoreOf(vm);
    auto it = store.bitmaps.find(id);
    return it == store.bitmaps.end() ? nullptr : it->second.definition.get();
}

void InstallBitmapData(Object* bitmapData, Vm& vm)
{
    Object* proto = vm.GetProperty(bitmapData, "prototype").IsObject() ? vm.GetProperty(bitmapData, "prototype").object : nullptr;
    if (!proto)
        return;
    Declare(vm, proto, {{"getPixel", GetPixel}, {"getPixel32", GetPixel32}, {"setPixel", SetPixel},
                        {"setPixel32", SetPixel32}, {"fillRect", FillRect}, {"dispose", Dispose}, {"clone", Clone},
                        {"copyPixels", CopyPixels}, {"copyChannel", CopyChannel}, {"floodFill", FloodFill},
                        {"scroll", Scroll}, {"colorTransform", ColorTransformPixels},
                        {"getColorBoundsRect", GetColorBoundsRect}, {"hitTest", HitTest}, {"threshold", Threshold},
                        {"merge", Merge}, {"noise", Noise}});
    InstallBitmapEffects(vm, bitmapData, proto);
    const struct { const char* name; double value; } channels[] = {
        {"RED_CHANNEL", 1}, {"GREEN_CHANNEL", 2}, {"BLUE_CHANNEL", 4}, {"ALPHA_CHANNEL", 8}};
    for (const auto& c : channels)
        vm.Define(bitmapData, c.name, Value(c.value));
    if (vm.clipProto)
        Declare(vm, vm.clipProto, {{"attachBitmap", AttachBitmap}});
    const struct { const char* name; NativeFunction get; } getters[] = {
        {"width", Width}, {"height", Height}, {"transparent", Transparent}, {"rectangle", RectangleOf}};
    for (const auto& g : getters) {
        Property p;
        p.getter = vm.NewNative(g.get);
        p.flags = DontEnum;
        p.name = g.name;
        p.order = proto->nextOrder++;
        proto->properties[vm.Key(g.name)] = p;
    }
}

NativeFunction BitmapDataConstructor() { return BitmapDataCtor; }

} // namespace swf::script
