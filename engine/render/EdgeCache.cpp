/*
 * Serves the cut edges for the n-th area of a picture, and gives each picture a cache to use.
 * CacheUse takes the player's cache, installing one atomically if there is none, and calls Begin;
 * if another picture holds that cache, it uses a private one instead, and its destructor calls
 * End. Get finds slot n under the mutex and replaces the slot when the area, style count or
 * transform differ. It then builds each half once, outside the lock, so two threads can cut
 * different halves at the same time.
 */
#include "engine/render/EdgeCache.h"

#include "engine/display/Player.h"
#include "engine/render/ShapeGeometry.h"

#include <algorithm>

namespace swf {

FlattenCache::Halves FlattenCache::Get(size_t n, const std::shared_ptr<const ShapeGeometry>& geometry,
                                       const void* what, size_t count, const QTransform& placed, const Build& build,
                                       int firstHalf)
{
    // Only the six affine terms form the key; a projective transform's other terms are not in it.
    const Key key{placed.m11(), placed.m12(), placed.m21(), placed.m22(), placed.dx(), placed.dy()};
    Entry* entry = nullptr; // shared, not copied: its count would move between the threads on every area
    {
        std::lock_guard lock(FMutex);
        if (FEntries.size() <= n)
            FEntries.resize(n + 1);
        FUsed = std::max(FUsed, n + 1);
        std::shared_ptr<Entry>& slot = FEntries[n];
        const bool same = slot && slot->what == what && slot->count == count && slot->key == key;
        if (!same) {
            // another pass of this picture drew something else n-th: no sharing for it
            if (slot && slot->generation == FGeneration)
                return {};
            // A fresh Entry brings fresh once flags, so both halves are cut again.
            slot = std::make_shared<Entry>();
            slot->what = what;
            slot->count = count;
            slot->geometry = geometry; // keeps what alive, so it cannot name another area later
            slot->key = key;
        }
        // Marks the slot as reached in this picture, so a later pass that finds something else
        // here returns empty instead of replacing it.
        slot->generation = FGeneration;
        entry = slot.get();
    }
    Halves out;
    for (int i = 0; i < 2; ++i) {
        // With firstHalf 1 this visits half 1, then half 0.
        const int h = (firstHalf + i) & 1;
        // A thread asking for a half already being cut waits until it is done, then reads the
        // stored results.
        std::call_once(entry->once[h], [&] {
            EdgeList list;
            build(list, placed, h);
            Edges& edges = list.MutableEdges();
            SortByTop(edges);
            for (const EdgeList::Edge& e : edges) {
                entry->bottom[h] = std::max(entry->bottom[h], e.y1);
                entry->tallest[h] = std::max(entry->tallest[h], e.y1 - e.y0);
            }
            if (!edges.empty())
                entry->top[h] = edges.front().y0;
            entry->half[h] = std::make_shared<const Edges>(std::move(edges));
        });
        out.half[h] = entry->half[h].get();
        out.bottom[h] = entry->bottom[h];
        out.tallest[h] = entry->tallest[h];
        out.top[h] = entry->top[h];
    }
    return out;
}

CacheUse::CacheUse(const Player& player)
{
    std::shared_ptr<void>& slot = player.RenderCache();
    FCache = std::static_pointer_cast<FlattenCache>(std::atomic_load(&slot));
    if (!FCache) {
        auto made = std::make_shared<FlattenCache>();
        std::shared_ptr<void> expected;
        // On failure, expected receives the cache another thread installed first.
        if (std::atomic_compare_exchange_strong(&slot, &expected, std::shared_ptr<void>(made)))
            FCache = made;
        else
            FCache = std::static_pointer_cast<FlattenCache>(expected);
    }
    // Fails when another picture is drawing with the player's cache.
    if (!FCache->Begin()) {
        FCache = std::make_shared<FlattenCache>();
        FCache->Begin();
    }
}

} // namespace swf
