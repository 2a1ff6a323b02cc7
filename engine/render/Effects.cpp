#include "engine/render/Effects.h"

#include "engine/render/ByteMul.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace swf {

namespace {

uint32_t* Line(QImage& img, int y) { return reinterpret_cast<uint32_t*>(img.scanLine(y)); }

inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

} // namespace

BlendMode BlendModeOf(uint8_t value)
{
    return value >= 2 && value <= 14 ? BlendMode(value) : BlendMode::Normal;
}

void ApplyColorTransform(QImage& image, const ColorTransform& cx)
{
    if (cx.IsIdentity())
        return;
    // A cached picture's transform is worked out unrounded, then rounded once: a picture half
    // transparent at 30% comes out a level darker than whole-level steps would leave it.
    const float mul[4] = {cx.aMul / 256.0f, cx.rMul / 256.0f, cx.gMul / 256.0f, cx.bMul / 256.0f};
    const float add[4] = {float(cx.aAdd), float(cx.rAdd), float(cx.gAdd), float(cx.bAdd)};
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = Line(image, y);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const float a = float(p >> 24);
            const float outA = std::clamp(a * mul[0] + add[0], 0.0f, 255.0f);
            uint32_t out = uint32_t(outA + 0.5f) << 24;
            for (int c = 1; c < 4; ++c) {
                const float straight = a > 0 ? float((p >> (24 - 8 * c)) & 0xFF) * 255.0f / a : 0.0f;
                const float v = std::clamp(straight * mul[c] + add[c], 0.0f, 255.0f) * outA / 255.0f;
                out |= std::min(uint32_t(v + 0.5f), out >> 24) << (24 - 8 * c);
            }
            row[x] = out;
        }
    }
}

namespace {

// One channel of a premultiplied pixel s blended over one of d in mode M, times 255, before it
// is kept within the result's alpha; SA and DA are their alphas. T is an int, or eight of them in
// the layer loop, so both take the very same steps (passed by reference, as a vector may not be
// passed by value between code built for different processors).
template <BlendMode M, class T>
__attribute__((always_inline)) inline void ChannelTimes255(const T& s, const T& d, const T& SA, const T& DA, T& v)
{
    // the parts of each side the other does not cover, as in plain "over"
    const T rest = s * (255 - DA) + d * (255 - SA);
    const T sd = s * DA, ds = d * SA;
    if constexpr (M == BlendMode::Multiply)
        v = s * d + rest;
    else if constexpr (M == BlendMode::Screen)
        v = (s + d) * 255 - s * d;
    else if constexpr (M == BlendMode::Lighten)
        v = (sd > ds ? sd : ds) + rest;
    else if constexpr (M == BlendMode::Darken)
        v = (sd < ds ? sd : ds) + rest;
    else if constexpr (M == BlendMode::Difference)
        v = (s + d) * 255 - 2 * (sd < ds ? sd : ds);
    else if constexpr (M == BlendMode::Add)
        v = (s + d) * 255;
    else if constexpr (M == BlendMode::Subtract)
        v = (d - s) * 255;
    else if constexpr (M == BlendMode::Invert)
        v = SA * (DA - d) + d * (255 - SA);
    else if constexpr (M == BlendMode::Overlay)
        v = (2 * d <= DA ? 2 * s * d : SA * DA - 2 * (DA - d) * (SA - s)) + rest;
    else if constexpr (M == BlendMode::HardLight)
        v = (2 * s <= SA ? 2 * s * d : SA * DA - 2 * (DA - d) * (SA - s)) + rest;
    else // normal, layer
        v = s * 255 + d * (255 - SA);
}

// One premultiplied pixel blended over another in mode M, each channel worked out times 255 and
// rounded once. The mode is a template argument so that a layer's loop has no switch per pixel.
template <BlendMode M>
inline uint32_t BlendOne(uint32_t src, uint32_t dst)
{
    const uint32_t sa = src >> 24, da = dst >> 24;
    if constexpr (M == BlendMode::Alpha) { // where the layer draws nothing, what is below stays
        return sa == 0 ? dst : dst == 0 ? 0 : ((Div255(((dst >> 24) & 0xFF) * sa) << 24) | (Div255(((dst >> 16) & 0xFF) * sa) << 16) |
                               (Div255(((dst >> 8) & 0xFF) * sa) << 8) | Div255((dst & 0xFF) * sa));
    } else if constexpr (M == BlendMode::Erase) {
        const uint32_t k = 255 - sa;
        return (Div255(((dst >> 24) & 0xFF) * k) << 24) | (Div255(((dst >> 16) & 0xFF) * k) << 16) |
               (Div255(((dst >> 8) & 0xFF) * k) << 8) | Div255((dst & 0xFF) * k);
    } else {
        if (sa == 0 && M != BlendMode::Add && M != BlendMode::Subtract)
            return dst;
        const uint32_t outA = std::min<uint32_t>(255, sa + Div255(da * (255 - sa)));
        uint32_t out = outA << 24;
        const int SA = int(sa), DA = int(da);
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int s = int((src >> shift) & 0xFF), d = int((dst >> shift) & 0xFF);
            int v;
            ChannelTimes255<M>(s, d, SA, DA, v);
            out |= Div255(uint32_t(std::clamp(v, 0, int(outA) * 255))) << shift;
        }
        return out;
    }
}

#if defined(__SSE2__)
// Normal blending of four pixels: s + d * (255 - alpha of s) / 255 per channel, rounded as
// ByteMul rounds, and added as whole pixels as the scalar loop adds them. An opaque source comes
// out as itself and a clear one leaves d as it was, so no pixel needs a branch.
inline __m128i OverFour(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    const auto scaled = [&](__m128i s16, __m128i d16) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        const __m128i t = _mm_mullo_epi16(d16, _mm_sub_epi16(full, alpha));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    const __m128i low = scaled(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    const __m128i high = scaled(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    return _mm_add_epi32(s, _mm_packus_epi16(low, high));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// OverFour on eight pixels: the unpacking and packing work within each half of the register, so
// every pixel takes the same steps. Returns the first pixel not done.
__attribute__((target("avx2"), always_inline)) inline __m256i ScaledWide(__m256i s16, __m256i d16)
{
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m256i t = _mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(128)), 8);
}

__attribute__((target("avx2"))) int OverRowWide(const uint32_t* src, uint32_t* row, int x, int end)
{
    const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(int(0xFF000000u));
    const auto scaled = ScaledWide;
    for (; x + 8 <= end; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        if (_mm256_testz_si256(s, s))
            continue; // the layer is clear here
        __m256i* d = reinterpret_cast<__m256i*>(row + x);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, opaque), opaque)) == -1) {
            _mm256_storeu_si256(d, s); // opaque: the layer replaces what is below
            continue;
        }
        const __m256i below = _mm256_loadu_si256(d);
        const __m256i low = scaled(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(below, zero));
        const __m256i high = scaled(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(below, zero));
        _mm256_storeu_si256(d, _mm256_add_epi32(s, _mm256_packus_epi16(low, high)));
    }
    return x;
}
const bool HasAvx2 = __builtin_cpu_supports("avx2");

// BlendOne on eight pixels, one channel of each in a lane, with the same integer steps, so every
// pixel comes out as BlendOne makes it. Pixels the layer leaves clear, or the mask hides, stay.
using Lanes = int32_t __attribute__((vector_size(32)));
using ULanes = uint32_t __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline Lanes Div255Lanes(Lanes v)
{
    return (v + 128 + ((v + 128) >> 8)) >> 8;
}

__attribute__((target("avx2"), always_inline)) inline Lanes ChannelOf(ULanes p, int shift)
{
    return Lanes((p >> shift) & 0xFF);
}

template <BlendMode M>
__attribute__((target("avx2"))) int BlendRowWide(const uint32_t* src, uint32_t* row, const uint8_t* mask, int x, int end)
{
    for (; x + 8 <= end; x += 8) {
        ULanes s, d;
        std::memcpy(&s, src + x, sizeof s);
        std::memcpy(&d, row + x, sizeof d);
        Lanes keep = Lanes(s == 0);
        if (mask) {
            const Lanes shown = Lanes(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + x))));
            keep |= shown == 0;
        }
        const Lanes sa = Lanes(s >> 24), da = Lanes(d >> 24);
        Lanes out;
        if constexpr (M == BlendMode::Alpha || M == BlendMode::Erase) {
            const Lanes k = M == BlendMode::Alpha ? sa : 255 - sa;
            out = Lanes((Div255Lanes(da * k) << 24) | (Div255Lanes(ChannelOf(d, 16) * k) << 16) |
                        (Div255Lanes(ChannelOf(d, 8) * k) << 8) | Div255Lanes(ChannelOf(d, 0) * k));
            if constexpr (M == BlendMode::Alpha)
                keep |= sa == 0;
        } else {
            if constexpr (M != BlendMode::Add && M != BlendMode::Subtract)
                keep |= sa == 0;
            const Lanes sum = sa + Div255Lanes(da * (255 - sa));
            const Lanes outA = sum < 255 ? sum : Lanes{} + 255;
            const Lanes most = outA * 255;
            out = outA << 24;
            for (int shift = 16; shift >= 0; shift -= 8) {
                Lanes v;
                ChannelTimes255<M>(ChannelOf(s, shift), ChannelOf(d, shift), sa, da, v);
                v = v < 0 ? Lanes{} : v;
                v = v > most ? most : v;
                out |= Div255Lanes(v) << shift;
            }
        }
        const ULanes result = ULanes(keep ? Lanes(d) : out);
        std::memcpy(row + x, &result, sizeof result);
    }
    return x;
}
#endif

template <BlendMode M>
void BlendRows(Canvas& canvas, const QImage& layer, QPoint at, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint32_t* row = canvas.Row(y);
        const uint8_t* mask = canvas.MaskRow(y);
        const uint32_t* src = reinterpret_cast<const uint32_t*>(layer.constScanLine(y - at.y())) - at.x();
        int x = area.left();
#if defined(__SSE2__)
        if constexpr (M == BlendMode::Normal) {
            if (!mask) {
#if defined(__x86_64__) && defined(__GNUC__)
                if (HasAvx2)
                    x = OverRowWide(src, row, x, area.right() + 1);
#endif
                const __m128i zero = _mm_setzero_si128();
                for (; x + 4 <= area.right() + 1; x += 4) {
                    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF)
                        continue; // the layer is clear here
                    __m128i* d = reinterpret_cast<__m128i*>(row + x);
                    _mm_storeu_si128(d, OverFour(s, _mm_loadu_si128(d)));
                }
            }
        }
#endif
#if defined(__x86_64__) && defined(__GNUC__)
        if constexpr (M != BlendMode::Normal)
            if (HasAvx2)
                x = BlendRowWide<M>(src, row, mask, x, area.right() + 1);
#endif
        for (; x <= area.right(); ++x) {
            const uint32_t s = src[x];
            if (s == 0 || (mask && !mask[x]))
                continue; // nothing of the layer here changes what is below, in any mode
            if constexpr (M == BlendMode::Normal) {
                const uint32_t a = s >> 24;
                row[x] = a == 255 ? s : s + ByteMul(row[x], 255 - a);
            } else {
                row[x] = BlendOne<M>(s, row[x]);
            }
        }
    }
}

// Calls work with the mode as a template argument.
template <class Work>
auto WithMode(BlendMode mode, const Work& work)
{
    using B = BlendMode;
    switch (mode) {
    case B::Multiply: return work(std::integral_constant<B, B::Multiply>{});
    case B::Screen: return work(std::integral_constant<B, B::Screen>{});
    case B::Lighten: return work(std::integral_constant<B, B::Lighten>{});
    case B::Darken: return work(std::integral_constant<B, B::Darken>{});
    case B::Difference: return work(std::integral_constant<B, B::Difference>{});
    case B::Add: return work(std::integral_constant<B, B::Add>{});
    case B::Subtract: return work(std::integral_constant<B, B::Subtract>{});
    case B::Invert: return work(std::integral_constant<B, B::Invert>{});
    case B::Alpha: return work(std::integral_constant<B, B::Alpha>{});
    case B::Erase: return work(std::integral_constant<B, B::Erase>{});
    case B::Overlay: return work(std::integral_constant<B, B::Overlay>{});
    case B::HardLight: return work(std::integral_constant<B, B::HardLight>{});
    default: return work(std::integral_constant<B, B::Normal>{});
    }
}

} // namespace

uint32_t BlendPixel(uint32_t src, uint32_t dst, BlendMode mode)
{
    return WithMode(mode, [&](auto m) { return BlendOne<decltype(m)::value>(src, dst); });
}

void BlendLayer(Canvas& canvas, const QImage& layer, QPoint at, BlendMode mode)
{
    const QRect area = QRect(at, layer.size()) & canvas.Bounds();
    if (area.isEmpty())
        return;
    WithMode(mode, [&](auto m) { BlendRows<decltype(m)::value>(canvas, layer, at, area); });
}

} // namespace swf
