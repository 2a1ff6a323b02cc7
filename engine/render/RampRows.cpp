/*
 * AVX2 versions of the gradient row fills, eight pixels per step. Whether the processor supports
 * AVX2 is checked once. Each step gathers eight ramp colours by index; the between version gathers
 * two neighbouring entries and mixes them by the fraction. PutEight then blends the result over
 * the row. Both return how many pixels they handled, and elsewhere, or without AVX2, they return
 * 0, leaving the rest to the one-at-a-time code.
 */
#include "engine/render/RampRows.h"

#include "engine/render/ByteMul.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace swf {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

using Words = uint32_t __attribute__((vector_size(32)));

// Set during static initialisation; when false, both wide functions return 0 and the caller fills
// every pixel itself.
const bool HasAvx2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"), always_inline)) inline Words Gather(const uint32_t* ramp, Words index)
{
    // Scale 4 makes each index count 32-bit entries, so every lane must lie within the ramp's 256
    // entries.
    return Words(_mm256_i32gather_epi32(reinterpret_cast<const int*>(ramp), __m256i(index), 4));
}

// colour over what out holds: stored where opaque, out left where clear.
__attribute__((target("avx2"), always_inline)) inline void PutEight(uint32_t* out, Words colour)
{
    Words below;
    std::memcpy(&below, out, sizeof below);
    const Words a = colour >> 24, rest = 255 - a;
    Words scaled;
    ScaleChannels(below, rest, scaled);
    const Words mixed = colour + scaled;
    // Opaque lanes take the colour exactly and clear lanes keep below untouched, so only partly
    // covered lanes carry the mix's rounding.
    const Words put = a == 255 ? colour : a == 0 ? below : mixed;
    std::memcpy(out, &put, sizeof put);
}

__attribute__((target("avx2"))) int PutRampAvx2(const uint32_t* ramp, const int32_t* index, uint32_t* out, int n)
{
    int i = 0;
    // Stops after the last whole group of eight: for n = 20 it returns 16, and the caller does the
    // last 4.
    for (; i + 8 <= n; i += 8) {
        Words k;
        std::memcpy(&k, index + i, sizeof k);
        PutEight(out + i, Gather(ramp, k));
    }
    return i;
}

__attribute__((target("avx2"))) int PutBetweenAvx2(const uint32_t* ramp, const int32_t* fine, uint32_t* out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Words position;
        std::memcpy(&position, fine + i, sizeof position);
        // For example, fine 515 gives entry 2 and fraction 3, that is 3/256 of the way towards
        // entry 3.
        const Words k = position >> 8, f = position & 255;
        // past the last entry the fraction is 0: the mix is the entry itself
        const Words next = k < 255 ? k + 1 : k;
        Words mixed;
        MixChannels(Gather(ramp, k), Gather(ramp, next), f, mixed);
        PutEight(out + i, mixed);
    }
    return i;
}

} // namespace

int PutRampWide(const uint32_t* ramp, const int32_t* index, uint32_t* out, int n)
{
    return HasAvx2 ? PutRampAvx2(ramp, index, out, n) : 0;
}

int PutBetweenWide(const uint32_t* ramp, const int32_t* fine, uint32_t* out, int n)
{
    return HasAvx2 ? PutBetweenAvx2(ramp, fine, out, n) : 0;
}

#else

int PutRampWide(const uint32_t*, const int32_t*, uint32_t*, int) { return 0; }
int PutBetweenWide(const uint32_t*, const int32_t*, uint32_t*, int) { return 0; }

#endif

} // namespace swf
