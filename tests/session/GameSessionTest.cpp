#include "game/session/GameSession.h"
#include "common/GameRules.h"
#include "common/ScorePlausibility.h"
#include "game/core/ScreenSize.h"
#include "model/JokeCatalogue.h"
#include "tests/session/FakeKinds.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/ScriptedRandom.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QtTest>

#include <random>
#include <set>

namespace {

// A draw that never gives 0 for the spawn chance of any bound the game uses (all bounds at a
// tick of 50 ms are below 148, and 32767 is a multiple of none of bound + 1 for them).
constexpr int kNoSpawn = 32767;

} // namespace

class GameSessionTest : public QObject {
    Q_OBJECT

private:
    // Advances the clock by `ms` and ticks.
    void tick(GameSession& session, std::uint32_t ms = 50) {
        m_clock.advance(ms);
        session.Tick();
    }
    // The player erases `dlg`, and its notification is handled as the frame would.
    static void eraseAndRemove(GameSession& session, SinkingDialog* dlg) {
        dlg->OnErase();
        QVERIFY(dlg->isErased());
        QVERIFY(session.Remove(dlg));
    }
    static std::set<int> emptySlots(const GameSession& session) {
        std::set<int> empty;
        for (int i = 0; i < GameSession::kSlotCount; ++i)
            if (!session.dialogAt(i))
                empty.insert(i);
        return empty;
    }

private slots:
    void initTestCase() { quietOffscreenRaise(); }
    void init() {
        ScreenSize::set(800, 600);
        m_clock.set(1000);
        m_random.script({}, [] { return kNoSpawn; });
        GameCarry::process().ramp = 0;
        QLoggingCategory::setFilterRules(QString());
    }
    void cleanup() { QCOMPARE(FakeJokeDialog::alive(), 0); }

    void constructedIdle() {
        GameSession session(makeFakeDialog);
        QVERIFY(!session.IsRunning());
        QCOMPARE(session.GetLevel(), 1);
        QCOMPARE(session.GetDifficulty(), 1);
        QCOMPARE(session.liveCount(), 0);
    }

    // The difficulty rises on the 601st tick of 50 ms (600 make exactly 30000, which is not
    // enough) and every 601 ticks after, up to level + 4; at the cap the accumulator still
    // empties every 601 ticks. The clock wraps in the middle of the first stretch.
    void rampRisesEvery601Ticks_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("level 1 stops at 5") << 1;
        QTest::newRow("level 3 stops at 7") << 3;
        QTest::newRow("level 5 stops at 9") << 5;
    }
    void rampRisesEvery601Ticks() {
        QFETCH(int, level);
        QVERIFY(!lcSession().isDebugEnabled()); // the trace is silent unless asked for
        QLoggingCategory::setFilterRules(QStringLiteral("sinkwin.session.debug=true"));
        for (int d = level + 1; d <= level + 4; ++d)
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Level: %1").arg(d)));

        m_clock.set(0xffffffffu - 50u * 300u + 1u); // wraps on the 300th tick
        GameSession session;                        // no kinds: the spawn chance spawns nothing
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), level);
        QVERIFY(session.IsRunning());

        std::vector<int> rises;
        for (int n = 1; n <= 601 * 7; ++n) {
            const int before = session.GetDifficulty();
            tick(session);
            if (session.GetDifficulty() != before) {
                QCOMPARE(session.GetDifficulty(), before + 1);
                rises.push_back(n);
            }
            if (n % 601 == 0)
                QCOMPARE(GameCarry::process().ramp, 0);
            else
                QCOMPARE(GameCarry::process().ramp, 50 * (n % 601));
        }
        QCOMPARE(rises, (std::vector<int>{601, 1202, 1803, 2404}));
        QCOMPARE(session.GetDifficulty(), level + 4);
        QCOMPARE(session.GetLevel(), level);
    }

    // Start leaves the accumulator alone: time from a stopped game counts toward the next rise.
    void leftoverTimeShortensNextFirstRise() {
        GameSession session;
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), 2);
        for (int n = 0; n < 300; ++n)
            tick(session);
        session.End();
        QCOMPARE(GameCarry::process().ramp, 15000);

        m_clock.advance(5000); // idle time between games does not count
        session.Start(&owner, SinkwinMessage::type(), 2);
        QCOMPARE(session.GetDifficulty(), 2);
        QCOMPARE(GameCarry::process().ramp, 15000);
        for (int n = 0; n < 300; ++n)
            tick(session);
        QCOMPARE(session.GetDifficulty(), 2);
        tick(session);
        QCOMPARE(session.GetDifficulty(), 3);
    }

    void spawnBound_data() {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("at50");
        QTest::addColumn<int>("at0");
        QTest::newRow("1") << 1 << 147 << 7500;
        QTest::newRow("2") << 2 << 117 << 6000;
        QTest::newRow("3") << 3 << 117 << 6000;
        QTest::newRow("4") << 4 << 88 << 4500;
        QTest::newRow("5") << 5 << 88 << 4500;
        QTest::newRow("6") << 6 << 58 << 3000;
        QTest::newRow("7") << 7 << 58 << 3000;
        QTest::newRow("8") << 8 << 29 << 1500;
        QTest::newRow("9") << 9 << 29 << 1500;
    }
    void spawnBound() {
        QFETCH(int, difficulty);
        QFETCH(int, at50);
        QFETCH(int, at0);
        QCOMPARE(GameModel::SpawnBound(difficulty, 50), at50);
        QCOMPARE(GameModel::SpawnBound(difficulty, 0), at0);
        // The longest tick a 32-bit clock can measure divides by 2^32, not by zero.
        QCOMPARE(GameModel::SpawnBound(difficulty, 0xffffffffu), 0);
    }

    // The spawn draw is RandomRange(0, bound) with the difficulty as it stands after the ramp:
    // on the tick that raises level 1 to difficulty 2 the bound is 117, not 147.
    void tickDrawsAgainstDifficultyAfterRamp_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("drawn");
        QTest::addColumn<bool>("spawns");
        QTest::newRow("difficulty 1, draw 148") << 600 << 148 << true;
        QTest::newRow("difficulty 1, draw 147") << 600 << 147 << false;
        QTest::newRow("rising tick, draw 118") << 601 << 118 << true;
        QTest::newRow("rising tick, draw 117") << 601 << 117 << false;
    }
    void tickDrawsAgainstDifficultyAfterRamp() {
        QFETCH(int, ticks);
        QFETCH(int, drawn);
        QFETCH(bool, spawns);
        GameSession session;
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), 1);
        for (int n = 1; n < ticks; ++n)
            tick(session);
        session.setFactory(makeFakeDialog);
        m_random.script({drawn}, [] { return kNoSpawn; });
        tick(session);
        QCOMPARE(session.liveCount(), spawns ? 1 : 0);
        session.End();
    }

    // Difficulty 1 to 3 spawns only category 0, 4 to 6 also category 1, and only from 7 on the
    // challenge; every kind of a category can appear.
    void categoriesByDifficulty_data() {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<std::set<int>>("categories");
        for (int d = 1; d <= 9; ++d)
            QTest::addRow("difficulty %d", d) << d
                                              << (d < 4   ? std::set<int>{0}
                                                  : d < 7 ? std::set<int>{0, 1}
                                                          : std::set<int>{0, 1, 2});
    }
    void categoriesByDifficulty() {
        QFETCH(int, difficulty);
        QFETCH(std::set<int>, categories);
        std::mt19937 engine(difficulty);
        m_random.script({}, [&engine] { return static_cast<int>(engine() % 32768u); });
        GameSession session(makeFakeDialog);
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), difficulty);

        std::set<int> seen;
        std::set<int> kinds;
        for (int n = 0; n < 400; ++n) {
            session.SpawnRandom();
            QCOMPARE(session.liveCount(), 1);
            const int id = session.dialogAt(0)->dialogTemplate().id;
            seen.insert(categoryOf(id));
            kinds.insert(id);
            QCOMPARE(session.dialogAt(0)->points() / session.dialogAt(0)->speed(),
                     difficulty * 100);
            eraseAndRemove(session, session.dialogAt(0));
        }
        QCOMPARE(seen, categories);
        const int expectedKinds =
            17 + (categories.count(1) ? 12 : 0) + (categories.count(2) ? 1 : 0);
        QCOMPARE(int(kinds.size()), expectedKinds);
    }

    // Slots fill lowest first and are never compacted.
    void registerTakesLowestFreeSlot() {
        GameSession session(makeFakeDialog);
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), 1);
        const JokeKind& kind = JokeCatalogue::kinds()[0];
        std::vector<SinkingDialog*> spawned;
        for (int n = 0; n < 5; ++n)
            spawned.push_back(session.Spawn(kind));
        for (int n = 0; n < 5; ++n)
            QCOMPARE(session.dialogAt(n), spawned[n]);
        QVERIFY(spawned[4]->isVisible());

        eraseAndRemove(session, spawned[3]);
        eraseAndRemove(session, spawned[1]);
        QCOMPARE(session.dialogAt(4), spawned[4]);
        QCOMPARE(emptySlots(session).size(), std::size_t(97));
        SinkingDialog* a = session.Spawn(kind);
        SinkingDialog* b = session.Spawn(kind);
        SinkingDialog* c = session.Spawn(kind);
        QCOMPARE(session.dialogAt(1), a);
        QCOMPARE(session.dialogAt(3), b);
        QCOMPARE(session.dialogAt(5), c);
        QCOMPARE(session.liveCount(), 6);
        session.End();
    }

    // A dialog whose window cannot be made is deleted at once and takes no slot.
    void launchFailureLeavesNoTrace() {
        GameSession session(makeBrokenDialog);
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), 1);
        const int windows = QApplication::topLevelWidgets().size();
        QCOMPARE(session.Spawn(JokeCatalogue::kinds()[0]), nullptr);
        session.setFactory(makeFakeDialog);
        QCOMPARE(FakeJokeDialog::alive(), 0);
        QCOMPARE(session.liveCount(), 0);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        SinkingDialog* next = session.Spawn(JokeCatalogue::kinds()[0]);
        QVERIFY(next);
        QCOMPARE(session.dialogAt(0), next);
        session.End();
    }

    // With every slot taken, a further spawn makes and drops its dialog: the slots, the windows
    // and the owner's queue are as before.
    void fullTableSpawnLeavesNoTrace() {
        GameSession session(makeFakeDialog);
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), 9);
        std::mt19937 engine(9);
        m_random.script({}, [&engine] { return static_cast<int>(engine() % 32768u); });
        std::array<SinkingDialog*, GameSession::kSlotCount> before{};
        for (int n = 0; n < GameSession::kSlotCount; ++n) {
            session.SpawnRandom();
            QCOMPARE(session.liveCount(), n + 1);
            before[n] = session.dialogAt(n);
        }
        const int windows = QApplication::topLevelWidgets().size();
        for (int n = 0; n < 20; ++n) {
            session.SpawnRandom();
            QVERIFY(session.Spawn(JokeCatalogue::kinds()[n % 30]) == nullptr);
        }
        for (int n = 0; n < GameSession::kSlotCount; ++n)
            QCOMPARE(session.dialogAt(n), before[n]);
        QCOMPARE(FakeJokeDialog::alive(), GameSession::kSlotCount);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QCoreApplication::sendPostedEvents(&owner);
        QVERIFY(owner.arrived().empty());
        session.End();
    }

    // Remove goes by identity: a pointer no slot holds is never touched (ASan would see it).
    void removeOfUnheldPointerIsHarmless() {
        GameSession session(makeFakeDialog);
        PostedMessages owner;
        session.Start(&owner, SinkwinMessage::type(), 1);
        SinkingDialog* removed = session.Spawn(JokeCatalogue::kinds()[0]);
        SinkingDialog* kept = session.Spawn(JokeCatalogue::kinds()[1]);
        QVERIFY(session.Remove(removed));
        QVERIFY(!session.Remove(removed));
        int local = 0;
        QVERIFY(!session.Remove(&local));
        QVERIFY(!session.Remove(nullptr));
        QCOMPARE(session.dialogAt(1), kept);
        session.End();
        QVERIFY(!session.Remove(kept));
        QCOMPARE(session.liveCount(), 0);
    }

    // A tick moves every live dialog by speed per full 50 ms; one spawned in the tick stays put.
    // Dialogs that fall off in the same tick notify in slot order, not in order of creation.
    void tickFallsInSlotOrder() {
        GameSession session(makeFakeDialog);
        PostedMessages owner(PostedMessages::removingFrom(session));
        session.Start(&owner, SinkwinMessage::type(), 1);
        const JokeKind& kind = JokeCatalogue::kinds()[0];
        SinkingDialog* a = session.Spawn(kind);
        SinkingDialog* b = session.Spawn(kind);
        SinkingDialog* c = session.Spawn(kind);
        a->OnErase();
        owner.delivered();
        SinkingDialog* d = session.Spawn(kind); // slot 0, made last
        QCOMPARE(session.dialogAt(0), d);

        const QRect start = b->GetWindowRect();
        QCOMPARE(start.top(), -start.height());
        // The spawn chance hits, and kind 1 of category 0 is drawn.
        m_random.script({0, 0}, [] { return kNoSpawn; });
        tick(session, 149);
        QCOMPARE(b->GetWindowRect().top(), start.top() + 2 * b->speed());
        QCOMPARE(b->GetWindowRect().left(), start.left());
        QCOMPARE(session.liveCount(), 4);
        SinkingDialog* fresh = session.dialogAt(3);
        QCOMPARE(fresh->GetWindowRect().top(), -fresh->GetWindowRect().height());

        owner.delivered();
        const std::size_t erased = owner.arrived().size();
        tick(session, 50 * 1000); // far enough for every dialog
        QCoreApplication::sendPostedEvents(&owner);
        QCOMPARE(owner.arrived().size(), erased + 4);
        QCOMPARE(owner.arrived()[erased].dialog, static_cast<const void*>(d));
        QCOMPARE(owner.arrived()[erased + 1].dialog, static_cast<const void*>(b));
        QCOMPARE(owner.arrived()[erased + 2].dialog, static_cast<const void*>(c));
        QCOMPARE(owner.arrived()[erased + 3].dialog, static_cast<const void*>(fresh));
        for (std::size_t i = erased; i < owner.arrived().size(); ++i) {
            QCOMPARE(owner.arrived()[i].points, 0);
            QVERIFY(owner.arrived()[i].handled);
        }
        QCOMPARE(session.liveCount(), 1); // a tick that long always spawns
        QCOMPARE(session.model().lives(), 1);
        session.End();
    }

    // A window the player dragged by its caption sinks on from where it was dropped: the next
    // tick tells the model, which records the move for the replay.
    void draggedDialogSinksFromWhereItIs() {
        GameSession session(makeFakeDialog);
        PostedMessages owner(PostedMessages::removingFrom(session));
        session.Start(&owner, SinkwinMessage::type(), 1);
        SinkingDialog* dlg = session.Spawn(JokeCatalogue::kinds()[0]);
        tick(session);
        dlg->move(300, 200); // as the caption's drag moves it
        tick(session, 100);
        QCOMPARE(dlg->GetWindowRect().topLeft(), QPoint(300, 200 + 2 * dlg->speed()));
        QCOMPARE(session.model().dialogAt(0)->rect.topLeft(), dlg->GetWindowRect().topLeft());
        const Replay::Step& move = session.model().replay().steps.end()[-2];
        QCOMPARE(move.type, Replay::Step::Move);
        QCOMPARE(QPoint(move.x, move.y), QPoint(300, 200));
        tick(session); // an undisturbed tick records no move
        QCOMPARE(session.model().replay().steps.back().type, Replay::Step::Tick);
        session.End();
    }

    // End destroys every dialog, posts nothing, and drops the notifications still waiting.
    void endDestroysEverythingAndPostsNothing() {
        GameSession session(makeFakeDialog);
        PostedMessages owner(PostedMessages::removingFrom(session));
        session.Start(&owner, SinkwinMessage::type(), 4);
        std::vector<QPointer<SinkingDialog>> dialogs;
        for (int n = 0; n < 10; ++n)
            dialogs.emplace_back(session.Spawn(JokeCatalogue::kinds()[n]));
        dialogs[2]->OnErase(); // its notification is still in the owner's queue
        session.End();
        QVERIFY(!session.IsRunning());
        QCOMPARE(session.liveCount(), 0);
        for (const auto& dlg : dialogs)
            QVERIFY(dlg.isNull());
        QCoreApplication::sendPostedEvents(&owner);
        QVERIFY(owner.arrived().empty());
        QCOMPARE(session.GetLevel(), 4);
    }

    // The owner may go before the game ends (at program exit): End still cleans up.
    void endAfterOwnerIsGone() {
        GameSession session(makeFakeDialog);
        auto* owner = new PostedMessages(PostedMessages::removingFrom(session));
        session.Start(owner, SinkwinMessage::type(), 1);
        session.Spawn(JokeCatalogue::kinds()[0])->OnErase();
        delete owner;
        session.End();
        QCOMPARE(session.liveCount(), 0);
    }

    void destructorDestroysLiveDialogs() {
        {
            GameSession session(makeFakeDialog);
            PostedMessages owner;
            session.Start(&owner, SinkwinMessage::type(), 1);
            session.Spawn(JokeCatalogue::kinds()[0]);
            session.Spawn(JokeCatalogue::kinds()[17]);
            QCOMPARE(FakeJokeDialog::alive(), 2);
        }
        QCOMPARE(FakeJokeDialog::alive(), 0);
    }

    // Whatever a game ends with passes the plausibility check of its start level: games of
    // random length on a clock that jumps by random ticks, dialogs erased at random, the score
    // summed from the points the owner receives. Between them the games pay out every value a
    // dialog can carry at the level, and no other.
    void playedResultsArePlausible_data() {
        QTest::addColumn<int>("level");
        for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level)
            QTest::addRow("level %d", level) << level;
    }
    void playedResultsArePlausible() {
        QFETCH(int, level);
        std::mt19937 engine(static_cast<unsigned>(level));
        std::mt19937 player(static_cast<unsigned>(100 + level));
        m_random.script({}, [&engine] { return static_cast<int>(engine() % 32768u); });
        GameSession session(makeFakeDialog);

        std::set<int> paid;
        std::int64_t mostErased = 0;
        for (int game = 0; game < 20; ++game) {
            PostedMessages owner(PostedMessages::removingFrom(session));
            session.Start(&owner, SinkwinMessage::type(), level);
            const std::uint32_t ticks = player() % 500u;
            for (std::uint32_t n = 0; n < ticks; ++n) {
                tick(session, 50u + player() % 1500u);
                for (int i = 0; i < GameSession::kSlotCount; ++i) {
                    SinkingDialog* dlg = session.dialogAt(i);
                    if (dlg && !dlg->hasNotified() && player() % 4u == 0)
                        dlg->OnErase();
                }
                owner.delivered();
            }
            session.End();

            std::int64_t score = 0;
            std::int64_t erased = 0;
            for (const PostedMessages::Received& note : owner.delivered()) {
                if (note.points == 0)
                    continue;
                score += note.points;
                ++erased;
                paid.insert(note.points);
            }
            const std::optional<std::string> reason =
                ScorePlausibility::Check(level, score, erased);
            QVERIFY2(!reason, qPrintable(QStringLiteral("game %1: score %2, %3 erased: %4")
                                             .arg(game)
                                             .arg(score)
                                             .arg(erased)
                                             .arg(QString::fromStdString(reason.value_or("")))));
            mostErased = std::max(mostErased, erased);
        }

        std::set<int> values;
        for (int d = level; d <= GameRules::MaxDifficulty(level); ++d)
            for (int speed = GameRules::kMinSpeed; speed <= GameRules::MaxSpeed(d); ++speed)
                values.insert(GameRules::Points(d, speed));
        QCOMPARE(paid, values);
        QVERIFY(mostErased > 20); // long games too, past the counts that are looked up
    }
private:
    FakeClock m_clock;
    ScriptedRandom m_random;
};

QTEST_MAIN(GameSessionTest)
#include "GameSessionTest.moc"
