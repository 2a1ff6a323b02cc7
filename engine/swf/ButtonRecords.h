// Buttons (DefineButton 1 and 2, DefineButtonCxform): their records, and the up state as a
// one-frame timeline the display list plays like a sprite's.
#pragma once
#include "engine/swf/Movie.h"
#include "engine/swf/Reader.h"

namespace swf {

struct ButtonRecord {
    bool hitTest = false, down = false, over = false, up = false;
    uint16_t characterId = 0;
    uint16_t depth = 0;
    Matrix matrix;
    ColorTransform colorTransform;     // DefineButton2 only
    std::vector<Filter> filters;
    uint8_t blendMode = 0;
    bool operator==(const ButtonRecord&) const = default;
};

struct ButtonCharacter : Character {
    ButtonCharacter(uint16_t id, int code) : Character(Kind::Button, id, code) {}
    int buttonVersion = 1;
    bool trackAsMenu = false;
    std::vector<ButtonRecord> records;
    std::optional<ColorTransform> buttonCxform; // DefineButtonCxform, for DefineButton (1)
    Timeline upState;                           // PlaceObject tags of the up-state records
};

// After the character id; code 7 or 34. Button actions are not kept: mouse events are later work.
std::shared_ptr<ButtonCharacter> ReadButton(int code, uint16_t id, Reader& r);
// (Re)builds upState from the records and the colour transform.
void BuildUpState(ButtonCharacter& button);

} // namespace swf
