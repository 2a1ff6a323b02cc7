// The drawing methods turn script values (pixels, 0xRRGGBB colours, alphas in percent, style
// names) into shape styles and twips for the clip's DrawingTarget.
#include "engine/script/DrawingApi.h"

#include "engine/script/Frame.h"

#include <algorithm>
#include <cmath>

namespace swf::script {

// BitmapData made by scripts (BitmapDataClass.cpp).
NativeFunction BitmapDataConstructor();
void InstallBitmapData(Object* bitmapData, Vm& vm);

namespace {

// Twips stay well inside 32 bits, so differences between two points still fit an edge record.
constexpr double MaxTwips = 1 << 28;
// Gradients hold at most this many colours.
constexpr size_t MaxGradientRecords = 15;
// The gradient square's side in twips, and the "box" and createGradientBox unit: its side in pixels.
constexpr double GradientSide = 32768;
constexpr double GradientBoxPixels = GradientSide / 20;

DrawingTarget* Target(Vm& vm, Object* self)
{
    ActionTimeline* t = vm.TimelineOf(self);
    return t ? t->Drawing() : nullptr;
}

double Number(Vm& vm, const Value& v, double fallback)
{
    if (v.IsUndefined())
        return fallback;
    const double d = vm.ToNumber(v);
    return std::isfinite(d) ? d : fallback;
}

int32_t Twips(Vm& vm, const Value& v)
{
    return int32_t(std::lround(std::clamp(Number(vm, v, 0) * 20, -MaxTwips, MaxTwips)));
}

// 0xRRGGBB and an alpha in percent (100 when not given).
Rgba Color(Vm& vm, const Value& rgb, const Value& alpha)
{
    const uint32_t c = uint32_t(ToInt32(Number(vm, rgb, 0)));
    const double a = std::clamp(Number(vm, alpha, 100), 0.0, 100.0);
    return Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(std::lround(a * 255 / 100))};
}

std::string Lower(Vm& vm, const Value& v)
{
    std::string s = v.IsUndefined() ? std::string() : vm.ToString(v);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

Value MoveTo(Vm& vm, Object* self, Args& args)
{
    if (DrawingTarget* d = Target(vm, self); d && args.size() >= 2)
        d->MoveTo(Twips(vm, args[0]), Twips(vm, args[1]));
    return Value();
}

Value LineTo(Vm& vm, Object* self, Args& args)
{
    if (DrawingTarget* d = Target(vm, self); d && args.size() >= 2)
        d->LineTo(Twips(vm, args[0]), Twips(vm, args[1]));
    return Value();
}

Value CurveTo(Vm& vm, Object* self, Args& args)
{
    if (DrawingTarget* d = Target(vm, self); d && args.size() >= 4)
        d->CurveTo(Twips(vm, args[0]), Twips(vm, args[1]), Twips(vm, args[2]), Twips(vm, args[3]));
    return Value();
}

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, capsStyle, jointStyle, miterLimit);
// no thickness: no line from here on.
Value SetLineStyle(Vm& vm, Object* self, Args& args)
{
    DrawingTarget* d = Target(vm, self);
    if (!d)
        return Value();
    const double thickness = args.empty() ? NAN : vm.ToNumber(args[0]);
    if (std::isnan(thickness)) {
        d->SetLine(nullptr);
        return Value();
    }
    LineStyle line;
    line.width = uint16_t(std::lround(std::clamp(thickness, 0.0, 255.0) * 20));
    line.color = Color(vm, Arg(args, 1), Arg(args, 2));
    line.pixelHinting = vm.ToBoolean(Arg(args, 3));
    const std::string scale = Lower(vm, Arg(args, 4));
    line.noHScale = scale == "none" || scale == "horizontal";
    line.noVScale = scale == "none" || scale == "vertical";
    const std::string caps = Lower(vm, Arg(args, 5));
    line.startCap = line.endCap = caps == "none" ? LineStyle::Cap::None
                                  : caps == "square" ? LineStyle::Cap::Square
                                                     : LineStyle::Cap::Round;
    const std::string join = Lower(vm, Arg(args, 6));
    line.join = join == "miter" ? LineStyle::Join::Miter : join == "bevel" ? LineStyle::Join::Bevel : LineStyle::Join::Round;
    line.miterLimit = std::clamp(Number(vm, Arg(args, 7), 3), 1.0, 255.0);
    d->SetLine(&line);
    return Value();
}

Value BeginFill(Vm& vm, Object* self, Args& args)
{
    DrawingTarget* d = Target(vm, self);
    if (!d)
        return Value();
    if (args.empty() || args[0].IsUndefined()) {
        d->BeginFill(nullptr);
        return Value();
    }
    FillStyle fill;
    fill.color = Color(vm, args[0], Arg(args, 1));
    d->BeginFill(&fill);
    return Value();
}

bool Has(Vm& vm, Object* o, const char* name) { return vm.HasProperty(o, name); }
double Field(Vm& vm, Object* o, const char* name, double fallback) { return Number(vm, vm.GetProperty(o, name), fallback); }

// A placement matrix for fills in shape twips. Scripts give {a, b, c, d, tx, ty} (flash.geom.Matrix:
// the gradient square's side is 1638.4 pixels, a bitmap's texel one pixel), {matrixType: "box",
// x, y, w, h, r}, or the older {a, b, d, e, g, h} whose gradient square is one pixel wide.
Matrix FillMatrix(Vm& vm, const Value& v, bool gradient)
{
    Matrix m;
    const double unit = gradient ? 1.0 : 20.0; // a matrix term per pixel, in the record's terms
    if (!v.IsObject()) {
        m.a = m.d = unit;
        return m;
    }
    Object* o = v.object;
    // 16.16 fixed point, as a shape record holds it
    const auto clampScale = [](double s) { return std::round(std::clamp(s, -32768.0, 32767.0) * 65536) / 65536; };
    const auto clampTwips = [](double t) { return int32_t(std::lround(std::clamp(t * 20, -MaxTwips, MaxTwips))); };
    if (Lower(vm, vm.GetProperty(o, "matrixType")) == "box") {
        const double x = Field(vm, o, "x", 0), y = Field(vm, o, "y", 0), w = Field(vm, o, "w", 0),
                     h = Field(vm, o, "h", 0), r = Field(vm, o, "r", 0);
        const double sx = gradient ? w / GradientBoxPixels : unit, sy = gradient ? h / GradientBoxPixels : unit;
        m.a = clampScale(std::cos(r) * sx);
        m.b = clampScale(std::sin(r) * sy);
        m.c = clampScale(-std::sin(r) * sx);
        m.d = clampScale(std::cos(r) * sy);
        m.tx = clampTwips(gradient ? x + w / 2 : x);
        m.ty = clampTwips(gradient ? y + h / 2 : y);
        return m;
    }
    if (!Has(vm, o, "tx") && (Has(vm, o, "g") || Has(vm, o, "e"))) {
        const double k = gradient ? 20 / GradientSide : 20;
        m.a = clampScale(Field(vm, o, "a", 1) * k);
        m.b = clampScale(Field(vm, o, "b", 0) * k);
        m.c = clampScale(Field(vm, o, "d", 0) * k);
        m.d = clampScale(Field(vm, o, "e", 1) * k);
        m.tx = clampTwips(Field(vm, o, "g", 0));
        m.ty = clampTwips(Field(vm, o, "h", 0));
        return m;
    }
    m.a = clampScale(Field(vm, o, "a", 1) * unit);
    m.b = clampScale(Field(vm, o, "b", 0) * unit);
    m.c = clampScale(Field(vm, o, "c", 0) * unit);
    m.d = clampScale(Field(vm, o, "d", 1) * unit);
    m.tx = clampTwips(Field(vm, o, "tx", 0));
    m.ty = clampTwips(Field(vm, o, "ty", 0));
    return m;
}

std::vector<Value> Elements(Vm& vm, const Value& v)
{
    std::vector<Value> out;
    if (!v.IsObject())
        return out;
    const double n = Number(vm, vm.GetProperty(v.object, "length"), 0);
    const size_t count = size_t(std::clamp(n, 0.0, double(MaxGradientRecords)));
    for (size_t i = 0; i < count; ++i)
        out.push_back(vm.GetProperty(v.object, std::to_string(i)));
    return out;
}

// beginGradientFill(type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod,
// focalPointRatio). A call it cannot make sense of starts no fill.
Value BeginGradientFill(Vm& vm, Object* self, Args& args)
{
    DrawingTarget* d = Target(vm, self);
    if (!d)
        return Value();
    const std::string type = Lower(vm, Arg(args, 0));
    const std::vector<Value> colors = Elements(vm, Arg(args, 1)), alphas = Elements(vm, Arg(args, 2)),
                             ratios = Elements(vm, Arg(args, 3));
    const size_t count = std::min({colors.size(), alphas.size(), ratios.size()});
    if ((type != "linear" && type != "radial") || count == 0) {
        d->BeginFill(nullptr);
        return Value();
    }
    FillStyle fill;
    fill.type = type == "linear" ? FillStyle::LinearGradient : FillStyle::RadialGradient;
    for (size_t i = 0; i < count; ++i) {
        GradientRecord r;
        r.color = Color(vm, colors[i], alphas[i]);
        r.ratio = uint8_t(std::lround(std::clamp(Number(vm, ratios[i], 0), 0.0, 255.0)));
        fill.gradient.records.push_back(r);
    }
    fill.matrix = FillMatrix(vm, Arg(args, 4), true);
    const std::string spread = Lower(vm, Arg(args, 5));
    fill.gradient.spread = spread == "reflect" ? Gradient::Spread::Reflect
                           : spread == "repeat" ? Gradient::Spread::Repeat
                                                : Gradient::Spread::Pad;
    if (Lower(vm, Arg(args, 6)) == "linearrgb")
        fill.gradient.interpolation = Gradient::Interpolation::Linear;
    const double focal = std::clamp(Number(vm, Arg(args, 7), 0), -1.0, 1.0);
    if (fill.type == FillStyle::RadialGradient && focal != 0) {
        fill.type = FillStyle::FocalGradient;
        fill.gradient.focalPoint = std::trunc(focal * 256) / 256; // 8.8 fixed point, as a shape record holds it
    }
    d->BeginFill(&fill);
    return Value();
}

// The character id a bitmap object stands for: BitmapData.loadBitmap's objects keep it inside.
uint16_t BitmapIdOf(const Value& v)
{
    if (!v.IsObject() || v.object->internals.size() < 2 || !v.object->internals[0].IsString() ||
        v.object->internals[0].string != "bitmap")
        return 0;
    const double id = v.object->internals[1].IsNumber() ? v.object->internals[1].number : 0;
    return id >= 1 && id <= 65535 ? uint16_t(id) : 0;
}

// beginBitmapFill(bitmap, matrix, repeat, smoothing): bitmaps the movie exports, by
// BitmapData.loadBitmap; repeat and smoothing default to true.
Value BeginBitmapFill(Vm& vm, Object* self, Args& args)
{
    DrawingTarget* d = Target(vm, self);
    if (!d)
        return Value();
    const uint16_t id = BitmapIdOf(Arg(args, 0));
    if (!id) {
        d->BeginFill(nullptr);
        return Value();
    }
    FillStyle fill;
    const bool repeat = args.size() < 3 || vm.ToBoolean(args[2]);
    const bool smooth = args.size() >= 4 && vm.ToBoolean(args[3]);
    fill.type = repeat ? (smooth ? FillStyle::RepeatingBitmap : FillStyle::NonSmoothedRepeatingBitmap)
                       : (smooth ? FillStyle::ClippedBitmap : FillStyle::NonSmoothedClippedBitmap);
    fill.bitmapId = id;
    fill.matrix = FillMatrix(vm, Arg(args, 1), false);
    d->BeginFill(&fill);
    return Value();
}

Value EndFill(Vm& vm, Object* self, Args&)
{
    if (DrawingTarget* d = Target(vm, self))
        d->EndFill();
    return Value();
}

Value Clear(Vm& vm, Object* self, Args&)
{
    if (DrawingTarget* d = Target(vm, self))
        d->Clear();
    return Value();
}

} // namespace

void InstallDrawingApi(Vm& vm)
{
    Declare(vm, vm.clipProto, {
        {"moveTo", MoveTo},
        {"lineTo", LineTo},
        {"curveTo", CurveTo},
        {"lineStyle", SetLineStyle},
        {"beginFill", BeginFill},
        {"beginGradientFill", BeginGradientFill},
        {"beginBitmapFill", BeginBitmapFill},
        {"endFill", EndFill},
        {"clear", Clear},
    });
    Object* flash = Package(vm, vm.global, "flash");
    Object* display = Package(vm, flash, "display");
    if (!vm.GetProperty(display, "BitmapData").IsObject()) {
        Object* bitmapData = vm.NewNative(BitmapDataConstructor(), vm.NewObject());
        InstallBitmapData(bitmapData, vm);
        vm.Define(display, "BitmapData", Value(bitmapData));
    }
}

} // namespace swf::script
