// A line's curve is cut into the same chords as a fill's edge along that curve, so a stroked
// circle and a filled one are the same polygon: cut at even steps of t instead, a ring's pixels
// wandered in and out of the reference where the chords fell elsewhere.
#include "engine/render/ShapeGeometry.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <vector>

using namespace swf;

namespace {

// The corners a fill's edge list cuts a curve into, in order from its start.
std::vector<QPointF> FillCorners(QPointF from, QPointF control, QPointF to)
{
    EdgeList edges;
    edges.SetTransform(QTransform());
    edges.MoveTo(from);
    edges.QuadTo(control, to);
    std::vector<QPointF> corners;
    const double one = 1 << EdgeList::FractionBits;
    for (const EdgeList::Edge& e : edges.Edges()) // in drawing order; every piece goes downwards here
        corners.push_back(QPointF(e.x1 / one, e.y1 / one));
    return corners;
}

std::vector<QPointF> LineCorners(QPointF from, QPointF control, QPointF to)
{
    QPainterPath path(from);
    path.quadTo(control, to);
    const QPainterPath flat = FlattenCurves(path);
    std::vector<QPointF> corners;
    for (int i = 1; i < flat.elementCount(); ++i)
        corners.push_back(QPointF(flat.elementAt(i).x, flat.elementAt(i).y));
    return corners;
}

TEST(StrokeCuts, LinesAndFillsCutACurveAtTheSamePoints)
{
    struct Case {
        const char* what;
        QPointF from, control, to;
    } cases[] = {
        // an eighth of a circle of radius 130 px, as drawing tools write one
        {"eighth of a big circle", {250, 55}, {303.85, 55}, {341.92, 93.08}},
        {"lopsided curve", {10, 10}, {200, 12}, {210, 150}},
        {"small round corner", {0, 0}, {3, 0}, {3, 3}},
        {"nearly straight", {0, 0}, {50, 0.05}, {100, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QPointF> fill = FillCorners(c.from, c.control, c.to);
        const std::vector<QPointF> line = LineCorners(c.from, c.control, c.to);
        ASSERT_EQ(line.size(), fill.size());
        for (size_t i = 0; i < fill.size(); ++i) {
            EXPECT_NEAR(line[i].x(), fill[i].x(), 1.0 / 256) << i;
            EXPECT_NEAR(line[i].y(), fill[i].y(), 1.0 / 256) << i;
        }
    }
}

} // namespace
