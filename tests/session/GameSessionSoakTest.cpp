#include "game/core/ScreenSize.h"
#include "game/session/GameSession.h"
#include "tests/session/FakeKinds.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/ScriptedRandom.h"

#include <QtTest>

#include <random>
#include <set>

// A long game at difficulty 9 on a fake clock that wraps: dialogs spawn, fall off and are
// erased at random, bursts fill the table past its 100 slots, and after every step the slots
// must hold exactly the dialogs that exist, each once, filled lowest first; the score must be
// the sum of the erased dialogs' points.
class GameSessionSoakTest : public QObject {
    Q_OBJECT

    static constexpr int kTicks = 100000;

    FakeClock m_clock{0xffff0000u}; // wraps after about 65 s of game time
    std::mt19937 m_game{20240601};  // the game's random source
    ScriptedRandom m_random{{}, [this] { return int(m_game() % 32768u); }};
    std::mt19937 m_player{7}; // the test's own choices

    int lowestEmpty(const GameSession& session) const {
        for (int i = 0; i < GameSession::kSlotCount; ++i)
            if (!session.dialogAt(i))
                return i;
        return -1;
    }

    // Checks that a step filled at most one slot, and only the lowest one that was empty.
    bool filledLowest(const GameSession& session,
                      const std::array<SinkingDialog*, GameSession::kSlotCount>& before) const {
        int firstEmpty = -1;
        int filled = 0;
        for (int i = 0; i < GameSession::kSlotCount; ++i) {
            if (!before[i] && firstEmpty < 0)
                firstEmpty = i;
            if (session.dialogAt(i) && session.dialogAt(i) != before[i]) {
                if (before[i] || i != firstEmpty)
                    return false;
                ++filled;
            }
        }
        return filled <= 1;
    }

    static std::array<SinkingDialog*, GameSession::kSlotCount>
    slotTable(const GameSession& session) {
        std::array<SinkingDialog*, GameSession::kSlotCount> all{};
        for (int i = 0; i < GameSession::kSlotCount; ++i)
            all[i] = session.dialogAt(i);
        return all;
    }

    // Every held dialog exists, is held once, and no dialog exists outside the slots.
    static bool slotsConsistent(const GameSession& session) {
        std::set<const void*> held;
        for (int i = 0; i < GameSession::kSlotCount; ++i) {
            SinkingDialog* dlg = session.dialogAt(i);
            if (!dlg)
                continue;
            if (!FakeJokeDialog::exists(dlg) || !held.insert(dlg).second)
                return false;
        }
        return int(held.size()) == FakeJokeDialog::alive();
    }

private slots:
    void initTestCase() {
        quietOffscreenRaise();
        ScreenSize::set(800, 600);
        GameCarry::process().ramp = 0;
    }

    void longGameAtDifficulty9() {
        GameSession session(makeFakeDialog);
        PostedMessages owner(PostedMessages::removingFrom(session));
        session.Start(&owner, SinkwinMessage::type(), 5);

        long long expectedScore = 0;
        int expectedErased = 0;
        int peak = 0;
        int fullSpawns = 0;
        std::uniform_int_distribution<int> elapsedJitter(0, 120);
        std::uniform_int_distribution<int> slotPick(0, GameSession::kSlotCount - 1);

        // Level 5 rises to 9 within the first 2 minutes of game time and stays there.
        int ticksAt9 = 0;
        int n = 0;
        while (ticksAt9 < kTicks) {
            ++n;
            QVERIFY(n <= kTicks + 3000);
            const int difficulty = session.GetDifficulty();
            const auto before = slotTable(session);
            m_clock.advance((n % 7 == 0) ? std::uint32_t(elapsedJitter(m_player)) : 50u);
            session.Tick();
            QVERIFY2(filledLowest(session, before), qPrintable(QString::number(n)));

            // Now and then a burst fills the table and runs into the full table.
            if (n % 5000 == 0) {
                for (int k = 0; k < 130; ++k) {
                    const auto beforeSpawn = slotTable(session);
                    const bool full = session.liveCount() == GameSession::kSlotCount;
                    session.SpawnRandom();
                    QVERIFY(filledLowest(session, beforeSpawn));
                    if (full) {
                        QVERIFY(slotTable(session) == beforeSpawn);
                        ++fullSpawns;
                    }
                }
            }

            // The player erases a dialog that has not ended yet.
            if (m_player() % 3 == 0) {
                SinkingDialog* dlg = session.dialogAt(slotPick(m_player));
                if (dlg && !dlg->hasNotified()) {
                    expectedScore += dlg->points();
                    ++expectedErased;
                    dlg->OnErase();
                }
            }

            // ... and every dialog near the bottom, so that no life is lost and the game goes
            // on for as long as the test likes.
            for (int i = 0; i < GameSession::kSlotCount; ++i) {
                const FallingDialog* near = session.model().dialogAt(i);
                SinkingDialog* dlg = session.dialogAt(i);
                if (near && dlg && !dlg->hasNotified() && near->rect.top() > 600 - 100) {
                    expectedScore += dlg->points();
                    ++expectedErased;
                    dlg->OnErase();
                }
            }

            peak = std::max(peak, session.liveCount());
            // The notifications of this step are handled before the next tick.
            QCoreApplication::sendPostedEvents(&owner, SinkwinMessage::type());
            QVERIFY2(slotsConsistent(session), qPrintable(QString::number(n)));
            for (int i = 0; i < GameSession::kSlotCount; ++i)
                QVERIFY(!session.dialogAt(i) || !session.dialogAt(i)->hasNotified());
            QVERIFY(session.GetDifficulty() == difficulty ||
                    session.GetDifficulty() == difficulty + 1);
            QVERIFY(session.GetDifficulty() <= 9);
            ticksAt9 += session.GetDifficulty() == 9;
        }

        long long score = 0;
        int erased = 0;
        int fallen = 0;
        for (const auto& note : owner.arrived()) {
            QVERIFY(note.handled);
            score += note.points;
            erased += note.points > 0;
            fallen += note.points == 0;
        }
        QCOMPARE(score, expectedScore);
        QCOMPARE(erased, expectedErased);
        qInfo("%d ticks, %d at difficulty 9: %d erased, %d fell, %d still live, peak %d, %d spawns "
              "into a full table",
              n, ticksAt9, erased, fallen, session.liveCount(), peak, fullSpawns);
        QVERIFY(erased > 1000 && fallen == 0 && peak == GameSession::kSlotCount &&
                fullSpawns > 0);
        QCOMPARE(session.model().lives(), GameModel::kLivesPerGame);

        session.End();
        QCOMPARE(FakeJokeDialog::alive(), 0);
    }
};

QTEST_MAIN(GameSessionSoakTest)
#include "GameSessionSoakTest.moc"
