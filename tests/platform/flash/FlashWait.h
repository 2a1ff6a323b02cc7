// The player control's tests wait on it: the event loop turned until something holds, and a movie
// loaded up to its ready state.
#pragma once
#include "platform/flash/ShockwaveFlash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace flashtest {

inline bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Sets the control's movie and waits for ready state 4; a failure carries the control's error.
inline testing::AssertionResult LoadMovie(TShockwaveFlash& c, const QString& path)
{
    bool ready = false;
    // disconnected again below: the flag lives on this stack frame only
    const QMetaObject::Connection watch =
        QObject::connect(&c, &TShockwaveFlash::OnReadyStateChange, &c, [&ready](int s) { ready = ready || s == 4; });
    c.setMovie(path);
    const bool loaded = WaitFor([&] { return ready; });
    QObject::disconnect(watch);
    if (loaded)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << c.ErrorText().toStdString();
}

} // namespace flashtest
