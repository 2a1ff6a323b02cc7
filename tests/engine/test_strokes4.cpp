// Stroke outlines at corners whose miter passes its limit: the player fills more than a bevel
// and far less than the full miter, cut square across the corner at a quarter of the limit's
// widths from it.
#include "engine/render/ShapeGeometry.h"

#include <gtest/gtest.h>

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
