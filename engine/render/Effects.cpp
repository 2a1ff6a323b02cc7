#include "engine/render/Effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace swf {

namespace {

uint32_t* Line(QImage& img, int y) { return reinterpret_cast<uint32_t*>(img.scanLine(y)); }

// Each 8-bit channel of x times a / 255, rounded.
inline uint32_t ByteMulOf(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xFF00FF) * a;
    t = ((t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8) & 0xFF00FF;
    x = ((x >> 8) & 0xFF00FF) * a;
    x = (x + ((x >> 8) & 0xFF00FF) + 0x800080) & 0xFF00FF00;
    return x | t;
}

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

uint32_t BlendPixel(uint32_t src, uint32_t dst, BlendMode mode)
{
    const uint32_t sa = src >> 24, da = dst >> 24;
    switch (mode) {
    case BlendMode::Alpha: // where the layer draws nothing, what is below stays
        return sa == 0 ? dst : dst == 0 ? 0 : ((Div255(((dst >> 24) & 0xFF) * sa) << 24) | (Div255(((dst >> 16) & 0xFF) * sa) << 16) |
                               (Div255(((dst >> 8) & 0xFF) * sa) << 8) | Div255((dst & 0xFF) * sa));
    case BlendMode::Erase: {
        const uint32_t k = 255 - sa;
        return (Div255(((dst >> 24) & 0xFF) * k) << 24) | (Div255(((dst >> 16) & 0xFF) * k) << 16) |
               (Div255(((dst >> 8) & 0xFF) * k) << 8) | Div255((dst & 0xFF) * k);
    }
    default:
        break;
    }
    if (sa == 0 && mode != BlendMode::Add && mode != BlendMode::Subtract)
        return dst;
    const uint32_t outA = std::min<uint32_t>(255, sa + Div255(da * (255 - sa)));
    uint32_t out = outA << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int s = int((src >> shift) & 0xFF), d = int((dst >> shift) & 0xFF);
        const int SA = int(sa), DA = int(da);
        // the parts of each side the other does not cover, as in plain "over"
        const int rest = s * (255 - DA) + d * (255 - SA);
        int v; // times 255
        switch (mode) {
        case BlendMode::Multiply:
            v = s * d + rest;
            break;
        case BlendMode::Screen:
            v = (s + d) * 255 - s * d;
            break;
        case BlendMode::Lighten:
            v = std::max(s * DA, d * SA) + rest;
            break;
        case BlendMode::Darken:
            v = std::min(s * DA, d * SA) + rest;
            break;
        case BlendMode::Difference:
            v = (s + d) * 255 - 2 * std::min(s * DA, d * SA);
            break;
        case BlendMode::Add:
            v = (s + d) * 255;
            break;
        case BlendMode::Subtract:
            v = (d - s) * 255;
            break;
        case BlendMode::Invert:
            v = SA * (DA - d) + d * (255 - SA);
            break;
        case BlendMode::Overlay:
            v = (2 * d <= DA ? 2 * s * d : SA * DA - 2 * (DA - d) * (SA - s)) + rest;
            break;
        case BlendMode::HardLight:
            v = (2 * s <= SA ? 2 * s * d : SA * DA - 2 * (DA - d) * (SA - s)) + rest;
            break;
        default: // normal, layer
            v = s * 255 + d * (255 - SA);
            break;
        }
        const uint32_t c = uint32_t(std::clamp((v + 127) / 255, 0, int(outA)));
        out |= c << shift;
    }
    return out;
}

void BlendLayer(Canvas& canvas, const QImage& layer, QPoint at, BlendMode mode)
{
    const QRect area = QRect(at, layer.size()) & canvas.Bounds();
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uint32_t* row = canvas.Row(y);
        const uint8_t* mask = canvas.MaskRow(y);
        const uint32_t* src = reinterpret_cast<const uint32_t*>(layer.constScanLine(y - at.y())) - at.x();
        for (int x = area.left(); x <= area.right(); ++x) {
            if (mask && !mask[x])
                continue;
            const uint32_t s = src[x];
            if (s == 0)
                continue; // nothing of the layer here changes what is below, in any mode
            if (mode == BlendMode::Normal || mode == BlendMode::Layer) {
                const uint32_t a = s >> 24;
                if (a == 255)
                    row[x] = s;
                else if (a != 0)
                    row[x] = s + ByteMulOf(row[x], 255 - a);
                continue;
            }
            row[x] = BlendPixel(s, row[x], mode);
        }
    }
}

} // namespace swf
