#include "engine/render/Paint.h"

#include <algorithm>
#include <cmath>

namespace swf {

QTransform ToQt(const Matrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

QColor ToQColor(Rgba c) { return QColor(c.r, c.g, c.b, c.a); }

namespace {

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double ToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

QColor MixLinear(const QColor& a, const QColor& b, double t)
{
    auto ch = [&](double x, double y) {
        return std::clamp(ToSrgb(ToLinear(x) * (1 - t) + ToLinear(y) * t), 0.0, 1.0);
    };
    QColor c;
    c.setRgbF(ch(a.redF(), b.redF()), ch(a.greenF(), b.greenF()), ch(a.blueF(), b.blueF()),
              a.alphaF() * (1 - t) + b.alphaF() * t);
    return c;
}

std::array<uint32_t, 256> MakeRamp(const Gradient& gr, const ColorTransform& cx)
{
    std::array<uint32_t, 256> ramp{};
    const auto& recs = gr.records;
    const bool linearRgb = gr.interpolation == Gradient::Interpolation::Linear;
    // Where ratios fall back, the first segment that holds a ratio gives its colour; before the
    // first record its colour holds, past the last segment the last record's colour.
    for (int t = 0; t < 256; ++t) {
        QColor c = ToQColor(cx.Apply(t < recs.front().ratio ? recs.front().color : recs.back().color));
        for (size_t i = 0; i + 1 < recs.size(); ++i) {
            const int r0 = recs[i].ratio, r1 = recs[i + 1].ratio;
            if (r0 <= t && t <= r1 && r0 < r1) {
                const double f = double(t - r0) / (r1 - r0);
                const QColor a = ToQColor(cx.Apply(recs[i].color)), b = ToQColor(cx.Apply(recs[i + 1].color));
                if (linearRgb) {
                    c = MixLinear(a, b, f);
                } else {
                    c.setRgbF(a.redF() + (b.redF() - a.redF()) * f, a.greenF() + (b.greenF() - a.greenF()) * f,
                              a.blueF() + (b.blueF() - a.blueF()) * f, a.alphaF() + (b.alphaF() - a.alphaF()) * f);
                }
                break;
            }
            if (t < r0)
                break;
        }
        ramp[t] = qPremultiply(c.rgba());
    }
    return ramp;
}

} // namespace

std::array<uint32_t, 256> GradientRamp(const Gradient& gr, const ColorTransform& cx)
{
    if (gr.records.empty())
        return {};
    // The same gradient is filled by every sample pass and band of a picture, frame after frame,
    // and a ramp in linear light costs hundreds of powers: the last few are kept on each thread.
    struct Kept {
        std::vector<GradientRecord> records;
        Gradient::Interpolation interpolation{};
        ColorTransform cx;
        std::array<uint32_t, 256> ramp{};
    };
    thread_local std::array<Kept, 16> kept;
    thread_local size_t next = 0;
    for (const Kept& k : kept)
        if (k.interpolation == gr.interpolation && k.cx == cx && k.records == gr.records)
            return k.ramp;
    Kept& k = kept[next];
    next = (next + 1) % kept.size();
    k = {gr.records, gr.interpolation, cx, MakeRamp(gr, cx)};
    return k.ramp;
}

} // namespace swf
