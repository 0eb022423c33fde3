#include "ranking/RateLimiter.h"

#include <QTest>

using namespace std::chrono_literals;

// The submission limit per address, on a clock the test moves.
class RateLimiterTest : public QObject {
    Q_OBJECT

private slots:
    void burstThenOneAnInterval();
    void addressesAreCountedApart();
    void noLimit();
};

void RateLimiterTest::burstThenOneAnInterval() {
    RateLimiter limiter(3, 6s);
    const auto t0 = RateLimiter::Clock::time_point() + 1h;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(limiter.take("a", t0), 0s);
    QCOMPARE(limiter.take("a", t0), RateLimiter::Clock::duration(6s));
    QCOMPARE(limiter.take("a", t0 + 4s), RateLimiter::Clock::duration(2s));
    QCOMPARE(limiter.take("a", t0 + 6s), 0s);
    QVERIFY(limiter.take("a", t0 + 6s) > 0s);
    // A long pause fills the bucket up to the burst, not beyond.
    const auto later = t0 + 10min;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(limiter.take("a", later), 0s);
    QVERIFY(limiter.take("a", later) > 0s);
}

void RateLimiterTest::addressesAreCountedApart() {
    RateLimiter limiter(1, 60s);
    const auto t0 = RateLimiter::Clock::time_point() + 1h;
    QCOMPARE(limiter.take("10.0.0.1", t0), 0s);
    QVERIFY(limiter.take("10.0.0.1", t0) > 0s);
    QCOMPARE(limiter.take("10.0.0.2", t0), 0s);
    // Many addresses: the table forgets the buckets that are full again, not the others.
    for (int i = 0; i < 5000; ++i)
        limiter.take("192.168." + std::to_string(i), t0);
    QVERIFY(limiter.take("10.0.0.1", t0 + 30s) > 0s);
    QCOMPARE(limiter.take("10.0.0.2", t0 + 61s), 0s);
}

void RateLimiterTest::noLimit() {
    RateLimiter limiter(0, 6s);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(limiter.take("a"), 0s);
}

QTEST_GUILESS_MAIN(RateLimiterTest)
#include "RateLimiterTest.moc"
