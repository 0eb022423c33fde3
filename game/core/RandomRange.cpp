/*
 * Keeps one generator for the whole process: setSource swaps in seed and draw functions,
 * forgetSeeding clears the seeded flag, and RandomRange seeds once with the time before folding a
 * draw into the range.
 */
#include "game/core/RandomRange.h"

#include <cstdlib>
#include <ctime>

namespace Random {
namespace {

bool g_seeded = false;
Seed g_seed;
Draw g_draw;

} // namespace

void setSource(Seed seed, Draw draw) {
    g_seed = std::move(seed);
    g_draw = std::move(draw);
}

void forgetSeeding() { g_seeded = false; }

} // namespace Random

int RandomRange(int a, int b) {
    using namespace Random;
    if (!g_seeded) {
        const auto now = static_cast<unsigned>(std::time(nullptr));
        g_seed ? g_seed(now) : std::srand(now);
        g_seeded = true;
    }
    if (a == b)
        return a;
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    const int drawn = g_draw ? g_draw() : std::rand();
    // For (5, 2): low is 2 and high is 5, so a draw of 13 gives 2 + 13 % 4 = 3.
    return low + drawn % (high - low + 1);
}
