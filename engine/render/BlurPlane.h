// One channel of a filtered picture and its box blur, the step every blur, shadow, glow and bevel
// takes. Most of a grown picture is empty: only the cells a non-zero cell reaches are worked out.
#pragma once
#include "engine/render/Helpers.h"

#include <cstdint>
#include <vector>

namespace swf {

// Blur sizes past this are cut, in device pixels.
constexpr double MaxBlur = 255;

// One channel of a picture, 0..255.
struct Plane {
    int w = 0, h = 0;
    std::vector<uint8_t> v;
    Plane(int width, int height) : w(width), h(height), v(size_t(width) * height, 0) {}
    uint8_t* Row(int y) { return v.data() + size_t(y) * w; }
    const uint8_t* Row(int y) const { return v.data() + size_t(y) * w; }
};

// Runs work(first, end) over [0, n), in two halves on two threads when there is enough of it:
// the layer is filtered once for all sample passes, which wait on it meanwhile.
template <class Work>
void SplitWork(int n, int64_t pixels, const Work& work)
{
    if (pixels < 40'000 || n < 2) {
        work(0, n);
        return;
    }
    RunBoth([&] { work(0, n / 2); }, [&] { work(n / 2, n); });
}

// passes box blurs of the plane, across then down, sizes in device pixels.
void BlurPlane(Plane& p, double sizeX, double sizeY, int passes);

} // namespace swf
