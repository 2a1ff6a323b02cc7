// Stroked outlines of shapes' lines kept between draws. Stroking costs far more than filling the
// outline it gives, and a line is drawn once for every sample and band of a picture, then again
// in the next frame, often only moved. An outline is kept for the line and the linear part of its
// transform: moved elsewhere, the same outline is placed by the new translation.
#pragma once
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <functional>
#include <memory>

namespace swf {

class StrokeCache {
public:
    struct Outline {
        QPainterPath path;
        QRectF bounds; // of the path's points, curves' control points included
    };
    // What an outline depends on besides the line: the linear part of the transform that places
    // it, its width and how it was stroked.
    struct Key {
        const void* line = nullptr;
        double m11 = 0, m12 = 0, m21 = 0, m22 = 0, width = 0;
        int mode = 0;
        bool operator==(const Key&) const = default;
    };
    using Build = std::function<QPainterPath()>;

    // Outlines are let go, the least recently used first, past either bound.
    explicit StrokeCache(size_t maxBytes = 32u << 20, size_t maxEntries = 8192);
    ~StrokeCache();
    StrokeCache(const StrokeCache&) = delete;
    StrokeCache& operator=(const StrokeCache&) = delete;

    // The outline kept for key, else made by build (once, when two threads ask at once). owner is
    // what key.line lies in: an outline kept for an owner since destroyed is never handed out, so a
    // new line at the same address cannot get it.
    std::shared_ptr<const Outline> Get(const Key& key, const std::shared_ptr<const void>& owner, const Build& build);

    size_t Entries() const;
    size_t Bytes() const;

    // The one the renderer uses.
    static StrokeCache& Shared();
    // Off: every line is stroked on every draw, as when nothing is kept (for comparing pictures
    // and timings with and without it).
    static void SetEnabled(bool on);
    static bool Enabled();

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

} // namespace swf
