/*
 * Maps level numbers to their Japanese names through a table that starts at kMinLevel.
 */
#include "common/LevelNames.h"

#include "common/GameRules.h"

#include <array>

namespace LevelNames {
namespace {

constexpr std::array kNames = {
    "めちゃかんたん", // very easy
    "かんたん",       // easy
    "ふつう",         // normal
    "むずい",         // hard
    "超人",           // superhuman
};
// Ties the table's size to the level range, so the two cannot drift apart.
static_assert(kNames.size() == GameRules::kLevelCount, "every level has a name");

} // namespace

QString name(int level) {
    if (level < GameRules::kMinLevel || level > GameRules::kMaxLevel)
        return {};
    // For example, level 3 gives index 2, which is ふつう.
    return QString::fromUtf8(kNames[static_cast<std::size_t>(level - GameRules::kMinLevel)]);
}

} // namespace LevelNames
