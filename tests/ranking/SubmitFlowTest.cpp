/*
 * Tests the time check a submit flow makes on a ticket, against a store in a temporary directory.
 * Each row issues a new ticket at a fixed time and plays a scripted 200-tick game of 10 s naming
 * it. It then submits at a chosen offset from the issue. The verdict and the start of the reason
 * are checked; an accepted entry must be Live, with its hand-in time in whole seconds.
 */
#include "ranking/SubmitFlow.h"
#include "model/GameModel.h"
#include "model/Replay.h"
#include "ranking/RankingStore.h"
#include "tests/model/ScriptedPlayer.h"

#include <QTemporaryDir>
#include <QTest>

using Verdict = SubmitFlow::Verdict;
using Clock = std::chrono::system_clock;
Q_DECLARE_METATYPE(Verdict)

// A live game's ticket at the edges of its time: the game's length against the ticket's age
// and the slack, the ticket's lifetime. The clock is the test's, so the edges are exact.
class SubmitFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ticketTimes_data();
    void ticketTimes();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RankingStore> m_store;
    int m_tickets = 0;
};

namespace {

constexpr std::int64_t kIssuedMs = 1'800'000'000'000;
constexpr std::uint32_t kSeed = 3141592653u;
// The slack and the lifetime a board has (README, "Running a ranking").
constexpr std::int64_t kSlackMs = 10'000;
// 24 × 3600 × 1000 = 86 400 000 ms.
constexpr std::int64_t kLifetimeMs = 24 * 3600 * 1000;

// A game of 200 ticks of 50 ms (10 s) started from the seed, naming `ticket`.
SubmitFlow::Request liveGame(const QString& ticket, int playerSeed) {
    GameCarry carry;
    GameModel model(carry);
    ScriptedPlayer::SizingView view;
    ScriptedPlayer::Script script;
    // The game runs from kSeed, the seed each ticket is issued with.
    script.randomState = kSeed;
    script.maxTicks = 200;
    script.eraseChance = 0.3;
    // Each row's counter makes a different game and a different name.
    script.playerSeed = static_cast<std::uint32_t>(playerSeed);
    ScriptedPlayer::play(model, script, view);
    Replay replay = model.replay();
    replay.ticket = ticket;
    SubmitFlow::Request request;
    request.level = std::to_string(replay.level);
    request.score = std::to_string(replay.score);
    request.erased = std::to_string(replay.erased);
    request.code = replay.code.toStdString();
    request.name = "player " + std::to_string(playerSeed);
    request.replay = ReplayFormat::toFile(replay).toStdString();
    return request;
}

} // namespace

void SubmitFlowTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    // One store serves every row; each row issues its own ticket, so rows do not meet.
    m_store = RankingStore::open(m_dir.filePath("ranking.sqlite").toStdString());
}

void SubmitFlowTest::ticketTimes_data() {
    QTest::addColumn<qint64>("handedInMs"); // after the ticket's issue
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("reason");
    const qint64 game = 200 * 50;
    QTest::newRow("handed in as the game ended") << game << Verdict::Ok << "";
    // game − slack = 0: handed in at the issue instant, the 10 s game exceeds the ticket's 0 s age
    // by exactly the 10 s slack, and that is accepted.
    QTest::newRow("as long as the ticket's age and the slack")
        << game - kSlackMs << Verdict::Ok << "";
    // −1 ms: the game exceeds age plus slack by 1 ms.
    QTest::newRow("a millisecond longer") << game - kSlackMs - 1 << Verdict::Ticket
                                          << "longer than the ticket's age: the game took 10.0 s";
    QTest::newRow("on the ticket's last millisecond") << qint64(kLifetimeMs) << Verdict::Ok << "";
    QTest::newRow("after it") << qint64(kLifetimeMs + 1) << Verdict::Ticket << "expired";
}

void SubmitFlowTest::ticketTimes() {
    QFETCH(qint64, handedInMs);
    QFETCH(Verdict, verdict);
    QFETCH(QString, reason);
    SubmitFlow flow(*m_store, {});
    // A new ticket name per row; the counter also seeds the player.
    const QString ticket = QStringLiteral("ticket%1").arg(++m_tickets);
    m_store->issueTicket(ticket.toStdString(), kSeed, kIssuedMs);
    const SubmitFlow::Outcome outcome =
        flow.submit(liveGame(ticket, m_tickets),
                    Clock::time_point(std::chrono::milliseconds(kIssuedMs + handedInMs)));
    QCOMPARE(outcome.verdict, verdict);
    QVERIFY2(outcome.reason.starts_with(reason.toStdString()), outcome.reason.c_str());
    if (verdict == Verdict::Ok) {
        QCOMPARE(outcome.entry.standing, Standing::Live);
        // Whole seconds, truncated: (issue + offset) / 1000.
        QCOMPARE(outcome.entry.handedIn, (kIssuedMs + handedInMs) / 1000);
    }
}

QTEST_GUILESS_MAIN(SubmitFlowTest)
#include "SubmitFlowTest.moc"
