// Cut edges kept for the sample passes and bands of a picture, and from one picture to the next.
#pragma once
#include "engine/render/Rasterizer.h"

#include <QTransform>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace swf {

class Player;
struct ShapeGeometry;

// The four samples of a picture differ only by a shift of a few 1/16 pixel, so the areas of a
// shape are cut into edges once, at the pixel centres, and each pass moves them. Every pass draws
// the same areas in the same order, so the n-th of one pass is looked up as the n-th of the
// first: a shape made of thousands of small areas pays for neither a search nor a second cut.
// Shared by passes running on two threads. A player keeps its cache from one picture to the
// next, so a frame drawn again at the same place and size (a still movie, the same frame
// repainted) cuts nothing; an area drawn differently is cut again in its slot.
class FlattenCache {
public:
    // One picture at a time uses a cache; false when another is using this one.
    bool Begin()
    {
        if (FInUse.exchange(true))
            return false;
        std::lock_guard lock(FMutex);
        ++FGeneration;
        FUsed = 0;
        return true;
    }
    // The slots the picture did not reach belong to nothing now.
    void End()
    {
        {
            std::lock_guard lock(FMutex);
            if (FEntries.size() > FUsed)
                FEntries.resize(FUsed);
        }
        FInUse = false;
    }

    using Edges = std::vector<EdgeList::Edge>;
    // Adds the edges of one half (0 or 1) of what is drawn, placed by the transform.
    using Build = std::function<void(EdgeList&, const QTransform&, int half)>;
    // An area's edges in two halves, each sorted by top, cut by two threads at once when the
    // passes run on two: each starts with the half the other takes last. The cache holds them
    // until the picture is done: an entry the picture used is not replaced while it is drawn.
    struct Halves {
        const Edges* half[2] = {nullptr, nullptr};
        int64_t bottom[2] = {INT64_MIN, INT64_MIN};
        int64_t tallest[2] = {0, 0};
        int64_t top[2] = {INT64_MAX, INT64_MAX};
        SortedEdgeParts Parts() const
        {
            return {{half[0], half[1]}, std::max(bottom[0], bottom[1]), std::max(tallest[0], tallest[1])};
        }
    };

    // The edges the pass's n-th area (what, drawn with count styles) gets from build under placed
    // (the transform without the sample shift); empty when another pass drew something else n-th.
    Halves Get(size_t n, const std::shared_ptr<const ShapeGeometry>& geometry, const void* what, size_t count,
               const QTransform& placed, const Build& build, int firstHalf);

private:
    using Key = std::array<double, 6>;
    struct Entry {
        std::once_flag once[2];
        uint64_t generation = 0;
        const void* what = nullptr;
        size_t count = 0;
        std::shared_ptr<const ShapeGeometry> geometry;
        Key key{};
        std::shared_ptr<const Edges> half[2];
        int64_t bottom[2] = {INT64_MIN, INT64_MIN};
        int64_t tallest[2] = {0, 0};
        int64_t top[2] = {INT64_MAX, INT64_MAX};
    };
    std::mutex FMutex;
    std::vector<std::shared_ptr<Entry>> FEntries;
    std::atomic<bool> FInUse{false};
    uint64_t FGeneration = 0; // pictures drawn with this cache
    size_t FUsed = 0;         // slots the picture being drawn has reached
};

// The player's cache when no other picture is using it, else one for this picture alone.
class CacheUse {
public:
    explicit CacheUse(const Player& player);
    ~CacheUse() { FCache->End(); }
    CacheUse(const CacheUse&) = delete;
    CacheUse& operator=(const CacheUse&) = delete;
    FlattenCache* get() const { return FCache.get(); }

private:
    std::shared_ptr<FlattenCache> FCache;
};

} // namespace swf
