#include "ranking/RankingStore.h"
#include "common/ResultRanking.h"
#include "common/ScoreCode.h"
#include "ranking/BoardCsv.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <random>
#include <set>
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
    void ranksAreCountsOfBetterEntries_data() { backends(); }
    void ranksAreCountsOfBetterEntries();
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
    void landedBoardIsMigrated_data() { backends(); }
    void landedBoardIsMigrated();
    void replaysKeysAndGamesStandOnce_data() { backends(); }
    void replaysKeysAndGamesStandOnce();
    void ticketIsTakenOnce_data() { backends(); }
    void ticketIsTakenOnce();
    void groupedAddsAnswerEachItsOwn_data() { backends(); }
    void groupedAddsAnswerEachItsOwn();
    void writersOfOneLevelDoNotWaitForEachOther();
    void aRetryThatWaitsForItsFirstAttemptIsAnsweredAsIt();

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

    // Runs SQL on a board's database with its own command-line client.
    static void sql(bool postgres, const std::string& location, const QString& text);
    static RankingStore::NewEntry withReplay(const Submission& r, const std::string& replay,
                                             const std::string& game) {
        RankingStore::NewEntry entry;
        entry.result = r;
        entry.handedIn = 1700000000;
        entry.standing = Standing::Verified;
        entry.replay = replay;
        entry.gameDigest = game;
        return entry;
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
    QVERIFY(!first.duplicate());
    QCOMPARE(first.entry.rank, 1);
    QVERIFY(first.entry.id > 0);

    // The same result again, even later: the one entry, as it was.
    const RankingStore::Added again = store->add(result(3, 6000, 10, "ゆうこ"), 2000);
    QVERIFY(again.duplicate());
    QCOMPARE(again.entry.id, first.entry.id);
    QCOMPARE(again.entry.handedIn, 1000);
    QCOMPARE(again.entry.rank, 1);

    // The same numbers from another player are another entry of the same rank.
    const RankingStore::Added other = store->add(result(3, 6000, 10, "ken"), 3000);
    QVERIFY(!other.duplicate());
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

void RankingStoreTest::ranksAreCountsOfBetterEntries() {
    QFETCH(bool, postgres);
    auto store = freshStore(postgres);
    // Results across the whole range, many of them close (a point or an erased dialog apart,
    // at the bounds of the ranges), many tied; some removed again.
    std::mt19937 random(11);
    const int scores[] = {0, 100, 200, 6400, 6500, 131000, 99999900, 100000000};
    const int erased[] = {0, 1, 2, 15, 16, 17, 4095, 4096, 99999, 100000};
    const auto pick = [&](const auto& values) { return values[random() % std::size(values)]; };
    std::vector<BoardEntry> kept;
    for (int i = 0; i < 160; ++i) {
        const int score =
            random() % 3 == 0 ? 100 * static_cast<int>(random() % 1000001) : pick(scores);
        kept.push_back(
            store->add(result(3, score, pick(erased), "n" + std::to_string(i)), i).entry);
    }
    store->add(result(2, 100, 1, "other level"), 1);
    for (int i = 0; i < 30; ++i) {
        const std::size_t at = random() % kept.size();
        QVERIFY(store->remove(kept[at].id));
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at));
    }
    QCOMPARE(store->count(3), int(kept.size()));
    QCOMPARE(store->count(2), 1);
    for (const BoardEntry& entry : kept) {
        int better = 0, tiedBefore = 0;
        for (const BoardEntry& other : kept) {
            const Submission &a = other.result, &b = entry.result;
            better += a.score > b.score || (a.score == b.score && a.erased > b.erased);
            tiedBefore += a.score == b.score && a.erased == b.erased && other.id < entry.id;
        }
        const std::vector<BoardEntry> found = store->findByName(3, entry.result.name, 1);
        QCOMPARE(found.size(), std::size_t(1));
        QCOMPARE(found[0].rank, better + 1);
        QCOMPARE(store->positionOf(entry), better + tiedBefore);
    }
    // A page from any position (found by the tally, ties split across pages) is that part of
    // the whole board, ranks included; past the end there is nothing.
    const std::vector<BoardEntry> whole = store->board(3, 0, 1000);
    QCOMPARE(whole.size(), kept.size());
    for (std::size_t offset = 1; offset < whole.size(); ++offset) {
        const std::vector<BoardEntry> page = store->board(3, int(offset), 3);
        QCOMPARE(page.size(), std::min<std::size_t>(3, whole.size() - offset));
        for (std::size_t i = 0; i < page.size(); ++i) {
            QCOMPARE(page[i].id, whole[offset + i].id);
            QCOMPARE(page[i].rank, whole[offset + i].rank);
        }
    }
    QVERIFY(store->board(3, int(whole.size()), 3).empty());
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
                    if (!store->add(r, i).duplicate())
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
    // Names a spreadsheet would run as formulas go out after an apostrophe, and so does one
    // that starts with an apostrophe, so that the import gives each back as it was.
    const std::pair<std::string, std::string> formulas[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-1+1", "'-1+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"'90s", "''90s"},
        {"a=b", "a=b"},
    };
    for (const auto& [name, field] : formulas)
        store->add(result(5, 1000, 1, name), 1700000003);
    const std::string csv = BoardCsv::exportCsv(*store);
    for (const auto& [name, field] : formulas)
        QVERIFY2(csv.find("," + field + ",") != std::string::npos, field.c_str());

    auto copy = freshStore(postgres);
    const BoardCsv::Summary summary = BoardCsv::importCsv(csv, *copy, 0);
    QCOMPARE(summary.stored, 3 + int(std::size(formulas)));
    QVERIFY(summary.refused.empty());
    QCOMPARE(BoardCsv::exportCsv(*copy), csv);
    // Importing it again changes nothing.
    QCOMPARE(BoardCsv::importCsv(csv, *copy, 0).duplicates, 3 + int(std::size(formulas)));
    QCOMPARE(copy->count(1), 2);
}

void RankingStoreTest::sql(bool postgres, const std::string& location, const QString& text) {
    QProcess client;
    if (postgres)
        client.start("psql",
                     {"-q", "-v", "ON_ERROR_STOP=1", QString::fromStdString(location), "-c", text});
    else
        client.start("sqlite3", {"-bail", QString::fromStdString(location), text});
    QVERIFY(client.waitForFinished(30000));
    QVERIFY2(client.exitCode() == 0, client.readAllStandardError().constData());
}

void RankingStoreTest::landedBoardIsMigrated() {
    QFETCH(bool, postgres);
    const std::string location = freshLocation(postgres);
    if (!postgres)
        QVERIFY(QDir().mkpath(QFileInfo(QString::fromStdString(location)).path()));
    // The board as the first version of the server kept it: entries proven by their codes.
    const QString id = postgres ? "id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"
                                : "id INTEGER PRIMARY KEY AUTOINCREMENT";
    const QString handedIn = postgres ? "BIGINT" : "INTEGER";
    sql(postgres, location,
        "CREATE TABLE schema_version (version INTEGER NOT NULL);"
        "INSERT INTO schema_version VALUES (1);"
        "CREATE TABLE results (" +
            id +
            ","
            " level INTEGER NOT NULL, score INTEGER NOT NULL, erased INTEGER NOT NULL,"
            " code TEXT NOT NULL, name TEXT NOT NULL, handed_in " +
            handedIn +
            " NOT NULL,"
            " UNIQUE (level, score, erased, name));"
            "CREATE INDEX results_board ON results (level, score DESC, erased DESC, id);"
            "CREATE INDEX results_name ON results (level, name);"
            "INSERT INTO results (level, score, erased, code, name, handed_in) VALUES"
            " (2, 800, 2, '" +
            QString::fromStdString(ScoreCode(2, 800, 2)) +
            "', 'old one', 1600000000),"
            " (2, 400, 1, '" +
            QString::fromStdString(ScoreCode(2, 400, 1)) + "', 'old two', 1600000001);");

    auto store = RankingStore::open(location);
    QCOMPARE(store->schemaVersion(), RankingStore::kSchemaVersion);
    const std::vector<BoardEntry> old = store->board(2, 0, 50);
    QCOMPARE(old.size(), std::size_t(2));
    for (const BoardEntry& entry : old) {
        QCOMPARE(entry.standing, Standing::Unverified);
        QVERIFY(!store->replay(entry.id));
    }
    QCOMPARE(old[0].result.name, std::string("old one"));
    QCOMPARE(old[1].handedIn, 1600000001);

    // New entries take their places among them, by score; the old ones are repeats as before.
    const RankingStore::Added added =
        store->add(withReplay(result(2, 600, 2, "new"), "\x1f\x8b replay", "digest"));
    QCOMPARE(added.outcome, RankingStore::Added::Outcome::Stored);
    QCOMPARE(added.entry.rank, 2);
    QVERIFY(store->add(result(2, 800, 2, "old one"), 1).duplicate());
    QCOMPARE(store->board(2, 0, 50)[1].standing, Standing::Verified);
    QVERIFY(store->findTicket("none") == std::nullopt);

    // An entry counted before the migrations leaves the tally where it was counted.
    QVERIFY(store->remove(old[0].id));
    QCOMPARE(store->count(2), 2);
    const std::vector<BoardEntry> left = store->board(2, 0, 50);
    QCOMPARE(left.size(), std::size_t(2));
    QCOMPARE(left[0].result.name, std::string("new"));
    QCOMPARE(left[0].rank, 1);
    QCOMPARE(left[1].rank, 2);
}

void RankingStoreTest::replaysKeysAndGamesStandOnce() {
    QFETCH(bool, postgres);
    using Outcome = RankingStore::Added::Outcome;
    auto store = freshStore(postgres);
    // Every byte value, a NUL among them: a replay is kept as the bytes it is.
    std::string replay = "\x1f\x8b";
    for (int i = 0; i < 256 * 4; ++i)
        replay += static_cast<char>(i * 7);
    RankingStore::NewEntry first = withReplay(result(3, 2400, 3, "p1"), replay, "game-a");
    first.key = "key-1";
    const RankingStore::Added stored = store->add(first);
    QCOMPARE(stored.outcome, Outcome::Stored);
    QCOMPARE(stored.entry.standing, Standing::Verified);
    QCOMPARE(store->replay(stored.entry.id), std::optional<std::string>(replay));

    struct Case {
        const char* what;
        RankingStore::NewEntry entry;
        Outcome outcome;
    };
    RankingStore::NewEntry sameKeyOtherResult = withReplay(result(3, 1200, 1, "p1"), "x", "game-b");
    sameKeyOtherResult.key = "key-1";
    RankingStore::NewEntry sameKey = withReplay(result(3, 2400, 3, "p1"), "x", "game-c");
    sameKey.key = "key-1";
    const Case cases[] = {
        {"the same result under the same name", withReplay(result(3, 2400, 3, "p1"), "y", "game-d"),
         Outcome::Duplicate},
        {"the same game under another name", withReplay(result(3, 2400, 3, "p2"), replay, "game-a"),
         Outcome::SameGame},
        // A client that did not hear the first answer: it hears it again.
        {"the same key with the same result", sameKey, Outcome::Stored},
        {"the same key with another result", sameKeyOtherResult, Outcome::KeyTaken},
    };
    for (const Case& c : cases) {
        const RankingStore::Added added = store->add(c.entry);
        QVERIFY2(added.outcome == c.outcome, c.what);
        QVERIFY2(added.entry.id == stored.entry.id, c.what);
        if (c.outcome == Outcome::Stored)
            QVERIFY2(added.entry.rank == stored.entry.rank && added.position == stored.position &&
                         added.entry.handedIn == stored.entry.handedIn,
                     c.what);
    }
    QCOMPARE(store->count(3), 1);
    // A code-only entry has no replay, and entries without keys or games never meet.
    const std::int64_t codeOnly = store->add(result(3, 1200, 1, "p3"), 1).entry.id;
    QCOMPARE(store->add(result(3, 1200, 1, "p4"), 1).outcome, Outcome::Stored);
    QVERIFY(!store->replay(codeOnly));
    QVERIFY(!store->replay(999999));
}

void RankingStoreTest::ticketIsTakenOnce() {
    QFETCH(bool, postgres);
    using Outcome = RankingStore::Added::Outcome;
    auto store = freshStore(postgres);
    store->issueTicket("ticket-1", 4294967295u, 1700000000000);
    const std::optional<RankingStore::Ticket> issued = store->findTicket("ticket-1");
    QVERIFY(issued);
    QCOMPARE(issued->seed, 4294967295u);
    QCOMPARE(issued->issuedMs, 1700000000000);
    QVERIFY(!issued->used);

    // Several games handed in at once name the one ticket: one of them takes it.
    constexpr int kThreads = 6;
    std::atomic<int> stored{0}, refused{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            RankingStore::NewEntry entry = withReplay(result(4, 800 * (t + 1), t + 1, "live"),
                                                      "replay", "game" + std::to_string(t));
            entry.standing = Standing::Live;
            entry.ticket = "ticket-1";
            entry.nowMs = 1700000060000;
            try {
                const Outcome outcome = store->add(entry).outcome;
                ++(outcome == Outcome::Stored       ? stored
                   : outcome == Outcome::TicketUsed ? refused
                                                    : failures);
            } catch (const RankingStore::Error&) {
                ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(stored.load(), 1);
    QCOMPARE(refused.load(), kThreads - 1);
    QCOMPARE(store->count(4), 1); // the refused ones left nothing behind
    const BoardEntry live = store->board(4, 0, 1).front();
    QCOMPARE(live.standing, Standing::Live);
    QVERIFY(store->findTicket("ticket-1")->used);

    // Removing the entry does not give the ticket back; pruning forgets unused tickets only.
    QVERIFY(store->remove(live.id));
    QVERIFY(store->findTicket("ticket-1")->used);
    store->issueTicket("old", 1, 1700000000000);
    store->issueTicket("new", 2, 1700000100000);
    QCOMPARE(store->pruneTickets(1700000050000), 1);
    QVERIFY(!store->findTicket("old"));
    QVERIFY(store->findTicket("new"));
    QVERIFY(store->findTicket("ticket-1"));
    QVERIFY_THROWS_EXCEPTION(RankingStore::Error, store->issueTicket("new", 3, 1));
}

// Many hand-ins at once are written in groups: each is stored once, or refused, and answered
// with its own outcome, rank and place as they were when it was stored.
void RankingStoreTest::groupedAddsAnswerEachItsOwn() {
    QFETCH(bool, postgres);
    using Outcome = RankingStore::Added::Outcome;
    auto store = freshStore(postgres);
    store->issueTicket("shared-ticket", 7, 1700000000000);
    constexpr int kThreads = 24, kEach = 12, kLevel = 6, kLiveLevel = 7;
    enum class Kind { Own, Shared, Retry, Live, Oversized };
    struct HandIn {
        Kind kind = Kind::Own;
        RankingStore::NewEntry entry;
        RankingStore::Added added;
        bool failed = false;
        int began = 0, ended = 0; // on a clock all threads share
    };
    std::vector<std::vector<HandIn>> handIns(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kEach; ++n) {
            HandIn h;
            const int score = 100 * ((t * kEach + n) % 9 + 1); // many ties
            h.entry.result = result(kLevel, score, 1, "p" + std::to_string(t * kEach + n));
            h.entry.key = "k" + std::to_string(t * kEach + n);
            h.entry.handedIn = 1700000000 + n;
            if (n == 1) {
                h.kind = Kind::Shared;
                h.entry.result = result(kLevel, 450, 1, "shared");
                h.entry.key.clear();
            } else if (n == 3) {
                h.kind = Kind::Retry; // the first hand-in again, as a client retries it
                h.entry = handIns[t][0].entry;
            } else if (n == 5) {
                h.kind = Kind::Live;
                h.entry = withReplay(result(kLiveLevel, 100 * (t + 1), 1, "live"), "replay",
                                     "game" + std::to_string(t));
                h.entry.standing = Standing::Live;
                h.entry.ticket = "shared-ticket";
                h.entry.nowMs = 1700000060000;
            } else if (n == 7 && t == 0) {
                h.kind = Kind::Oversized; // refused by the database: fails alone
                h.entry = withReplay(result(kLevel, 100, 1, "big"), std::string(2097153, 'x'),
                                     "big game");
            }
            handIns[t].push_back(std::move(h));
        }
    }
    std::latch start(kThreads);
    std::atomic<int> clock{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (HandIn& h : handIns[t]) {
                h.began = clock++;
                try {
                    h.added = store->add(h.entry);
                } catch (const RankingStore::Error&) {
                    h.failed = true;
                }
                h.ended = clock++;
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    std::map<std::int64_t, BoardEntry> board; // by id
    for (const BoardEntry& entry : store->board(kLevel, 0, 100000))
        board[entry.id] = entry;
    std::map<Kind, std::map<Outcome, int>> outcomes;
    std::set<std::int64_t> sharedIds;
    std::vector<const HandIn*> firsts; // the hand-ins that made the level's entries
    for (const std::vector<HandIn>& mine : handIns) {
        for (const HandIn& h : mine) {
            QCOMPARE(h.failed, h.kind == Kind::Oversized);
            if (h.failed)
                continue;
            ++outcomes[h.kind][h.added.outcome];
            if (h.kind == Kind::Live)
                continue;
            if (h.kind == Kind::Shared)
                sharedIds.insert(h.added.entry.id);
            if (h.kind == Kind::Retry) {
                const RankingStore::Added& first = mine[0].added;
                // The same entry, where it stands now: the board only grew since.
                QCOMPARE(h.added.entry.id, first.entry.id);
                QCOMPARE(h.added.entry.handedIn, first.entry.handedIn);
                QVERIFY(h.added.entry.rank >= first.entry.rank);
                QVERIFY(h.added.position >= first.position);
                continue;
            }
            // Its own entry, ranked among those stored before it (the ids say which).
            const auto at = board.find(h.added.entry.id);
            QVERIFY(at != board.end());
            QCOMPARE(at->second.result.name, h.entry.result.name);
            QCOMPARE(at->second.result.score, h.entry.result.score);
            if (h.added.outcome == Outcome::Stored)
                firsts.push_back(&h);
        }
    }
    // Each new entry is ranked among the entries the database showed its transaction. With one
    // writer (SQLite) those are exactly the entries stored before it, which the ids tell; with
    // groups written side by side (PostgreSQL), at least those stored before its hand-in began
    // and at most those whose hand-in began before it ended.
    for (const HandIn* h : firsts) {
        const std::int64_t id = h->added.entry.id;
        const int score = h->entry.result.score;
        int better[2] = {0, 0}, ahead[2] = {0, 0}; // at least, at most
        for (const HandIn* other : firsts) {
            const std::int64_t otherId = other->added.entry.id;
            const int otherScore = other->entry.result.score;
            if (otherId == id)
                continue;
            const bool isAhead = otherScore > score || (otherScore == score && otherId < id);
            const bool surely = postgres ? other->ended < h->began : otherId < id;
            const bool maybe = postgres ? other->began < h->ended : otherId < id;
            better[0] += surely && otherScore > score;
            better[1] += maybe && otherScore > score;
            ahead[0] += surely && isAhead;
            ahead[1] += maybe && isAhead;
        }
        QVERIFY2(h->added.entry.rank >= better[0] + 1 && h->added.entry.rank <= better[1] + 1,
                 qPrintable(QString("rank %1, from %2 to %3")
                                .arg(h->added.entry.rank)
                                .arg(better[0] + 1)
                                .arg(better[1] + 1)));
        QVERIFY2(h->added.position >= ahead[0] && h->added.position <= ahead[1],
                 qPrintable(QString("position %1, from %2 to %3")
                                .arg(h->added.position)
                                .arg(ahead[0])
                                .arg(ahead[1])));
    }
    QCOMPARE(outcomes[Kind::Own][Outcome::Stored], kThreads * (kEach - 3) - 1);
    QCOMPARE(outcomes[Kind::Own].size(), std::size_t(1));
    QCOMPARE(outcomes[Kind::Retry][Outcome::Stored], kThreads);
    QCOMPARE(outcomes[Kind::Shared][Outcome::Stored], 1);
    QCOMPARE(outcomes[Kind::Shared][Outcome::Duplicate], kThreads - 1);
    QCOMPARE(sharedIds.size(), std::size_t(1));
    QCOMPARE(outcomes[Kind::Live][Outcome::Stored], 1);
    QCOMPARE(outcomes[Kind::Live][Outcome::TicketUsed], kThreads - 1);
    QCOMPARE(store->count(kLevel), kThreads * (kEach - 3) - 1 + 1);
    QCOMPARE(int(board.size()), store->count(kLevel));
    QCOMPARE(store->count(kLiveLevel), 1);
}

// PostgreSQL: another writer's transaction holds the tally's rows it changed until it ends;
// hand-ins on the same level meanwhile change other rows, and are neither held up nor taken in
// a circle of waits (which PostgreSQL breaks only after a second).
void RankingStoreTest::writersOfOneLevelDoNotWaitForEachOther() {
    const std::string location = freshLocation(true);
    auto store = RankingStore::open(location, std::chrono::seconds(3));
    const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(location.c_str()),
                                                                  &PQfinish);
    PGconn* other = connection.get();
    const auto run = [&](const std::string& sql) {
        PGresult* result = PQexec(other, sql.c_str());
        const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return done;
    };
    QVERIFY2(run("BEGIN"), PQerrorMessage(other));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(
            run("INSERT INTO results (level, score, erased, code, name, handed_in) VALUES (1, " +
                std::to_string(800 - 200 * i) + ", " + std::to_string(4 - i) + ", '" +
                ScoreCode(1, 800 - 200 * i, 4 - i) + "', 'open " + std::to_string(i) + "', 1)"),
            PQerrorMessage(other));
    // Seven hand-ins, a transaction each: by their ids, some would fall in the stripes of the
    // other's entries; by their transactions, none does.
    for (int i = 0; i < 7; ++i) {
        const RankingStore::Added added = store->add(result(1, 2000 + 200 * i, 10 + i, "p"), 1);
        QCOMPARE(added.outcome, RankingStore::Added::Outcome::Stored);
        QCOMPARE(added.entry.rank, 1);
    }
    QVERIFY2(run("COMMIT"), PQerrorMessage(other));
    QCOMPARE(store->count(1), 10);
}

void RankingStoreTest::aRetryThatWaitsForItsFirstAttemptIsAnsweredAsIt() {
    // The first attempt of a keyed hand-in, whose server died before it answered, is still
    // committing when the client's retry reaches another server: the retry finds no entry under
    // its key, and its insert waits for the first one's. Once that commits, the retry is
    // answered as the first attempt would have been, not as a duplicate of it.
    const std::string location = freshLocation(true);
    auto store = RankingStore::open(location, std::chrono::seconds(10));
    const auto connect = [&] {
        return std::unique_ptr<PGconn, decltype(&PQfinish)>(PQconnectdb(location.c_str()),
                                                            &PQfinish);
    };
    const auto first = connect();
    const auto watcher = connect();
    const auto value = [](PGconn* connection, const std::string& sql) {
        PGresult* answer = PQexec(connection, sql.c_str());
        std::string text = PQresultStatus(answer) == PGRES_TUPLES_OK && PQntuples(answer) == 1
                               ? PQgetvalue(answer, 0, 0)
                               : std::string("error: ") + PQerrorMessage(connection);
        PQclear(answer);
        return text;
    };
    const Submission mine = result(2, 400, 1, "c7");
    QCOMPARE(value(first.get(), "BEGIN; SELECT 1"), "1");
    const std::string firstId = value(
        first.get(), "INSERT INTO results (level, score, erased, code, name, handed_in, submit_key)"
                     " VALUES (2, 400, 1, '" +
                         mine.code + "', 'c7', 1, 'c7-1') RETURNING id");
    RankingStore::NewEntry retry;
    retry.result = mine;
    retry.handedIn = 2;
    retry.key = "c7-1";
    auto answer = std::async(std::launch::async, [&] { return store->add(retry); });
    const auto waiting = [&] {
        return value(watcher.get(), "SELECT count(*) FROM pg_stat_activity"
                                    " WHERE wait_event_type = 'Lock'") == "1";
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), 10000);
    QCOMPARE(value(first.get(), "COMMIT; SELECT 1"), "1");
    const RankingStore::Added added = answer.get();
    QCOMPARE(added.outcome, RankingStore::Added::Outcome::Stored);
    QCOMPARE(std::to_string(added.entry.id), firstId);
    QCOMPARE(store->count(2), 1);
}

QTEST_GUILESS_MAIN(RankingStoreTest)
#include "RankingStoreTest.moc"
