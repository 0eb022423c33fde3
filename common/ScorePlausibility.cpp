#include "common/ScorePlausibility.h"

#include "common/GameRules.h"

#include <algorithm>
#include <array>

namespace ScorePlausibility {
namespace {

using GameRules::kLevelCount;
using GameRules::kMaxLevel;
using GameRules::kMinLevel;
using GameRules::kPointUnit;

// Counts of erased dialogs up to this one are looked up in the counted sums; larger counts are
// answered by the closed form, which is proved below from this count on.
constexpr int kCountedUpTo = 8;

// The steps sets Low and High are worked out up to this number; their largest gaps lie far below.
constexpr int kStepLimit = 256;

// The value of a dialog in point units.
constexpr int UnitsOf(int difficulty, int speed) {
    return GameRules::Points(difficulty, speed) / kPointUnit;
}

constexpr int HighestUnits() {
    int highest = 0;
    for (int level = kMinLevel; level <= kMaxLevel; ++level)
        for (int d = level; d <= GameRules::MaxDifficulty(level); ++d)
            highest = std::max(highest, UnitsOf(d, GameRules::MaxSpeed(d)));
    return highest;
}

constexpr int kHighestUnits = HighestUnits();
constexpr int kCountedSpan = kCountedUpTo * kHighestUnits + 1;

// Numbers below kStepLimit that are no sum of the given steps (repeats allowed).
struct Gaps {
    std::array<bool, kStepLimit> isGap{};
    int largest = -1;     // -1 when every number is a sum
    bool bounded = false; // every number from kStepLimit on is a sum too
};

constexpr Gaps GapsOf(const std::array<bool, kHighestUnits + 1>& steps) {
    std::array<bool, kStepLimit> sum{};
    sum[0] = true;
    int smallest = 0;
    for (int s = kHighestUnits; s > 0; --s)
        if (steps[s])
            smallest = s;
    for (int x = 1; x < kStepLimit; ++x)
        for (int s = 1; s <= kHighestUnits && s <= x; ++s)
            if (steps[s] && sum[x - s])
                sum[x] = true;
    Gaps gaps;
    for (int x = 0; x < kStepLimit; ++x) {
        gaps.isGap[x] = !sum[x];
        if (!sum[x])
            gaps.largest = x;
    }
    // A run of `smallest` sums in a row goes on for ever: add the smallest step to each.
    gaps.bounded = smallest > 0 && gaps.largest + smallest < kStepLimit;
    return gaps;
}

struct LevelTable {
    int lowest = 0;  // m: the least a dialog carries, in units
    int highest = 0; // M: the most
    Gaps low;        // gaps of the sums of steps v - m
    Gaps high;       // gaps of the sums of steps M - v
    // counted[n][u]: some n dialogs carry exactly u units together.
    std::array<std::array<bool, kCountedSpan>, kCountedUpTo + 1> counted{};

    constexpr bool ClosedForm(std::int64_t n, std::int64_t units) const {
        if (units < n * lowest || units > n * highest)
            return false;
        const std::int64_t aboveFloor = units - n * lowest;
        const std::int64_t belowCeiling = n * highest - units;
        return !(aboveFloor < kStepLimit && low.isGap[aboveFloor]) &&
               !(belowCeiling < kStepLimit && high.isGap[belowCeiling]);
    }
};

constexpr LevelTable TableFor(int level) {
    std::array<bool, kHighestUnits + 1> value{};
    for (int d = level; d <= GameRules::MaxDifficulty(level); ++d)
        for (int speed = GameRules::kMinSpeed; speed <= GameRules::MaxSpeed(d); ++speed)
            value[UnitsOf(d, speed)] = true;

    LevelTable table;
    for (int v = kHighestUnits; v >= 0; --v)
        if (value[v])
            table.lowest = v;
    for (int v = 0; v <= kHighestUnits; ++v)
        if (value[v])
            table.highest = v;

    std::array<bool, kHighestUnits + 1> lowSteps{};
    std::array<bool, kHighestUnits + 1> highSteps{};
    for (int v = 0; v <= kHighestUnits; ++v) {
        if (value[v]) {
            lowSteps[v - table.lowest] = v != table.lowest;
            highSteps[table.highest - v] = v != table.highest;
        }
    }
    table.low = GapsOf(lowSteps);
    table.high = GapsOf(highSteps);

    table.counted[0][0] = true;
    for (int n = 1; n <= kCountedUpTo; ++n)
        for (int u = 0; u < kCountedSpan; ++u)
            if (table.counted[n - 1][u])
                for (int v = 0; v <= kHighestUnits && u + v < kCountedSpan; ++v)
                    if (value[v])
                        table.counted[n][u + v] = true;
    return table;
}

constexpr std::array<LevelTable, kLevelCount> MakeTables() {
    std::array<LevelTable, kLevelCount> tables;
    for (int level = kMinLevel; level <= kMaxLevel; ++level)
        tables[level - kMinLevel] = TableFor(level);
    return tables;
}

constexpr std::array<LevelTable, kLevelCount> kTables = MakeTables();

// The closed form is exact from kCountedUpTo on: it agrees with the counted sums there, and the
// inequality that carries it from one count to the next holds there (and so for every count).
constexpr bool ClosedFormProved() {
    for (const LevelTable& t : kTables) {
        if (t.lowest <= 0 || !t.low.bounded || !t.high.bounded)
            return false;
        if ((kCountedUpTo - 1) * (t.highest - t.lowest) <= t.low.largest + t.high.largest)
            return false;
        for (int u = 0; u < kCountedSpan; ++u)
            if (t.counted[kCountedUpTo][u] != t.ClosedForm(kCountedUpTo, u))
                return false;
    }
    return true;
}
static_assert(ClosedFormProved(), "the reachable scores no longer follow the closed form");

enum class Finding {
    Plausible,
    BadLevel,
    NegativeScore,
    NegativeErased,
    NotWholeUnits,
    NothingErased,
    BelowLeast,
    AboveMost,
    NoSum,
};

Finding Judge(int level, std::int64_t score, std::int64_t erased) {
    if (level < kMinLevel || level > kMaxLevel)
        return Finding::BadLevel;
    if (score < 0)
        return Finding::NegativeScore;
    if (erased < 0)
        return Finding::NegativeErased;
    if (score % kPointUnit != 0)
        return Finding::NotWholeUnits;
    const std::int64_t units = score / kPointUnit;
    if (erased == 0)
        return units == 0 ? Finding::Plausible : Finding::NothingErased;
    const LevelTable& t = kTables[static_cast<std::size_t>(level - kMinLevel)];
    // Compared by division first, so that no product below can overflow.
    if (erased > units / t.lowest)
        return Finding::BelowLeast;
    if (units > erased * t.highest)
        return Finding::AboveMost;
    const bool reachable =
        erased <= kCountedUpTo
            ? t.counted[static_cast<std::size_t>(erased)][static_cast<std::size_t>(units)]
            : t.ClosedForm(erased, units);
    return reachable ? Finding::Plausible : Finding::NoSum;
}

std::string Dialogs(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " dialog" : " dialogs");
}

} // namespace

std::optional<std::string> Check(int level, std::int64_t score, std::int64_t erased) {
    switch (Judge(level, score, erased)) {
    case Finding::Plausible:
        return std::nullopt;
    case Finding::BadLevel:
        return "level is not between " + std::to_string(kMinLevel) + " and " +
               std::to_string(kMaxLevel);
    case Finding::NegativeScore:
        return "score is negative";
    case Finding::NegativeErased:
        return "erased count is negative";
    case Finding::NotWholeUnits:
        return "score is not a multiple of " + std::to_string(kPointUnit);
    case Finding::NothingErased:
        return "score without any erased dialog";
    case Finding::BelowLeast:
        return "score below the least " + Dialogs(erased) + " can earn at this level";
    case Finding::AboveMost:
        return "score above what " + Dialogs(erased) + " can earn at this level";
    case Finding::NoSum:
        if (erased == 1)
            return "no dialog at this level is worth exactly this score";
        return "no " + Dialogs(erased) + " at this level add up to this score";
    }
    return "unknown finding";
}

bool IsPlausible(int level, std::int64_t score, std::int64_t erased) {
    return Judge(level, score, erased) == Finding::Plausible;
}

} // namespace ScorePlausibility
