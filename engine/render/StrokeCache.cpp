/*
 * Keeps stroked outlines in a least-recently-used list, with a hash map from key to list position,
 * both guarded by one mutex. Get finds or inserts an entry under the lock, then builds the outline
 * outside it, once per entry through call_once, and only afterwards charges its bytes and trims.
 * An entry whose owner has expired is dropped instead of returned.
 */
#include "engine/render/StrokeCache.h"

#include <atomic>
#include <bit>
#include <list>
#include <mutex>
#include <unordered_map>

namespace swf {

namespace {

// Atomic so SetEnabled and Enabled need no lock.
std::atomic<bool> GEnabled{true};

struct KeyHash {
    size_t operator()(const StrokeCache::Key& k) const
    {
        size_t h = std::hash<const void*>()(k.line);
        // Each double is mixed in by its exact bit pattern, then multiplied to spread the bits, so
        // keys differing in any transform term or width hash apart.
        for (double v : {k.m11, k.m12, k.m21, k.m22, k.width})
            h = (h ^ std::hash<uint64_t>()(std::bit_cast<uint64_t>(v))) * 0x100000001B3ull;
        return h ^ size_t(k.mode);
    }
};

} // namespace

struct StrokeCache::Impl {
    struct Entry {
        Key key;
        std::weak_ptr<const void> owner;
        std::once_flag once;
        std::shared_ptr<const Outline> outline;
        size_t bytes = 0;
        bool listed = true; // still in the cache (a thread may hold one already let go)
    };
    using List = std::list<std::shared_ptr<Entry>>; // most recently used first

    size_t maxBytes, maxEntries;
    mutable std::mutex mutex;
    List order;
    std::unordered_map<Key, List::iterator, KeyHash> index;
    size_t bytes = 0;

    // Unlinks the entry from list and map and subtracts its bytes; callers still holding the
    // shared_ptr keep using it.
    void Drop(List::iterator it)
    {
        Entry& e = **it;
        bytes -= e.bytes;
        e.listed = false;
        index.erase(e.key);
        order.erase(it);
    }
    // Past a bound, the least recently used go; keep stays.
    void Trim(const Entry* keep)
    {
        // The back of the list is the oldest entry. If that is keep, the one before it goes
        // instead; a lone keep stays even past the bounds. Example: with maxEntries 1 and order
        // [new, old], old is dropped and the loop stops at size 1.
        while (!order.empty() && (bytes > maxBytes || order.size() > maxEntries)) {
            auto last = std::prev(order.end());
            if (last->get() == keep) {
                if (order.size() == 1)
                    break;
                --last;
            }
            Drop(last);
        }
    }
};

StrokeCache::StrokeCache(size_t maxBytes, size_t maxEntries) : FImpl(std::make_unique<Impl>())
{
    FImpl->maxBytes = maxBytes;
    FImpl->maxEntries = std::max<size_t>(maxEntries, 1);
}

StrokeCache::~StrokeCache() = default;

std::shared_ptr<const StrokeCache::Outline> StrokeCache::Get(const Key& key, const std::shared_ptr<const void>& owner,
                                                             const Build& build)
{
    Impl& d = *FImpl;
    std::shared_ptr<Impl::Entry> entry;
    {
        std::lock_guard lock(d.mutex);
        // A hit counts only while its owner lives and is the very object passed; otherwise a fresh
        // entry replaces it below.
        if (auto it = d.index.find(key); it != d.index.end()) {
            const std::shared_ptr<Impl::Entry>& found = *it->second;
            const std::shared_ptr<const void> alive = found->owner.lock();
            if (alive && alive == owner) {
                entry = found;
                // Splice moves the node to the front without invalidating the iterator stored in
                // the map.
                d.order.splice(d.order.begin(), d.order, it->second);
            } else {
                d.Drop(it->second); // its owner is gone: the line at this address is another
            }
        }
        if (!entry) {
            entry = std::make_shared<Impl::Entry>();
            entry->key = key;
            entry->owner = owner;
            d.order.push_front(entry);
            d.index.emplace(key, d.order.begin());
            d.Trim(entry.get());
        }
    }
    // Threads holding the same entry wait here while one builds, so the lock is not held during
    // stroking.
    std::call_once(entry->once, [&] {
        auto outline = std::make_shared<Outline>();
        outline->path = build();
        outline->bounds = outline->path.controlPointRect();
        // An estimate: fixed overhead plus the path's elements, so 100 elements cost
        // sizeof(Outline) + 64 + 100 element sizes.
        const size_t bytes = sizeof(Outline) + 64 + size_t(outline->path.elementCount()) * sizeof(QPainterPath::Element);
        entry->outline = std::move(outline);
        std::lock_guard lock(d.mutex);
        // An entry trimmed while it was being built was already uncounted by Drop, so its bytes
        // are not added.
        if (entry->listed) {
            entry->bytes = bytes;
            d.bytes += bytes;
            d.Trim(entry.get());
        }
    });
    return entry->outline;
}

size_t StrokeCache::Entries() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->order.size();
}

size_t StrokeCache::Bytes() const
{
    std::lock_guard lock(FImpl->mutex);
    return FImpl->bytes;
}

StrokeCache& StrokeCache::Shared()
{
    static StrokeCache cache;
    return cache;
}

void StrokeCache::SetEnabled(bool on) { GEnabled = on; }

bool StrokeCache::Enabled() { return GEnabled; }

} // namespace swf
