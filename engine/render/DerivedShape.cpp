/*
 * Produces the drawable shape of a character whose outline comes from other data: a morph at the
 * given ratio, or static or editable text laid out against the player's movie; every other kind
 * gives null. DerivedShapeUnit gives the coordinate scale of that shape.
 */
#include "engine/render/DerivedShape.h"

#include "engine/render/MorphRender.h"
#include "engine/render/TextRender.h"

namespace swf {

std::shared_ptr<const ShapeCharacter> DerivedShape(const Character& c, const Player& player, uint16_t ratio)
{
    switch (c.kind) {
    case Character::Kind::Morph: return MorphFrame(static_cast<const MorphShapeCharacter&>(c), ratio);
    case Character::Kind::Text: return TextShape(static_cast<const TextCharacter&>(c), player.Movie());
    case Character::Kind::EditText: return EditTextShape(static_cast<const EditTextCharacter&>(c), player.Movie());
    default: return nullptr;
    }
}

double DerivedShapeUnit(const Character& c)
{
    // Text shapes are measured in units of 1 / TextShapeUnitsPerTwip; morph and other shapes use
    // 1.
    return c.kind == Character::Kind::Text || c.kind == Character::Kind::EditText ? 1 / TextShapeUnitsPerTwip : 1;
}

} // namespace swf
