#pragma once

#include <QEvent>

// The notification a joke dialog posts to its owner when it is done: the dialog (an identity
// only, never dereferenced by the receiver) and its points, or 0 when it fell off the screen.
class SinkwinMessage : public QEvent {
public:
    SinkwinMessage(const void* dialog, int points, QEvent::Type eventType = type())
        : QEvent(eventType), m_dialog(dialog), m_points(points) {}

    // The event type, registered with Qt on first use.
    static QEvent::Type type();

    const void* dialog() const { return m_dialog; }
    int points() const { return m_points; }

private:
    const void* m_dialog;
    int m_points;
};
