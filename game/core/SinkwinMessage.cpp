#include "SinkwinMessage.h"

#include <QCoreApplication>

QEvent::Type SinkwinMessage::type() {
    static const QEvent::Type registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}

void SinkwinMessage::post(QObject* receiver, const void* dialog, int points) {
    if (receiver)
        QCoreApplication::postEvent(receiver, new SinkwinMessage(dialog, points));
}
