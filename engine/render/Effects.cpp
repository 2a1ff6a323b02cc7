#include "engine/render/Effects.h"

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

// Blur sizes past this are cut, and passes past so many, and larger convolutions are left out: a
// hostile movie must not ask for work without end. Authoring tools stay within these.
constexpr double MaxBlur = 255;
constexpr int MaxPasses = 15;
constexpr int MaxConvolutionSide = 15;

// A blur of a given size is a box of whole pixels, the odd width nearest below it: a box centred
// on each pixel, as far on either side.
int BoxRadius(double size) { return size > 1 ? int(std::floor((size - 1) / 2)) : 0; }
int BoxReach(double size) { return size > 1 ? int(std::ceil((size - 1) / 2)) : 0; }

// A picture as four planes of premultiplied channels, 0..1, or one plane of alpha.
struct Plane {
    int w = 0, h = 0;
    std::vector<float> v;
    Plane(int width, int height) : w(width), h(height), v(size_t(width) * height, 0.0f) {}
    float& at(int x, int y) { return v[size_t(y) * w + x]; }
    float at(int x, int y) const { return v[size_t(y) * w + x]; }
    float get(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : v[size_t(y) * w + x]; }
};

// One box pass: a box of the given width centred on each cell, its two end cells counted in part
// so that any width blurs symmetrically. Cells outside the plane count as 0. Across runs along
// each row; down runs a sum per column moving down the rows, so both read memory in order.
// A pass keeps whole 8-bit levels, cut down, as a player's integer passes do: the faint ends of
// a blur fade a level sooner than exact sums would.
inline float Level(double v) { return float(std::floor(v * 255 + 1e-6) / 255); }

void BoxAcross(Plane& p, double size, std::vector<double>& padded)
{
    const int r = int(std::floor((size - 1) / 2));
    const double f = (size - 1) / 2 - r, scale = 1 / size;
    const int pad = r + 2;
    padded.assign(size_t(p.w) + 2 * pad, 0.0);
    for (int y = 0; y < p.h; ++y) {
        float* row = p.v.data() + size_t(y) * p.w;
        std::copy(row, row + p.w, padded.begin() + pad);
        const double* c = padded.data() + pad;
        double sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += c[i];
        for (int x = 0; x < p.w; ++x) {
            row[x] = Level((sum + f * (c[x - r - 1] + c[x + r + 1])) * scale);
            sum += c[x + r + 1] - c[x - r];
        }
    }
}

void BoxDown(Plane& p, double size, std::vector<double>& sums, Plane& out)
{
    const int r = int(std::floor((size - 1) / 2));
    const double f = (size - 1) / 2 - r, scale = 1 / size;
    const int w = p.w, h = p.h;
    auto row = [&](int y) -> const float* { return y < 0 || y >= h ? nullptr : p.v.data() + size_t(y) * w; };
    sums.assign(size_t(w), 0.0);
    for (int y = -r; y <= r; ++y)
        if (const float* a = row(y))
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += a[x];
    for (int y = 0; y < h; ++y) {
        float* o = out.v.data() + size_t(y) * w;
        const float* above = row(y - r - 1);
        const float* below = row(y + r + 1);
        for (int x = 0; x < w; ++x) {
            const double ends = (above ? above[x] : 0.0) + (below ? below[x] : 0.0);
            o[x] = Level((sums[size_t(x)] + f * ends) * scale);
        }
        const float* leaving = row(y - r);
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += (below ? below[x] : 0.0) - (leaving ? leaving[x] : 0.0);
    }
    std::swap(p.v, out.v);
}

void BlurPlane(Plane& p, double sizeX, double sizeY, int passes)
{
    sizeX = std::min(sizeX, MaxBlur);
    sizeY = std::min(sizeY, MaxBlur);
    std::vector<double> scratch;
    Plane out(sizeY > 1 ? p.w : 0, sizeY > 1 ? p.h : 0);
    for (int pass = 0; pass < passes; ++pass) {
        if (sizeX > 1)
            BoxAcross(p, sizeX, scratch);
        if (sizeY > 1)
            BoxDown(p, sizeY, scratch, out);
    }
}

uint32_t* Line(QImage& img, int y) { return reinterpret_cast<uint32_t*>(img.scanLine(y)); }

Plane AlphaOf(const QImage& img)
{
    Plane a(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            a.at(x, y) = float(row[x] >> 24) / 255.0f;
    }
    return a;
}

inline uint32_t Pack(float a, float r, float g, float b)
{
    auto q = [](float v) { return uint32_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
    uint32_t A = q(a), R = std::min(q(r), A), G = std::min(q(g), A), B = std::min(q(b), A);
    return (A << 24) | (R << 16) | (G << 8) | B;
}

struct Px {
    float a, r, g, b;
};
inline Px Unpack(uint32_t p)
{
    return {float(p >> 24) / 255.0f, float((p >> 16) & 0xFF) / 255.0f, float((p >> 8) & 0xFF) / 255.0f,
            float(p & 0xFF) / 255.0f};
}
inline Px Scaled(Px p, float k) { return {p.a * k, p.r * k, p.g * k, p.b * k}; }
inline Px OverPx(Px s, Px d) { return {s.a + d.a * (1 - s.a), s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a)}; }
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

// Drop shadow and glow (a shadow without distance), plain or from a gradient.
void Shadow(QImage& img, const FilterParams& f, double scale)
{
    Plane alpha = AlphaOf(img);
    Plane blurred = alpha;
    if (f.inner)
        for (float& v : blurred.v)
            v = 1 - v;
    // an inner shadow is what the outside casts, so the outside counts as solid
    BlurPlane(blurred, DeviceBlur(f.blurX, scale), DeviceBlur(f.blurY, scale), f.passes);
    const QPoint off = f.kind == FilterParams::Kind::DropShadow ? Offset(f, scale) : QPoint();
    const bool gradient = f.kind == FilterParams::Kind::GradientGlow;
    const std::array<Px, 256> ramp = gradient ? Ramp(f.colors, f.ratios) : std::array<Px, 256>{};
    const float strength = float(std::clamp(f.strength, 0.0, 255.0));
    for (int y = 0; y < img.height(); ++y) {
        uint32_t* row = Line(img, y);
        for (int x = 0; x < img.width(); ++x) {
            float v = f.inner ? (x - off.x() < 0 || y - off.y() < 0 || x - off.x() >= img.width() ||
                                         y - off.y() >= img.height()
                                     ? 1.0f
                                     : blurred.at(x - off.x(), y - off.y()))
                              : blurred.get(x - off.x(), y - off.y());
            v = std::min(1.0f, v * strength);
            const uint32_t here = row[x];
            // nothing cast here, or an opaque object over the shadow: the pixel stays
            if (!f.inner && !f.knockout && !f.hideObject && (v <= 0 || (here >> 24) == 255))
                continue;
            if (f.inner && (v <= 0 || (here >> 24) == 0) && !f.knockout && !f.hideObject)
                continue;
            const Px shadow = gradient ? ramp[size_t(int(v * 255 + 0.5f))] : PremulOf(f.color, v);
            const Px src = Unpack(here);
            const float sa = alpha.at(x, y);
            Px out;
            if (f.inner) {
                const Px in = Scaled(shadow, sa); // only where the object is
                out = f.knockout || f.hideObject ? in : Px{sa, in.r + src.r * (1 - in.a), in.g + src.g * (1 - in.a),
                                                             in.b + src.b * (1 - in.a)};
            } else if (f.knockout) {
                out = Scaled(shadow, 1 - sa);
            } else if (f.hideObject) {
                out = shadow;
            } else {
                out = OverPx(src, shadow);
            }
            row[x] = Pack(out.a, out.r, out.g, out.b);
        }
    }
}

// Bevel: light on the side the angle comes from, shadow on the side it goes to.
void Bevel(QImage& img, const FilterParams& f, double scale)
{
    const Plane alpha = AlphaOf(img);
    Plane blurred = alpha;
    BlurPlane(blurred, DeviceBlur(f.blurX, scale), DeviceBlur(f.blurY, scale), f.passes);
    const QPoint off = Offset(f, scale);
    const bool gradient = f.kind == FilterParams::Kind::GradientBevel;
    const std::array<Px, 256> ramp = gradient ? Ramp(f.colors, f.ratios) : std::array<Px, 256>{};
    const float strength = float(std::clamp(f.strength, 0.0, 255.0));
    for (int y = 0; y < img.height(); ++y) {
        uint32_t* row = Line(img, y);
        for (int x = 0; x < img.width(); ++x) {
            const float v = std::clamp((blurred.get(x - off.x(), y - off.y()) - blurred.get(x + off.x(), y + off.y())) *
                                           strength, -1.0f, 1.0f);
            if (v == 0 && !gradient && !f.knockout)
                continue; // no light and no shadow here
            Px bevel;
            if (gradient)
                bevel = ramp[size_t(std::clamp(int(128.0f + v * 127.5f), 0, 255))];
            else
                bevel = v > 0 ? PremulOf(f.color, v) : PremulOf(f.highlight, -v);
            const float sa = alpha.at(x, y);
            if (f.inner && !f.onTop)
                bevel = Scaled(bevel, sa);
            else if (!f.inner && !f.onTop)
                bevel = Scaled(bevel, 1 - sa);
            // onTop: a full bevel, both sides
            const Px src = Unpack(row[x]);
            Px out;
            if (f.knockout)
                out = bevel;
            else if (f.inner || f.onTop)
                out = OverPx(bevel, src);
            else
                out = OverPx(src, bevel);
            row[x] = Pack(out.a, out.r, out.g, out.b);
        }
    }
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
    return Pack(A, std::clamp(r, 0.0f, 255.0f) / 255.0f * A, std::clamp(g, 0.0f, 255.0f) / 255.0f * A,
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
    for (int y = 0; y < img.height(); ++y) {
        uint32_t* row = Line(img, y);
        for (int x = 0; x < img.width(); ++x) {
            const Straight s = StraightOf(row[x]);
            float out[4];
            for (int k = 0; k < 4; ++k)
                out[k] = m[k * 5] * s.r + m[k * 5 + 1] * s.g + m[k * 5 + 2] * s.b + m[k * 5 + 3] * s.a + m[k * 5 + 4];
            row[x] = PremultipliedOf(out[0], out[1], out[2], out[3]);
        }
    }
}

// Each 8-bit channel of x times a / 255, rounded.
inline uint32_t ByteMulOf(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return x | t;
}

inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

} // namespace

BlendMode BlendModeOf(uint8_t value)
{
    return value >= 2 && value <= 14 ? BlendMode(value) : BlendMode::Normal;
}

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
    for (const FilterParams& f : filters) {
        using K = FilterParams::Kind;
        if (f.kind == K::ColorMatrix || f.kind == K::Convolution)
            continue;
        const int rx = BoxReach(std::min(DeviceBlur(f.blurX, scale), MaxBlur)) * f.passes;
        const int ry = BoxReach(std::min(DeviceBlur(f.blurY, scale), MaxBlur)) * f.passes;
        QPoint off;
        if (f.kind == K::DropShadow || f.kind == K::Bevel || f.kind == K::GradientBevel)
            off = Offset(f, scale);
        // an inner shadow or glow stays inside the object, but is cast by the outside around it,
        // which must be in the picture to be blurred in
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
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = Line(image, y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                planes[size_t(c)].at(x, y) = float((row[x] >> (24 - 8 * c)) & 0xFF) / 255.0f;
    }
    for (Plane& p : planes)
        BlurPlane(p, sizeX, sizeY, passes);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = Line(image, y);
        for (int x = 0; x < w; ++x)
            row[x] = Pack(planes[0].at(x, y), planes[1].at(x, y), planes[2].at(x, y), planes[3].at(x, y));
    }
}

void ApplyFilters(QImage& layer, const std::vector<FilterParams>& filters, double scale)
{
    for (const FilterParams& f : filters) {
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

void ApplyColorTransform(QImage& image, const ColorTransform& cx)
{
    if (cx.IsIdentity())
        return;
    // A cached picture's transform is worked out unrounded, then rounded once: a picture half
    // transparent at 30% comes out a level darker than whole-level steps would leave it.
    const float mul[4] = {cx.aMul / 256.0f, cx.rMul / 256.0f, cx.gMul / 256.0f, cx.bMul / 256.0f};
    const float add[4] = {float(cx.aAdd), float(cx.rAdd), float(cx.gAdd), float(cx.bAdd)};
    for (int y = 0; y < image.height(); ++y) {
        uint32_t* row = Line(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const uint32_t p = row[x];
            const float a = float(p >> 24);
            const float outA = std::clamp(a * mul[0] + add[0], 0.0f, 255.0f);
            uint32_t out = uint32_t(outA + 0.5f) << 24;
            for (int c = 1; c < 4; ++c) {
                const float straight = a > 0 ? float((p >> (24 - 8 * c)) & 0xFF) * 255.0f / a : 0.0f;
                const float v = std::clamp(straight * mul[c] + add[c], 0.0f, 255.0f) * outA / 255.0f;
                out |= std::min(uint32_t(v + 0.5f), out >> 24) << (24 - 8 * c);
            }
            row[x] = out;
        }
    }
}

uint32_t BlendPixel(uint32_t src, uint32_t dst, BlendMode mode)
{
    const uint32_t sa = src >> 24, da = dst >> 24;
    switch (mode) {
    case BlendMode::Alpha: // where the layer draws nothing, what is below stays
        return sa == 0 ? dst : dst == 0 ? 0 : ((Div255(((dst >> 24) & 0xFF) * sa) << 24) | (Div255(((dst >> 16) & 0xFF) * sa) << 16) |
                               (Div255(((dst >> 8) & 0xFF) * sa) << 8) | Div255((dst & 0xFF) * sa));
    case BlendMode::Erase: {
        const uint32_t k = 255 - sa;
        return (Div255(((dst >> 24) & 0xFF) * k) << 24) | (Div255(((dst >> 16) & 0xFF) * k) << 16) |
               (Div255(((dst >> 8) & 0xFF) * k) << 8) | Div255((dst & 0xFF) * k);
    }
    default:
        break;
    }
    if (sa == 0 && mode != BlendMode::Add && mode != BlendMode::Subtract)
        return dst;
    const uint32_t outA = std::min<uint32_t>(255, sa + Div255(da * (255 - sa)));
    uint32_t out = outA << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int s = int((src >> shift) & 0xFF), d = int((dst >> shift) & 0xFF);
        const int SA = int(sa), DA = int(da);
        // the parts of each side the other does not cover, as in plain "over"
        const int rest = s * (255 - DA) + d * (255 - SA);
        int v; // times 255
        switch (mode) {
        case BlendMode::Multiply:
            v = s * d + rest;
            break;
        case BlendMode::Screen:
            v = (s + d) * 255 - s * d;
            break;
        case BlendMode::Lighten:
            v = std::max(s * DA, d * SA) + rest;
            break;
        case BlendMode::Darken:
            v = std::min(s * DA, d * SA) + rest;
            break;
        case BlendMode::Difference:
            v = (s + d) * 255 - 2 * std::min(s * DA, d * SA);
            break;
        case BlendMode::Add:
            v = (s + d) * 255;
            break;
        case BlendMode::Subtract:
            v = (d - s) * 255;
            break;
        case BlendMode::Invert:
            v = SA * (DA - d) + d * (255 - SA);
            break;
        case BlendMode::Overlay:
            v = (2 * d <= DA ? 2 * s * d : SA * DA - 2 * (DA - d) * (SA - s)) + rest;
            break;
        case BlendMode::HardLight:
            v = (2 * s <= SA ? 2 * s * d : SA * DA - 2 * (DA - d) * (SA - s)) + rest;
            break;
        default: // normal, layer
            v = s * 255 + d * (255 - SA);
            break;
        }
        const uint32_t c = uint32_t(std::clamp((v + 127) / 255, 0, int(outA)));
        out |= c << shift;
    }
    return out;
}

void BlendLayer(Canvas& canvas, const QImage& layer, QPoint at, BlendMode mode)
{
    const QRect area = QRect(at, layer.size()) & canvas.Bounds();
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint32_t* row = canvas.Row(y);
        const uint8_t* mask = canvas.MaskRow(y);
        const uint32_t* src = reinterpret_cast<const uint32_t*>(layer.constScanLine(y - at.y())) - at.x();
        for (int x = area.left(); x <= area.right(); ++x) {
            if (mask && !mask[x])
                continue;
            const uint32_t s = src[x];
            if (s == 0)
                continue; // nothing of the layer here changes what is below, in any mode
            if (mode == BlendMode::Normal || mode == BlendMode::Layer) {
                const uint32_t a = s >> 24;
                if (a == 255)
                    row[x] = s;
                else if (a != 0)
                    row[x] = s + ByteMulOf(row[x], 255 - a);
                continue;
            }
            row[x] = BlendPixel(s, row[x], mode);
        }
    }
}

} // namespace swf
