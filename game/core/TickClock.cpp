#include "game/core/TickClock.h"

#include <QElapsedTimer>

namespace TickClock {
namespace {

std::uint32_t systemNow() {
    // Milliseconds of the monotonic clock, cut to 32 bits.
    QElapsedTimer timer;
    timer.start();
    return static_cast<std::uint32_t>(timer.msecsSinceReference());
}

Source& source() {
    static Source current;
    return current;
}

} // namespace

std::uint32_t now() { return source() ? source()() : systemNow(); }

void setSource(Source replacement) { source() = std::move(replacement); }

} // namespace TickClock
