// Where filtered and blended pictures meet whole pixels: the first pixel of a gradient from
// transparent under an alpha layer, and where a blur filter puts its picture.
#include "engine/render/Effects.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfEffects.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace swftest;

namespace {

QImage DrawLow(const Bytes& tags)
{
    swf::Player p(Movie(tags));
    swf::RenderOptions o;
    o.quality = swf::Quality::Low;
    return swf::RenderFrameImage(p, QSize(100, 100), o);
}

QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// ---- an alpha child whose gradient runs from transparent, over a blue square in a layer

struct AlphaEdgeProbe {
    const char* name;
    int x;
    QRgb colour; // what the stage shows there
};

class AlphaGradientEdge : public testing::TestWithParam<AlphaEdgeProbe> {};

TEST_P(AlphaGradientEdge, FirstEntryCoversTheFirstPixels)
{
    const AlphaEdgeProbe& c = GetParam();
    // the gradient spans 200 px from x = 20 (its square of 32768 units scaled by 200 * 20 / 32768),
    // black from alpha 0 to 255: a pixel is under an eighth of an entry wide
    MatrixValues m;
    m.hasScale = true;
    m.a = m.d = 200.0 * 20 / 32768;
    m.tx = (20 + 100) * 20;
    const Bytes ramp = GradientFill(0x10, MatrixBytes(m), {{0, 0, 0, 0, 0}, {255, 0, 0, 0, 255}}, 3);
    Place3 child;
    child.depth = 2;
    child.characterId = 2;
    child.matrix = IdentityMatrix();
    child.blendMode = 11; // alpha
    Place3 holder;
    holder.depth = 1;
    holder.characterId = 3;
    holder.matrix = IdentityMatrix();
    holder.blendMode = 2; // layer
    const QImage img = DrawLow(Concat({FilledBox(1, 0, 0, 100, 100, SolidFill(0, 0, 255, 255, 3)),
                                     FilledBox(2, 10, 10, 80, 80, ramp),
                                     Sprite(3, Concat({Place(1, 1), PlaceObject3Tag(child)})), PlaceObject3Tag(holder)}));
    const QRgb got = Rgb(img, c.x, 50);
    EXPECT_NEAR(qRed(got), qRed(c.colour), 2) << std::hex << got;
    EXPECT_NEAR(qGreen(got), qGreen(c.colour), 2) << std::hex << got;
    EXPECT_NEAR(qBlue(got), qBlue(c.colour), 2) << std::hex << got;
    // above the child the square is as it was
    EXPECT_EQ(Rgb(img, c.x, 5), 0x0000FFu);
}

INSTANTIATE_TEST_SUITE_P(Pixels, AlphaGradientEdge, testing::Values(
    // the padded start: alpha 0 leaves the layer as it is
    AlphaEdgeProbe{"BeforeTheStart", 15, qRgb(0, 0, 255)},
    // centre 0.5 px past the start, 0.64 of an entry: still the first entry, so still untouched
    AlphaEdgeProbe{"FirstPixel", 20, qRgb(0, 0, 255)},
    // 40.5 px in: entry 51, so the blue keeps 51 / 255 of its alpha over the white stage
    AlphaEdgeProbe{"FortyPixelsIn", 60, qRgb(204, 204, 255)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a blur handing its picture on to a further filter

const std::array<float, 20> Unchanged{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

QImage Filtered(const std::vector<Bytes>& filters)
{
    Place3 p;
    p.depth = 1;
    p.characterId = 1;
    p.matrix = IdentityMatrix();
    p.filters = filters;
    return DrawLow(Concat({FilledBox(1, 40, 40, 20, 20, SolidFill(0, 0, 0, 255, 3)), PlaceObject3Tag(p)}));
}

struct ChainCase {
    const char* name;
    std::vector<Bytes> filters;
    int rowsUp; // how far the picture sits above the blur's own
};

class BlurInAChain : public testing::TestWithParam<ChainCase> {};

TEST_P(BlurInAChain, SitsWhereTheChainPutsIt)
{
    const ChainCase& c = GetParam();
    const QImage alone = Filtered({BlurFilter(10, 10, 1)});
    const QImage chained = Filtered(c.filters);
    // down the middle column and along the middle row, through the blurred edges on both sides
    for (int y = 25; y < 75; ++y)
        EXPECT_EQ(Rgb(chained, 50, y), Rgb(alone, 50, y + c.rowsUp)) << "row " << y;
    for (int x = 25; x < 75; ++x)
        EXPECT_EQ(Rgb(chained, x, 50), Rgb(alone, x, 50 + c.rowsUp)) << "column " << x;
    // the blur really reached out: grey past the square's edge, white far out
    EXPECT_NE(Rgb(alone, 36, 50), 0xFFFFFFu);
    EXPECT_EQ(Rgb(alone, 20, 50), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Chains, BlurInAChain, testing::Values(
    // a blur followed by another filter hands its picture on a row higher
    ChainCase{"BlurThenColourMatrix", {BlurFilter(10, 10, 1), ColorMatrixFilter(Unchanged)}, 1},
    // a blur last in the chain stays where a lone blur is
    ChainCase{"ColourMatrixThenBlur", {ColorMatrixFilter(Unchanged), BlurFilter(10, 10, 1)}, 0},
    // the lift is per blur handing on, not per filter: only the first blur here hands on
    ChainCase{"BlurThenUnchangedTwice", {BlurFilter(10, 10, 1), ColorMatrixFilter(Unchanged), ColorMatrixFilter(Unchanged)}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
