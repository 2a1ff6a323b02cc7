// The two multiplies of premultiplied pixels that blends and gradients use.
#pragma once
#include <cstdint>

namespace swf {

// Each 8-bit channel of x times a / 255, rounded, two channels per multiply. T is a pixel, or
// several in a vector register, so every width takes the same steps; the result comes back
// through out, so no vector crosses a call built for another processor.
template <class T>
__attribute__((always_inline)) inline void ScaleChannels(const T& x, const T& a, T& out)
{
    T t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    T u = ((x >> 8) & 0xFF00FF) * a;
    u = (u + ((u >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    out = u | t;
}

// a and b mixed channel by channel, b weighing f / 256 (f 0..256), rounded. Two channels per
// multiply: a channel's sum stays below 65536, so none carries into the next.
template <class T>
__attribute__((always_inline)) inline void MixChannels(const T& a, const T& b, const T& f, T& out)
{
    const T g = 256 - f;
    const T rb = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f + 0x800080) >> 8) & 0xFF00FF;
    const T ag = ((((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f + 0x800080) >> 8) & 0xFF00FF;
    out = rb | (ag << 8);
}

inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint32_t out;
    ScaleChannels(x, a, out);
    return out;
}

} // namespace swf
