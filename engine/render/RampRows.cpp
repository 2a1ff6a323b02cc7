#include "engine/render/RampRows.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace swf {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

using Words = uint32_t __attribute__((vector_size(32)));

const bool HasAvx2 = __builtin_cpu_supports("avx2");

__attribute__((target("avx2"), always_inline)) inline Words Gather(const uint32_t* ramp, Words index)
{
    return Words(_mm256_i32gather_epi32(reinterpret_cast<const int*>(ramp), __m256i(index), 4));
}

// Each 8-bit channel of x times a / 255, rounded, two channels per multiply.
__attribute__((target("avx2"), always_inline)) inline Words ByteMul(Words x, Words a)
{
    Words t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return x | t;
}

// colour over what out holds: stored where opaque, out left where clear.
__attribute__((target("avx2"), always_inline)) inline void PutEight(uint32_t* out, Words colour)
{
    Words below;
    std::memcpy(&below, out, sizeof below);
    const Words a = colour >> 24;
    const Words mixed = colour + ByteMul(below, 255 - a);
    const Words put = a == 255 ? colour : a == 0 ? below : mixed;
    std::memcpy(out, &put, sizeof put);
}

__attribute__((target("avx2"))) int PutRampAvx2(const uint32_t* ramp, const int32_t* index, uint32_t* out, int n)
{
    int i = 0;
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
        const Words k = position >> 8, f = position & 255, g = 256 - f;
        // past the last entry the fraction is 0: the mix is the entry itself
        const Words next = k < 255 ? k + 1 : k;
        const Words a = Gather(ramp, k), b = Gather(ramp, next);
        // a channel's sum stays below 65536, so none carries into the next
        const Words rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f + 0x800080) >> 8) & 0xFF00FF;
        const Words ag = ((((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f + 0x800080) >> 8) & 0xFF00FF;
        PutEight(out + i, rb | (ag << 8));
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
