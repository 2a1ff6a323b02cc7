// What lies under a point, for the mouse and the keyboard focus (Input.cpp). Points are in twips in
// the space of what is tested.
#pragma once
#include "engine/display/DisplayList.h"
#include "engine/display/Placement.h"
#include "engine/swf/ButtonRecords.h"

namespace swf::hit {

// A point taken into the space under `m`; false when the matrix squashes everything flat.
bool Inverse(const Matrix& m, double x, double y, double& lx, double& ly);
// A point in a parent's twips taken into the space of a child placed by m where drawing puts it:
// its translation on whole twips of the stage. parent is the parent's linear part to the stage;
// child becomes the child's. False when m squashes everything flat.
bool IntoChild(const Matrix& m, const Linear& parent, double x, double y, double& lx, double& ly, Linear& child);
bool InCharacter(const Character& c, double x, double y, const Dictionary& dictionary, int nesting);
bool InButtonHitArea(const ButtonCharacter& b, double x, double y, const Dictionary& dictionary, int nesting);
// Whether anything a timeline shows covers a point in its twips; toStage is its linear part to the stage.
bool InList(const SpriteInstance& s, double x, double y, const Linear& toStage, const Dictionary& dictionary,
            int nesting);
bool HasOwnOrInherited(script::Vm& vm, script::Object* o, const char* name);
bool IsFalse(script::Vm& vm, script::Object* o, const char* name);
// A button, or a clip with button handlers or button clip events.
bool ActsAsButton(script::Vm& vm, const DisplayObject& obj);
void AllSprites(SpriteInstance& s, std::vector<std::shared_ptr<SpriteInstance>>& out, int nesting);
// The button character a sprite instance plays, null when it is no button.
const ButtonCharacter* ButtonOf(const std::shared_ptr<SpriteInstance>& sprite);

} // namespace swf::hit
