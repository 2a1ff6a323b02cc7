// flash.display.BitmapData made by scripts: pixels kept premultiplied, as the player draws them,
// under a character id of their own so that beginBitmapFill draws them like a bitmap of the movie.
#include "engine/script/DrawingApi.h"
#include "engine/script/Frame.h"
#include "engine/swf/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace swf::script {

namespace {

// The largest side Flash 8 takes, and what all of a movie's bitmaps may hold together.
constexpr int MaxSide = 2880;
constexpr int64_t MaxTotalPixels = 64LL << 20;

struct ScriptBitmapEntry {
    std::shared_ptr<BitmapDefinition> definition;
    std::shared_ptr<BitmapCharacter> pixels; // data: premultiplied 0xAARRGGBB words
    bool transparent = true;
};

struct BitmapStore {
    std::map<uint16_t, ScriptBitmapEntry> bitmaps;
    int64_t pixels = 0;
};

BitmapStore& Store(Vm& vm)
{
    if (!vm.bitmapStore)
        vm.bitmapStore = std::make_shared<BitmapStore>();
    return *static_cast<BitmapStore*>(vm.bitmapStore.get());
}

ScriptBitmapEntry* EntryOf(Vm& vm, Object* self)
{
    if (!self || self->internals.size() < 3 || !self->internals[0].IsString() || self->internals[0].string != "bitmap" ||
        self->internals[2].type != Value::Type::Boolean)
        return nullptr;
    BitmapStore& store = Store(vm);
    auto it = store.bitmaps.find(uint16_t(self->internals[1].number));
    return it == store.bitmaps.end() ? nullptr : &it->second;
}

// A bitmap of one colour holds no pixels until one is written (the page faults of clearing large
// bitmaps cost more than a frame), and a clone shares its source's pixels until either is written.
bool Shared(const ScriptBitmapEntry& e) { return e.pixels.use_count() > 2; } // the entry and its definition

void Replace(ScriptBitmapEntry& e, std::shared_ptr<BitmapCharacter> pixels)
{
    e.pixels = pixels;
    e.definition->bitmap = pixels;
}

// The pixels, made this bitmap's own and allocated, to write to.
uint32_t* Pixels(ScriptBitmapEntry& e)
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
    return reinterpret_cast<uint32_t*>(b.data.data());
}

// Reading leaves a bitmap of one colour as it is.
uint32_t PixelAt(const ScriptBitmapEntry& e, int x, int y)
{
    const BitmapCharacter& b = *e.pixels;
    if (b.data.empty())
        return b.fill;
    return reinterpret_cast<const uint32_t*>(b.data.data())[size_t(y) * b.width + x];
}

// Every pixel one colour: the pixels are let go.
void FillAll(ScriptBitmapEntry& e, uint32_t colour)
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

// The renderer keeps a decoded copy with the definition: a change drops it.
void Changed(ScriptBitmapEntry& e)
{
    std::lock_guard lock(e.definition->cache.mutex);
    e.definition->cache.value.reset();
}

uint32_t Premultiply(uint32_t argb, bool transparent)
{
    const uint32_t a = transparent ? argb >> 24 : 255;
    const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul(argb >> 16 & 255) << 16 | mul(argb >> 8 & 255) << 8 | mul(argb & 255);
}

uint32_t Unpremultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return p;
    // to the nearest, a half down: what was written comes back when it can
    const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + (a - 1) / 2) / a); };
    return a << 24 | un(p >> 16 & 255) << 16 | un(p >> 8 & 255) << 8 | un(p & 255);
}

uint32_t ColorArg(Vm& vm, const Value& v)
{
    const double d = vm.ToNumber(v);
    if (!std::isfinite(d))
        return 0;
    return uint32_t(int64_t(std::fmod(std::trunc(d), 4294967296.0)));
}

bool Coordinates(Vm& vm, ScriptBitmapEntry& e, Args& args, int& x, int& y)
{
    const double dx = vm.ToNumber(Arg(args, 0)), dy = vm.ToNumber(Arg(args, 1));
    if (!(dx >= 0 && dy >= 0 && dx < e.pixels->width && dy < e.pixels->height))
        return false;
    x = int(dx);
    y = int(dy);
    return true;
}

// Gives `self` a bitmap of one colour; false when the size is bad or the movie's pixels would
// go over what all its bitmaps may hold.
bool MakeBitmap(Vm& vm, Object* self, double w, double h, bool transparent, uint32_t fill)
{
    if (!(w >= 1 && h >= 1 && w <= MaxSide && h <= MaxSide))
        return false;
    const int width = int(w), height = int(h);
    BitmapStore& store = Store(vm);
    if (store.pixels + int64_t(width) * height > MaxTotalPixels)
        return false;
    // a free id, from the top down, that the movie does not use
    uint16_t id = 65535;
    while (id > 0 && (store.bitmaps.count(id) || (vm.characterIdTaken && vm.characterIdTaken(id))))
        --id;
    if (id == 0)
        return false;
    ScriptBitmapEntry e;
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
    ScriptBitmapEntry* e = EntryOf(vm, self);
    return Value(e ? double(e->pixels->width) : -1.0);
}

Value Height(Vm& vm, Object* self, Args&)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    return Value(e ? double(e->pixels->height) : -1.0);
}

Value Transparent(Vm& vm, Object* self, Args&)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    return e ? Value(e->transparent) : Value(-1.0);
}

// Made by whatever flash.geom.Rectangle is now; -1 when the bitmap is gone or that is no class.
Value RectangleOf(Vm& vm, Object* self, Args&)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    const Value ctor = vm.Get(vm.Get(vm.Get(Value(vm.global), "flash"), "geom"), "Rectangle");
    if (!e || !ctor.IsObject() || !ctor.object->IsCallable())
        return Value(-1.0);
    Args box{Value(0.0), Value(0.0), Value(double(e->pixels->width)), Value(double(e->pixels->height))};
    return vm.Construct(ctor, box);
}

Value GetPixel32(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    int x, y;
    if (!e || !Coordinates(vm, *e, args, x, y))
        return Value(0.0);
    return Value(double(int32_t(Unpremultiply(PixelAt(*e, x, y)))));
}

Value GetPixel(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    int x, y;
    if (!e || !Coordinates(vm, *e, args, x, y))
        return Value(0.0);
    return Value(double(Unpremultiply(PixelAt(*e, x, y)) & 0xFFFFFF));
}

Value SetPixel32(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    int x, y;
    if (!e || args.size() < 3 || !Coordinates(vm, *e, args, x, y))
        return Value();
    Pixels(*e)[size_t(y) * e->pixels->width + x] = Premultiply(ColorArg(vm, args[2]), e->transparent);
    Changed(*e);
    return Value();
}

// setPixel: the colour, the pixel's alpha kept
Value SetPixel(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    int x, y;
    if (!e || args.size() < 3 || !Coordinates(vm, *e, args, x, y))
        return Value();
    uint32_t& p = Pixels(*e)[size_t(y) * e->pixels->width + x];
    p = Premultiply((Unpremultiply(p) & 0xFF000000) | (ColorArg(vm, args[2]) & 0xFFFFFF), e->transparent);
    Changed(*e);
    return Value();
}

Value FillRect(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    const Value r = Arg(args, 0);
    if (!e || !r.IsObject() || args.size() < 2)
        return Value();
    const double rx = vm.ToNumber(vm.Get(r, "x")), ry = vm.ToNumber(vm.Get(r, "y"));
    const double rw = vm.ToNumber(vm.Get(r, "width")), rh = vm.ToNumber(vm.Get(r, "height"));
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rw) || !std::isfinite(rh))
        return Value();
    const int x0 = int(std::clamp(rx, 0.0, double(e->pixels->width))), y0 = int(std::clamp(ry, 0.0, double(e->pixels->height)));
    const int x1 = int(std::clamp(rx + rw, 0.0, double(e->pixels->width)));
    const int y1 = int(std::clamp(ry + rh, 0.0, double(e->pixels->height)));
    const uint32_t c = Premultiply(ColorArg(vm, args[1]), e->transparent);
    if (x0 == 0 && y0 == 0 && x1 == e->pixels->width && y1 == e->pixels->height)
        FillAll(*e, c);
    else if (x0 < x1 && y0 < y1) {
        uint32_t* pixels = Pixels(*e);
        for (int y = y0; y < y1; ++y)
            std::fill(pixels + size_t(y) * e->pixels->width + x0, pixels + size_t(y) * e->pixels->width + x1, c);
    }
    Changed(*e);
    return Value();
}

Value Dispose(Vm& vm, Object* self, Args&)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    BitmapStore& store = Store(vm);
    store.pixels -= int64_t(e->pixels->width) * e->pixels->height;
    store.bitmaps.erase(e->pixels->id);
    self->internals.clear();
    return Value();
}

// Pixel rectangles and points from a script's Rectangle and Point objects; false when a field is
// no finite number.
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

// What of a source rectangle placed at a destination point lies inside both bitmaps: the source's
// top left (sx, sy), the destination's (dx, dy) and the size; false when nothing does.
bool ClipCopy(int sw, int sh, int dw, int dh, int& sx, int& sy, int& w, int& h, int& dx, int& dy)
{
    const int left = std::max({0, -sx, -dx}), top = std::max({0, -sy, -dy});
    sx += left, dx += left, w -= left;
    sy += top, dy += top, h -= top;
    w = std::min({w, sw - sx, dw - dx});
    h = std::min({h, sh - sy, dh - dy});
    return w > 0 && h > 0;
}

// A rectangle of a bitmap, unpremultiplied, copied out so that a bitmap may be its own source.
std::vector<uint32_t> ReadBlock(const ScriptBitmapEntry& e, int x, int y, int w, int h)
{
    std::vector<uint32_t> out(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out[size_t(j) * w + i] = Unpremultiply(PixelAt(e, x + i, y + j));
    return out;
}

// The bitmap a script value stands for, if it is one.
ScriptBitmapEntry* BitmapArg(Vm& vm, const Value& v) { return v.IsObject() ? EntryOf(vm, v.object) : nullptr; }

// copyPixels(source, sourceRect, destPoint, alphaBitmap, alphaPoint, mergeAlpha)
Value CopyPixels(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* d = EntryOf(vm, self);
    ScriptBitmapEntry* s = BitmapArg(vm, Arg(args, 0));
    int sx, sy, w, h, dx = 0, dy = 0;
    const Value at = Arg(args, 2); // no point: the top left
    if (!d || !s || !RectArg(vm, Arg(args, 1), sx, sy, w, h) || (at.IsObject() && !PointArg(vm, at, dx, dy)))
        return Value();
    if (!ClipCopy(s->pixels->width, s->pixels->height, d->pixels->width, d->pixels->height, sx, sy, w, h, dx, dy))
        return Value();
    const bool merge = args.size() > 5 && vm.ToBoolean(args[5]) && d->transparent;
    const std::vector<uint32_t> block = ReadBlock(*s, sx, sy, w, h);
    uint32_t* out = Pixels(*d);
    const int dw = d->pixels->width;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint32_t& p = out[size_t(dy + j) * dw + dx + i];
            const uint32_t c = Premultiply(block[size_t(j) * w + i], d->transparent);
            if (!merge) {
                p = c;
                continue;
            }
            // the source over what is there, premultiplied
            const uint32_t keep = 255 - (c >> 24);
            uint32_t r = 0;
            for (int shift = 0; shift < 32; shift += 8)
                r |= std::min<uint32_t>(255, (c >> shift & 255) + ((p >> shift & 255) * keep + 127) / 255) << shift;
            p = r;
        }
    Changed(*d);
    return Value();
}

// A small whole number argument (channel flags); 0 when it is none.
int FlagsArg(Vm& vm, const Value& v)
{
    const double d = vm.ToNumber(v);
    return std::isfinite(d) ? int(std::clamp(d, -256.0, 256.0)) : 0;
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
    ScriptBitmapEntry* d = EntryOf(vm, self);
    ScriptBitmapEntry* s = BitmapArg(vm, Arg(args, 0));
    int sx, sy, w, h, dx, dy;
    if (!d || !s || !RectArg(vm, Arg(args, 1), sx, sy, w, h) || !PointArg(vm, Arg(args, 2), dx, dy))
        return Value();
    const int fromShift = ChannelShift(FlagsArg(vm, Arg(args, 3)));
    const int toShift = ChannelShift(FlagsArg(vm, Arg(args, 4)));
    if (toShift < 0 || (toShift == 24 && !d->transparent) ||
        !ClipCopy(s->pixels->width, s->pixels->height, d->pixels->width, d->pixels->height, sx, sy, w, h, dx, dy))
        return Value();
    const uint32_t toMask = 255u << toShift;
    const bool itself = s == d;
    const std::vector<uint32_t> block = itself ? std::vector<uint32_t>() : ReadBlock(*s, sx, sy, w, h);
    uint32_t* out = Pixels(*d);
    const int dw = d->pixels->width;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint32_t& p = out[size_t(dy + j) * dw + dx + i];
            const uint32_t from =
                itself ? Unpremultiply(out[size_t(sy + j) * dw + sx + i]) : block[size_t(j) * w + i];
            const uint32_t v = fromShift < 0 ? 0 : (from >> fromShift & 255) << toShift;
            p = Premultiply((Unpremultiply(p) & ~toMask) | v, d->transparent);
        }
    Changed(*d);
    return Value();
}

// floodFill(x, y, colour): the pixels joined to (x, y) across edges that have its colour.
Value FloodFill(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    int x, y;
    if (!e || args.size() < 3 || !Coordinates(vm, *e, args, x, y))
        return Value();
    const uint32_t colour = Premultiply(ColorArg(vm, args[2]), e->transparent);
    const uint32_t target = PixelAt(*e, x, y);
    if (colour == target)
        return Value();
    if (e->pixels->data.empty()) { // one colour: all of it
        FillAll(*e, colour);
        Changed(*e);
        return Value();
    }
    const int w = e->pixels->width, h = e->pixels->height;
    uint32_t* p = Pixels(*e);
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        uint32_t* row = p + size_t(sy) * w;
        if (row[sx] != target)
            continue;
        int l = sx, r = sx;
        while (l > 0 && row[l - 1] == target)
            --l;
        while (r + 1 < w && row[r + 1] == target)
            ++r;
        std::fill(row + l, row + r + 1, colour);
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint32_t* next = p + size_t(ny) * w;
            for (int i = l; i <= r; ++i)
                if (next[i] == target && (i == l || next[i - 1] != target))
                    stack.push_back({i, ny});
        }
    }
    Changed(*e);
    return Value();
}

// scroll(dx, dy): the picture moves; where it leaves keeps what was there.
Value Scroll(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    const double ddx = vm.ToNumber(Arg(args, 0)), ddy = vm.ToNumber(Arg(args, 1));
    if (!std::isfinite(ddx) || !std::isfinite(ddy) || e->pixels->data.empty())
        return Value();
    const int w = e->pixels->width, h = e->pixels->height;
    const int dx = int(std::clamp(ddx, -double(w), double(w))), dy = int(std::clamp(ddy, -double(h), double(h)));
    int sx = 0, sy = 0, cw = w, ch = h, tx = dx, ty = dy;
    if ((dx == 0 && dy == 0) || !ClipCopy(w, h, w, h, sx, sy, cw, ch, tx, ty))
        return Value();
    uint32_t* p = Pixels(*e);
    std::vector<uint32_t> block(size_t(cw) * ch);
    for (int j = 0; j < ch; ++j)
        std::copy_n(p + size_t(sy + j) * w + sx, cw, block.data() + size_t(j) * cw);
    for (int j = 0; j < ch; ++j)
        std::copy_n(block.data() + size_t(j) * cw, cw, p + size_t(ty + j) * w + tx);
    Changed(*e);
    return Value();
}

// The part of a rectangle argument inside the bitmap: x0, y0, x1, y1.
bool InsideRect(Vm& vm, const ScriptBitmapEntry& e, const Value& r, int box[4])
{
    int x, y, w, h;
    if (!RectArg(vm, r, x, y, w, h))
        return false;
    box[0] = std::clamp(x, 0, e.pixels->width), box[1] = std::clamp(y, 0, e.pixels->height);
    box[2] = std::clamp(x + w, 0, e.pixels->width), box[3] = std::clamp(y + h, 0, e.pixels->height);
    return box[0] < box[2] && box[1] < box[3];
}

// A ColorTransform's multipliers and offsets, blue, green, red, alpha; a missing one changes nothing.
struct ChannelMix {
    double mul[4] = {1, 1, 1, 1}, add[4] = {0, 0, 0, 0};
    bool Identity() const
    {
        for (int c = 0; c < 4; ++c)
            if (mul[c] != 1 || add[c] != 0)
                return false;
        return true;
    }
    uint32_t Apply(uint32_t argb) const // unpremultiplied in and out
    {
        uint32_t r = 0;
        for (int c = 0; c < 4; ++c)
            r |= uint32_t(std::clamp(std::trunc((argb >> (8 * c) & 255) * mul[c] + add[c]), 0.0, 255.0)) << (8 * c);
        return r;
    }
};

ChannelMix ReadMix(Vm& vm, const Value& t)
{
    ChannelMix mix;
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

// colorTransform(rect, colorTransform): each channel times its multiplier plus its offset.
Value ColorTransformPixels(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    int box[4];
    const Value t = Arg(args, 1);
    if (!e || !t.IsObject() || !InsideRect(vm, *e, Arg(args, 0), box))
        return Value();
    const ChannelMix mix = ReadMix(vm, t);
    uint32_t* p = Pixels(*e);
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            uint32_t& px = p[size_t(y) * e->pixels->width + x];
            px = Premultiply(mix.Apply(Unpremultiply(px)), e->transparent);
        }
    Changed(*e);
    return Value();
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing) of another bitmap: its
// pixels placed by the matrix, each taken from the source pixel under a pixel's centre, coloured
// and laid over what is there. Movie clips as the source are not drawn yet.
Value Draw(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* d = EntryOf(vm, self);
    ScriptBitmapEntry* s = BitmapArg(vm, Arg(args, 0));
    if (!d || !s)
        return Value();
    double m[6] = {1, 0, 0, 1, 0, 0}; // a b c d tx ty
    if (const Value mv = Arg(args, 1); mv.IsObject()) {
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        for (int i = 0; i < 6; ++i) {
            const double v = vm.ToNumber(vm.Get(mv, names[i]));
            if (std::isfinite(v))
                m[i] = v;
        }
    }
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return Value();
    int box[4] = {0, 0, d->pixels->width, d->pixels->height};
    if (Arg(args, 4).IsObject() && !InsideRect(vm, *d, args[4], box))
        return Value();
    const ChannelMix mix = ReadMix(vm, Arg(args, 2));
    const bool plain = mix.Identity();
    const int sw = s->pixels->width, sh = s->pixels->height;
    const std::vector<uint32_t> source = ReadBlock(*s, 0, 0, sw, sh);
    uint32_t* out = Pixels(*d);
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x) {
            const double px = x + 0.5 - m[4], py = y + 0.5 - m[5];
            const double u = (m[3] * px - m[2] * py) / det, v = (m[0] * py - m[1] * px) / det;
            if (!(u >= 0 && v >= 0 && u < sw && v < sh))
                continue;
            uint32_t c = source[size_t(v) * sw + size_t(u)];
            if (!plain)
                c = mix.Apply(c);
            const uint32_t sc = Premultiply(c, true);
            uint32_t& p = out[size_t(y) * d->pixels->width + x];
            const uint32_t keep = 255 - (sc >> 24);
            uint32_t r = 0;
            for (int shift = 0; shift < 32; shift += 8)
                r |= std::min<uint32_t>(255, (sc >> shift & 255) + ((p >> shift & 255) * keep + 127) / 255) << shift;
            p = d->transparent ? r : Premultiply(Unpremultiply(r), false);
        }
    Changed(*d);
    return Value();
}

// Whatever flash.geom.Rectangle is now, made with these numbers; undefined when it is no class.
Value NewRectangle(Vm& vm, int x, int y, int w, int h)
{
    const Value ctor = vm.Get(vm.Get(vm.Get(Value(vm.global), "flash"), "geom"), "Rectangle");
    if (!ctor.IsObject() || !ctor.object->IsCallable())
        return Value();
    Args box{Value(double(x)), Value(double(y)), Value(double(w)), Value(double(h))};
    return vm.Construct(ctor, box);
}

// getColorBoundsRect(mask, colour, findColour = true): the box around the pixels whose masked
// colour is (or with findColour false, is not) the colour.
Value GetColorBoundsRect(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    const uint32_t mask = ColorArg(vm, Arg(args, 0)), colour = ColorArg(vm, Arg(args, 1));
    const bool find = args.size() < 3 || vm.ToBoolean(args[2]);
    const int w = e->pixels->width, h = e->pixels->height;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    const auto matches = [&](uint32_t p) { return ((Unpremultiply(p) & mask) == (colour & mask)) == find; };
    if (e->pixels->data.empty()) {
        if (matches(e->pixels->fill))
            x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (matches(PixelAt(*e, x, y))) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
    }
    if (x1 < 0)
        return NewRectangle(vm, 0, 0, 0, 0);
    return NewRectangle(vm, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// hitTest(firstPoint, firstAlphaThreshold, secondObject, secondBitmapPoint, secondAlphaThreshold):
// whether an opaque enough pixel of this bitmap, placed at firstPoint, lies at a point, inside a
// rectangle or over an opaque enough pixel of another bitmap.
Value HitTest(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    int fx, fy;
    if (!e || !PointArg(vm, Arg(args, 0), fx, fy))
        return Value(false);
    const double firstThreshold = vm.ToNumber(Arg(args, 1));
    const auto solid = [](const ScriptBitmapEntry& b, int x, int y, double threshold) {
        return x >= 0 && y >= 0 && x < b.pixels->width && y < b.pixels->height &&
               double(PixelAt(b, x, y) >> 24) >= threshold;
    };
    const Value second = Arg(args, 2);
    if (ScriptBitmapEntry* other = BitmapArg(vm, second)) {
        int ox, oy;
        if (!PointArg(vm, Arg(args, 3), ox, oy))
            return Value(false);
        const double secondThreshold = args.size() > 4 ? vm.ToNumber(args[4]) : 1;
        const int x0 = std::max(fx, ox), y0 = std::max(fy, oy);
        const int x1 = std::min(fx + e->pixels->width, ox + other->pixels->width);
        const int y1 = std::min(fy + e->pixels->height, oy + other->pixels->height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (solid(*e, x - fx, y - fy, firstThreshold) && solid(*other, x - ox, y - oy, secondThreshold))
                    return Value(true);
        return Value(false);
    }
    if (!second.IsObject())
        return Value(false);
    if (!vm.Get(second, "width").IsUndefined()) {
        int x, y, w, h;
        if (!RectArg(vm, second, x, y, w, h))
            return Value(false);
        const int x0 = std::max(x - fx, 0), y0 = std::max(y - fy, 0);
        const int x1 = std::min(x + w - fx, e->pixels->width), y1 = std::min(y + h - fy, e->pixels->height);
        for (int j = y0; j < y1; ++j)
            for (int i = x0; i < x1; ++i)
                if (solid(*e, i, j, firstThreshold))
                    return Value(true);
        return Value(false);
    }
    int px, py;
    return Value(PointArg(vm, second, px, py) && solid(*e, px - fx, py - fy, firstThreshold));
}

// threshold(source, sourceRect, destPoint, operation, threshold, colour, mask, copySource): the
// pixels whose masked colour compares true against the masked threshold take the colour, the
// others the source's pixel when copySource; the number that matched.
Value Threshold(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* d = EntryOf(vm, self);
    ScriptBitmapEntry* s = BitmapArg(vm, Arg(args, 0));
    int sx, sy, w, h, dx, dy;
    if (!d || !s || !RectArg(vm, Arg(args, 1), sx, sy, w, h) || !PointArg(vm, Arg(args, 2), dx, dy))
        return Value(0.0);
    const std::string op = vm.ToString(Arg(args, 3));
    const uint32_t mask = args.size() > 6 ? ColorArg(vm, args[6]) : 0xFFFFFFFF;
    const uint32_t limit = ColorArg(vm, Arg(args, 4)) & mask;
    const uint32_t colour = Premultiply(args.size() > 5 ? ColorArg(vm, args[5]) : 0, d->transparent);
    const bool copySource = args.size() > 7 && vm.ToBoolean(args[7]);
    std::function<bool(uint32_t)> test;
    if (op == "<")
        test = [limit](uint32_t v) { return v < limit; };
    else if (op == "<=")
        test = [limit](uint32_t v) { return v <= limit; };
    else if (op == ">")
        test = [limit](uint32_t v) { return v > limit; };
    else if (op == ">=")
        test = [limit](uint32_t v) { return v >= limit; };
    else if (op == "==")
        test = [limit](uint32_t v) { return v == limit; };
    else if (op == "!=")
        test = [limit](uint32_t v) { return v != limit; };
    else
        return Value(0.0);
    if (!ClipCopy(s->pixels->width, s->pixels->height, d->pixels->width, d->pixels->height, sx, sy, w, h, dx, dy))
        return Value(0.0);
    const std::vector<uint32_t> block = ReadBlock(*s, sx, sy, w, h);
    uint32_t* out = Pixels(*d);
    int matched = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t v = block[size_t(j) * w + i];
            uint32_t& p = out[size_t(dy + j) * d->pixels->width + dx + i];
            if (test(v & mask)) {
                p = colour;
                ++matched;
            } else if (copySource) {
                p = Premultiply(v, d->transparent);
            }
        }
    Changed(*d);
    return Value(double(matched));
}

// merge(source, sourceRect, destPoint, redMultiplier, greenMultiplier, blueMultiplier,
// alphaMultiplier): each channel mixed, the multiplier (of 256) being the source's share.
Value Merge(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* d = EntryOf(vm, self);
    ScriptBitmapEntry* s = BitmapArg(vm, Arg(args, 0));
    int sx, sy, w, h, dx, dy;
    if (!d || !s || !RectArg(vm, Arg(args, 1), sx, sy, w, h) || !PointArg(vm, Arg(args, 2), dx, dy))
        return Value();
    uint32_t mult[4]; // blue, green, red, alpha
    const double m[4] = {vm.ToNumber(Arg(args, 5)), vm.ToNumber(Arg(args, 4)), vm.ToNumber(Arg(args, 3)),
                         vm.ToNumber(Arg(args, 6))};
    for (int c = 0; c < 4; ++c)
        mult[c] = std::isfinite(m[c]) ? uint32_t(std::clamp(m[c], 0.0, 256.0)) : 0;
    if (!ClipCopy(s->pixels->width, s->pixels->height, d->pixels->width, d->pixels->height, sx, sy, w, h, dx, dy))
        return Value();
    const std::vector<uint32_t> block = ReadBlock(*s, sx, sy, w, h);
    uint32_t* out = Pixels(*d);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint32_t& p = out[size_t(dy + j) * d->pixels->width + dx + i];
            const uint32_t a = block[size_t(j) * w + i], b = Unpremultiply(p);
            uint32_t r = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t sa = a >> (8 * c) & 255, db = b >> (8 * c) & 255;
                r |= ((sa * mult[c] + db * (256 - mult[c])) >> 8) << (8 * c);
            }
            p = Premultiply(r, d->transparent);
        }
    Changed(*d);
    return Value();
}

// noise(seed, low = 0, high = 255, channels = 7, grey = false): each pixel's chosen channels
// random between low and high, the same for a seed; alpha opaque unless chosen.
Value Noise(Vm& vm, Object* self, Args& args)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    const double seedArg = vm.ToNumber(Arg(args, 0));
    const auto byteArg = [&](size_t i, int fallback) {
        const double d = args.size() > i ? vm.ToNumber(args[i]) : fallback;
        return std::isfinite(d) ? int(std::clamp(d, 0.0, 255.0)) : 0;
    };
    const int low = byteArg(1, 0);
    int high = byteArg(2, 255);
    high = std::max(high, low); // a high under low gives low
    const int channels = args.size() > 3 ? FlagsArg(vm, args[3]) : 7;
    const bool grey = args.size() > 4 && vm.ToBoolean(args[4]);
    // the minimal standard generator: the same seed, the same pixels
    uint32_t state = std::isfinite(seedArg) ? uint32_t(int64_t(std::fabs(std::trunc(seedArg))) % 2147483647) : 1;
    if (state == 0)
        state = 1;
    const uint32_t span = uint32_t(high - low + 1);
    const auto next = [&]() {
        state = uint32_t(uint64_t(state) * 16807 % 2147483647);
        return uint32_t(low) + state % span;
    };
    uint32_t* p = Pixels(*e);
    const size_t count = size_t(e->pixels->width) * e->pixels->height;
    for (size_t i = 0; i < count; ++i) {
        uint32_t r = 0, g = 0, b = 0, a = 255;
        if (grey) {
            r = g = b = next();
        } else {
            if (channels & 1)
                r = next();
            if (channels & 2)
                g = next();
            if (channels & 4)
                b = next();
        }
        if (channels & 8)
            a = next();
        p[i] = Premultiply(a << 24 | r << 16 | g << 8 | b, e->transparent);
    }
    Changed(*e);
    return Value();
}

// MovieClip.attachBitmap(bitmap, depth, pixelSnapping, smoothing): the bitmap shown at a depth of
// the clip, as a clip of its own holding a rectangle the bitmap fills. The fill names the bitmap
// by id, so what is drawn later shows from the next frame on.
Value AttachBitmap(Vm& vm, Object* self, Args& args)
{
    ActionTimeline* t = vm.TimelineOf(self);
    ScriptBitmapEntry* e = BitmapArg(vm, Arg(args, 0));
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
    ScriptBitmapEntry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    Object* made = vm.New(Object::Kind::Plain, self->proto);
    const bool transparent = e->transparent;
    const double w = e->pixels->width, h = e->pixels->height;
    if (!MakeBitmap(vm, made, w, h, transparent, 0))
        return Value();
    ScriptBitmapEntry* copy = EntryOf(vm, made);
    ScriptBitmapEntry* source = EntryOf(vm, self); // the map may have moved it
    Replace(*copy, source->pixels);
    Changed(*copy);
    return Value(made);
}

} // namespace

const Character* ScriptBitmap(Vm& vm, uint16_t id)
{
    if (!vm.bitmapStore)
        return nullptr;
    BitmapStore& store = Store(vm);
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
                        {"merge", Merge}, {"noise", Noise}, {"draw", Draw}});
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
