/*
 * Forwards every event the application dispatches to OnMessage; with no OnMessage set, each event
 * passes on unchanged.
 */
#include "browser/ApplicationEvents.h"

#include <QCoreApplication>

TApplicationEvents::TApplicationEvents(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("ApplicationEvents1"));
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject* receiver, QEvent* event)
{
    return OnMessage && OnMessage(receiver, event);
}
