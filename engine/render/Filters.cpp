// The filters of a layer: shadows, glows, bevels, blurs, convolution and colour matrix, each over
// the layer's premultiplied picture, which already holds the room the filter reaches into.
#include "engine/render/Effects.h"
#include "engine/render/Helpers.h"
#include "engine/render/BlurPlane.h"
#include "engine/render/CastRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace swf {

namespace {

// Filter records are little-endian like the rest of the file.
class Bytes {
public:
    Bytes(const std::vector<uint8_t>& data) : FData(data) {}
    bool Has(size_t n) const { return FPos + n <= FData.size(); }
    uint8_t U8() { return Has(1) ? FData[FPos++] : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(U8()) << (8 * i);
        return v;
    }
    double Fixed16() { return int32_t(U32()) / 65536.0; }
    double Fixed8()
    {
        const uint16_t lo = U8(), hi = U8();
        return int16_t(uint16_t(lo | (hi << 8))) / 256.0;
    }
    float Float()
    {
        const uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    Rgba Color()
    {
        Rgba c;
        c.r = U8();
        c.g = U8();
        c.b = U8();
        c.a = U8();
        return c;
    }

private:
    const std::vector<uint8_t>& FData;
    size_t FPos = 0;
};

// Blur sizes past MaxBlur are cut, and passes past so many, and larger convolutions are left out:
// a hostile movie must not ask for work without end. Authoring tools stay within these.
constexpr int MaxPasses = 15;
constexpr int MaxConvolutionSide = 15;

// How far a blur of a given size reaches past a pixel: half the box, its end cells included.
int BoxReach(double size) { return size > 1 ? int(std::ceil((size - 1) / 2)) : 0; }

uint32_t* Line(QImage& img, int y) { return reinterpret_cast<uint32_t*>(img.scanLine(y)); }

Plane AlphaOf(const QImage& img)
{
    const int w = img.width(), h = img.height();
    Plane a(w, h);
    SplitWork(h, int64_t(w) * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
            uint8_t* out = a.Row(y);
            for (int x = 0; x < w; ++x)
                out[x] = uint8_t(row[x] >> 24);
        }
    });
    return a;
}

struct Px {
    float a, r, g, b;
};
inline Px PremulOf(Rgba c, float alpha)
{
    const float a = std::clamp(alpha * c.a / 255.0f, 0.0f, 1.0f);
    return {a, c.r / 255.0f * a, c.g / 255.0f * a, c.b / 255.0f * a};
}

// 256 premultiplied colours from a gradient's stops.
std::array<Px, 256> Ramp(const std::vector<Rgba>& colors, const std::vector<uint8_t>& ratios)
{
    std::array<Px, 256> ramp{};
    if (colors.empty())
        return ramp;
    for (int i = 0; i < 256; ++i) {
        size_t k = 0;
        while (k < colors.size() && ratios[k] < i)
            ++k;
        Rgba c;
        if (k == 0)
            c = colors.front();
        else if (k == colors.size())
            c = colors.back();
        else {
            const double span = double(ratios[k]) - ratios[k - 1];
            const double t = span <= 0 ? 1 : (i - ratios[k - 1]) / span;
            auto mix = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * t)); };
            const Rgba a = colors[k - 1], b = colors[k];
            c = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
        }
        ramp[size_t(i)] = PremulOf(c, 1.0f);
    }
    return ramp;
}

// A blur's box width in device pixels. A blur of 1 leaves a pixel as it is at every scale: what
// lies past that one pixel is what grows with the stage.
double DeviceBlur(double blur, double scale) { return blur <= 1 ? blur : (blur - 1) * scale + 1; }

// The offset of a shadow or bevel, in whole device pixels.
QPoint Offset(const FilterParams& f, double scale)
{
    const double d = std::clamp(f.distance, -MaxBlur, MaxBlur) * scale;
    return QPoint(int(std::lround(std::cos(f.angle) * d)), int(std::lround(std::sin(f.angle) * d)));
}

// The rows of a picture, taken once before threads write into them.
struct Rows {
    uchar* bits;
    qsizetype stride;
    explicit Rows(QImage& img) : bits(img.bits()), stride(img.bytesPerLine()) {}
    uint32_t* operator[](int y) const { return reinterpret_cast<uint32_t*>(bits + stride * y); }
};

// A blurred level times the filter's strength, 0..1, for each level.
std::array<float, 256> Strengths(double strength)
{
    std::array<float, 256> out{};
    const float k = float(std::clamp(strength, 0.0, 255.0));
    for (int i = 0; i < 256; ++i)
        out[size_t(i)] = std::min(1.0f, i / 255.0f * k);
    return out;
}

// Drop shadow and glow (a shadow without distance), plain or from a gradient.
void Shadow(QImage& img, const FilterParams& f, double scale)
{
    Plane blurred = AlphaOf(img);
    // an inner shadow is what the outside casts, so the outside counts as solid
    if (f.inner)
        for (uint8_t& v : blurred.v)
            v = uint8_t(255 - v);
    BlurPlane(blurred, DeviceBlur(f.blurX, scale), DeviceBlur(f.blurY, scale), f.passes);
    const QPoint off = f.kind == FilterParams::Kind::DropShadow ? Offset(f, scale) : QPoint();
    const bool gradient = f.kind == FilterParams::Kind::GradientGlow;
    const std::array<Px, 256> ramp = gradient ? Ramp(f.colors, f.ratios) : std::array<Px, 256>{};
    // the shadow's colour for each blurred level
    const std::array<float, 256> level = Strengths(f.strength);
    std::array<Px, 256> colours;
    for (size_t k = 0; k < 256; ++k)
        colours[k] = gradient ? ramp[size_t(int(level[k] * 255 + 0.5f))] : PremulOf(f.color, level[k]);
    // Where the object leaves the picture clear, the outcome depends on the cast level alone: the
    // shadow itself outside, nothing inside (most of a grown picture is such pixels).
    CastLook look{};
    look.how = f.inner ? (f.knockout || f.hideObject ? Cast::Inside : Cast::OnObject)
               : f.knockout ? Cast::Outside
               : f.hideObject ? Cast::Alone
                              : Cast::Behind;
    const bool plain = !f.knockout && !f.hideObject;
    // an opaque object hides a plain shadow behind it; a plain inner one falls on the object only
    look.keepAlpha = plain ? (f.inner ? 0 : 255) : -1;
    for (size_t k = 0; k < 256; ++k) {
        const Px& c = colours[k];
        look.a[k] = c.a;
        look.r[k] = c.r;
        look.g[k] = c.g;
        look.b[k] = c.b;
        look.none[k] = plain && level[k] <= 0 ? -1 : 0;
        look.onClear[k] = !f.inner && !look.none[k] ? int32_t(PackUnits(c.a, c.r, c.g, c.b)) : 0;
    }
    const int beyond = f.inner ? 255 : 0; // what is cast from past the picture's edge
    const int w = img.width(), h = img.height();
    const Rows rows(img);
    SplitWork(h, int64_t(w) * h, [&](int y0, int y1) {
        std::vector<uint16_t> cast(static_cast<size_t>(w));
        for (int y = y0; y < y1; ++y) {
            // the level cast onto each pixel of the row
            const int sy = y - off.y();
            std::fill(cast.begin(), cast.end(), uint16_t(beyond));
            if (sy >= 0 && sy < h) {
                const uint8_t* from = blurred.Row(sy);
                for (int x = std::clamp(off.x(), 0, w), end = std::clamp(w + off.x(), 0, w); x < end; ++x)
                    cast[size_t(x)] = from[x - off.x()];
            }
            CastRow(rows[y], cast.data(), look, w);
        }
    });
}

// Bevel: light on the side the angle comes from, shadow on the side it goes to.
void Bevel(QImage& img, const FilterParams& f, double scale)
{
    Plane blurred = AlphaOf(img);
    BlurPlane(blurred, DeviceBlur(f.blurX, scale), DeviceBlur(f.blurY, scale), f.passes);
    const QPoint off = Offset(f, scale);
    const bool gradient = f.kind == FilterParams::Kind::GradientBevel;
    const std::array<Px, 256> ramp = gradient ? Ramp(f.colors, f.ratios) : std::array<Px, 256>{};
    // the light or shadow for each difference of the two blurred sides, -255..255
    const float strength = float(std::clamp(f.strength, 0.0, 255.0)) / 255.0f;
    std::array<Px, 511> colours;
    for (int lit = -255; lit <= 255; ++lit) {
        const float v = std::clamp(float(lit) * strength, -1.0f, 1.0f);
        colours[size_t(lit + 255)] = gradient ? ramp[size_t(std::clamp(int(128.0f + v * 127.5f), 0, 255))]
                                     : v > 0  ? PremulOf(f.color, v)
                                              : PremulOf(f.highlight, -v);
    }
    CastLook look{};
    look.how = f.onTop ? (f.knockout ? Cast::Alone : Cast::Over)
               : f.inner ? (f.knockout ? Cast::Inside : Cast::OnObject)
               : f.knockout ? Cast::Outside
                            : Cast::Behind;
    for (size_t i = 0; i < colours.size(); ++i) {
        const Px& c = colours[i];
        look.a[i] = c.a;
        look.r[i] = c.r;
        look.g[i] = c.g;
        look.b[i] = c.b;
        // no light and no shadow: the pixel stays
        look.none[i] = i == 255 && !gradient && !f.knockout ? -1 : 0;
        // where the object leaves the picture clear: the light or shadow itself, or nothing inside
        look.onClear[i] = (f.onTop || !f.inner) && !look.none[i] ? int32_t(PackUnits(c.a, c.r, c.g, c.b)) : 0;
    }
    const int w = img.width(), h = img.height();
    const Rows rows(img);
    SplitWork(h, int64_t(w) * h, [&](int y0, int y1) {
        std::vector<uint16_t> lits(static_cast<size_t>(w));
        for (int y = y0; y < y1; ++y) {
            // the light side's level less the shadow side's, for the whole row, from 255 up;
            // past the plane is 0
            const int lightY = y - off.y(), shadeY = y + off.y();
            const uint8_t* light = lightY >= 0 && lightY < h ? blurred.Row(lightY) : nullptr;
            const uint8_t* shade = shadeY >= 0 && shadeY < h ? blurred.Row(shadeY) : nullptr;
            std::fill(lits.begin(), lits.end(), uint16_t(255));
            const auto within = [w](int shift) { return std::pair{std::clamp(shift, 0, w), std::clamp(w + shift, 0, w)}; };
            if (light) {
                const auto [from, to] = within(off.x()); // x - off.x() inside the plane
                for (int x = from; x < to; ++x)
                    lits[size_t(x)] = uint16_t(255 + light[x - off.x()]);
            }
            if (shade) {
                const auto [from, to] = within(-off.x());
                for (int x = from; x < to; ++x)
                    lits[size_t(x)] = uint16_t(lits[size_t(x)] - shade[x + off.x()]);
            }
            CastRow(rows[y], lits.data(), look, w);
        }
    });
}

void BlurFilter(QImage& img, const FilterParams& f, double scale)
{
    BoxBlur(img, DeviceBlur(f.blurX, scale), DeviceBlur(f.blurY, scale), f.passes);
}

// Convolution and colour matrix work on straight (not premultiplied) colours.
struct Straight {
    float r, g, b, a; // 0..255
};
Straight StraightOf(uint32_t p)
{
    const float a = float(p >> 24);
    if (a == 0)
        return {0, 0, 0, 0};
    const float k = 255.0f / a;
    return {float((p >> 16) & 0xFF) * k, float((p >> 8) & 0xFF) * k, float(p & 0xFF) * k, a};
}
uint32_t PremultipliedOf(float r, float g, float b, float a)
{
    const float A = std::clamp(a, 0.0f, 255.0f) / 255.0f;
    return PackUnits(A, std::clamp(r, 0.0f, 255.0f) / 255.0f * A, std::clamp(g, 0.0f, 255.0f) / 255.0f * A,
                std::clamp(b, 0.0f, 255.0f) / 255.0f * A);
}

void Convolution(QImage& img, const FilterParams& f)
{
    if (f.matrixX <= 0 || f.matrixY <= 0 || f.matrix.size() < size_t(f.matrixX) * f.matrixY)
        return;
    const int w = img.width(), h = img.height();
    std::vector<Straight> src(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = Line(img, y);
        for (int x = 0; x < w; ++x)
            src[size_t(y) * w + x] = StraightOf(row[x]);
    }
    const Straight outside{float(f.color.r), float(f.color.g), float(f.color.b), float(f.color.a)};
    const float divisor = f.divisor == 0 ? 1.0f : f.divisor;
    const int cx = f.matrixX / 2, cy = f.matrixY / 2;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = Line(img, y);
        for (int x = 0; x < w; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < f.matrixY; ++j)
                for (int i = 0; i < f.matrixX; ++i) {
                    const float m = f.matrix[size_t(j) * f.matrixX + i];
                    if (m == 0)
                        continue;
                    int sx = x + i - cx, sy = y + j - cy;
                    Straight s;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                        if (!f.clamp) {
                            s = outside;
                        } else {
                            sx = std::clamp(sx, 0, w - 1);
                            sy = std::clamp(sy, 0, h - 1);
                            s = src[size_t(sy) * w + sx];
                        }
                    } else {
                        s = src[size_t(sy) * w + sx];
                    }
                    r += m * s.r;
                    g += m * s.g;
                    b += m * s.b;
                    a += m * s.a;
                }
            const Straight& self = src[size_t(y) * w + x];
            row[x] = PremultipliedOf(r / divisor + f.bias, g / divisor + f.bias, b / divisor + f.bias,
                                     f.preserveAlpha ? self.a : a / divisor + f.bias);
        }
    }
}

void ColorMatrix(QImage& img, const FilterParams& f)
{
    if (f.matrix.size() < 20)
        return;
    const float* m = f.matrix.data();
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = Line(img, y);
        for (int x = 0; x < w; ++x) {
            const Straight s = StraightOf(row[x]);
            float out[4];
            for (int k = 0; k < 4; ++k)
                out[k] = m[k * 5] * s.r + m[k * 5 + 1] * s.g + m[k * 5 + 2] * s.b + m[k * 5 + 3] * s.a + m[k * 5 + 4];
            row[x] = PremultipliedOf(out[0], out[1], out[2], out[3]);
        }
    }
}
} // namespace

bool DecodeFilter(const Filter& filter, FilterParams& f)
{
    Bytes r(filter.data);
    f = FilterParams{};
    f.kind = FilterParams::Kind(std::min<uint8_t>(filter.id, 7));
    auto flags = [&](int passBits) {
        const uint8_t b = r.U8();
        f.inner = b & 0x80;
        f.knockout = b & 0x40;
        f.hideObject = !(b & 0x20);
        if (passBits == 4)
            f.onTop = b & 0x10;
        f.passes = std::clamp(b & ((1 << passBits) - 1), 1, MaxPasses);
    };
    switch (filter.id) {
    case 0: // drop shadow
        if (!r.Has(23))
            return false;
        f.color = r.Color();
        f.blurX = r.Fixed16();
        f.blurY = r.Fixed16();
        f.angle = r.Fixed16();
        f.distance = r.Fixed16();
        f.strength = r.Fixed8();
        flags(5);
        return true;
    case 1: // blur
        if (!r.Has(9))
            return false;
        f.blurX = r.Fixed16();
        f.blurY = r.Fixed16();
        f.passes = std::clamp(r.U8() >> 3, 1, MaxPasses);
        return true;
    case 2: // glow
        if (!r.Has(15))
            return false;
        f.color = r.Color();
        f.blurX = r.Fixed16();
        f.blurY = r.Fixed16();
        f.strength = r.Fixed8();
        flags(5);
        return true;
    case 3: // bevel
        if (!r.Has(27))
            return false;
        // the light's colour comes first in the record, then the shadow's
        f.highlight = r.Color();
        f.color = r.Color();
        f.blurX = r.Fixed16();
        f.blurY = r.Fixed16();
        f.angle = r.Fixed16();
        f.distance = r.Fixed16();
        f.strength = r.Fixed8();
        flags(4);
        return true;
    case 4:
    case 7: { // gradient glow, gradient bevel
        const size_t n = r.U8();
        if (!r.Has(n * 5 + 19))
            return false;
        for (size_t i = 0; i < n; ++i)
            f.colors.push_back(r.Color());
        for (size_t i = 0; i < n; ++i)
            f.ratios.push_back(r.U8());
        f.blurX = r.Fixed16();
        f.blurY = r.Fixed16();
        f.angle = r.Fixed16();
        f.distance = r.Fixed16();
        f.strength = r.Fixed8();
        flags(4);
        return true;
    }
    case 5: { // convolution
        f.matrixX = r.U8();
        f.matrixY = r.U8();
        const size_t cells = size_t(f.matrixX) * f.matrixY;
        if (!r.Has(8 + cells * 4 + 5) || f.matrixX > MaxConvolutionSide || f.matrixY > MaxConvolutionSide)
            return false;
        f.divisor = r.Float();
        f.bias = r.Float();
        for (size_t i = 0; i < cells; ++i)
            f.matrix.push_back(r.Float());
        f.color = r.Color();
        const uint8_t b = r.U8();
        f.clamp = b & 0x02;
        f.preserveAlpha = b & 0x01;
        return true;
    }
    case 6: // colour matrix
        if (!r.Has(80))
            return false;
        for (int i = 0; i < 20; ++i)
            f.matrix.push_back(r.Float());
        return true;
    default:
        return false;
    }
}

QMargins FilterMargins(const std::vector<FilterParams>& filters, double scale)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    for (size_t i = 0; i < filters.size(); ++i) {
        const FilterParams& f = filters[i];
        using K = FilterParams::Kind;
        if (i > 0 && filters[i - 1].kind == K::Blur)
            ++top; // the row a blur handing on lifts its picture by
        if (f.kind == K::ColorMatrix || f.kind == K::Convolution)
            continue;
        const int rx = BoxReach(std::min(DeviceBlur(f.blurX, scale), MaxBlur)) * f.passes;
        const int ry = BoxReach(std::min(DeviceBlur(f.blurY, scale), MaxBlur)) * f.passes;
        QPoint off;
        if (f.kind == K::DropShadow || f.kind == K::Bevel || f.kind == K::GradientBevel)
            off = Offset(f, scale);
        // an inner shadow or glow stays inside the object, but is cast by the outside around it,
        // which must be in the picture to be blurred in: an inner shadow from the side its
        // offset points away from
        if (f.inner)
            off = -off;
        const int ox = std::abs(off.x()), oy = std::abs(off.y());
        const bool both = f.kind == K::Bevel || f.kind == K::GradientBevel; // light one side, shadow the other
        left += rx + (both || off.x() < 0 ? ox : 0);
        right += rx + (both || off.x() > 0 ? ox : 0);
        top += ry + (both || off.y() < 0 ? oy : 0);
        bottom += ry + (both || off.y() > 0 ? oy : 0);
    }
    return QMargins(left, top, right, bottom);
}

void BoxBlur(QImage& image, double sizeX, double sizeY, int passes)
{
    if ((sizeX <= 1 && sizeY <= 1) || passes <= 0)
        return;
    const int w = image.width(), h = image.height();
    std::array<Plane, 4> planes{Plane(w, h), Plane(w, h), Plane(w, h), Plane(w, h)};
    const Rows rows(image);
    const int64_t pixels = int64_t(w) * h;
    SplitWork(h, pixels, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = rows[y];
            for (size_t c = 0; c < 4; ++c) {
                uint8_t* out = planes[c].Row(y);
                const int shift = 24 - 8 * int(c);
                for (int x = 0; x < w; ++x)
                    out[x] = uint8_t(row[x] >> shift);
            }
        }
    });
    for (Plane& p : planes)
        BlurPlane(p, sizeX, sizeY, passes);
    SplitWork(h, pixels, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = rows[y];
            const uint8_t *a = planes[0].Row(y), *r = planes[1].Row(y), *g = planes[2].Row(y), *b = planes[3].Row(y);
            for (int x = 0; x < w; ++x) {
                const uint32_t A = a[x];
                row[x] = (A << 24) | (std::min<uint32_t>(r[x], A) << 16) | (std::min<uint32_t>(g[x], A) << 8) |
                         std::min<uint32_t>(b[x], A);
            }
        }
    });
}

// Moves a picture up by one row, the bottom row left empty.
void LiftRow(QImage& img)
{
    if (img.height() < 2)
        return;
    const qsizetype stride = img.bytesPerLine();
    uchar* bits = img.bits();
    std::memmove(bits, bits + stride, size_t(stride * (img.height() - 1)));
    std::memset(bits + stride * (img.height() - 1), 0, size_t(stride));
}

void ApplyFilters(QImage& layer, const std::vector<FilterParams>& filters, double scale)
{
    for (size_t i = 0; i < filters.size(); ++i) {
        const FilterParams& f = filters[i];
        // A blur that hands its picture on to a further filter passes it one row higher: a player's
        // chain of a blur and a glow sits a row above where the blur alone puts its picture.
        if (i > 0 && filters[i - 1].kind == FilterParams::Kind::Blur)
            LiftRow(layer);
        switch (f.kind) {
        case FilterParams::Kind::DropShadow:
        case FilterParams::Kind::Glow:
        case FilterParams::Kind::GradientGlow:
            Shadow(layer, f, scale);
            break;
        case FilterParams::Kind::Blur:
            BlurFilter(layer, f, scale);
            break;
        case FilterParams::Kind::Bevel:
        case FilterParams::Kind::GradientBevel:
            Bevel(layer, f, scale);
            break;
        case FilterParams::Kind::Convolution:
            Convolution(layer, f);
            break;
        case FilterParams::Kind::ColorMatrix:
            ColorMatrix(layer, f);
            break;
        }
    }
}
} // namespace swf
