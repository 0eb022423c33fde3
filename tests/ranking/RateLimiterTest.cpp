/*
 * Checks a per-client limiter whose take(key, now) returns zero when a request may pass and
 * otherwise the wait until it may. Each test builds its own limiter from a burst count, an
 * interval and, in one case, a table size. Every call passes an explicit time point, so the refill
 * arithmetic the assertions trace is exact. The cases cover refill up to the burst, separate
 * buckets per key, how addresses map to keys, which entries a full table drops, and a burst of
 * zero.
 */
#include "ranking/RateLimiter.h"

#include <QTest>

using namespace std::chrono_literals;

// The submission limit per client, on a clock the test moves.
class RateLimiterTest : public QObject {
    Q_OBJECT

private slots:
    void burstThenOneAnInterval();
    void addressesAreCountedApart();
    void clientsAreKeyedByAddressOrNetwork_data();
    void clientsAreKeyedByAddressOrNetwork();
    void aFullTableForgetsTheOldestOnly();
    void noLimit();
};

// Burst 3, one token per 6 s. Three takes at t0 empty the bucket and the fourth must wait 6 s. At
// t0+4s the wait is 2 s, so the refused take did not push the refill back. At t0+6s one token has
// returned: one take passes and the next is refused.
void RateLimiterTest::burstThenOneAnInterval() {
    RateLimiter limiter(3, 6s);
    // t0 lies an hour past the clock's zero, and no call here reads the clock on its own.
    const auto t0 = RateLimiter::Clock::time_point() + 1h;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(limiter.take("a", t0), 0s);
    QCOMPARE(limiter.take("a", t0), RateLimiter::Clock::duration(6s));
    QCOMPARE(limiter.take("a", t0 + 4s), RateLimiter::Clock::duration(2s));
    QCOMPARE(limiter.take("a", t0 + 6s), 0s);
    // Same instant as the take before, so the single token that came back is already spent.
    QVERIFY(limiter.take("a", t0 + 6s) > 0s);
    // A long pause fills the bucket up to the burst, not beyond.
    const auto later = t0 + 10min;
    // Ten minutes hold 100 intervals, yet only three takes pass.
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
    QCOMPARE(limiter.size(), 2u); // 10.0.0.1 and 10.0.0.2, taken from within the minute
}

// Pairs two client strings with whether they share one bucket. The expected keys are IPv4 per
// address and IPv6 per /64 however it is spelled. An IPv4-mapped IPv6 address counts as its IPv4
// address, and a string that is no address is used as written.
void RateLimiterTest::clientsAreKeyedByAddressOrNetwork_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("IPv4, the same address") << "10.0.0.1"
                                            << "10.0.0.1" << true;
    QTest::newRow("IPv4, its neighbour") << "10.0.0.1"
                                         << "10.0.0.2" << false;
    QTest::newRow("IPv6, one /64") << "2001:db8:0:1::1"
                                   << "2001:db8:0:1:ffff:1:2:3" << true;
    QTest::newRow("IPv6, written otherwise") << "2001:db8:0:1::1"
                                             << "2001:0DB8:0000:0001:0:0:0:9" << true;
    QTest::newRow("IPv6, the next /64") << "2001:db8:0:1::1"
                                        << "2001:db8:0:2::1" << false;
    QTest::newRow("IPv6, another /48") << "2001:db8:0:1::1"
                                       << "2001:db8:1:1::1" << false;
    QTest::newRow("IPv4 mapped into IPv6") << "::ffff:10.0.0.1"
                                           << "10.0.0.1" << true;
    QTest::newRow("mapped, its neighbour") << "::ffff:10.0.0.1"
                                           << "10.0.0.2" << false;
    QTest::newRow("not an address") << "proxy-said-so"
                                    << "proxy-said-so" << true;
}

void RateLimiterTest::clientsAreKeyedByAddressOrNetwork() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    RateLimiter limiter(1, 60s);
    const auto t0 = RateLimiter::Clock::time_point() + 1h;
    QCOMPARE(limiter.take(first.toStdString(), t0), 0s);
    // With a burst of 1, the second take is refused exactly when both strings fall on one key, so
    // "refused" must equal `same`.
    QCOMPARE(limiter.take(second.toStdString(), t0) > 0s, same);
}

void RateLimiterTest::aFullTableForgetsTheOldestOnly() {
    // The third argument caps the table at four clients.
    RateLimiter limiter(1, 60s, 4);
    const auto t0 = RateLimiter::Clock::time_point() + 1h;
    const auto limited = [&](const std::string& address, RateLimiter::Clock::time_point at) {
        return limiter.take(address, at) > 0s;
    };
    for (int i = 0; i < 4; ++i)
        QVERIFY(!limited("10.0.0." + std::to_string(i), t0 + std::chrono::seconds(i)));
    // 10.0.0.0 asks again: it is now the newest, and 10.0.0.1 the oldest.
    QVERIFY(limited("10.0.0.0", t0 + 5s));
    QVERIFY(!limited("10.0.0.9", t0 + 6s)); // a fifth client: 10.0.0.1 is forgotten
    QCOMPARE(limiter.size(), 4u);
    QVERIFY(!limited("10.0.0.1", t0 + 7s)); // afresh; now 10.0.0.2 is forgotten
    // At 8 s each kept client's bucket is still empty, so each is limited. QVERIFY2 names the one
    // that is not.
    for (const char* kept : {"10.0.0.0", "10.0.0.3", "10.0.0.9"})
        QVERIFY2(limited(kept, t0 + 8s), kept);
    QCOMPARE(limiter.size(), 4u);
}

void RateLimiterTest::noLimit() {
    // A burst of 0 turns the limit off: a thousand takes in a row all pass.
    RateLimiter limiter(0, 6s);
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(limiter.take("a"), 0s);
}

QTEST_GUILESS_MAIN(RateLimiterTest)
#include "RateLimiterTest.moc"
