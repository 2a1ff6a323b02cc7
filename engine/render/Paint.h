// Colours, matrices and gradient ramps from fill styles, with colour transforms applied.
#pragma once
#include "engine/display/Player.h"

#include <QColor>
#include <QTransform>

#include <array>
#include <cstdint>

namespace swf {

QTransform ToQt(const Matrix& m);
QColor ToQColor(Rgba c);
// The gradient's colour at each ratio 0..255, premultiplied ARGB32.
std::array<uint32_t, 256> GradientRamp(const Gradient& gradient, const ColorTransform& cx);

} // namespace swf
