#pragma once

#include <cstdint>
#include <functional>

// The game's random numbers: the classic C library generator. Its state is 32 bits; each draw
// steps it as state = state × 214013 + 2531011 (mod 2^32) and yields bits 16 to 30 of the new
// state, a number from 0 to 32767. It is seeded with the current time (seconds since 1970) on
// the first draw of the process; a replay stores the state a game started from.
class GameRandom {
public:
    static constexpr int kMax = 32767;

    bool isSeeded() const { return m_seeded; }
    std::uint32_t state() const { return m_state; }
    // Sets the state (seeded from now on): a replay starts from the state its game started from.
    void setState(std::uint32_t state);
    // Seeds with the current time unless seeded already, as the first draw of a process does.
    void seedIfNeeded();

    // The next number, 0 to kMax.
    int draw();
    // An integer between a and b, both included, in either order. a == b draws nothing.
    int RandomRange(int a, int b);

    // Replaces the draws (tests): `source` gives each number instead of the generator, and is
    // told nothing of seeding; `seeded` hears every seed. Empty functions restore the generator.
    void setTestSource(std::function<int()> source, std::function<void(std::uint32_t)> seeded = {});
    // Forgets the seeding, as at program start (tests).
    void forgetSeeding() { m_seeded = false; }

private:
    std::uint32_t m_state = 1;
    bool m_seeded = false;
    std::function<int()> m_testSource;
    std::function<void(std::uint32_t)> m_testSeeded;
};
