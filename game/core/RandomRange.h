#pragma once

#include <functional>

// An integer between a and b, both included, in either order. The C library's generator is
// seeded with the current time on the first call of the process, whatever its arguments.
int RandomRange(int a, int b);

namespace Random {

using Seed = std::function<void(unsigned)>;
using Draw = std::function<int()>; // 0 to 32767, as rand()

// Replaces the generator (tests); empty functions restore srand/rand.
void setSource(Seed seed, Draw draw);
// Makes the next RandomRange call seed again, as at program start (tests).
void forgetSeeding();

} // namespace Random
