// A shadow or glow put onto the rows of its filtered picture, eight pixels at a time where the
// processor allows, with the steps of the one-pixel version so the very same levels come out.
#pragma once
#include <algorithm>
#include <cstdint>

namespace swf {

// What a shadow is, looked up by its cast level 0..255: its premultiplied colour in the four
// channels, 0..1, the pixel it leaves where the object is clear, and whether it shows at all.
struct ShadowLook {
    alignas(32) float a[256], r[256], g[256], b[256];
    alignas(32) int32_t onClear[256];
    alignas(32) int32_t none[256]; // -1 where the level casts nothing, else 0
    bool inner = false, knockout = false, hideObject = false;
};

// A premultiplied pixel from channels 0..1, each rounded to a level; no colour above the alpha.
inline uint32_t PackUnits(float a, float r, float g, float b)
{
    auto q = [](float v) { return uint32_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
    const uint32_t A = q(a), R = std::min(q(r), A), G = std::min(q(g), A), B = std::min(q(b), A);
    return (A << 24) | (R << 16) | (G << 8) | B;
}

// The shadow cast at level onto one pixel of the filtered picture.
uint32_t ShadowPixel(uint32_t here, int level, const ShadowLook& look);

// The shadow blended into row[0 .. w), whose cast levels are level[0 .. w).
void ShadowRow(uint32_t* row, const uint8_t* level, const ShadowLook& look, int w);

} // namespace swf
