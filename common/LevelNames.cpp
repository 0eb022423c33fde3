#include "common/LevelNames.h"

namespace LevelNames {
namespace {

constexpr const char* kNames[kCount] = {
    "めちゃかんたん", // very easy
    "かんたん",       // easy
    "ふつう",         // normal
    "むずい",         // hard
    "超人",           // superhuman
};

} // namespace

QString name(int level) {
    if (level < 1 || level > kCount)
        return {};
    return QString::fromUtf8(kNames[level - 1]);
}

} // namespace LevelNames
