#include "engine/render/Canvas.h"

#include "engine/render/ByteMul.h"
#include "engine/render/RampRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace swf {

namespace {

inline uint32_t Over(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24;
    return a == 255 ? src : a == 0 ? dst : src + ByteMul(dst, 255 - a);
}

// Calls run(a, b) for each stretch of [x0, x1) the mask lets through.
template <class Run> void Masked(const uint8_t* mask, int x0, int x1, Run&& run)
{
    if (!mask) {
        run(x0, x1);
        return;
    }
    int x = x0;
    while (x < x1) {
        while (x < x1 && !mask[x])
            ++x;
        const int a = x;
        while (x < x1 && mask[x])
            ++x;
        if (a < x)
            run(a, x);
    }
}

// std::floor without a library call (SSE2 has no rounding instruction); the same result.
inline double Floor(double t)
{
    if (!(std::abs(t) < 4503599627370496.0)) // 2^52 and beyond, infinities and NaN: whole already
        return t;
    const double d = double(int64_t(t));
    return d > t ? d - 1 : d;
}

inline __attribute__((always_inline)) double Spread(double t, Gradient::Spread spread)
{
    switch (spread) {
    case Gradient::Spread::Repeat:
        return t - Floor(t);
    case Gradient::Spread::Reflect: {
        const double m = t - 2 * Floor(t / 2);
        return m > 1 ? 2 - m : m;
    }
    default:
        return std::clamp(t, 0.0, 1.0);
    }
}

// Ramp indices of a repeating linear gradient along a row. With AVX2 the loop runs four pixels
// at a time; both versions give the same indices (floor is exact, and no multiply-add is fused).
template <bool Wide> inline void LinearRepeatBody(int x, int n, double m11, double m21py, double dx, int32_t* out)
{
    for (int i = 0; i < n; ++i) {
        const double u = m11 * (x + i + 0.5) + m21py + dx;
        const double t = (u + 16384) * (1.0 / 32768);
        const double f = t - (Wide ? std::floor(t) : Floor(t));
        out[i] = std::min(255, std::max(0, int32_t(f * 255 + 0.5)));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void LinearRepeatWide(int x, int n, double m11, double m21py, double dx, int32_t* out)
{
    const __m256d a = _mm256_set1_pd(m11), b = _mm256_set1_pd(m21py), c = _mm256_set1_pd(dx);
    const __m256d half = _mm256_set1_pd(0.5), offset = _mm256_set1_pd(16384), scale = _mm256_set1_pd(1.0 / 32768);
    const __m256d full = _mm256_set1_pd(255.0);
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(255);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(xi), half);
        const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, px), b), c);
        const __m256d t = _mm256_mul_pd(_mm256_add_pd(u, offset), scale);
        const __m256d f = _mm256_sub_pd(t, _mm256_floor_pd(t));
        const __m128i idx = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(f, full), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_min_epi32(_mm_max_epi32(idx, zero), top));
    }
    LinearRepeatBody<true>(x + i, n - i, m11, m21py, dx, out + i);
}
const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

// The ramp entry of a padded linear gradient at t (0..1 across the gradient square): the 256
// entries share the square evenly, so the first pixel past the start still takes the first entry
// (a gradient from transparent leaves that pixel untouched under an alpha layer).
inline int32_t PadIndex(double t) { return int32_t(std::min(255.0, t * 256)); }

#if defined(__x86_64__) && defined(__GNUC__)
// Ramp indices of a padded linear gradient along a row, four pixels at a time; the same steps
// as the scalar loop in GradientSink::Indices, so the same indices (a NaN lands on 0 in both).
__attribute__((target("avx2"))) void LinearPadWide(int x, int n, double m11, double m21py, double dx, int32_t* out)
{
    const __m256d a = _mm256_set1_pd(m11), b = _mm256_set1_pd(m21py), c = _mm256_set1_pd(dx);
    const __m256d half = _mm256_set1_pd(0.5), offset = _mm256_set1_pd(16384), scale = _mm256_set1_pd(1.0 / 32768);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), full = _mm256_set1_pd(255.0);
    const __m256d steps = _mm256_set1_pd(256.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(xi), half);
        const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, px), b), c);
        // max_pd gives its second operand for a NaN: zero, as std::max(0.0, NaN) does
        const __m256d t = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(_mm256_add_pd(u, offset), scale), zero), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_mul_pd(t, steps), full)));
    }
    for (; i < n; ++i) {
        const double u = m11 * (x + i + 0.5) + m21py + dx;
        const double t = std::min(1.0, std::max(0.0, (u + 16384) * (1.0 / 32768)));
        out[i] = PadIndex(t);
    }
}
#endif

void LinearRepeatIndices(int x, int n, double m11, double m21py, double dx, int32_t* out)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2)
        return LinearRepeatWide(x, n, m11, m21py, dx, out);
#endif
    LinearRepeatBody<false>(x, n, m11, m21py, dx, out);
}

// The row's terms of the device-to-gradient mapping, summed per pixel in the order the scalar
// paths use.
struct RowMap {
    double m11, m12, m21py, m22py, dx, dy;
};

// Ramp indices of a padded focal gradient: the ratio runs from the focal point to the circle
// along the ray through the pixel. Written without branches so it runs four pixels at a time with
// AVX2; both versions give the same indices.
template <bool Wide> inline void FocalPadBody(int x, int n, RowMap m, double f, int32_t* out)
{
    const double c = f * f - 1;
    for (int i = 0; i < n; ++i) {
        const double px = x + i + 0.5;
        const double u = m.m11 * px + m.m21py + m.dx;
        const double v = m.m12 * px + m.m22py + m.dy;
        const double gx = u / 16384, gy = v / 16384;
        const double ddx = gx - f;
        const double a = ddx * ddx + gy * gy;
        const double b = f * ddx;
        const double s = (-b + std::sqrt(std::max(0.0, b * b - a * c))) / a;
        const double ratio = a <= 0 ? 0.0 : s > 0 ? 1 / s : 1.0;
        const double t = std::clamp(ratio, 0.0, 1.0);
        const double idx = t * 255 + 0.5;
        // a NaN ratio gives index 0, as the scalar conversion does
        out[i] = idx == idx ? std::min(255, std::max(0, int32_t(idx))) : 0;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same steps as FocalPadBody on four lanes; no operation is fused, so every lane rounds as
// the scalar code does.
__attribute__((target("avx2"))) void FocalPadWide(int x, int n, RowMap m, double f, int32_t* out)
{
    const __m256d m11 = _mm256_set1_pd(m.m11), m12 = _mm256_set1_pd(m.m12);
    const __m256d m21py = _mm256_set1_pd(m.m21py), m22py = _mm256_set1_pd(m.m22py);
    const __m256d dx = _mm256_set1_pd(m.dx), dy = _mm256_set1_pd(m.dy);
    const __m256d ff = _mm256_set1_pd(f), cc = _mm256_set1_pd(f * f - 1);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d scale = _mm256_set1_pd(1.0 / 16384), full = _mm256_set1_pd(255.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(xi), half);
        const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m11, px), m21py), dx);
        const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m12, px), m22py), dy);
        const __m256d gx = _mm256_mul_pd(u, scale), gy = _mm256_mul_pd(v, scale);
        const __m256d ddx = _mm256_sub_pd(gx, ff);
        const __m256d a = _mm256_add_pd(_mm256_mul_pd(ddx, ddx), _mm256_mul_pd(gy, gy));
        const __m256d b = _mm256_mul_pd(ff, ddx);
        const __m256d disc = _mm256_max_pd(_mm256_sub_pd(_mm256_mul_pd(b, b), _mm256_mul_pd(a, cc)), zero);
        const __m256d sv = _mm256_div_pd(_mm256_sub_pd(_mm256_sqrt_pd(disc), b), a);
        const __m256d inverse = _mm256_blendv_pd(one, _mm256_div_pd(one, sv), _mm256_cmp_pd(sv, zero, _CMP_GT_OQ));
        const __m256d ratio = _mm256_blendv_pd(inverse, zero, _mm256_cmp_pd(a, zero, _CMP_LE_OQ));
        const __m256d t = _mm256_min_pd(_mm256_max_pd(ratio, zero), one);
        const __m128i idx = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(t, full), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), idx);
    }
    FocalPadBody<false>(x + i, n - i, m, f, out + i);
}
#endif

void FocalPadIndices(int x, int n, RowMap m, double f, int32_t* out)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2)
        return FocalPadWide(x, n, m, f, out);
#endif
    FocalPadBody<false>(x, n, m, f, out);
}

// Ramp indices of a padded radial gradient: the index of each pixel's distance from the centre,
// as GradientSink::RadialIndex gives it. AVX2 takes four pixels at a time with the same steps
// unfused, so both versions agree.
template <bool Wide> inline void RadialPadBody(int x, int n, RowMap m, int32_t* out)
{
    for (int i = 0; i < n; ++i) {
        const double px = x + i + 0.5;
        const double u = m.m11 * px + m.m21py + m.dx;
        const double v = m.m12 * px + m.m22py + m.dy;
        const double q = u * u + v * v;
#if defined(__SSE2__)
        const double r = _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(q))) * (1.0 / 16384);
#else
        const double r = std::sqrt(q) * (1.0 / 16384);
#endif
        out[i] = std::clamp(int32_t(std::min(1.0, r) * 255 + 0.5), 0, 255);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void RadialPadWide(int x, int n, RowMap m, int32_t* out)
{
    const __m256d m11 = _mm256_set1_pd(m.m11), m12 = _mm256_set1_pd(m.m12);
    const __m256d m21py = _mm256_set1_pd(m.m21py), m22py = _mm256_set1_pd(m.m22py);
    const __m256d dx = _mm256_set1_pd(m.dx), dy = _mm256_set1_pd(m.dy);
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
    const __m256d scale = _mm256_set1_pd(1.0 / 16384), full = _mm256_set1_pd(255.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(xi), half);
        const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m11, px), m21py), dx);
        const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m12, px), m22py), dy);
        const __m256d q = _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_mul_pd(v, v));
        // min_pd gives its second operand for a NaN, as std::min(1.0, r) does
        const __m256d t = _mm256_min_pd(_mm256_mul_pd(_mm256_sqrt_pd(q), scale), one);
        const __m128i idx = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(t, full), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), idx);
    }
    RadialPadBody<false>(x + i, n - i, m, out + i);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Fine ramp positions (see GradientSink::FineIndex) of a radial or focal gradient that repeats or
// reflects, four pixels at a time with the scalar loop's steps unfused, so the same positions.
// Returns how many pixels it did: a multiple of four.
template <bool Focal, bool Reflect>
__attribute__((target("avx2"))) int RoundSpreadWide(int x, int n, RowMap m, double f, int32_t* out)
{
    const __m256d m11 = _mm256_set1_pd(m.m11), m12 = _mm256_set1_pd(m.m12);
    const __m256d m21py = _mm256_set1_pd(m.m21py), m22py = _mm256_set1_pd(m.m22py);
    const __m256d dx = _mm256_set1_pd(m.dx), dy = _mm256_set1_pd(m.dy);
    const __m256d ff = _mm256_set1_pd(f), cc = _mm256_set1_pd(f * f - 1);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0);
    const __m256d half = _mm256_set1_pd(0.5), scale = _mm256_set1_pd(1.0 / 16384);
    const __m256d steps = _mm256_set1_pd(256.0);
    const __m128i low = _mm_setzero_si128(), top = _mm_set1_epi32(255 * 256);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(xi), half);
        const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m11, px), m21py), dx);
        const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m12, px), m22py), dy);
        __m256d t;
        if constexpr (Focal) {
            const __m256d gx = _mm256_mul_pd(u, scale), gy = _mm256_mul_pd(v, scale);
            const __m256d ddx = _mm256_sub_pd(gx, ff);
            const __m256d a = _mm256_add_pd(_mm256_mul_pd(ddx, ddx), _mm256_mul_pd(gy, gy));
            const __m256d b = _mm256_mul_pd(ff, ddx);
            const __m256d disc = _mm256_max_pd(_mm256_sub_pd(_mm256_mul_pd(b, b), _mm256_mul_pd(a, cc)), zero);
            const __m256d sv = _mm256_div_pd(_mm256_sub_pd(_mm256_sqrt_pd(disc), b), a);
            const __m256d inverse = _mm256_blendv_pd(one, _mm256_div_pd(one, sv), _mm256_cmp_pd(sv, zero, _CMP_GT_OQ));
            t = _mm256_blendv_pd(inverse, zero, _mm256_cmp_pd(a, zero, _CMP_LE_OQ));
        } else {
            const __m256d q = _mm256_add_pd(_mm256_mul_pd(u, u), _mm256_mul_pd(v, v));
            t = _mm256_mul_pd(_mm256_sqrt_pd(q), scale);
        }
        if constexpr (Reflect) {
            const __m256d r = _mm256_sub_pd(t, _mm256_mul_pd(two, _mm256_floor_pd(_mm256_mul_pd(t, half))));
            t = _mm256_blendv_pd(r, _mm256_sub_pd(two, r), _mm256_cmp_pd(r, one, _CMP_GT_OQ));
        } else {
            t = _mm256_sub_pd(t, _mm256_floor_pd(t));
        }
        const __m128i idx = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(t, steps), half), steps), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_min_epi32(_mm_max_epi32(idx, low), top));
    }
    return i; // the caller finishes the last few pixels with its scalar loop
}
#endif

// The texel columns of an upright smoothed bitmap along a row, as BitmapSink finds them one pixel
// at a time: for each pixel the column left of its centre, the weight of the one right of it
// (0..255), and whether it reads the bitmap at all (u neither NaN nor far beyond it).
struct TexelColumns {
    int32_t column[256], weight[256], valid[256];
};

// Entries from .. to - 1, for the pixels x + from .. x + to - 1.
inline void TexelColumnsBody(int x, int from, int to, double m11, double m21py, double dx, TexelColumns& out)
{
    for (int i = from; i < to; ++i) {
        double u = m11 * (x + i + 0.5) + m21py + dx;
        out.valid[i] = u == u && std::abs(u) <= 1e9;
        if (!out.valid[i])
            continue;
        u -= 0.5;
        const int ix = int(Floor(u));
        out.column[i] = ix;
        out.weight[i] = int32_t(uint32_t((u - ix) * 256));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels at a time with the same steps, unfused: the same entries.
__attribute__((target("avx2"))) void TexelColumnsWide(int x, int n, double m11, double m21py, double dx,
                                                      TexelColumns& out)
{
    const __m256d a = _mm256_set1_pd(m11), b = _mm256_set1_pd(m21py), c = _mm256_set1_pd(dx);
    const __m256d half = _mm256_set1_pd(0.5), far = _mm256_set1_pd(1e9), steps = _mm256_set1_pd(256.0);
    const __m256d sign = _mm256_set1_pd(-0.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d u =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, _mm256_add_pd(_mm256_cvtepi32_pd(xi), half)), b), c);
        // |u| <= 1e9 is false for a NaN, as the scalar test is
        const __m256d ok = _mm256_cmp_pd(_mm256_andnot_pd(sign, u), far, _CMP_LE_OQ);
        if (_mm256_movemask_pd(ok) != 0xF) {
            TexelColumnsBody(x, i, i + 4, m11, m21py, dx, out);
            continue;
        }
        const __m256d shifted = _mm256_sub_pd(u, half);
        const __m256d fl = _mm256_floor_pd(shifted);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.column + i), _mm256_cvttpd_epi32(fl));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.weight + i),
                         _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(shifted, fl), steps)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.valid + i), _mm_set1_epi32(1));
    }
    TexelColumnsBody(x, i, n, m11, m21py, dx, out);
}
#endif

void FindTexelColumns(int x, int n, double m11, double m21py, double dx, TexelColumns& out)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2)
        return TexelColumnsWide(x, n, m11, m21py, dx, out);
#endif
    TexelColumnsBody(x, 0, n, m11, m21py, dx, out);
}

// The texel column under each pixel centre of an upright unsmoothed bitmap's row, as BitmapSink
// finds it one pixel at a time, or -1 where u is NaN or far beyond the bitmap; Wrap is left to the
// caller.
inline void NearestColumnsBody(int x, int from, int to, double m11, double m21py, double dx, int32_t* column,
                               int32_t* valid)
{
    for (int i = from; i < to; ++i) {
        const double u = m11 * (x + i + 0.5) + m21py + dx;
        valid[i] = u == u && std::abs(u) <= 1e9;
        column[i] = valid[i] ? int(Floor(u)) : 0;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void NearestColumnsWide(int x, int n, double m11, double m21py, double dx,
                                                        int32_t* column, int32_t* valid)
{
    const __m256d a = _mm256_set1_pd(m11), b = _mm256_set1_pd(m21py), c = _mm256_set1_pd(dx);
    const __m256d half = _mm256_set1_pd(0.5), far = _mm256_set1_pd(1e9), sign = _mm256_set1_pd(-0.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d u =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a, _mm256_add_pd(_mm256_cvtepi32_pd(xi), half)), b), c);
        const __m256d ok = _mm256_cmp_pd(_mm256_andnot_pd(sign, u), far, _CMP_LE_OQ);
        if (_mm256_movemask_pd(ok) != 0xF) {
            NearestColumnsBody(x, i, i + 4, m11, m21py, dx, column, valid);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(column + i), _mm256_cvttpd_epi32(_mm256_floor_pd(u)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(valid + i), _mm_set1_epi32(1));
    }
    NearestColumnsBody(x, i, n, m11, m21py, dx, column, valid);
}
#endif

void FindNearestColumns(int x, int n, double m11, double m21py, double dx, int32_t* column, int32_t* valid)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2)
        return NearestColumnsWide(x, n, m11, m21py, dx, column, valid);
#endif
    NearestColumnsBody(x, 0, n, m11, m21py, dx, column, valid);
}

// Pixels [a, b) set to one colour. Runs are short (a finely cut picture averages a few dozen
// pixels), so they are stored four at a time with the last four overlapping, without the
// alignment steps of a general fill.
inline void FillRun(uint32_t* row, uint32_t color, int a, int b)
{
#if defined(__SSE2__)
    const int n = b - a;
    if (n >= 4) {
        const __m128i c = _mm_set1_epi32(int(color));
        uint32_t* p = row + a;
        for (int i = 0; i + 4 < n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), c);
        return;
    }
#endif
    for (int x = a; x < b; ++x)
        row[x] = color;
}

// A run of one colour within the mask (null: none).
inline void SolidRun(uint32_t* row, const uint8_t* mask, uint32_t color, int x0, int x1)
{
    const auto fill = [row, color](int a, int b) {
        if ((color >> 24) == 255)
            FillRun(row, color, a, b);
        else
            for (int x = a; x < b; ++x)
                row[x] = Over(color, row[x]);
    };
    if (mask)
        Masked(mask, x0, x1, fill);
    else
        fill(x0, x1);
}

#if defined(__x86_64__) && defined(__GNUC__)
// A row's runs from the first on while they are of opaque colours, stored eight pixels at a time:
// a run's last eight overlap the ones before, and a run shorter than eight is stored through a
// mask, so that the many short runs of a finely cut picture take no loop. Returns the number
// of runs done.
__attribute__((target("avx2"))) size_t OpaqueRunsWide(uint32_t* row, const StyleSpan* spans, size_t count,
                                                      const AreaPaints& paints)
{
    alignas(32) static constexpr int32_t Lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    size_t i = 0;
    for (; i < count; ++i) {
        const StyleSpan& s = spans[i];
        uint32_t colour;
        if (!paints.OpaqueSolid(s.style, colour))
            break;
        const __m256i c = _mm256_set1_epi32(int(colour));
        const int n = s.x1 - s.x0;
        uint32_t* p = row + s.x0;
        if (n >= 8) {
            for (int k = 8; k < n; k += 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k - 8), c);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), c);
        } else if (n > 0) {
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Lanes + 8 - n));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(p), first, c);
        }
    }
    return i;
}
#endif

struct SolidSink final : SpanSink {
    const Canvas& canvas;
    uint32_t color;
    SolidSink(const Canvas& c, uint32_t col) : canvas(c), color(col) {}
    void Span(int y, int x0, int x1) override { SolidRun(canvas.Row(y), canvas.MaskRow(y), color, x0, x1); }
};

struct GradientSink final : SpanSink {
    const Canvas& canvas;
    const GradientPaint& paint;
    GradientSink(const Canvas& c, const GradientPaint& p) : canvas(c), paint(p) {}
    double Position(double u, double v) const
    {
        switch (paint.kind) {
        case GradientPaint::Kind::Linear:
            return (u + 16384) / 32768;
        case GradientPaint::Kind::Radial:
            return std::sqrt(u * u + v * v) / 16384;
        case GradientPaint::Kind::Focal: {
            // the ratio runs from the focal point to the circle along the ray through the pixel
            const double x = u / 16384, y = v / 16384, f = paint.focal;
            const double dx = x - f, dy = y;
            const double a = dx * dx + dy * dy;
            if (a <= 0)
                return 0;
            const double b = f * dx, c = f * f - 1;
            const double s = (-b + std::sqrt(std::max(0.0, b * b - a * c))) / a;
            return s > 0 ? 1 / s : 1;
        }
        }
        return 0;
    }
    // The ramp entry of ratio t (0..1), blended over a pixel; opaque colours are stored as they are.
    static void Put(uint32_t& pixel, uint32_t colour)
    {
        pixel = (colour >> 24) == 255 ? colour : Over(colour, pixel);
    }
    // Ramp indices of the pixels x .. x + n - 1 of a row, in a loop without branches.
    void Indices(int x, int n, double m21py, double m22py, int32_t* out, int& k) const
    {
        const QTransform& m = paint.toGradient;
        const double m11 = m.m11(), m12 = m.m12(), dx = m.dx(), dy = m.dy();
        const Gradient::Spread spread = paint.spread;
        const bool repeat = spread == Gradient::Spread::Repeat, reflect = spread == Gradient::Spread::Reflect;
        const double inv = 1.0 / 16384; // a power of two: the same as dividing
        switch (paint.kind) {
        case GradientPaint::Kind::Linear:
            if (!repeat && !reflect) {
#if defined(__x86_64__) && defined(__GNUC__)
                if (HasAvx2) {
                    LinearPadWide(x, n, m11, m21py, dx, out);
                    return;
                }
#endif
                for (int i = 0; i < n; ++i) {
                    const double u = m11 * (x + i + 0.5) + m21py + dx;
                    // in this order a NaN (a degenerate matrix) lands on 0
                    const double t = std::min(1.0, std::max(0.0, (u + 16384) * (1.0 / 32768)));
                    out[i] = PadIndex(t);
                }
                return;
            }
            // the spread chosen outside the loop, so the loop body is inlined whole
            if (repeat) {
                LinearRepeatIndices(x, n, m11, m21py, dx, out);
            } else {
                for (int i = 0; i < n; ++i) {
                    const double u = m11 * (x + i + 0.5) + m21py + dx;
                    out[i] = Index(Spread((u + 16384) * (1.0 / 32768), Gradient::Spread::Reflect));
                }
            }
            return;
        case GradientPaint::Kind::Radial:
            if (!repeat && !reflect) {
#if defined(__x86_64__) && defined(__GNUC__)
                if (HasAvx2) {
                    RadialPadWide(x, n, {m11, m12, m21py, m22py, dx, dy}, out);
                    return;
                }
#endif
                // the index steps where the squared radius crosses a threshold, and neighbours
                // rarely differ by more than a step: a walk instead of a square root per pixel
                const auto& step = paint.radialSteps;
                for (int i = 0; i < n; ++i) {
                    const double px = x + i + 0.5;
                    const double u = m11 * px + m21py + dx;
                    const double v = m12 * px + m22py + dy;
                    const double q = u * u + v * v;
                    if (k < 0)
                        k = RadialIndex(q);
                    while (k < 255 && q >= step[size_t(k) + 1])
                        ++k;
                    while (k > 0 && q < step[size_t(k)])
                        --k;
                    out[i] = k;
                }
                return;
            }
            {
                int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
                if (HasAvx2)
                    i = reflect ? RoundSpreadWide<false, true>(x, n, {m11, m12, m21py, m22py, dx, dy}, 0, out)
                                : RoundSpreadWide<false, false>(x, n, {m11, m12, m21py, m22py, dx, dy}, 0, out);
#endif
                for (; i < n; ++i) {
                    const double px = x + i + 0.5;
                    const double u = m11 * px + m21py + dx;
                    const double v = m12 * px + m22py + dy;
                    out[i] = FineIndex(Spread(Root(u * u + v * v) * inv, spread));
                }
            }
            return;
        case GradientPaint::Kind::Focal:
            if (!repeat && !reflect) {
                FocalPadIndices(x, n, {m11, m12, m21py, m22py, dx, dy}, paint.focal, out);
                return;
            }
            {
                int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
                if (HasAvx2)
                    i = reflect ? RoundSpreadWide<true, true>(x, n, {m11, m12, m21py, m22py, dx, dy}, paint.focal, out)
                                : RoundSpreadWide<true, false>(x, n, {m11, m12, m21py, m22py, dx, dy}, paint.focal, out);
#endif
                for (; i < n; ++i) {
                    const double px = x + i + 0.5;
                    const double u = m11 * px + m21py + dx;
                    const double v = m12 * px + m22py + dy;
                    out[i] = FineIndex(Spread(Position(u, v), spread));
                }
            }
            return;
        }
    }
    static int32_t Index(double t) { return std::clamp(int(t * 255 + 0.5), 0, 255); }
    // A ramp position in 256ths of an entry, for the kinds drawn between entries (see Fine). Each
    // entry holds the middle of its 256th of the ratios, so the end colours hold for half an entry.
    static int32_t FineIndex(double t) { return std::clamp(int((t * 256 - 0.5) * 256 + 0.5), 0, 255 * 256); }
    // Radial and focal gradients that repeat or reflect mix the two ramp entries around each position: their
    // rings are wide and a step between entries shows.
    bool Fine() const { return paint.kind != GradientPaint::Kind::Linear && paint.spread != Gradient::Spread::Pad; }
    static uint32_t Between(const std::array<uint32_t, 256>& ramp, int32_t fine)
    {
        const size_t i = size_t(fine >> 8);
        const uint32_t f = uint32_t(fine & 255);
        if (f == 0 || i >= 255)
            return ramp[i];
        uint32_t mixed;
        MixChannels(ramp[i], ramp[i + 1], f, mixed);
        return mixed;
    }
    // The ramp index of a padded radial gradient at squared radius q (gradient square units).
    static int32_t RadialIndex(double q)
    {
        const double r = Root(q) * (1.0 / 16384);
        return std::clamp(int32_t(std::min(1.0, r) * 255 + 0.5), 0, 255);
    }
    // sqrt without the errno check that keeps a compiler from a single instruction
    static double Root(double x)
    {
#if defined(__SSE2__)
        return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
        return std::sqrt(x);
#endif
    }
    void Span(int y, int x0, int x1) override
    {
        uint32_t* row = canvas.Row(y);
        const QTransform& m = paint.toGradient;
        const double py = y + 0.5;
        // the row's share of the mapping, once per row; the sums keep their order per pixel
        const double m21py = m.m21() * py, m22py = m.m22() * py;
        const auto& ramp = paint.ramp;
        const bool opaque = paint.opaque, fine = Fine();
        Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) {
            // indices a chunk at a time, then the colours: the fill of large areas is most of a frame
            constexpr int Chunk = 256;
            int32_t index[Chunk];
            int k = -1; // the last index of the run, where the kind walks from one to the next
            for (int x = a; x < b; x += Chunk) {
                const int n = std::min(Chunk, b - x);
                Indices(x, n, m21py, m22py, index, k);
                uint32_t* out = row + x;
                if (fine) {
                    for (int i = PutBetweenWide(ramp.data(), index, out, n); i < n; ++i)
                        Put(out[i], Between(ramp, index[i]));
                } else if (opaque) {
                    for (int i = 0; i < n; ++i)
                        out[i] = ramp[size_t(index[i])];
                } else {
                    for (int i = PutRampWide(ramp.data(), index, out, n); i < n; ++i)
                        Put(out[i], ramp[size_t(index[i])]);
                }
            }
        });
    }
};

struct BitmapSink final : SpanSink {
    const Canvas& canvas;
    const BitmapPaint& paint;
    const int w, h;
    const uchar* bits; // the texels, read straight: QImage::constScanLine costs a call per texel
    const qsizetype stride;
    BitmapSink(const Canvas& c, const BitmapPaint& p)
        : canvas(c), paint(p), w(p.image.width()), h(p.image.height()), bits(p.image.constBits()),
          stride(p.image.bytesPerLine())
    {
    }
    int Wrap(int i, int n) const
    {
        if (unsigned(i) < unsigned(n)) // inside: most texels of most fills
            return i;
        if (paint.repeat) {
            i %= n;
            return i < 0 ? i + n : i;
        }
        return std::clamp(i, 0, n - 1);
    }
    uint32_t Texel(int x, int y) const
    {
        return reinterpret_cast<const uint32_t*>(bits + stride * Wrap(y, h))[Wrap(x, w)];
    }
    static uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) // a + (b - a) * f / 256 per channel
    {
        const uint32_t g = 256 - f;
        const uint32_t rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
        const uint32_t ag = ((((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f) >> 8) & 0xFF00FF;
        return rb | (ag << 8);
    }
    uint32_t Sample(double u, double v) const
    {
        if (!(u == u) || !(v == v) || std::abs(u) > 1e9 || std::abs(v) > 1e9)
            return 0;
        if (!paint.smooth)
            return Texel(int(Floor(u)), int(Floor(v)));
        u -= 0.5;
        v -= 0.5;
        const int ix = int(Floor(u)), iy = int(Floor(v));
        const uint32_t fx = uint32_t((u - ix) * 256), fy = uint32_t((v - iy) * 256);
        uint32_t t00, t10, t01, t11;
        if (unsigned(ix) < unsigned(w - 1) && unsigned(iy) < unsigned(h - 1)) { // all four inside
            const auto* r0 = reinterpret_cast<const uint32_t*>(bits + stride * iy) + ix;
            const auto* r1 = reinterpret_cast<const uint32_t*>(bits + stride * (iy + 1)) + ix;
            t00 = r0[0];
            t10 = r0[1];
            t01 = r1[0];
            t11 = r1[1];
        } else {
            t00 = Texel(ix, iy);
            t10 = Texel(ix + 1, iy);
            t01 = Texel(ix, iy + 1);
            t11 = Texel(ix + 1, iy + 1);
        }
        if (t00 == t10 && t00 == t01 && t00 == t11)
            return t00; // a flat patch mixes to itself
        return Mix(Mix(t00, t10, fx), Mix(t01, t11, fx), fy);
    }
    void Span(int y, int x0, int x1) override
    {
        uint32_t* row = canvas.Row(y);
        const QTransform& m = paint.toTexel;
        const double py = y + 0.5;
        // the row's terms once; each sum keeps its order, so every pixel maps as before
        const double m11 = m.m11(), m12 = m.m12(), m21py = m.m21() * py, m22py = m.m22() * py;
        const double dx = m.dx(), dy = m.dy();
        const auto put = [row](int x, uint32_t s) {
            const uint32_t alpha = s >> 24;
            if (alpha == 255)
                row[x] = s;
            else if (alpha != 0)
                row[x] = Over(s, row[x]);
        };
        if (m12 == 0) {
            // Upright: every pixel of the row reads the same texel rows (0 * px adds nothing, so v
            // is the very value each pixel would get), and only the column is found per pixel.
            const double v = m12 * (x0 + 0.5) + m22py + dy;
            if (!(v == v) || std::abs(v) > 1e9)
                return; // nothing to show, as Sample finds for each pixel
            const auto texelRow = [this](int iy) {
                return reinterpret_cast<const uint32_t*>(bits + stride * Wrap(iy, h));
            };
            if (!paint.smooth) {
                const uint32_t* r = texelRow(int(Floor(v)));
                Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) {
                    // The columns depend on the run and the row's terms alone: an upright bitmap
                    // (m21py is then 0 on every row) finds them once for all its rows.
                    thread_local struct {
                        int a = 0, b = 0;
                        double m11 = 0, m21py = 0, dx = 0;
                        std::vector<int32_t> columns, valid;
                    } kept;
                    if (kept.a != a || kept.b != b || kept.m11 != m11 || kept.m21py != m21py || kept.dx != dx ||
                        kept.columns.empty()) {
                        kept.columns.resize(size_t(b - a));
                        kept.valid.resize(size_t(b - a));
                        FindNearestColumns(a, b - a, m11, m21py, dx, kept.columns.data(), kept.valid.data());
                        kept.a = a, kept.b = b, kept.m11 = m11, kept.m21py = m21py, kept.dx = dx;
                    }
                    const int32_t* columns = kept.columns.data();
                    const int32_t* valid = kept.valid.data();
                    for (int i = 0; i < b - a; ++i)
                        if (valid[i])
                            put(a + i, r[Wrap(columns[i], w)]);
                });
                return;
            }
            const double vv = v - 0.5;
            const int iy = int(Floor(vv));
            const uint32_t fy = uint32_t((vv - iy) * 256);
            const uint32_t* r0 = texelRow(iy);
            const uint32_t* r1 = texelRow(iy + 1);
            Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) {
                TexelColumns columns;
                for (int start = a; start < b; start += 256) {
                    const int n = std::min(256, b - start);
                    FindTexelColumns(start, n, m11, m21py, dx, columns);
                    for (int i = 0; i < n; ++i) {
                        if (!columns.valid[i])
                            continue;
                        const int ix = columns.column[i];
                        const uint32_t fx = uint32_t(columns.weight[i]);
                        int c0 = ix, c1 = ix + 1;
                        if (!(unsigned(ix) < unsigned(w - 1))) {
                            c0 = Wrap(ix, w);
                            c1 = Wrap(ix + 1, w);
                        }
                        const uint32_t t00 = r0[c0], t10 = r0[c1], t01 = r1[c0], t11 = r1[c1];
                        put(start + i, t00 == t10 && t00 == t01 && t00 == t11
                                           ? t00
                                           : Mix(Mix(t00, t10, fx), Mix(t01, t11, fx), fy));
                    }
                }
            });
            return;
        }
        Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) {
            for (int x = a; x < b; ++x) {
                const double px = x + 0.5;
                put(x, Sample(m11 * px + m21py + dx, m12 * px + m22py + dy));
            }
        });
    }
};

struct MaskSink final : SpanSink {
    const Canvas& canvas;
    std::vector<uint8_t>& mask;
    int width;
    MaskSink(const Canvas& c, std::vector<uint8_t>& m, int w) : canvas(c), mask(m), width(w) {}
    void Span(int y, int x0, int x1) override
    {
        uint8_t* row = mask.data() + size_t(y - canvas.Bounds().top()) * width;
        Masked(canvas.MaskRow(y), x0, x1, [&](int a, int b) { std::fill(row + a, row + b, uint8_t(1)); });
    }
};

} // namespace

uint32_t Premultiplied(Rgba c)
{
    const uint32_t a = c.a;
    if (a == 255) // most fills: the channels stay as they are
        return 0xFF000000u | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
    return (a << 24) | (mul(c.r) << 16) | (mul(c.g) << 8) | mul(c.b);
}

Canvas::Canvas(QImage& target, int top)
    : FBounds(QPoint(0, top), target.size()), FBits(target.bits()), FStride(target.bytesPerLine())
{
}

void Canvas::FillSolid(EdgeList& area, bool nonZero, uint32_t premultiplied)
{
    if (premultiplied >> 24 == 0)
        return;
    SolidSink sink(*this, premultiplied);
    Rasterize(area, nonZero, FBounds, sink);
}

void AreaPaints::Clear()
{
    FEntries.clear();
    FGradients.clear();
    FBitmaps.clear();
}

void AreaPaints::AddNone()
{
    FEntries.push_back({Kind::None, 0});
}

AreaPaints::Entry AreaPaints::SolidEntry(uint32_t premultiplied)
{
    return {premultiplied >> 24 == 0 ? Kind::None : Kind::Solid, premultiplied};
}

void AreaPaints::AddSolid(uint32_t premultiplied)
{
    FEntries.push_back(SolidEntry(premultiplied));
}

void AreaPaints::AddSolids(const uint32_t* premultiplied, size_t count)
{
    const size_t first = FEntries.size();
    FEntries.resize(first + count);
    for (size_t i = 0; i < count; ++i)
        FEntries[first + i] = SolidEntry(premultiplied[i]);
}

void AreaPaints::AddGradient(GradientPaint paint)
{
    bool walked = paint.kind == GradientPaint::Kind::Radial;
#if defined(__x86_64__) && defined(__GNUC__)
    walked = walked && !HasAvx2; // four square roots at a time are cheaper than the walk
#endif
    if (walked) {
        // the least squared radius of each index; RadialIndex only grows with q, so a guess
        // near the threshold is moved ulp by ulp onto it
        paint.radialSteps[0] = 0;
        for (int k = 1; k < 256; ++k) {
            const double r = (k - 0.5) / 255 * 16384;
            double q = r * r;
            while (q > 0 && GradientSink::RadialIndex(q) >= k)
                q = std::nextafter(q, 0.0);
            while (GradientSink::RadialIndex(q) < k)
                q = std::nextafter(q, std::numeric_limits<double>::infinity());
            paint.radialSteps[size_t(k)] = q;
        }
    }
    paint.opaque = std::all_of(paint.ramp.begin(), paint.ramp.end(), [](uint32_t c) { return c >> 24 == 255; });
    FEntries.push_back({Kind::Gradient, uint32_t(FGradients.size())});
    FGradients.push_back(std::move(paint));
}

void AreaPaints::AddBitmap(BitmapPaint paint)
{
    if (paint.image.isNull() || paint.image.format() != QImage::Format_ARGB32_Premultiplied) {
        AddNone();
        return;
    }
    FEntries.push_back({Kind::Bitmap, uint32_t(FBitmaps.size())});
    FBitmaps.push_back(std::move(paint));
}

void Canvas::FillAreas(EdgeList& areas, bool nonZero, const AreaPaints& paints)
{
    SortByTop(areas.MutableEdges());
    FillAreas(SortedEdgeParts{{&areas.Edges()}}, 0, 0, nonZero, paints);
}

void Canvas::FillAreas(const SortedEdgeParts& parts, int64_t dx, int64_t dy, bool nonZero, const AreaPaints& paints)
{
    struct Sink final : StyleSpanSink {
        Canvas& canvas;
        const AreaPaints& paints;
        Sink(Canvas& c, const AreaPaints& p) : canvas(c), paints(p) {}
        // kept out of line: the gradient's buffers would give Spans, which runs for every row, a
        // large frame to set up
        __attribute__((noinline)) void Span(int style, int y, int x0, int x1) override
        {
            const AreaPaints::Entry& e = paints.FEntries[size_t(style)];
            switch (e.kind) {
            case AreaPaints::Kind::Solid:
                SolidSink(canvas, e.index).Span(y, x0, x1);
                break;
            case AreaPaints::Kind::Gradient:
                GradientSink(canvas, paints.FGradients[e.index]).Span(y, x0, x1);
                break;
            case AreaPaints::Kind::Bitmap:
                BitmapSink(canvas, paints.FBitmaps[e.index]).Span(y, x0, x1);
                break;
            case AreaPaints::Kind::None:
                break;
            }
        }
        // Solid runs, most of a row's, are filled here; the row and its mask are found once.
        void Spans(int y, const StyleSpan* spans, size_t count) override
        {
            uint32_t* row = canvas.Row(y);
            const uint8_t* mask = canvas.MaskRow(y);
            for (size_t i = 0; i < count; ++i) {
#if defined(__x86_64__) && defined(__GNUC__)
                if (HasAvx2 && !mask) {
                    i += OpaqueRunsWide(row, spans + i, count - i, paints);
                    if (i == count)
                        break;
                }
#endif
                const StyleSpan& s = spans[i];
                const AreaPaints::Entry& e = paints.FEntries[size_t(s.style)];
                if (e.kind == AreaPaints::Kind::Solid)
                    SolidRun(row, mask, e.index, s.x0, s.x1);
                else if (e.kind != AreaPaints::Kind::None)
                    Span(s.style, y, s.x0, s.x1);
            }
        }
    } sink(*this, paints);
    RasterizeStyles(parts, dx, dy, nonZero, FBounds, paints.Count(), sink);
}

void Canvas::BeginMask()
{
    FBuilding.emplace_back(size_t(FBounds.width()) * FBounds.height(), uint8_t(0));
}

void Canvas::AddToMask(EdgeList& area, bool nonZero)
{
    if (FBuilding.empty())
        return;
    MaskSink sink(*this, FBuilding.back(), FBounds.width());
    Rasterize(area, nonZero, FBounds, sink);
}

void Canvas::EndMask()
{
    if (FBuilding.empty())
        return;
    FMasks.push_back(std::move(FBuilding.back()));
    FBuilding.pop_back();
}

void Canvas::PopMask()
{
    if (!FMasks.empty())
        FMasks.pop_back();
}

} // namespace swf
