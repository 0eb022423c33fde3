#include "model/GameRandom.h"

#include <QTest>

#include <climits>
#include <ctime>
#include <vector>

// The generator a replay starts from: its sequence must be the same in every build and every
// program that plays a replay, so it is checked against numbers worked out by hand.
class GameRandomTest : public QObject {
    Q_OBJECT

private slots:
    // state = state × 214013 + 2531011 (mod 2^32); the draw is bits 16 to 30 of the new state.
    void sequence_data() {
        QTest::addColumn<quint32>("state");
        QTest::addColumn<QList<int>>("draws");
        QTest::addColumn<quint32>("after");
        QTest::newRow("state 1") << quint32(1) << QList<int>{41, 18467, 6334, 26500, 19169, 15724}
                                 << quint32(1030492215);
        QTest::newRow("state 0") << quint32(0) << QList<int>{38, 7719, 21238}
                                 << quint32(3539360597u);
        // The top bit of the state never shows in a draw: 2^31 + 1 draws as 1 does.
        QTest::newRow("state 2^31 + 1")
            << quint32(0x80000001u) << QList<int>{41, 18467, 6334, 26500} << quint32(1736732949u);
    }
    void sequence() {
        QFETCH(quint32, state);
        QFETCH(QList<int>, draws);
        QFETCH(quint32, after);
        GameRandom random;
        random.setState(state);
        QVERIFY(random.isSeeded());
        QList<int> drawn;
        for (qsizetype i = 0; i < draws.size(); ++i)
            drawn.append(random.draw());
        QCOMPARE(drawn, draws);
        QCOMPARE(random.state(), after);
    }

    // The state after each draw is the next step of the recurrence, so a replay can start from
    // any state a game started from and go on exactly as the game did.
    void stateCarriesTheSequence() {
        GameRandom a;
        a.setState(123456789u);
        for (int i = 0; i < 1000; ++i)
            a.draw();
        GameRandom b;
        b.setState(a.state());
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(b.draw(), a.draw());
    }

    // Every draw lies in 0 to 32767, and both ends come up.
    void range() {
        GameRandom random;
        random.setState(20240607u);
        int low = GameRandom::kMax;
        int high = 0;
        for (int i = 0; i < 1 << 20; ++i) {
            const int d = random.draw();
            QVERIFY2(d >= 0 && d <= GameRandom::kMax, qPrintable(QString::number(d)));
            low = std::min(low, d);
            high = std::max(high, d);
        }
        QCOMPARE(low, 0);
        QCOMPARE(high, GameRandom::kMax);
    }

    // From state 1 the first draw is 41 and the second 18467.
    void randomRange_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("drawsUsed");
        QTest::newRow("0 to 9") << 0 << 9 << 1 << 1;             // 41 % 10
        QTest::newRow("reversed bounds") << 9 << 0 << 1 << 1;    // the same range
        QTest::newRow("1 to 17") << 1 << 17 << 1 + 41 % 17 << 1; // a catalogue draw
        QTest::newRow("negative") << -5 << -3 << -5 + 41 % 3 << 1;
        QTest::newRow("a == b") << 7 << 7 << 7 << 0; // nothing drawn
        QTest::newRow("0 to 0") << 0 << 0 << 0 << 0;
        QTest::newRow("wider than a draw") << 0 << 100000 << 41 << 1;
        // In 64 bits: high - low + 1 is 2^32, which no int holds.
        QTest::newRow("widest") << INT_MIN << INT_MAX << INT_MIN + 41 << 1;
        QTest::newRow("widest, reversed") << INT_MAX << INT_MIN << INT_MIN + 41 << 1;
        QTest::newRow("INT_MAX alone") << INT_MAX << INT_MAX << INT_MAX << 0;
        QTest::newRow("top of the int range") << INT_MAX - 1 << INT_MAX << INT_MAX << 1;
    }
    void randomRange() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, expected);
        QFETCH(int, drawsUsed);
        GameRandom random;
        random.setState(1);
        QCOMPARE(random.RandomRange(a, b), expected);
        // The next draw tells how many the call used.
        QCOMPARE(random.draw(), drawsUsed == 0 ? 41 : 18467);
    }

    // The first draw of a process seeds with the time, once; a state that was set is kept.
    void seedsOnceWithTheTime() {
        GameRandom random;
        QVERIFY(!random.isSeeded());
        std::vector<std::uint32_t> seeds;
        random.setTestSource({}, [&seeds](std::uint32_t seed) { seeds.push_back(seed); });
        const auto before = static_cast<std::uint32_t>(std::time(nullptr));
        QCOMPARE(random.RandomRange(3, 3), 3); // seeds, though it draws nothing
        const auto after = static_cast<std::uint32_t>(std::time(nullptr));
        QCOMPARE(seeds.size(), std::size_t(1));
        QVERIFY(seeds[0] >= before && seeds[0] <= after);
        QCOMPARE(random.state(), seeds[0]);
        random.draw();
        random.seedIfNeeded();
        QCOMPARE(seeds.size(), std::size_t(1));

        GameRandom set;
        set.setTestSource({}, [&seeds](std::uint32_t seed) { seeds.push_back(seed); });
        set.setState(1);
        QCOMPARE(set.draw(), 41);
        QCOMPARE(seeds.size(), std::size_t(1));
    }

    // Tests can hand out the draws; RandomRange reduces them as it reduces the generator's.
    void testSourceReplacesTheDraws() {
        GameRandom random;
        int next = 32767;
        random.setTestSource([&next] { return next--; });
        QCOMPARE(random.RandomRange(0, 9), 7);
        QCOMPARE(random.draw(), 32766);
        random.setTestSource({});
        random.setState(1);
        QCOMPARE(random.draw(), 41);
    }
};

QTEST_GUILESS_MAIN(GameRandomTest)
#include "GameRandomTest.moc"
