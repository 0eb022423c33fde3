#include "common/ScoreCode.h"
#include "ranking/RankingStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;

// PostgresStore against a database whose processes are stopped (SIGSTOP), as a hung host
// leaves it: every call gives up within the store's timeout, whether it waits for an answer,
// for room to send a replay of 2 MiB, or to connect; and the store serves again once the
// database goes on.
class PostgresStallTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aStalledDatabaseCostsACallItsTimeout();

private:
    bool cluster(const QString& command, QString* out = nullptr);

    QTemporaryDir m_dir;
    QString m_folder;
};

bool PostgresStallTest::cluster(const QString& command, QString* out) {
    QProcess run;
    run.start(SINKWIN_PG_CLUSTER, {command, m_folder});
    if (!run.waitForFinished(90000) || run.exitCode() != 0) {
        qWarning("pg_cluster.sh %s: %s", qPrintable(command),
                 run.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    return true;
}

void PostgresStallTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_folder = m_dir.filePath("pg");
}

void PostgresStallTest::cleanupTestCase() {
    cluster("resume");
    cluster("stop");
}

void PostgresStallTest::aStalledDatabaseCostsACallItsTimeout() {
    QString uri;
    QVERIFY(cluster("start", &uri));
    const auto store = RankingStore::open(uri.toStdString(), 1000ms);
    const auto entry = [](int erased, std::string replay) {
        RankingStore::NewEntry entry;
        entry.result = {1, 200 * erased, erased, ScoreCode(1, 200 * erased, erased), "stall"};
        entry.handedIn = 1700000000;
        entry.standing = Standing::Verified;
        entry.replay = std::move(replay);
        entry.gameDigest = "game" + std::to_string(erased);
        return entry;
    };
    QVERIFY(store->add(entry(1, "x")).outcome == RankingStore::Added::Outcome::Stored);

    QVERIFY(cluster("pause"));
    const std::string large(2 * 1024 * 1024, 'r');
    // In this order: the first call has the open connection, the others must connect anew.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"sending a replay of 2 MiB", [&] { store->add(entry(2, large)); }},
        {"a read", [&] { store->count(1); }},
        {"the health check", [&] { store->healthy(); }},
    };
    for (const auto& [what, call] : calls) {
        QElapsedTimer took;
        took.start();
        QVERIFY_THROWS_EXCEPTION(RankingStore::Timeout, call());
        QVERIFY2(took.elapsed() < 1000 + 1500, what);
        QVERIFY2(took.elapsed() >= 900, what); // the database had its time
    }

    QVERIFY(cluster("resume"));
    QVERIFY(store->healthy());
    QCOMPARE(store->count(1), 1); // the replay's transaction never committed
    QVERIFY(store->add(entry(2, large)).outcome == RankingStore::Added::Outcome::Stored);
    QCOMPARE(store->replay(store->board(1, 0, 1).front().id)->size(), large.size());
}

QTEST_GUILESS_MAIN(PostgresStallTest)
#include "PostgresStallTest.moc"
