#include "engine/render/ShapeGeometry.h"

#include "engine/render/Canvas.h"

#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace swf {

namespace {

struct Point {
    int32_t x, y;
    bool operator==(const Point&) const = default;
};

struct Edge {
    Point from, to;
    bool curved = false;
    Point control{};
    Edge Reversed() const { return Edge{to, from, curved, control}; }
};

// Joins directed edges into closed contours: each contour follows edges end to start.
std::vector<ShapeGeometry::Segment> JoinContours(const std::vector<Edge>& edges)
{
    std::vector<ShapeGeometry::Segment> path;
    path.reserve(edges.size() + 1);
    // Edge indexes ordered by start point, then by index, so the edge that goes on from a point is
    // found by a binary search and, among several, the first drawn is taken.
    thread_local std::vector<uint32_t> byStart;
    thread_local std::vector<bool> used;
    byStart.resize(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
        byStart[i] = uint32_t(i);
    const auto before = [&edges](uint32_t a, uint32_t b) {
        const Point& p = edges[a].from, &q = edges[b].from;
        return p.x != q.x ? p.x < q.x : p.y != q.y ? p.y < q.y : a < b;
    };
    std::sort(byStart.begin(), byStart.end(), before);
    used.assign(edges.size(), false);
    const auto goingOn = [&](Point at) {
        auto it = std::lower_bound(byStart.begin(), byStart.end(), at, [&edges](uint32_t i, Point p) {
            const Point& q = edges[i].from;
            return q.x != p.x ? q.x < p.x : q.y < p.y;
        });
        for (; it != byStart.end() && edges[*it].from == at; ++it)
            if (!used[*it])
                return size_t(*it);
        return SIZE_MAX;
    };
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        const Point start = edges[first].from;
        size_t cur = first;
        for (;;) {
            used[cur] = true;
            const Edge& e = edges[cur];
            path.push_back({e.from.x, e.from.y, e.control.x, e.control.y, e.to.x, e.to.y, e.curved});
            if (e.to == start)
                break;
            const size_t next = goingOn(e.to);
            if (next == SIZE_MAX)
                break; // an open contour: the edge list closes it with a straight edge
            cur = next;
        }
    }
    return path;
}

QPen StrokePen(const LineStyle& line)
{
    QPen pen(Qt::black, std::max<double>(line.width, 1));
    switch (line.startCap) {
    case LineStyle::Cap::Round: pen.setCapStyle(Qt::RoundCap); break;
    case LineStyle::Cap::None: pen.setCapStyle(Qt::FlatCap); break;
    case LineStyle::Cap::Square: pen.setCapStyle(Qt::SquareCap); break;
    }
    switch (line.join) {
    case LineStyle::Join::Round: pen.setJoinStyle(Qt::RoundJoin); break;
    case LineStyle::Join::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case LineStyle::Join::Miter:
        // The limit counts whole line widths from the corner (the stroker counts half widths);
        // past it the stroker bevels the corner and Stroke adds the short cut miter.
        pen.setJoinStyle(Qt::SvgMiterJoin);
        pen.setMiterLimit(2 * std::max(1.0, line.miterLimit));
        break;
    }
    return pen;
}

struct LayerEdges {
    const ShapeStyles* styles;
    std::vector<std::vector<Edge>> fillEdges; // per fill style
    std::vector<std::vector<Edge>> lineEdges; // per line style, in drawing order
    struct Sided {
        Edge edge;
        uint32_t fill1, fill0; // style numbers, 0 for none
    };
    std::vector<Sided> sided; // every edge with a fill on either side, in record order
};

// Straight closings of the open contours in a fill's contour list, as the edge list closes them
// when the contours are added one after another.
void AddClosings(const std::vector<ShapeGeometry::Segment>& contours, int32_t fill,
                 std::vector<ShapeGeometry::Border>& borders)
{
    size_t start = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        const bool last = i + 1 == contours.size();
        if (!last && contours[i + 1].x0 == contours[i].x1 && contours[i + 1].y0 == contours[i].y1)
            continue;
        const ShapeGeometry::Segment& first = contours[start], &end = contours[i];
        if (end.x1 != first.x0 || end.y1 != first.y0)
            borders.push_back({{end.x1, end.y1, 0, 0, first.x0, first.y0, false}, fill, -1});
        start = i + 1;
    }
}

} // namespace

ShapeGeometry BuildShapeGeometry(const Shape& shape, bool nonZeroWinding)
{
    std::vector<LayerEdges> layers;
    auto newLayer = [&](const ShapeStyles& styles) {
        LayerEdges l;
        l.styles = &styles;
        l.fillEdges.resize(styles.fills.size());
        l.lineEdges.resize(styles.lines.size());
        layers.push_back(std::move(l));
    };
    newLayer(shape.styles);
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    Point pen{0, 0};
    for (const ShapeRecord& rec : shape.records) {
        if (rec.kind == ShapeRecord::Kind::StyleChange) {
            if (rec.hasNewStyles) {
                newLayer(rec.newStyles);
                fill0 = fill1 = line = 0;
            }
            if (rec.hasFill0)
                fill0 = rec.fill0;
            if (rec.hasFill1)
                fill1 = rec.fill1;
            if (rec.hasLine)
                line = rec.line;
            if (rec.hasMove)
                pen = Point{rec.moveX, rec.moveY};
            continue;
        }
        Edge e;
        e.from = pen;
        if (rec.kind == ShapeRecord::Kind::StraightEdge) {
            e.to = Point{pen.x + rec.dx, pen.y + rec.dy};
        } else {
            e.curved = true;
            e.control = Point{pen.x + rec.dx, pen.y + rec.dy};
            e.to = Point{e.control.x + rec.anchorDx, e.control.y + rec.anchorDy};
        }
        pen = e.to;
        LayerEdges& l = layers.back();
        // fill1 lies on the left of the edge's direction, fill0 on the right: walk fill0 backwards
        const bool hasFill1 = fill1 >= 1 && fill1 <= l.fillEdges.size();
        const bool hasFill0 = fill0 >= 1 && fill0 <= l.fillEdges.size() && fill0 != fill1;
        if (hasFill1)
            l.fillEdges[fill1 - 1].push_back(e);
        if (hasFill0)
            l.fillEdges[fill0 - 1].push_back(e.Reversed());
        if (hasFill1 || hasFill0)
            l.sided.push_back({e, hasFill1 ? fill1 : 0, hasFill0 ? fill0 : 0});
        if (line >= 1 && line <= l.lineEdges.size())
            l.lineEdges[line - 1].push_back(e);
    }

    ShapeGeometry g;
    for (const LayerEdges& l : layers) {
        ShapeGeometry::Layer layer;
        std::vector<int32_t> indexOf(l.fillEdges.size() + 1, -1); // by style number
        for (size_t i = 0; i < l.fillEdges.size(); ++i) {
            if (l.fillEdges[i].empty())
                continue;
            indexOf[i + 1] = int32_t(layer.fills.size());
            layer.fills.push_back({&l.styles->fills[i], JoinContours(l.fillEdges[i])});
        }
        layer.borders.reserve(l.sided.size());
        for (const LayerEdges::Sided& s : l.sided) {
            const Edge& e = s.edge;
            ShapeGeometry::Segment seg{e.from.x, e.from.y, e.control.x, e.control.y, e.to.x, e.to.y, e.curved};
            if (s.fill1 != 0)
                layer.borders.push_back({seg, indexOf[s.fill1], indexOf[s.fill0]});
            else // only the backward side: the edge reversed counts forwards for it
                layer.borders.push_back({{e.to.x, e.to.y, e.control.x, e.control.y, e.from.x, e.from.y, e.curved},
                                         indexOf[s.fill0], -1});
        }
        for (size_t i = 0; i < layer.fills.size(); ++i)
            AddClosings(layer.fills[i].contours, int32_t(i), layer.borders);
        if (!layer.borders.empty()) {
            Rect& r = layer.reach;
            r = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
            for (const ShapeGeometry::Border& b : layer.borders) {
                const ShapeGeometry::Segment& g = b.segment;
                r.xMin = std::min({r.xMin, g.x0, g.x1, g.curved ? g.cx : g.x0});
                r.xMax = std::max({r.xMax, g.x0, g.x1, g.curved ? g.cx : g.x0});
                r.yMin = std::min({r.yMin, g.y0, g.y1, g.curved ? g.cy : g.y0});
                r.yMax = std::max({r.yMax, g.y0, g.y1, g.curved ? g.cy : g.y0});
            }
        }
        if (std::all_of(layer.fills.begin(), layer.fills.end(), [](const ShapeGeometry::Fill& f) {
                return !f.style->IsGradient() && !f.style->IsBitmap();
            }))
            for (const ShapeGeometry::Fill& f : layer.fills)
                layer.solidColours.push_back(Premultiplied(f.style->color));
        for (size_t i = 0; i < l.lineEdges.size(); ++i) {
            if (l.lineEdges[i].empty())
                continue;
            QPainterPath p;
            Point last{INT32_MIN, INT32_MIN}, subStart{INT32_MIN, INT32_MIN};
            const bool close = !l.styles->lines[i].noClose;
            for (const Edge& e : l.lineEdges[i]) {
                if (!(e.from == last)) {
                    p.moveTo(e.from.x, e.from.y);
                    subStart = e.from;
                }
                if (e.curved)
                    p.quadTo(e.control.x, e.control.y, e.to.x, e.to.y);
                else
                    p.lineTo(e.to.x, e.to.y);
                last = e.to;
                if (close && e.to == subStart) {
                    p.closeSubpath(); // a loop gets a join, not two caps
                    last = Point{INT32_MIN, INT32_MIN};
                }
            }
            layer.lines.push_back({&l.styles->lines[i], std::move(p)});
        }
        if (!layer.fills.empty() || !layer.lines.empty())
            g.layers.push_back(std::move(layer));
    }
    return g;
}

namespace {

// The part of a miter past its limit that a player still fills: the stroker bevels such a corner,
// the player cuts it square across the corner's bisector at a quarter of the limit's widths
// (more than the bevel, far less than the full miter).
void AddCutMiters(QPainterPath& outline, const QPainterPath& path, double limit, double width)
{
    const double half = width / 2, cut = limit * width / 4;
    QPainterPath cuts;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        const qsizetype n = poly.size();
        const bool closed = n > 3 && poly.first() == poly.last();
        const qsizetype corners = closed ? n - 1 : n;
        for (qsizetype i = closed ? 0 : 1; i < corners - (closed ? 0 : 1); ++i) {
            const QPointF at = poly[i];
            const QPointF in = at - poly[i > 0 ? i - 1 : n - 2], out = poly[(i + 1) % (closed ? n - 1 : n)] - at;
            const double lin = std::hypot(in.x(), in.y()), lout = std::hypot(out.x(), out.y());
            if (lin == 0 || lout == 0)
                continue;
            const QPointF u1 = in / lin, u2 = out / lout;
            const double cross = u1.x() * u2.y() - u1.y() * u2.x();
            if (std::abs(cross) < 1e-9)
                continue;
            // outer normals: away from the turn
            QPointF n1(-u1.y(), u1.x()), n2(-u2.y(), u2.x());
            if (QPointF::dotProduct(n1, u2) > 0)
                n1 = -n1;
            if (QPointF::dotProduct(n2, u1) < 0)
                n2 = -n2;
            const QPointF sum = n1 + n2;
            const double sumLength = std::hypot(sum.x(), sum.y());
            if (sumLength < 1e-9)
                continue;
            const QPointF bisector = sum / sumLength;
            const double bevel = half * QPointF::dotProduct(n1, bisector); // the bevel's distance
            const double tip = half / QPointF::dotProduct(n1, bisector);    // the full miter's
            if (tip <= 2 * limit * half || cut <= bevel) // within the limit the stroker mitres it
                continue;
            const QPointF a = at + half * n1, b = at + half * n2;
            const double ta = (cut - bevel) / QPointF::dotProduct(u1, bisector);
            const double tb = (cut - bevel) / -QPointF::dotProduct(u2, bisector);
            cuts.addPolygon(QPolygonF({at, a, a + ta * u1, b - tb * u2, b, at}));
            cuts.closeSubpath();
        }
    }
    if (!cuts.isEmpty())
        outline = outline.united(cuts.simplified());
}

} // namespace

namespace {

// The cosine of the largest turn between two pieces that a player mitres whatever the line's
// join: the straight pieces of a curve meet mitred, so their outline has the corners of a polygon
// rather than little arcs (which, a few thousandths of a pixel further out, ink pixel centres the
// player leaves blank). Lines that meet this nearly straight differ from a round or bevelled corner
// by less than that, so the rule needs no record of which corners were a curve's.
const double GentleTurnCos = std::cos(30.0 * M_PI / 180);

bool Gentle(QPointF in, QPointF out)
{
    const double lengths = std::hypot(in.x(), in.y()) * std::hypot(out.x(), out.y());
    return QPointF::dotProduct(in, out) >= GentleTurnCos * lengths;
}

// The open or closed polyline of points stroked by pen, added to outline. Every stroke the
// stroker makes winds the same way, so the pieces add up under the non-zero rule.
void AddStroke(QPainterPath& outline, QPainterPathStroker& stroker, const QPolygonF& points, bool close)
{
    QPainterPath p;
    p.addPolygon(points);
    if (close)
        p.closeSubpath();
    outline.addPath(stroker.createStroke(p));
}

// A round or bevelled line whose gentle corners are mitred (see GentleTurnCos): runs between the
// sharp corners stroked mitred with flat ends, each sharp corner joined in the line's way across
// its two pieces, and the caps added at the open ends.
QPainterPath StrokeWithGentleMiters(const QPainterPath& path, const LineStyle& line, double width)
{
    QPen pen = StrokePen(line);
    pen.setWidthF(width);
    QPen runPen = pen;
    runPen.setCapStyle(Qt::FlatCap);
    runPen.setJoinStyle(Qt::SvgMiterJoin);
    runPen.setMiterLimit(2); // half widths: more than a gentle turn's mitre reaches
    QPen cornerPen = pen;
    cornerPen.setCapStyle(Qt::FlatCap);
    QPainterPathStroker runs(runPen), corners(cornerPen), caps(pen);
    runs.setWidth(width);
    corners.setWidth(width);
    caps.setWidth(width);

    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    QPolygonF pts;
    const auto flush = [&] {
        const qsizetype n = pts.size();
        if (n < 2) {
            pts.clear();
            return;
        }
        const bool closed = n >= 4 && pts.first() == pts.last();
        // corners: 1 .. n - 2, and for a closed line also the start (as index 0)
        const auto sharp = [&](qsizetype i) {
            const QPointF before = i == 0 ? pts[n - 2] : pts[i - 1];
            return !Gentle(pts[i] - before, pts[i + 1] - pts[i]);
        };
        qsizetype first = -1; // a sharp corner to start a closed line's runs at
        for (qsizetype i = closed ? 0 : 1; i < n - 1 && first < 0; ++i)
            if (sharp(i))
                first = i;
        if (closed && first < 0) {
            AddStroke(outline, runs, pts, true);
            pts.clear();
            return;
        }
        // the points walked from the start (an open line's first point, or a closed line's first
        // sharp corner) round to the end
        QPolygonF walk;
        if (closed) {
            for (qsizetype k = 0; k < n; ++k)
                walk << pts[(first + k) % (n - 1)];
        } else {
            walk = pts;
        }
        const qsizetype m = walk.size();
        QPolygonF run{walk[0]};
        for (qsizetype i = 1; i < m; ++i) {
            run << walk[i];
            const bool corner = i < m - 1 && !Gentle(walk[i] - walk[i - 1], walk[i + 1] - walk[i]);
            if (corner)
                AddStroke(outline, corners, QPolygonF{walk[i - 1], walk[i], walk[i + 1]}, false);
            if (corner || i == m - 1) {
                AddStroke(outline, runs, run, false);
                run = QPolygonF{walk[i]};
            }
        }
        if (closed) // the first sharp corner, where the walk starts and ends
            AddStroke(outline, corners, QPolygonF{walk[m - 2], walk[0], walk[1]}, false);
        else if (pen.capStyle() != Qt::FlatCap) {
            // each cap on a stub pointing out of the line: a square one is the stub half a width
            // long with a flat end, a round one the round ends of a stub of a thousandth of it
            const double stubLength = pen.capStyle() == Qt::SquareCap ? width / 2 : width / 1000;
            for (const auto& [end, next] : {std::pair{walk[0], walk[1]}, std::pair{walk[m - 1], walk[m - 2]}}) {
                const QPointF out = end - next;
                const QPointF stub = end + out * (stubLength / std::hypot(out.x(), out.y()));
                AddStroke(outline, pen.capStyle() == Qt::SquareCap ? corners : caps, QPolygonF{end, stub}, false);
            }
        }
        pts.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo())
            flush();
        const QPointF p(e.x, e.y);
        if (pts.isEmpty() || pts.last() != p)
            pts << p;
    }
    flush();
    return outline;
}

bool HasCurves(const QPainterPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).isCurveTo())
            return true;
    return false;
}

} // namespace

QPainterPath Stroke(const QPainterPath& path, const LineStyle& line, double width)
{
    if (line.join != LineStyle::Join::Miter && !HasCurves(path))
        return StrokeWithGentleMiters(path, line, width);
    QPainterPathStroker stroker(StrokePen(line));
    stroker.setWidth(width);
    QPainterPath outline = stroker.createStroke(path);
    if (line.join == LineStyle::Join::Miter)
        AddCutMiters(outline, path, std::max(1.0, line.miterLimit), width);
    return outline;
}

QPainterPath FlattenCurves(const QPainterPath& devicePath)
{
    QPainterPath flat;
    const int count = devicePath.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = devicePath.elementAt(i);
        if (e.isMoveTo()) {
            flat.moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            flat.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPointF p0 = flat.currentPosition(), c1(e.x, e.y);
            const QPointF c2(devicePath.elementAt(i + 1).x, devicePath.elementAt(i + 1).y);
            const QPointF p3(devicePath.elementAt(i + 2).x, devicePath.elementAt(i + 2).y);
            i += 2;
            // a shape's curves are quadratics raised to cubics: cut as a fill's edges are
            const QPointF q1 = (3 * c1 - p0) / 2, q2 = (3 * c2 - p3) / 2;
            if (std::abs(q1.x() - q2.x()) < 1e-6 && std::abs(q1.y() - q2.y()) < 1e-6) {
                const QuadCuts cuts(p0, q1, p3, EdgeList::Tolerance);
                for (int k = 1; k < cuts.Count(); ++k)
                    flat.lineTo(cuts.At(k));
                flat.lineTo(p3);
                continue;
            }
            // how far the curve strays from its chord (for a quadratic, a quarter of its second
            // difference); for a true cubic the pieces, even steps of t, keep within a tenth of a
            // pixel of it
            const QPointF d1 = p0 - 2 * c1 + c2, d2 = c1 - 2 * c2 + p3;
            const double stray = 0.75 * std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
            const double n = std::ceil(std::sqrt(stray / 0.1));
            const int steps = n >= 1 && n <= 256 ? int(n) : n > 256 ? 256 : 1;
            for (int j = 1; j < steps; ++j) {
                const double t = double(j) / steps, u = 1 - t;
                flat.lineTo(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3);
            }
            flat.lineTo(p3);
        }
    }
    return flat;
}

void AddHairline(EdgeList& edges, const QPainterPath& devicePath)
{
    edges.SetTransform(QTransform());
    for (const QPolygonF& poly : devicePath.toSubpathPolygons()) {
        for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
            const double dx = poly[i + 1].x() - poly[i].x(), dy = poly[i + 1].y() - poly[i].y();
            const double major = std::max(std::abs(dx), std::abs(dy));
            if (major == 0)
                continue;
            // half a pixel either side across the minor axis, one pixel per row or column, and
            // half a pixel on at each end along the major one, so the pieces meet at corners
            const QPointF off = std::abs(dx) >= std::abs(dy) ? QPointF(0, 0.5) : QPointF(0.5, 0);
            const QPointF on(dx / major * 0.5, dy / major * 0.5);
            const QPointF a = poly[i] - on, b = poly[i + 1] + on;
            // every piece wound the same way, so where pieces overlap at a corner they count once
            const bool clockwise = dx * off.y() - dy * off.x() > 0;
            const QPointF s = clockwise ? off : -off;
            edges.MoveTo(a - s);
            edges.LineTo(b - s);
            edges.LineTo(b + s);
            edges.LineTo(a + s);
            edges.Close();
        }
    }
}

void AddContours(EdgeList& edges, const std::vector<ShapeGeometry::Segment>& contours, const QTransform& m)
{
    edges.SetTransform(m);
    bool first = true;
    int32_t lastX = 0, lastY = 0;
    for (const ShapeGeometry::Segment& s : contours) {
        if (first || s.x0 != lastX || s.y0 != lastY)
            edges.MoveTo(QPointF(s.x0, s.y0));
        first = false;
        if (s.curved)
            edges.QuadTo(QPointF(s.cx, s.cy), QPointF(s.x1, s.y1));
        else
            edges.LineTo(QPointF(s.x1, s.y1));
        lastX = s.x1;
        lastY = s.y1;
    }
    edges.Close();
}

void AddBorders(EdgeList& edges, const std::vector<ShapeGeometry::Border>& borders, size_t from, size_t to,
                const QTransform& m)
{
    edges.SetTransform(m);
    to = std::min(to, borders.size());
    for (size_t i = from; i < to; ++i) {
        const ShapeGeometry::Border& b = borders[i];
        const ShapeGeometry::Segment& s = b.segment;
        edges.SetStyles(b.fill, b.other);
        edges.Jump(QPointF(s.x0, s.y0));
        if (s.curved)
            edges.QuadTo(QPointF(s.cx, s.cy), QPointF(s.x1, s.y1));
        else
            edges.LineTo(QPointF(s.x1, s.y1));
    }
    edges.SetStyles(0, -1);
    edges.Jump(QPointF());
}

namespace {

struct KeptGeometry {
    std::shared_ptr<const ShapeGeometry> geometry;
};

} // namespace

const std::shared_ptr<const ShapeGeometry>& GeometryOf(const ShapeCharacter& shape)
{
    // Every sample pass and band asks for every shape it draws: once built, the geometry is read
    // without a lock or a copy of its count, which both threads would otherwise fight over.
    std::call_once(shape.cache.once, [&shape] {
        auto kept = std::make_shared<KeptGeometry>();
        kept->geometry = std::make_shared<ShapeGeometry>(BuildShapeGeometry(shape.shape, shape.nonZeroWinding));
        shape.cache.value = std::move(kept);
    });
    return static_cast<const KeptGeometry*>(shape.cache.value.get())->geometry;
}

} // namespace swf
