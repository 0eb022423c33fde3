#include "common/ResultRanking.h"
#include "common/ScoreCode.h"
#include "ranking/BoardCsv.h"
#include "ranking/RankingStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <random>
#include <thread>

// The same cases against the embedded SQLite file and a private PostgreSQL cluster.
class RankingStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void addAndDuplicate_data() { backends(); }
    void addAndDuplicate();
    void boardOrderIsTheCheckersRanking_data() { backends(); }
    void boardOrderIsTheCheckersRanking();
    void findMoveAndRemove_data() { backends(); }
    void findMoveAndRemove();
    void namesKeepEveryCharacter_data() { backends(); }
    void namesKeepEveryCharacter();
    void schemaIsVersionedAndKept_data() { backends(); }
    void schemaIsVersionedAndKept();
    void concurrentAddsLoseAndDoubleNothing_data() { backends(); }
    void concurrentAddsLoseAndDoubleNothing();
    void exportImportsAsItWas_data() { backends(); }
    void exportImportsAsItWas();

private:
    void backends();
    // A location for a new, empty board of the current backend.
    std::string freshLocation(bool postgres);
    std::unique_ptr<RankingStore> freshStore(bool postgres) {
        return RankingStore::open(freshLocation(postgres));
    }
    static Submission result(int level, int score, int erased, const std::string& name) {
        return {level, score, erased, ScoreCode(level, score, erased), name};
    }

    QTemporaryDir m_dir;
    QString m_cluster;
    int m_databases = 0;
};

void RankingStoreTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_cluster = m_dir.filePath("pg");
    QProcess start;
    start.start(SINKWIN_PG_CLUSTER, {"start", m_cluster});
    QVERIFY(start.waitForFinished(90000));
    QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
}

void RankingStoreTest::cleanupTestCase() {
    QProcess::execute(SINKWIN_PG_CLUSTER, {"stop", m_cluster});
}

void RankingStoreTest::backends() {
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgresql") << true;
}

std::string RankingStoreTest::freshLocation(bool postgres) {
    const QString name = QString("board%1").arg(++m_databases);
    if (!postgres)
        return m_dir.filePath(name + "/ranking.sqlite").toStdString();
    QProcess create;
    create.start(SINKWIN_PG_CLUSTER, {"createdb", m_cluster, name});
    create.waitForFinished(30000);
    return create.readAllStandardOutput().trimmed().toStdString();
}

void RankingStoreTest::addAndDuplicate() {
    QFETCH(bool, postgres);
    auto store = freshStore(postgres);
    const RankingStore::Added first = store->add(result(3, 6000, 10, "ゆうこ"), 1000);
    QVERIFY(!first.duplicate);
    QCOMPARE(first.entry.rank, 1);
    QVERIFY(first.entry.id > 0);

    // The same result again, even later: the one entry, as it was.
    const RankingStore::Added again = store->add(result(3, 6000, 10, "ゆうこ"), 2000);
    QVERIFY(again.duplicate);
    QCOMPARE(again.entry.id, first.entry.id);
    QCOMPARE(again.entry.handedIn, 1000);
    QCOMPARE(again.entry.rank, 1);

    // The same numbers from another player are another entry of the same rank.
    const RankingStore::Added other = store->add(result(3, 6000, 10, "ken"), 3000);
    QVERIFY(!other.duplicate);
    QCOMPARE(other.entry.rank, 1);
    QCOMPARE(store->add(result(3, 6100, 10, "ken"), 4000).entry.rank, 1);
    QCOMPARE(store->count(3), 3);
    QCOMPARE(store->count(2), 0);
    QCOMPARE(store->board(3, 0, 50).back().rank, 2);
}

void RankingStoreTest::boardOrderIsTheCheckersRanking() {
    QFETCH(bool, postgres);
    auto store = freshStore(postgres);
    // Many ties, in an order unrelated to the ranking, across three pages of 50.
    std::mt19937 random(7);
    std::vector<Submission> handedIn;
    for (int i = 0; i < 130; ++i) {
        const int erased = static_cast<int>(random() % 4) + 1;
        const int score = erased * 100 * (static_cast<int>(random() % 3) + 2);
        handedIn.push_back(result(2, score, erased, "p" + std::to_string(i)));
        store->add(handedIn.back(), 100 + i);
    }
    store->add(result(4, 100, 1, "other level"), 1); // not on this board

    // The order and ranks that sinkwin-check --rank gives the same results in the same order.
    const auto standing = [](const Submission& r) {
        return ResultRanking::Standing{r.score, r.erased};
    };
    std::vector<Submission> expected = handedIn;
    ResultRanking::sortBestFirst(expected, standing);
    const std::vector<std::size_t> ranks = ResultRanking::ranks(expected, standing);

    std::vector<BoardEntry> board;
    for (int offset = 0; offset < 150; offset += 50)
        for (const BoardEntry& entry : store->board(2, offset, 50))
            board.push_back(entry);
    QCOMPARE(board.size(), std::size_t(130));
    for (std::size_t i = 0; i < board.size(); ++i) {
        QCOMPARE(board[i].result.name, expected[i].name);
        QCOMPARE(board[i].rank, int(ranks[i]));
    }
    // The paged board is the whole board as forEach gives it.
    std::size_t i = 0;
    store->forEach([&](const BoardEntry& entry) {
        if (entry.result.level != 2)
            return;
        QCOMPARE(entry.id, board[i].id);
        QCOMPARE(entry.rank, board[i].rank);
        ++i;
    });
    QCOMPARE(i, board.size());
}

void RankingStoreTest::findMoveAndRemove() {
    QFETCH(bool, postgres);
    auto store = freshStore(postgres);
    store->add(result(1, 900, 3, "a"), 1);
    const BoardEntry mine = store->add(result(1, 500, 2, "me"), 2).entry;
    store->add(result(1, 500, 2, "b"), 3);
    store->add(result(1, 800, 2, "me"), 4);
    store->add(result(2, 900, 2, "me"), 5);

    const std::vector<BoardEntry> found = store->findByName(1, "me", 10);
    QCOMPARE(found.size(), std::size_t(2));
    QCOMPARE(found[0].result.score, 800);
    QCOMPARE(found[0].rank, 2);
    QCOMPARE(found[1].id, mine.id);
    QCOMPARE(found[1].rank, 3);
    QCOMPARE(store->positionOf(found[1]), 2);
    QVERIFY(store->findByName(1, "m", 10).empty()); // whole names only

    QVERIFY(store->remove(found[0].id));
    QVERIFY(!store->remove(found[0].id));
    QCOMPARE(store->findByName(1, "me", 10).size(), std::size_t(1));
    QCOMPARE(store->board(1, 0, 50)[1].rank, 2); // "me" moved up
    QVERIFY(store->healthy());
}

void RankingStoreTest::namesKeepEveryCharacter() {
    QFETCH(bool, postgres);
    auto store = freshStore(postgres);
    const std::string names[] = {"<script>alert(1)</script>",
                                 "\"quoted\", 'single'",
                                 "\xE2\x80\xAE"
                                 "abc",
                                 "\xF0\x9F\x98\x80\xF0\x9F\x8E\xAE",
                                 "'; DROP TABLE results; --",
                                 "ｼﾝｸｳｨﾝ名人"};
    for (const std::string& name : names)
        store->add(result(5, 100, 1, name), 1);
    for (const std::string& name : names) {
        const std::vector<BoardEntry> found = store->findByName(5, name, 10);
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].result.name, name);
    }
    QCOMPARE(store->count(5), int(std::size(names)));
}

void RankingStoreTest::schemaIsVersionedAndKept() {
    QFETCH(bool, postgres);
    const std::string location = freshLocation(postgres);
    {
        auto store = RankingStore::open(location);
        QCOMPARE(store->schemaVersion(), RankingStore::kSchemaVersion);
        store->add(result(1, 100, 1, "kept"), 1);
    }
    {
        auto store = RankingStore::open(location); // opening again changes nothing
        QCOMPARE(store->schemaVersion(), RankingStore::kSchemaVersion);
        QCOMPARE(store->count(1), 1);
    }
    // A database from a newer program is refused, not changed.
    const QString update = "UPDATE schema_version SET version = 99";
    if (postgres)
        QCOMPARE(QProcess::execute("psql", {"-q", QString::fromStdString(location), "-c", update}),
                 0);
    else
        QCOMPARE(QProcess::execute("sqlite3", {QString::fromStdString(location), update}), 0);
    QVERIFY_THROWS_EXCEPTION(RankingStore::Error, RankingStore::open(location));
}

void RankingStoreTest::concurrentAddsLoseAndDoubleNothing() {
    QFETCH(bool, postgres);
    auto store = freshStore(postgres);
    constexpr int kThreads = 6, kShared = 40, kOwn = 40;
    std::atomic<int> storedShared{0}, storedOwn{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kShared + kOwn; ++i) {
                try {
                    // Every thread hands in the shared results, in its own order.
                    const bool shared = i % 2 == 0;
                    const int n = i / 2;
                    const Submission r =
                        shared ? result(1, 100 * ((n + t) % kShared + 1), 1, "shared")
                               : result(1, 100 * (n + 1), 1, "own" + std::to_string(t));
                    if (!store->add(r, i).duplicate)
                        ++(shared ? storedShared : storedOwn);
                } catch (const RankingStore::Error&) {
                    ++failures;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(storedShared.load(), kShared);
    QCOMPARE(storedOwn.load(), kThreads * kOwn);
    QCOMPARE(store->count(1), kShared + kThreads * kOwn);
}

void RankingStoreTest::exportImportsAsItWas() {
    QFETCH(bool, postgres);
    auto store = freshStore(postgres);
    // Results a game can produce: each erased dialog at the start level's lowest value.
    store->add(result(1, 600, 3, "a,b \"c\""), 1700000000);
    store->add(result(1, 600, 3, "d"), 1700000001);
    store->add(result(5, 1000, 1,
                      "\xE2\x80\xAE"
                      "e"),
               1700000002);
    const std::string csv = BoardCsv::exportCsv(*store);

    auto copy = freshStore(postgres);
    const BoardCsv::Summary summary = BoardCsv::importCsv(csv, *copy, 0);
    QCOMPARE(summary.stored, 3);
    QVERIFY(summary.refused.empty());
    QCOMPARE(BoardCsv::exportCsv(*copy), csv);
    // Importing it again changes nothing.
    QCOMPARE(BoardCsv::importCsv(csv, *copy, 0).duplicates, 3);
    QCOMPARE(copy->count(1), 2);
}

QTEST_GUILESS_MAIN(RankingStoreTest)
#include "RankingStoreTest.moc"
