// Large pictures are drawn in bands by two threads, and straight into the painter's image when
// they can: each band must hold exactly the rows of the picture drawn whole.
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/swf/Movie.h"
#include "tests/support/Corpus.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfEffects.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using namespace swf;

namespace {

// Solid, translucent and gradient areas, half of them inside a circular mask and one straddling
// its edge, drawn onto canvas.
void DrawScene(Canvas& canvas, int w, int h)
{
    const auto polygon = [](std::initializer_list<QPointF> points) {
        EdgeList list;
        bool first = true;
        for (QPointF p : points) {
            if (first)
                list.MoveTo(p);
            else
                list.LineTo(p);
            first = false;
        }
        list.Close();
        return list;
    };
    EdgeList back = polygon({{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}});
    canvas.FillSolid(back, false, 0xFF204060);

    GradientPaint radial;
    radial.kind = GradientPaint::Kind::Radial;
    radial.toGradient = QTransform::fromTranslate(-w / 2.0, -h / 2.0) * QTransform::fromScale(400, 300);
    for (int i = 0; i < 256; ++i)
        radial.ramp[size_t(i)] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i);
    GradientPaint linear;
    linear.kind = GradientPaint::Kind::Linear;
    linear.spread = Gradient::Spread::Reflect;
    linear.toGradient = QTransform(300, 90, -40, 260, -9000, -2000);
    for (int i = 0; i < 256; ++i) // translucent: blended over what is below
        linear.ramp[size_t(i)] = uint32_t(i / 2) << 24 | uint32_t(i / 2) << 8;
    AreaPaints paints;
    paints.AddGradient(radial);
    paints.AddGradient(linear);
    paints.AddSolid(0x80400000);

    canvas.BeginMask();
    EdgeList circle;
    circle.MoveTo(QPointF(w * 0.5 + h * 0.4, h * 0.5));
    for (int i = 1; i < 64; ++i) {
        const double a = i * 2 * M_PI / 64;
        circle.LineTo(QPointF(w * 0.5 + h * 0.4 * std::cos(a), h * 0.5 + h * 0.4 * std::sin(a)));
    }
    circle.Close();
    canvas.AddToMask(circle, false);
    canvas.EndMask();
    EdgeList areas;
    areas.SetStyles(0, -1);
    areas.AddPath([&] {
        QPainterPath p;
        p.addRect(QRectF(3.3, 2.7, w - 9.1, h - 6.4));
        return p;
    }());
    areas.SetStyles(1, -1);
    areas.MoveTo(QPointF(w * 0.1, h * 0.9));
    areas.LineTo(QPointF(w * 0.5, h * 0.05));
    areas.LineTo(QPointF(w * 0.95, h * 0.8));
    areas.Close();
    canvas.FillAreas(areas, false, paints);
    canvas.PopMask();

    EdgeList over;
    over.SetStyles(1, -1);
    over.MoveTo(QPointF(0, h * 0.3));
    over.QuadTo(QPointF(w * 0.5, -h * 0.2), QPointF(w, h * 0.6));
    over.LineTo(QPointF(w * 0.2, h));
    over.Close();
    over.SetStyles(2, -1);
    over.MoveTo(QPointF(w * 0.6, 0));
    over.LineTo(QPointF(w * 0.7, h));
    over.LineTo(QPointF(w * 0.4, h));
    over.Close();
    canvas.FillAreas(over, true, paints);
}

TEST(CanvasBands, EachBandHoldsTheRowsOfTheWholePicture)
{
    const int w = 157, h = 83;
    QImage whole(w, h, QImage::Format_ARGB32_Premultiplied);
    whole.fill(0);
    {
        Canvas canvas(whole);
        DrawScene(canvas, w, h);
    }
    // bands of one row, at the edges, across the mask's edge, and through the middle
    const std::vector<std::pair<int, int>> bands = {{0, 1}, {1, 16}, {17, 30}, {47, 1}, {48, 34}, {82, 1}};
    for (const auto& [top, rows] : bands) {
        SCOPED_TRACE("band from row " + std::to_string(top) + ", " + std::to_string(rows) + " rows");
        QImage band(w, rows, QImage::Format_ARGB32_Premultiplied);
        band.fill(0);
        Canvas canvas(band, top);
        EXPECT_EQ(canvas.Bounds(), QRect(0, top, w, rows));
        DrawScene(canvas, w, h);
        int wrong = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; ++x)
                if (band.pixel(x, y) != whole.pixel(x, top + y) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << top + y << ": " << std::hex << band.pixel(x, y)
                                  << " in the band, " << whole.pixel(x, top + y) << " whole";
        EXPECT_EQ(wrong, 0);
    }
    // the fixture shows more than a flat colour inside and outside the mask
    EXPECT_NE(whole.pixel(w / 2, h / 2), whole.pixel(2, 2));
    EXPECT_NE(whole.pixel(w / 2, h / 2), whole.pixel(w / 2 + 3, h / 2 + 2));
}

std::shared_ptr<const MovieDefinition> CorpusMovie(const std::string& path)
{
    const auto dir = swftest::CorpusDir();
    if (!dir)
        return nullptr;
    std::ifstream in(*dir / path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return bytes.empty() ? nullptr : DecodeMovie(bytes);
}

// Fractions of pixels that differ at all, and by more than a few levels in a channel.
std::pair<double, double> Differences(const QImage& a, const QImage& b)
{
    int64_t any = 0, large = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q)
                continue;
            ++any;
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            large += d > 4;
        }
    const double n = double(a.width()) * a.height();
    return {double(any) / n, double(large) / n};
}

// A full-screen frame (drawn in bands by two threads, straight into the image) against the same
// frame drawn through a painter onto a small image that shows one window of it: a picture of one
// band, drawn the old way, then copied by the painter. Only the shift of the window may move a
// gradient's or an edge's rounding by a step.
void ExpectWindowsMatch(const Player& player, const std::vector<QRect>& windows)
{
    for (Quality q : {Quality::High, Quality::Low}) {
        RenderOptions options;
        options.quality = q;
        const QImage full = RenderFrameImage(player, QSize(1920, 1080), options);
        for (const QRect& window : windows) {
            SCOPED_TRACE(std::string(q == Quality::High ? "high" : "low") + " window at " +
                         std::to_string(window.x()) + "," + std::to_string(window.y()));
            QImage part(window.size(), QImage::Format_ARGB32); // not premultiplied: the painter copies
            part.fill(Qt::white);
            QPainter painter(&part);
            painter.translate(-window.x(), -window.y());
            RenderFrame(player, painter, QRectF(0, 0, 1920, 1080), options);
            painter.end();
            const auto [any, large] = Differences(full.copy(window).convertToFormat(QImage::Format_ARGB32), part);
            EXPECT_LT(any, 0.002);
            EXPECT_LT(large, 0.0005);
        }
    }
}

class FullScreenFrame : public testing::TestWithParam<std::string> {};

TEST_P(FullScreenFrame, BandsMatchTheFrameDrawnWhole)
{
    const auto movie = CorpusMovie(GetParam());
    if (!movie)
        GTEST_SKIP() << "corpus not found";
    Player player(movie);
    player.GotoFrame(std::max(1, int(std::lround(player.TotalFrames() * 0.618))));
    // windows of one band each, across several of the full picture's bands (273 rows at this width)
    // and at its edges
    ExpectWindowsMatch(player, {QRect(800, 120, 320, 700), QRect(0, 780, 360, 300), QRect(1500, 0, 420, 150)});
}

// A full-screen frame draws its layers ahead of its bands, the two threads taking one layer after
// another, and the passes blend them in their order; a window small enough for one thread draws
// each layer where its pass reaches it. Translucent boxes overlapping in a grid, each a layer of
// its own (filters, blend modes, a cached bitmap), so any layer out of order or lost shows.
TEST(FullScreenFrameLayers, DrawnAheadAsInThePasses)
{
    using namespace swftest;
    Bytes tags;
    const std::vector<Bytes> filters = {
        GlowFilter(ShadowRecord{{0, 0, 200, 255}, 5, 5}),
        DropShadowFilter(ShadowRecord{{40, 0, 0, 200}, 3, 6, 0.7, 4}),
        BlurFilter(4, 2, 2),
        BevelFilter(BevelRecord{{0, 0, 0, 255}, {255, 255, 255, 255}, 2, 2}),
    };
    for (int i = 0; i < 24; ++i) {
        const uint16_t id = uint16_t(i + 1);
        tags = Concat({tags, Box(id, (i % 6) * 15 + 2, (i / 6) * 22 + 4, 24, 30,
                                 Rgba8{uint8_t(40 * (i % 6)), uint8_t(60 * (i / 6)), uint8_t(255 - 10 * i), 170})});
        Place3 p;
        p.depth = uint16_t(i + 1);
        p.characterId = id;
        if (i % 5 == 4)
            p.cacheAsBitmap = 1;
        else
            p.filters = {filters[size_t(i % 4)]};
        if (i % 3 == 2)
            p.blendMode = 3 + i % 4; // multiply, screen, lighten, darken
        tags = Concat({tags, PlaceObject3Tag(p)});
    }
    Player player(Movie(tags));
    // the stage (100 px) shows as 1080 px from x 420; windows under 200,000 pixels, across
    // the full picture's bands
    ExpectWindowsMatch(player, {QRect(440, 20, 420, 460), QRect(820, 250, 400, 480), QRect(1000, 640, 480, 400),
                                QRect(420, 700, 300, 380)});
    // the boxes are drawn: layered colour in the middle of the grid, not the background
    const QImage full = RenderFrameImage(player, QSize(1920, 1080), {});
    EXPECT_NE(full.pixel(960, 540) & 0xFFFFFF, 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FullScreenFrame,
                         testing::Values("ruffle-visual/simple_shapes/gradients/focal_radial/test.swf",
                                         "ruffle-visual/simple_shapes/masks_equal_clipdepth/test.swf",
                                         "ruffle-visual/simple_shapes/heavy_tesselation/test.swf",
                                         "ruffle-visual/filters/any_blur_scales_with_screen/test.swf",
                                         "ruffle-visual/blend_modes/multiply/test.swf",
                                         "ruffle-visual/filters/glow_with_alpha_strength/test.swf"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param.substr(14, info.param.size() - 14 - 9))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
