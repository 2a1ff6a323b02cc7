/*
 * Blends a shadow or glow into a row of premultiplied ARGB pixels, using the ShadowLook tables
 * looked up by each pixel's cast level. ShadowRow first runs the AVX2 path over whole groups of
 * eight when the processor has it, then finishes the rest with ShadowPixel. Both paths apply the
 * same tests in the same order, the same formulas and the same rounding as PackUnits, so a pixel
 * gets the same value on either path. The inner, knockout and hideObject flags choose the blending
 * formula.
 */
#include "engine/render/ShadowRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace swf {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

using Floats = float __attribute__((vector_size(32)));
using Ints = int32_t __attribute__((vector_size(32)));
using Words = uint32_t __attribute__((vector_size(32)));

// Checked once, when the program starts, not on every row.
const bool HasAvx2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"), always_inline)) inline Floats Gather(const float* table, Ints index)
{
    // The scale of 4 makes the indexes element counts. Indexes come from bytes, so they stay
    // within the 256-entry tables.
    return Floats(_mm256_i32gather_ps(table, __m256i(index), 4));
}

__attribute__((target("avx2"), always_inline)) inline Ints Gather(const int32_t* table, Ints index)
{
    return Ints(_mm256_i32gather_epi32(table, __m256i(index), 4));
}

// A channel 0..255 as a fraction, divided as the one-pixel table divides it.
__attribute__((target("avx2"), always_inline)) inline Floats Unit(Words p, int shift)
{
    // Dividing by 255, rather than multiplying by its reciprocal, matches ShadowPixel's arithmetic
    // exactly.
    return Floats(_mm256_cvtepi32_ps(__m256i((p >> shift) & 0xFF))) / 255.0f;
}

// A fraction back to a level, rounded, kept within 0..255.
__attribute__((target("avx2"), always_inline)) inline Ints Level(Floats v)
{
    // The conversion truncates, so adding 0.5 rounds as PackUnits does. For example, 0.5 gives
    // 127.5 + 0.5 = 128.
    Ints i = Ints(_mm256_cvttps_epi32(__m256(v * 255.0f + 0.5f)));
    i = i < 0 ? Ints{} : i;
    return i > 255 ? Ints{} + 255 : i;
}

__attribute__((target("avx2"), always_inline)) inline Ints Pack(Floats a, Floats r, Floats g, Floats b)
{
    const Ints A = Level(a);
    Ints R = Level(r), G = Level(g), B = Level(b);
    // Colour is capped at alpha so the pixel stays premultiplied. For example, A = 100 and R = 101
    // gives R = 100.
    R = R < A ? R : A;
    G = G < A ? G : A;
    B = B < A ? B : A;
    return (A << 24) | (R << 16) | (G << 8) | B;
}

__attribute__((target("avx2"))) int ShadowRowAvx2(uint32_t* row, const uint8_t* level, const ShadowLook& look, int w)
{
    int x = 0;
    // Only whole groups of eight are done here. The returned x tells ShadowRow where its scalar
    // loop starts: w = 20 returns 16, leaving 4.
    for (; x + 8 <= w; x += 8) {
        Words here;
        std::memcpy(&here, row + x, sizeof here);
        const Ints k = Ints(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(level + x))));
        // Vector comparisons give -1 in true lanes and 0 in false ones, so these act as lane
        // masks.
        const Ints clear = Ints(here == 0);
        const Ints alpha = Ints(here >> 24);
        // nothing cast, or an opaque object over an outer shadow: the pixel stays
        Ints keep{};
        if (!look.knockout && !look.hideObject)
            keep = Gather(look.none, k) | (look.inner ? alpha == 0 : alpha == 255);
        const Ints cleared = Gather(look.onClear, k);
        Ints out;
        // The mask is -1 only when every lane is clear or kept, so the float blending is skipped
        // for the whole group.
        if (_mm256_movemask_epi8(__m256i(clear | keep)) == -1) {
            out = clear ? cleared : Ints(here);
        } else {
            const Floats sa = Unit(here, 24), sr = Unit(here, 16), sg = Unit(here, 8), sb = Unit(here, 0);
            const Floats ca = Gather(look.a, k), cr = Gather(look.r, k), cg = Gather(look.g, k), cb = Gather(look.b, k);
            Floats oa, orr, og, ob;
            if (look.inner) { // only where the object is
                const Floats ia = ca * sa, ir = cr * sa, ig = cg * sa, ib = cb * sa;
                if (look.knockout || look.hideObject) {
                    oa = ia, orr = ir, og = ig, ob = ib;
                } else {
                    const Floats rest = 1 - ca;
                    oa = sa, orr = ir + sr * rest, og = ig + sg * rest, ob = ib + sb * rest;
                }
            } else if (look.knockout) {
                const Floats outside = 1 - sa;
                oa = ca * outside, orr = cr * outside, og = cg * outside, ob = cb * outside;
            } else if (look.hideObject) {
                oa = ca, orr = cr, og = cg, ob = cb;
            } else { // the object over its shadow
                const Floats rest = 1 - sa;
                oa = sa + ca * rest, orr = sr + cr * rest, og = sg + cg * rest, ob = sb + cb * rest;
            }
            // A clear pixel wins over a kept one, the same order as ShadowPixel's tests.
            out = clear ? cleared : keep ? Ints(here) : Pack(oa, orr, og, ob);
        }
        std::memcpy(row + x, &out, sizeof out);
    }
    return x;
}

} // namespace

#endif

uint32_t ShadowPixel(uint32_t here, int level, const ShadowLook& look)
{
    // Out-of-range levels are held to the table's 0..255.
    const size_t k = size_t(std::clamp(level, 0, 255));
    if (here == 0)
        return uint32_t(look.onClear[k]);
    // nothing cast here, or an opaque object over an outer shadow: the pixel stays
    if (!look.knockout && !look.hideObject && (look.none[k] || (look.inner ? (here >> 24) == 0 : (here >> 24) == 255)))
        return here;
    const float sa = float(here >> 24) / 255.0f, sr = float((here >> 16) & 0xFF) / 255.0f;
    const float sg = float((here >> 8) & 0xFF) / 255.0f, sb = float(here & 0xFF) / 255.0f;
    const float ca = look.a[k], cr = look.r[k], cg = look.g[k], cb = look.b[k];
    if (look.inner) { // only where the object is
        const float ia = ca * sa, ir = cr * sa, ig = cg * sa, ib = cb * sa;
        if (look.knockout || look.hideObject)
            return PackUnits(ia, ir, ig, ib);
        // The object's alpha stays, and its colour is tinted by the shadow in proportion to ca.
        // With ca = 1 the colour becomes the shadow's, scaled by sa.
        return PackUnits(sa, ir + sr * (1 - ca), ig + sg * (1 - ca), ib + sb * (1 - ca));
    }
    if (look.knockout)
        return PackUnits(ca * (1 - sa), cr * (1 - sa), cg * (1 - sa), cb * (1 - sa));
    if (look.hideObject)
        return PackUnits(ca, cr, cg, cb);
    // the object over its shadow
    return PackUnits(sa + ca * (1 - sa), sr + cr * (1 - sa), sg + cg * (1 - sa), sb + cb * (1 - sa));
}

void ShadowRow(uint32_t* row, const uint8_t* level, const ShadowLook& look, int w)
{
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    // Without AVX2, x stays 0 and every pixel takes the scalar path.
    if (HasAvx2)
        x = ShadowRowAvx2(row, level, look, w);
#endif
    for (; x < w; ++x)
        row[x] = ShadowPixel(row[x], level[x], look);
}

} // namespace swf
