// Key, Mouse and Selection: what the player tells the script machine about the keyboard and the
// pointer, and the listener lists it broadcasts input events to.
#pragma once
#include "engine/script/Vm.h"

#include <set>

namespace swf::script {

struct InputState {
    std::set<int> down;        // key codes held now
    int lastCode = 0, lastAscii = 0;
    bool mouseHidden = false;
    Object* key = nullptr;     // the Key and Mouse objects (globals, so never collected)
    Object* mouse = nullptr;
};

InputState& Input(Vm& vm);
// The listeners added to Key or Mouse, in the order they were added.
std::vector<Object*> Listeners(Vm& vm, Object* broadcaster);

} // namespace swf::script
