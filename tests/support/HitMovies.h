// The tags of movies that test what the mouse hits: a character as a button or inside a clip.
#pragma once
#include "tests/support/SwfRecords.h"

#include <cstdint>

namespace swftest {

// A DefineButton (buttonId) whose up and hit state is character `shown`, tracing "button" when
// clicked, placed at depth 1.
Bytes TracingButtonTags(uint16_t buttonId, uint16_t shown);

// A sprite (spriteId) showing character `shown` at depth 1, placed at depth 1 as the clip "c".
Bytes ClipCTags(uint16_t spriteId, uint16_t shown);

// trace(c.hitTest(x, y, shapeFlag)) as a frame script of its own.
Bytes HitTestScript(int x, int y, bool shapeFlag);

} // namespace swftest
