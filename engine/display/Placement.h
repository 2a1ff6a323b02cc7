// Where a child is put inside its parent, the same for drawing and for what lies under the mouse.
// A player keeps the translation of every concatenated matrix in whole twips, so a child of a
// scaled parent moves to the nearest twip of the stage; the edges of a scaled tiling meet or
// overlap there as they do in the player, and a point on such a seam hits what is drawn on it.
#pragma once
#include "engine/swf/Records.h"

namespace swf {

// The linear part of a transform, as x' = a x + c y, y' = b x + d y.
struct Linear {
    double a = 1, b = 0, c = 0, d = 1;
};

// The child's translation carried by its parent's linear part (parent, to the space drawn in),
// in whole twips of the stage (whose linear part to that space is stage): (ux, uy). False when
// there is nothing to round (no translation) or nothing sound to round to (a flat stage, a
// translation beyond any movie's reach); the child is then placed by the plain product.
bool PlacedTwips(const Matrix& child, const Linear& parent, const Linear& stage, double& ux, double& uy);

// The linear part of child placed inside parent.
Linear Concat(const Matrix& child, const Linear& parent);

} // namespace swf
