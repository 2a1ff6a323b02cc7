// Shape drawing details matched to the player's pictures: morph colours at a ratio, radial
// gradients drawn between their ramp entries.
#include "engine/render/Canvas.h"
#include "engine/swf/MorphRecords.h"

#include <gtest/gtest.h>

using namespace swf;

namespace {

void RedToBlue(MorphShapeCharacter& m)
{
    MorphFillStyle f;
    f.startColor = {255, 0, 0, 255};
    f.endColor = {0, 0, 255, 0};
    m.fills.push_back(f);
    MorphLineStyle l;
    l.startWidth = 20;
    l.endWidth = 20;
    l.startColor = {0, 255, 0, 255};
    l.endColor = {255, 0, 0, 128};
    m.lines.push_back(l);
}

} // namespace

// The fraction of a blended channel is dropped, not rounded, for fills and lines alike.
TEST(Shapes2, MorphColoursTruncateAtTheRatio)
{
    MorphShapeCharacter m(1, 46);
    RedToBlue(m);
    struct Case { int ratio; Rgba fill, line; };
    for (const Case& c : {Case{0, {255, 0, 0, 255}, {0, 255, 0, 255}},
                          Case{21845, {170, 0, 85, 170}, {85, 170, 0, 212}},   // a third: exact values
                          Case{32768, {127, 0, 127, 127}, {127, 127, 0, 191}}, // just past half
                          Case{43691, {84, 0, 170, 84}, {170, 84, 0, 170}},    // two thirds: 84.998 -> 84
                          Case{65535, {0, 0, 255, 0}, {255, 0, 0, 128}}}) {
        const Shape s = MorphShapeAt(m, c.ratio / 65535.0);
        ASSERT_EQ(s.styles.fills.size(), 1u);
        ASSERT_EQ(s.styles.lines.size(), 1u);
        EXPECT_EQ(s.styles.fills[0].color, c.fill) << c.ratio;
        EXPECT_EQ(s.styles.lines[0].color, c.line) << c.ratio;
    }
}

// Radial and focal gradients that repeat or reflect show the colour between the two ramp entries
// around a position; padded ones keep to the nearest entry.
TEST(Shapes2, WideRadialRingsBlendBetweenRampEntries)
{
    struct Case { const char* what; GradientPaint::Kind kind; Gradient::Spread spread; double position; int grey; };
    for (const Case& c : {Case{"radial reflect, half way", GradientPaint::Kind::Radial, Gradient::Spread::Reflect, 10.5, 128},
                          Case{"radial repeat, half way", GradientPaint::Kind::Radial, Gradient::Spread::Repeat, 10.5, 128},
                          Case{"focal reflect, a quarter", GradientPaint::Kind::Focal, Gradient::Spread::Reflect, 10.25, 64},
                          Case{"radial reflect, on an entry", GradientPaint::Kind::Radial, Gradient::Spread::Reflect, 12, 0},
                          Case{"radial reflect, past the last entry", GradientPaint::Kind::Radial, Gradient::Spread::Reflect, 255.4, 255},
                          Case{"radial repeat, before the first entry", GradientPaint::Kind::Radial, Gradient::Spread::Repeat, -0.4, 0},
                          Case{"radial pad: the nearer entry", GradientPaint::Kind::Radial, Gradient::Spread::Pad, 10.25, 0},
                          Case{"focal pad: the nearer entry", GradientPaint::Kind::Focal, Gradient::Spread::Pad, 10.75, 255}}) {
        GradientPaint paint;
        paint.kind = c.kind;
        paint.spread = c.spread;
        for (int i = 0; i < 256; ++i) // black and white by turns: any blend shows as grey
            paint.ramp[size_t(i)] = i % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        // every pixel maps to the same point of the gradient square, at that ramp position: blended
        // entries sit in the middle of their 256ths of the radius, the nearest entry at i / 255
        const double t = c.spread == Gradient::Spread::Pad ? c.position / 255 : (c.position + 0.5) / 256;
        paint.toGradient = QTransform(0, 0, 0, 0, t * 16384, 0);
        AreaPaints paints;
        paints.AddGradient(paint);
        EdgeList area;
        area.MoveTo(QPointF(0, 0));
        area.LineTo(QPointF(9, 0));
        area.LineTo(QPointF(9, 3));
        area.LineTo(QPointF(0, 3));
        area.Close();
        QImage image(9, 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        Canvas canvas(image);
        canvas.FillAreas(area, false, paints);
        for (int x : {0, 4, 8})
            EXPECT_NEAR(qRed(image.pixel(x, 1)), c.grey, 1) << c.what << " at " << x;
    }
}
