#pragma once
// The system's default beep, for commands that refuse without a message. Replaceable
// so that tests can hear it.

#include <functional>

void SystemBeep();

// Returns the previous beeper; an empty function restores QApplication::beep.
using TBeeper = std::function<void()>;
TBeeper SetBeeper(TBeeper beeper);
