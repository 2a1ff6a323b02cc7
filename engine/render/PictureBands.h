// A picture drawn as four sample passes (one at low quality) averaged, in bands of rows shared by
// two threads when it is large.
#pragma once
#include "engine/render/EdgeCache.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace swf {

class Player;

// Four samples per pixel in the rotated-grid pattern common graphics hardware uses, so edges get
// the coverage steps the reference player's output shows rather than exact area coverage.
constexpr QPointF SampleOffsets[4] = {{-2 / 16.0, -6 / 16.0}, {6 / 16.0, -2 / 16.0}, {-6 / 16.0, 2 / 16.0},
                                      {2 / 16.0, 6 / 16.0}};

// The layers of one multisampled picture. A layer is drawn once with all four samples, averaged,
// then filtered once; every sample pass blends that same picture, rather than each filtering its
// own. The n-th layer a pass reaches is the n-th of every pass, as with FlattenCache.
class LayerCache {
public:
    struct Entry {
        std::once_flag once;
        std::atomic<bool> claimed{false}; // taken by one of the threads drawing the layers ahead
        const void* object = nullptr;     // the display object drawn
        QRect region;
        QImage image; // null: nothing to blend
        bool direct = false; // over the budget: each pass draws the layer itself
        int draws = 0;
        int budget = 0; // the draws it was allowed: a pass with fewer may have to stop within it
        std::atomic<int> uses{0};
    };
    // Layers kept for the passes still to come stay within this many pixels; past it a layer is
    // drawn by each pass, and a layer all four passes have blended is let go.
    static constexpr int64_t MaxKeptPixels = 24'000'000;
    bool Keep(const QRect& region)
    {
        const int64_t n = int64_t(region.width()) * region.height();
        if (FKept.fetch_add(n) + n > MaxKeptPixels) {
            FKept.fetch_sub(n);
            return false;
        }
        return true;
    }
    // A picture drawn in bands blends each layer once per band and sample.
    explicit LayerCache(int usesPerLayer = 4) : FUsesPerLayer(usesPerLayer) {}
    void Used(Entry& e)
    {
        if (++e.uses == FUsesPerLayer && !e.image.isNull()) {
            FKept.fetch_sub(int64_t(e.image.width()) * e.image.height());
            e.image = QImage();
        }
    }
    std::shared_ptr<Entry> Get(size_t n)
    {
        std::lock_guard lock(FMutex);
        if (FEntries.size() <= n)
            FEntries.resize(n + 1);
        if (!FEntries[n])
            FEntries[n] = std::make_shared<Entry>();
        return FEntries[n];
    }

private:
    std::mutex FMutex;
    std::vector<std::shared_ptr<Entry>> FEntries;
    std::atomic<int64_t> FKept{0};
    const int FUsesPerLayer;
};

// Where the finished rows of a picture go: the painter's own image, or a picture of their own.
struct Output {
    uchar* bits;      // the area's first pixel
    qsizetype stride;
    bool over;        // blended over what the rows hold (a painter's device), not stored
    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(bits + stride * y); }
};

// Makes picture size x premultiplied ARGB32 and unshared, keeping its memory when it fits.
void Prepare(QImage& picture, QSize size);

// Each channel of four samples averaged, (a + b + c + d + 2) / 4, into out (which may be a).
void AverageRow(const uint32_t* a, const uint32_t* b, const uint32_t* c, const uint32_t* d, uint32_t* out, int n,
                bool over);

// One sample per pixel of the area, taken at the pixel centre moved by offset, into image (any
// picture of the area's size and format, overwritten). With top, image holds the area's rows
// top .. top + height - 1 only (a band): culling and cached edges are those of the whole area, and
// so are the layers when the bands share them through layers. Walks the display list (Renderer.cpp).
void RenderPass(QImage& image, const Player& player, const QTransform& base, const QRect& area,
                const QColor& background, double stageScale, bool smooth, QPointF offset,
                FlattenCache* flattened = nullptr, int sample = 0, LayerCache* layers = nullptr, int top = -1);

// The layers a picture drawn in bands will blend, drawn ahead into layers by two threads at once,
// each calling this with its own half (0 or 1): each takes the next layer not taken, where in
// the passes a thread waits while the other draws a layer with a helper. Walks the display list
// as RenderPass does, drawing nothing of its own (Renderer.cpp).
void DrawLayersAhead(const Player& player, const QTransform& base, const QRect& area, double stageScale, bool smooth,
                     FlattenCache* flattened, LayerCache& layers, int half);

// One sample pass of what a sprite shows (its drawing and children, not its own placement) into
// image, cleared first: m takes the sprite's twips to the image's pixels, stage the stage's twips
// (for the masks scripts set) (Renderer.cpp).
class SpriteInstance;
struct ColorTransform;
void RenderSpritePass(QImage& image, const Player& player, const SpriteInstance& sprite, const QTransform& m,
                      const QTransform& stage, const ColorTransform& cx, bool smooth, QPointF offset);

// Four samples per pixel (one at low quality) of area, into out. A large picture is drawn band by
// band, so the samples of a band are still in the cache while they are averaged, two threads
// taking the samples one after another, its layers drawn ahead. At low quality the two threads
// take one band after the other, each with its own band picture, writing only its bands' rows.
// The bands share the cut edges and the layers of the picture, as the samples do.
void DrawPicture(const Player& player, const QTransform& base, const QRect& area, const QColor& background,
                 double stageScale, bool smooth, bool multisample, const Output& out);

} // namespace swf
