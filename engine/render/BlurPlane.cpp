#include "engine/render/BlurPlane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace swf {

namespace {

// One box pass: a box of the given width centred on each cell, its two end cells counted in part
// so that any width blurs symmetrically. Cells outside the plane count as 0. A pass keeps whole
// levels, cut down, as a player's integer passes do: the faint ends of a blur fade a level sooner
// than exact sums would. Across runs along each row; down keeps a sum per column moving down the
// rows, so both read memory in order.
struct Box {
    int r;
    double f, scale;
    explicit Box(double size) : r(int(std::floor((size - 1) / 2))), f((size - 1) / 2 - r), scale(1 / size) {}
    uint8_t operator()(int inner, int ends) const
    {
        return uint8_t(std::min(255, int((inner + f * ends) * scale + 1e-6)));
    }
};

// box(inner[i], ends[i]) into out[i] for n cells. With AVX2 four at a time, with the same steps
// unfused, so the same levels.
void BoxValuesBody(const Box& box, const int* inner, const int* ends, uint8_t* out, int from, int n)
{
    for (int i = from; i < n; ++i)
        out[i] = box(inner[i], ends[i]);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void BoxValuesWide(const Box& box, const int* inner, const int* ends, uint8_t* out,
                                                   int n)
{
    const __m256d f = _mm256_set1_pd(box.f), scale = _mm256_set1_pd(box.scale), nudge = _mm256_set1_pd(1e-6);
    const __m128i top = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d in = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inner + i)));
        const __m256d en = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + i)));
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(in, _mm256_mul_pd(f, en)), scale), nudge);
        const __m128i level = _mm_min_epi32(_mm256_cvttpd_epi32(v), top);
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(level, level), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i, &four, 4);
    }
    BoxValuesBody(box, inner, ends, out, i, n);
}
const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

void BoxValues(const Box& box, const int* inner, const int* ends, uint8_t* out, int n)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2)
        return BoxValuesWide(box, inner, ends, out, n);
#endif
    BoxValuesBody(box, inner, ends, out, 0, n);
}

// Whether any of the n cells from p is non-zero, eight at a time.
bool AnyOf(const uint8_t* p, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v)
            return true;
    }
    for (; i < n; ++i)
        if (p[i])
            return true;
    return false;
}

// Cells are looked at in strips of this many: a strip of zeros far from anything stays zero.
constexpr int Strip = 64;

void BoxAcross(Plane& p, const Box& box, int y0, int y1)
{
    const int r = box.r, pad = r + 2, w = p.w, strips = (w + Strip - 1) / Strip;
    std::vector<int> padded(static_cast<size_t>(w + 2 * pad), 0), inner(static_cast<size_t>(w)), ends(static_cast<size_t>(w));
    std::vector<uint8_t> any(size_t(strips) + 1, 0);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = p.Row(y);
        for (int s = 0; s < strips; ++s)
            any[size_t(s)] = AnyOf(row + s * Strip, std::min(Strip, w - s * Strip));
        std::copy(row, row + w, padded.begin() + pad);
        const int* c = padded.data() + pad;
        // the stretches within r + 1 cells of a non-zero strip; zeros elsewhere
        int done = 0;
        for (int s = 0; s < strips;) {
            if (!any[size_t(s)]) {
                ++s;
                continue;
            }
            const int from = std::max(s * Strip - r - 1, done);
            while (any[size_t(s)])
                ++s;
            const int to = std::min(s * Strip + r + 1, w);
            std::fill(row + done, row + from, uint8_t(0));
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += c[from + i];
            // the running sum along the stretch, then its levels at once
            for (int x = from; x < to; ++x) {
                inner[size_t(x)] = sum;
                ends[size_t(x)] = c[x - r - 1] + c[x + r + 1];
                sum += c[x + r + 1] - c[x - r];
            }
            BoxValues(box, inner.data() + from, ends.data() + from, row + from, to - from);
            done = to;
        }
        std::fill(row + done, row + w, uint8_t(0));
    }
}

void BoxDown(const Plane& p, const Box& box, Plane& out, int x0, int x1)
{
    const int r = box.r, h = p.h;
    auto row = [&](int y) -> const uint8_t* { return y < 0 || y >= h ? nullptr : p.Row(y); };
    const int strips = (x1 - x0 + Strip - 1) / Strip;
    const auto stripEnd = [&](int s) { return std::min(x0 + (s + 1) * Strip, x1); };
    // which strips of each row hold something, and how many rows of the window reaching a cell do
    std::vector<uint8_t> any(size_t(h) * strips);
    for (int y = 0; y < h; ++y)
        for (int s = 0; s < strips; ++s)
            any[size_t(y) * strips + s] = AnyOf(p.Row(y) + x0 + s * Strip, stripEnd(s) - x0 - s * Strip);
    std::vector<int> live(size_t(strips), 0);
    const auto count = [&](int y, int step) {
        if (y >= 0 && y < h)
            for (int s = 0; s < strips; ++s)
                live[size_t(s)] += step * any[size_t(y) * strips + s];
    };
    for (int y = -r - 1; y <= r + 1; ++y)
        count(y, 1);
    std::vector<int> sums(size_t(p.w), 0), ends(size_t(p.w), 0);
    for (int y = -r; y <= r; ++y)
        if (const uint8_t* a = row(y))
            for (int x = x0; x < x1; ++x)
                sums[size_t(x)] += a[x];
    for (int y = 0; y < h; ++y) {
        uint8_t* o = out.Row(y);
        const uint8_t* above = row(y - r - 1);
        const uint8_t* below = row(y + r + 1);
        const uint8_t* leaving = row(y - r);
        for (int s = 0; s < strips; ++s) {
            const int from = x0 + s * Strip, to = stripEnd(s);
            if (!live[size_t(s)]) { // nothing within reach: the sums stay 0
                std::fill(o + from, o + to, uint8_t(0));
                continue;
            }
            for (int x = from; x < to; ++x)
                ends[size_t(x)] = (above ? above[x] : 0) + (below ? below[x] : 0);
            BoxValues(box, sums.data() + from, ends.data() + from, o + from, to - from);
            if (below)
                for (int x = from; x < to; ++x)
                    sums[size_t(x)] += below[x];
            if (leaving)
                for (int x = from; x < to; ++x)
                    sums[size_t(x)] -= leaving[x];
        }
        count(y - r - 1, -1);
        count(y + r + 2, 1);
    }
}

} // namespace

void BlurPlane(Plane& p, double sizeX, double sizeY, int passes)
{
    sizeX = std::min(sizeX, MaxBlur);
    sizeY = std::min(sizeY, MaxBlur);
    const int64_t pixels = int64_t(p.w) * p.h;
    Plane out(sizeY > 1 ? p.w : 0, sizeY > 1 ? p.h : 0);
    for (int pass = 0; pass < passes; ++pass) {
        if (sizeX > 1)
            SplitWork(p.h, pixels, [&](int y0, int y1) { BoxAcross(p, Box(sizeX), y0, y1); });
        if (sizeY > 1) {
            SplitWork(p.w, pixels, [&](int x0, int x1) { BoxDown(p, Box(sizeY), out, x0, x1); });
            std::swap(p.v, out.v);
        }
    }
}


} // namespace swf
