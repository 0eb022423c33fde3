/*
 * While a ScriptedRandom lives, Random draws come from its queue in order, 0 once the queue is
 * empty, with drawn counting every draw, and each seeding call appends its seed to seeds; push
 * adds draws later.
 */
#pragma once

#include "PostedMessages.h"
#include "RandomRange.h"

#include <QCoreApplication>
#include <QObject>

#include <deque>
#include <utility>
#include <vector>

// A random source that hands out the draws it is given (then 0s), and records seeding.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::deque<int> draws = {}) : m_draws(std::move(draws)) {
        Random::forgetSeeding();
        Random::setSource([this](unsigned seed) { seeds.push_back(seed); },
                          [this] {
                              ++drawn;
                              if (m_draws.empty())
                                  return 0;
                              const int d = m_draws.front();
                              m_draws.pop_front();
                              return d;
                          });
    }
    // Clearing the source before this object goes keeps later draws off lambdas that capture this.
    ~ScriptedRandom() {
        Random::setSource({}, {});
        Random::forgetSeeding();
    }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    void push(int draw) { m_draws.push_back(draw); }

    std::vector<unsigned> seeds;
    int drawn = 0;

private:
    std::deque<int> m_draws;
};
