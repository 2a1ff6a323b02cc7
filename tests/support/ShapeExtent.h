// The extent of a decoded shape's edge points, for tests that check where records put them.
#pragma once

#include "engine/swf/Records.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace swftest {

inline swf::Rect ShapeExtent(const swf::Shape& s)
{
    swf::Rect r{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    int32_t x = 0, y = 0;
    auto add = [&] {
        r.xMin = std::min(r.xMin, x);
        r.xMax = std::max(r.xMax, x);
        r.yMin = std::min(r.yMin, y);
        r.yMax = std::max(r.yMax, y);
    };
    for (const swf::ShapeRecord& rec : s.records) {
        if (rec.kind == swf::ShapeRecord::Kind::StyleChange) {
            if (rec.hasMove) {
                x = rec.moveX;
                y = rec.moveY;
                add();
            }
            continue;
        }
        x += rec.dx + rec.anchorDx;
        y += rec.dy + rec.anchorDy;
        add();
    }
    return r;
}

} // namespace swftest
