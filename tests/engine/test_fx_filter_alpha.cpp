// Filters that change what is transparent: a colour matrix's alpha row, a gradient glow knocked
// out or inner, on a grey 20 x 20 px square at (40, 40) of a white stage.
#include "engine/render/Effects.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfEffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace swftest;

namespace {

struct Probe {
    int x, y;
    QRgb colour;
    int tolerance;
};

struct AlphaCase {
    const char* name;
    Bytes filter;
    std::vector<Probe> probes;
};

class FilterAlpha : public testing::TestWithParam<AlphaCase> {};

TEST_P(FilterAlpha, PixelsAtChosenPoints)
{
    const AlphaCase& c = GetParam();
    ShapeBuilder sb(3, 1, 0);
    sb.Rectangle(40 * 20, 40 * 20, 20 * 20, 20 * 20, -1, 1);
    Bytes tags = Tag(32, DefineShapeBody(1, 3, Rect(800, 1200, 800, 1200), {SolidFill(100, 100, 100, 255, 3)}, {}, 1, 0,
                                         sb.Finish()));
    Place3 p;
    p.depth = 1;
    p.characterId = 1;
    p.matrix = IdentityMatrix();
    p.filters = {c.filter};
    PutBytes(tags, PlaceObject3Tag(p));
    swf::Player player(Movie(tags));
    swf::RenderOptions o;
    o.quality = swf::Quality::Low;
    const QImage img = swf::RenderFrameImage(player, QSize(100, 100), o);
    for (const Probe& probe : c.probes) {
        const QRgb got = img.pixel(probe.x, probe.y);
        const bool near = std::abs(qRed(got) - qRed(probe.colour)) <= probe.tolerance &&
                          std::abs(qGreen(got) - qGreen(probe.colour)) <= probe.tolerance &&
                          std::abs(qBlue(got) - qBlue(probe.colour)) <= probe.tolerance;
        EXPECT_TRUE(near) << "at (" << probe.x << ", " << probe.y << ") got " << std::hex << (got & 0xFFFFFF)
                          << " wanted " << (probe.colour & 0xFFFFFF);
    }
}

BevelRecord GlowOf(bool inner, bool knockout)
{
    BevelRecord r;
    r.blurX = r.blurY = 4;
    r.distance = 0;
    r.inner = inner;
    r.knockout = knockout;
    return r;
}

const Bytes GreenGlow(bool inner, bool knockout)
{
    // transparent green to opaque green: the glow is greenest where the blurred edge is densest
    return GradientFilter(4, {{0, 255, 0, 0}, {0, 255, 0, 255}}, {0, 255}, GlowOf(inner, knockout));
}

constexpr QRgb White = qRgb(255, 255, 255), Grey = qRgb(100, 100, 100);

INSTANTIATE_TEST_SUITE_P(Kinds, FilterAlpha, testing::Values(
    // the alpha row halves the square's alpha: half grey over white, the stage untouched
    AlphaCase{"ColourMatrixHalvesAlpha",
              ColorMatrixFilter({1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f, 0}),
              {{50, 50, qRgb(178, 178, 178), 2}, {30, 30, White, 0}}},
    // A box of 4 covers three cells and half of the two beyond: one pixel past the edge it holds
    // 1.5 of 4 cells of the square (level 95, cut down), as the first pixel inside holds of the
    // outside. That level picks ramp entry 95: green at 95 / 255 alpha.
    // knocked out: the square leaves a hole, the glow stays around it over the white stage
    AlphaCase{"GradientGlowKnockout", GreenGlow(false, true),
              {{50, 50, White, 0}, {39, 50, qRgb(160, 255, 160), 3}, {30, 50, White, 0}}},
    // inner: green over the grey along the inside of the edge, the middle and outside as they were
    AlphaCase{"GradientGlowInner", GreenGlow(true, false),
              {{50, 50, Grey, 2}, {40, 50, qRgb(63, 158, 63), 3}, {38, 50, White, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
