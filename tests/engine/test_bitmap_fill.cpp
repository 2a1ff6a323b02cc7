// Bitmap fills drawn at each quality: a bitmap shown at its own size keeps its texels.
#include "tests/support/OneFrameMovie.h"

#include <gtest/gtest.h>

using namespace swftest;

namespace {

// DefineBitsLossless2 of a w x h picture whose every texel differs from its neighbours.
Bytes NoisyBitmap(uint16_t id, int w, int h)
{
    Bytes raw;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            PutU8(raw, 255);
            PutU8(raw, uint8_t(x * 37 + y * 11));
            PutU8(raw, uint8_t(x * 5 + y * 71));
            PutU8(raw, uint8_t((x ^ y) * 29));
        }
    Bytes b;
    PutU16(b, id);
    PutU8(b, 5);
    PutU16(b, uint16_t(w));
    PutU16(b, uint16_t(h));
    PutBytes(b, ZlibDeflate(raw));
    return Tag(36, b);
}

// A w x h px rectangle at the origin filled with bitmap 1 (type 0x41 clipped, 0x40 repeating), one
// texel per pixel.
Bytes BitmapRectangle(uint16_t id, int w, int h, uint8_t type)
{
    Bytes fill;
    PutU8(fill, type);
    PutU16(fill, 1);
    MatrixValues m;
    m.a = m.d = 20;
    m.hasScale = true;
    PutBytes(fill, MatrixBytes(m));
    ShapeBuilder sb(3, 1, 0);
    sb.Rectangle(0, 0, w * 20, h * 20, -1, 1);
    return Tag(32, DefineShapeBody(id, 3, Rect(0, w * 20, 0, h * 20), {fill}, {}, 1, 0, sb.Finish()));
}

struct OwnSizeCase {
    const char* name;
    uint8_t fillType;
    int32_t tx, ty; // twips
};

class BitmapAtOwnSize : public testing::TestWithParam<OwnSizeCase> {};

TEST_P(BitmapAtOwnSize, HighQualityGivesTheLowQualityPixels)
{
    const OwnSizeCase& c = GetParam();
    const auto movie = Movie(Concat({NoisyBitmap(1, 40, 30), BitmapRectangle(2, 40, 30, c.fillType),
                                   Place(1, 2, TranslateMatrix(c.tx, c.ty))}));
    const QImage low = Draw(movie, swf::Quality::Low);
    const QImage high = Draw(movie, swf::Quality::High);
    int differ = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differ += low.pixel(x, y) != high.pixel(x, y);
    EXPECT_EQ(differ, 0);
    // and the texels are where they belong: texel (3, 2) at pixel (tx/20 + 3, ty/20 + 2)
    const int px = c.tx / 20 + 3, py = c.ty / 20 + 2;
    EXPECT_EQ(At(high, px, py), qRgb(3 * 37 + 2 * 11, 3 * 5 + 2 * 71, (3 ^ 2) * 29) & 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Placements, BitmapAtOwnSize, testing::Values(
    OwnSizeCase{"ClippedOnWholePixels", 0x41, 200, 400},
    OwnSizeCase{"RepeatingOnWholePixels", 0x40, 0, 0},
    OwnSizeCase{"NonSmoothedClipped", 0x43, 600, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapFill, ScaledBitmapIsStillSmoothedAtHighQuality)
{
    // twice its size: smoothing mixes neighbouring texels, so high and low differ inside
    Bytes fill;
    PutU8(fill, 0x41);
    PutU16(fill, 1);
    MatrixValues m;
    m.a = m.d = 40;
    m.hasScale = true;
    PutBytes(fill, MatrixBytes(m));
    ShapeBuilder sb(3, 1, 0);
    sb.Rectangle(0, 0, 1600, 1200, -1, 1);
    const auto movie = Movie(Concat({NoisyBitmap(1, 40, 30),
                                   Tag(32, DefineShapeBody(2, 3, Rect(0, 1600, 0, 1200), {fill}, {}, 1, 0, sb.Finish())),
                                   Place(1, 2)}));
    const QImage low = Draw(movie, swf::Quality::Low);
    const QImage high = Draw(movie, swf::Quality::High);
    int differ = 0;
    for (int y = 1; y < 59; ++y)
        for (int x = 1; x < 79; ++x)
            differ += low.pixel(x, y) != high.pixel(x, y);
    EXPECT_GT(differ, 1000);
}

} // namespace
