// Line pixels as the player's pictures show them: the straight pieces of a curve meet mitred
// whatever the line's join, sharp corners keep the line's join, open ends their caps, and the
// pieces of an outline add up rather than cancel where they overlap. And an inner shadow cast
// whole from the side it comes from.
#include "engine/render/ShapeGeometry.h"
#include "tests/support/OneFrameMovie.h"
#include "tests/support/SwfEffects.h"

#include <gtest/gtest.h>

#include <QImage>

#include <QPainterPath>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

using namespace swf;

namespace {

struct Pixels : SpanSink {
    std::set<std::pair<int, int>> inked;
    void Span(int y, int x0, int x1) override
    {
        for (int x = x0; x < x1; ++x)
            inked.insert({x, y});
    }
};

// The pixels a line along a device-pixel path inks at quality low: cut into pieces, stroked,
// filled at pixel centres.
Pixels Ink(const QPainterPath& path, LineStyle::Join join, LineStyle::Cap cap, double width)
{
    LineStyle style;
    style.width = width;
    style.join = join;
    style.startCap = style.endCap = cap;
    EdgeList edges;
    edges.AddPath(Stroke(FlattenCurves(path), style, width));
    Pixels pixels;
    Rasterize(edges, true, QRect(0, 0, 300, 300), pixels);
    return pixels;
}

// A curve of the glow movie's shape as drawn at its place there (device pixels), with the one
// before it: the pixel centre (122.5, 52.5) lies 0.4993 px outside the corner of two of its
// pieces at (122.78, 52.91), so a round corner inks it and a mitred one, as the player's, not.
QPainterPath GlowCurve()
{
    QPainterPath p;
    p.moveTo(89.7, 110.7);
    p.quadTo(91.55, 82.5, 112.05, 62.0);
    p.quadTo(119.75, 54.3, 128.5, 49.25);
    return p;
}

QPainterPath Polyline(std::vector<QPointF> points, bool close = false)
{
    QPainterPath p;
    p.moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        p.lineTo(points[i]);
    if (close)
        p.closeSubpath();
    return p;
}

// A circle of radius 40 about (100, 100) as four quadratic curves, closed.
QPainterPath Ring()
{
    QPainterPath p;
    p.moveTo(140, 100);
    p.quadTo(140, 140, 100, 140);
    p.quadTo(60, 140, 60, 100);
    p.quadTo(60, 60, 100, 60);
    p.quadTo(140, 60, 140, 100);
    p.closeSubpath();
    return p;
}

} // namespace

TEST(Lines5, PixelsOfSmallStrokes)
{
    using J = LineStyle::Join;
    using C = LineStyle::Cap;
    // an L of 8 px wide lines turning sharply at (100, 100), outer corner towards (+x, -y)
    const QPainterPath corner = Polyline({{40, 100}, {100, 100}, {100, 160}});
    // a line from (50, 50) to (150, 50), 10 px wide
    const QPainterPath bar = Polyline({{50, 50}, {150, 50}});
    struct Case {
        const char* what;
        QPainterPath path;
        J join;
        C cap;
        double width;
        int x, y;
        bool inked;
    };
    const std::vector<Case> cases{
        {"glow curve: blank just outside the mitred corner of two pieces", GlowCurve(), J::Round, C::Round, 1, 122, 52, false},
        {"glow curve: inked on the line beside it", GlowCurve(), J::Round, C::Round, 1, 123, 52, true},
        {"glow curve: the corner between the two curves still inked", GlowCurve(), J::Round, C::Round, 1, 111, 62, true},
        // (103.5, 96.5): 4.95 px from the corner, inside its mitre square only
        {"sharp corner, round join: no mitre", corner, J::Round, C::None, 8, 103, 96, false},
        {"sharp corner, round join: the arc inked", corner, J::Round, C::None, 8, 102, 97, true},
        {"sharp corner, bevel join: no arc", corner, J::Bevel, C::None, 8, 102, 97, false},
        {"sharp corner, bevel join: the bevel inked", corner, J::Bevel, C::None, 8, 101, 98, true},
        {"sharp corner, miter join: the full mitre", corner, J::Miter, C::None, 8, 103, 96, true},
        // caps: (46.5, 50.5) is 3.5 px before the start, (46.5, 45.5) is off the disc but in the square
        {"round cap: the disc inked", bar, J::Round, C::Round, 10, 46, 50, true},
        {"round cap: not its square's corner", bar, J::Round, C::Round, 10, 46, 45, false},
        {"square cap: its corner inked", bar, J::Round, C::Square, 10, 46, 45, true},
        {"square cap: no more than half the width out", bar, J::Round, C::Square, 10, 44, 50, false},
        {"no cap: nothing before the start", bar, J::Round, C::None, 10, 49, 50, false},
        {"round cap at the far end", bar, J::Round, C::Round, 10, 153, 50, true},
        // the ring's pieces meet mitred all round: the band is whole, its inside and outside blank
        {"ring: on the line at the right", Ring(), J::Round, C::Round, 6, 139, 100, true},
        {"ring: on the line at the top", Ring(), J::Round, C::Round, 6, 100, 60, true},
        {"ring: on the line at a diagonal", Ring(), J::Round, C::Round, 6, 129, 129, true},
        {"ring: the middle blank", Ring(), J::Round, C::Round, 6, 100, 100, false},
        {"ring: outside blank", Ring(), J::Round, C::Round, 6, 145, 100, false},
        // a closed triangle: its sharp corners, the start among them, are joined in the line's way
        {"closed triangle: the start corner rounded, not mitred",
         Polyline({{100, 200}, {160, 200}, {100, 260}}, true), J::Round, C::Round, 8, 97, 196, false},
        {"closed triangle: the start corner's arc inked",
         Polyline({{100, 200}, {160, 200}, {100, 260}}, true), J::Round, C::Round, 8, 98, 197, true},
    };
    for (const Case& c : cases) {
        const Pixels pixels = Ink(c.path, c.join, c.cap, c.width);
        EXPECT_EQ(pixels.inked.count({c.x, c.y}) == 1, c.inked) << c.what << " (" << c.x << ", " << c.y << ")";
    }
}

TEST(Lines5, OverlappingPiecesOfAnOutlineDoNotCancel)
{
    // a zigzag of sharp and gentle corners with round caps: every pixel along its middle inked,
    // also where runs, corner joins and caps overlap
    QPainterPath zigzag = Polyline({{20, 20}, {80, 20}, {140, 30}, {140, 90}, {100, 95}, {40, 90}});
    const Pixels pixels = Ink(zigzag, LineStyle::Join::Round, LineStyle::Cap::Round, 6);
    QPainterPath flat = FlattenCurves(zigzag);
    for (const QPolygonF& poly : flat.toSubpathPolygons())
        for (qsizetype i = 0; i + 1 < poly.size(); ++i)
            for (int k = 0; k <= 20; ++k) {
                const QPointF p = poly[i] + (poly[i + 1] - poly[i]) * (k / 20.0);
                const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
                EXPECT_EQ(pixels.inked.count({x, y}), 1u) << "piece " << i << " at " << x << ", " << y;
            }
    // and the caps reach out half the width at both ends
    EXPECT_EQ(pixels.inked.count({17, 20}), 1u);
    EXPECT_EQ(pixels.inked.count({37, 90}), 1u);
}

TEST(Lines5, InnerShadowIsCastWhollyFromTheSideItsOffsetPointsAwayFrom)
{
    // a black 20 px square at (40, 40) with a red inner shadow 8 px across, blurred 4 px: the
    // outside on the left (distance 8) or on the right (distance -8) casts it, and the picture
    // filtered must reach far enough past that side for the outside to blur in as solid
    using namespace swftest;
    for (const double distance : {8.0, -8.0}) {
        ShapeBuilder sb(3, 1, 0);
        sb.Rectangle(800, 800, 400, 400, -1, 1);
        Bytes tags = Tag(32, DefineShapeBody(1, 3, swftest::Rect(800, 1200, 800, 1200), {SolidFill(0, 0, 0, 255, 3)}, {}, 1, 0,
                                             sb.Finish()));
        ShadowRecord shadow;
        shadow.color = {255, 0, 0, 255};
        shadow.blurX = shadow.blurY = 4;
        shadow.distance = distance;
        shadow.inner = true;
        Place3 p;
        p.depth = 1;
        p.characterId = 1;
        p.matrix = IdentityMatrix();
        p.filters = {DropShadowFilter(shadow)};
        PutBytes(tags, PlaceObject3Tag(p));
        swf::Player player(Movie(tags));
        swf::RenderOptions o;
        o.quality = swf::Quality::Low;
        const QImage img = swf::RenderFrameImage(player, QSize(100, 100), o);
        // across row 50 from the shaded edge inwards: full red, then a ramp of even steps down to
        // the black middle; a picture cut short on the casting side flattens the ramp
        const auto red = [&](int k) {
            const int x = distance > 0 ? 40 + k : 59 - k;
            return qRed(img.pixel(x, 50)) - qBlue(img.pixel(x, 50)); // how much shadow over the black
        };
        EXPECT_EQ(red(0), 255) << "distance " << distance;
        EXPECT_EQ(red(5), 255) << "distance " << distance;
        for (int k = 6; k < 10; ++k)
            EXPECT_NEAR(red(k), 255 - 64 * (k - 5) + 32, 3) << "distance " << distance << ", " << k << " px in";
        EXPECT_EQ(red(10), 0) << "distance " << distance;
        EXPECT_EQ(red(19), 0) << "distance " << distance;
    }
}
