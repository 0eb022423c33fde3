/*
 * Installed on the whole application, so it sees every object's events, and picks out only
 * right-button events that land on Qt's XEmbed tray icon window.
 */
#include "game/shell/TrayMenuOnRelease.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Qt's window for the icon on an XEmbed notification area.
bool isTrayIconWindow(QObject* object) {
    // Matched by class name through the meta-object, and only among widgets.
    return object->isWidgetType() && object->inherits("QSystemTrayIconSys");
}

} // namespace

TrayMenuOnRelease::TrayMenuOnRelease(QMenu* menu, QObject* parent) : QObject(parent), m_menu(menu) {
    QCoreApplication::instance()->installEventFilter(this);
}

TrayMenuOnRelease::~TrayMenuOnRelease() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TrayMenuOnRelease::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton || !isTrayIconWindow(watched))
        return false;
    // Every right-button event on the icon window is swallowed, so Qt never sees the press that
    // would open its menu; only a release inside the window pops the menu up.
    if (type == QEvent::MouseButtonRelease && m_menu &&
        static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
        m_menu->popup(mouse->globalPosition().toPoint());
    return true;
}
