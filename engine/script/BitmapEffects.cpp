// The BitmapData methods that draw into a bitmap: draw (of bitmaps and clips), applyFilter and
// generateFilterRect, paletteMap, pixelDissolve, perlinNoise, compare, and loadBitmap. Filters,
// clips and the movie's bitmaps go through the renderer's BitmapHost; the rest is BitmapPixels'.
#include "engine/script/BitmapStore.h"
#include "engine/script/FilterClasses.h"

#include <algorithm>
#include <cmath>

namespace swf::script::bitmaps {

namespace {

BitmapHost* HostOf(Vm& vm) { return StoreOf(vm).host.get(); }

// A ColorTransform object as the display's colour transform (multipliers of 256).
ColorTransform DisplayTransform(const pixels::ChannelMix& mix)
{
    const auto mul = [](double m) { return int16_t(std::clamp(std::round(m * 256), -32768.0, 32767.0)); };
    const auto add = [](double a) { return int16_t(std::clamp(std::round(a), -32768.0, 32767.0)); };
    ColorTransform cx;
    cx.bMul = mul(mix.mul[0]), cx.gMul = mul(mix.mul[1]), cx.rMul = mul(mix.mul[2]), cx.aMul = mul(mix.mul[3]);
    cx.bAdd = add(mix.add[0]), cx.gAdd = add(mix.add[1]), cx.rAdd = add(mix.add[2]), cx.aAdd = add(mix.add[3]);
    return cx;
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing): another bitmap's pixels
// placed by the matrix, each taken from the source pixel under a pixel's centre, coloured and laid
// over what is there; or what a clip shows, drawn by the renderer the same way.
Value Draw(Vm& vm, Object* self, Args& args)
{
    Entry* d = EntryOf(vm, self);
    const Value source = Arg(args, 0);
    Entry* s = BitmapArg(vm, source);
    ActionTimeline* clip = !s && source.IsObject() ? vm.TimelineOf(source.object) : nullptr;
    if (!d || (!s && !clip))
        return Value();
    double m[6] = {1, 0, 0, 1, 0, 0}; // a b c d tx ty
    if (const Value mv = Arg(args, 1); mv.IsObject()) {
        const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
        for (int i = 0; i < 6; ++i) {
            const double v = vm.ToNumber(vm.Get(mv, names[i]));
            if (std::isfinite(v))
                m[i] = std::clamp(v, -1e6, 1e6);
        }
    }
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return Value();
    pixels::Box box{0, 0, d->pixels->width, d->pixels->height};
    if (const Value r = Arg(args, 4); r.IsObject()) {
        int x, y, w, h;
        if (!RectArg(vm, r, x, y, w, h))
            return Value();
        box = {std::clamp(x, 0, box.x1), std::clamp(y, 0, box.y1), std::clamp(x + w, 0, box.x1),
               std::clamp(y + h, 0, box.y1)};
        if (box.Empty())
            return Value();
    }
    const pixels::ChannelMix mix = ReadMix(vm, Arg(args, 2));
    if (s) {
        const std::vector<uint32_t> pixels = pixels::ReadBlock(Readable(*s), 0, 0, s->pixels->width, s->pixels->height);
        pixels::DrawBlock(Writable(*d), {pixels, s->pixels->width, s->pixels->height}, m, box, mix);
    } else {
        BitmapHost* host = HostOf(vm);
        const bool smooth = args.size() > 5 && vm.ToBoolean(args[5]);
        const int clipBox[4] = {box.x0, box.y0, box.x1, box.y1};
        const pixels::Buffer out = Writable(*d);
        if (!host || !host->DrawTimeline(*clip, out.pixels, out.width, out.height, m, DisplayTransform(mix), clipBox, smooth))
            return Value();
        if (!d->transparent)
            pixels::TransformColours(out, box, {}); // what was drawn half-clear made opaque
    }
    Changed(*d);
    return Value();
}

// The filter argument's reach: left, top, right, bottom; false when it is no filter.
bool FilterReach(Vm& vm, const Value& v, Filter& filter, int margins[4])
{
    BitmapHost* host = HostOf(vm);
    if (!host || !FilterOf(vm, v, filter))
        return false;
    host->FilterMargins(filter, margins);
    return true;
}

// applyFilter(source, sourceRect, destPoint, filter): the source rectangle filtered, with what the
// filter reaches of the source around it, into this bitmap at the point. 0 when it was, -1 when
// the arguments are bad.
Value ApplyFilter(Vm& vm, Object* self, Args& args)
{
    Entry* d = EntryOf(vm, self);
    Entry* s = BitmapArg(vm, Arg(args, 0));
    int x, y, w, h, dx, dy, reach[4];
    Filter filter;
    if (!d || !s || !RectArg(vm, Arg(args, 1), x, y, w, h) || !PointArg(vm, Arg(args, 2), dx, dy) ||
        !FilterReach(vm, Arg(args, 3), filter, reach))
        return Value(-1.0);
    // the rectangle within the source, and within the source as the filter reaches past it
    const int sx0 = std::max(x, 0), sy0 = std::max(y, 0);
    const int sx1 = std::min(x + w, s->pixels->width), sy1 = std::min(y + h, s->pixels->height);
    if (sx0 >= sx1 || sy0 >= sy1)
        return Value(0.0);
    const pixels::Box area{std::max(sx0 - reach[0], 0), std::max(sy0 - reach[1], 0),
                           std::min(sx1 + reach[2], s->pixels->width), std::min(sy1 + reach[3], s->pixels->height)};
    std::vector<uint32_t> layer = pixels::ReadRaw(Readable(*s), area);
    const int aw = area.x1 - area.x0, ah = area.y1 - area.y0;
    if (!HostOf(vm)->ApplyFilter(filter, layer.data(), aw, ah))
        return Value(-1.0);
    const size_t first = size_t(sy0 - area.y0) * aw + (sx0 - area.x0);
    pixels::WriteRaw(Writable(*d), dx + sx0 - x, dy + sy0 - y, layer.data() + first, aw, sx1 - sx0, sy1 - sy0);
    Changed(*d);
    return Value(0.0);
}

// generateFilterRect(sourceRect, filter): the rectangle grown by what the filter reaches.
Value GenerateFilterRect(Vm& vm, Object* self, Args& args)
{
    int x, y, w, h, reach[4];
    Filter filter;
    if (!EntryOf(vm, self) || !RectArg(vm, Arg(args, 0), x, y, w, h) || !FilterReach(vm, Arg(args, 1), filter, reach))
        return Value();
    return NewRectangle(vm, x - reach[0], y - reach[1], w + reach[0] + reach[2], h + reach[1] + reach[3]);
}

// An array of 256 colours from a script array; false when the value is no array.
bool Palette(Vm& vm, const Value& v, std::vector<uint32_t>& out)
{
    if (!v.IsObject() || v.object->kind != Object::Kind::Array)
        return false;
    const std::vector<Value>& e = v.object->elements;
    out.assign(256, 0);
    for (size_t i = 0; i < 256 && i < e.size(); ++i)
        out[i] = ColorArg(vm, e[i]);
    return true;
}

// paletteMap(source, sourceRect, destPoint, redArray, greenArray, blueArray, alphaArray): each
// pixel the sum of the entries its channels pick; a channel without an array keeps its value.
Value PaletteMap(Vm& vm, Object* self, Args& args)
{
    CopyArgs c;
    if (!ReadCopy(vm, self, args, c))
        return Value();
    std::vector<uint32_t> palettes[4]; // alpha, red, green, blue
    const std::vector<uint32_t>* maps[4] = {};
    const size_t argOf[4] = {6, 3, 4, 5};
    for (int c = 0; c < 4; ++c)
        if (Palette(vm, Arg(args, argOf[c]), palettes[c]))
            maps[c] = &palettes[c];
    const std::vector<uint32_t> block = SourceBlock(c);
    pixels::PaletteMap(Writable(*c.d), c.dx, c.dy, {block, c.w, c.h}, maps);
    Changed(*c.d);
    return Value();
}

// pixelDissolve(source, sourceRect, destPoint, randomSeed = 0, numPixels = a 30th of the
// rectangle, fillColor = 0): that many pixels of the rectangle, picked by the seed, copied from
// the source (or, when the source is this bitmap, set to the colour); the seed to go on with.
Value PixelDissolve(Vm& vm, Object* self, Args& args)
{
    CopyArgs c;
    if (!ReadCopy(vm, self, args, c))
        return Value();
    const int w = c.w, h = c.h;
    const double seedArg = vm.ToNumber(Arg(args, 3));
    const uint32_t seed = std::isfinite(seedArg) ? uint32_t(int64_t(std::fmod(std::trunc(seedArg), 4294967296.0))) : 0;
    const double countArg = args.size() > 4 ? vm.ToNumber(args[4]) : double(int64_t(w) * h / 30);
    const int64_t count = std::isfinite(countArg) ? int64_t(std::clamp(countArg, 0.0, double(int64_t(w) * h))) : 0;
    const uint32_t colour = pixels::Premultiply(ColorArg(vm, Arg(args, 5)), c.d->transparent);
    const bool fill = c.s == c.d;
    const std::vector<uint32_t> block = fill ? std::vector<uint32_t>() : SourceBlock(c);
    const pixels::Block source{block, w, h};
    const uint32_t next = pixels::Dissolve(Writable(*c.d), c.dx, c.dy, fill ? nullptr : &source, w, h, seed, count, colour);
    Changed(*c.d);
    return Value(double(next));
}

// perlinNoise(baseX, baseY, numOctaves, randomSeed, stitch, fractalNoise, channelOptions = 7,
// grayScale = false, offsets = null): the whole bitmap filled with the seed's noise.
Value PerlinNoise(Vm& vm, Object* self, Args& args)
{
    Entry* e = EntryOf(vm, self);
    if (!e)
        return Value();
    pixels::PerlinParams p;
    p.baseX = vm.ToNumber(Arg(args, 0));
    p.baseY = vm.ToNumber(Arg(args, 1));
    const double octaves = vm.ToNumber(Arg(args, 2)), seed = vm.ToNumber(Arg(args, 3));
    if (!std::isfinite(p.baseX) || !std::isfinite(p.baseY) || !std::isfinite(octaves))
        return Value();
    // an octave past the 16th moves no channel by a whole step
    p.octaves = int(std::clamp(octaves, 0.0, 16.0));
    p.seed = std::isfinite(seed) ? int(std::clamp(std::trunc(seed), -2147483647.0, 2147483647.0)) : 0;
    p.stitch = vm.ToBoolean(Arg(args, 4));
    p.fractal = vm.ToBoolean(Arg(args, 5));
    p.channels = args.size() > 6 ? FlagsArg(vm, args[6]) : 7;
    p.grey = vm.ToBoolean(Arg(args, 7));
    if (const Value offsets = Arg(args, 8); offsets.IsObject() && offsets.object->kind == Object::Kind::Array)
        for (const Value& o : offsets.object->elements) {
            if (p.offsets.size() >= size_t(p.octaves))
                break;
            const double ox = o.IsObject() ? vm.ToNumber(vm.Get(o, "x")) : 0, oy = o.IsObject() ? vm.ToNumber(vm.Get(o, "y")) : 0;
            p.offsets.emplace_back(std::isfinite(ox) ? std::clamp(ox, -1e6, 1e6) : 0, std::isfinite(oy) ? std::clamp(oy, -1e6, 1e6) : 0);
        }
    pixels::PerlinNoise(Writable(*e), p);
    Changed(*e);
    return Value();
}

// compare(otherBitmapData): 0 when both hold the same pixels, -3 when their widths differ, -4
// when their heights do, else a new bitmap of the differences. -1 when the other is no bitmap,
// -2 when this one is gone.
Value Compare(Vm& vm, Object* self, Args& args)
{
    Entry* a = EntryOf(vm, self);
    Entry* b = BitmapArg(vm, Arg(args, 0));
    if (!a)
        return Value(-2.0);
    if (!b)
        return Value(-1.0);
    if (a->pixels->width != b->pixels->width)
        return Value(-3.0);
    if (a->pixels->height != b->pixels->height)
        return Value(-4.0);
    std::vector<uint32_t> difference;
    if (!pixels::Difference(Readable(*a), Readable(*b), difference))
        return Value(0.0);
    const int w = a->pixels->width, h = a->pixels->height;
    Object* made = NewBitmapData(vm, w, h, true, 0);
    Entry* out = made ? EntryOf(vm, made) : nullptr;
    if (!out)
        return Value();
    const pixels::Buffer pixels = Writable(*out);
    for (size_t i = 0; i < difference.size(); ++i)
        pixels.pixels[i] = pixels::Premultiply(difference[i], true);
    return Value(made);
}

// BitmapData.loadBitmap(linkageId): a new bitmap holding an exported bitmap's pixels. Where the
// pixels cannot be had, an object that bitmap fills still draw the exported bitmap by.
Value LoadBitmap(Vm& vm, Object*, Args& args)
{
    ActionTimeline* root = vm.Host() ? vm.Host()->Root() : nullptr;
    int width = 0, height = 0;
    const uint16_t id = root && !args.empty() ? root->ExportedBitmap(vm.ToString(args[0]), width, height) : 0;
    if (!id)
        return Value();
    RgbaImage image;
    BitmapHost* host = HostOf(vm);
    if (host && host->DecodeBitmap(id, image) && image.width > 0 && image.height > 0 &&
        image.pixels.size() == size_t(image.width) * image.height) {
        Object* made = NewBitmapData(vm, image.width, image.height, true, 0);
        if (Entry* e = made ? EntryOf(vm, made) : nullptr) {
            std::copy(image.pixels.begin(), image.pixels.end(), Writable(*e).pixels);
            return Value(made);
        }
    }
    Object* o = vm.NewObject();
    o->internals = {Value("bitmap"), Value(double(id))};
    vm.Define(o, "width", Value(double(width)), DontDelete | ReadOnly);
    vm.Define(o, "height", Value(double(height)), DontDelete | ReadOnly);
    return Value(o);
}

} // namespace

void InstallBitmapEffects(Vm& vm, Object* bitmapData, Object* proto)
{
    Declare(vm, proto, {{"draw", Draw}, {"applyFilter", ApplyFilter}, {"generateFilterRect", GenerateFilterRect},
                        {"paletteMap", PaletteMap}, {"pixelDissolve", PixelDissolve}, {"perlinNoise", PerlinNoise},
                        {"compare", Compare}});
    Declare(vm, bitmapData, {{"loadBitmap", LoadBitmap}});
}

} // namespace swf::script::bitmaps
