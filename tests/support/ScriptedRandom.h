#pragma once

#include "model/GameModel.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

// Replaces the draws of a game's generator (the process's own unless told otherwise) while it
// lives: hands out the draws it is given, then what `afterwards` gives (0 without it), and
// records every seeding. Restores the generator, unseeded, when it goes.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::deque<int> draws = {}, std::function<int()> afterwards = {},
                            GameRandom& random = GameCarry::process().random)
        : m_random(random), m_draws(std::move(draws)), m_afterwards(std::move(afterwards)) {
        install();
    }
    ~ScriptedRandom() { release(); }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    // Hands the generator back (a test that needs its real numbers), unseeded ...
    void release() {
        m_random.setTestSource({}, {});
        m_random.forgetSeeding();
    }
    // ... and takes it again.
    void install() {
        m_random.forgetSeeding();
        m_random.setTestSource(
            [this] {
                ++drawn;
                if (m_draws.empty())
                    return m_afterwards ? m_afterwards() : 0;
                const int d = m_draws.front();
                m_draws.pop_front();
                return d;
            },
            [this](std::uint32_t seed) { seeds.push_back(seed); });
    }

    void push(int draw) { m_draws.push_back(draw); }
    // Replaces the draws still waiting, and what comes after them.
    void script(std::deque<int> draws, std::function<int()> afterwards = {}) {
        m_draws = std::move(draws);
        m_afterwards = std::move(afterwards);
    }

    std::vector<std::uint32_t> seeds;
    int drawn = 0;

private:
    GameRandom& m_random;
    std::deque<int> m_draws;
    std::function<int()> m_afterwards;
};
