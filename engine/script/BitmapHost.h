// What the bitmaps scripts make ask of the renderer around the machine: filters run over their
// pixels, clips drawn into them, the movie's bitmaps decoded. Pixels are premultiplied
// 0xAARRGGBB words, rows of `width` words.
#pragma once
#include "engine/swf/Bitmap.h"
#include "engine/swf/Records.h"

#include <memory>

namespace swf::script {

class ActionTimeline;
class Vm;

class BitmapHost {
public:
    virtual ~BitmapHost() = default;
    // The filter run over the pixels in place, as the display draws it at one pixel a stage
    // pixel; false when it cannot be.
    virtual bool ApplyFilter(const Filter& filter, uint32_t* pixels, int width, int height) = 0;
    // How far the filter reaches past what it filters: left, top, right, bottom, in pixels.
    virtual void FilterMargins(const Filter& filter, int out[4]) = 0;
    // What a timeline shows (its drawing and its children, without its own placement) laid over
    // the pixels: m (a b c d tx ty) takes the timeline's pixels to the bitmap's, cx colours it, only
    // the pixels inside clip (x0 y0 x1 y1) change. False when it cannot be drawn.
    virtual bool DrawTimeline(ActionTimeline& timeline, uint32_t* pixels, int width, int height, const double m[6],
                              const ColorTransform& cx, const int clip[4], bool smooth) = 0;
    // A bitmap character of the movie, decoded; false when there is none or it cannot be.
    virtual bool DecodeBitmap(uint16_t id, RgbaImage& out) = 0;
};

// The host of a machine's bitmaps; without one, filters and clips leave the pixels as they are.
void SetBitmapHost(Vm& vm, std::shared_ptr<BitmapHost> host);

} // namespace swf::script
