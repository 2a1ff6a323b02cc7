// The renderer's fast paths against plain formulas: what runs four pixels at a time or over a
// limited region must give the very pixels of the straightforward version.
#include "engine/render/Canvas.h"
#include "engine/render/Effects.h"
#include "engine/render/Paint.h"
#include "engine/render/PictureBands.h"
#include "engine/render/ByteMul.h"
#include "engine/render/CastRows.h"
#include "tests/support/GradientFormula.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace swf;
using swftest::Around;

namespace {

struct SpreadCase {
    std::string name;
    GradientPaint::Kind kind;
    Gradient::Spread spread;
    double focal;
    QTransform toGradient;
    int width; // odd widths leave one to three pixels after the last group of four
};

class RoundSpread : public testing::TestWithParam<SpreadCase> {};

// Each ramp entry names its index in blue and green, so the mix of two neighbours shows the fine
// position: blue carries entry i's weight, red entry i + 1's.
TEST_P(RoundSpread, EveryPixelMixesTheFormulasEntries)
{
    const SpreadCase& c = GetParam();
    const int w = c.width, h = 29;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    GradientPaint paint;
    paint.kind = c.kind;
    paint.spread = c.spread;
    paint.focal = c.focal;
    paint.toGradient = c.toGradient;
    for (int i = 0; i < 256; ++i) // even entries red 0, odd red 255: the mix of a pair shows the weight
        paint.ramp[size_t(i)] = 0xFF000000u | (i % 2 ? 0xFF0000u : 0u) | uint32_t(i) << 8 | uint32_t(255 - i);
    swftest::FillWithGradient(image, paint);

    int wrong = 0, distinct = 0, last = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QPointF g = swftest::GradientPoint(c.toGradient, x, y);
            const double t = swftest::GradientRatio(c.kind, c.focal, g.x(), g.y());
            const int fine = swftest::FineRampPosition(swftest::SpreadRatio(t, c.spread)), i = fine >> 8, f = fine & 255;
            uint32_t want = paint.ramp[size_t(i)];
            if (f && i < 255) {
                const uint32_t a = want, b = paint.ramp[size_t(i) + 1];
                want = 0;
                for (int s = 0; s < 32; s += 8)
                    want |= ((((a >> s) & 255) * (256 - f) + ((b >> s) & 255) * f + 128) >> 8) << s;
            }
            if (row[x] != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << row[x] << ", formula " << want;
            distinct += fine != last;
            last = fine;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(distinct, 200); // many rings and positions between entries, not a flat colour
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundSpread, testing::Values(
    SpreadCase{"RadialRepeat", GradientPaint::Kind::Radial, Gradient::Spread::Repeat, 0, Around(130, 14, 300), 261},
    SpreadCase{"RadialReflect", GradientPaint::Kind::Radial, Gradient::Spread::Reflect, 0, Around(40, 20, 500, 0.4), 262},
    SpreadCase{"RadialReflectSheared", GradientPaint::Kind::Radial, Gradient::Spread::Reflect, 0,
               QTransform(60, 25, -30, 140, -9000, -1200), 263},
    SpreadCase{"FocalRepeat", GradientPaint::Kind::Focal, Gradient::Spread::Repeat, 0.6, Around(130, 14, 250), 257},
    SpreadCase{"FocalRepeatBackwards", GradientPaint::Kind::Focal, Gradient::Spread::Repeat, -0.9,
               Around(90, 3, 400, 1.1), 259},
    SpreadCase{"FocalReflect", GradientPaint::Kind::Focal, Gradient::Spread::Reflect, 0.3, Around(200, 14, 180), 258}),
    [](const testing::TestParamInfo<SpreadCase>& info) { return info.param.name; });

// What one pixel of a layer blended in mode over one below must come out as: for normal blending
// src + dst * (255 - src alpha) / 255 rounded per channel, for the other modes the one-pixel blend.
uint32_t PixelFormula(BlendMode mode, uint32_t s, uint32_t d)
{
    if (mode != BlendMode::Normal)
        return BlendPixel(s, d, mode);
    uint32_t mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = ((d >> shift) & 255) * (255 - (s >> 24));
        mixed |= ((t + (t >> 8) + 128) >> 8) << shift;
    }
    return s + mixed;
}

std::string ModeName(const testing::TestParamInfo<BlendMode>& info)
{
    static const char* const names[] = {"",           "Normal", "Layer",  "Multiply", "Screen",
                                        "Lighten",    "Darken", "Difference", "Add", "Subtract",
                                        "Invert",     "Alpha",  "Erase",  "Overlay",  "HardLight"};
    return names[size_t(info.param)];
}

class BlendLayerRows : public testing::TestWithParam<BlendMode> {};

// Layers are blended several pixels at a time: every pixel as the one-pixel formula, with and
// without a mask, at any offset and width.
TEST_P(BlendLayerRows, EveryPixelAsThePixelFormula)
{
    const BlendMode mode = GetParam();
    std::mt19937 random(17);
    // clear, opaque, half, and anything at all (a channel above its alpha carries into the next)
    const uint32_t picks[] = {0u, 0xFF336699u, 0x80402010u, 0x01010101u, 0xFFFFFFFFu, 0x7F7F7F7Fu};
    const auto pixel = [&] {
        const uint32_t k = random() % 8;
        return k < 6 ? picks[k] : uint32_t(random());
    };
    struct Case {
        int width, height, atX, atY;
        bool masked;
    };
    for (const Case c : {Case{37, 5, 0, 0, false}, Case{4, 3, 3, 1, false}, Case{19, 7, -2, -1, false},
                         Case{33, 6, 5, 2, true}}) {
        QImage below(40, 9, QImage::Format_ARGB32_Premultiplied), layer(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < below.height(); ++y)
            for (int x = 0; x < below.width(); ++x)
                reinterpret_cast<uint32_t*>(below.scanLine(y))[x] = pixel();
        for (int y = 0; y < layer.height(); ++y) // rows of anything, of opaque colours, and clear
            for (int x = 0; x < layer.width(); ++x)
                reinterpret_cast<uint32_t*>(layer.scanLine(y))[x] =
                    y % 3 == 0 ? pixel() : y % 3 == 1 ? 0xFF000000u | uint32_t(random()) : 0u;
        const QImage before = below;
        Canvas canvas(below);
        if (c.masked) { // the left half of the picture only
            EdgeList half;
            half.MoveTo(QPointF(0, 0));
            half.LineTo(QPointF(20, 0));
            half.LineTo(QPointF(20, 9));
            half.LineTo(QPointF(0, 9));
            half.Close();
            canvas.BeginMask();
            canvas.AddToMask(half, false);
            canvas.EndMask();
        }
        BlendLayer(canvas, layer, QPoint(c.atX, c.atY), mode);
        int wrong = 0;
        for (int y = 0; y < below.height(); ++y)
            for (int x = 0; x < below.width(); ++x) {
                const uint32_t d = reinterpret_cast<const uint32_t*>(before.constScanLine(y))[x];
                const int lx = x - c.atX, ly = y - c.atY;
                uint32_t want = d;
                if (lx >= 0 && ly >= 0 && lx < c.width && ly < c.height && (!c.masked || x < 20)) {
                    const uint32_t s = reinterpret_cast<const uint32_t*>(layer.constScanLine(ly))[lx];
                    if (s != 0) // a clear layer pixel leaves what is below in every mode
                        want = PixelFormula(mode, s, d);
                }
                const uint32_t got = reinterpret_cast<const uint32_t*>(below.constScanLine(y))[x];
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << c.width << "x" << c.height << " at " << c.atX << "," << c.atY << ": pixel " << x
                                  << "," << y << " " << std::hex << got << ", formula " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BlendLayerRows, testing::Values(
    BlendMode::Normal, BlendMode::Multiply, BlendMode::Screen, BlendMode::Lighten, BlendMode::Darken,
    BlendMode::Difference, BlendMode::Add, BlendMode::Subtract, BlendMode::Invert, BlendMode::Alpha, BlendMode::Erase,
    BlendMode::Overlay, BlendMode::HardLight),
    ModeName);

// An upright unsmoothed bitmap: each pixel takes the texel under its centre, found for many
// pixels at once; repeating, clamped at the edges, and mapped far past the bitmap.
TEST(UprightBitmap, EveryPixelTakesTheTexelUnderItsCentre)
{
    QImage texels(7, 5, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < texels.height(); ++y)
        for (int x = 0; x < texels.width(); ++x) // opaque or half, naming their place
            reinterpret_cast<uint32_t*>(texels.scanLine(y))[x] =
                (x + y) % 3 ? 0xFF000000u | uint32_t(x) << 8 | uint32_t(y) : 0x80000000u | uint32_t(x) << 8 | uint32_t(y);
    struct Case {
        const char* name;
        QTransform toTexel;
        bool repeat;
    };
    for (const Case& c : {Case{"Enlarged", QTransform(0.13, 0, 0, 0.2, -1.3, 0.4), true},
                          Case{"Shrunk", QTransform(2.7, 0, 0, 0.5, 3.1, 0.2), true},
                          Case{"Mirrored", QTransform(-0.31, 0, 0, 0.25, 40, 0), false},
                          Case{"ClampedPastTheEdges", QTransform(0.05, 0, 0, 0.3, -2.2, -1), false},
                          Case{"FarPast", QTransform(3e7, 0, 0, 0.3, -1e9, 0), true}}) {
        const int w = 301, h = 13; // odd: pixels after the last group of four
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xFF0000FFu);
        BitmapPaint paint;
        paint.image = texels;
        paint.toTexel = c.toTexel;
        paint.repeat = c.repeat;
        paint.smooth = false;
        AreaPaints paints;
        paints.AddBitmap(paint);
        EdgeList area;
        area.MoveTo(QPointF(0, 0));
        area.LineTo(QPointF(w, 0));
        area.LineTo(QPointF(w, h));
        area.LineTo(QPointF(0, h));
        area.Close();
        Canvas canvas(image);
        canvas.FillAreas(area, false, paints);
        const auto wrap = [&](int i, int n) {
            return c.repeat ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
        };
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double u = c.toTexel.m11() * (x + 0.5) + c.toTexel.dx();
                const double v = c.toTexel.m22() * (y + 0.5) + c.toTexel.dy();
                uint32_t want = 0xFF0000FFu;
                if (std::abs(u) <= 1e9) {
                    const uint32_t t = reinterpret_cast<const uint32_t*>(
                        texels.constScanLine(wrap(int(std::floor(v)), 5)))[wrap(int(std::floor(u)), 7)];
                    // a half-clear texel over opaque blue: the blue shows at half, and the alpha is full
                    want = t >> 24 == 255 ? t : t + 0x7F00007Fu;
                }
                const uint32_t got = reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x];
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << c.name << ": pixel " << x << "," << y << " " << std::hex << got << ", formula " << want;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// A box blur as its definition reads: for each cell the sum of the cells within reach, the two
// cells just past it counted in part, for every pass across then down; cells outside count as 0.
// The filter keeps running sums and works out levels four at a time; the levels must be these.
std::vector<int> DirectBoxPass(const std::vector<int>& cells, int n, int stride, int count, double size)
{
    const int r = int(std::floor((size - 1) / 2));
    const double f = (size - 1) / 2 - r;
    std::vector<int> out(cells);
    for (int line = 0; line < count; ++line) {
        const int base = line * (stride == 1 ? n : 1);
        const auto at = [&](int i) { return i < 0 || i >= n ? 0 : cells[size_t(base + i * stride)]; };
        for (int i = 0; i < n; ++i) {
            int inner = 0;
            for (int k = -r; k <= r; ++k)
                inner += at(i + k);
            const int ends = at(i - r - 1) + at(i + r + 1);
            out[size_t(base + i * stride)] = std::min(255, int((inner + f * ends) * (1 / size) + 1e-6));
        }
    }
    return out;
}

TEST(BoxBlur, RunningSumsGiveTheDirectSums)
{
    const int w = 41, h = 23;
    std::mt19937 random(5);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) { // a block of opaque colour amid premultiplied noise
            const uint32_t a = x > 10 && x < 25 && y > 5 && y < 15 ? 255 : random() % 256;
            const auto level = [&] { return a ? uint32_t(random() % (a + 1)) : 0u; };
            reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = a << 24 | level() << 16 | level() << 8 | level();
        }
    struct Case {
        double sizeX, sizeY;
        int passes;
    };
    for (const Case c : {Case{2, 2, 1}, Case{3, 1, 1}, Case{1, 4.5, 2}, Case{5.25, 7, 3}, Case{10, 3, 1},
                         Case{30, 2.5, 2}, Case{90, 60, 1}}) {
        QImage blurred = image.copy();
        BoxBlur(blurred, c.sizeX, c.sizeY, c.passes);
        int wrong = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            std::vector<int> plane(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    plane[size_t(y) * w + x] = int(reinterpret_cast<const uint32_t*>(image.constScanLine(y))[x] >> shift & 255);
            for (int pass = 0; pass < c.passes; ++pass) {
                if (c.sizeX > 1)
                    plane = DirectBoxPass(plane, w, 1, h, c.sizeX);
                if (c.sizeY > 1)
                    plane = DirectBoxPass(plane, h, w, w, c.sizeY);
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t got = reinterpret_cast<const uint32_t*>(blurred.constScanLine(y))[x];
                    int want = plane[size_t(y) * w + x];
                    if (shift != 24) // no colour above its alpha
                        want = std::min(want, int(got >> 24));
                    if (int(got >> shift & 255) != want && ++wrong <= 5)
                        ADD_FAILURE() << "blur " << c.sizeX << "x" << c.sizeY << " passes " << c.passes << ": pixel " << x
                                      << "," << y << " channel at " << shift << " is " << (got >> shift & 255)
                                      << ", direct sums give " << want;
                }
        }
        EXPECT_EQ(wrong, 0) << c.sizeX << "x" << c.sizeY;
    }
}

// A bevel reads the blurred picture at two offsets, and past its edges reads nothing. Unblurred
// (a blur would spread into the room), on a picture whose object touches its edges, it must give
// what the same picture with room around it gives, where every read lands inside: the edge rows
// and columns are where a range is cut.
TEST(BevelEdges, ReadsPastThePictureAsClear)
{
    const int w = 29, h = 17, room = 40;
    std::mt19937 random(3);
    QImage tight(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = (x * 7 + y * 3) % 5 ? 255 : random() % 256;
            reinterpret_cast<uint32_t*>(tight.scanLine(y))[x] = a << 24 | (a / 2) << 8 | a / 3;
        }
    QImage roomy(w + 2 * room, h + 2 * room, QImage::Format_ARGB32_Premultiplied);
    roomy.fill(0);
    for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(tight.constScanLine(y)), w,
                    reinterpret_cast<uint32_t*>(roomy.scanLine(y + room)) + room);
    struct Case {
        double angle, distance;
        bool inner, knockout;
    };
    for (const Case c : {Case{0.785, 4, false, false}, Case{3.5, 6, true, false}, Case{0, 1, false, true},
                         Case{1.571, 3, true, true}, Case{-2.2, 0, false, false}, Case{0.3, 35, true, false}}) {
        FilterParams f;
        f.kind = FilterParams::Kind::Bevel;
        f.blurX = f.blurY = 1;
        f.passes = 1;
        f.strength = 1.5;
        f.angle = c.angle;
        f.distance = c.distance;
        f.inner = c.inner;
        f.knockout = c.knockout;
        f.color = {0, 0, 0, 255};
        f.highlight = {255, 255, 255, 255};
        QImage a = tight.copy(), b = roomy.copy();
        ApplyFilters(a, {f}, 1.0);
        ApplyFilters(b, {f}, 1.0);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t got = reinterpret_cast<const uint32_t*>(a.constScanLine(y))[x];
                const uint32_t want = reinterpret_cast<const uint32_t*>(b.constScanLine(y + room))[x + room];
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << "angle " << c.angle << " distance " << c.distance << ": pixel " << x << "," << y
                                  << " " << std::hex << got << ", with room " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// What a shadow, glow or bevel casts, put onto a row several pixels at a time: every pixel as the
// one-pixel version makes it, for each way of composing, over clear, opaque and part-covered
// pixels and every index.
TEST(CastRows, EveryPixelAsTheOnePixelCast)
{
    std::mt19937 random(23);
    struct Case {
        const char* name;
        Cast how;
        int keepAlpha;
    };
    for (const Case c : {Case{"Behind", Cast::Behind, 255}, Case{"BehindEverywhere", Cast::Behind, -1},
                         Case{"Outside", Cast::Outside, -1}, Case{"Alone", Cast::Alone, -1},
                         Case{"Inside", Cast::Inside, -1}, Case{"OnObject", Cast::OnObject, 0},
                         Case{"Over", Cast::Over, -1}}) {
        CastLook look{};
        look.how = c.how;
        look.keepAlpha = c.keepAlpha;
        for (int k = 0; k < CastLook::Size; ++k) {
            const float a = float(random() % 256) / 255.0f;
            look.a[k] = a;
            look.r[k] = a * float(random() % 256) / 255.0f;
            look.g[k] = a * float(random() % 256) / 255.0f;
            look.b[k] = a * float(random() % 256) / 255.0f;
            look.none[k] = k % 7 == 0 ? -1 : 0;
            look.onClear[k] = int32_t(PackUnits(look.a[k], look.r[k], look.g[k], look.b[k]));
        }
        constexpr int w = 45; // five groups of eight and a few left over
        std::vector<uint32_t> row(w);
        std::vector<uint16_t> index(w);
        for (int round = 0; round < 40; ++round) {
            for (int x = 0; x < w; ++x) {
                const uint32_t pick = random() % 4, alpha = random() % 256;
                row[size_t(x)] = pick == 0 ? 0u : pick == 1 ? 0xFF000000u | (random() & 0xFFFFFF)
                                                            : alpha << 24 | (alpha * (random() % 256) / 255) << 8;
                index[size_t(x)] = uint16_t(random() % CastLook::Size);
            }
            const std::vector<uint32_t> before = row;
            CastRow(row.data(), index.data(), look, w);
            for (int x = 0; x < w; ++x) {
                const uint32_t want = CastPixel(before[size_t(x)], index[size_t(x)], look);
                ASSERT_EQ(row[size_t(x)], want) << c.name << " pixel " << x << " over " << std::hex << before[size_t(x)];
            }
        }
    }
}

// One box pass of a plane by the formula, cell by cell: a box of size cells centred on each, its
// two end cells counted in part, cells outside counting 0, whole levels cut down.
std::vector<int> BoxPassByFormula(const std::vector<int>& cells, int w, int h, double size, bool across)
{
    const int r = int(std::floor((size - 1) / 2));
    const double f = (size - 1) / 2 - r;
    std::vector<int> out(cells.size());
    const auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : cells[size_t(y * w + x)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = across ? 1 : 0, dy = across ? 0 : 1;
            int inner = 0;
            for (int i = -r; i <= r; ++i)
                inner += at(x + i * dx, y + i * dy);
            const int ends = at(x - (r + 1) * dx, y - (r + 1) * dy) + at(x + (r + 1) * dx, y + (r + 1) * dy);
            out[size_t(y * w + x)] = std::min(255, int((inner + f * ends) / size + 1e-6));
        }
    return out;
}

// A box blur works out only what non-zero cells reach: the same picture as the formula run over
// every cell, for blobs far apart, near the edges and close together, at whole and part sizes.
TEST(BoxBlurReach, SparsePicturesAsTheFormulaEverywhere)
{
    struct Case {
        double sizeX, sizeY;
        int passes;
    };
    constexpr int w = 331, h = 97;
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    std::mt19937 random(31);
    // blobs: at the corners, alone in the middle of long empty stretches, a cluster, and single
    // cells, which reach least, at the ends of the runs of cells a blur looks at together
    for (const QRect blob : {QRect(0, 0, 4, 3), QRect(w - 3, h - 2, 3, 2), QRect(150, 40, 4, 3), QRect(300, 5, 4, 3),
                             QRect(64, 70, 4, 3), QRect(70, 72, 4, 3), QRect(127, 60, 4, 3), QRect(63, 20, 1, 1),
                             QRect(191, 88, 1, 1), QRect(256, 50, 1, 1)})
        for (int y = blob.top(); y <= blob.bottom(); ++y)
            for (int x = blob.left(); x <= blob.right(); ++x) {
                const uint32_t a = 1 + random() % 255;
                reinterpret_cast<uint32_t*>(picture.scanLine(y))[x] = a << 24 | (a * (random() % 256) / 255) << 16 | a / 2;
            }
    for (int dot = 0; dot < 40; ++dot) // and single cells anywhere
        reinterpret_cast<uint32_t*>(picture.scanLine(int(random() % h)))[random() % w] = 0xFF102030u;
    for (const Case c : {Case{5, 5, 1}, Case{7.6, 3.2, 2}, Case{40, 1, 1}, Case{1, 23.5, 3}, Case{90, 90, 2}}) {
        QImage blurred = picture.copy();
        BoxBlur(blurred, c.sizeX, c.sizeY, c.passes);
        int wrong = 0;
        std::array<std::vector<int>, 4> planes;
        for (int channel = 0; channel < 4; ++channel) {
            std::vector<int>& cells = planes[size_t(channel)];
            cells.resize(size_t(w * h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    cells[size_t(y * w + x)] =
                        int(reinterpret_cast<const uint32_t*>(picture.constScanLine(y))[x] >> (24 - 8 * channel)) & 0xFF;
            for (int pass = 0; pass < c.passes; ++pass) {
                if (c.sizeX > 1)
                    cells = BoxPassByFormula(cells, w, h, c.sizeX, true);
                if (c.sizeY > 1)
                    cells = BoxPassByFormula(cells, w, h, c.sizeY, false);
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto cell = [&](int channel) { return uint32_t(planes[size_t(channel)][size_t(y * w + x)]); };
                const uint32_t a = cell(0);
                const uint32_t want = a << 24 | std::min(cell(1), a) << 16 | std::min(cell(2), a) << 8 | std::min(cell(3), a);
                const uint32_t got = reinterpret_cast<const uint32_t*>(blurred.constScanLine(y))[x];
                if (got != want && ++wrong <= 5)
                    ADD_FAILURE() << c.sizeX << "x" << c.sizeY << " passes " << c.passes << ": pixel " << x << "," << y
                                  << " " << std::hex << got << ", formula " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The four samples of a pixel averaged, several pixels at a time: each channel (a + b + c + d + 2) / 4,
// stored, or put over what the row holds as a painter blends a premultiplied pixel.
TEST(SampleAverage, EveryPixelAsTheFormula)
{
    std::mt19937 random(41);
    constexpr int n = 45; // five groups of eight and a few left over
    for (const bool over : {false, true}) {
        for (int round = 0; round < 30; ++round) {
            std::array<std::vector<uint32_t>, 4> samples;
            for (auto& s : samples) {
                s.resize(n);
                for (uint32_t& p : s) { // opaque, clear or part covered; the same in all four for some
                    const uint32_t a = random() % 3 == 0 ? 255 : random() % 256;
                    p = a << 24 | (a * (random() % 256) / 255) << 16 | (a * (random() % 256) / 255) << 8 | a / 3;
                }
            }
            std::vector<uint32_t> row(n);
            for (uint32_t& p : row)
                p = 0xFF000000u | uint32_t(random());
            const std::vector<uint32_t> before = row;
            AverageRow(samples[0].data(), samples[1].data(), samples[2].data(), samples[3].data(), row.data(), n, over);
            for (int x = 0; x < n; ++x) {
                uint32_t v = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint32_t sum = 2;
                    for (const auto& s : samples)
                        sum += (s[size_t(x)] >> shift) & 0xFF;
                    v |= (sum / 4) << shift;
                }
                uint32_t want = v;
                if (over && v >> 24 != 255) {
                    const uint32_t d = before[size_t(x)], k = 255 - (v >> 24);
                    want = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        const uint32_t t = ((d >> shift) & 0xFF) * k;
                        want |= ((((v >> shift) & 0xFF) + ((t + (t >> 8) + 128) >> 8)) & 0xFF) << shift;
                    }
                }
                ASSERT_EQ(row[size_t(x)], want) << (over ? "over" : "stored") << " pixel " << x;
            }
        }
    }
}

// Gradient ramps are kept from one fill to the next: each answers only its own gradient and colour
// transform, and one made again after others pushed it out is the same.
TEST(GradientRamps, KeptRampsAnswerOnlyTheirOwnGradient)
{
    const auto gradient = [](uint8_t middle, Gradient::Interpolation interpolation) {
        Gradient g;
        g.interpolation = interpolation;
        g.records = {{0, Rgba{255, 0, 0, 255}}, {middle, Rgba{0, 0, 255, 128}}, {255, Rgba{0, 255, 0, 255}}};
        return g;
    };
    ColorTransform darker;
    darker.rMul = darker.gMul = darker.bMul = 128;
    const Gradient plain = gradient(128, Gradient::Interpolation::Normal);
    const Gradient linear = gradient(128, Gradient::Interpolation::Linear);
    const Gradient moved = gradient(100, Gradient::Interpolation::Normal);
    const auto a = GradientRamp(plain, {}), b = GradientRamp(linear, {}), c = GradientRamp(moved, {});
    const auto d = GradientRamp(plain, darker);
    EXPECT_NE(a[64], b[64]);  // mixed in linear light
    EXPECT_NE(a[110], c[110]); // the middle colour elsewhere
    EXPECT_NE(a[64], d[64]);  // darkened
    for (int i = 0; i < 40; ++i) // others, enough to push the first ones out
        (void)GradientRamp(gradient(uint8_t(1 + i), Gradient::Interpolation::Normal), {});
    EXPECT_EQ(GradientRamp(plain, {}), a);
    EXPECT_EQ(GradientRamp(linear, {}), b);
    EXPECT_EQ(GradientRamp(moved, {}), c);
    EXPECT_EQ(GradientRamp(plain, darker), d);
    EXPECT_EQ(GradientRamp(Gradient{}, {}), (std::array<uint32_t, 256>{}));
}

} // namespace

// Runs of opaque colours are stored eight pixels at a time, overlapping or through a mask at
// their ends: every length from nothing to several groups, at every offset within a group, must
// colour its own pixels and leave its neighbours as they were; a translucent run between them
// is blended, and a clip mask keeps the stores to its pixels.
TEST(SolidRuns, EveryRunCoversItsOwnPixelsOnly)
{
    constexpr int Width = 96, Lengths = 42;
    const uint32_t opaque[2] = {0xFF2040A0u, 0xFFC08010u}, translucent = 0x80402000u; // premultiplied
    const auto background = [](int x, int y) { return 0xFF000000u | uint32_t(x * 2 + y * 131) % 0xFFFFFF; };
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "under a clip mask" : "no mask");
        QImage image(Width, Lengths * 8, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < Width; ++x)
                reinterpret_cast<uint32_t*>(image.scanLine(y))[x] = background(x, y);
        Canvas canvas(image);
        // the mask lets every third column through
        const auto through = [&](int x) { return !masked || x % 3 != 1; };
        if (masked) {
            canvas.BeginMask();
            for (int x = 0; x < Width; ++x) {
                if (!through(x))
                    continue;
                EdgeList column;
                column.MoveTo({double(x), 0});
                column.LineTo({x + 1.0, 0});
                column.LineTo({x + 1.0, double(image.height())});
                column.LineTo({double(x), double(image.height())});
                column.Close();
                canvas.AddToMask(column, false);
            }
            canvas.EndMask();
        }
        // row y: a run of length y / 8 from column 3 + y % 8, a translucent run of 2, then an
        // opaque run of the same length again, three areas of one shape
        EdgeList areas;
        const auto box = [&](int style, int x0, int x1, int y) {
            areas.SetStyles(style, -1);
            areas.MoveTo({double(x0), double(y)});
            areas.LineTo({double(x1), double(y)});
            areas.LineTo({double(x1), y + 1.0});
            areas.LineTo({double(x0), y + 1.0});
            areas.Close();
        };
        for (int y = 0; y < image.height(); ++y) {
            const int n = y / 8, x = 3 + y % 8;
            box(0, x, x + n, y);
            box(1, x + n, x + n + 2, y);
            box(2, x + n + 2, x + 2 * n + 2, y);
        }
        AreaPaints paints;
        paints.AddSolid(opaque[0]);
        paints.AddSolid(translucent);
        paints.AddSolid(opaque[1]);
        canvas.FillAreas(areas, false, paints);
        if (masked)
            canvas.PopMask();
        for (int y = 0; y < image.height(); ++y) {
            const int n = y / 8, x0 = 3 + y % 8;
            const uint32_t* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < Width; ++x) {
                uint32_t want = background(x, y);
                if (through(x)) {
                    if (x >= x0 && x < x0 + n)
                        want = opaque[0];
                    else if (x >= x0 + n && x < x0 + n + 2)
                        want = translucent + ByteMul(want, 255 - (translucent >> 24));
                    else if (x >= x0 + n + 2 && x < x0 + 2 * n + 2)
                        want = opaque[1];
                }
                if (row[x] != want) {
                    ADD_FAILURE() << "run length " << n << " from column " << x0 << ": pixel " << x << " is "
                                  << std::hex << row[x] << ", not " << want;
                    return;
                }
            }
        }
    }
}
