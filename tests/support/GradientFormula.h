// Gradient fills written out straight from the definitions, for holding the renderer's fast
// paths to: the ratio at a point of the gradient square, its spread, and the fine ramp position.
#pragma once
#include "engine/render/Canvas.h"

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace swftest {

// The ratio of a gradient at (u, v) in the gradient square (-16384..16384), before spreading.
inline double GradientRatio(swf::GradientPaint::Kind kind, double focal, double u, double v)
{
    switch (kind) {
    case swf::GradientPaint::Kind::Linear:
        return (u + 16384) / 32768;
    case swf::GradientPaint::Kind::Radial:
        return std::sqrt(u * u + v * v) / 16384;
    case swf::GradientPaint::Kind::Focal: {
        const double x = u / 16384, y = v / 16384, dx = x - focal;
        const double a = dx * dx + y * y;
        if (a <= 0)
            return 0;
        const double b = focal * dx, c = focal * focal - 1;
        const double s = (-b + std::sqrt(std::max(0.0, b * b - a * c))) / a;
        return s > 0 ? 1 / s : 1;
    }
    }
    return 0;
}

// A ratio brought into 0..1 by the spread.
inline double SpreadRatio(double t, swf::Gradient::Spread spread)
{
    if (spread == swf::Gradient::Spread::Repeat)
        return t - std::floor(t);
    if (spread == swf::Gradient::Spread::Reflect) {
        const double m = t - 2 * std::floor(t / 2);
        return m > 1 ? 2 - m : m;
    }
    return std::clamp(t, 0.0, 1.0);
}

// The position between two ramp entries, in 256ths of an entry, each entry in the middle of its
// 256th of the ratios: entry fine >> 8, weighted (fine & 255) / 256 towards the next.
inline int FineRampPosition(double t)
{
    return std::clamp(int((t * 256 - 0.5) * 256 + 0.5), 0, 255 * 256);
}

// The point of the gradient square under the centre of pixel (x, y).
inline QPointF GradientPoint(const QTransform& toGradient, int x, int y)
{
    return toGradient.map(QPointF(x + 0.5, y + 0.5));
}

// Device pixels to the gradient square, centred on the picture at (cx, cy), scale gradient units
// per pixel, turned by angle.
inline QTransform Around(double cx, double cy, double scale, double angle = 0)
{
    QTransform t;
    t.scale(scale, scale);
    t.rotateRadians(angle);
    t.translate(-cx, -cy);
    return t;
}

// The whole image filled with one gradient.
inline void FillWithGradient(QImage& image, const swf::GradientPaint& paint)
{
    swf::AreaPaints paints;
    paints.AddGradient(paint);
    swf::EdgeList area;
    area.MoveTo(QPointF(0, 0));
    area.LineTo(QPointF(image.width(), 0));
    area.LineTo(QPointF(image.width(), image.height()));
    area.LineTo(QPointF(0, image.height()));
    area.Close();
    swf::Canvas canvas(image);
    canvas.FillAreas(area, false, paints);
}

} // namespace swftest
