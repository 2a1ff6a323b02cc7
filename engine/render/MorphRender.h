// A morph shape at an instance's ratio, as a shape the renderer draws like any other.
#pragma once
#include "engine/swf/MorphRecords.h"

#include <memory>

namespace swf {

// Built on first use per ratio and kept with the morph (a bounded number of ratios); any thread.
std::shared_ptr<const ShapeCharacter> MorphFrame(const MorphShapeCharacter& morph, uint16_t ratio);

} // namespace swf
