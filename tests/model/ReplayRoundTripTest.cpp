#include "common/ScoreCode.h"
#include "model/GameModel.h"
#include "model/Replay.h"
#include "model/ReplayCheck.h"
#include "tests/model/ScriptedPlayer.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <random>

namespace {

// Two replays are the same game when every field and every step is the same.
bool sameReplay(const Replay& a, const Replay& b) {
    if (a.steps.size() != b.steps.size())
        return false;
    for (std::size_t i = 0; i < a.steps.size(); ++i)
        if (a.steps[i].type != b.steps[i].type || a.steps[i].a != b.steps[i].a ||
            a.steps[i].b != b.steps[i].b)
            return false;
    return a.program == b.program && a.level == b.level && a.screen == b.screen &&
           a.randomState == b.randomState && a.ramp == b.ramp && a.end == b.end &&
           a.score == b.score && a.erased == b.erased && a.code == b.code;
}

} // namespace

// Every game the model plays, whatever the player and the timer do, is written, read back and
// verified to exactly the result the model reported.
class ReplayRoundTripTest : public QObject {
    Q_OBJECT

    // Writes, reads and verifies the last game of `model`, which reported its result.
    static void verifiesToTheResult(const GameModel& model) {
        const Replay& replay = model.replay();
        QVERIFY(model.hasEnded());
        QCOMPARE(replay.code, QString::fromStdString(
                                  ScoreCode(model.GetLevel(), model.score(), model.erased())));

        const QByteArray text = ReplayFormat::toText(replay);
        Replay fromText;
        QString error;
        QVERIFY2(ReplayFormat::read(text, fromText, error), qPrintable(error));
        QVERIFY(sameReplay(fromText, replay));
        QCOMPARE(ReplayFormat::toText(fromText), text);

        const QByteArray file = ReplayFormat::toFile(replay);
        QVERIFY(file.startsWith("\x1f\x8b"));
        const ReplayCheck check = ReplayCheck::verifyFile(file);
        QVERIFY2(check.verdict == ReplayCheck::Verdict::Verified, qPrintable(check.reason));
        QCOMPARE(check.reason, QString());
        QCOMPARE(check.level, model.GetLevel());
        QCOMPARE(check.score, model.score());
        QCOMPARE(check.erased, model.erased());
        QCOMPARE(check.code, replay.code);
        QCOMPARE(check.ticks, replay.tickCount());
    }

private slots:
    // Many games: every level, screens from small to tall, fonts from small to large, timers
    // steady and busy, players from idle to quick; some end by Stop or Exit, others when the
    // last life goes.
    void scriptedGames_data() {
        QTest::addColumn<int>("seed");
        QTest::addColumn<QString>("timer");
        for (const char* timer : {"50", "51", "67", "120", "busy", "very busy"})
            for (int seed = 1; seed <= 10; ++seed)
                QTest::addRow("%s ms, seed %d", timer, seed) << seed << QString(timer);
    }
    void scriptedGames() {
        QFETCH(int, seed);
        QFETCH(QString, timer);
        std::mt19937 pick(static_cast<std::uint32_t>(seed * 7919 + timer.size()));
        auto upTo = [&pick](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(pick);
        };
        ScriptedPlayer::Script script;
        script.level = upTo(1, 5);
        script.screen =
            QSize(upTo(ReplayCheck::kMinScreen, 3840), upTo(ReplayCheck::kMinScreen, 2160));
        script.randomState = static_cast<std::uint32_t>(pick());
        script.ramp = upTo(0, GameModel::kRampMilliseconds);
        script.font = {upTo(3, 24), upTo(6, 48)};
        script.eraseChance = std::array{0.0, 0.01, 0.03, 0.1, 0.5}[upTo(0, 4)];
        script.playerSeed = static_cast<std::uint32_t>(pick());
        script.maxTicks = upTo(1, 12000);
        script.stopAs = upTo(0, 1) ? Replay::End::Stop : Replay::End::Exit;
        ScriptedPlayer::PreciseTimer busy(static_cast<std::uint32_t>(pick()),
                                          timer == "busy" ? 20 : 3, timer == "busy" ? 100 : 400);
        if (timer.front().isDigit())
            script.tick = [ms = timer.toUInt()] { return ms; };
        else
            script.tick = [&busy] { return busy.next(); };

        GameCarry carry;
        GameModel model(carry);
        ScriptedPlayer::SizingView view(script.font);
        ScriptedPlayer::play(model, script, view);
        verifiesToTheResult(model);
        QCOMPARE(view.created,
                 int(std::count_if(model.replay().steps.begin(), model.replay().steps.end(),
                                   [](const auto& s) { return s.type == Replay::Step::Spawn; })));
    }

    // The generator and the ramp carry over from one game to the next in a process; each
    // replay starts from where its game started, and the second game is not the first again.
    void gamesInARowCarryOver() {
        GameCarry carry;
        GameModel model(carry);
        ScriptedPlayer::SizingView view;
        carry.random.setState(99);
        carry.ramp = 0;
        QByteArray previous;
        for (int game = 0; game < 4; ++game) {
            const std::uint32_t state = carry.random.state();
            const std::int32_t ramp = carry.ramp;
            model.Start(2 + game % 3, QSize(800, 600), QStringLiteral("1.0.0.111"));
            std::mt19937 player(static_cast<std::uint32_t>(game));
            for (int tick = 0; tick < 700 + 333 * game && model.IsRunning(); ++tick) {
                model.Tick(50 + tick % 7, &view);
                for (int slot = 0; slot < GameModel::kSlotCount; ++slot)
                    if (const FallingDialog* dlg = model.dialogAt(slot); dlg && player() % 8 == 0)
                        model.Erase(dlg->id);
            }
            model.Stop();
            QCOMPARE(model.replay().randomState, state);
            QCOMPARE(model.replay().ramp, ramp);
            verifiesToTheResult(model);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(ReplayFormat::toText(model.replay()) != previous);
            previous = ReplayFormat::toText(model.replay());
        }
        QVERIFY(carry.ramp != 0);
    }

    // A player who never erases loses the game to its fifth fallen dialog; the replay ends there.
    void lostGame() {
        GameCarry carry;
        GameModel model(carry);
        ScriptedPlayer::SizingView view;
        ScriptedPlayer::Script script;
        script.level = 4;
        script.screen = QSize(640, 200);
        script.randomState = 5;
        script.eraseChance = 0;
        script.maxTicks = 1 << 30;
        const ScriptedPlayer::Played played = ScriptedPlayer::play(model, script, view);
        QCOMPARE(played.falls, GameModel::kLivesPerGame);
        QCOMPARE(model.endedBy(), Replay::End::Lives);
        QCOMPARE(model.lives(), 0);
        QCOMPARE(model.score(), 0);
        verifiesToTheResult(model);
        QVERIFY(ReplayFormat::toText(model.replay())
                    .endsWith("\nend lives\nresult 0 0 " + model.replay().code.toLatin1() + "\n"));
    }

    // All 100 slots taken: the next dialog is made and dropped, and leaves only its size in the
    // replay (and its place in the order of spawning).
    void fullSlotsDropSpawns() {
        GameCarry carry;
        GameModel model(carry);
        ScriptedPlayer::SizingView view;
        ScriptedPlayer::Script script;
        script.level = 5;
        script.screen = QSize(ReplayCheck::kMaxScreen, ReplayCheck::kMaxScreen);
        script.randomState = 3;
        script.eraseChance = 0;
        script.eraseBelow = ReplayCheck::kMaxScreen - 200;
        script.maxTicks = 12000;
        const ScriptedPlayer::Played played = ScriptedPlayer::play(model, script, view);
        QCOMPARE(played.falls, 0);
        QVERIFY2(view.dropped > 0, "no spawn found the slots full");
        QCOMPARE(view.shown + view.dropped, view.created);
        verifiesToTheResult(model);
    }

    // Replays written by this version, kept in the repository: they must verify as long as
    // the format's version is 1, or players' files of today would be refused tomorrow.
    void keptReplaysStillVerify() {
        const QDir kept(QStringLiteral(SINKWIN_KEPT_REPLAYS));
        const QStringList names = kept.entryList(QDir::Files);
        QVERIFY(names.size() >= 2);
        for (const QString& name : names) {
            QFile file(kept.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            Replay replay;
            QString error;
            QVERIFY2(ReplayFormat::read(bytes, replay, error), qPrintable(name + ": " + error));
            const ReplayCheck check = ReplayCheck::verify(replay);
            QVERIFY2(check.verdict == ReplayCheck::Verdict::Verified,
                     qPrintable(name + ": " + check.reason));
            QCOMPARE(check.score, replay.score);
        }
    }

    // Plain text, as a person may write or mend it, is read as well as the compressed file.
    // A game started from a ranking's ticket names it, and reads back with it.
    void ticketRoundTrip() {
        GameCarry carry;
        GameModel model(carry);
        ScriptedPlayer::SizingView view;
        ScriptedPlayer::Script script;
        script.maxTicks = 200;
        ScriptedPlayer::play(model, script, view);
        Replay replay = model.replay();
        replay.ticket = QStringLiteral("Tk-0123_abc");
        const QByteArray text = ReplayFormat::toText(replay);
        QVERIFY(text.contains("\nramp " + QByteArray::number(replay.ramp) + "\nticket Tk-0123_abc\n"));
        Replay read;
        QString error;
        QVERIFY2(ReplayFormat::read(ReplayFormat::toFile(replay), read, error), qPrintable(error));
        QCOMPARE(read.ticket, replay.ticket);
        QCOMPARE(ReplayFormat::toText(read), text);
        QVERIFY(!ReplayFormat::isTicket(QString(ReplayFormat::kMaxTicketLength + 1, u'a')));
        QVERIFY(ReplayFormat::isTicket(QString(ReplayFormat::kMaxTicketLength, u'a')));
    }

    void readsPlainText() {
        GameCarry carry;
        GameModel model(carry);
        ScriptedPlayer::SizingView view;
        ScriptedPlayer::Script script;
        script.maxTicks = 3000;
        script.eraseChance = 0.2;
        ScriptedPlayer::play(model, script, view);
        const ReplayCheck check = ReplayCheck::verifyFile(ReplayFormat::toText(model.replay()));
        QVERIFY2(check.verdict == ReplayCheck::Verdict::Verified, qPrintable(check.reason));
        QCOMPARE(check.score, model.score());
    }
};

QTEST_GUILESS_MAIN(ReplayRoundTripTest)
#include "ReplayRoundTripTest.moc"
