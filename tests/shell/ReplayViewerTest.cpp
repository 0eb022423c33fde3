/*
 * Tests the replay viewer by having the model play games under a scripted player, recording them
 * as replays, and then watching them through a session and main frame at the highest speed. While
 * a replay plays, a repeating timer checks each watched window against a fresh model that is fed
 * the same steps, and it tries a player's input on those windows once. Other tests check that the
 * same input does erase a dialog in a real game and that only Exit and About work while watching.
 * The last test checks that loading rejects missing, malformed, oversized or unverifiable files.
 * XDG_DATA_HOME points at a temporary folder, so nothingKept can check that no log or replay
 * folder appeared.
 */
#include "game/shell/ReplayViewer.h"
#include "game/core/ResultsLog.h"
#include "game/core/SinkwinMessage.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "game/dialogs/PlainJokeKinds.h"
#include "game/dialogs/ResultDialog.h"
#include "game/res/GameMenus.h"
#include "game/session/ClassicCaption.h"
#include "game/session/GameSession.h"
#include "game/session/SinkingDialog.h"
#include "game/shell/CMainFrame.h"
#include "model/JokeCatalogue.h"
#include "model/ReplayCheck.h"
#include "tests/model/ScriptedPlayer.h"
#include "tests/support/FakeTickets.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

// The recorded replay of a scripted game, together with the lives it ended with.
struct Game {
    Replay replay;
    int lives = 0; // left at the end
};

// A game played by the model with a scripted player, as the game would have recorded it.
Game play(const ScriptedPlayer::Script& script) {
    // A fresh carry for each game, so that no random state or ramp is carried over from an earlier
    // game.
    GameCarry carry;
    GameModel model(carry);
    // The view sizes each dialog by the script's font, so the replay records the sizes a desktop
    // with that font would give.
    ScriptedPlayer::SizingView view(script.font);
    ScriptedPlayer::play(model, script, view);
    return {model.replay(), model.lives()};
}

// The live dialogs (id: place) of the replay's game after its first `count` steps, as the
// rules play them.
std::map<int, QRect> dialogsAfter(const Replay& replay, std::size_t count) {
    // The random state and ramp are restored from the replay, so this model draws the same dialogs
    // that the recorded game drew.
    GameCarry carry;
    carry.random.setState(replay.randomState);
    carry.ramp = replay.ramp;
    GameModel model(carry);
    model.Start(replay.level, replay.screen);
    std::size_t spawn = 0;
    ScriptedPlayer::SizingView sizes;
    // The spawn index persists across calls: the n-th dialog sized during the Ticks gets the width
    // and height (a, b) of the n-th Spawn step, whatever font this desktop has.
    sizes.sizeOf = [&](const FallingDialog&) {
        while (replay.steps[spawn].type != Replay::Step::Spawn)
            ++spawn;
        const Replay::Step& step = replay.steps[spawn++];
        return QSize(static_cast<int>(step.a), static_cast<int>(step.b));
    };
    // Only Tick, Erase and Move steps are applied here; the Spawn steps are read by the size
    // callback during Tick.
    for (std::size_t i = 0; i < count; ++i) {
        const Replay::Step& step = replay.steps[i];
        if (step.type == Replay::Step::Tick)
            model.Tick(step.a, &sizes);
        else if (step.type == Replay::Step::Erase)
            model.Erase(static_cast<int>(step.a));
        else if (step.type == Replay::Step::Move)
            model.Move(static_cast<int>(step.a), QPoint(step.x, step.y));
    }
    // Every occupied slot contributes its dialog's id and rectangle, so the map holds exactly the
    // dialogs still live.
    std::map<int, QRect> live;
    for (int slot = 0; slot < GameModel::kSlotCount; ++slot)
        if (const FallingDialog* dlg = model.dialogAt(slot))
            live.emplace(dlg->id, dlg->rect);
    return live;
}

// What a player can do to a dialog: click each of its buttons, press Space, Enter and Esc on
// each, and drag it by its caption.
void tryToErase(SinkingDialog& dlg) {
    // In a watched game none of these inputs may erase a dialog, notify, or move its window.
    for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>()) {
        QTest::mouseClick(button, Qt::LeftButton);
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape})
            QTest::keyClick(button, key);
    }
    QWidget* caption = dlg.caption();
    // Pressing at (5, 5) and releasing at (60, 40) is a drag of 55 by 35 pixels, which would move
    // a played dialog.
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(caption, QPoint(60, 40));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(60, 40));
}

// What the report received (level, score, erased), plus the last icon the frame chose and the
// frame's lives at that moment.
struct Shown {
    int level, score, erased, icon, lives;
};

} // namespace

class ReplayViewerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data; // a results log would land here

    // True only when neither the results log nor the replay folder exists under the temporary data
    // home.
    bool nothingKept() const {
        return !QFile::exists(ResultsLog::defaultPath()) &&
               !QDir(ResultsLog().replayFolder()).exists();
    }

private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); }

    // Games ended each way are watched at the highest speed. While they play, every dialog of
    // the model has its window where the game had the dialog at that step, no other window
    // is left, the icon shows the lives, and what a player does to a window changes nothing.
    // The report shows the replay's result; nothing is logged.
    void watchesTheGameAsPlayed_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("eraseChance");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<int>("end");
        // Played on a desktop whose font makes every window larger than here.
        QTest::addColumn<bool>("otherFont");
        QTest::addColumn<double>("moveChance");

        // One game ends with Stop after some erases and drags, one runs without input until no
        // lives are left, and one ends with Exit and is sized with another font.
        QTest::newRow("stopped, dialogs erased and dragged")
            << 3 << 0.05 << 500 << int(Replay::End::Stop) << false << 0.03;
        QTest::newRow("the last life lost")
            << 5 << 0.0 << 5000 << int(Replay::End::Lives) << false << 0.0;
        QTest::newRow("exit during the game, another font")
            << 5 << 0.02 << 400 << int(Replay::End::Exit) << true << 0.0;
    }
    void watchesTheGameAsPlayed() {
        QFETCH(int, level);
        QFETCH(double, eraseChance);
        QFETCH(int, maxTicks);
        QFETCH(int, end);
        QFETCH(bool, otherFont);
        QFETCH(double, moveChance);

        ScriptedPlayer::Script script;
        if (otherFont)
            script.font = {9, 16};
        script.level = level;
        script.screen = QSize(800, 600);
        // Adding the level to the seed gives each row its own game.
        script.randomState = 20261213u + static_cast<std::uint32_t>(level);
        script.ramp = 29000; // the difficulty rises at once
        script.eraseChance = eraseChance;
        script.moveChance = moveChance;
        script.maxTicks = maxTicks;
        script.stopAs = end == int(Replay::End::Exit) ? Replay::End::Exit : Replay::End::Stop;
        // The lambda owns the timer and is mutable because next() advances it; each tick's elapsed
        // time comes from it.
        script.tick = [timer = ScriptedPlayer::PreciseTimer(7)]() mutable { return timer.next(); };
        const Game game = play(script);
        const Replay& replay = game.replay;
        QCOMPARE(int(replay.end), end);
        // A Move step is recorded exactly when the script could drag a dialog, which here means
        // only the first row.
        QCOMPARE(
            std::any_of(replay.steps.begin(), replay.steps.end(),
                        [](const Replay::Step& step) { return step.type == Replay::Step::Move; }),
            moveChance > 0);
        // The replay has to pass the check before it is watched, so any mismatch below comes from
        // the viewer and not from the recording.
        QVERIFY(ReplayCheck::verify(replay).verdict == ReplayCheck::Verdict::Verified);

        GameCarry carry;
        GameSession session(makeJokeDialog, carry);
        CMainFrame frame(session);
        FakeTickets tickets; // none is fetched for a watched game, nor used
        tickets.next = {QStringLiteral("unused"), 1u, {}, {}};
        frame.setTickets(&tickets);
        // The spy's last emission is the icon index the frame is showing now.
        QSignalSpy icons(&frame, &CMainFrame::trayIconChosen);
        std::vector<Shown> reports;
        frame.setReport([&](int level, int score, int erased) {
            reports.push_back({level, score, erased, icons.last().at(0).toInt(), frame.lives()});
        });
        ReplayViewer viewer(frame, replay, ReplayViewer::kMaxSpeed);
        QSignalSpy finished(&viewer, &ReplayViewer::finished);

        int checked = 0; // looks at the screen with dialogs on it
        bool tried = false;
        QString problem;
        QTimer look;
        look.setInterval(7);
        // Each look returns early once the session has stopped or a problem has been found, so the
        // first problem is the one reported.
        connect(&look, &QTimer::timeout, this, [&] {
            if (!session.IsRunning() || !problem.isEmpty())
                return;
            // The frame's posted messages are delivered first, so that the windows reflect the
            // model's current state before they are compared.
            QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
            const GameModel& model = session.model();
            // The number of steps the watched model has recorded so far; the fresh model replays
            // exactly this many.
            const int step = static_cast<int>(model.replay().steps.size());
            // All lives left gives icon 2, and each lost life adds one: with two lives lost the
            // icon is 4.
            const int expectedIcon = 2 + GameModel::kLivesPerGame - model.lives();
            if (icons.last().at(0).toInt() != expectedIcon)
                problem = QStringLiteral("step %1: icon %2 with %3 lives")
                              .arg(step)
                              .arg(icons.last().at(0).toInt())
                              .arg(model.lives());
            // The expected dialogs are rebuilt from the start on each look, so this work grows
            // with the length of the game.
            const std::map<int, QRect> played = dialogsAfter(replay, model.replay().steps.size());
            int windows = 0;
            // Each id ever spawned is checked: a dialog that has gone must have no window left,
            // and a live one must have a visible window at the played place.
            for (int id = 0; id < model.spawnedCount(); ++id) {
                SinkingDialog* w = session.window(id);
                const auto live = played.find(id);
                if (live == played.end()) {
                    if (w)
                        problem = QStringLiteral("step %1: dialog %2 has gone, its window not")
                                      .arg(step)
                                      .arg(id);
                    continue;
                }
                ++windows;
                const FallingDialog* dlg = model.find(id);
                // The model's rectangle must equal the replayed one, and so must the window's
                // top-left corner; the window's size is checked separately, against its own client
                // size.
                if (!w || !w->isVisible() || !dlg || dlg->rect != live->second ||
                    w->GetWindowRect().topLeft() != live->second.topLeft())
                    problem = QStringLiteral("step %1: dialog %2 is not where the game had it")
                                  .arg(step)
                                  .arg(id);
                // Its own size: its client area in a 3-pixel frame with an 18-pixel caption.
                else if (w->GetWindowRect().size() != w->clientPixelSize() + QSize(6, 24))
                    problem = QStringLiteral("step %1: dialog %2 was resized").arg(step).arg(id);
            }
            // Only looks that found at least one window count; at least 3 are required in the end.
            checked += windows > 0;
            // The player's input is tried once, on the first look that finds windows and no
            // problem.
            if (windows > 0 && !tried && problem.isEmpty()) {
                tried = true;
                const int score = model.score();
                for (int id = 0; id < model.spawnedCount(); ++id) {
                    if (SinkingDialog* w = session.window(id)) {
                        const QRect place = w->GetWindowRect();
                        tryToErase(*w);
                        // A window took the input if it notified, moved, or its dialog left the
                        // model.
                        if (w->hasNotified() || w->GetWindowRect() != place || !model.find(id))
                            problem = QStringLiteral("dialog %1 took the player's input").arg(id);
                    }
                }
                if (model.score() != score)
                    problem = QStringLiteral("the player's input scored");
            }
        });
        look.start();
        viewer.start();
        // The viewer has up to 30 seconds to finish playing.
        QTRY_VERIFY_WITH_TIMEOUT(!viewer.isPlaying(), 30000);
        look.stop();

        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(checked >= 3, qPrintable(QString::number(checked)));
        QVERIFY(tried);
        QCOMPARE(finished.count(), 1);
        // The watched model was given exactly the replay's game.
        QCOMPARE(ReplayFormat::toText(session.model().replay()), ReplayFormat::toText(replay));
        QCOMPARE(reports.size(), std::size_t(1));
        const Shown& shown = reports[0];
        QCOMPARE(shown.level, replay.level);
        QCOMPARE(shown.score, replay.score);
        QCOMPARE(shown.erased, replay.erased);
        // The code rebuilt from the shown result must match the code the replay recorded.
        QCOMPARE(PrepareGameOverReport(shown.level, shown.score, shown.erased)->m_strCode,
                 replay.code);
        QCOMPARE(shown.lives, game.lives);
        QCOMPARE(shown.icon, 1); // idle, as during a game's report
        QVERIFY(!session.IsRunning());
        QCOMPARE(session.liveCount(), 0);
        QVERIFY(nothingKept());
        // The idle states the frame reported to the ticket source must be exactly true and then
        // false.
        QCOMPARE(tickets.idleSaid, (std::vector<bool>{true, false}));
        // The id is unchanged, so no ticket was taken.
        QCOMPARE(tickets.next.id, QStringLiteral("unused"));
    }

    // The same click erases a dialog of a game: the watched windows ignore it, not the test.
    void theClickErasesInAGame() {
        // A real game that is not being watched: the frame starts, a dialog is spawned from the
        // catalogue's template, and the same inputs erase it and count it.
        GameCarry carry;
        GameSession session(makeJokeDialog, carry);
        CMainFrame frame(session);
        frame.OnStart();
        SinkingDialog* dlg = session.Spawn(*JokeCatalogue::findTemplate(CAllOkDialog::kTemplateId));
        QVERIFY(dlg);
        tryToErase(*dlg);
        QVERIFY(dlg->isErased());
        QCOMPARE(frame.erased(), 1);
        session.End();
    }

    // While a replay is watched the game cannot be played: Start, Stop and the levels are off
    // and do nothing; Exit ends the watching at once, without a report, and keeps nothing.
    void onlyExitAndAboutWhileWatching() {
        ScriptedPlayer::Script script;
        script.level = 4;
        script.maxTicks = 3000;
        script.eraseChance = 0.01;
        const Replay replay = play(script).replay;
        GameCarry carry;
        GameSession session(makeJokeDialog, carry);
        CMainFrame frame(session);
        int reports = 0;
        frame.setReport([&](int, int, int) { ++reports; });
        QSignalSpy exit(&frame, &CMainFrame::exitRequested);
        ReplayViewer viewer(frame, replay, ReplayViewer::kMaxSpeed);
        QSignalSpy finished(&viewer, &ReplayViewer::finished);
        viewer.start();
        // Waiting for live dialogs means the commands are checked while the watched game is
        // playing.
        QTRY_VERIFY_WITH_TIMEOUT(session.liveCount() > 0, 20000);

        // Only About and Exit are enabled, and level 4, the replay's level, carries the check
        // mark.
        const struct {
            int id;
            bool enabled, checked;
        } commands[] = {{menu::ID_GAME_START, false, false}, {menu::ID_GAME_STOP, false, false},
                        {menu::ID_LEVEL_1, false, false},    {menu::ID_LEVEL_4, false, true},
                        {menu::ID_APP_ABOUT, true, false},   {menu::ID_APP_EXIT, true, false}};
        for (const auto& c : commands) {
            const CommandUI ui = frame.OnUpdateCommand(c.id);
            QVERIFY2(ui.enabled == c.enabled && ui.checked == c.checked,
                     qPrintable(QString::number(c.id)));
        }
        // Stop, Start and a level are sent anyway, and none of them may change the level, the
        // watching or the report count.
        for (int id : {menu::ID_GAME_STOP, menu::ID_GAME_START, menu::ID_LEVEL_2})
            frame.OnCommand(id);
        // The frame's own selected level stays 1, even though the replay is at level 4.
        QCOMPARE(frame.selectedLevel(), 1);
        QVERIFY(session.isWatching());
        QVERIFY(viewer.isPlaying());
        QCOMPARE(reports, 0);

        // Exit asks once to quit, ends the session and its windows, and makes the viewer emit
        // finished, all without a report.
        frame.OnCommand(menu::ID_APP_EXIT);
        QCOMPARE(exit.count(), 1);
        QVERIFY(!session.IsRunning());
        QCOMPARE(session.liveCount(), 0);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(reports, 0);
        QVERIFY(nothingKept());
    }

    // Only a replay that a game can produce is shown: the file is read and checked first.
    void loadsOnlyWhatAGameCanPlay_data() {
        QTest::addColumn<QByteArray>("file"); // empty: no such file
        // Status 0 means the file loaded, 1 means the result does not match its game, and 2 means
        // it was missing, unreadable or too large.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");

        ScriptedPlayer::Script script;
        script.maxTicks = 200;
        const Replay replay = play(script).replay;
        // The same steps with a score 100 higher, so the claimed result is not the one the game
        // gives.
        Replay higher = replay;
        higher.score += 100;
        QTest::newRow("a verified replay") << ReplayFormat::toFile(replay) << 0 << QString();
        QTest::newRow("as text") << ReplayFormat::toText(replay) << 0 << QString();
        QTest::newRow("no such file")
            << QByteArray() << 2 << QStringLiteral("No such file or directory");
        QTest::newRow("not a replay")
            << QByteArray("level,score\n") << 2 << QStringLiteral("line 1");
        // One byte more than the limit, filled with 'x'; only the message's prefix is checked.
        QTest::newRow("over 2 MiB")
            << QByteArray(ReplayFormat::kMaxFileBytes + 1, 'x') << 2 << QString();
        QTest::newRow("a result its game does not give")
            << ReplayFormat::toFile(higher) << 1 << QStringLiteral("the replay says");
    }
    void loadsOnlyWhatAGameCanPlay() {
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("game.swr"));
        // An empty column writes no file, so the path does not exist.
        if (!file.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        Replay replay;
        QString problem;
        // load returns the status and fills either the replay or the problem.
        QCOMPARE(ReplayViewer::load(path, replay, problem), status);
        if (status == 0) {
            QVERIFY(problem.isEmpty());
            QVERIFY(replay.tickCount() > 0);
        } else {
            // Every message starts with "sinkwin: ", then the path and ": ", followed by "invalid:
            // " only for status 1; it must hold the expected words and fit on one line.
            const QString start =
                QStringLiteral("sinkwin: %1: %2")
                    .arg(path, status == 1 ? QStringLiteral("invalid: ") : QString());
            QVERIFY2(problem.startsWith(start) && problem.contains(says) &&
                         !problem.contains(u'\n'),
                     qPrintable(problem));
        }
    }
};

QTEST_MAIN(ReplayViewerTest)
#include "ReplayViewerTest.moc"
