#pragma once

#include <cstdint>
#include <functional>

// The millisecond clock of the game: 32 bits wide, so it wraps after about 49.7 days, and
// callers work with unsigned differences. Tests replace its source.
namespace TickClock {

using Source = std::function<std::uint32_t()>;

std::uint32_t now();

// Replaces the source; an empty function restores the monotonic system clock.
void setSource(Source source);

} // namespace TickClock
