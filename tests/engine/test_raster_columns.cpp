// The columns the scanline fill finds for slanted edges, on both sides of the origin and moved by
// sample offsets, against a pixel-by-pixel count of the edges left of each pixel centre.
#include "engine/render/Rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using namespace swf;

namespace {

constexpr int64_t One = int64_t(1) << EdgeList::FractionBits;

struct Point {
    int64_t x, y; // fixed point
};

struct Pixels final : StyleSpanSink {
    std::set<std::pair<int, int>> covered;
    void Span(int, int y, int x0, int x1) override
    {
        for (int x = x0; x < x1; ++x)
            covered.insert({x, y});
    }
};

// Even-odd by counting, for each pixel centre, the edges that cross its row's centre (top
// included, bottom not) at or left of it; exact in integers.
std::set<std::pair<int, int>> Expected(const std::vector<Point>& polygon, int64_t dx, int64_t dy, const QRect& clip)
{
    std::set<std::pair<int, int>> out;
    for (int y = clip.top(); y <= clip.bottom(); ++y)
        for (int x = clip.left(); x <= clip.right(); ++x) {
            const int64_t cx = x * One + One / 2, cy = y * One + One / 2;
            int count = 0;
            for (size_t i = 0; i < polygon.size(); ++i) {
                Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                a.x += dx, a.y += dy, b.x += dx, b.y += dy;
                if (a.y == b.y)
                    continue;
                if (a.y > b.y)
                    std::swap(a, b);
                if (cy < a.y || cy >= b.y)
                    continue;
                // crossing x <= cx  <=>  (cx - a.x) * (b.y - a.y) >= (cy - a.y) * (b.x - a.x)
                if ((cx - a.x) * (b.y - a.y) >= (cy - a.y) * (b.x - a.x))
                    ++count;
            }
            if (count & 1)
                out.insert({x, y});
        }
    return out;
}

} // namespace

TEST(RasterColumns, SlantedEdgesEitherSideOfTheOriginMatchACountAtEveryCentre)
{
    // corners in 1/256 pixel; several lie exactly on pixel centres or on the centre rows
    const std::vector<std::vector<Point>> polygons = {
        {{-50 * One - 77, -40 * One + 3}, {-10 * One + 181, -37 * One - 90}, {-3 * One, 20 * One + 128},
         {-45 * One + 128, 9 * One + 128}},                                               // left of and across x = 0
        {{-20 * One + 128, -30 * One + 128}, {25 * One + 128, -2 * One}, {-7 * One - 1, 30 * One + 5}}, // a triangle over the origin
        {{3 * One + 17, -60 * One}, {4 * One + 200, -60 * One}, {-40 * One + 9, 60 * One}, {-38 * One, 60 * One}}, // steep, thin
        {{-60 * One, -1 * One - 33}, {60 * One, 2 * One + 101}, {60 * One, 3 * One}, {-60 * One, 0}}, // shallow, thin
        {{-30 * One, -30 * One}, {30 * One, -30 * One}, {-30 * One, 30 * One}, {30 * One, 30 * One}}, // a bow tie
    };
    const QRect clip(-64, -64, 128, 128);
    // the sample offsets of a picture, in 1/256 pixel, and none
    const std::vector<std::pair<int64_t, int64_t>> shifts = {{0, 0}, {32, 96}, {-96, -32}, {96, -32}, {-32, 32}};
    for (size_t p = 0; p < polygons.size(); ++p) {
        EdgeList list;
        const auto& poly = polygons[p];
        list.MoveTo(QPointF(double(poly[0].x) / One, double(poly[0].y) / One));
        for (size_t i = 1; i < poly.size(); ++i)
            list.LineTo(QPointF(double(poly[i].x) / One, double(poly[i].y) / One));
        list.Close();
        SortByTop(list.MutableEdges());
        for (const auto& [dx, dy] : shifts)
            for (const RowWalking walking : {RowWalking::Stepped, RowWalking::Sorted}) {
                SCOPED_TRACE(testing::Message() << "polygon " << p << " shift " << dx << "," << dy
                                                << (walking == RowWalking::Sorted ? ", crossings sorted" : ""));
                Pixels got;
                RasterizeStyles(SortedEdgeParts{{&list.Edges()}}, dx, dy, false, clip, 1, got, walking);
                const auto want = Expected(poly, dx, dy, clip);
                EXPECT_GT(want.size(), 50u); // each polygon covers something to compare
                EXPECT_TRUE(got.covered == want) << got.covered.size() << " pixels drawn, " << want.size() << " expected";
            }
    }
}

namespace {

struct Run {
    int y, style, x0, x1;
    bool operator==(const Run&) const = default;
};

// Every run in the order the sink is given it.
struct Runs final : StyleSpanSink {
    std::vector<Run> runs;
    void Span(int style, int y, int x0, int x1) override { runs.push_back({y, style, x0, x1}); }
};

struct PairCase {
    const char* name;
    bool nonZero;
    int styleCount;
    bool fills; // whether anything is drawn
    void (*draw)(EdgeList&); // in pixels
};

void Polygon(EdgeList& list, std::initializer_list<QPointF> points)
{
    auto p = points.begin();
    list.MoveTo(*p);
    for (++p; p != points.end(); ++p)
        list.LineTo(*p);
    list.Close();
}

void Triangle(EdgeList& l) { Polygon(l, {{5.3, 2.2}, {40.7, 30.1}, {-3.5, 50.6}}); }
void CrossedSides(EdgeList& l) { Polygon(l, {{2, 3}, {30, 3}, {2.5, 40}, {30.5, 40}}); }
void SidesDownwards(EdgeList& l) // not closed
{
    l.MoveTo({3, 2});
    l.LineTo({9, 40});
    l.Jump({25, 1});
    l.LineTo({21, 38});
}

} // namespace

// Rows that two edges alone cross are filled from a plan made once for the pair; with a tall
// rectangle left of the clip sharing every row, the same rows go through the walk of all edges.
// Both must give the same runs in the same order.
TEST(RasterColumns, RowsOfTwoEdgesFillAsWhenOtherEdgesShareTheRow)
{
    const std::vector<PairCase> cases = {
        {"triangle", false, 1, true, Triangle},
        {"triangle, non-zero", true, 1, true, Triangle},
        {"sides that cross", false, 1, true, CrossedSides},
        {"sides that cross, non-zero", true, 1, true, CrossedSides},
        {"two areas on either side", false, 2, true,
         [](EdgeList& l) {
             l.SetStyles(0, 1);
             Polygon(l, {{4.4, 1.1}, {33.3, 6.6}, {20.2, 44.4}});
         }},
        {"two areas, the later forwards", true, 3, true,
         [](EdgeList& l) {
             l.SetStyles(2, 1);
             Polygon(l, {{4.4, 1.1}, {20.2, 44.4}, {33.3, 6.6}});
         }},
        {"one area on both sides", false, 1, false,
         [](EdgeList& l) {
             l.SetStyles(0, 0);
             Polygon(l, {{4.4, 1.1}, {33.3, 6.6}, {20.2, 44.4}});
         }},
        {"both sides downwards", false, 1, true, SidesDownwards},
        {"both sides downwards, non-zero", true, 1, false, SidesDownwards},
        {"an area beyond the count on the other side", false, 1, true,
         [](EdgeList& l) {
             l.SetStyles(0, 4);
             Polygon(l, {{3, 2}, {9, 40}, {30, 40}, {26, 2}});
         }},
        {"beyond the clip on three sides", false, 2, true,
         [](EdgeList& l) {
             l.SetStyles(1, -1);
             Polygon(l, {{-20.5, -30.2}, {80.3, -12.9}, {70.6, 58.4}});
         }},
        {"thinner than a pixel", false, 1, true, [](EdgeList& l) { Polygon(l, {{10.2, 0.4}, {10.6, 0.4}, {30.6, 47.7}}); }},
    };
    const QRect clip(0, 0, 48, 48);
    const std::vector<std::pair<int64_t, int64_t>> shifts = {{0, 0}, {32, 96}, {-96, -32}};
    for (const PairCase& c : cases) {
        EdgeList shape;
        c.draw(shape);
        SortByTop(shape.MutableEdges());
        EdgeList beside; // its own area, wholly left of the clip
        beside.SetStyles(c.styleCount, -1);
        Polygon(beside, {{-300, -100}, {-299, -100}, {-299, 200}, {-300, 200}});
        SortByTop(beside.MutableEdges());
        for (const auto& [dx, dy] : shifts) {
            SCOPED_TRACE(testing::Message() << c.name << ", shift " << dx << "," << dy);
            Runs alone, shared;
            RasterizeStyles(SortedEdgeParts{{&shape.Edges()}}, dx, dy, c.nonZero, clip, c.styleCount, alone);
            RasterizeStyles(SortedEdgeParts{{&shape.Edges(), &beside.Edges()}}, dx, dy, c.nonZero, clip,
                            c.styleCount + 1, shared);
            EXPECT_TRUE(alone.runs == shared.runs) << alone.runs.size() << " runs alone, " << shared.runs.size()
                                                   << " beside another area";
            EXPECT_EQ(!alone.runs.empty(), c.fills);
        }
    }
}

namespace {

// The styles blended into each pixel, in the order they are blended: what decides the picture,
// however the runs are cut.
struct Layers final : StyleSpanSink {
    std::map<std::pair<int, int>, std::vector<int>> styles;
    void Span(int style, int y, int x0, int x1) override
    {
        for (int x = x0; x < x1; ++x)
            styles[{x, y}].push_back(style);
    }
};

// A picture traced into many small areas, as vector tracings of photographs are: a jittered grid
// of triangles, each its own style, with edges shared by neighbours, reaching past the clip on
// every side; under and over it two large areas that overlap it, and two open sides.
int Tracing(EdgeList& list, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.9, 0.9);
    constexpr int Cells = 18;
    constexpr double Step = 4.1, Origin = -9.3;
    std::vector<QPointF> grid;
    for (int j = 0; j <= Cells; ++j)
        for (int i = 0; i <= Cells; ++i)
            grid.emplace_back(Origin + i * Step + jitter(random), Origin + j * Step + jitter(random));
    const auto at = [&](int i, int j) { return grid[size_t(j * (Cells + 1) + i)]; };
    int style = 1; // 0 lies under the tracing
    list.SetStyles(0, -1);
    Polygon(list, {{-4.5, 3.25}, {60.1, 10.7}, {20.3, 70.2}});
    for (int j = 0; j < Cells; ++j)
        for (int i = 0; i < Cells; ++i) {
            list.SetStyles(style++, -1);
            Polygon(list, {at(i, j), at(i + 1, j), at(i, j + 1)});
            list.SetStyles(style++, -1);
            Polygon(list, {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    list.SetStyles(style, style - 7); // one edge between two areas of the tracing, and over it
    Polygon(list, {{12.5, 8.5}, {40.25, 22.5}, {14.75, 35.5}});
    ++style;
    list.SetStyles(style++, -1);
    list.MoveTo({30.2, -3});
    list.LineTo({33.9, 55.1});
    list.Jump({44.5, 2.5});
    list.LineTo({41.1, 52.7});
    return style;
}

} // namespace

// A shape of many more edges than rows may be walked by writing out every crossing and sorting
// them; every pixel must get the same areas, in the same order, as when the edges are stepped.
TEST(RasterColumns, SortedCrossingsFillAsSteppedEdges)
{
    const std::vector<QRect> clips = {QRect(0, 0, 48, 48), QRect(5, 7, 31, 3), QRect(-20, 20, 100, 1)};
    const std::vector<std::pair<int64_t, int64_t>> shifts = {{0, 0}, {-32, -96}, {96, -32}, {-96, 32}, {32, 96}};
    for (unsigned seed : {1u, 2u, 3u})
        for (bool nonZero : {false, true}) {
            EdgeList list;
            const int styles = Tracing(list, seed);
            SortByTop(list.MutableEdges());
            // the edges in two parts, as the cut edges of a picture come
            const size_t half = list.Edges().size() / 2;
            std::vector<EdgeList::Edge> first(list.Edges().begin(), list.Edges().begin() + long(half)),
                second(list.Edges().begin() + long(half), list.Edges().end());
            SortByTop(first);
            SortByTop(second);
            for (const QRect& clip : clips)
                for (const auto& [dx, dy] : shifts) {
                    SCOPED_TRACE(testing::Message() << "seed " << seed << (nonZero ? ", non-zero" : ", even-odd")
                                                    << ", clip " << clip.x() << "," << clip.y() << " " << clip.width()
                                                    << "x" << clip.height() << ", shift " << dx << "," << dy);
                    Layers stepped, sorted, split;
                    RasterizeStyles(SortedEdgeParts{{&list.Edges()}}, dx, dy, nonZero, clip, styles, stepped,
                                    RowWalking::Stepped);
                    RasterizeStyles(SortedEdgeParts{{&list.Edges()}}, dx, dy, nonZero, clip, styles, sorted,
                                    RowWalking::Sorted);
                    RasterizeStyles(SortedEdgeParts{{&first, &second}}, dx, dy, nonZero, clip, styles, split,
                                    RowWalking::Sorted);
                    EXPECT_GT(stepped.styles.size(), size_t(clip.width() * clip.height() / 2)); // something to compare
                    EXPECT_TRUE(sorted.styles == stepped.styles);
                    EXPECT_TRUE(split.styles == stepped.styles);
                }
        }
}
