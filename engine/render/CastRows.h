// What a shadow, glow or bevel casts, put onto the rows of its filtered picture: eight pixels at a
// time where the processor allows, with the steps of the one-pixel version, so the very same
// levels come out.
#pragma once
#include <algorithm>
#include <cstdint>

namespace swf {

// How the cast colour c and the object's own pixel s make the result, channels 0..1 premultiplied.
enum class Cast : uint8_t {
    Behind,       // s over c: a plain shadow, glow or bevel
    Outside,      // c where the object is not (knockout)
    Alone,        // c, the object hidden
    Inside,       // c where the object is (inner knockout)
    OnObject,     // c where the object is, over s, keeping the object's alpha (inner)
    Over,         // c over s (a full bevel)
};

// The cast looked up by its index (a shadow's blurred level, a bevel's difference of levels): its
// premultiplied colour in the four channels, the pixel it leaves where the object is clear, and
// whether it leaves the pixel as it is.
struct CastLook {
    static constexpr int Size = 511;
    alignas(32) float a[Size], r[Size], g[Size], b[Size];
    alignas(32) int32_t onClear[Size];
    alignas(32) int32_t none[Size]; // -1 where the index casts nothing, else 0
    Cast how = Cast::Behind;
    int keepAlpha = -1;             // where the object's alpha is this, the pixel stays too (-1: nowhere)
};

// A premultiplied pixel from channels 0..1, each rounded to a level; no colour above the alpha.
inline uint32_t PackUnits(float a, float r, float g, float b)
{
    auto q = [](float v) { return uint32_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
    const uint32_t A = q(a), R = std::min(q(r), A), G = std::min(q(g), A), B = std::min(q(b), A);
    return (A << 24) | (R << 16) | (G << 8) | B;
}

// The cast of index (0 .. CastLook::Size - 1) put onto one pixel of the filtered picture.
uint32_t CastPixel(uint32_t here, int index, const CastLook& look);

// The cast put onto row[0 .. w), whose indices are index[0 .. w).
void CastRow(uint32_t* row, const uint16_t* index, const CastLook& look, int w);

} // namespace swf
