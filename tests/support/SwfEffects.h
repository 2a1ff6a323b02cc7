// PlaceObject3 with filters, blend mode, cached bitmap and opaque background, and the filter
// records a movie holds.
#pragma once
#include "tests/support/SwfWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace swftest {

struct Place3 {
    uint16_t depth = 1;
    int characterId = -1;
    Bytes matrix;                        // empty: absent
    std::vector<Bytes> filters;          // records from the writers below; none: no filter list
    int blendMode = -1;                  // PlaceObject3 numbers: 2 layer, 3 multiply, ... 14 hard light
    int cacheAsBitmap = -1;
    std::optional<std::array<uint8_t, 4>> opaqueBackground; // r, g, b, a
};
Bytes PlaceObject3Body(const Place3& p);
Bytes PlaceObject3Tag(const Place3& p);

struct Rgba8 { uint8_t r = 0, g = 0, b = 0, a = 255; };

// DefineShape3 of one rectangle in pixels of any colour and alpha, or with the given fill.
Bytes Box(uint16_t id, int x, int y, int w, int h, Rgba8 c);
Bytes FilledBox(uint16_t id, int x, int y, int w, int h, const Bytes& fill);

// Sizes in pixels, angles in radians; flags as the record keeps them.
struct ShadowRecord {
    Rgba8 color;
    double blurX = 4, blurY = 4, angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false, hideObject = false;
    int passes = 1;
};
Bytes DropShadowFilter(const ShadowRecord& s);
Bytes GlowFilter(const ShadowRecord& s); // angle and distance unused
Bytes BlurFilter(double blurX, double blurY, int passes);
struct BevelRecord {
    Rgba8 shadow, highlight; // written highlight first, as players read them
    double blurX = 1, blurY = 1, angle = 0.785398, distance = 2, strength = 1;
    bool inner = true, knockout = false, onTop = false;
    int passes = 1;
};
Bytes BevelFilter(const BevelRecord& b);
// Gradient glow (id 4) or gradient bevel (id 7) with the colours and ratios of its gradient.
Bytes GradientFilter(uint8_t id, const std::vector<Rgba8>& colors, const std::vector<uint8_t>& ratios,
                     const BevelRecord& rest);
Bytes ConvolutionFilter(int cols, int rows, const std::vector<float>& matrix, float divisor, float bias,
                        Rgba8 outside, bool clamp, bool preserveAlpha);
Bytes ColorMatrixFilter(const std::array<float, 20>& m);

} // namespace swftest
