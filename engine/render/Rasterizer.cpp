#include "engine/render/Rasterizer.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>

namespace swf {

namespace {

constexpr int64_t One = EdgeList::One;
constexpr int64_t Half = One / 2;
constexpr int64_t Limit = EdgeList::Limit;

// First row whose centre lies at or below fixed-point y: ceil((y - Half) / One), by a shift
// (arithmetic, so it floors negative values too) since it runs for every edge.
int64_t RowAt(int64_t y) { return (y - Half + One - 1) >> EdgeList::FractionBits; }

struct Active {
    int64_t q, r, d, stepQ, stepR; // first covered column = q + (r != 0); exact, stepped per row
    int64_t x;                     // that column, kept for the sorts
    int64_t rowEnd;
    int dir;
    int style, other;
    int64_t X() const { return x; }
    void SetX() { x = q + (r != 0); }
};

// An edge that crosses a single row needs only its column, direction and areas: small, so the
// many short chords of finely cut curves are cheap to collect and sort.
struct Crossing {
    int32_t x;
    int32_t dir;
    int32_t style, other;
};

int32_t ClampColumn(int64_t x) { return int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); }

// floor(a / b) and its remainder for b > 0. A floating division (exact operands while coordinates
// stay far below 2^53) is much cheaper than a 64-bit integer one; the rare quotient it gets wrong
// is found by its remainder and done again exactly. The floor is taken by hand: std::floor is a
// library call on the baseline instruction set, and this runs for every edge.
inline void DivideFloor(int64_t a, int64_t b, int64_t& q, int64_t& r)
{
    const double t = double(a) / double(b);
    // the quotient stays far below 2^63, so the conversion cannot overflow
    q = int64_t(t);
    q -= double(q) > t;
    r = a - q * b;
    if (r < 0 || r >= b) [[unlikely]] {
        q = a / b;
        r = a % b;
        if (r < 0) {
            --q;
            r += b;
        }
    }
}

// The first column at or right of where edge e, moved by (dx, dy), crosses the centre of row y:
// q + (r != 0), with q and r the floor and remainder of a division by One * height.
inline void CrossingAt(const EdgeList::Edge& e, int64_t dx, int64_t dy, int64_t y, int64_t& q, int64_t& r)
{
    // ceil((N - Half*h) / (One*h)) as a floor and its remainder
    const int64_t x0 = e.x0 + dx, y0 = e.y0 + dy;
    const int64_t w = e.x1 - e.x0, h = e.y1 - e.y0;
    const int64_t yc = y * One + Half;
    DivideFloor(x0 * h + (yc - y0) * w - Half * h, One * h, q, r);
}

} // namespace

namespace {

// Without a branch: whether the remainder carries follows the slope, which a predictor guesses badly.
inline void StepRow(int64_t& q, int64_t& r, int64_t stepQ, int64_t stepR, int64_t d)
{
    const int64_t next = r + stepR;
    const int64_t carry = next >= d;
    q += stepQ + carry;
    r = next - (d & -carry);
}

inline void Step(Active& a)
{
    StepRow(a.q, a.r, a.stepQ, a.stepR, a.d);
    a.SetX();
}

// The first edge of a list sorted by top that may cross row top (moved by dy): one that starts
// more than the tallest edge's height above the row's centre ends above it.
size_t FirstReaching(const std::vector<EdgeList::Edge>& list, int64_t tallest, int64_t dy, int64_t top)
{
    const int64_t first = top * One + Half - tallest - dy;
    return size_t(std::partition_point(list.begin(), list.end(), [first](const EdgeList::Edge& e) { return e.y0 <= first; }) -
                  list.begin());
}

// Walks the rows of clip that the edges cross. For each, calls walk.Row(y, active, single) with the
// edges crossing the row's centre in two lists, each in rising column order: those that go on to
// later rows, and those that cross this row only; or, for rows crossed by two stepped edges and
// nothing else (the sides of most simple shapes), walk.Pair(y, plan, x, x') with the two columns in
// order and the plan walk.PlanPair made for the pair. The edges come in parts, each sorted by top,
// and are moved by (dx, dy) as they are read.
template <class Walk> void Scan(const SortedEdgeParts& parts, int64_t dx, int64_t dy, const QRect& clip, Walk& walk)
{
    if (clip.isEmpty())
        return;
    int64_t bottom = parts.bottom;
    if (bottom == INT64_MIN)
        for (const auto* part : parts.lists)
            if (part)
                for (const EdgeList::Edge& e : *part)
                    bottom = std::max(bottom, e.y1);
    if (bottom == INT64_MIN)
        return;
    const int64_t yEnd = std::min<int64_t>(RowAt(bottom + dy), int64_t(clip.bottom()) + 1);
    const auto& lists = parts.lists;
    std::array<size_t, std::tuple_size_v<decltype(parts.lists)>> next{};
    if (parts.tallest >= 0)
        for (size_t p = 0; p < lists.size(); ++p)
            if (lists[p])
                next[p] = FirstReaching(*lists[p], parts.tallest, dy, clip.top());
    // The row where the next edge of any part starts; INT64_MAX when all are read.
    const auto nextRow = [&] {
        int64_t row = INT64_MAX;
        for (size_t p = 0; p < lists.size(); ++p)
            if (lists[p] && next[p] < lists[p]->size())
                row = std::min(row, RowAt((*lists[p])[next[p]].y0 + dy));
        return row;
    };

    // Edges crossing the row before are stepped and stay nearly in order: an insertion sort puts
    // them right. The edges that start in a row (most of them, for finely cut curves) are sorted
    // apart and merged in, so a row with many does not cost the square of their number.
    // Edges that cross only this row (most of the short chords of cut curves) never join the
    // active list: they are sorted on their own and walked together with it.
    thread_local std::vector<Active> active, fresh, merged;
    thread_local std::vector<Crossing> single;
    active.clear();
    fresh.clear();
    single.clear();
    int64_t start = nextRow(); // no edge is read before this row
    int64_t y = std::max<int64_t>(start, clip.top());
    const auto byColumn = [](const Active& a, const Active& b) { return a.X() < b.X(); };
    while (y < yEnd) {
        if (y >= start) {
            fresh.clear();
            single.clear();
            for (size_t p = 0; p < lists.size(); ++p) {
                if (!lists[p])
                    continue;
                const std::vector<EdgeList::Edge>& edges = *lists[p];
                while (next[p] < edges.size() && RowAt(edges[next[p]].y0 + dy) <= y) {
                    const EdgeList::Edge& e = edges[next[p]++];
                    const int64_t rowEnd = RowAt(e.y1 + dy);
                    if (rowEnd <= y)
                        continue;
                    int64_t q, r;
                    CrossingAt(e, dx, dy, y, q, r);
                    if (rowEnd == y + 1) { // most edges of finely cut curves cross a single row and are never stepped
                        single.push_back({ClampColumn(q + (r != 0)), e.dir, e.style, e.other});
                        continue;
                    }
                    Active a;
                    a.d = One * (e.y1 - e.y0);
                    a.q = q;
                    a.r = r;
                    DivideFloor(One * (e.x1 - e.x0), a.d, a.stepQ, a.stepR);
                    a.rowEnd = rowEnd;
                    a.dir = e.dir;
                    a.style = e.style;
                    a.other = e.other;
                    a.SetX();
                    fresh.push_back(a);
                }
            }
            start = nextRow();
        }
        if (active.empty() && fresh.empty() && single.empty()) {
            if (start == INT64_MAX)
                break;
            y = std::max(y + 1, start);
            continue;
        }
        for (size_t i = 1; i < active.size(); ++i) {
            // most are in order: compare the columns alone (whole edges just stepped are slow to reload)
            const int64_t x = active[i].X();
            if (active[i - 1].X() <= x)
                continue;
            Active a = active[i];
            size_t j = i;
            while (j > 0 && active[j - 1].X() > x) {
                active[j] = active[j - 1];
                --j;
            }
            active[j] = a;
        }
        if (!fresh.empty()) {
            std::sort(fresh.begin(), fresh.end(), byColumn);
            if (active.empty()) {
                active.swap(fresh);
            } else {
                merged.resize(active.size() + fresh.size());
                std::merge(active.begin(), active.end(), fresh.begin(), fresh.end(), merged.begin(), byColumn);
                active.swap(merged);
            }
            fresh.clear();
        }
        if (single.empty() && active.size() == 2) {
            // Until an edge starts or ends, the same two edges cross every row: the areas they
            // bound are worked out once, and the rows only find their columns.
            // (Stepped as copies, which the sink's calls cannot touch, so they stay in registers.)
            Active e[2] = {active[0], active[1]};
            const int64_t end = std::min({start, yEnd, e[0].rowEnd, e[1].rowEnd});
            const auto plan = walk.PlanPair(e[0], e[1]);
            bool swapped = false;
            for (;;) {
                walk.Pair(int(y), plan, e[0].x, e[1].x);
                if (y + 1 >= end)
                    break;
                Step(e[0]);
                Step(e[1]);
                ++y;
                if (e[1].X() < e[0].X()) {
                    std::swap(e[0], e[1]);
                    swapped = !swapped;
                }
            }
            // only the stepped fields go back: a whole edge rebuilt from them would stall its reads
            if (swapped)
                std::swap(active[0], active[1]);
            for (int k = 0; k < 2; ++k) {
                active[size_t(k)].q = e[k].q;
                active[size_t(k)].r = e[k].r;
                active[size_t(k)].x = e[k].x;
            }
        } else {
            if (single.size() > 1)
                std::sort(single.begin(), single.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            walk.Row(int(y), active.data(), active.size(), single.data(), single.size());
            single.clear();
        }
        // Moved to its place before it is stepped: copying an edge just stepped would read back
        // fresh stores wider than they were written, which stalls.
        size_t keep = 0;
        for (size_t i = 0; i < active.size(); ++i) {
            if (active[i].rowEnd <= y + 1)
                continue;
            if (keep != i)
                active[keep] = active[i];
            Step(active[keep++]);
        }
        active.resize(keep);
        ++y;
    }
}

// A style's winding, zero between rows, and where its open run began (within the clip), written
// whenever one opens; side by side, so a crossing of one of many styles touches one place.
struct StyleCount {
    int winding = 0;
    int start = 0;
};

// Turns the crossings of each row into the runs of the areas they bound, as the windings of every
// style count them from the left, and hands them to the sink a row at a time.
template <bool NonZero> class RowWalk {
public:
    RowWalk(StyleCount* counts, int styleCount, const QRect& clip, std::vector<StyleSpan>& runs, StyleSpanSink& sink)
        : FCounts(counts), FCount(unsigned(styleCount)), FXMin(clip.left()),
          FXMax(int64_t(clip.right()) + 1), FRuns(runs), FSink(sink)
    {
    }

    void Row(int y, const Active* a, size_t aCount, const Crossing* b, size_t bCount)
    {
        FRuns.clear();
        size_t i = 0, j = 0;
        while (i < aCount || j < bCount) {
            if (j >= bCount || (i < aCount && a[i].x <= b[j].x)) {
                Cross(a[i].x, a[i].dir, a[i].style, a[i].other);
                ++i;
            } else {
                Cross(int64_t(b[j].x), b[j].dir, b[j].style, b[j].other);
                ++j;
            }
        }
        // An area left open at the end of the row (a contour that does not close) counts no
        // further. Windings only count while one is open, so most rows have nothing to clear.
        if (FOpen != 0) {
            for (size_t k = 0; k < aCount; ++k)
                Reset(a[k].style), Reset(a[k].other);
            for (size_t k = 0; k < bCount; ++k)
                Reset(b[k].style), Reset(b[k].other);
            FOpen = 0;
        }
        // Where areas overlap, the order of blending matters: the earlier style first. The runs
        // come in the order of their ends, so one overlaps another only if it starts before the
        // end of the run before it.
        bool overlap = false;
        for (size_t k = 1; k < FRuns.size() && !overlap; ++k)
            overlap = FRuns[k].x0 < FRuns[k - 1].x1;
        if (overlap)
            std::stable_sort(FRuns.begin(), FRuns.end(),
                             [](const StyleSpan& p, const StyleSpan& q) { return p.style < q.style; });
        if (!FRuns.empty())
            FSink.Spans(y, FRuns.data(), FRuns.size());
    }

    // The areas that two edges alone fill between them: the styles whose run opens at the one
    // and closes at the other, in blending order (two such runs overlap wholly). Each edge adds
    // +-1 to a style at most once, so which of them comes first changes nothing. Counted apart
    // from the windings, which stay clear.
    struct PairPlan {
        int count = 0;
        int styles[2] = {};
    };
    PairPlan PlanPair(const Active& first, const Active& second) const
    {
        PairPlan plan;
        int style[4], winding[4], opened[4];
        int n = 0;
        const auto cross = [&](int at, int dir, int s) {
            if (unsigned(s) >= FCount)
                return;
            int k = 0;
            while (k < n && style[k] != s)
                ++k;
            if (k == n) {
                style[k] = s;
                winding[k] = 0;
                ++n;
            }
            const bool wasIn = Inside(winding[k]);
            winding[k] += dir;
            const bool isIn = Inside(winding[k]);
            if (!wasIn && isIn)
                opened[k] = at;
            else if (wasIn && !isIn && opened[k] == 0 && at == 1)
                plan.styles[plan.count++] = s;
        };
        cross(0, first.dir, first.style);
        cross(0, -first.dir, first.other);
        cross(1, second.dir, second.style);
        cross(1, -second.dir, second.other);
        if (plan.count == 2 && plan.styles[1] < plan.styles[0])
            std::swap(plan.styles[0], plan.styles[1]);
        return plan;
    }

    void Pair(int y, const PairPlan& plan, int64_t first, int64_t second)
    {
        const int64_t x0 = std::max(first, FXMin), x1 = std::min(second, FXMax);
        if (plan.count == 0 || x0 >= x1)
            return;
        const StyleSpan spans[2] = {{plan.styles[0], int(x0), int(x1)}, {plan.styles[1], int(x0), int(x1)}};
        FSink.Spans(y, spans, size_t(plan.count));
    }

private:
    static bool Inside(int winding) { return NonZero ? winding != 0 : (winding & 1) != 0; }

    void Cross(int64_t x, int dir, int style, int other)
    {
        Count(x, dir, style);
        if (other >= 0)
            Count(x, -dir, other);
    }

    void Count(int64_t x, int dir, int style)
    {
        const unsigned s = unsigned(style);
        if (s >= FCount)
            return;
        StyleCount& c = FCounts[s];
        const int before = c.winding, after = before + dir;
        c.winding = after;
        FOpen += int(after != 0) - int(before != 0);
        const bool wasIn = Inside(before), isIn = Inside(after);
        if (!wasIn && isIn) {
            c.start = int(std::clamp(x, FXMin, FXMax));
        } else if (wasIn && !isIn) {
            const int64_t x1 = std::min(x, FXMax);
            if (c.start < x1)
                FRuns.push_back({style, c.start, int(x1)});
        }
    }

    void Reset(int style)
    {
        if (unsigned(style) < FCount)
            FCounts[unsigned(style)].winding = 0;
    }

    StyleCount* FCounts;
    const unsigned FCount;
    const int64_t FXMin, FXMax;
    int FOpen = 0; // styles whose winding is not zero
    std::vector<StyleSpan>& FRuns;
    StyleSpanSink& FSink;
};

// The edges of parts that may cross rows [top, bottom) of the clip: from the first that can reach
// top (all, when the tallest edge is not known) to the first that starts at or below bottom.
struct EdgeRange {
    size_t from, to;
};
std::array<EdgeRange, 2> EdgesNear(const SortedEdgeParts& parts, int64_t dy, int64_t top, int64_t bottom)
{
    std::array<EdgeRange, 2> range{};
    for (size_t p = 0; p < parts.lists.size(); ++p) {
        const auto* list = parts.lists[p];
        if (!list)
            continue;
        const auto begin = list->begin();
        const auto from = begin + long(parts.tallest < 0 ? 0 : FirstReaching(*list, parts.tallest, dy, top));
        const auto to = std::partition_point(from, list->end(), [&](const EdgeList::Edge& e) { return RowAt(e.y0 + dy) < bottom; });
        range[p] = {size_t(from - begin), size_t(to - begin)};
    }
    return range;
}

// Scan's work for edges many times more numerous than the rows (a picture traced into thousands
// of small areas): every crossing of every edge is written out and sorted by row and column in
// two counting passes, which costs a few steps per crossing, where the rows of Scan set up,
// sort and merge edges that mostly live a row or two. False, doing nothing, when the edges are
// too few for it to pay (unless always) or their crossings too many to hold.
template <class Walk>
bool ScanDense(const SortedEdgeParts& parts, int64_t dx, int64_t dy, const QRect& clip, Walk& walk, bool always)
{
    constexpr int64_t EdgesPerRow = 8;         // fewer, and Scan is as quick
    constexpr size_t MaxCrossings = 1'000'000; // 40 bytes each while sorted
    constexpr size_t KeptCrossings = 250'000;  // room kept for the next walk on the thread
    const int64_t top = clip.top(), bottom = int64_t(clip.bottom()) + 1;
    const int64_t rows = bottom - top;
    const int64_t xMin = int64_t(clip.left()) - 1, xMax = int64_t(clip.right()) + 2; // columns kept, both ends in
    if (rows <= 0 || xMax - xMin + 1 > int64_t(1) << 16)
        return false;
    size_t listed = 0; // an upper bound of the edges near the clip, found without a search
    for (const auto* list : parts.lists)
        listed += list ? list->size() : 0;
    if (!always && int64_t(listed) < EdgesPerRow * rows)
        return false;
    const std::array<EdgeRange, 2> range = EdgesNear(parts, dy, top, bottom);
    size_t edges = 0;
    for (const EdgeRange& r : range)
        edges += r.to - r.from;
    if (!always && int64_t(edges) < EdgesPerRow * rows)
        return false;
    // the crossings within the clip's rows, counted first so that memory stays bounded
    size_t total = 0;
    for (size_t p = 0; p < parts.lists.size(); ++p)
        for (size_t i = range[p].from; i < range[p].to; ++i) {
            const EdgeList::Edge& e = (*parts.lists[p])[i];
            const int64_t first = std::max(RowAt(e.y0 + dy), top), last = std::min(RowAt(e.y1 + dy), bottom);
            total += size_t(std::max<int64_t>(last - first, 0));
        }
    if (total > MaxCrossings)
        return false;
    thread_local std::vector<Crossing> crossings, sorted;
    thread_local std::vector<uint32_t> rowOf, rowSorted, counts;
    crossings.resize(total);
    rowOf.resize(total);
    size_t n = 0;
    for (size_t p = 0; p < parts.lists.size(); ++p)
        for (size_t i = range[p].from; i < range[p].to; ++i) {
            const EdgeList::Edge& e = (*parts.lists[p])[i];
            const int64_t first = std::max(RowAt(e.y0 + dy), top), last = std::min(RowAt(e.y1 + dy), bottom);
            if (first >= last)
                continue;
            int64_t q, r, stepQ = 0, stepR = 0;
            CrossingAt(e, dx, dy, first, q, r);
            const int64_t d = One * (e.y1 - e.y0);
            if (last - first > 1)
                DivideFloor(One * (e.x1 - e.x0), d, stepQ, stepR);
            for (int64_t y = first;;) {
                // columns beyond the clip only count: all of one side sort alike
                crossings[n] = {int32_t(std::clamp(q + (r != 0), xMin, xMax)), e.dir, e.style, e.other};
                rowOf[n++] = uint32_t(y - top);
                if (++y == last)
                    break;
                StepRow(q, r, stepQ, stepR, d);
            }
        }
    // by column, then (keeping that order) by row
    sorted.resize(n);
    rowSorted.resize(n);
    const size_t columns = size_t(xMax - xMin + 1);
    counts.assign(columns + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++counts[size_t(crossings[i].x - xMin) + 1];
    for (size_t c = 1; c <= columns; ++c)
        counts[c] += counts[c - 1];
    for (size_t i = 0; i < n; ++i) {
        const size_t at = counts[size_t(crossings[i].x - xMin)]++;
        sorted[at] = crossings[i];
        rowSorted[at] = rowOf[i];
    }
    counts.assign(size_t(rows) + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++counts[rowSorted[i] + 1];
    for (size_t y = 1; y <= size_t(rows); ++y)
        counts[y] += counts[y - 1];
    // counts[y] is where row y begins; the second pass moves each start past its row
    for (size_t i = 0; i < n; ++i)
        crossings[counts[rowSorted[i]]++] = sorted[i];
    size_t begin = 0;
    for (int64_t y = 0; y < rows; ++y) {
        const size_t end = counts[size_t(y)];
        if (end > begin)
            walk.Row(int(top + y), nullptr, 0, crossings.data() + begin, end - begin);
        begin = end;
    }
    if (crossings.capacity() > KeptCrossings) {
        crossings = {};
        sorted = {};
        rowOf = {};
        rowSorted = {};
        counts = {};
    }
    return true;
}

template <bool NonZero>
void Walk(const SortedEdgeParts& parts, int64_t dx, int64_t dy, const QRect& clip, int styleCount,
          StyleCount* counts, StyleSpanSink& sink, RowWalking walking)
{
    thread_local std::vector<StyleSpan> runs;
    RowWalk<NonZero> walk(counts, styleCount, clip, runs, sink);
    if (walking == RowWalking::Stepped || !ScanDense(parts, dx, dy, clip, walk, walking == RowWalking::Sorted))
        Scan(parts, dx, dy, clip, walk);
}

} // namespace

// A radix sort of the tops, which lie within +-Limit, so that large lists (a shape of many
// thousand curves) sort in linear time.
void SortByTop(std::vector<EdgeList::Edge>& edges)
{
    const auto byTop = [](const EdgeList::Edge& a, const EdgeList::Edge& b) { return a.y0 < b.y0; };
    if (std::is_sorted(edges.begin(), edges.end(), byTop))
        return;
    if (edges.size() < 256 || edges.size() > UINT32_MAX) {
        std::stable_sort(edges.begin(), edges.end(), byTop);
        return;
    }
    // top (biased to be positive; lists moved by a sample offset may pass Limit a little) above,
    // index below
    constexpr int64_t Bias = Limit + 1024, MaxKey = (int64_t(1) << 31) - 1;
    thread_local std::vector<uint64_t> keys, spare;
    keys.resize(edges.size());
    spare.resize(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
        keys[i] = (uint64_t(std::clamp<int64_t>(edges[i].y0 + Bias, 0, MaxKey)) << 32) | i;
    constexpr int Bits = 11;
    for (int shift = 32; shift < 32 + 33; shift += Bits) {
        size_t count[(1 << Bits) + 1] = {};
        for (uint64_t k : keys)
            ++count[((k >> shift) & ((1 << Bits) - 1)) + 1];
        for (int b = 0; b < (1 << Bits); ++b)
            count[b + 1] += count[b];
        for (uint64_t k : keys)
            spare[count[(k >> shift) & ((1 << Bits) - 1)]++] = k;
        keys.swap(spare);
    }
    std::vector<EdgeList::Edge> sorted;
    sorted.reserve(edges.size());
    for (uint64_t k : keys)
        sorted.push_back(edges[size_t(k & 0xFFFFFFFF)]);
    edges.swap(sorted);
}

void Rasterize(EdgeList& list, bool nonZero, const QRect& clip, SpanSink& sink)
{
    // one area: the walk of several with a single style
    struct One final : StyleSpanSink {
        SpanSink& sink;
        explicit One(SpanSink& s) : sink(s) {}
        void Span(int, int y, int x0, int x1) override { sink.Span(y, x0, x1); }
        void Spans(int y, const StyleSpan* spans, size_t count) override
        {
            for (size_t i = 0; i < count; ++i)
                sink.Span(y, spans[i].x0, spans[i].x1);
        }
    } one(sink);
    SortByTop(list.MutableEdges());
    RasterizeStyles(SortedEdgeParts{{&list.Edges()}}, 0, 0, nonZero, clip, 1, one);
}


void RasterizeStyles(const SortedEdgeParts& parts, int64_t dx, int64_t dy, bool nonZero, const QRect& clip,
                     int styleCount, StyleSpanSink& sink, RowWalking walking)
{
    if (styleCount <= 0)
        return;
    // the windings start clear; a few styles (most fills) need no allocation
    constexpr int Few = 16;
    std::array<StyleCount, Few> few{};
    thread_local std::vector<StyleCount> many;
    StyleCount* counts = few.data();
    if (styleCount > Few) {
        many.assign(size_t(styleCount), StyleCount{});
        counts = many.data();
    }
    if (nonZero)
        Walk<true>(parts, dx, dy, clip, styleCount, counts, sink, walking);
    else
        Walk<false>(parts, dx, dy, clip, styleCount, counts, sink, walking);
}

} // namespace swf
