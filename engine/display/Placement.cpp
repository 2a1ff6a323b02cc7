#include "engine/display/Placement.h"

#include <cmath>

namespace swf {

bool PlacedTwips(const Matrix& child, const Linear& parent, const Linear& stage, double& ux, double& uy)
{
    const Linear& s = stage;
    const double det = s.a * s.d - s.b * s.c;
    if (!(det != 0) || !std::isfinite(det) || (child.tx == 0 && child.ty == 0))
        return false;
    // the child's translation carried into the parent's space, in twips there
    const double px = child.tx * parent.a + child.ty * parent.c;
    const double py = child.tx * parent.b + child.ty * parent.d;
    ux = (px * s.d - py * s.c) / det, uy = (py * s.a - px * s.b) / det;
    if (!std::isfinite(ux) || !std::isfinite(uy) || std::abs(ux) > 1e12 || std::abs(uy) > 1e12)
        return false;
    // on a fine grid first, so the float noise of the pixel scale cannot tip an exact half
    constexpr double Grid = 65536;
    ux = std::floor(std::round(ux * Grid) / Grid + 0.5);
    uy = std::floor(std::round(uy * Grid) / Grid + 0.5);
    return true;
}

Linear Concat(const Matrix& child, const Linear& parent)
{
    return {child.a * parent.a + child.b * parent.c, child.a * parent.b + child.b * parent.d,
            child.c * parent.a + child.d * parent.c, child.c * parent.b + child.d * parent.d};
}

} // namespace swf
