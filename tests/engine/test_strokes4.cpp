// Stroke outlines as the player's pictures show them: corners whose miter passes its limit,
// filled more than a bevel and far less than the full miter (cut square across the corner at a
// quarter of the limit's widths from it); curves cut into straight pieces before stroking.
#include "engine/render/ShapeGeometry.h"
#include "tests/support/OneFrameMovie.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>

#include <cmath>

using namespace swf;

namespace {

LineStyle Miter(double limit)
{
    LineStyle l;
    l.width = 100; // the path's units: a 10 px line in tenths of a pixel
    l.join = LineStyle::Join::Miter;
    l.startCap = l.endCap = LineStyle::Cap::None;
    l.miterLimit = limit;
    return l;
}

// A corner at the origin between two legs, the path turning by the given angle (degrees) between
// the legs, so the opening between them is 180 - turn; the outside of the corner along -y.
QPainterPath Corner(double opening)
{
    const double half = opening / 2 * M_PI / 180;
    QPainterPath p;
    p.moveTo(-600 * std::sin(half), 600 * std::cos(half));
    p.lineTo(0, 0);
    p.lineTo(600 * std::sin(half), 600 * std::cos(half));
    return p;
}

} // namespace

TEST(Strokes4, MiterPastItsLimitIsCutAtAQuarterOfTheLimitWidths)
{
    // width 100: the bevel of a 45 degree corner lies 19 from the corner, its full miter 131,
    // past limit 1 (100) and within limit 2 (200); with limit 1 the cut is at 25. A 20 degree
    // corner's miter (288) passes limit 2: cut at 50. A 90 degree corner's miter (71) stays.
    struct Case { const char* what; double opening, limit, depth; bool inside; };
    for (const Case& c : {Case{"45 degrees, limit 1: past the bevel", 45, 1, 22, true},
                          Case{"45 degrees, limit 1: past the cut", 45, 1, 28, false},
                          Case{"45 degrees, limit 1: far from the full tip", 45, 1, 100, false},
                          Case{"45 degrees, limit 2: mitered in full", 45, 2, 125, true},
                          Case{"20 degrees, limit 2: within the cut", 20, 2, 47, true},
                          Case{"20 degrees, limit 2: past the cut", 20, 2, 53, false},
                          Case{"90 degrees, limit 1: mitered in full", 90, 1, 68, true},
                          Case{"90 degrees, limit 1: past the tip", 90, 1, 74, false}}) {
        const QPainterPath outline = Stroke(Corner(c.opening), Miter(c.limit), 100);
        EXPECT_EQ(outline.contains(QPointF(0, -c.depth)), c.inside) << c.what;
    }
}

TEST(Strokes4, CutMitersLeaveTheLegsAndOtherJoinsAlone)
{
    // the legs keep their width beside a cut corner, the cut adds no ink inside the corner's bend
    const QPainterPath cut = Stroke(Corner(45), Miter(1), 100);
    const double half = 22.5 * M_PI / 180;
    const QPointF along(300 * std::sin(half), 300 * std::cos(half));
    const QPointF normal(std::cos(half), -std::sin(half));
    EXPECT_TRUE(cut.contains(along + 45 * normal));
    EXPECT_FALSE(cut.contains(along + 55 * normal));
    EXPECT_TRUE(cut.contains(QPointF(0, 60)));  // inside the bend, under both legs
    EXPECT_FALSE(cut.contains(QPointF(0, 400)));  // between the legs, outside both

    // a bevel join stays a bevel: nothing past 19 from the corner
    LineStyle bevel = Miter(1);
    bevel.join = LineStyle::Join::Bevel;
    const QPainterPath bevelled = Stroke(Corner(45), bevel, 100);
    EXPECT_TRUE(bevelled.contains(QPointF(0, -15)));
    EXPECT_FALSE(bevelled.contains(QPointF(0, -22)));

    // a closed triangle's corners (also the one where the path starts and ends) are cut alike
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(1000, 1000 / std::tan(half));
    triangle.lineTo(-1000, 1000 / std::tan(half));
    triangle.closeSubpath();
    const QPainterPath closed = Stroke(triangle, Miter(1), 100);
    EXPECT_TRUE(closed.contains(QPointF(0, -22)));
    EXPECT_FALSE(closed.contains(QPointF(0, -28)));
}

// A curve is cut into as many pieces as the square root of how far it strays from its chord in
// tenths of a pixel, rounded up; straight lines pass as they are.
TEST(Strokes4, CurvesAreCutIntoPiecesByHowFarTheyStray)
{
    struct Case { const char* what; double stray; int pieces; };
    for (const Case& c : {Case{"nearly straight", 0.05, 1},
                          Case{"just under a tenth of a pixel", 0.09, 1},
                          Case{"a third of a pixel", 0.35, 2},
                          Case{"nearly half a pixel", 0.45, 3},
                          Case{"a pixel", 1.0, 4},
                          Case{"nine pixels", 9, 10}}) {
        // a quadratic from (0, 0) to (40, 0) whose middle lies stray below the chord
        QPainterPath p;
        p.moveTo(0, 0);
        p.quadTo(20, 2 * c.stray, 40, 0);
        p.lineTo(40, 30);
        const QPainterPath flat = FlattenCurves(p);
        ASSERT_EQ(flat.elementCount(), 1 + c.pieces + 1) << c.what;
        for (int i = 1; i <= c.pieces; ++i) {
            const QPainterPath::Element e = flat.elementAt(i);
            EXPECT_TRUE(e.isLineTo()) << c.what;
            // on the curve, and the cuts of this symmetric curve mirror each other about its middle
            const double s = e.x / 40;
            EXPECT_NEAR(e.y, 4 * c.stray * s * (1 - s), 1e-9) << c.what << " piece " << i;
            if (i < c.pieces) {
                EXPECT_NEAR(e.x + flat.elementAt(c.pieces - i).x, 40, 1e-9) << c.what << " piece " << i;
            }
        }
        const QPainterPath::Element last = flat.elementAt(flat.elementCount() - 1);
        EXPECT_EQ(QPointF(last.x, last.y), QPointF(40, 30)) << c.what;
    }
}

TEST(Strokes4, SeveralCurvesAndSubpathsKeepTheirStarts)
{
    QPainterPath p;
    p.moveTo(0, 0);
    p.quadTo(10, 0, 10, 10);
    p.moveTo(50, 50);
    p.cubicTo(50, 50, 60, 50, 60, 60); // a cubic with its first control at the start
    const QPainterPath flat = FlattenCurves(p);
    // the quadratic strays 3.5 px from its chord: six pieces, then the second subpath starts
    ASSERT_GE(flat.elementCount(), 9);
    EXPECT_TRUE(flat.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(flat.elementAt(6).x, flat.elementAt(6).y), QPointF(10, 10));
    EXPECT_TRUE(flat.elementAt(7).isMoveTo());
    EXPECT_EQ(QPointF(flat.elementAt(7).x, flat.elementAt(7).y), QPointF(50, 50));
    const QPainterPath::Element last = flat.elementAt(flat.elementCount() - 1);
    EXPECT_EQ(QPointF(last.x, last.y), QPointF(60, 60));
    for (int i = 0; i < flat.elementCount(); ++i)
        EXPECT_FALSE(flat.elementAt(i).isCurveTo()) << i;
}

// A pixel-wide line along a shallow curve is stroked along its pieces: pixels on the curve's
// outer side within half a pixel of the curve but not of its pieces stay clear.
TEST(Strokes4, CurvedLinesAreStrokedAlongTheirPieces)
{
    using namespace swftest;
    // from (10, 50.8) to (90, 50.8) px bulging 0.35 px down: two pieces through (50, 51.15);
    // at x = 30 the curve lies at 51.06, its piece at 50.98
    ShapeBuilder sb(3, 0, 1);
    sb.Change(-1, -1, 1, true, 200, 1016).Curve(800, 14, 800, -14);
    const Bytes shape = Tag(32, DefineShapeBody(1, 3, swftest::Rect(0, 2000, 0, 2000), {}, {LineStyle1(20, 0, 0, 0, 255, 3)}, 0,
                                                1, sb.Finish()));
    Bytes tags = shape;
    const Bytes place = Place(1, 1);
    tags.insert(tags.end(), place.begin(), place.end());
    const QImage img = Draw(Movie(tags));
    struct Case { const char* what; int x, y; bool inked; };
    for (const Case& c : {Case{"the middle, where piece and curve meet", 50, 51, true},
                          Case{"above the piece at x = 30", 30, 50, true},
                          Case{"within half a pixel of the curve, not of its piece", 30, 51, false},
                          Case{"the same on the other side", 70, 51, false}}) {
        EXPECT_EQ(qGray(img.pixel(c.x, c.y)) < 128, c.inked) << c.what;
    }
}
