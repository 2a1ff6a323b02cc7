/*
 * Gives a video character its box in twips and turns the decoded frame for a placement's ratio
 * into a bitmap paint that fills that box. VideoPaint decodes the frame, applies the colour
 * transform, and scales the frame's pixels onto the box before choosing how device points map back
 * to texels.
 */
#include "engine/render/VideoBox.h"

#include "engine/render/Effects.h"
#include "engine/video/VideoDecoder.h"

#include <cmath>

namespace swf {

Rect VideoBox(const VideoStreamCharacter& video)
{
    // Width and height are in pixels, and 20 twips make a pixel, so a 320x240 stream gives a box
    // of 6400x4800.
    return Rect{0, int32_t(video.width) * 20, 0, int32_t(video.height) * 20};
}

void AddBoxEdges(EdgeList& edges, const QRectF& r, const QTransform& m)
{
    edges.SetTransform(m);
    edges.MoveTo(r.topLeft());
    edges.LineTo(r.topRight());
    edges.LineTo(r.bottomRight());
    edges.LineTo(r.bottomLeft());
    edges.Close();
}

bool VideoPaint(const VideoStreamCharacter& video, uint16_t ratio, const QTransform& m, const QTransform& unshift,
                bool smooth, const ColorTransform& cx, BitmapPaint& paint)
{
    QImage image = VideoFrameImage(video, ratio);
    if (image.isNull())
        return false;
    if (!cx.IsIdentity())
        ApplyColorTransform(image, cx);
    const Rect box = VideoBox(video);
    const QTransform toDevice =
        QTransform::fromScale(box.xMax / double(image.width()), box.yMax / double(image.height())) * m;
    // As for bitmaps: a picture at its own size, upright, shows its pixels unchanged.
    const QTransform unshifted = toDevice * unshift;
    // When the transform without the shift is an unturned unit scale, its inverse is used and
    // smoothing is turned off, so each texel lands on one device pixel.
    const bool ownSize = std::abs(unshifted.m12()) < 1e-6 && std::abs(unshifted.m21()) < 1e-6 &&
                         std::abs(std::abs(unshifted.m11()) - 1) < 1e-6 && std::abs(std::abs(unshifted.m22()) - 1) < 1e-6;
    bool invertible = false;
    paint.toTexel = (ownSize ? unshifted : toDevice).inverted(&invertible);
    if (!invertible)
        return false;
    paint.image = std::move(image);
    paint.smooth = !ownSize && smooth && video.smoothing;
    return true;
}

} // namespace swf
