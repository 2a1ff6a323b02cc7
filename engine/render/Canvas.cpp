#include "engine/render/Canvas.h"

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

// Each 8-bit channel of x times a / 255, rounded.
inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return x | t;
}

inline uint32_t Over(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    return a == 255 ? src : a == 0 ? dst : src + ByteMul(dst, 255 - a);
}

// Calls run(a, b) for each stretch of [x0, x1) the mask lets through.
template <class Run> void Masked(const uint8_t* mask, int x0, int x1, Run&& run)
{
    if (!mask) {
        run(x0, x1);
        return;
    }
    int x = x0;
    while (x < x1) {
        while (x < x1 && !mask[x])
            ++x;
        const int a = x;
        while (x < x1 && mask[x])
            ++x;
        if (a < x)
            run(a, x);
    }
}

double Spread(double t, Gradient::Spread spread)
{
    switch (spread) {
    case Gradient::Spread::Repeat:
        return t - std::floor(t);
    case Gradient::Spread::Reflect: {
        const double m = t - 2 * std::floor(t / 2);
        return m > 1 ? 2 - m : m;
    }
    default:
        return std::clamp(t, 0.0, 1.0);
    }
}

struct SolidSink final : SpanSink {
    const Canvas& canvas;
    uint32_t color;
    SolidSink(const Canvas& c, uint32_t col) : canvas(c), color(col) {}
    void Span(int y, int x0, int x1) override
    {
        uint32_t* row = canvas.Row(y);
        Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) {
            if ((color >> 24) == 255)
                std::fill(row + a, row + b, color);
            else
                for (int x = a; x < b; ++x)
                    row[x] = Over(color, row[x]);
        });
    }
};

struct GradientSink final : SpanSink {
    const Canvas& canvas;
    const GradientPaint& paint;
    GradientSink(const Canvas& c, const GradientPaint& p) : canvas(c), paint(p) {}
    double Position(double u, double v) const
    {
        switch (paint.kind) {
        case GradientPaint::Kind::Linear:
            return (u + 16384) / 32768;
        case GradientPaint::Kind::Radial:
            return std::sqrt(u * u + v * v) / 16384;
        case GradientPaint::Kind::Focal: {
            // the ratio runs from the focal point to the circle along the ray through the pixel
            const double x = u / 16384, y = v / 16384, f = paint.focal;
            const double dx = x - f, dy = y;
            const double a = dx * dx + dy * dy;
            if (a <= 0)
                return 0;
            const double b = f * dx, c = f * f - 1;
            const double s = (-b + std::sqrt(std::max(0.0, b * b - a * c))) / a;
            return s > 0 ? 1 / s : 1;
        }
        }
        return 0;
    }
    // The ramp entry of ratio t (0..1), blended over a pixel; opaque colours are stored as they are.
    static void Put(uint32_t& pixel, uint32_t colour)
    {
        pixel = (colour >> 24) == 255 ? colour : Over(colour, pixel);
    }
    void Span(int y, int x0, int x1) override
    {
        uint32_t* row = canvas.Row(y);
        const QTransform& m = paint.toGradient;
        const double py = y + 0.5;
        // the row's share of the mapping, once per row; the sums keep their order per pixel
        const double m11 = m.m11(), m12 = m.m12(), m21py = m.m21() * py, m22py = m.m22() * py;
        const double dx = m.dx(), dy = m.dy();
        const auto& ramp = paint.ramp;
        const Gradient::Spread spread = paint.spread;
        const bool pad = spread != Gradient::Spread::Repeat && spread != Gradient::Spread::Reflect;
        Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) {
            // the common kinds in loops of their own: the fill of large areas is most of a frame
            if (paint.kind == GradientPaint::Kind::Linear) {
                for (int x = a; x < b; ++x) {
                    const double u = m11 * (x + 0.5) + m21py + dx;
                    const double t = pad ? std::clamp((u + 16384) / 32768, 0.0, 1.0) : Spread((u + 16384) / 32768, spread);
                    Put(row[x], ramp[std::clamp(int(t * 255 + 0.5), 0, 255)]);
                }
                return;
            }
            if (paint.kind == GradientPaint::Kind::Radial) {
                for (int x = a; x < b; ++x) {
                    const double px = x + 0.5;
                    const double u = m11 * px + m21py + dx;
                    const double v = m12 * px + m22py + dy;
                    const double r = std::sqrt(u * u + v * v) / 16384;
                    const double t = pad ? std::clamp(r, 0.0, 1.0) : Spread(r, spread);
                    Put(row[x], ramp[std::clamp(int(t * 255 + 0.5), 0, 255)]);
                }
                return;
            }
            for (int x = a; x < b; ++x) {
                const double px = x + 0.5;
                const double u = m11 * px + m21py + dx;
                const double v = m12 * px + m22py + dy;
                const double t = Spread(Position(u, v), paint.spread);
                Put(row[x], ramp[std::clamp(int(t * 255 + 0.5), 0, 255)]);
            }
        });
    }
};

struct BitmapSink final : SpanSink {
    const Canvas& canvas;
    const BitmapPaint& paint;
    const int w, h;
    BitmapSink(const Canvas& c, const BitmapPaint& p) : canvas(c), paint(p), w(p.image.width()), h(p.image.height())
    {
    }
    int Wrap(int i, int n) const
    {
        if (paint.repeat) {
            i %= n;
            return i < 0 ? i + n : i;
        }
        return std::clamp(i, 0, n - 1);
    }
    uint32_t Texel(int x, int y) const
    {
        return reinterpret_cast<const uint32_t*>(paint.image.constScanLine(Wrap(y, h)))[Wrap(x, w)];
    }
    uint32_t Sample(double u, double v) const
    {
        if (!(u == u) || !(v == v) || std::abs(u) > 1e9 || std::abs(v) > 1e9)
            return 0;
        if (!paint.smooth)
            return Texel(int(std::floor(u)), int(std::floor(v)));
        u -= 0.5;
        v -= 0.5;
        const int ix = int(std::floor(u)), iy = int(std::floor(v));
        const uint32_t fx = uint32_t((u - ix) * 256), fy = uint32_t((v - iy) * 256);
        auto mix = [](uint32_t a, uint32_t b, uint32_t f) { // a + (b - a) * f / 256 per channel
            const uint32_t g = 256 - f;
            const uint32_t rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
            const uint32_t ag = ((((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f) >> 8) & 0xFF00FF;
            return rb | (ag << 8);
        };
        return mix(mix(Texel(ix, iy), Texel(ix + 1, iy), fx), mix(Texel(ix, iy + 1), Texel(ix + 1, iy + 1), fx), fy);
    }
    void Span(int y, int x0, int x1) override
    {
        uint32_t* row = canvas.Row(y);
        const QTransform& m = paint.toTexel;
        Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) {
            for (int x = a; x < b; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                row[x] = Over(Sample(m.m11() * px + m.m21() * py + m.dx(), m.m12() * px + m.m22() * py + m.dy()), row[x]);
            }
        });
    }
};

struct MaskSink final : SpanSink {
    const Canvas& canvas;
    std::vector<uint8_t>& mask;
    int width;
    MaskSink(const Canvas& c, std::vector<uint8_t>& m, int w) : canvas(c), mask(m), width(w) {}
    void Span(int y, int x0, int x1) override
    {
        uint8_t* row = mask.data() + size_t(y) * width;
        Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) { std::fill(row + a, row + b, uint8_t(1)); });
    }
};

} // namespace

uint32_t Premultiplied(Rgba c)
{
    const uint32_t a = c.a;
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul(c.r) << 16) | (mul(c.g) << 8) | mul(c.b);
}

Canvas::Canvas(QImage& target)
    : FBounds(QPoint(0, 0), target.size()), FBits(target.bits()), FStride(target.bytesPerLine())
{
}

const uint8_t* Canvas::MaskRow(int y) const
{
    return FMasks.empty() ? nullptr : FMasks.back().data() + size_t(y) * FBounds.width();
}

void Canvas::FillSolid(EdgeList& area, bool nonZero, uint32_t premultiplied)
{
    if (premultiplied >> 24 == 0)
        return;
    SolidSink sink(*this, premultiplied);
    Rasterize(area, nonZero, FBounds, sink);
}

void AreaPaints::Clear()
{
    FEntries.clear();
    FGradients.clear();
    FBitmaps.clear();
}

void AreaPaints::AddNone()
{
    FEntries.push_back({Kind::None, 0});
}

void AreaPaints::AddSolid(uint32_t premultiplied)
{
    FEntries.push_back({premultiplied >> 24 == 0 ? Kind::None : Kind::Solid, premultiplied});
}

void AreaPaints::AddGradient(GradientPaint paint)
{
    FEntries.push_back({Kind::Gradient, uint32_t(FGradients.size())});
    FGradients.push_back(std::move(paint));
}

void AreaPaints::AddBitmap(BitmapPaint paint)
{
    if (paint.image.isNull() || paint.image.format() != QImage::Format_ARGB32_Premultiplied) {
        AddNone();
        return;
    }
    FEntries.push_back({Kind::Bitmap, uint32_t(FBitmaps.size())});
    FBitmaps.push_back(std::move(paint));
}

void Canvas::FillAreas(EdgeList& areas, bool nonZero, const AreaPaints& paints)
{
    SortByTop(areas.MutableEdges());
    FillAreas(SortedEdgeParts{{&areas.Edges()}}, 0, 0, nonZero, paints);
}

void Canvas::FillAreas(const SortedEdgeParts& parts, int64_t dx, int64_t dy, bool nonZero, const AreaPaints& paints)
{
    struct Sink final : StyleSpanSink {
        Canvas& canvas;
        const AreaPaints& paints;
        Sink(Canvas& c, const AreaPaints& p) : canvas(c), paints(p) {}
        void Span(int style, int y, int x0, int x1) override
        {
            const AreaPaints::Entry& e = paints.FEntries[size_t(style)];
            switch (e.kind) {
            case AreaPaints::Kind::Solid:
                SolidSink(canvas, e.index).Span(y, x0, x1);
                break;
            case AreaPaints::Kind::Gradient:
                GradientSink(canvas, paints.FGradients[e.index]).Span(y, x0, x1);
                break;
            case AreaPaints::Kind::Bitmap:
                BitmapSink(canvas, paints.FBitmaps[e.index]).Span(y, x0, x1);
                break;
            case AreaPaints::Kind::None:
                break;
            }
        }
    } sink(*this, paints);
    RasterizeStyles(parts, dx, dy, nonZero, FBounds, paints.Count(), sink);
}

void Canvas::BeginMask()
{
    FBuilding.emplace_back(size_t(FBounds.width()) * FBounds.height(), uint8_t(0));
}

void Canvas::AddToMask(EdgeList& area, bool nonZero)
{
    if (FBuilding.empty())
        return;
    MaskSink sink(*this, FBuilding.back(), FBounds.width());
    Rasterize(area, nonZero, FBounds, sink);
}

void Canvas::EndMask()
{
    if (FBuilding.empty())
        return;
    FMasks.push_back(std::move(FBuilding.back()));
    FBuilding.pop_back();
}

void Canvas::PopMask()
{
    if (!FMasks.empty())
        FMasks.pop_back();
}

} // namespace swf
