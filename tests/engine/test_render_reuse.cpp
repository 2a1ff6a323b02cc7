// What the renderer keeps and leaves out to draw faster must not change a pixel: stroked outlines
// kept from one draw to the next, placed by a new translation, and shapes left out of the bands
// of a large picture that their edges do not reach.
#include "engine/render/Helpers.h"
#include "engine/render/StrokeCache.h"
#include "tests/support/OneFrameMovie.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace swf;
using namespace swftest;

namespace {

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// LINESTYLE2 of round caps and joins, solid, optionally kept from horizontal scaling.
Bytes LineStyle2(uint16_t width, bool noHScale, std::array<uint8_t, 4> rgba)
{
    return Bytes{uint8_t(width & 0xFF), uint8_t(width >> 8), uint8_t(noHScale ? 0x04 : 0x00), 0x00,
                 rgba[0], rgba[1], rgba[2], rgba[3]};
}

// A filled, outlined blob of straight and curved edges around (0, 0), about 40 x 30 px, the
// outline of the given width (twips); DefineShape4 so the line can be kept from scaling.
Bytes Blob(uint16_t id, uint16_t width, bool noHScale)
{
    ShapeBuilder sb(4, 1, 1);
    sb.Change(-1, 1, 1, true, -400, -300);
    sb.Line(500, 0).Curve(300, 0, 0, 300).Curve(0, 250, -350, 50).Line(-250, -150).Curve(-200, -100, 0, -250).Line(0, -100);
    return Tag(83, DefineShapeBody(id, 4, swftest::Rect(-500, 500, -400, 450), {SolidFill(240, 200, 40, 255, 4)},
                                   {LineStyle2(width, noHScale, {20, 40, 200, 255})}, 1, 1, sb.Finish()));
}

Bytes PlaceAt(uint16_t depth, MatrixValues m)
{
    Place2 p;
    p.depth = depth;
    p.characterId = 1;
    p.matrix = MatrixBytes(m);
    return Tag(26, PlaceObject2Body(p));
}

QImage DrawAt(const std::shared_ptr<const MovieDefinition>& movie, QSize size, Quality quality = Quality::High)
{
    Player player(movie);
    RenderOptions options;
    options.quality = quality;
    return RenderFrameImage(player, size, options);
}

int Differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

struct StrokeCacheOff {
    StrokeCacheOff() { StrokeCache::SetEnabled(false); }
    ~StrokeCacheOff() { StrokeCache::SetEnabled(true); }
};

} // namespace

// Two placements of one shape under the same linear part share one outline each line; drawn from
// it, moved by their own translations (whole and fractional pixels), every pixel matches the
// picture stroked afresh at each draw.
TEST(RenderReuse, KeptOutlinesMovedElsewhereMatchFreshStrokes)
{
    struct Case {
        const char* what;
        uint16_t width;
        bool noHScale;
        MatrixValues first, second; // same linear part
    };
    const auto at = [](double a, double b, double c, double d, int32_t tx, int32_t ty) {
        MatrixValues m;
        m.a = a, m.b = b, m.c = c, m.d = d, m.tx = tx, m.ty = ty;
        m.hasScale = a != 1 || d != 1;
        m.hasRotate = b != 0 || c != 0;
        return m;
    };
    const std::vector<Case> cases = {
        {"scaled: stroked in shape space", 60, false, at(1.5, 0, 0, 1.25, 600, 500), at(1.5, 0, 0, 1.25, 1317, 1403)},
        {"rotated: stroked in shape space", 80, false, at(0.866, 0.5, -0.5, 0.866, 700, 650),
         at(0.866, 0.5, -0.5, 0.866, 1251, 1377)},
        {"skewed: stroked on screen", 70, false, at(1, 0.3, 0.5, 1.2, 500, 520), at(1, 0.3, 0.5, 1.2, 1333, 1291)},
        {"kept from scaling: stroked on screen", 50, true, at(2, 0, 0, 0.5, 700, 500), at(2, 0, 0, 0.5, 1111, 1517)},
        {"thin: a hairline, never kept", 4, false, at(1, 0, 0, 1, 613, 505), at(1, 0, 0, 1, 1207, 1431)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto movie = Movie(Join({Blob(1, c.width, c.noHScale), PlaceAt(1, c.first), PlaceAt(2, c.second)}));
        ASSERT_TRUE(movie);
        for (const QSize size : {QSize(100, 100), QSize(317, 241)}) {
            QImage fresh;
            {
                StrokeCacheOff off;
                fresh = DrawAt(movie, size);
            }
            const size_t before = StrokeCache::Shared().Entries();
            const QImage kept = DrawAt(movie, size);
            const QImage again = DrawAt(movie, size); // from outlines kept by the picture before
            EXPECT_EQ(StrokeCache::Shared().Entries(), before + (c.width > 10 ? 1 : 0))
                << "one outline for both placements and all sample passes";
            EXPECT_EQ(Differing(kept, fresh), 0) << size.width() << " px wide";
            EXPECT_EQ(Differing(again, fresh), 0) << size.width() << " px wide";
        }
        // the outline shows: the line's blue at the blob's left edge, the fill inside
        const QImage small = DrawAt(movie, QSize(100, 100));
        const QPointF centre(c.first.tx / 20.0, c.first.ty / 20.0);
        EXPECT_EQ(At(small, int(centre.x()), int(centre.y())), 0xF0C828u);
    }
}

TEST(RenderReuse, StrokeCacheBuildsOnceAndLetsGoOfTheLeastUsed)
{
    StrokeCache cache(1 << 20, 2);
    int builds = 0;
    const auto square = [&builds] {
        ++builds;
        QPainterPath p;
        p.addRect(0, 0, 10, 10);
        return p;
    };
    auto owner = std::make_shared<int>(0);
    const int line = 0;
    const StrokeCache::Key a{&line, 1, 0, 0, 1, 2, 1}, b{&line, 2, 0, 0, 1, 2, 1}, c{&line, 1, 0, 0, 1, 3, 1};
    struct Step {
        const char* what;
        StrokeCache::Key key;
        bool built;
    };
    for (const Step& s : {Step{"first use", a, true}, Step{"the same again", a, false},
                          Step{"another linear part", b, true}, Step{"a kept one touched", a, false},
                          Step{"another width: b, least used, goes", c, true}, Step{"a stayed", a, false},
                          Step{"b made again", b, true}}) {
        const int was = builds;
        const auto outline = cache.Get(s.key, owner, square);
        ASSERT_TRUE(outline);
        EXPECT_EQ(builds - was, s.built ? 1 : 0) << s.what;
        EXPECT_EQ(outline->bounds, QRectF(0, 0, 10, 10)) << s.what;
        EXPECT_LE(cache.Entries(), 2u) << s.what;
    }
    // a new owner at a key whose owner is gone gets an outline of its own
    owner.reset();
    auto other = std::make_shared<int>(1);
    const int was = builds;
    cache.Get(b, other, square);
    EXPECT_EQ(builds, was + 1);

    // past the byte bound the older outlines go, the newest stays even alone over it
    StrokeCache tiny(1000, 100);
    const auto big = [] {
        QPainterPath p;
        for (int i = 0; i < 100; ++i)
            p.lineTo(i, i * i);
        return p;
    };
    tiny.Get(a, other, square);
    tiny.Get(b, other, big);
    EXPECT_EQ(tiny.Entries(), 1u);
    EXPECT_GT(tiny.Bytes(), 1000u);
}

// At 1920 x 1080 the picture is drawn in bands of 273 rows. Shapes crossing the seams, and one
// whose declared bounds lie (they cover only the top of the stage), show in every band they reach.
TEST(RenderReuse, ShapesShowInEveryBandTheirEdgesReach)
{
    // stage 100 x 100 px shown at 10.8 device px per stage px, from x = 420
    ShapeBuilder bar(3, 1, 0);
    bar.Rectangle(100, 100, 200, 1800, -1, 1);
    const Bytes lyingBar = Tag(32, DefineShapeBody(2, 3, swftest::Rect(100, 300, 0, 200), {SolidFill(200, 0, 0, 255, 3)}, {}, 1,
                                                   0, bar.Finish()));
    // a wide line across the first seam (device row 273 lies at stage y 25.28 px: 505.6 twips)
    ShapeBuilder wide(3, 0, 1);
    wide.Change(-1, -1, 1, true, 500, 505).Line(1000, 0);
    const Bytes wideLine = Tag(32, DefineShapeBody(3, 3, swftest::Rect(400, 1600, 400, 600), {},
                                                   {LineStyle1(60, 0, 0, 220, 255, 3)}, 0, 1, wide.Finish()));
    // a square wholly inside the second band (rows 273 .. 545: stage y 25.3 .. 50.5 px)
    const Bytes inner = SquareShape(4, 1700, 600, 200, 300, {0, 160, 0});
    // a curved line down through every seam
    ShapeBuilder curve(3, 0, 1);
    curve.Change(-1, -1, 1, true, 1300, 100).Curve(400, 900, -400, 900);
    const Bytes curved = Tag(32, DefineShapeBody(5, 3, swftest::Rect(1000, 1800, 0, 2000), {},
                                                 {LineStyle1(40, 120, 0, 120, 255, 3)}, 0, 1, curve.Finish()));
    const auto movie = Movie(Join({lyingBar, wideLine, inner, curved, Place(1, 2), Place(2, 3), Place(3, 4), Place(4, 5)}));
    ASSERT_TRUE(movie);
    const QImage picture = DrawAt(movie, QSize(1920, 1080));
    const auto device = [](double stageX, double stageY) { return QPoint(int(420 + stageX * 10.8), int(stageY * 10.8)); };
    struct Probe {
        const char* what;
        QPoint at;
        QRgb colour;
    };
    const std::vector<Probe> probes = {
        {"lying bar, top band", device(10, 12), 0xC80000},       {"lying bar, second band", device(10, 40), 0xC80000},
        {"lying bar, third band", device(10, 60), 0xC80000},     {"lying bar, last band", device(10, 90), 0xC80000},
        {"lying bar, at the first seam", QPoint(device(10, 0).x(), 273), 0xC80000},
        {"lying bar, just above it", QPoint(device(10, 0).x(), 272), 0xC80000},
        {"wide line above the seam", QPoint(device(50, 0).x(), 270), 0x0000DC},
        {"wide line below the seam", QPoint(device(50, 0).x(), 276), 0x0000DC},
        {"square in the second band", device(90, 40), 0x00A000}, {"background beside it", device(90, 55), 0xFFFFFF},
        // the curve lies at x = 67.1 px at stage y 10 px and at 90 px
        {"curve in the top band", device(67.1, 10), 0x780078},   {"curve in the last band", device(67.1, 90), 0x780078},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(picture, p.at.x(), p.at.y()), p.colour) << p.what;
    // the curve crosses each seam unbroken: some pixel of it on both rows next to every seam
    for (int seam : {273, 546, 819})
        for (int y : {seam - 1, seam}) {
            bool found = false;
            for (int x = device(60, 0).x(); x < device(90, 0).x() && !found; ++x)
                found = At(picture, x, y) == 0x780078u;
            EXPECT_TRUE(found) << "curve on row " << y;
        }
}

// Work split inside split work, deeper than there are helpers, all runs and all returns; what
// either half throws comes out once both halves have finished.
TEST(RenderReuse, RunBothRunsNestedWorkAndPassesOnErrors)
{
    std::atomic<int> leaves{0};
    std::function<void(int)> split = [&](int depth) {
        if (depth == 0) {
            ++leaves;
            return;
        }
        RunBoth([&] { split(depth - 1); }, [&] { split(depth - 1); });
    };
    for (int round = 0; round < 3; ++round) { // the helpers of one round serve the next
        leaves = 0;
        split(5);
        EXPECT_EQ(leaves, 32);
    }

    struct Case {
        const char* what;
        bool firstThrows, secondThrows;
    };
    for (const Case& c : {Case{"second throws", false, true}, Case{"first throws", true, false},
                          Case{"both throw", true, true}}) {
        std::atomic<bool> firstDone{false}, secondDone{false};
        try {
            RunBoth(
                [&] {
                    firstDone = true;
                    if (c.firstThrows)
                        throw std::runtime_error("first");
                },
                [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    secondDone = true;
                    if (c.secondThrows)
                        throw std::runtime_error("second");
                });
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.firstThrows ? "first" : "second") << c.what;
        }
        EXPECT_TRUE(firstDone && secondDone) << c.what << ": returned before both halves finished";
    }
}
