#include "common/ScorePlausibility.h"
#include "common/GameRules.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

using ScorePlausibility::Check;
using ScorePlausibility::IsPlausible;

namespace {

constexpr std::int64_t kUnit = GameRules::kPointUnit;

// Every point value a dialog can carry in a game started at `level`, ascending.
std::vector<std::int64_t> ValuesOf(int level) {
    std::set<std::int64_t> values;
    for (int d = level; d <= GameRules::MaxDifficulty(level); ++d)
        for (int speed = GameRules::kMinSpeed; speed <= GameRules::MaxSpeed(d); ++speed)
            values.insert(GameRules::Points(d, speed));
    return {values.begin(), values.end()};
}

// All sums of `count` values, by walking every multiset of that size.
void AddMultisetSums(const std::vector<std::int64_t>& values, std::size_t from, int count,
                     std::int64_t sum, std::set<std::int64_t>* sums) {
    if (count == 0) {
        sums->insert(sum);
        return;
    }
    for (std::size_t i = from; i < values.size(); ++i)
        AddMultisetSums(values, i, count - 1, sum + values[i], sums);
}

// The fewest steps (repeats allowed) that add up to each number up to `limit`; -1 for none.
std::vector<std::int64_t> FewestSteps(const std::vector<std::int64_t>& steps, std::int64_t limit) {
    std::vector<std::int64_t> fewest(static_cast<std::size_t>(limit + 1), -1);
    fewest[0] = 0;
    for (std::int64_t x = 1; x <= limit; ++x)
        for (const std::int64_t s : steps)
            if (s > 0 && s <= x && fewest[std::size_t(x - s)] >= 0 &&
                (fewest[std::size_t(x)] < 0 ||
                 fewest[std::size_t(x - s)] + 1 < fewest[std::size_t(x)]))
                fewest[std::size_t(x)] = fewest[std::size_t(x - s)] + 1;
    return fewest;
}

// The reference for any count: n values sum to n·least + t exactly when t is a sum of at most
// n steps (value - least), since a value of `least` is a step of 0; mirrored from the top with
// the steps (most - value). `t` is in units, and must lie within the table.
struct CountReference {
    std::int64_t least = 0;
    std::int64_t most = 0;
    std::vector<std::int64_t> fromBottom; // FewestSteps of value - least
    std::vector<std::int64_t> fromTop;    // FewestSteps of most - value

    CountReference(int level, std::int64_t limit) {
        const std::vector<std::int64_t> values = ValuesOf(level);
        least = values.front() / kUnit;
        most = values.back() / kUnit;
        std::vector<std::int64_t> up, down;
        for (const std::int64_t v : values) {
            up.push_back(v / kUnit - least);
            down.push_back(most - v / kUnit);
        }
        fromBottom = FewestSteps(up, limit);
        fromTop = FewestSteps(down, limit);
    }
    static bool Within(const std::vector<std::int64_t>& fewest, std::int64_t t, std::int64_t n) {
        return fewest[std::size_t(t)] >= 0 && fewest[std::size_t(t)] <= n;
    }
    bool ReachableFromBottom(std::int64_t n, std::int64_t units) const {
        return Within(fromBottom, units - n * least, n);
    }
    bool ReachableFromTop(std::int64_t n, std::int64_t units) const {
        return Within(fromTop, n * most - units, n);
    }
};

// The sums of j values for j up to 6, in units, to build multisets from.
struct Witnesses {
    std::int64_t least = 0;
    std::int64_t most = 0;
    std::vector<std::set<std::int64_t>> sumsOf; // sumsOf[j]: sums of j values

    explicit Witnesses(int level) {
        std::vector<std::int64_t> unitValues;
        for (const std::int64_t v : ValuesOf(level))
            unitValues.push_back(v / kUnit);
        least = unitValues.front();
        most = unitValues.back();
        for (int j = 0; j <= 6; ++j) {
            sumsOf.emplace_back();
            AddMultisetSums(unitValues, 0, j, 0, &sumsOf.back());
        }
    }
    // Whether n values add up to `units` as j values of any kind and n - j values that are each
    // the least or the most.
    bool Found(std::int64_t n, std::int64_t units) const {
        for (std::int64_t j = 0; j < std::int64_t(sumsOf.size()) && j <= n; ++j) {
            for (const std::int64_t s : sumsOf[std::size_t(j)]) {
                const std::int64_t rest = units - s - (n - j) * least;
                if (rest >= 0 && rest % (most - least) == 0 && rest / (most - least) <= n - j)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

class ScorePlausibilityTest : public QObject {
    Q_OBJECT

private slots:
    void matchesEveryMultiset_data();
    void matchesEveryMultiset();
    void verdicts_data();
    void verdicts();
    void moderateCountsMatchFewestSteps();
    void hugeCountsNearTheEndsAndInTheMiddle_data();
    void hugeCountsNearTheEndsAndInTheMiddle();
};

void ScorePlausibilityTest::matchesEveryMultiset_data() {
    QTest::addColumn<int>("level");
    for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level)
        QTest::addRow("level %d", level) << level;
}

// Small counts at every level, against the sums of every multiset of dialog values: each
// score from 0 to beyond the most that many dialogs can earn, and scores between the hundreds.
void ScorePlausibilityTest::matchesEveryMultiset() {
    QFETCH(int, level);
    const std::vector<std::int64_t> values = ValuesOf(level);
    for (int erased = 0; erased <= 10; ++erased) {
        std::set<std::int64_t> sums;
        AddMultisetSums(values, 0, erased, 0, &sums);
        const std::int64_t top = erased * values.back() + 5 * kUnit;
        for (std::int64_t score = 0; score <= top; score += kUnit) {
            const bool expected = sums.count(score) != 0;
            if (IsPlausible(level, score, erased) != expected)
                QFAIL(qPrintable(QStringLiteral("level %1, score %2, erased %3: expected %4")
                                     .arg(level)
                                     .arg(score)
                                     .arg(erased)
                                     .arg(expected ? "plausible" : "implausible")));
            // Check gives a reason exactly when IsPlausible says no.
            QCOMPARE(Check(level, score, erased).has_value(), !expected);
            QVERIFY(!IsPlausible(level, score + 1, erased));
            QVERIFY(!IsPlausible(level, score + 50, erased));
        }
    }
}

void ScorePlausibilityTest::verdicts_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<qint64>("score");
    QTest::addColumn<qint64>("erased");
    QTest::addColumn<QString>("reason"); // empty: plausible

    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const qint64 hugeScore = kMax / 100 * 100;
    // Two results whose score codes are the same text: only the real one passes.
    QTest::newRow("real result") << 3 << qint64(6000) << qint64(10) << QString();
    QTest::newRow("its twin") << 3 << qint64(60001) << qint64(0)
                              << "score is not a multiple of 100";
    QTest::newRow("nothing") << 1 << qint64(0) << qint64(0) << QString();
    QTest::newRow("points with nothing erased")
        << 1 << qint64(200) << qint64(0) << "score without any erased dialog";
    QTest::newRow("erased without points")
        << 1 << qint64(0) << qint64(1) << "score below the least 1 dialog can earn at this level";
    QTest::newRow("above the most")
        << 1 << qint64(6100) << qint64(3) << "score above what 3 dialogs can earn at this level";
    QTest::newRow("the most") << 1 << qint64(6000) << qint64(3) << QString();
    QTest::newRow("below the least at level 5")
        << 5 << qint64(1900) << qint64(2)
        << "score below the least 2 dialogs can earn at this level";
    QTest::newRow("no such dialog")
        << 1 << qint64(300) << qint64(1) << "no dialog at this level is worth exactly this score";
    QTest::newRow("no such pair at the top")
        << 5 << qint64(10700) << qint64(2) << "no 2 dialogs at this level add up to this score";
    // Just under the top for a large count: only the steps down from the most decide.
    QTest::newRow("one unit under the top, many dialogs")
        << 3 << qint64(3500 * 1000 - 100) << qint64(1000)
        << "no 1000 dialogs at this level add up to this score";
    QTest::newRow("level 0") << 0 << qint64(0) << qint64(0) << "level is not between 1 and 5";
    QTest::newRow("level 6") << 6 << qint64(1000) << qint64(1) << "level is not between 1 and 5";
    QTest::newRow("negative score") << 2 << qint64(-400) << qint64(1) << "score is negative";
    QTest::newRow("negative erased") << 2 << qint64(0) << qint64(-1) << "erased count is negative";
    // The extremes of the types: nothing overflows.
    QTest::newRow("all the cheapest, huge") << 1 << hugeScore << hugeScore / 200 << QString();
    QTest::newRow("one more than the cheapest allow")
        << 1 << hugeScore << hugeScore / 200 + 1
        << QStringLiteral("score below the least %1 dialogs can earn at this level")
               .arg(hugeScore / 200 + 1);
    QTest::newRow("largest erased count")
        << 5 << hugeScore << kMax
        << QStringLiteral("score below the least %1 dialogs can earn at this level").arg(kMax);
    QTest::newRow("largest score from one dialog")
        << 5 << hugeScore << qint64(1) << "score above what 1 dialog can earn at this level";
}

void ScorePlausibilityTest::verdicts() {
    QFETCH(int, level);
    QFETCH(qint64, score);
    QFETCH(qint64, erased);
    QFETCH(QString, reason);
    const std::optional<std::string> found = Check(level, score, erased);
    QCOMPARE(found ? QString::fromStdString(*found) : QString(), reason);
    QCOMPARE(IsPlausible(level, score, erased), reason.isEmpty());
}

// Counts past the directly counted ones, over their whole range of scores, against the fewest
// steps that reach each score from the bottom (and, as a cross-check of the reference, from the
// top).
void ScorePlausibilityTest::moderateCountsMatchFewestSteps() {
    std::vector<std::int64_t> counts;
    for (std::int64_t n = 1; n <= 60; ++n)
        counts.push_back(n);
    counts.insert(counts.end(), {97, 128, 500, 2001});
    for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level) {
        const std::vector<std::int64_t> values = ValuesOf(level);
        const std::int64_t span = values.back() / kUnit - values.front() / kUnit;
        const CountReference reference(level, counts.back() * span);
        for (const std::int64_t n : counts) {
            for (std::int64_t units = n * reference.least; units <= n * reference.most; ++units) {
                const bool expected = reference.ReachableFromBottom(n, units);
                QCOMPARE(reference.ReachableFromTop(n, units), expected);
                if (IsPlausible(level, units * kUnit, n) != expected)
                    QFAIL(qPrintable(QStringLiteral("level %1, %2 units, erased %3: expected %4")
                                         .arg(level)
                                         .arg(units)
                                         .arg(n)
                                         .arg(expected ? "plausible" : "implausible")));
            }
            QVERIFY(!IsPlausible(level, (n * reference.least - 1) * kUnit, n));
            QVERIFY(!IsPlausible(level, (n * reference.most + 1) * kUnit, n));
        }
    }
}

void ScorePlausibilityTest::hugeCountsNearTheEndsAndInTheMiddle_data() {
    QTest::addColumn<qint64>("erased");
    QTest::newRow("a million") << qint64(1000000);
    QTest::newRow("2^31 - 1") << qint64(2147483647);
    QTest::newRow("2^31") << qint64(2147483648);
    QTest::newRow("10^12 + 7") << qint64(1000000000007);
}

// Within 3000 units of either end the fewest steps from that end decide; in the middle every
// whole hundred is reachable, each shown by a multiset built for it.
void ScorePlausibilityTest::hugeCountsNearTheEndsAndInTheMiddle() {
    QFETCH(qint64, erased);
    constexpr std::int64_t kWindow = 3000;
    for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level) {
        const CountReference reference(level, kWindow);
        const Witnesses witnesses(level);
        const std::int64_t bottom = erased * reference.least;
        const std::int64_t top = erased * reference.most;
        for (std::int64_t t = 0; t <= kWindow; ++t) {
            QCOMPARE(IsPlausible(level, (bottom + t) * kUnit, erased),
                     reference.ReachableFromBottom(erased, bottom + t));
            QCOMPARE(IsPlausible(level, (top - t) * kUnit, erased),
                     reference.ReachableFromTop(erased, top - t));
        }
        const std::int64_t middle = (bottom + top) / 2;
        for (std::int64_t units = middle - 200; units <= middle + 200; ++units) {
            QVERIFY(witnesses.Found(erased, units));
            QVERIFY(IsPlausible(level, units * kUnit, erased));
        }
    }
}

QTEST_APPLESS_MAIN(ScorePlausibilityTest)
#include "ScorePlausibilityTest.moc"
