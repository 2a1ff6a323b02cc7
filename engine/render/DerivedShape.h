// Characters drawn as shapes made from them: morphs at a ratio, static text, text fields.
#pragma once
#include "engine/display/Player.h"

#include <memory>

namespace swf {

// Null for characters that are not drawn this way (shapes themselves, sprites, bitmaps, ...).
std::shared_ptr<const ShapeCharacter> DerivedShape(const Character& c, const Player& player, uint16_t ratio);
// Twips per unit of the shape DerivedShape makes for c.
double DerivedShapeUnit(const Character& c);

} // namespace swf
