// Edges from lines and curves: points mapped to device pixels, curves cut into chords within the
// tolerance, every coordinate rounded to fixed point.
#include "engine/render/Rasterizer.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace swf {

namespace {

constexpr int64_t One = EdgeList::One;
constexpr int64_t Limit = EdgeList::Limit;
constexpr int MaxCurveSteps = 512;

int64_t ToFixed(double v)
{
    if (!(v == v))
        return 0;
    const double f = v * double(One);
    if (f <= -double(Limit))
        return -Limit;
    if (f >= double(Limit))
        return Limit;
    // halves away from zero, as std::round, without a library call for every point
    return f >= 0 ? int64_t(f + 0.5) : -int64_t(-f + 0.5);
}

double Length(QPointF p) { return std::sqrt(p.x() * p.x() + p.y() * p.y()); }

int CurveSteps(double secondDifference, double tolerance)
{
    const double n = std::ceil(std::sqrt(secondDifference / tolerance));
    return n < 1 || !(n == n) ? 1 : n > MaxCurveSteps ? MaxCurveSteps : int(n);
}

} // namespace

void EdgeList::Clear()
{
    FEdges.clear();
    FStart = FPen = QPointF();
    FStyle = 0;
    FOther = -1;
}

void EdgeList::SetTransform(const QTransform& m)
{
    FTransform = m;
    // the largest stretch of the transform decides how fine curves must be cut in its source space
    const double a = m.m11() * m.m11() + m.m12() * m.m12(), b = m.m11() * m.m21() + m.m12() * m.m22();
    const double c = m.m21() * m.m21() + m.m22() * m.m22();
    const double largest = std::sqrt((a + c) / 2 + std::sqrt((a - c) * (a - c) / 4 + b * b));
    FTolerance = largest > 0 && std::isfinite(largest) ? Tolerance / largest : Tolerance;
}

void EdgeList::AddLine(QPointF a, QPointF b)
{
    if (FTransform.type() == QTransform::TxProject) {
        a = FTransform.map(a);
        b = FTransform.map(b);
    } else { // the affine map written out: QTransform::map costs a call and a dispatch per point
        const QTransform& m = FTransform;
        a = QPointF(m.m11() * a.x() + m.m21() * a.y() + m.dx(), m.m12() * a.x() + m.m22() * a.y() + m.dy());
        b = QPointF(m.m11() * b.x() + m.m21() * b.y() + m.dx(), m.m12() * b.x() + m.m22() * b.y() + m.dy());
    }
    int64_t x0 = ToFixed(a.x()), y0 = ToFixed(a.y()), x1 = ToFixed(b.x()), y1 = ToFixed(b.y());
    if (y0 == y1)
        return; // horizontal edges cross no row centre
    int dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    FEdges.push_back({x0, y0, x1, y1, dir, FStyle, FOther});
}

void EdgeList::MoveTo(QPointF p)
{
    Close();
    FStart = FPen = p;
}

void EdgeList::LineTo(QPointF p)
{
    AddLine(FPen, p);
    FPen = p;
}

// Quadratic curves are cut where the parabola's arc-length-like integral steps evenly, which needs
// the fewest chords for a given error (R. Levien, "Flattening quadratic Béziers", 2019).
double ApproxIntegral(double x)
{
    constexpr double d = 0.67;
    return x / (1 - d + std::sqrt(std::sqrt(d * d * d * d + 0.25 * x * x)));
}

double ApproxInverseIntegral(double x)
{
    constexpr double b = 0.39;
    return x * (1 - b + std::sqrt(b * b + 0.25 * x * x));
}

QuadCuts::QuadCuts(QPointF p0, QPointF c, QPointF p, double tolerance) : FP0(p0), FC(c), FP(p)
{
    const double p0x = p0.x(), p0y = p0.y(), cx = c.x(), cy = c.y(), px = p.x(), py = p.y();
    const double ddx = 2 * cx - p0x - px, ddy = 2 * cy - p0y - py;
    const double u0 = (cx - p0x) * ddx + (cy - p0y) * ddy;
    const double u2 = (px - cx) * ddx + (py - cy) * ddy;
    const double cross = (px - p0x) * ddy - (py - p0y) * ddx;
    const double x0 = u0 / cross, x2 = u2 / cross;
    const double scale = std::abs(cross) / (std::hypot(ddx, ddy) * std::abs(x2 - x0));
    FA0 = ApproxIntegral(x0);
    FA2 = ApproxIntegral(x2);
    const double count = 0.5 * std::abs(FA2 - FA0) * std::sqrt(scale / tolerance);
    // a curve that strays no further than the tolerance from its chord is the chord
    const double lx = px - p0x, ly = py - p0y;
    const double chord2 = lx * lx + ly * ly;
    const double bend = lx * (cy - p0y) - ly * (cx - p0x); // control point's distance from the chord, times its length
    const bool isFlat = chord2 > 0 && bend * bend * 0.25 <= tolerance * tolerance * chord2;
    if (isFlat || !(count > 0) || !std::isfinite(count) || cross == 0) // a straight control polygon
        return;
    FCount = std::min(MaxCurveSteps, std::max(1, int(std::ceil(count))));
    FIu0 = ApproxInverseIntegral(FA0);
    FIu2 = ApproxInverseIntegral(FA2);
}

QPointF QuadCuts::At(int i) const
{
    const double u = ApproxInverseIntegral(FA0 + (FA2 - FA0) * i / FCount);
    const double t = (u - FIu0) / (FIu2 - FIu0), w = 1 - t;
    return w * w * FP0 + 2 * w * t * FC + t * t * FP;
}

void EdgeList::QuadTo(QPointF c, QPointF p)
{
    const QuadCuts cuts(FPen, c, p, FTolerance);
    QPointF last = FPen;
    for (int i = 1; i < cuts.Count(); ++i) {
        const QPointF q = cuts.At(i);
        AddLine(last, q);
        last = q;
    }
    AddLine(last, p);
    FPen = p;
}

void EdgeList::CubicTo(QPointF c1, QPointF c2, QPointF p)
{
    // a cubic's second derivative is at most 6 max(|p0 - 2c1 + c2|, |c1 - 2c2 + p1|)
    const QPointF p0 = FPen;
    const double dd = std::max(Length(p0 - 2 * c1 + c2), Length(c1 - 2 * c2 + p));
    const int n = CurveSteps(dd * 3 / 4, FTolerance);
    QPointF last = p0;
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const QPointF q = u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p;
        AddLine(last, q);
        last = q;
    }
    AddLine(last, p);
    FPen = p;
}

void EdgeList::Close()
{
    if (FPen != FStart)
        AddLine(FPen, FStart);
    FPen = FStart;
}

void EdgeList::AddPath(const QPainterPath& path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            MoveTo(p);
        } else if (e.isLineTo()) {
            LineTo(p);
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPainterPath::Element& c2 = path.elementAt(i + 1);
            const QPainterPath::Element& to = path.elementAt(i + 2);
            CubicTo(p, QPointF(c2.x, c2.y), QPointF(to.x, to.y));
            i += 2;
        }
    }
    Close();
}

} // namespace swf
