/*
 * Keeps what a clip's drawing methods draw as groups of shape records, one group per fill, and
 * turns them into a shape character when asked. MoveTo, LineTo and CurveTo move the pen, and Edge
 * adds each stroke to the current group. A style change record goes before an edge whenever the
 * pen jumped or a style changed. BeginFill and EndFill close the open fill and start a new group,
 * so later fills draw above earlier ones. Shape builds the character under a mutex and caches it
 * until the next change, and Covers tests a point against it through ShapeCovers.
 */
#include "engine/display/DrawnShape.h"

#include "engine/display/DisplayList.h"

#include <algorithm>
#include <cmath>

namespace swf {

// Made on first use, so a clip that never draws has no drawing and Drawing() stays null.
DrawnShape& SpriteInstance::MakeDrawing()
{
    if (!FDrawing)
        FDrawing = std::make_shared<DrawnShape>();
    return *FDrawing;
}

void DrawnShape::CopyFrom(const DrawnShape& other)
{
    // Copying onto itself would only mark the cache stale, so it returns at once.
    if (&other == this)
        return;
    FGroups = other.FGroups;
    FNewGroup = other.FNewGroup;
    FFill = other.FFill;
    FLine = other.FLine;
    FLineIndex = other.FLineIndex;
    FRestyle = other.FRestyle;
    FX = other.FX;
    FY = other.FY;
    FStartX = other.FStartX;
    FStartY = other.FStartY;
    FEdges = other.FEdges;
    // The cached shape belongs to the old content, so the next Shape() call builds anew.
    Changed();
}

DrawnShape::Group& DrawnShape::Current()
{
    // A group starts after BeginFill or EndFill, or on the first edge after Clear. It takes the
    // fill that is open at that moment. FRestyle is set so that its first edge is preceded by a
    // style record giving its move and its styles.
    if (FNewGroup || FGroups.empty()) {
        FGroups.push_back(Group{FFill, {}, {}});
        FNewGroup = false;
        FRestyle = true;
    }
    return FGroups.back();
}

void DrawnShape::Changed()
{
    // Shape() holds the same mutex while it builds, so marking the cache stale never interleaves
    // with a build.
    std::lock_guard lock(FMutex);
    FBuilt = false;
}

void DrawnShape::Edge(ShapeRecord edge, int32_t x, int32_t y)
{
    // Past MaxEdges the pen still moves, so later moves and fill closes stay consistent. Nothing
    // is recorded and the cache is not marked changed.
    if (FEdges >= MaxEdges) {
        FX = x;
        FY = y;
        return;
    }
    Group& g = Current();
    // The style record moves to the pen before this edge and takes fill style 1 when the group has
    // a fill. It names the line by its 1-based place in the group's lines. An equal line already
    // there is reused, so repeated SetLine calls with one style add one entry.
    if (FRestyle) {
        ShapeRecord change;
        change.hasMove = change.hasFill1 = change.hasLine = true;
        change.moveX = FX;
        change.moveY = FY;
        change.fill1 = g.fill ? 1 : 0;
        if (FLine) {
            auto it = std::find(g.lines.begin(), g.lines.end(), *FLine);
            if (it == g.lines.end())
                it = g.lines.insert(g.lines.end(), *FLine);
            change.line = uint32_t(it - g.lines.begin()) + 1;
        }
        g.records.push_back(std::move(change));
        FRestyle = false;
    }
    g.records.push_back(std::move(edge));
    FX = x;
    FY = y;
    ++FEdges;
    Changed();
}

void DrawnShape::MoveTo(int32_t x, int32_t y)
{
    // Moving starts a new contour: the open fill's start point follows the pen, and the next edge
    // needs a move record.
    FX = FStartX = x;
    FY = FStartY = y;
    FRestyle = true;
}

void DrawnShape::LineTo(int32_t x, int32_t y)
{
    if (!FFill && !FLine) { // nothing to draw with: the pen moves
        FX = x;
        FY = y;
        FRestyle = true;
        return;
    }
    // Edges are stored relative to the pen: going from (100, 50) to (160, 20) gives dx 60 and dy
    // -30.
    ShapeRecord e;
    e.kind = ShapeRecord::Kind::StraightEdge;
    e.dx = x - FX;
    e.dy = y - FY;
    Edge(std::move(e), x, y);
}

void DrawnShape::CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y)
{
    // As in LineTo, with neither a fill nor a line the pen only moves, and the next edge gets a
    // move record.
    if (!FFill && !FLine) {
        FX = x;
        FY = y;
        FRestyle = true;
        return;
    }
    ShapeRecord e;
    e.kind = ShapeRecord::Kind::CurvedEdge;
    // The control delta is measured from the pen and the anchor delta from the control point. Pen
    // (0, 0), control (50, 100) and end (100, 0) give dx 50, dy 100, anchorDx 50 and anchorDy
    // -100.
    e.dx = cx - FX;
    e.dy = cy - FY;
    e.anchorDx = x - cx;
    e.anchorDy = y - cy;
    Edge(std::move(e), x, y);
}

void DrawnShape::SetLine(const LineStyle* line)
{
    if (line)
        FLine = *line;
    else
        FLine.reset();
    // A new line applies from the next edge on, through a fresh style record in the same group.
    FRestyle = true;
}

void DrawnShape::BeginFill(const FillStyle* fill)
{
    // Any fill still open is closed first. With a null fill, EndFill has already reset FFill, so
    // the new group draws lines only.
    EndFill();
    if (fill)
        FFill = *fill;
    // The new fill will close back to where the pen is now.
    FStartX = FX;
    FStartY = FY;
    FNewGroup = true;
}

void DrawnShape::EndFill()
{
    if (!FFill)
        return;
    // The closing LineTo runs before FFill is reset, so the edge is drawn even when no line style
    // is set.
    if (FX != FStartX || FY != FStartY)
        LineTo(FStartX, FStartY); // the fill closes with a line of the style in force
    FFill.reset();
    FNewGroup = true;
}

void DrawnShape::Clear()
{
    // The styles, pen and edge count are reset along with the records, so a drawing that reached
    // MaxEdges can draw again.
    FGroups.clear();
    FNewGroup = FRestyle = true;
    FFill.reset();
    FLine.reset();
    FX = FY = FStartX = FStartY = 0;
    FEdges = 0;
    Changed();
}

namespace {

// Running min and max of points, each widened by a margin; `any` tells whether the first point has
// set the box yet.
struct Extent {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
    void Add(double x, double y, double grow)
    {
        if (!any) {
            xMin = x - grow, xMax = x + grow, yMin = y - grow, yMax = y + grow;
            any = true;
            return;
        }
        xMin = std::min(xMin, x - grow);
        xMax = std::max(xMax, x + grow);
        yMin = std::min(yMin, y - grow);
        yMax = std::max(yMax, y + grow);
    }
    Rect ToRect() const
    {
        // Rounds outward, so the integer box contains every point added.
        return Rect{int32_t(std::floor(xMin)), int32_t(std::ceil(xMax)), int32_t(std::floor(yMin)), int32_t(std::ceil(yMax))};
    }
};

} // namespace

std::shared_ptr<const ShapeCharacter> DrawnShape::Shape() const
{
    // The cache is returned while nothing has changed since the last build. FShape is reset before
    // a build, so a drawing with no edges yields null.
    std::lock_guard lock(FMutex);
    if (FBuilt)
        return FShape;
    FBuilt = true;
    FShape.reset();
    auto c = std::make_shared<ShapeCharacter>(0, 83);
    c->shapeVersion = 4;
    bool first = true;
    // Each non-empty group becomes a run of records. The first one supplies the shape's initial
    // styles, and later ones begin with a new-styles record. New styles restart the numbering, so
    // a group's fill is number 1 and its lines count from 1 in its own list.
    for (size_t i = 0; i < FGroups.size(); ++i) {
        const Group& g = FGroups[i];
        if (g.records.empty())
            continue;
        ShapeStyles styles;
        if (g.fill)
            styles.fills.push_back(*g.fill);
        styles.lines = g.lines;
        // Only the last group can hold the open fill, and only while no new group is pending. The
        // closing edge's line goes into a copy of the group's lines, so the recorded group is left
        // unchanged.
        std::vector<ShapeRecord> closing;
        // A fill still open shows closed, its closing edge drawn with the line in force.
        if (i + 1 == FGroups.size() && !FNewGroup && FFill && (FX != FStartX || FY != FStartY)) {
            ShapeRecord change;
            change.hasMove = change.hasFill1 = change.hasLine = true;
            change.moveX = FX;
            change.moveY = FY;
            change.fill1 = 1;
            if (FLine) {
                auto it = std::find(styles.lines.begin(), styles.lines.end(), *FLine);
                if (it == styles.lines.end())
                    it = styles.lines.insert(styles.lines.end(), *FLine);
                change.line = uint32_t(it - styles.lines.begin()) + 1;
            }
            ShapeRecord edge;
            edge.kind = ShapeRecord::Kind::StraightEdge;
            edge.dx = FStartX - FX;
            edge.dy = FStartY - FY;
            closing = {change, edge};
        }
        // A flag is set for each kind of stroke any group uses; a line that ignores either scale
        // counts as non-scaling.
        for (const LineStyle& l : styles.lines) {
            c->usesNonScalingStrokes |= l.noHScale || l.noVScale;
            c->usesScalingStrokes |= !l.noHScale && !l.noVScale;
        }
        if (first) {
            c->shape.styles = std::move(styles);
            first = false;
        } else {
            ShapeRecord change;
            change.hasNewStyles = true;
            change.newStyles = std::move(styles);
            c->shape.records.push_back(std::move(change));
        }
        c->shape.records.insert(c->shape.records.end(), g.records.begin(), g.records.end());
        c->shape.records.insert(c->shape.records.end(), closing.begin(), closing.end());
    }
    // Every group was empty: there is no shape, and FShape stays null.
    if (first)
        return FShape;
    // Bounds: the edges' with their control points, and grown by each line's whole width (not half,
    // as defined shapes are): what getBounds reports for a drawing.
    Extent edges, all;
    // Replays the records with a pen and the styles in force; grow is the current line's width, or
    // 0 without a line. A 40-twip line from (0, 0) to (100, 0) gives edgeBounds 0..100 by 0..0 and
    // bounds -40..140 by -40..40.
    const ShapeStyles* styles = &c->shape.styles;
    double x = 0, y = 0, grow = 0;
    for (const ShapeRecord& r : c->shape.records) {
        if (r.kind == ShapeRecord::Kind::StyleChange) {
            if (r.hasNewStyles) {
                styles = &r.newStyles;
                grow = 0;
            }
            if (r.hasLine)
                grow = r.line >= 1 && r.line <= styles->lines.size() ? styles->lines[r.line - 1].width : 0;
            if (r.hasMove) {
                x = r.moveX;
                y = r.moveY;
            }
            continue;
        }
        edges.Add(x, y, 0);
        all.Add(x, y, grow);
        x += r.dx;
        y += r.dy;
        edges.Add(x, y, 0);
        all.Add(x, y, grow);
        // A curve's control point is added as well as its end, so the box can reach beyond the
        // curve itself.
        if (r.kind == ShapeRecord::Kind::CurvedEdge) {
            x += r.anchorDx;
            y += r.anchorDy;
            edges.Add(x, y, 0);
            all.Add(x, y, grow);
        }
    }
    c->edgeBounds = edges.ToRect();
    c->bounds = all.ToRect();
    FShape = std::move(c);
    return FShape;
}

bool DrawnShape::Covers(double x, double y) const
{
    // Builds or reuses the cached shape; an empty drawing covers nothing.
    const std::shared_ptr<const ShapeCharacter> shape = Shape();
    return shape && ShapeCovers(shape->shape, x, y);
}

namespace {

// Distance from a point to a segment: the projection parameter t is clamped to the ends, and a
// zero-length segment measures to its start.
double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double len = dx * dx + dy * dy;
    double t = len > 0 ? ((px - x0) * dx + (py - y0) * dy) / len : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

} // namespace

bool ShapeCovers(const Shape& shape, double px, double py, bool closeOpen)
{
    const ShapeStyles* styles = &shape.styles;
    std::vector<uint8_t> inside(styles->fills.size() + 1, 0); // crossings to the right, per fill, mod 2
    uint32_t fill0 = 0, fill1 = 0;
    double lineHalf = -1; // < 0: no line
    double x = 0, y = 0, startX = 0, startY = 0;
    // Casts a ray to the right of the point. An edge counts when exactly one end lies above py, so
    // a vertex on the ray is counted once. A crossing flips both fills beside the edge, or one
    // fill when they are the same. Index 0 means no fill and never makes the point inside.
    const auto cross = [&](double x0, double y0, double x1, double y1) {
        if ((y0 > py) != (y1 > py) && x0 + (py - y0) * (x1 - x0) / (y1 - y0) > px) {
            if (fill0 < inside.size())
                inside[fill0] ^= 1;
            if (fill1 < inside.size() && fill1 != fill0)
                inside[fill1] ^= 1;
        }
    };
    // An open contour counts as closed by a straight edge, as it is drawn.
    const auto closeContour = [&] {
        if (closeOpen && (x != startX || y != startY))
            cross(x, y, startX, startY);
        // The next contour starts where this one ended, unless a move follows.
        startX = x;
        startY = y;
    };
    const auto filled = [&] {
        for (size_t i = 1; i < inside.size(); ++i)
            if (inside[i])
                return true;
        return false;
    };
    const auto segment = [&](double x0, double y0, double x1, double y1) {
        cross(x0, y0, x1, y1);
        // A line hit needs a line in force. The tolerance is half the line's width but at least 10
        // twips, so even a hairline catches points within half a pixel on either side.
        return lineHalf >= 0 && SegmentDistance(px, py, x0, y0, x1, y1) <= std::max(lineHalf, 10.0);
    };
    for (const ShapeRecord& r : shape.records) {
        if (r.kind == ShapeRecord::Kind::StyleChange) {
            closeContour();
            if (r.hasNewStyles) {
                // Fill numbers refer to the old style list, so the point is judged against that
                // list before it is swapped and the counts restart.
                if (filled())
                    return true;
                styles = &r.newStyles;
                inside.assign(styles->fills.size() + 1, 0);
                fill0 = fill1 = 0;
                lineHalf = -1;
            }
            if (r.hasFill0)
                fill0 = r.fill0;
            if (r.hasFill1)
                fill1 = r.fill1;
            if (r.hasLine)
                lineHalf = r.line >= 1 && r.line <= styles->lines.size() ? styles->lines[r.line - 1].width / 2.0 : -1;
            if (r.hasMove) {
                x = startX = r.moveX;
                y = startY = r.moveY;
            }
            continue;
        }
        if (r.kind == ShapeRecord::Kind::StraightEdge) {
            if (segment(x, y, x + r.dx, y + r.dy))
                return true;
            x += r.dx;
            y += r.dy;
            continue;
        }
        // The curve is flattened into 16 chords along the quadratic Bezier. Each chord is tested
        // like a straight edge, for both crossings and line distance.
        const double cx = x + r.dx, cy = y + r.dy, ex = cx + r.anchorDx, ey = cy + r.anchorDy;
        double lx = x, ly = y;
        constexpr int Steps = 16;
        for (int i = 1; i <= Steps; ++i) {
            const double t = double(i) / Steps, u = 1 - t;
            const double nx = u * u * x + 2 * u * t * cx + t * t * ex, ny = u * u * y + 2 * u * t * cy + t * t * ey;
            if (segment(lx, ly, nx, ny))
                return true;
            lx = nx;
            ly = ny;
        }
        x = ex;
        y = ey;
    }
    // The last contour is closed as well before the final even-odd verdict.
    closeContour();
    return filled();
}

} // namespace swf
