/*
 * Applies a CastLook to rows of premultiplied pixels: each pixel's index picks a cast colour,
 * which Compose combines with the pixel in the way the look's Cast names. CastRow hands the row to
 * CastRowWide first, which, on x86-64 with AVX2 found at run time, does eight pixels per step and
 * returns how many it did. CastPixel then finishes the remaining pixels one at a time. Both paths
 * convert, compose, round and clamp in the same order.
 */
#include "engine/render/CastRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace swf {

namespace {

// The channels of a result, 0..1.
template <class T>
struct Units {
    T a, r, g, b;
};

// The one formula for both widths: T is a float or eight of them.
template <class T>
__attribute__((always_inline)) inline Units<T> Compose(Cast how, const Units<T>& c, const Units<T>& s)
{
    // Over and Behind are premultiplied source-over in opposite directions; OnObject keeps s.a as
    // the alpha and blends colour as c weighted by s.a plus s weighted by 1 - c.a. Example, Behind
    // with c.a = 1 and s.a = 0.5: alpha = 0.5 + 1 × 0.5 = 1.
    switch (how) {
    case Cast::Outside: {
        const T out = 1 - s.a;
        return {c.a * out, c.r * out, c.g * out, c.b * out};
    }
    case Cast::Alone:
        return c;
    case Cast::Inside:
        return {c.a * s.a, c.r * s.a, c.g * s.a, c.b * s.a};
    case Cast::OnObject: {
        const T rest = 1 - c.a;
        return {s.a, c.r * s.a + s.r * rest, c.g * s.a + s.g * rest, c.b * s.a + s.b * rest};
    }
    case Cast::Over: {
        const T rest = 1 - c.a;
        return {c.a + s.a * rest, c.r + s.r * rest, c.g + s.g * rest, c.b + s.b * rest};
    }
    case Cast::Behind:
    // Any value not named above is composed as Behind.
    default: {
        const T rest = 1 - s.a;
        return {s.a + c.a * rest, s.r + c.r * rest, s.g + c.g * rest, s.b + c.b * rest};
    }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)

using Floats = float __attribute__((vector_size(32)));
using Ints = int32_t __attribute__((vector_size(32)));
using Words = uint32_t __attribute__((vector_size(32)));

// Checked once, at static initialisation; when false, every row goes through CastPixel.
const bool HasAvx2 = __builtin_cpu_supports("avx2");

// Scale 4 makes each lane of index count whole 4-byte entries of table.
__attribute__((target("avx2"), always_inline)) inline Floats Gather(const float* table, Ints index)
{
    return Floats(_mm256_i32gather_ps(table, __m256i(index), 4));
}

__attribute__((target("avx2"), always_inline)) inline Ints Gather(const int32_t* table, Ints index)
{
    return Ints(_mm256_i32gather_epi32(table, __m256i(index), 4));
}

// A channel 0..255 as a fraction, divided as the one-pixel version divides it.
__attribute__((target("avx2"), always_inline)) inline Floats Unit(Words p, int shift)
{
    return Floats(_mm256_cvtepi32_ps(__m256i((p >> shift) & 0xFF))) / 255.0f;
}

// A fraction back to a level, rounded, kept within 0..255.
__attribute__((target("avx2"), always_inline)) inline Ints Level(Floats v)
{
    // The conversion truncates, so adding 0.5 rounds non-negative values to nearest, e.g. 0.5 ×
    // 255 + 0.5 = 128 gives 128; negative and overlarge results are then clamped to 0..255.
    Ints i = Ints(_mm256_cvttps_epi32(__m256(v * 255.0f + 0.5f)));
    i = i < 0 ? Ints{} : i;
    return i > 255 ? Ints{} + 255 : i;
}

__attribute__((target("avx2"), always_inline)) inline Ints Pack(const Units<Floats>& u)
{
    const Ints A = Level(u.a);
    Ints R = Level(u.r), G = Level(u.g), B = Level(u.b);
    // No colour channel may exceed the alpha, so the packed pixel stays premultiplied.
    R = R < A ? R : A;
    G = G < A ? G : A;
    B = B < A ? B : A;
    return (A << 24) | (R << 16) | (G << 8) | B;
}

template <Cast How>
__attribute__((target("avx2"))) int CastRowAvx2(uint32_t* row, const uint16_t* index, const CastLook& look, int w)
{
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        Words here;
        std::memcpy(&here, row + x, sizeof here);
        // Eight 16-bit indices are widened to 32-bit lanes for the gathers.
        const Ints k = Ints(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index + x))));
        // A lane is -1 where the pixel is fully zero, 0 elsewhere.
        const Ints clear = Ints(here == 0);
        Ints keep = Gather(look.none, k);
        if (look.keepAlpha >= 0)
            keep |= Ints(here >> 24) == look.keepAlpha;
        const Ints cleared = Gather(look.onClear, k);
        Ints out;
        // The byte mask is -1 only when every lane is all ones, i.e. each of the eight pixels is
        // clear or kept, so the float work can be skipped.
        if (_mm256_movemask_epi8(__m256i(clear | keep)) == -1) {
            out = clear ? cleared : Ints(here);
        } else {
            const Units<Floats> s{Unit(here, 24), Unit(here, 16), Unit(here, 8), Unit(here, 0)};
            const Units<Floats> c{Gather(look.a, k), Gather(look.r, k), Gather(look.g, k), Gather(look.b, k)};
            out = clear ? cleared : keep ? Ints(here) : Pack(Compose(How, c, s));
        }
        std::memcpy(row + x, &out, sizeof out);
    }
    // Returns a multiple of eight; the last w % 8 pixels are left for the caller, e.g. w = 13
    // returns 8.
    return x;
}

int CastRowWide(uint32_t* row, const uint16_t* index, const CastLook& look, int w)
{
    if (!HasAvx2)
        return 0;
    switch (look.how) {
    case Cast::Outside: return CastRowAvx2<Cast::Outside>(row, index, look, w);
    case Cast::Alone: return CastRowAvx2<Cast::Alone>(row, index, look, w);
    case Cast::Inside: return CastRowAvx2<Cast::Inside>(row, index, look, w);
    case Cast::OnObject: return CastRowAvx2<Cast::OnObject>(row, index, look, w);
    case Cast::Over: return CastRowAvx2<Cast::Over>(row, index, look, w);
    case Cast::Behind: return CastRowAvx2<Cast::Behind>(row, index, look, w);
    }
    return 0;
}

#else

// Without AVX2 support in the build, no pixels are done wide and CastRow handles all of them.
int CastRowWide(uint32_t*, const uint16_t*, const CastLook&, int) { return 0; }

#endif

} // namespace

uint32_t CastPixel(uint32_t here, int index, const CastLook& look)
{
    // The index is clamped into 0..510, so out-of-range indices use the end entries.
    const size_t k = size_t(std::clamp(index, 0, CastLook::Size - 1));
    // A clear pixel takes onClear before none or keepAlpha are looked at.
    if (here == 0)
        return uint32_t(look.onClear[k]);
    if (look.none[k] || (look.keepAlpha >= 0 && int(here >> 24) == look.keepAlpha))
        return here;
    const Units<float> s{float(here >> 24) / 255.0f, float((here >> 16) & 0xFF) / 255.0f,
                         float((here >> 8) & 0xFF) / 255.0f, float(here & 0xFF) / 255.0f};
    const Units<float> c{look.a[k], look.r[k], look.g[k], look.b[k]};
    const Units<float> out = Compose(look.how, c, s);
    return PackUnits(out.a, out.r, out.g, out.b);
}

void CastRow(uint32_t* row, const uint16_t* index, const CastLook& look, int w)
{
    // Starts wherever the wide path stopped, so each pixel is processed exactly once.
    for (int x = CastRowWide(row, index, look, w); x < w; ++x)
        row[x] = CastPixel(row[x], index[x], look);
}

} // namespace swf
