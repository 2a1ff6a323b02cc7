// flash.filters: the filter classes of Flash 8 scripts, and a clip's filters property as an array
// of them. A filter object is a plain object of named properties; setting a clip's filters turns
// each into the record PlaceObject3 would hold, reading them back makes fresh objects.
#include "engine/script/FilterClasses.h"
#include "engine/script/Frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace swf::script {

namespace {

// internals[0] of a filter object: its record id.
enum Kind : uint8_t { DropShadow = 0, Blur = 1, Glow = 2, Bevel = 3, Convolution = 5, ColorMatrix = 6 };

// Hostile scripts must not ask for endless blurs or convolutions.
constexpr double MaxBlur = 255;
// Caps matrixX and matrixY, so a convolution record holds at most 15 × 15 = 225 matrix terms.
constexpr int MaxConvolutionSide = 15;

// A missing, null or undefined property, or one whose number is not finite, gives the fallback.
double Number(Vm& vm, Object* o, const char* name, double fallback)
{
    const Value v = vm.GetProperty(o, name);
    if (v.IsNullish())
        return fallback;
    const double n = vm.ToNumber(v);
    return std::isfinite(n) ? n : fallback;
}

bool Flag(Vm& vm, Object* o, const char* name) { return vm.ToBoolean(vm.GetProperty(o, name)); }

// All Put helpers write little-endian, the byte order Reader reads back.
void Put8(std::vector<uint8_t>& out, int v) { out.push_back(uint8_t(v)); }
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
// 16.16 fixed point, clamped to ±32767 so the value fits 32 bits. For example, 4 becomes
// 0x00040000, written as 00 00 04 00.
void PutFixed16(std::vector<uint8_t>& out, double v) { Put32(out, uint32_t(int32_t(std::lround(std::clamp(v, -32767.0, 32767.0) * 65536)))); }
void PutFixed8(std::vector<uint8_t>& out, double v)
{
    // 8.8 fixed point, clamped to ±127. A strength of 1 becomes 0x0100, written as 00 01.
    const uint16_t f = uint16_t(int16_t(std::lround(std::clamp(v, -127.0, 127.0) * 256)));
    Put8(out, f & 0xFF);
    Put8(out, f >> 8);
}
void PutFloat(std::vector<uint8_t>& out, double v)
{
    // A value that is not finite is written as 0, and ±1e30 keeps the float finite.
    const float f = float(std::isfinite(v) ? std::clamp(v, -1e30, 1e30) : 0.0);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(out, bits);
}
void PutColour(std::vector<uint8_t>& out, double rgb, double alpha)
{
    const uint32_t c = ToUint32(rgb);
    Put8(out, (c >> 16) & 0xFF);
    Put8(out, (c >> 8) & 0xFF);
    Put8(out, c & 0xFF);
    Put8(out, int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
}
// Blur amounts are clamped to 0..MaxBlur.
double BlurOf(Vm& vm, Object* o, const char* name, double fallback) { return std::clamp(Number(vm, o, name, fallback), 0.0, MaxBlur); }
// Quality is truncated to an integer and clamped to 0..15 passes.
int Passes(Vm& vm, Object* o) { return std::clamp(int(Number(vm, o, "quality", 1)), 0, 15); }
double Radians(double degrees) { return degrees * M_PI / 180; }

// The record of one filter object; false for an object that is none.
bool Encode(Vm& vm, Object* o, Filter& out)
{
    // The constructors and Made put the kind in internals[0]. A plain script object without it is
    // not a filter.
    if (!o || o->internals.empty() || !o->internals[0].IsNumber())
        return false;
    // The id is cut to a byte. An id outside the switch cases returns false below.
    out.id = uint8_t(o->internals[0].number);
    std::vector<uint8_t>& d = out.data;
    d.clear();
    switch (out.id) {
    case DropShadow:
        PutColour(d, Number(vm, o, "color", 0), Number(vm, o, "alpha", 1));
        PutFixed16(d, BlurOf(vm, o, "blurX", 4));
        PutFixed16(d, BlurOf(vm, o, "blurY", 4));
        PutFixed16(d, Radians(Number(vm, o, "angle", 45)));
        PutFixed16(d, std::clamp(Number(vm, o, "distance", 4), -MaxBlur, MaxBlur));
        PutFixed8(d, Number(vm, o, "strength", 1));
        // The flag byte: 0x80 inner, 0x40 knockout, 0x20 set unless hideObject, and the pass count
        // in the low five bits.
        Put8(d, (Flag(vm, o, "inner") ? 0x80 : 0) | (Flag(vm, o, "knockout") ? 0x40 : 0) |
                    (Flag(vm, o, "hideObject") ? 0 : 0x20) | std::min(Passes(vm, o), 31));
        return true;
    case Blur:
        PutFixed16(d, BlurOf(vm, o, "blurX", 4));
        PutFixed16(d, BlurOf(vm, o, "blurY", 4));
        // Blur keeps its passes in the top five bits, so quality 3 gives 0x18.
        Put8(d, Passes(vm, o) << 3);
        return true;
    case Glow:
        PutColour(d, Number(vm, o, "color", 0xFF0000), Number(vm, o, "alpha", 1));
        PutFixed16(d, BlurOf(vm, o, "blurX", 6));
        PutFixed16(d, BlurOf(vm, o, "blurY", 6));
        PutFixed8(d, Number(vm, o, "strength", 2));
        // Glow always sets 0x20, since it has no hideObject.
        Put8(d, (Flag(vm, o, "inner") ? 0x80 : 0) | (Flag(vm, o, "knockout") ? 0x40 : 0) | 0x20 |
                    std::min(Passes(vm, o), 31));
        return true;
    case Bevel: {
        PutColour(d, Number(vm, o, "highlightColor", 0xFFFFFF), Number(vm, o, "highlightAlpha", 1));
        PutColour(d, Number(vm, o, "shadowColor", 0), Number(vm, o, "shadowAlpha", 1));
        PutFixed16(d, BlurOf(vm, o, "blurX", 4));
        PutFixed16(d, BlurOf(vm, o, "blurY", 4));
        PutFixed16(d, Radians(Number(vm, o, "angle", 45)));
        PutFixed16(d, std::clamp(Number(vm, o, "distance", 4), -MaxBlur, MaxBlur));
        PutFixed8(d, Number(vm, o, "strength", 1));
        const std::string type = vm.ToString(vm.GetProperty(o, "type"));
        // Any type other than "outer" or "full" counts as inner, including a missing one, which
        // reads as "undefined". "full" also sets 0x10. Passes take the low four bits.
        Put8(d, (type == "outer" || type == "full" ? 0 : 0x80) | (Flag(vm, o, "knockout") ? 0x40 : 0) | 0x20 |
                    (type == "full" ? 0x10 : 0) | Passes(vm, o));
        return true;
    }
    case Convolution: {
        // The sides are truncated and clamped to 0..15. Exactly mx × my terms follow, and a
        // missing or short matrix is padded with 0.
        const int mx = std::clamp(int(Number(vm, o, "matrixX", 0)), 0, MaxConvolutionSide);
        const int my = std::clamp(int(Number(vm, o, "matrixY", 0)), 0, MaxConvolutionSide);
        Put8(d, mx);
        Put8(d, my);
        PutFloat(d, Number(vm, o, "divisor", 1));
        PutFloat(d, Number(vm, o, "bias", 0));
        const Value m = vm.GetProperty(o, "matrix");
        for (size_t i = 0; i < size_t(mx) * size_t(my); ++i) {
            const bool has = m.IsObject() && i < m.object->elements.size();
            PutFloat(d, has ? vm.ToNumber(m.object->elements[i]) : 0.0);
        }
        // Defaults to alpha 0, unlike the other filters.
        PutColour(d, Number(vm, o, "color", 0), Number(vm, o, "alpha", 0));
        const Value clamps = vm.GetProperty(o, "clamp"), preserve = vm.GetProperty(o, "preserveAlpha");
        // clamp (0x02) and preserveAlpha (0x01) count as true when the property is missing or
        // null.
        Put8(d, (clamps.IsNullish() || vm.ToBoolean(clamps) ? 0x02 : 0) | (preserve.IsNullish() || vm.ToBoolean(preserve) ? 0x01 : 0));
        return true;
    }
    case ColorMatrix: {
        const Value m = vm.GetProperty(o, "matrix");
        // A 4 × 5 matrix, so indices 0, 6, 12 and 18 are its diagonal.
        for (size_t i = 0; i < 20; ++i) {
            const bool has = m.IsObject() && i < m.object->elements.size();
            // the identity where the script gave fewer than twenty terms
            PutFloat(d, has ? vm.ToNumber(m.object->elements[i]) : (i % 6 == 0 ? 1.0 : 0.0));
        }
        return true;
    }
    default:
        return false;
    }
}

// Record bytes read back, little-endian; past the end reads 0.
struct Reader {
    // Holds a reference, so the vector must outlive the Reader.
    const std::vector<uint8_t>& d;
    size_t pos = 0;
    // Reading past the end yields 0, so a short record decodes as zeros rather than failing.
    uint32_t U8() { return pos < d.size() ? d[pos++] : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= U8() << (8 * i);
        return v;
    }
    // Read as signed, so negative angles and distances come back negative.
    double Fixed16() { return int32_t(U32()) / 65536.0; }
    double Fixed8()
    {
        const uint32_t lo = U8(), hi = U8();
        // The 16-bit value is sign-extended: bytes 00 FF read as -1.
        return int16_t(uint16_t(lo | (hi << 8))) / 256.0;
    }
    double Float()
    {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        // A float that is not finite reads as 0.
        return std::isfinite(f) ? f : 0.0;
    }
};

// whole hundredths: the record keeps radians in 1/65536ths, under a thousandth of a degree
double Degrees(double radians) { return std::round(radians * 180 / M_PI * 100) / 100; }

// A fresh filter object of that kind with the class's prototype; null when the class is gone.
Object* Made(Vm& vm, Kind kind);

// Reads four bytes in the order PutColour writes them: red, green, blue, alpha from 0..255 back to
// 0..1.
void Colour(Vm& vm, Object* o, Reader& r, const char* colour, const char* alpha)
{
    const uint32_t red = r.U8(), green = r.U8(), blue = r.U8(), a = r.U8();
    vm.SetProperty(o, colour, Value(double((red << 16) | (green << 8) | blue)));
    vm.SetProperty(o, alpha, Value(a / 255.0));
}

Value Decode(Vm& vm, const Filter& f)
{
    if (f.id != DropShadow && f.id != Blur && f.id != Glow && f.id != Bevel && f.id != Convolution && f.id != ColorMatrix)
        return Value(); // gradient glows and bevels have no class here
    // Made puts the kind in internals, so the object can be encoded again later.
    Object* o = Made(vm, Kind(f.id));
    if (!o)
        return Value();
    Reader r{f.data};
    auto set = [&](const char* name, Value v) { vm.SetProperty(o, name, std::move(v)); };
    switch (f.id) {
    case DropShadow:
    case Glow: {
        Colour(vm, o, r, "color", "alpha");
        set("blurX", Value(r.Fixed16()));
        set("blurY", Value(r.Fixed16()));
        // Glow records have no angle or distance, so those four fields are skipped.
        if (f.id == DropShadow) {
            set("angle", Value(Degrees(r.Fixed16())));
            set("distance", Value(r.Fixed16()));
        }
        set("strength", Value(r.Fixed8()));
        const uint32_t flags = r.U8();
        set("inner", Value(bool(flags & 0x80)));
        set("knockout", Value(bool(flags & 0x40)));
        if (f.id == DropShadow)
            set("hideObject", Value(!(flags & 0x20)));
        set("quality", Value(double(flags & 0x1F)));
        break;
    }
    case Blur:
        set("blurX", Value(r.Fixed16()));
        set("blurY", Value(r.Fixed16()));
        set("quality", Value(double(r.U8() >> 3)));
        break;
    case Bevel: {
        Colour(vm, o, r, "highlightColor", "highlightAlpha");
        Colour(vm, o, r, "shadowColor", "shadowAlpha");
        set("blurX", Value(r.Fixed16()));
        set("blurY", Value(r.Fixed16()));
        set("angle", Value(Degrees(r.Fixed16())));
        set("distance", Value(r.Fixed16()));
        set("strength", Value(r.Fixed8()));
        const uint32_t flags = r.U8();
        set("type", Value(std::string(flags & 0x10 ? "full" : flags & 0x80 ? "inner" : "outer")));
        set("knockout", Value(bool(flags & 0x40)));
        set("quality", Value(double(flags & 0x0F)));
        break;
    }
    case Convolution: {
        const uint32_t mx = r.U8(), my = r.U8();
        set("matrixX", Value(double(mx)));
        set("matrixY", Value(double(my)));
        set("divisor", Value(r.Float()));
        set("bias", Value(r.Float()));
        std::vector<Value> cells;
        // Reads as many floats as the two side bytes say.
        for (uint32_t i = 0; i < mx * my; ++i)
            cells.push_back(Value(r.Float()));
        set("matrix", Value(vm.NewArray(std::move(cells))));
        Colour(vm, o, r, "color", "alpha");
        const uint32_t flags = r.U8();
        set("clamp", Value(bool(flags & 0x02)));
        set("preserveAlpha", Value(bool(flags & 0x01)));
        break;
    }
    case ColorMatrix: {
        std::vector<Value> terms;
        for (int i = 0; i < 20; ++i)
            terms.push_back(Value(r.Float()));
        set("matrix", Value(vm.NewArray(std::move(terms))));
        break;
    }
    default:
        break;
    }
    return Value(o);
}

// The constructors: each sets its properties from its arguments in the documented order, the
// defaults where an argument is missing.
void Defaults(Vm& vm, Object* self, Args& args, Kind kind,
              const std::vector<std::pair<const char*, Value>>& parameters)
{
    // Marks the object with its kind, which is what Encode checks.
    self->internals = {Value(double(kind))};
    for (size_t i = 0; i < parameters.size(); ++i) {
        // Arguments are matched to names by position. Only undefined takes the default, so a null
        // argument is stored as null, and Encode then falls back to its own default.
        const Value given = Arg(args, i);
        vm.SetProperty(self, parameters[i].first, given.IsUndefined() ? parameters[i].second : given);
    }
}

Value NewDropShadow(Vm& vm, Object* self, Args& args)
{
    if (self)
        Defaults(vm, self, args, DropShadow,
                 {{"distance", Value(4.0)}, {"angle", Value(45.0)}, {"color", Value(0.0)}, {"alpha", Value(1.0)},
                  {"blurX", Value(4.0)}, {"blurY", Value(4.0)}, {"strength", Value(1.0)}, {"quality", Value(1.0)},
                  {"inner", Value(false)}, {"knockout", Value(false)}, {"hideObject", Value(false)}});
    return Value(self);
}

Value NewBlur(Vm& vm, Object* self, Args& args)
{
    if (self)
        Defaults(vm, self, args, Blur, {{"blurX", Value(4.0)}, {"blurY", Value(4.0)}, {"quality", Value(1.0)}});
    return Value(self);
}

Value NewGlow(Vm& vm, Object* self, Args& args)
{
    if (self)
        Defaults(vm, self, args, Glow,
                 {{"color", Value(double(0xFF0000))}, {"alpha", Value(1.0)}, {"blurX", Value(6.0)}, {"blurY", Value(6.0)},
                  {"strength", Value(2.0)}, {"quality", Value(1.0)}, {"inner", Value(false)}, {"knockout", Value(false)}});
    return Value(self);
}

Value NewBevel(Vm& vm, Object* self, Args& args)
{
    if (self)
        Defaults(vm, self, args, Bevel,
                 {{"distance", Value(4.0)}, {"angle", Value(45.0)}, {"highlightColor", Value(double(0xFFFFFF))},
                  {"highlightAlpha", Value(1.0)}, {"shadowColor", Value(0.0)}, {"shadowAlpha", Value(1.0)},
                  {"blurX", Value(4.0)}, {"blurY", Value(4.0)}, {"strength", Value(1.0)}, {"quality", Value(1.0)},
                  {"type", Value(std::string("inner"))}, {"knockout", Value(false)}});
    return Value(self);
}

Value NewConvolution(Vm& vm, Object* self, Args& args)
{
    if (self)
        Defaults(vm, self, args, Convolution,
                 {{"matrixX", Value(0.0)}, {"matrixY", Value(0.0)}, {"matrix", Value(vm.NewArray())},
                  {"divisor", Value(1.0)}, {"bias", Value(0.0)}, {"preserveAlpha", Value(true)},
                  {"clamp", Value(true)}, {"color", Value(0.0)}, {"alpha", Value(0.0)}});
    return Value(self);
}

Value NewColorMatrix(Vm& vm, Object* self, Args& args)
{
    if (self) {
        // Starts from the identity matrix (1 at indices 0, 6, 12, 18).
        std::vector<Value> identity;
        for (int i = 0; i < 20; ++i)
            identity.push_back(Value(i % 6 == 0 ? 1.0 : 0.0));
        Defaults(vm, self, args, ColorMatrix, {{"matrix", Value(vm.NewArray(std::move(identity)))}});
    }
    return Value(self);
}

// clone(): the same filter as a fresh object, by way of its record.
Value Clone(Vm& vm, Object* self, Args&)
{
    // Goes through the record, so values come back clamped and quantized. Angles are rounded to
    // hundredths of a degree, and properties that are not in the record are dropped.
    Filter f;
    return Encode(vm, self, f) ? Decode(vm, f) : Value();
}

// One row per class: its global name, its record kind and its constructor. Made and InstallFilters
// both walk this table.
const std::pair<const char*, std::pair<Kind, NativeFunction>> kClasses[] = {
    {"DropShadowFilter", {DropShadow, NewDropShadow}}, {"BlurFilter", {Blur, NewBlur}},
    {"GlowFilter", {Glow, NewGlow}},                   {"BevelFilter", {Bevel, NewBevel}},
    {"ConvolutionFilter", {Convolution, NewConvolution}}, {"ColorMatrixFilter", {ColorMatrix, NewColorMatrix}},
};

// Looks up flash.filters and the class's prototype anew on each call. If either is missing, the
// object is still made, with the default prototype and the kind in internals. Null comes only for
// a kind not in the table.
Object* Made(Vm& vm, Kind kind)
{
    const Value flash = vm.GetProperty(vm.global, "flash");
    const Value filters = flash.IsObject() ? vm.GetProperty(flash.object, "filters") : Value();
    for (const auto& [name, entry] : kClasses) {
        if (entry.first != kind)
            continue;
        const Value cls = filters.IsObject() ? vm.GetProperty(filters.object, name) : Value();
        const Value proto = cls.IsObject() ? vm.GetProperty(cls.object, "prototype") : Value();
        Object* o = vm.NewObject();
        if (proto.IsObject())
            o->proto = proto.object;
        o->internals = {Value(double(kind))};
        return o;
    }
    return nullptr;
}

} // namespace

// Each class gets its own prototype, which holds clone.
void InstallFilters(Vm& vm)
{
    Object* filters = vm.NewObject();
    vm.Define(Package(vm, vm.global, "flash"), "filters", Value(filters));
    for (const auto& [name, entry] : kClasses) {
        Object* proto = vm.NewObject();
        Declare(vm, proto, {{"clone", Clone}});
        vm.Define(filters, name, Value(vm.NewNative(entry.second, proto)));
    }
}

// Records with no class here are left out, so the array may be shorter than the list.
Value FiltersToArray(Vm& vm, const std::vector<Filter>& filters)
{
    std::vector<Value> out;
    for (const Filter& f : filters) {
        Value v = Decode(vm, f);
        if (v.IsObject())
            out.push_back(std::move(v));
    }
    return Value(vm.NewArray(std::move(out)));
}

std::vector<Filter> ArrayToFilters(Vm& vm, const Value& array)
{
    std::vector<Filter> out;
    // Only a real Array is read. Anything else gives an empty filter list.
    if (!array.IsObject() || array.object->kind != Object::Kind::Array)
        return out;
    // a movie's filter list holds at most 255 records
    for (const Value& v : array.object->elements) {
        Filter f;
        // Elements that are not filters are skipped silently, and any record past the 255th is
        // dropped.
        if (out.size() < 255 && FilterOf(vm, v, f))
            out.push_back(std::move(f));
    }
    return out;
}

// Non-objects are not filters.
bool FilterOf(Vm& vm, const Value& filter, Filter& out) { return filter.IsObject() && Encode(vm, filter.object, out); }

} // namespace swf::script
