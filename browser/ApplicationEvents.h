// TApplicationEvents: sees every event the application dispatches, before its receiver does.
// OnMessage returns true to mark an event handled, so the receiver never gets it.
#pragma once

#include <QObject>
#include <functional>

class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit TApplicationEvents(QObject* owner);   // installs itself on the application
    std::function<bool(QObject* receiver, QEvent* event)> OnMessage;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;
};
