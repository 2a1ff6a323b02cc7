// flash.display.BitmapData made by scripts: pixels kept premultiplied, as the player draws them,
// under a character id of their own so that beginBitmapFill draws them like a bitmap of the movie.
#include "engine/script/DrawingApi.h"
#include "engine/script/Frame.h"
#include "engine/swf/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, c * 255 / a); };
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

Value BitmapDataCtor(Vm& vm, Object* self, Args& args)
{
    if (!self)
        return Value();
    const double w = vm.ToNumber(Arg(args, 0)), h = vm.ToNumber(Arg(args, 1));
    if (!(w >= 1 && h >= 1 && w <= MaxSide && h <= MaxSide))
        return Value();
    const int width = int(w), height = int(h);
    BitmapStore& store = Store(vm);
    if (store.pixels + int64_t(width) * height > MaxTotalPixels)
        return Value();
    // a free id, from the top down, that the movie does not use
    uint16_t id = 65535;
    while (id > 0 && (store.bitmaps.count(id) || (vm.characterIdTaken && vm.characterIdTaken(id))))
        --id;
    if (id == 0)
        return Value();
    const bool transparent = args.size() < 3 || vm.ToBoolean(args[2]);
    const uint32_t fill = Premultiply(args.size() < 4 ? 0xFFFFFFFF : ColorArg(vm, args[3]), transparent);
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

Value Clone(Vm& vm, Object* self, Args&)
{
    ScriptBitmapEntry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    Object* ctor = vm.GetProperty(self, "constructor").IsObject() ? vm.GetProperty(self, "constructor").object : nullptr;
    Args sizes{Value(double(e->pixels->width)), Value(double(e->pixels->height)), Value(e->transparent)};
    Value made = ctor ? vm.Construct(Value(ctor), sizes) : Value();
    ScriptBitmapEntry* copy = made.IsObject() ? EntryOf(vm, made.object) : nullptr;
    if (!copy)
        return Value();
    ScriptBitmapEntry* source = EntryOf(vm, self); // the map may have moved it
    Replace(*copy, source->pixels);
    Changed(*copy);
    return made;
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
                        {"setPixel32", SetPixel32}, {"fillRect", FillRect}, {"dispose", Dispose}, {"clone", Clone}});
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
