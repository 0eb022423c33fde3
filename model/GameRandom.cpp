/*
 * Wraps a linear congruential generator whose every draw first seeds it from the clock if needed;
 * tests can replace the draws through callbacks.
 */
#include "model/GameRandom.h"

#include <ctime>

void GameRandom::setState(std::uint32_t state) {
    m_state = state;
    m_seeded = true;
}

void GameRandom::seedIfNeeded() {
    if (m_seeded)
        return;
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    setState(seed);
    if (m_testSeeded)
        m_testSeeded(seed);
}

int GameRandom::draw() {
    seedIfNeeded();
    // A test source leaves m_state untouched.
    if (m_testSource)
        return m_testSource();
    // From state 1: 214013 + 2531011 = 2745024, and bits 16 to 30 give 41.
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7fffu);
}

int GameRandom::RandomRange(int a, int b) {
    seedIfNeeded();
    // No draw here, so the state does not advance.
    if (a == b)
        return a;
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    // In 64 bits: the widest range, INT_MIN to INT_MAX, does not overflow.
    return static_cast<int>(low + draw() % (std::int64_t{high} - low + 1));
}

void GameRandom::setTestSource(std::function<int()> source,
                               std::function<void(std::uint32_t)> seeded) {
    m_testSource = std::move(source);
    m_testSeeded = std::move(seeded);
}
