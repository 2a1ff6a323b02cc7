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
    Timeline overState, downState;              // the same for the over and down states
    struct CondAction {
        uint16_t conditions = 0; // OverDownToIdle 0x100 .. IdleToOverDown 0x80 (the tag's bit order)
        int keyCode = 0;         // CondKeyPress, 0 for none
        std::shared_ptr<const ActionBlock> actions;
    };
    std::vector<CondAction> actions;            // DefineButton: one, on OverDownToOverUp
};

// Transition bits of a condition action.
enum ButtonCondition : uint16_t {
    CondIdleToOverUp = 0x01, CondOverUpToIdle = 0x02, CondOverUpToOverDown = 0x04, CondOverDownToOverUp = 0x08,
    CondOverDownToOutDown = 0x10, CondOutDownToOverDown = 0x20, CondOutDownToIdle = 0x40,
    CondIdleToOverDown = 0x80, CondOverDownToIdle = 0x100,
};

// After the character id; code 7 or 34; `swfVersion` reads the actions.
std::shared_ptr<ButtonCharacter> ReadButton(int code, uint16_t id, Reader& r, int swfVersion = 8);
// (Re)builds the state timelines from the records and the colour transform.
void BuildUpState(ButtonCharacter& button);

} // namespace swf
