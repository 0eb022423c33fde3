/*
 * Registers the notification's event type with Qt once, on first call.
 */
#include "game/core/SinkwinMessage.h"

QEvent::Type SinkwinMessage::type() {
    static const QEvent::Type registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}
