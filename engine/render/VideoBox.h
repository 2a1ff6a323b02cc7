// A video object's box, the stream's width x height pixels in twips, and the picture that fills it.
#pragma once
#include "engine/render/Canvas.h"
#include "engine/swf/VideoRecords.h"

#include <QRectF>
#include <QTransform>

#include <cstdint>

namespace swf {

// The stream's box from the origin; empty when the stream has no size.
Rect VideoBox(const VideoStreamCharacter& video);

// Adds the outline of the rectangle r placed by m, leaving m as the edges' transform.
void AddBoxEdges(EdgeList& edges, const QRectF& r, const QTransform& m);

// The paint of the stream's picture for the placement's ratio, filling its box placed by m (with
// the sample pass's shift; unshift takes it away); false when there is no picture to draw.
bool VideoPaint(const VideoStreamCharacter& video, uint16_t ratio, const QTransform& m, const QTransform& unshift,
                bool smooth, const ColorTransform& cx, BitmapPaint& paint);

} // namespace swf
