// Gradient fills against the plain per-pixel formula: the fast paths (index runs, the radial
// threshold walk, four pixels at a time) must pick exactly the ramp entry the formula picks.
#include "engine/render/Canvas.h"
#include "tests/support/GradientFormula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace swf;
using swftest::Around;

namespace {

// The ramp index the formula gives at a point of the gradient square.
int Expected(const GradientPaint& p, double u, double v)
{
    const double t = swftest::SpreadRatio(swftest::GradientRatio(p.kind, p.focal, u, v), p.spread);
    if (p.kind != GradientPaint::Kind::Linear && p.spread != Gradient::Spread::Pad) {
        // drawn between two entries: here the nearer one of the two
        const int fine = swftest::FineRampPosition(t), i = fine >> 8, f = fine & 255;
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
    swftest::FillWithGradient(image, paint);

    int wrong = 0, distinct = 0, last = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QPointF g = swftest::GradientPoint(c.toGradient, x, y);
            const int want = Expected(paint, g.x(), g.y());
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
