// Gradient fills against the plain per-pixel formula: the fast paths (index runs, the radial
// threshold walk, four pixels at a time) must pick exactly the ramp entry the formula picks.
#include "engine/render/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace swf;

namespace {

// The ratio of a gradient at a point of the gradient square, then the ramp index, written out
// straight from the definitions.
double Ratio(GradientPaint::Kind kind, double focal, double u, double v)
{
    switch (kind) {
    case GradientPaint::Kind::Linear:
        return (u + 16384) / 32768;
    case GradientPaint::Kind::Radial:
        return std::sqrt(u * u + v * v) / 16384;
    case GradientPaint::Kind::Focal: {
        const double x = u / 16384, y = v / 16384, dx = x - focal;
        const double a = dx * dx + y * y;
        if (a <= 0)
            return 0;
        const double b = focal * dx, c = focal * focal - 1;
        const double s = (-b + std::sqrt(std::max(0.0, b * b - a * c))) / a;
        return s > 0 ? 1 / s : 1;
    }
    }
    return 0;
}

int Expected(const GradientPaint& p, double u, double v)
{
    double t = Ratio(p.kind, p.focal, u, v);
    if (p.spread == Gradient::Spread::Repeat) {
        t -= std::floor(t);
    } else if (p.spread == Gradient::Spread::Reflect) {
        const double m = t - 2 * std::floor(t / 2);
        t = m > 1 ? 2 - m : m;
    } else {
        t = std::clamp(t, 0.0, 1.0);
    }
    if (p.kind != GradientPaint::Kind::Linear && p.spread != Gradient::Spread::Pad) {
        // drawn between two entries, in 256ths, each entry in the middle of its 256th of the ratios:
        // here the nearer one of the two
        const int fine = std::clamp(int((t * 256 - 0.5) * 256 + 0.5), 0, 255 * 256), i = fine >> 8, f = fine & 255;
        return i >= 255 ? 255 : (i * (256 - f) + (i + 1) * f + 128) >> 8;
    }
    if (p.kind == GradientPaint::Kind::Linear && p.spread == Gradient::Spread::Pad)
        return std::min(255, int(t * 256)); // the entries share the square evenly
    return std::clamp(int(t * 255 + 0.5), 0, 255);
}

struct GradientCase {
    std::string name;
    GradientPaint::Kind kind;
    Gradient::Spread spread;
    double focal;
    QTransform toGradient; // device pixels to the gradient square
};

class GradientFill : public testing::TestWithParam<GradientCase> {};

TEST_P(GradientFill, EveryPixelTakesTheFormulasRampEntry)
{
    const GradientCase& c = GetParam();
    const int w = 523, h = 37; // odd sizes: runs that do not split into fours
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    GradientPaint paint;
    paint.kind = c.kind;
    paint.spread = c.spread;
    paint.focal = c.focal;
    paint.toGradient = c.toGradient;
    for (int i = 0; i < 256; ++i) // opaque entries that name their own index
        paint.ramp[size_t(i)] = 0xFF000000u | uint32_t(i);
    AreaPaints paints;
    paints.AddGradient(paint);
    EdgeList area;
    area.MoveTo(QPointF(0, 0));
    area.LineTo(QPointF(w, 0));
    area.LineTo(QPointF(w, h));
    area.LineTo(QPointF(0, h));
    area.Close();
    Canvas canvas(image);
    canvas.FillAreas(area, false, paints);

    int wrong = 0, distinct = 0, last = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const QTransform& m = c.toGradient;
            const double u = m.m11() * px + m.m21() * py + m.dx();
            const double v = m.m12() * px + m.m22() * py + m.dy();
            const int want = Expected(paint, u, v);
            const int got = int(row[x] & 0xFF);
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": index " << got << ", formula " << want;
            distinct += want != last;
            last = want;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(distinct, 20); // the fixture shows many steps of the ramp, not one flat colour
}

// Centred on the picture at (cx, cy), scale gradient units per pixel, turned by angle.
QTransform Around(double cx, double cy, double scale, double angle = 0)
{
    QTransform t;
    t.scale(scale, scale);
    t.rotateRadians(angle);
    t.translate(-cx, -cy);
    return t;
}

INSTANTIATE_TEST_SUITE_P(Kinds, GradientFill, testing::Values(
    GradientCase{"LinearPad", GradientPaint::Kind::Linear, Gradient::Spread::Pad, 0, Around(260, 18, 100, 0.3)},
    GradientCase{"LinearRepeat", GradientPaint::Kind::Linear, Gradient::Spread::Repeat, 0, Around(100, 18, 700, 0.1)},
    GradientCase{"LinearRepeatFarLeft", GradientPaint::Kind::Linear, Gradient::Spread::Repeat, 0, Around(-9000, 3, 350)},
    GradientCase{"LinearReflect", GradientPaint::Kind::Linear, Gradient::Spread::Reflect, 0, Around(100, 18, 500)},
    GradientCase{"RadialPad", GradientPaint::Kind::Radial, Gradient::Spread::Pad, 0, Around(200, 20, 90)},
    // a small circle: the walk crosses many thresholds between neighbours, and pads beyond
    GradientCase{"RadialPadSmall", GradientPaint::Kind::Radial, Gradient::Spread::Pad, 0, Around(100, 10, 900)},
    GradientCase{"RadialPadSheared", GradientPaint::Kind::Radial, Gradient::Spread::Pad, 0,
                 QTransform(60, 25, -30, 140, -9000, -1200)},
    GradientCase{"RadialRepeat", GradientPaint::Kind::Radial, Gradient::Spread::Repeat, 0, Around(260, 18, 400)},
    GradientCase{"FocalPad", GradientPaint::Kind::Focal, Gradient::Spread::Pad, 0.75, Around(260, 18, 70)},
    GradientCase{"FocalPadBackwards", GradientPaint::Kind::Focal, Gradient::Spread::Pad, -0.95,
                 Around(300, 10, 110, 0.7)},
    GradientCase{"FocalReflect", GradientPaint::Kind::Focal, Gradient::Spread::Reflect, 0.5, Around(260, 18, 200)}),
    [](const testing::TestParamInfo<GradientCase>& info) { return info.param.name; });

} // namespace
