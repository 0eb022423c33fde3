/*
 * Caches the primary screen's available area in one function-local Size. set overwrites it and
 * marks it known, so the screen is never read again.
 */
#include "game/core/ScreenSize.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenSize {
namespace {

struct Size {
    int width = 0;
    int height = 0;
    bool known = false;
};

Size& size() {
    static Size s;
    // Without a primary screen the size stays 0 by 0 and unknown, so the next call tries again.
    if (!s.known) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            s = {area.width(), area.height(), true};
        }
    }
    return s;
}

} // namespace

int width() { return size().width; }
int height() { return size().height; }

void set(int w, int h) {
    size() = {w, h, true};
}

} // namespace ScreenSize
