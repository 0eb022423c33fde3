/*
 * Works out which platform Qt will use from argv and the environment, defaulting to xcb and
 * exporting that choice in a Wayland session. For xcb only, it opens and closes a trial X
 * connection and builds the explanatory line when that fails.
 */
#include "platform/DisplayPlatform.h"

#include <xcb/xcb.h>

#include <QByteArray>

#include <cstring>

namespace DisplayPlatform {

namespace {

// The value of Qt's `-name value` option, or nullptr.
const char* option(int argc, const char* const* argv, const char* name) {
    // The scan starts after the program name and stops one short of the end, so a name given last
    // without a value is ignored. The first match wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

bool isWaylandSession() {
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

} // namespace

QString prepare(int argc, const char* const* argv, const Asker& asker) {
    QByteArray platform = option(argc, argv, "-platform");
    if (platform.isEmpty())
        platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        platform = "xcb";
        if (isWaylandSession())
            qputenv("QT_QPA_PLATFORM", platform);
    }
    // Other platforms are not probed and the program goes on.
    if (!platform.startsWith("xcb"))
        return {};

    const char* display = option(argc, argv, "-display");
    // A null display makes xcb use the DISPLAY variable. The returned connection is disconnected
    // even when it reports an error.
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable)
        return {};

    const QByteArray name = display ? QByteArray(display) : qgetenv("DISPLAY");
    const QString where = name.isEmpty()
                              ? QStringLiteral("no X server (DISPLAY is not set)")
                              : QStringLiteral("cannot connect to the X server at DISPLAY=%1")
                                    .arg(QString::fromLocal8Bit(name));
    return QStringLiteral("%1: %2; %3 needs X11, or XWayland in a Wayland session%4\n")
        .arg(QString::fromUtf8(asker.program), where, QString::fromUtf8(asker.what),
             QString::fromUtf8(asker.aside));
}

} // namespace DisplayPlatform
