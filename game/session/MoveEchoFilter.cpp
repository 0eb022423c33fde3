/*
 * Drops the X server's ConfigureNotify echoes of moves the program made to its own windows. watch
 * adds a window, keyed by its X id, to a filter that is installed on the application once and
 * kept. moved writes each geometry the program sets into a four-slot ring. The filter swallows a
 * notify matching Qt's current geometry or a ring entry, and counts what it drops and passes.
 * forget removes the window by its widget pointer.
 */
#include "game/session/MoveEchoFilter.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <array>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define SINKWIN_HAVE_XCB 1
#endif

namespace MoveEchoFilter {
namespace {

#ifdef SINKWIN_HAVE_XCB

struct Watched {
    const QWidget* window = nullptr;
    std::array<QRect, 4> recent; // the last geometries the program gave the window
    // The ring slot moved() writes next: after moves to A, B, C, D, E the ring holds E, B, C, D.
    std::size_t next = 0;
};

class Filter : public QAbstractNativeEventFilter {
public:
    QHash<quint32, Watched> windows;
    long dropped = 0;
    long passed = 0;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Events sent by other clients have the high bit set: those always go through.
        if (event->response_type != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        // Only the notify sent to the window itself counts; one reported to its parent is left to
        // Qt.
        if (configure->event != configure->window)
            return false;
        const auto it = windows.constFind(configure->window);
        if (it == windows.constEnd())
            return false;
        const QRect reported(configure->x, configure->y, configure->width, configure->height);
        const bool ours =
            reported == it->window->geometry() ||
            std::find(it->recent.begin(), it->recent.end(), reported) != it->recent.end();
        // The event reports the server's pixels and geometry() holds Qt's logical ones, so a match
        // is trusted only at a ratio of 1.
        if (!ours || it->window->devicePixelRatioF() != 1.0) {
            ++passed;
            return false;
        }
        ++dropped;
        return true;
    }
};

Filter* g_filter = nullptr; // installed with the first watched window, kept for the process

Filter* installedFilter() {
    // A filter is made only with an application on the xcb platform; elsewhere none exists and
    // every call does nothing.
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
    // A window that has no native id yet is not watched.
    if (Filter* f = installedFilter(); f && window->internalWinId()) {
        Watched& w = f->windows[static_cast<quint32>(window->internalWinId())];
        w.window = window;
        // All four slots start at the current geometry, so no unset rect can match a report.
        w.recent.fill(window->geometry());
    }
#else
    (void)window;
#endif
}

void forget(QWidget* window) {
#ifdef SINKWIN_HAVE_XCB
    if (g_filter)
        g_filter->windows.removeIf([window](auto it) { return it.value().window == window; });
#else
    (void)window;
#endif
}

void moved(const QWidget* window) {
#ifdef SINKWIN_HAVE_XCB
    if (!g_filter || !window->internalWinId())
        return;
    const auto it = g_filter->windows.find(static_cast<quint32>(window->internalWinId()));
    // The id must still belong to this widget.
    if (it == g_filter->windows.end() || it->window != window)
        return;
    it->recent[it->next] = window->geometry();
    it->next = (it->next + 1) % it->recent.size();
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

long passedCount() {
#ifdef SINKWIN_HAVE_XCB
    if (g_filter)
        return g_filter->passed;
#endif
    return 0;
}

} // namespace MoveEchoFilter
