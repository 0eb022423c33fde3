#include "game/shell/CMainFrame.h"
#include "game/core/ResultsLog.h"
#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "game/dialogs/PlainJokeKinds.h"
#include "game/dialogs/ResultDialog.h"
#include "game/res/GameMenus.h"
#include "game/session/GameSession.h"
#include "game/session/SinkingDialog.h"
#include "model/JokeCatalogue.h"
#include "model/ReplayCheck.h"
#include "tests/support/CapturedStderr.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeTickets.h"
#include "tests/support/ScriptedRandom.h"
#include "tests/support/UnprivilegedFiles.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <vector>

namespace {

// One real kind, so the frame deals with live dialogs of a real session.
const JokeKind& allOk() {
    return *JokeCatalogue::findTemplate(CAllOkDialog::kTemplateId);
}

// A draw that never gives 0 for the spawn chance at ticks of 1000 ms, at any difficulty.
constexpr int kNoSpawn = 32767;

struct Shown {
    int level, score, erased;
};

enum class State { Idle, Running, Report };

// The lines of the results log (the header first), none if there is no log.
QStringList loggedLines() {
    QFile file(ResultsLog::defaultPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class CMainFrameTest : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    ScriptedRandom m_random{{}, [] { return kNoSpawn; }};
    QTemporaryDir m_data; // where finished games are logged, instead of the user's folder
    std::vector<Shown> m_reports;
    std::function<void()> m_duringReport;

    void installReport(CMainFrame& frame) {
        frame.setReport([this](int level, int score, int erased) {
            m_reports.push_back({level, score, erased});
            if (m_duringReport)
                m_duringReport();
        });
    }
    // Lets one live dialog of the session end as the player or the screen would end it: erased,
    // or sunk off the bottom by ticks of a second (which spawn nothing).
    static void endOne(GameSession& session, bool erase) {
        for (int i = 0; i < GameSession::kSlotCount; ++i) {
            if (SinkingDialog* dlg = session.dialogAt(i); dlg && !dlg->hasNotified()) {
                if (erase)
                    dlg->OnErase();
                for (int n = 0; n < 100 && !dlg->hasNotified(); ++n)
                    session.TickBy(1000);
                QVERIFY(dlg->hasNotified());
                return;
            }
        }
        QFAIL("no live dialog");
    }

private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); }

    void init() {
        QDir(m_data.filePath("sinkwin")).removeRecursively();
        m_reports.clear();
        m_duringReport = nullptr;
        m_clock.set(0);
        ScreenSize::set(800, 600);
        GameCarry::process().ramp = 0;
    }

    void startsIdleWithoutTimer() {
        GameSession session;
        CMainFrame frame(session);
        QCOMPARE(frame.selectedLevel(), 1);
        QCOMPARE(frame.lives(), 0);
        QVERIFY(!frame.isTimerActive());
        QVERIFY(!frame.isVisible());
    }

    void commandUI_data() {
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        // Level 2 is selected in every row.
        const struct {
            const char* name;
            State state;
        } states[] = {
            {"idle", State::Idle}, {"running", State::Running}, {"report", State::Report}};
        // No game runs during the report: the commands are as when idle.
        for (const auto& s : states) {
            const bool idle = s.state != State::Running;
            const auto row = [&](const char* what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(s.name, what)));
            };
            *row("start") << s.state << int(menu::ID_GAME_START) << idle << false;
            *row("stop") << s.state << int(menu::ID_GAME_STOP) << !idle << false;
            *row("level 1") << s.state << int(menu::ID_LEVEL_1) << idle << false;
            *row("level 2") << s.state << int(menu::ID_LEVEL_2) << idle << true;
            *row("level 5") << s.state << int(menu::ID_LEVEL_5) << idle << false;
            *row("about") << s.state << int(menu::ID_APP_ABOUT) << true << false;
            *row("exit") << s.state << int(menu::ID_APP_EXIT) << true << false;
        }
    }
    void commandUI() {
        QFETCH(State, state);
        QFETCH(int, command);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        GameSession session;
        CMainFrame frame(session);
        installReport(frame);
        frame.OnLevel(2);
        CommandUI seen;
        if (state == State::Idle) {
            seen = frame.OnUpdateCommand(command);
        } else if (state == State::Running) {
            frame.OnStart();
            seen = frame.OnUpdateCommand(command);
        } else {
            frame.OnStart();
            m_duringReport = [&] { seen = frame.OnUpdateCommand(command); };
            frame.OnStop();
            QCOMPARE(m_reports.size(), std::size_t(1));
        }
        QCOMPARE(seen.enabled, enabled);
        QCOMPARE(seen.checked, checked);
    }

    void levelChosenStartsTheGame() {
        GameSession session;
        CMainFrame frame(session);
        QSignalSpy changed(&frame, &CMainFrame::stateChanged);
        frame.OnCommand(menu::ID_LEVEL_5);
        QCOMPARE(frame.selectedLevel(), 5);
        QCOMPARE(changed.count(), 1);
        frame.OnCommand(menu::ID_GAME_START);
        QVERIFY(session.IsRunning());
        QCOMPARE(session.GetLevel(), 5);
        QCOMPARE(session.GetDifficulty(), 5);
        // The level of a running game cannot change; the choice stays.
        frame.OnCommand(menu::ID_LEVEL_2);
        QCOMPARE(frame.selectedLevel(), 5);
        QCOMPARE(session.GetLevel(), 5);
    }

    void startRunsThePreciseTimer() {
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        QSignalSpy icons(&frame, &CMainFrame::trayIconChosen);
        frame.OnStart();
        QCOMPARE(frame.lives(), 5);
        QCOMPARE(frame.score(), 0);
        QCOMPARE(frame.erased(), 0);
        QCOMPARE(icons.count(), 1);
        QCOMPARE(icons.last().at(0).toInt(), 2);
        QVERIFY(frame.isTimerActive());
        QCOMPARE(frame.gameTimer().interval(), 50);
        QCOMPARE(frame.gameTimer().timerType(), Qt::PreciseTimer);
    }

    // Each row: the start level, then what happens to the live dialogs in turn: erased (true)
    // or fallen (false). Afterwards: the counters, the last icon and the report, if any.
    void dialogClosed_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<bool>>("events");
        QTest::addColumn<int>("lives");
        QTest::addColumn<int>("erased");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("reported");

        QTest::newRow("erased adds points, costs no life")
            << 1 << QList<bool>{true} << 5 << 1 << 2 << false;
        QTest::newRow("fallen at 5 lives") << 1 << QList<bool>{false} << 4 << 0 << 3 << false;
        QTest::newRow("fallen at 3 lives")
            << 2 << QList<bool>{false, false, false} << 2 << 0 << 5 << false;
        QTest::newRow("fallen at 2 lives")
            << 3 << QList<bool>{true, false, false, true, false, false} << 1 << 2 << 6 << false;
        QTest::newRow("fallen at the last life")
            << 4 << QList<bool>{false, true, false, true, true, false, false, false} << 5 << 0 << 1
            << true;
        QTest::newRow("nothing but falls")
            << 5 << QList<bool>{false, false, false, false, false} << 5 << 0 << 1 << true;
    }
    void dialogClosed() {
        QFETCH(int, level);
        QFETCH(QList<bool>, events);
        QFETCH(int, lives);
        QFETCH(int, erased);
        QFETCH(int, icon);
        QFETCH(bool, reported);

        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        QSignalSpy icons(&frame, &CMainFrame::trayIconChosen);
        frame.OnLevel(level);
        frame.OnStart();

        int points = 0;
        int erasedSoFar = 0;
        for (bool erase : events) {
            SinkingDialog* dlg = session.Spawn(allOk());
            QVERIFY(dlg);
            QCOMPARE(session.liveCount(), 1);
            if (erase) {
                points += dlg->points();
                erasedSoFar += 1;
            }
            endOne(session, erase);
            QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
            // The frame has had the session remove the dialog.
            QCOMPARE(session.liveCount(), 0);
        }

        QCOMPARE(frame.lives(), lives);
        QCOMPARE(icons.last().at(0).toInt(), icon);
        QCOMPARE(frame.isTimerActive(), !reported);
        QCOMPARE(session.IsRunning(), !reported);
        QCOMPARE(loggedLines().size(), reported ? 2 : 0);
        if (reported) {
            QCOMPARE(m_reports.size(), std::size_t(1));
            QCOMPARE(m_reports[0].level, level);
            QCOMPARE(m_reports[0].score, points);
            QCOMPARE(m_reports[0].erased, erasedSoFar);
            QCOMPARE(frame.score(), 0);
            QCOMPARE(frame.erased(), 0);
        } else {
            QVERIFY(m_reports.empty());
            QCOMPARE(frame.score(), points);
            QCOMPARE(frame.erased(), erased);
        }
    }

    void reportShowsStartLevelAfterRise() {
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        frame.OnLevel(3);
        frame.OnStart();
        for (int i = 0; i < 601; ++i) {
            m_clock.advance(50);
            frame.OnTimer();
            QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
        }
        QCOMPARE(session.GetDifficulty(), 4);
        // The icon shows the lives left during the report... and the idle icon once it is up.
        QSignalSpy icons(&frame, &CMainFrame::trayIconChosen);
        int iconDuringReport = 0;
        m_duringReport = [&] { iconDuringReport = icons.last().at(0).toInt(); };
        frame.OnStop();
        QCOMPARE(iconDuringReport, 1);
        QCOMPARE(m_reports.size(), std::size_t(1));
        QCOMPARE(m_reports[0].level, 3);
        QCOMPARE(session.liveCount(), 0);
    }

    void stopWhileIdleDoesNothing() {
        GameSession session;
        CMainFrame frame(session);
        installReport(frame);
        QSignalSpy changed(&frame, &CMainFrame::stateChanged);
        QSignalSpy icons(&frame, &CMainFrame::trayIconChosen);
        frame.OnCommand(menu::ID_GAME_STOP);
        QVERIFY(m_reports.empty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(icons.count(), 0);
        QCOMPARE(frame.lives(), 0);
    }

    void exitWhileIdleEndsAtOnce() {
        GameSession session;
        CMainFrame frame(session);
        installReport(frame);
        QSignalSpy exit(&frame, &CMainFrame::exitRequested);
        frame.OnCommand(menu::ID_APP_EXIT);
        QCOMPARE(exit.count(), 1);
        QVERIFY(m_reports.empty());
    }

    void exitWhileRunningShowsTheReportFirst() {
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        QSignalSpy exit(&frame, &CMainFrame::exitRequested);
        frame.OnLevel(2);
        frame.OnStart();
        SinkingDialog* dlg = session.Spawn(allOk());
        const int points = dlg->points();
        dlg->OnErase();
        session.Spawn(allOk());
        QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
        int exitsDuringReport = -1;
        m_duringReport = [&] { exitsDuringReport = int(exit.count()); };
        frame.OnCommand(menu::ID_APP_EXIT);
        QCOMPARE(exitsDuringReport, 0);
        QCOMPARE(exit.count(), 1);
        QCOMPARE(m_reports.size(), std::size_t(1));
        QCOMPARE(m_reports[0].level, 2);
        QCOMPARE(m_reports[0].score, points);
        QCOMPARE(m_reports[0].erased, 1);
        QVERIFY(!session.IsRunning());
        QCOMPARE(session.liveCount(), 0);
        QVERIFY(!frame.isTimerActive());
        QCOMPARE(loggedLines().size(), 2);
    }

    // The finished game is in the results log before its report shows, with the report's code.
    void stopLogsTheReportedResultFirst() {
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        frame.OnLevel(4);
        frame.OnStart();
        session.Spawn(allOk())->OnErase();
        QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
        QStringList loggedDuringReport;
        m_duringReport = [&] { loggedDuringReport = loggedLines(); };
        frame.OnCommand(menu::ID_GAME_STOP);

        QCOMPARE(m_reports.size(), std::size_t(1));
        const Shown& shown = m_reports[0];
        const auto report = PrepareGameOverReport(shown.level, shown.score, shown.erased);
        QCOMPARE(loggedDuringReport.size(), 2);
        QCOMPARE(loggedDuringReport[0], QStringLiteral("level,score,erased,code,ended,replay"));
        const QString line = loggedDuringReport[1];
        const QString result = QStringLiteral("4,%1,1,%2,").arg(shown.score).arg(report->m_strCode);
        QVERIFY2(line.startsWith(result), qPrintable(line + " / " + result));
        QVERIFY2(
            QRegularExpression(QStringLiteral(
                                   R"(,\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,\d{8}-\d{6}-[0-9a-f]{8}\.swr$)"))
                .match(line)
                .hasMatch(),
            qPrintable(line));
    }

    // Start takes the ticket at hand: the game starts from its seed and its replay names it. The
    // frame tells the source when the network is the game's own (no game running): at once,
    // not during the game, again once it has ended and before its report shows (not after
    // Exit). A ticket is for one game; the next starts without.
    void startsFromTheTicketAtHand() {
        m_random.release();
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        FakeTickets tickets;
        frame.setTickets(&tickets);
        QCOMPARE(tickets.idleSaid, std::vector<bool>{true});
        tickets.next = {QStringLiteral("t-42"), 20260101u, QStringLiteral("now"), {}};

        frame.OnStart();
        QCOMPARE(tickets.idleSaid, (std::vector<bool>{true, false}));
        QCOMPARE(session.model().replay().ticket, QStringLiteral("t-42"));
        QCOMPARE(session.model().replay().randomState, 20260101u);
        GameRandom fromSeed;
        fromSeed.setState(20260101u);
        QCOMPARE(session.model().carry().random.draw(), fromSeed.draw());
        session.Spawn(allOk())->OnErase();
        QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
        std::vector<bool> idleDuringReport;
        m_duringReport = [&] { idleDuringReport = tickets.idleSaid; };
        frame.OnStop();
        QCOMPARE(idleDuringReport, (std::vector<bool>{true, false, true}));

        // The game as it can be handed in: its result and the replay kept, byte for byte.
        const HandIn& game = frame.lastGame();
        QCOMPARE(game.level, 1);
        QCOMPARE(game.score, m_reports[0].score);
        QCOMPARE(game.erased, 1);
        QCOMPARE(loggedLines()[1].section(u',', 5), game.replayName);
        QCOMPARE(loggedLines()[1].section(u',', 3, 3), game.code);
        QFile kept(ResultsLog().replayFolder() + u'/' + game.replayName);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), game.replay);
        QVERIFY(ReplayFormat::toText(session.model().replay()).contains("\nticket t-42\n"));

        frame.OnStart();
        QVERIFY(session.model().replay().ticket.isEmpty());
        tickets.idleSaid.clear();
        frame.OnExit(); // no ticket for a game that will not come
        QCOMPARE(tickets.idleSaid, std::vector<bool>{});
        m_random.install();
    }

    // A game played by the timer, with the generator's real numbers, leaves a replay next to
    // the log, named by its line, that plays again to exactly the reported result.
    void playedGameLeavesAReplayThatVerifies() {
        m_random.release();
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        frame.OnLevel(5);
        frame.OnStart();
        for (int n = 0; n < 6000 && session.IsRunning(); ++n) {
            m_clock.advance(n % 9 == 0 ? 67 : 50);
            frame.OnTimer();
            if (n % 40 == 0)
                if (SinkingDialog* dlg = session.dialogAt(n % 3); dlg && !dlg->hasNotified())
                    dlg->OnErase();
            // Now and then the player drags a dialog back up by its caption.
            for (int slot = 0; n % 7 == 0 && slot < GameSession::kSlotCount; ++slot)
                if (SinkingDialog* dlg = session.dialogAt(slot); dlg && dlg->pos().y() > 50)
                    dlg->move(dlg->pos() - QPoint(0, 40));
            QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
        }
        frame.OnStop();
        m_random.install();

        QCOMPARE(m_reports.size(), std::size_t(1));
        const QStringList lines = loggedLines();
        QCOMPARE(lines.size(), 2);
        QFile file(ResultsLog().replayFolder() + u'/' + lines[1].section(u',', 5));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const ReplayCheck check = ReplayCheck::verifyFile(file.readAll());
        QVERIFY2(check.verdict == ReplayCheck::Verdict::Verified, qPrintable(check.reason));
        QCOMPARE(check.level, 5);
        QCOMPARE(check.score, m_reports[0].score);
        QCOMPARE(check.erased, m_reports[0].erased);
        QVERIFY(check.erased > 0);
        const std::vector<Replay::Step>& steps = session.model().replay().steps;
        QVERIFY(std::any_of(steps.begin(), steps.end(),
                            [](const Replay::Step& s) { return s.type == Replay::Step::Move; }));
    }

    // A log that cannot be written costs only its line and the replay: the report shows, and
    // stderr says why.
    void reportShowsWhenTheLogCannotBeWritten_data() {
        QTest::addColumn<bool>("full");
        QTest::newRow("full disk") << true;
        QTest::newRow("read-only folder") << false;
    }
    void reportShowsWhenTheLogCannotBeWritten() {
        QFETCH(bool, full);
        const QString folder = m_data.filePath("sinkwin");
        QVERIFY(QDir().mkpath(folder));
        if (full) {
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), ResultsLog::defaultPath()));
        } else {
            QFile::setPermissions(m_data.path(),
                                  QFile::permissions(m_data.path()) | QFile::ExeOther);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther);
        }
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        frame.OnStart();
        QByteArray problems;
        {
            CapturedStderr err;
            {
                const UnprivilegedFiles asPlayer;
                frame.OnStop();
            }
            problems = err.text();
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(m_reports.size(), std::size_t(1));
        QVERIFY(!frame.isReportOpen());
        // One line for the replay and one for the log's line, each saying where.
        const QList<QByteArray> lines = problems.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("sinkwin: the replay could not be kept: ") &&
                     lines[0].contains(folder.toUtf8()),
                 problems.constData());
        QVERIFY2(lines[1].startsWith("sinkwin: the result could not be logged: ") &&
                     lines[1].contains(folder.toUtf8()),
                 problems.constData());
    }

    // What the player can do while the report is open: a level chosen is taken (the next game
    // starts at it), Start and Stop start and stop nothing, Exit is honoured once, and the
    // finished game's counters are reset only after the report.
    void commandsDuringTheReport() {
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        installReport(frame);
        QSignalSpy exit(&frame, &CMainFrame::exitRequested);
        frame.OnStart();
        SinkingDialog* dlg = session.Spawn(allOk());
        const int points = dlg->points();
        dlg->OnErase();
        QCoreApplication::sendPostedEvents(&frame, SinkwinMessage::type());
        int scoreInReport = -1;
        bool runningInReport = true;
        CommandUI level1, level4;
        QSignalSpy changed(&frame, &CMainFrame::stateChanged);
        int changesInReport = -1;
        m_duringReport = [&] {
            changed.clear();
            frame.OnCommand(menu::ID_LEVEL_4);
            changesInReport = int(changed.count());
            level1 = frame.OnUpdateCommand(menu::ID_LEVEL_1);
            level4 = frame.OnUpdateCommand(menu::ID_LEVEL_4);
            frame.OnCommand(menu::ID_GAME_START);
            runningInReport = session.IsRunning() || frame.isTimerActive();
            frame.OnCommand(menu::ID_GAME_STOP);
            frame.OnCommand(menu::ID_APP_EXIT);
            scoreInReport = frame.score();
        };
        frame.OnStop();
        QCOMPARE(m_reports.size(), std::size_t(1));
        QCOMPARE(changesInReport, 1);
        QVERIFY(level1.enabled && !level1.checked);
        QVERIFY(level4.enabled && level4.checked);
        QVERIFY(!runningInReport);
        QCOMPARE(scoreInReport, points);
        QVERIFY(!session.IsRunning());
        QVERIFY(!frame.isTimerActive());
        QCOMPARE(exit.count(), 1);
        QCOMPARE(frame.lives(), 5);
        QCOMPARE(frame.score(), 0);
        QVERIFY(!frame.isReportOpen());
        // After the report a new game starts normally, at the level chosen during it.
        QCOMPARE(frame.selectedLevel(), 4);
        frame.OnStart();
        QVERIFY(session.IsRunning());
        QCOMPARE(session.GetLevel(), 4);
        QCOMPARE(frame.lives(), 5);
    }

    // The real report, minimised and behind another window: Start brings it back and activates
    // it, and starts no game.
    void startRaisesTheReport() {
        GameSession session(makeJokeDialog);
        CMainFrame frame(session);
        QWidget other;
        bool minimised = false;
        bool restored = false;
        bool active = false;
        bool running = true;
        QTimer::singleShot(0, &frame, [&] {
            QDialog* report = frame.reportWindow();
            QVERIFY(report);
            report->showMinimized();
            other.show();
            other.activateWindow();
            QTRY_VERIFY(other.isActiveWindow());
            minimised = report->isMinimized();
            frame.OnCommand(menu::ID_GAME_START);
            restored = !report->isMinimized() && report->isVisible();
            QTRY_VERIFY(report->isActiveWindow());
            active = true;
            running = session.IsRunning() || frame.isTimerActive();
            report->reject();
        });
        frame.OnStart();
        frame.OnStop();
        QVERIFY(minimised);
        QVERIFY(restored);
        QVERIFY(active);
        QVERIFY(!running);
        QVERIFY(!session.IsRunning());
        QVERIFY(!frame.reportWindow());
    }

    void closingTheWindowIsExit() {
        GameSession session;
        CMainFrame frame(session);
        installReport(frame);
        QSignalSpy exit(&frame, &CMainFrame::exitRequested);
        frame.show();
        QVERIFY(!frame.close());
        QCOMPARE(exit.count(), 1);
    }
};

QTEST_MAIN(CMainFrameTest)
#include "CMainFrameTest.moc"
