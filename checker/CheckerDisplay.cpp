/*
 * Decides, before Qt starts, whether the checker's window can reach an X server. It returns an
 * empty string when it can, or a one-line message naming the cause.
 */
#include "checker/CheckerDisplay.h"

#include <xcb/xcb.h>

#include <QByteArray>

namespace CheckerDisplay {

std::string problem() {
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        platform = "xcb";
        // With no platform set, xcb is assumed; in a Wayland session it is also written into
        // QT_QPA_PLATFORM, so Qt runs on XWayland rather than Wayland.
        if (qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty())
            qputenv("QT_QPA_PLATFORM", platform);
    }
    // A platform chosen explicitly other than xcb is not probed.
    if (!platform.startsWith("xcb"))
        return {};

    // A trial connection to the display that DISPLAY names; it is closed at once, whether it
    // failed or not.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable)
        return {};

    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return "sinkwin-check: no X server (DISPLAY is not set); the checker's window needs X11, "
               "or XWayland in a Wayland session (the command line needs neither: see --help)\n";
    return "sinkwin-check: cannot connect to the X server at DISPLAY=" + display.toStdString() +
           "; the checker's window needs X11, or XWayland in a Wayland session (the command "
           "line needs neither: see --help)\n";
}

} // namespace CheckerDisplay
