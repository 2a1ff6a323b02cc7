// Pictures of embedded video streams, decoded through libavcodec.
#pragma once
#include "engine/swf/VideoRecords.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <vector>

namespace swf {

// The picture a placement with this ratio shows: the frame of that number, or the last one before
// it when that number has none; premultiplied ARGB32 at the stream's size (the coded picture cut
// to it when larger). Decodes forward from the key frame before it, or on from the picture shown
// last when that is nearer. Null when there is nothing to show. Safe from any thread.
QImage VideoFrameImage(const VideoStreamCharacter& video, uint16_t ratio);

// The frame number a ratio selects; empty when the stream has no frame at or before it.
std::optional<uint16_t> VideoFrameForRatio(const VideoStreamCharacter& video, uint16_t ratio);

// Whether a coded picture starts afresh: it needs no picture before it.
bool IsVideoKeyFrame(uint8_t codec, const std::vector<uint8_t>& data);

// What a Sorenson H.263 picture header says.
struct H263PictureHeader {
    int width = 0, height = 0;
    int type = 0;          // 0 intra, 1 inter, 2 disposable inter
    bool deblocking = false;
    int quantizer = 0;     // 1..31
};
std::optional<H263PictureHeader> ReadH263PictureHeader(const uint8_t* data, size_t size);

// The block-edge smoothing of the H.263 deblocking filter over one plane, in place: edges across
// rows first, then across columns. quantizer(mbx, mby) gives the macroblock's quantizer; a
// macroblock is macroblockSize pixels of the plane (16 for luma, 8 for chroma).
template <typename Quantizer>
void DeblockPlane(uint8_t* plane, ptrdiff_t stride, int width, int height, int macroblockSize, Quantizer quantizer);

// Sorenson and VP6 colours: studio-range BT.601 in 16-bit fixed point, chroma taken from the
// nearest sample, which is what the reference pictures show to the last bit.
inline uint32_t YuvToArgb(int y, int u, int v)
{
    const int c = (y - 16) * 76309, d = u - 128, e = v - 128;
    auto clamp = [](int x) { return uint32_t(x < 0 ? 0 : x > 255 ? 255 : x); };
    const uint32_t r = clamp((c + 104597 * e + 32768) >> 16);
    const uint32_t g = clamp((c - 25675 * d - 53279 * e + 32768) >> 16);
    const uint32_t b = clamp((c + 132201 * d + 32768) >> 16);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

namespace video_detail {
// The filter's strength for each quantizer.
constexpr uint8_t DeblockStrength[32] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7,
                                         7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};
inline uint8_t Clip8(int x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); }
// The four pixels a, b | c, d across one edge; p points at c, step from one to the next.
inline void FilterEdge(uint8_t* p, ptrdiff_t step, int strength)
{
    const int a = p[-2 * step], b = p[-step], c = p[0], d = p[step];
    const int t = (a - d + 4 * (c - b)) >> 3;
    int d1 = 0;
    if (t <= -2 * strength || t >= 2 * strength)
        d1 = 0;
    else if (t < -strength)
        d1 = -2 * strength - t;
    else if (t < strength)
        d1 = t;
    else
        d1 = 2 * strength - t;
    if (d1 == 0)
        return;
    p[-step] = Clip8(b + d1);
    p[0] = Clip8(c - d1);
    const int limit = std::abs(d1 >> 1);
    const int d2 = std::clamp((a - d) >> 2, -limit, limit);
    p[-2 * step] = Clip8(a - d2);
    p[step] = Clip8(d + d2);
}
} // namespace video_detail

template <typename Quantizer>
void DeblockPlane(uint8_t* plane, ptrdiff_t stride, int width, int height, int macroblockSize, Quantizer quantizer)
{
    using namespace video_detail;
    auto strength = [&](int x, int y) {
        const int q = quantizer(x / macroblockSize, y / macroblockSize);
        return int(DeblockStrength[q < 0 ? 0 : q > 31 ? 31 : q]);
    };
    for (int y = 8; y + 1 < height; y += 8)
        for (int x = 0; x < width; ++x)
            if (int s = strength(x, y))
                FilterEdge(plane + y * stride + x, stride, s);
    for (int y = 0; y < height; ++y)
        for (int x = 8; x + 1 < width; x += 8)
            if (int s = strength(x, y))
                FilterEdge(plane + y * stride + x, 1, s);
}

} // namespace swf
