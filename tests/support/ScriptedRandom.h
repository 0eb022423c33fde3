#pragma once

#include "game/core/RandomRange.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

// Replaces the game's random source while it lives: hands out the draws it is given, then what
// `afterwards` gives (0 without it), and records every seeding. Restores the C library's
// generator, unseeded, when it goes.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::deque<int> draws = {}, std::function<int()> afterwards = {})
        : m_draws(std::move(draws)), m_afterwards(std::move(afterwards)) {
        Random::forgetSeeding();
        Random::setSource([this](unsigned seed) { seeds.push_back(seed); },
                          [this] {
                              ++drawn;
                              if (m_draws.empty())
                                  return m_afterwards ? m_afterwards() : 0;
                              const int d = m_draws.front();
                              m_draws.pop_front();
                              return d;
                          });
    }
    ~ScriptedRandom() {
        Random::setSource({}, {});
        Random::forgetSeeding();
    }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    void push(int draw) { m_draws.push_back(draw); }
    // Replaces the draws still waiting, and what comes after them.
    void script(std::deque<int> draws, std::function<int()> afterwards = {}) {
        m_draws = std::move(draws);
        m_afterwards = std::move(afterwards);
    }

    std::vector<unsigned> seeds;
    int drawn = 0;

private:
    std::deque<int> m_draws;
    std::function<int()> m_afterwards;
};
