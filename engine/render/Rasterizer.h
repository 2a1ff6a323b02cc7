// Scanline filling at pixel centres. A centre that lies exactly on an edge belongs to the area on
// the edge's left or upper side, so shapes that share an edge neither overlap nor leave a gap,
// and an edge on a whole or half pixel lands where the reference player puts it.
#pragma once
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QPainterPath;

namespace swf {

// Polygon edges in device pixels, fixed point with 8 fraction bits. Points are given in a source
// space that the transform maps to device pixels; curves are cut into chords in that space, within
// Tolerance of the curve once mapped.
class EdgeList {
public:
    struct Edge {
        int64_t x0, y0, x1, y1; // y0 < y1
        int dir;                // +1 downwards as drawn, -1 upwards
        int style = 0;          // which area of a list holding several (RasterizeStyles)
        int other = -1;         // an area the edge also bounds, counted against its direction
    };
    static constexpr int FractionBits = 8;
    static constexpr int64_t One = int64_t(1) << FractionBits;
    // Coordinates are cut to +-Limit, which keeps every product of the exact crossing test inside
    // 64 bits (about two million pixels).
    static constexpr int64_t Limit = int64_t(1) << 29;
    static constexpr double Tolerance = 0.1; // largest flattening error, pixels

    void SetTransform(const QTransform& m); // kept until set again
    // For the edges added from now on: an edge between two areas counts forwards for style and
    // backwards for other (-1 for none).
    void SetStyles(int style, int other)
    {
        FStyle = style;
        FOther = other;
    }
    void Clear();
    void MoveTo(QPointF p);
    void Jump(QPointF p) { FStart = FPen = p; } // a new start without closing the contour before
    void LineTo(QPointF p);
    void QuadTo(QPointF control, QPointF to);
    void CubicTo(QPointF c1, QPointF c2, QPointF to);
    void Close(); // back to the contour's start with a straight edge
    void AddPath(const QPainterPath& path); // every subpath closed
    bool Empty() const { return FEdges.empty(); }
    const std::vector<Edge>& Edges() const { return FEdges; }
    std::vector<Edge>& MutableEdges() { return FEdges; }

private:
    void AddLine(QPointF a, QPointF b);
    std::vector<Edge> FEdges;
    QPointF FStart, FPen;
    QTransform FTransform;
    double FTolerance = Tolerance;
    int FStyle = 0, FOther = -1;
};

// Receives the covered runs [x0, x1) of row y, rows in rising order.
struct SpanSink {
    virtual void Span(int y, int x0, int x1) = 0;
protected:
    ~SpanSink() = default;
};

// A covered run [x0, x1) of one area in a row.
struct StyleSpan {
    int style;
    int x0, x1;
};

// Receives the covered runs of several areas; within a row, areas in rising style order, so where
// areas overlap the later one is blended over the earlier, as when filled one after another.
struct StyleSpanSink {
    virtual void Span(int style, int y, int x0, int x1) = 0;
    // The runs of row y in that order, all at once: a sink that does the row's set-up once, or
    // avoids a call per run, takes them here.
    virtual void Spans(int y, const StyleSpan* spans, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Span(spans[i].style, y, spans[i].x0, spans[i].x1);
    }
protected:
    ~StyleSpanSink() = default;
};

// The chords a quadratic curve from p0 to p is cut into, within tolerance of it: Count() chords,
// meeting at At(1) .. At(Count() - 1).
class QuadCuts {
public:
    QuadCuts(QPointF p0, QPointF control, QPointF p, double tolerance);
    int Count() const { return FCount; }
    QPointF At(int i) const;

private:
    QPointF FP0, FC, FP;
    double FA0 = 0, FA2 = 0, FIu0 = 0, FIu2 = 0;
    int FCount = 1;
};

// Orders edges by their top, edges with the same top in their present order.
void SortByTop(std::vector<EdgeList::Edge>& edges);

// Fills the edges of style 0 (even-odd or non-zero) inside clip. Reorders the list's edges.
void Rasterize(EdgeList& edges, bool nonZero, const QRect& clip, SpanSink& sink);

// Edges in up to two lists, each sorted by SortByTop; an unused one is null.
struct SortedEdgeParts {
    std::array<const std::vector<EdgeList::Edge>*, 2> lists{};
    int64_t bottom = INT64_MIN; // the lowest end of all their edges, when known; found otherwise
    int64_t tallest = -1;       // the greatest height of an edge, when known: edges that end above
                                // the clip are then passed over without reading them
};

// How the rows are walked: edges stepped from row to row, or every crossing written out and
// sorted (for edges far more numerous than the rows); both fill alike. Chosen picks by the edges.
enum class RowWalking { Chosen, Stepped, Sorted };

// Fills the areas of styles 0 .. styleCount - 1, every edge moved by (dx, dy) in fixed point,
// each area as Rasterize would fill it alone, in one walk down the rows.
void RasterizeStyles(const SortedEdgeParts& parts, int64_t dx, int64_t dy, bool nonZero, const QRect& clip,
                     int styleCount, StyleSpanSink& sink, RowWalking walking = RowWalking::Chosen);

} // namespace swf
