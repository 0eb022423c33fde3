#pragma once

#include <QString>

// The levels a game can be started at (GameRules::kMinLevel to kMaxLevel), by name: the game's
// level menu, its game-over report, the checker's level buttons, the results listing and the
// ranking's pages all show these.
namespace LevelNames {

// The name of a level; empty for any number outside the game's levels.
QString name(int level);

} // namespace LevelNames
