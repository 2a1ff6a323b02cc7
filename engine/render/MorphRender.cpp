#include "engine/render/MorphRender.h"

#include <map>

namespace swf {

namespace {
// A tween shows each ratio for one frame; keep enough for a long tween played back and forth.
constexpr size_t MaxCachedRatios = 256;

struct MorphCache {
    std::map<uint16_t, std::shared_ptr<const ShapeCharacter>> frames;
};
} // namespace

std::shared_ptr<const ShapeCharacter> MorphFrame(const MorphShapeCharacter& morph, uint16_t ratio)
{
    std::lock_guard lock(morph.cache.mutex);
    if (!morph.cache.value)
        morph.cache.value = std::make_shared<MorphCache>();
    auto& cache = *std::static_pointer_cast<MorphCache>(morph.cache.value);
    auto it = cache.frames.find(ratio);
    if (it != cache.frames.end())
        return it->second;
    const double t = ratio / 65535.0;
    auto shape = std::make_shared<ShapeCharacter>(morph.id, morph.tagCode);
    shape->shapeVersion = 3; // colours with alpha
    shape->bounds = MorphBoundsAt(morph, t);
    shape->edgeBounds = shape->bounds;
    shape->usesNonScalingStrokes = morph.usesNonScalingStrokes;
    shape->usesScalingStrokes = morph.usesScalingStrokes;
    shape->shape = MorphShapeAt(morph, t);
    if (cache.frames.size() >= MaxCachedRatios)
        cache.frames.clear();
    cache.frames.emplace(ratio, shape);
    return shape;
}

} // namespace swf
