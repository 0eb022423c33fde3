#pragma once

// The numbers that decide what a game can score. The game plays by them and the checker judges
// results by them, so both read them from here.
namespace GameRules {

// The levels a game can be started at. Every program takes the range from here: the game's
// level menu, the level names, the checker's level buttons, and whoever reads a level back.
inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 5;
inline constexpr int kLevelCount = kMaxLevel - kMinLevel + 1;

// A game starts at its level and rises by one difficulty every 30 s, at most this many times.
inline constexpr int kDifficultySteps = 4;

// The highest difficulty a game started at `level` reaches.
constexpr int MaxDifficulty(int level) {
    return level + kDifficultySteps;
}

// Every dialog sinks at least this many pixels per 50 ms.
inline constexpr int kMinSpeed = 2;

// The fastest a dialog launched at `difficulty` can sink: its speed is drawn uniformly from
// kMinSpeed to this, and is kMinSpeed with no draw at all where the two are equal (difficulty
// 1 and 2, and anything outside 1 to 9).
constexpr int MaxSpeed(int difficulty) {
    if (difficulty < 3 || difficulty > 9)
        return kMinSpeed;
    return 1 + (difficulty + 1) / 2;
}

// Points come in steps of this size.
inline constexpr int kPointUnit = 100;

// What erasing a dialog launched at `difficulty` with `speed` earns.
constexpr int Points(int difficulty, int speed) {
    return difficulty * speed * kPointUnit;
}

} // namespace GameRules
