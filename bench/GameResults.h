#pragma once

#include "common/GameRules.h"

#include <cstddef>
#include <random>
#include <vector>

// Results as games produce them: any level, points in steps of 100; the same seed gives the
// same results.
struct GameResult {
    int level, score, erased;
};

inline std::vector<GameResult> makeGameResults(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<GameResult> results(count);
    for (GameResult& r : results) {
        r.erased = static_cast<int>(random() % 1000);
        r.level = static_cast<int>(random() % GameRules::kLevelCount) + GameRules::kMinLevel;
        r.score = r.erased * 100 * static_cast<int>(random() % 54 + 2);
    }
    return results;
}

// Results that games can end with: every erased dialog earns what one launched at a difficulty
// the game reaches, at a speed that difficulty allows; all but one earn the same.
inline std::vector<GameResult> makePlayedResults(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<GameResult> results(count);
    for (GameResult& r : results) {
        r.level = static_cast<int>(random() % GameRules::kLevelCount) + GameRules::kMinLevel;
        r.erased = static_cast<int>(random() % 1000);
        const auto points = [&] {
            const int difficulty =
                r.level + static_cast<int>(random() % (GameRules::kDifficultySteps + 1));
            const int speeds = GameRules::MaxSpeed(difficulty) - GameRules::kMinSpeed + 1;
            return GameRules::Points(difficulty,
                                     GameRules::kMinSpeed + static_cast<int>(random() % speeds));
        };
        r.score = r.erased == 0 ? 0 : (r.erased - 1) * points() + points();
    }
    return results;
}
