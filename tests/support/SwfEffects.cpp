/*
 * Builds the bytes of PlaceObject3 bodies, filter records and one-rectangle shape tags for test
 * movies. Each filter writer returns a whole record that starts with its filter id byte. Callers
 * collect those records in Place3::filters, and PlaceObject3Body counts them and appends them
 * after the matrix. Doubles become 16.16 or 8.8 fixed point through the local helpers, and floats
 * keep their IEEE bit pattern.
 */
#include "tests/support/SwfEffects.h"

#include "tests/support/SwfRecords.h"

#include <cmath>
#include <cstring>

namespace swftest {

namespace {

// Rounds to the nearest value before truncating to 32 bits, so 1.5 becomes 98304 (0x00018000) and
// negative values come out in two's complement.
void PutFixed16(Bytes& b, double v) { PutU32(b, uint32_t(int32_t(std::lround(v * 65536)))); }
// 8.8 fixed point in 16 bits: a strength of 1.0 is written as 256.
void PutFixed8(Bytes& b, double v) { PutU16(b, uint16_t(int16_t(std::lround(v * 256)))); }
void PutFloat(Bytes& b, float v)
{
    uint32_t u;
    // Copies the bit pattern, so the float is written as its four IEEE bytes, low byte first
    // through PutU32.
    std::memcpy(&u, &v, 4);
    PutU32(b, u);
}
void PutColor(Bytes& b, Rgba8 c)
{
    PutU8(b, c.r);
    PutU8(b, c.g);
    PutU8(b, c.b);
    PutU8(b, c.a);
}

} // namespace

Bytes PlaceObject3Body(const Place3& p)
{
    Bytes b;
    // Each flag bit and its field must agree: every optional field below is written only under the
    // same test that set its bit, in bit order.
    uint8_t flags = 0, flags2 = 0;
    if (p.characterId >= 0)
        flags |= 0x02;
    if (!p.matrix.empty())
        flags |= 0x04;
    if (!p.filters.empty())
        flags2 |= 0x01;
    if (p.blendMode >= 0)
        flags2 |= 0x02;
    if (p.cacheAsBitmap >= 0)
        flags2 |= 0x04;
    if (p.opaqueBackground)
        flags2 |= 0x40;
    PutU8(b, flags);
    PutU8(b, flags2);
    PutU16(b, p.depth);
    if (p.characterId >= 0)
        PutU16(b, uint16_t(p.characterId));
    if (!p.matrix.empty())
        PutBytes(b, p.matrix);
    if (!p.filters.empty()) {
        // The filter count is one byte, so only up to 255 records can be counted.
        PutU8(b, uint8_t(p.filters.size()));
        for (const Bytes& f : p.filters)
            PutBytes(b, f);
    }
    if (p.blendMode >= 0)
        PutU8(b, uint8_t(p.blendMode));
    if (p.cacheAsBitmap >= 0)
        PutU8(b, uint8_t(p.cacheAsBitmap));
    if (p.opaqueBackground)
        for (uint8_t v : *p.opaqueBackground)
            PutU8(b, v);
    return b;
}

Bytes PlaceObject3Tag(const Place3& p) { return Tag(70, PlaceObject3Body(p)); }

Bytes DropShadowFilter(const ShadowRecord& s)
{
    Bytes b;
    PutU8(b, 0);
    PutColor(b, s.color);
    PutFixed16(b, s.blurX);
    PutFixed16(b, s.blurY);
    PutFixed16(b, s.angle);
    PutFixed16(b, s.distance);
    PutFixed8(b, s.strength);
    // 0x20 is set when hideObject is false, and passes keep only their low five bits.
    PutU8(b, uint8_t((s.inner ? 0x80 : 0) | (s.knockout ? 0x40 : 0) | (s.hideObject ? 0 : 0x20) | (s.passes & 0x1F)));
    return b;
}

Bytes GlowFilter(const ShadowRecord& s)
{
    Bytes b;
    PutU8(b, 2);
    PutColor(b, s.color);
    PutFixed16(b, s.blurX);
    PutFixed16(b, s.blurY);
    PutFixed8(b, s.strength);
    PutU8(b, uint8_t((s.inner ? 0x80 : 0) | (s.knockout ? 0x40 : 0) | 0x20 | (s.passes & 0x1F)));
    return b;
}

Bytes BlurFilter(double blurX, double blurY, int passes)
{
    Bytes b;
    PutU8(b, 1);
    PutFixed16(b, blurX);
    PutFixed16(b, blurY);
    // Passes sit in the top five bits; the low three bits stay zero.
    PutU8(b, uint8_t((passes & 0x1F) << 3));
    return b;
}

namespace {
void PutBevelRest(Bytes& b, const BevelRecord& r)
{
    PutFixed16(b, r.blurX);
    PutFixed16(b, r.blurY);
    PutFixed16(b, r.angle);
    PutFixed16(b, r.distance);
    PutFixed8(b, r.strength);
    // Passes get four bits here, because 0x10 carries onTop.
    PutU8(b, uint8_t((r.inner ? 0x80 : 0) | (r.knockout ? 0x40 : 0) | 0x20 | (r.onTop ? 0x10 : 0) | (r.passes & 0x0F)));
}
} // namespace

Bytes BevelFilter(const BevelRecord& r)
{
    Bytes b;
    PutU8(b, 3);
    PutColor(b, r.highlight);
    PutColor(b, r.shadow);
    PutBevelRest(b, r);
    return b;
}

Bytes GradientFilter(uint8_t id, const std::vector<Rgba8>& colors, const std::vector<uint8_t>& ratios,
                     const BevelRecord& rest)
{
    Bytes b;
    PutU8(b, id);
    // Only the colour count is written, so ratios must hold as many entries as colors for a reader
    // to pair them up.
    PutU8(b, uint8_t(colors.size()));
    for (Rgba8 c : colors)
        PutColor(b, c);
    for (uint8_t r : ratios)
        PutU8(b, r);
    PutBevelRest(b, rest);
    return b;
}

Bytes ConvolutionFilter(int cols, int rows, const std::vector<float>& matrix, float divisor, float bias,
                        Rgba8 outside, bool clamp, bool preserveAlpha)
{
    Bytes b;
    PutU8(b, 5);
    PutU8(b, uint8_t(cols));
    PutU8(b, uint8_t(rows));
    PutFloat(b, divisor);
    PutFloat(b, bias);
    for (float v : matrix)
        PutFloat(b, v);
    PutColor(b, outside);
    PutU8(b, uint8_t((clamp ? 0x02 : 0) | (preserveAlpha ? 0x01 : 0)));
    return b;
}

Bytes ColorMatrixFilter(const std::array<float, 20>& m)
{
    Bytes b;
    PutU8(b, 6);
    for (float v : m)
        PutFloat(b, v);
    return b;
}

Bytes FilledBox(uint16_t id, int x, int y, int w, int h, const Bytes& fill)
{
    ShapeBuilder sb(3, 1, 0);
    // Pixels times 20 give twips: x 10 with w 5 spans 200 to 300. Fill1 picks style 1, the single
    // fill passed below, which matches the one fill bit and zero line bits the builder was made
    // with.
    sb.Rectangle(x * 20, y * 20, w * 20, h * 20, -1, 1);
    return Tag(32, DefineShapeBody(id, 3, Rect(x * 20, (x + w) * 20, y * 20, (y + h) * 20), {fill}, {}, 1, 0,
                                   sb.Finish()));
}

Bytes Box(uint16_t id, int x, int y, int w, int h, Rgba8 c)
{
    return FilledBox(id, x, y, w, h, SolidFill(c.r, c.g, c.b, c.a, 3));
}

} // namespace swftest
