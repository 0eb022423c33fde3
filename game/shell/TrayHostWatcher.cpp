#include "game/shell/TrayHostWatcher.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Adds `mask` to the events this client (Qt's connection) receives for `window`, keeping
// what Qt itself listens for there. False when the window does not exist (any more).
bool addEventMask(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask) {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return false;
    const std::uint32_t events = attributes->your_event_mask | mask;
    std::free(attributes);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection);
    return true;
}

} // namespace

TrayHostWatcher::TrayHostWatcher(QObject* parent) : QObject(parent) {
    xcb_connection_t* connection = qtConnection();
    if (!connection)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;

    // A tray announces itself with a MANAGER client message to the root window, delivered to
    // clients that listen for structure changes of the root. Add that to what Qt listens for.
    if (!addEventMask(connection, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY))
        return;

    m_trayAtom = internAtom(connection, "_NET_SYSTEM_TRAY_S0");
    m_managerAtom = internAtom(connection, "MANAGER");
    if (m_managerAtom == XCB_ATOM_NONE)
        return;
    qGuiApp->installNativeEventFilter(this);

    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, m_trayAtom), nullptr);
    if (owner)
        follow(owner->owner);
    std::free(owner);
}

TrayHostWatcher::~TrayHostWatcher() {
    if (qGuiApp && isWatching())
        qGuiApp->removeNativeEventFilter(this);
}

void TrayHostWatcher::follow(std::uint32_t window) {
    // A tray that ends (or is killed) has its selection window destroyed by the X server.
    xcb_connection_t* connection = qtConnection();
    m_trayOwner = window != XCB_WINDOW_NONE && connection &&
                          addEventMask(connection, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY)
                      ? window
                      : 0;
}

bool TrayHostWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type == m_managerAtom && client->format == 32 &&
            client->data.data32[1] == m_trayAtom) {
            follow(client->data.data32[2]);
            emit trayHostAppeared();
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (m_trayOwner != 0 && destroyed->window == m_trayOwner) {
            m_trayOwner = 0;
            emit trayHostGone();
        }
        break;
    }
    default:
        break;
    }
    return false;
}
