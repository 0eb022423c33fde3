#pragma once

#include <QString>

// The five levels a game can be started at, by name: the game's level menu, its game-over
// report and the checker's level buttons all show these.
namespace LevelNames {

inline constexpr int kCount = 5;

// The name of level 1 to 5; empty for any other number.
QString name(int level);

} // namespace LevelNames
