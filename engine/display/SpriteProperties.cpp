// The properties scripts read and set on a clip's placement (_x, _xscale, _rotation, _alpha...).
#include "engine/display/ScriptSession.h"

#include <cmath>
#include <optional>

namespace swf {

namespace {

// An angle in degrees in -180..180, as _rotation reads.
double NormalDegrees(double v)
{
    v = std::fmod(v, 360.0);
    if (v > 180)
        v -= 360;
    else if (v < -180)
        v += 360;
    return v;
}

// The scales and rotation a script last set, while the matrix is still theirs; otherwise as the
// matrix gives them.
DisplayObject::SetTransform TransformAsSet(const DisplayObject& obj)
{
    const Matrix& m = obj.matrix;
    if (const auto& t = obj.setTransform; t && t->a == m.a && t->b == m.b && t->c == m.c && t->d == m.d)
        return *t;
    DisplayObject::SetTransform t{m.a, m.b, m.c, m.d, std::hypot(m.a, m.b) * 100, std::hypot(m.c, m.d) * 100,
                                  std::atan2(m.b, m.a) * 180 / M_PI};
    return t;
}

} // namespace

// A script's _xscale, _yscale and _rotation outlive a matrix written through transform.matrix, as
// movies expect; a placement's own are read from the new matrix.
void SpriteTimeline::SetPlacementMatrix(const Matrix& m)
{
    DisplayObject* obj = Placement();
    if (!obj)
        return;
    const Matrix& was = obj->matrix;
    const auto& set = obj->setTransform;
    const bool scriptSet = set && set->a == was.a && set->b == was.b && set->c == was.c && set->d == was.d;
    obj->matrix = m;
    if (!scriptSet)
        return; // read from the new matrix
    DisplayObject::SetTransform kept = *set;
    kept.a = m.a;
    kept.b = m.b;
    kept.c = m.c;
    kept.d = m.d;
    obj->setTransform = kept;
}

bool SpriteTimeline::GetProperty(int index, double& value)
{
    DisplayObject* obj = Placement();
    if (!obj)
        return false;
    const Matrix& m = obj->matrix;
    switch (index) {
    case 0: value = m.tx / 20.0; return true;
    case 1: value = m.ty / 20.0; return true;
    case 2: value = TransformAsSet(*obj).xscale; return true;
    case 3: value = TransformAsSet(*obj).yscale; return true;
    case 6: value = obj->colorTransform.aMul * 100.0 / 256; return true;
    case 7: value = obj->visible ? 1 : 0; return true;
    case 8: case 9: {
        double b[4];
        // the difference in twips: 30.1 - -30 is not 60.1 in binary fractions
        value = Bounds(b) ? std::round((index == 8 ? b[2] - b[0] : b[3] - b[1]) * 20) / 20 : 0;
        return true;
    }
    case 10: value = TransformAsSet(*obj).rotation; return true;
    // the display properties without an underscore
    case 100: value = obj->cacheAsBitmap ? 1 : 0; return true;
    case 101: value = obj->opaqueBackground ? double((obj->opaqueBackground->r << 16) | (obj->opaqueBackground->g << 8) | obj->opaqueBackground->b) : NAN; return true;
    case 102: value = obj->blendMode; return true;
    case 20: case 21: {
        double x, y;
        FSession.MouseIn(FSprite, x, y);
        value = index == 20 ? x : y;
        return true;
    }
    default: return false;
    }
}

void SpriteTimeline::SetProperty(int index, double value)
{
    DisplayObject* obj = Placement();
    if (!obj)
        return;
    Matrix& m = obj->matrix;
    const double limit = 107374182.0; // twips that still fit the matrix's 32 bits
    std::optional<DisplayObject::SetTransform> asSet;
    if (index == 2 || index == 3 || index == 10)
        asSet = TransformAsSet(*obj);
    switch (index) {
    case 0: m.tx = int32_t(std::lround(std::clamp(value * 20, -limit, limit))); break;
    case 1: m.ty = int32_t(std::lround(std::clamp(value * 20, -limit, limit))); break;
    case 2: case 3: {
        const double s = std::clamp(value / 100, -1e6, 1e6);
        double& p = index == 2 ? m.a : m.c;
        double& q = index == 2 ? m.b : m.d;
        const double old = std::hypot(p, q);
        if (old == 0) {
            (index == 2 ? m.a : m.d) = s;
        } else {
            p *= s / old;
            q *= s / old;
        }
        break;
    }
    case 6: {
        // the 16-bit multiplier: a value past its range becomes the lowest (fully transparent)
        const double m = std::trunc(value * 256 / 100);
        obj->colorTransform.aMul = m < -32768 || m > 32767 ? int16_t(-32768) : int16_t(m);
        break;
    }
    case 7: obj->visible = value != 0; break;
    case 8: case 9: {
        double b[4];
        if (!Bounds(b))
            break;
        const double now = index == 8 ? b[2] - b[0] : b[3] - b[1];
        if (now <= 0)
            break;
        const double f = std::clamp(value / now, -1e6, 1e6);
        if (index == 8) {
            m.a *= f;
            m.b *= f;
        } else {
            m.c *= f;
            m.d *= f;
        }
        break;
    }
    case 10: {
        const double r = std::fmod(value, 360.0) * M_PI / 180;
        const double xs = std::hypot(m.a, m.b), ys = std::hypot(m.c, m.d);
        m.a = xs * std::cos(r);
        m.b = xs * std::sin(r);
        m.c = -ys * std::sin(r);
        m.d = ys * std::cos(r);
        break;
    }
    case 100: obj->cacheAsBitmap = value != 0; break;
    case 101:
        if (std::isnan(value)) {
            obj->opaqueBackground.reset();
        } else {
            const uint32_t c = uint32_t(value);
            obj->opaqueBackground = Rgba{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
        }
        break;
    case 102: obj->blendMode = uint8_t(std::clamp(value, 0.0, 14.0)); break;
    default: break;
    }
    if (asSet && std::isfinite(value)) {
        if (index == 2)
            asSet->xscale = value;
        else if (index == 3)
            asSet->yscale = value;
        else
            asSet->rotation = NormalDegrees(value);
        asSet->a = m.a;
        asSet->b = m.b;
        asSet->c = m.c;
        asSet->d = m.d;
        obj->setTransform = asSet;
    }
}

} // namespace swf
