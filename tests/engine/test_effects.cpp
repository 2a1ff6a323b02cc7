// Filters, blend modes and cached bitmaps of PlaceObject3, drawn: pixels at chosen points of small
// shapes, blend results against the formulas, and the layer rule of alpha and erase.
#include "engine/render/Effects.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace swftest;

namespace {

QImage DrawAt(const Bytes& tags, QSize size, swf::Quality quality = swf::Quality::Low)
{
    swf::Player p(Movie(tags));
    swf::RenderOptions o;
    o.quality = quality;
    return swf::RenderFrameImage(p, size, o);
}

// ---- blend modes: a top square over a bottom one, against the formula per channel

struct BlendCase {
    const char* name;
    int mode;
    // the result for one channel, top s over bottom d (0..255), both opaque
    std::function<double(double s, double d)> formula;
    bool premultipliedSum = false; // add and subtract use the top's colour scaled by its alpha
};

const Rgba8 Bottom{200, 100, 30, 255};
const Rgba8 TopColour{60, 180, 240, 255};

class BlendModes : public testing::TestWithParam<BlendCase> {};

TEST_P(BlendModes, OverlapFollowsTheFormula)
{
    const BlendCase& c = GetParam();
    for (uint8_t alpha : {uint8_t(255), uint8_t(128)}) {
        Rgba8 top = TopColour;
        top.a = alpha;
        Place3 p;
        p.depth = 2;
        p.characterId = 2;
        p.matrix = IdentityMatrix();
        p.blendMode = c.mode;
        const QImage img = DrawAt(Concat({Box(1, 10, 10, 50, 50, Bottom), Box(2, 40, 40, 50, 50, top), Place(1, 1),
                                        PlaceObject3Tag(p)}),
                                  QSize(100, 100));
        const double a = alpha / 255.0;
        const uint8_t s[3] = {top.r, top.g, top.b}, d[3] = {Bottom.r, Bottom.g, Bottom.b};
        const QRgb got = img.pixel(50, 50);
        const int channel[3] = {qRed(got), qGreen(got), qBlue(got)};
        for (int k = 0; k < 3; ++k) {
            double want;
            if (c.premultipliedSum)
                want = std::clamp(c.formula(s[k] * a, d[k]), 0.0, 255.0);
            else // a partly transparent top mixes the blended colour with what is below
                want = (1 - a) * d[k] + a * std::clamp(c.formula(s[k], d[k]), 0.0, 255.0);
            EXPECT_NEAR(channel[k], want, 2.0) << "channel " << k << " alpha " << int(alpha);
        }
        // outside the overlap the bottom is untouched
        EXPECT_EQ(img.pixel(20, 20) & 0xFFFFFF, qRgb(Bottom.r, Bottom.g, Bottom.b) & 0xFFFFFFu);
    }
}

double Overlay(double s, double d) { return d < 128 ? 2 * s * d / 255 : 255 - 2 * (255 - s) * (255 - d) / 255; }

INSTANTIATE_TEST_SUITE_P(Modes, BlendModes, testing::Values(
    BlendCase{"Normal", 1, [](double s, double) { return s; }},
    BlendCase{"Layer", 2, [](double s, double) { return s; }},
    BlendCase{"Multiply", 3, [](double s, double d) { return s * d / 255; }},
    BlendCase{"Screen", 4, [](double s, double d) { return s + d - s * d / 255; }},
    BlendCase{"Lighten", 5, [](double s, double d) { return std::max(s, d); }},
    BlendCase{"Darken", 6, [](double s, double d) { return std::min(s, d); }},
    BlendCase{"Difference", 7, [](double s, double d) { return std::abs(s - d); }},
    BlendCase{"Add", 8, [](double s, double d) { return s + d; }, true},
    BlendCase{"Subtract", 9, [](double s, double d) { return d - s; }, true},
    BlendCase{"Invert", 10, [](double, double d) { return 255 - d; }},
    BlendCase{"Overlay", 13, [](double s, double d) { return Overlay(s, d); }},
    BlendCase{"HardLight", 14, [](double s, double d) { return Overlay(d, s); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- alpha and erase act within the nearest enclosing layer

struct LayerRuleCase {
    const char* name;
    int childMode;   // 11 alpha, 12 erase
    int parentMode;  // blend mode of the sprite holding both squares; -1 none
    QRgb overlap;    // where the child covers the blue square
    QRgb blueOnly;   // where it does not
};

class LayerRule : public testing::TestWithParam<LayerRuleCase> {};

TEST_P(LayerRule, AlphaAndEraseChangeOnlyTheirLayer)
{
    const LayerRuleCase& c = GetParam();
    // in the sprite: a blue square, then a half transparent child with the mode over its right half
    Place3 child;
    child.depth = 2;
    child.characterId = 2;
    child.matrix = IdentityMatrix();
    child.blendMode = c.childMode;
    Place3 holder;
    holder.depth = 1;
    holder.characterId = 3;
    holder.matrix = IdentityMatrix();
    holder.blendMode = c.parentMode;
    const QImage img = DrawAt(Concat({Box(1, 20, 20, 60, 60, {0, 0, 255, 255}), Box(2, 50, 10, 40, 80, {0, 0, 0, 128}),
                                    Sprite(3, Concat({Place(1, 1), PlaceObject3Tag(child)})), PlaceObject3Tag(holder)}),
                              QSize(100, 100));
    const QRgb overlap = img.pixel(60, 50) & 0xFFFFFF, blueOnly = img.pixel(30, 50) & 0xFFFFFF;
    EXPECT_NEAR(qRed(overlap), qRed(c.overlap), 2);
    EXPECT_NEAR(qGreen(overlap), qGreen(c.overlap), 2);
    EXPECT_NEAR(qBlue(overlap), qBlue(c.overlap), 2);
    EXPECT_EQ(blueOnly, c.blueOnly & 0xFFFFFF);
    // the child never darkens the white stage outside the square
    EXPECT_EQ(img.pixel(85, 50) & 0xFFFFFF, 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerRule, testing::Values(
    // in a layer: alpha keeps half the blue, erase removes half of it; white shows through
    LayerRuleCase{"AlphaInLayer", 11, 2, qRgb(127, 127, 255), qRgb(0, 0, 255)},
    LayerRuleCase{"EraseInLayer", 12, 2, qRgb(127, 127, 255), qRgb(0, 0, 255)},
    // any mode but normal makes a layer
    LayerRuleCase{"AlphaInMultiply", 11, 3, qRgb(127, 127, 255), qRgb(0, 0, 255)},
    // no layer around them: the stage is not changed by either
    LayerRuleCase{"AlphaWithoutLayer", 11, -1, qRgb(0, 0, 255), qRgb(0, 0, 255)},
    LayerRuleCase{"EraseWithoutLayer", 12, -1, qRgb(0, 0, 255), qRgb(0, 0, 255)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerRule, OpaqueChildWithAlphaKeepsAndErasesWholly)
{
    // an opaque child: alpha keeps the blue it covers as it is, erase leaves the stage's white
    for (int mode : {11, 12}) {
        Place3 child;
        child.depth = 2;
        child.characterId = 2;
        child.matrix = IdentityMatrix();
        child.blendMode = mode;
        Place3 holder;
        holder.depth = 1;
        holder.characterId = 3;
        holder.matrix = IdentityMatrix();
        holder.blendMode = 2;
        const QImage img = DrawAt(Concat({Box(1, 20, 20, 60, 60, {0, 0, 255, 255}), Box(2, 50, 10, 40, 80, {255, 0, 0, 255}),
                                        Sprite(3, Concat({Place(1, 1), PlaceObject3Tag(child)})), PlaceObject3Tag(holder)}),
                                  QSize(100, 100));
        EXPECT_EQ(img.pixel(60, 50) & 0xFFFFFF, mode == 11 ? 0x0000FFu : 0xFFFFFFu) << mode;
    }
}

// ---- filters on a black 20 x 20 px square at (40, 40), white stage

struct Probe {
    int x, y;
    QRgb colour;
    int tolerance = 2;
};

struct FilterCase {
    const char* name;
    std::vector<Bytes> filters;
    std::vector<Probe> probes;
    QSize size{100, 100};         // the stage is 100 x 100 px: 200 x 200 draws it twice as large
    Rgba8 square{0, 0, 0, 255};
};

class Filters : public testing::TestWithParam<FilterCase> {};

TEST_P(Filters, PixelsAtChosenPoints)
{
    const FilterCase& c = GetParam();
    Place3 p;
    p.depth = 1;
    p.characterId = 1;
    p.matrix = IdentityMatrix();
    p.filters = c.filters;
    const QImage img = DrawAt(Concat({Box(1, 40, 40, 20, 20, c.square), PlaceObject3Tag(p)}), c.size);
    for (const Probe& probe : c.probes) {
        const QRgb got = img.pixel(probe.x, probe.y);
        const bool near = std::abs(qRed(got) - qRed(probe.colour)) <= probe.tolerance &&
                          std::abs(qGreen(got) - qGreen(probe.colour)) <= probe.tolerance &&
                          std::abs(qBlue(got) - qBlue(probe.colour)) <= probe.tolerance;
        EXPECT_TRUE(near) << "at (" << probe.x << ", " << probe.y << ") got " << std::hex << (got & 0xFFFFFF)
                          << " wanted " << (probe.colour & 0xFFFFFF);
    }
}

ShadowRecord Shadow(double distance, double blur = 1, bool inner = false, bool knockout = false, bool hide = false)
{
    ShadowRecord s;
    s.color = {255, 0, 0, 255};
    s.blurX = s.blurY = blur;
    s.distance = distance;
    s.inner = inner;
    s.knockout = knockout;
    s.hideObject = hide;
    return s;
}

constexpr QRgb White = qRgb(255, 255, 255), Black = qRgb(0, 0, 0), Red = qRgb(255, 0, 0);

BevelRecord Bevel(bool inner, bool knockout)
{
    BevelRecord b;
    b.shadow = {0, 0, 255, 255};
    b.highlight = {255, 255, 0, 255};
    b.distance = 3;
    b.angle = 0.785398; // light from the top left, shadow to the bottom right
    b.inner = inner;
    b.knockout = knockout;
    return b;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Filters, testing::Values(
    // the shadow lies 5 px to the right (angle 0), the object over it
    FilterCase{"DropShadowOffset", {DropShadowFilter(Shadow(5))},
               {{62, 50, Red}, {64, 50, Red}, {66, 50, White}, {50, 50, Black}, {42, 50, Black}, {38, 50, White}}},
    FilterCase{"DropShadowDownwards", {[] { auto s = Shadow(4); s.angle = 1.570796; return DropShadowFilter(s); }()},
               {{50, 62, Red}, {50, 65, White}, {50, 37, White}, {62, 50, White}}},
    // knockout leaves a hole where the object was
    FilterCase{"DropShadowKnockout", {DropShadowFilter(Shadow(5, 1, false, true))},
               {{50, 50, White}, {62, 50, Red}, {44, 50, White}}},
    // hide object: the shadow alone, also under where the object was
    FilterCase{"DropShadowHideObject", {DropShadowFilter(Shadow(5, 1, false, false, true))},
               {{50, 50, Red}, {42, 50, White}, {62, 50, Red}}},
    // inner: the outside casts the shadow into the object's left side
    FilterCase{"DropShadowInner", {DropShadowFilter(Shadow(5, 1, true))},
               {{42, 50, Red}, {50, 50, Black}, {62, 50, White}, {38, 50, White}}},
    FilterCase{"DropShadowInnerKnockout", {DropShadowFilter(Shadow(5, 1, true, true))},
               {{42, 50, Red}, {50, 50, White}, {62, 50, White}}},
    // strength 0.5 gives a half red
    FilterCase{"DropShadowStrength", {[] { auto s = Shadow(5); s.strength = 0.5; return DropShadowFilter(s); }()},
               {{63, 50, qRgb(255, 128, 128)}}},
    // a 10 px box reaches 5 px out in one pass and further in three; the middle stays black
    FilterCase{"BlurOnePass", {BlurFilter(10, 10, 1)},
               {{50, 50, Black}, {36, 50, qRgb(204, 204, 204), 30}, {34, 50, White}, {50, 34, White}}},
    FilterCase{"BlurThreePasses", {BlurFilter(10, 10, 3)},
               {{50, 50, Black, 40}, {33, 50, qRgb(240, 240, 240), 15}, {25, 50, White}}},
    FilterCase{"BlurOnlyAcross", {BlurFilter(10, 0, 1)},
               {{36, 50, qRgb(204, 204, 204), 30}, {50, 36, White}, {50, 41, Black}}},
    // the stage drawn twice as large: 10 px of blur become 20 device pixels
    FilterCase{"BlurScalesWithTheStage", {BlurFilter(10, 10, 1)},
               {{72, 100, qRgb(204, 204, 204), 30}, {67, 100, White}, {100, 100, Black}}, QSize(200, 200)},
    FilterCase{"ShadowScalesWithTheStage", {DropShadowFilter(Shadow(5))},
               {{126, 100, Red}, {128, 100, Red}, {131, 100, White}}, QSize(200, 200)},
    // glow: colour around the edge, none far out; knockout and inner
    FilterCase{"Glow", {GlowFilter(Shadow(0, 6))},
               {{50, 50, Black}, {39, 50, qRgb(255, 149, 149), 20}, {36, 50, White, 6}, {30, 50, White}}},
    FilterCase{"GlowKnockout", {[] { auto s = Shadow(0, 6); s.knockout = true; return GlowFilter(s); }()},
               {{50, 50, White}, {39, 50, qRgb(255, 149, 149), 20}}},
    FilterCase{"GlowInner", {GlowFilter(Shadow(0, 6, true))},
               {{50, 50, Black}, {40, 50, qRgb(106, 0, 0), 20}, {38, 50, White}}},
    // bevel: highlight on the top left inside edge, shadow on the bottom right
    FilterCase{"BevelInner", {BevelFilter(Bevel(true, false))},
               {{41, 41, qRgb(255, 255, 0)}, {58, 58, qRgb(0, 0, 255)}, {50, 50, Black}, {36, 36, White}}},
    FilterCase{"BevelOuter", {BevelFilter(Bevel(false, false))},
               {{38, 38, qRgb(255, 255, 0)}, {61, 61, qRgb(0, 0, 255)}, {41, 41, Black}, {50, 50, Black}}},
    FilterCase{"BevelKnockout", {BevelFilter(Bevel(true, true))},
               {{41, 41, qRgb(255, 255, 0)}, {50, 50, White}}},
    // gradient glow from transparent to green: green at the edge
    FilterCase{"GradientGlow", {GradientFilter(4, {{0, 255, 0, 0}, {0, 255, 0, 255}}, {0, 255},
                                               [] { BevelRecord r; r.blurX = r.blurY = 4; r.distance = 0; r.inner = false; return r; }())},
               {{50, 50, Black}, {39, 50, qRgb(128, 255, 128), 60}, {30, 50, White}}},
    // gradient bevel: its first colour lights, its last shades
    FilterCase{"GradientBevel", {GradientFilter(7, {{255, 255, 0, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}}, {0, 128, 255},
                                                Bevel(true, false))},
               {{41, 41, qRgb(255, 255, 0), 10}, {58, 58, qRgb(0, 0, 255), 10}, {50, 50, Black}}},
    // colour matrix: red and blue exchanged, on a red square
    FilterCase{"ColourMatrix", {ColorMatrixFilter({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0})},
               {{50, 50, qRgb(0, 0, 255)}, {30, 30, White}}, {100, 100}, {255, 0, 0, 255}},
    // colour matrix offsets are in colour units
    FilterCase{"ColourMatrixOffset", {ColorMatrixFilter({1, 0, 0, 0, 0, 0, 1, 0, 0, 100, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0})},
               {{50, 50, qRgb(0, 100, 0)}}},
    // convolution: the middle cell doubled, a bias, a divisor
    FilterCase{"ConvolutionDoubles", {ConvolutionFilter(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0}, 1, 0, {}, true, true)},
               {{50, 50, qRgb(200, 200, 200)}}, {100, 100}, {100, 100, 100, 255}},
    FilterCase{"ConvolutionDivisorAndBias", {ConvolutionFilter(1, 1, {1}, 2, 10, {}, true, true)},
               {{50, 50, qRgb(60, 60, 60)}}, {100, 100}, {100, 100, 100, 255}},
    // a box average at the square's corner: with clamping the square continues past its edge
    FilterCase{"ConvolutionClamped", {ConvolutionFilter(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, {}, true, true)},
               {{40, 40, qRgb(100, 100, 100)}}, {100, 100}, {100, 100, 100, 255}},
    // without clamping the cells outside take the given colour (white here): the corner lightens
    FilterCase{"ConvolutionOutsideColour", {ConvolutionFilter(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, {255, 255, 255, 255}, false, true)},
               {{40, 40, qRgb(188, 188, 188), 3}}, {100, 100}, {100, 100, 100, 255}},
    // a chain runs in order: the colour matrix turns the drop shadow's red into blue
    FilterCase{"ChainInOrder", {DropShadowFilter(Shadow(5)),
                                ColorMatrixFilter({0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0})},
               {{62, 50, qRgb(0, 0, 255)}, {50, 50, Black}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Filters, DamagedRecordsDrawTheObjectUnfiltered)
{
    // a drop shadow cut short is left out, the object still drawn
    swf::Filter f;
    f.id = 0;
    f.data = {1, 2, 3};
    swf::FilterParams params;
    EXPECT_FALSE(swf::DecodeFilter(f, params));
    f.id = 5;
    f.data = {200, 200, 0}; // a convolution claiming 40000 cells
    EXPECT_FALSE(swf::DecodeFilter(f, params));
    // a whole record, but a convolution larger than any player takes: left out
    swf::Filter big;
    big.id = 5;
    big.data.assign(2 + 8 + 16 * 16 * 4 + 5, 0);
    big.data[0] = big.data[1] = 16;
    EXPECT_FALSE(swf::DecodeFilter(big, params));
    big.data.assign(2 + 8 + 15 * 15 * 4 + 5, 0);
    big.data[0] = big.data[1] = 15;
    EXPECT_TRUE(swf::DecodeFilter(big, params));
}

TEST(Filters, HugeBlurStaysBounded)
{
    // the largest blur a record can hold, 31 passes: drawn without running away
    Place3 p;
    p.depth = 1;
    p.characterId = 1;
    p.matrix = IdentityMatrix();
    p.filters = {BlurFilter(32767, 32767, 31)};
    const QImage img = DrawAt(Concat({Box(1, 40, 40, 20, 20, {0, 0, 0, 255}), PlaceObject3Tag(p)}), QSize(100, 100));
    EXPECT_FALSE(img.isNull());
}

TEST(Filters, DeeplyNestedFilteredSpritesStillDraw)
{
    // twelve sprites inside each other, each blurred: the deeper ones are drawn plainly, the
    // square inside is still there, darkest at its middle
    Bytes tags = Box(1, 40, 40, 20, 20, {0, 0, 0, 255});
    int inner = 1;
    for (int level = 0; level < 12; ++level) {
        const uint16_t id = uint16_t(10 + level);
        Place3 p;
        p.depth = 1;
        p.characterId = inner;
        p.matrix = IdentityMatrix();
        p.filters = {BlurFilter(2, 2, 1)};
        PutBytes(tags, Sprite(id, PlaceObject3Tag(p)));
        inner = id;
    }
    Place3 top;
    top.depth = 1;
    top.characterId = inner;
    top.matrix = IdentityMatrix();
    PutBytes(tags, PlaceObject3Tag(top));
    for (swf::Quality q : {swf::Quality::Low, swf::Quality::High}) {
        const QImage img = DrawAt(tags, QSize(100, 100), q);
        EXPECT_LT(qRed(img.pixel(50, 50)), 60);
        EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    }
}

// ---- cached bitmaps and opaque backgrounds

TEST(CacheAsBitmap, DrawsWhatTheObjectDrawsUncachedAtTheNearestWholePixel)
{
    // a sprite of two squares at a fraction of a pixel, (0.5, 0.35): cached, its picture's corner
    // (20.5, 20.35) is put down at (21, 20), so it draws what the uncached sprite draws at (1, 0),
    // at every quality
    for (swf::Quality q : {swf::Quality::Low, swf::Quality::High}) {
        QImage pictures[2];
        for (int cached = 0; cached < 2; ++cached) {
            Place3 p;
            p.depth = 1;
            p.characterId = 3;
            p.matrix = cached ? TranslateMatrix(10, 7) : TranslateMatrix(20, 0);
            p.cacheAsBitmap = cached;
            pictures[cached] = DrawAt(Concat({Box(1, 20, 20, 30, 30, {255, 0, 0, 255}), Box(2, 40, 40, 30, 30, {0, 0, 255, 128}),
                                            Sprite(3, Concat({Place(1, 1), Place(2, 2)})), PlaceObject3Tag(p)}),
                                      QSize(100, 100), q);
        }
        int differ = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb a = pictures[0].pixel(x, y), b = pictures[1].pixel(x, y);
                differ += std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                          std::abs(qBlue(a) - qBlue(b)) > 1;
            }
        EXPECT_EQ(differ, 0) << "quality " << int(q);
        EXPECT_EQ(pictures[1].pixel(21, 20) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pictures[1].pixel(20, 25) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(pictures[1].pixel(50, 30) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(pictures[1].pixel(51, 30) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST(OpaqueBackground, FillsTheObjectsBoundsBehindIt)
{
    // a ring-shaped sprite: its bounds are filled green where the shapes leave gaps
    Place3 p;
    p.depth = 1;
    p.characterId = 3;
    p.matrix = IdentityMatrix();
    p.opaqueBackground = std::array<uint8_t, 4>{0, 255, 0, 0}; // the alpha byte does not matter
    const QImage img = DrawAt(Concat({Box(1, 20, 20, 10, 10, {255, 0, 0, 255}), Box(2, 70, 70, 10, 10, {0, 0, 255, 255}),
                                    Sprite(3, Concat({Place(1, 1), Place(2, 2)})), PlaceObject3Tag(p)}),
                              QSize(100, 100));
    EXPECT_EQ(img.pixel(25, 25) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(75, 75) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(85, 85) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
