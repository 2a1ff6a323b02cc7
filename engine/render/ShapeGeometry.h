// A shape's records turned into paths once: closed fill contours per fill style, strokes per line style.
#pragma once
#include "engine/render/Rasterizer.h"
#include "engine/swf/Movie.h"

#include <QPainterPath>

#include <memory>
#include <vector>

namespace swf {

struct ShapeGeometry {
    struct Segment {             // twips, shape space
        int32_t x0, y0, cx, cy, x1, y1;
        bool curved;
    };
    struct Fill {
        const FillStyle* style;
        std::vector<Segment> contours; // closed, one after another
    };
    struct Line {
        const LineStyle* style;
        QPainterPath path;        // shape space
    };
    // An edge with the fills on its two sides (indexes into the layer's fills): it counts
    // forwards for fill and backwards for other (-1 when the other side is empty).
    struct Border {
        Segment segment;
        int32_t fill, other;
    };
    struct Layer {               // styles in force until the next new-styles record
        std::vector<Fill> fills;
        std::vector<Line> lines;
        // The edges of all fills, each once, plus straight closings of any fill's open contours:
        // the fills as their contours give them, in one list.
        std::vector<Border> borders;
        // The premultiplied colour of each fill when all are solid (else empty): a shape of
        // thousands of fills is painted from these rather than from its styles in every pass.
        std::vector<uint32_t> solidColours;
        // The box of every border's points, control points included (twips, shape space): no
        // fill of the layer reaches outside it, whatever bounds the shape declares.
        Rect reach;
    };
    std::vector<Layer> layers;
};

// Adds the contours, mapped by m, to a rasterizer edge list.
void AddContours(EdgeList& edges, const std::vector<ShapeGeometry::Segment>& contours, const QTransform& m);

// Adds borders from .. to - 1, mapped by m, to a rasterizer edge list, each edge with its two
// fills as styles.
void AddBorders(EdgeList& edges, const std::vector<ShapeGeometry::Border>& borders, size_t from, size_t to,
                const QTransform& m);

// The area a stroke of the line's caps and joins covers at the given width (path units).
QPainterPath Stroke(const QPainterPath& path, const LineStyle& line, double width);

// The path with its curves cut into straight pieces as a player cuts a line's curves before it
// strokes them (device pixels).
QPainterPath FlattenCurves(const QPainterPath& devicePath);

// A line a device pixel thin along a path already in device pixels, as a player draws lines of a
// pixel or less: each straight piece covers one pixel across its minor axis, so a diagonal shows
// no heavier than an upright line; no caps or joins.
void AddHairline(EdgeList& edges, const QPainterPath& devicePath);

ShapeGeometry BuildShapeGeometry(const Shape& shape, bool nonZeroWinding);

// Built on first use and kept with the character; safe from any thread.
const std::shared_ptr<const ShapeGeometry>& GeometryOf(const ShapeCharacter& shape);

} // namespace swf
