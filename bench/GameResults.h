#pragma once

#include <cstddef>
#include <random>
#include <vector>

// Results as games produce them: level 1 to 5, points in steps of 100; the same seed gives the
// same results.
struct GameResult {
    int level, score, erased;
};

inline std::vector<GameResult> makeGameResults(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<GameResult> results(count);
    for (GameResult& r : results) {
        r.erased = static_cast<int>(random() % 1000);
        r.level = static_cast<int>(random() % 5) + 1;
        r.score = r.erased * 100 * static_cast<int>(random() % 54 + 2);
    }
    return results;
}
