#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether a result (start level, score, erased count) is one that a game can produce at all.
//
// How it is decided. Count in units of 100 points. Let V be the values a dialog can carry in a
// game started at the level (difficulty × speed, for every difficulty from the level to its
// highest and every speed that difficulty allows), m the smallest and M the largest. The scores
// of n erased dialogs are the sums of n values of V. Let Low be the numbers that are sums of
// steps v - m and High the numbers that are sums of steps M - v (v in V, any number of steps,
// 0 included); each holds every number above its largest gap fLow, fHigh (at most 29 at any
// level). Then u units are a sum of n values exactly when n·m <= u <= n·M, u - n·m is in Low
// and n·M - u is in High: for every n at least 8 (true from n = 4 at every level today), and
// counts up to 8 are looked up in the sums counted value by value. "Only if" holds for any n,
// as n values are n·m plus n steps of Low and n·M minus n steps of High. "If" carries from n
// to n + 1 whenever (n - 1)(M - m) > fLow + fHigh: when n·M - (u - m) > fHigh, u - m passes
// the test for n; otherwise u - M does, lying at least (n - 1)(M - m) - fHigh > fLow above n·m.
// The base case at 8 and that inequality are checked at compile time against the counted sums,
// so a change of the rules that broke the form would stop the build. Every answer takes a few
// comparisons and allocates nothing unless there is a reason to write.
namespace ScorePlausibility {

// Empty when a game started at `level` can end with `score` points from `erased` erased dialogs;
// otherwise a short English reason for the keeper, e.g. "score is not a multiple of 100",
// "score above what 3 dialogs can earn at this level".
std::optional<std::string> Check(int level, std::int64_t score, std::int64_t erased);

// The same question without the reason: !Check(level, score, erased), and never allocates.
bool IsPlausible(int level, std::int64_t score, std::int64_t erased);

} // namespace ScorePlausibility
