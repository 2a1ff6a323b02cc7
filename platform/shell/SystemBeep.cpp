/*
 * Plays the system beep through a replaceable beeper in a function-local static, falling back to
 * QApplication::beep when it is empty.
 */
#include "platform/shell/SystemBeep.h"

#include <QApplication>

namespace {

TBeeper& Beeper()
{
    static TBeeper beeper;
    return beeper;
}

}  // namespace

void SystemBeep()
{
    if (const TBeeper& beeper = Beeper())
        beeper();
    else
        QApplication::beep();
}

TBeeper SetBeeper(TBeeper beeper)
{
    TBeeper old = std::move(Beeper());
    Beeper() = std::move(beeper);
    return old;
}
