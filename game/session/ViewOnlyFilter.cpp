/*
 * Blocks the player's input to held windows by filtering every event of the application. hold
 * records a top-level window's address, and the filter swallows each input event whose receiver is
 * a widget inside a held window.
 */
#include "game/session/ViewOnlyFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// The event types that count as the player's input; everything else, painting and moves included,
// passes.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

ViewOnlyFilter::ViewOnlyFilter() {
    // Deleting a filter removes it.
    QCoreApplication::instance()->installEventFilter(this);
}

void ViewOnlyFilter::hold(QWidget* window) {
    if (!window || m_windows.contains(window))
        return;
    m_windows.insert(window);
    // Only the address is kept, and forgotten when the window goes, before another object can
    // take it.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) { m_windows.remove(gone); });
}

bool ViewOnlyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type()) && watched->isWidgetType() &&
        m_windows.contains(static_cast<QWidget*>(watched)->window()))
        return true;
    return QObject::eventFilter(watched, event);
}
