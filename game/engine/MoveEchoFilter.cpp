/*
 * Keeps a table of watched windows and swallows each X ConfigureNotify for them that only repeats
 * the geometry Qt already holds, counting every drop. The first watch call on the xcb platform
 * creates the filter and installs it for the rest of the process. forget takes windows out of the
 * table, and droppedCount reads the tally. Without the xcb headers, every entry point does nothing
 * and the count stays 0.
 */
#include "MoveEchoFilter.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define SINKWIN_HAVE_XCB 1
#endif

namespace MoveEchoFilter {
namespace {

#ifdef SINKWIN_HAVE_XCB

class Filter : public QAbstractNativeEventFilter {
public:
    // Maps the 32-bit X window id to its widget. An event is matched to a window only through this
    // table.
    QHash<quint32, QWidget*> windows;
    long dropped = 0;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The high bit marks events sent by other clients: those always go through.
        if (event->response_type != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        // Only the window's own notification is examined. A notification sent to a parent about
        // its child has a different event field and passes through.
        if (configure->event != configure->window)
            return false;
        const QWidget* window = windows.value(configure->window, nullptr);
        if (!window)
            return false;
        const qreal ratio = window->devicePixelRatioF();
        const QRect known = window->geometry();
        const QRect reported(configure->x, configure->y, configure->width, configure->height);
        // Qt geometry is in device-independent pixels and the event is in device pixels, so the
        // two are compared only at ratio 1. Any difference in position or size sends the event on
        // to Qt.
        if (ratio != 1.0 || reported != known)
            return false;
        ++dropped;
        // Returning true keeps the event from Qt.
        return true;
    }
};

Filter* g_filter = nullptr; // installed with the first watched window, kept for the process

Filter* installedFilter() {
    // Returns nullptr without creating anything while there is no application or the platform
    // isn't xcb, and tries again on the next call.
    if (!g_filter && QCoreApplication::instance() &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        g_filter = new Filter;
        QCoreApplication::instance()->installNativeEventFilter(g_filter);
    }
    return g_filter;
}

#endif

} // namespace

void watch(QWidget* window) {
#ifdef SINKWIN_HAVE_XCB
    // A window with no native id yet (internalWinId 0) is silently skipped, so it must already be
    // shown.
    if (Filter* f = installedFilter(); f && window->internalWinId())
        f->windows.insert(static_cast<quint32>(window->internalWinId()), window);
#else
    (void)window;
#endif
}

void forget(QWidget* window) {
#ifdef SINKWIN_HAVE_XCB
    // Removes every entry whose value is this widget, so a changed window id doesn't matter. Does
    // nothing if no filter was ever created.
    if (g_filter)
        g_filter->windows.removeIf([window](auto it) { return it.value() == window; });
#else
    (void)window;
#endif
}

long droppedCount() {
#ifdef SINKWIN_HAVE_XCB
    if (g_filter)
        return g_filter->dropped;
#endif
    return 0;
}

} // namespace MoveEchoFilter
