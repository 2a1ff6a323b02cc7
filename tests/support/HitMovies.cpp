/*
 * Builds the tags of hit-test movies: a button whose click traces, a sprite placed as "c" showing
 * one character, and a DoAction tracing c.hitTest. Callers concatenate the results into a movie's
 * tag list.
 */
#include "tests/support/HitMovies.h"

#include "tests/support/SwfActions.h"
#include "tests/support/SwfDefinitions.h"

namespace swftest {

Bytes TracingButtonTags(uint16_t buttonId, uint16_t shown)
{
    Bytes b = DefineButtonBody(buttonId, 1, {{0x09, shown, 1, {}, {}}});
    b.pop_back(); // its empty action list
    ActionBuilder click;
    click.PushString("button").Op(aTrace);
    // Finish brings the action list back, ending with its own End byte.
    PutBytes(b, click.Finish());
    Place2 place;
    place.depth = 1;
    place.characterId = buttonId;
    place.matrix = IdentityMatrix();
    return Concat({Tag(7, b), Tag(26, PlaceObject2Body(place))});
}

Bytes ClipCTags(uint16_t spriteId, uint16_t shown)
{
    Place2 inner;
    inner.depth = 1;
    inner.characterId = shown;
    inner.matrix = IdentityMatrix();
    const Bytes sprite = Concat({Tag(26, PlaceObject2Body(inner)), Tag(1, {})});
    Place2 place;
    place.depth = 1;
    place.characterId = spriteId;
    place.name = "c";
    return Concat({Tag(39, DefineSpriteBody(spriteId, 1, sprite)), Tag(26, PlaceObject2Body(place))});
}

Bytes HitTestScript(int x, int y, bool shapeFlag)
{
    ActionBuilder a;
    // The values go on the stack last to first, so x ends on top as the first argument. Then come
    // the count 3, the object and the method name that CallMethod takes.
    a.PushBool(shapeFlag).PushInt(y).PushInt(x).PushInt(3).PushString("c").Op(aGetVariable);
    a.PushString("hitTest").Op(aCallMethod).Op(aTrace);
    return Tag(12, a.Finish());
}

} // namespace swftest
