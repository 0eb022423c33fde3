#pragma once

#include "game/core/TickClock.h"

#include <cstdint>

// Replaces the game's tick clock while it lives: time stands still until the test moves it.
// Restores the system clock when it goes.
class FakeClock {
public:
    explicit FakeClock(std::uint32_t start = 0) : m_now(start) {
        TickClock::setSource([this] { return m_now; });
    }
    ~FakeClock() { TickClock::setSource({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::uint32_t now() const { return m_now; }
    void set(std::uint32_t now) { m_now = now; }
    // Wraps past 2^32 - 1 as the real clock does.
    void advance(std::uint32_t ms) { m_now += ms; }

private:
    std::uint32_t m_now;
};
