#pragma once

#include "game/core/RankingApi.h"
#include "game/shell/CommandActions.h"
#include "model/Replay.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>

class GameSession;
class TicketSource;
class QDialog;
class QLabel;

// The hub of the game. Normally never shown: the player reaches it through the icon's menu,
// whose commands arrive here. It owns the game timer (50 ms, driving the session's Tick), the
// selected level and the game counters, receives the dialogs' notifications (SinkwinMessage),
// and performs the game operations: start game, dialog closed, stop game (which ends in the
// game-over report) and Exit.
//
// Where the desktop has no notification area, the frame itself is shown: a small window with
// the game's menu bar and the lives icon; closing it is Exit.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Shows the report and returns when the player has closed it.
    using Report = std::function<void(int level, int score, int erased)>;

    explicit CMainFrame(GameSession& session, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Replaces the game-over report (tests); an empty function restores the real one.
    void setReport(Report report);
    // Where game tickets come from (none: every game starts without one). Each game takes the
    // ticket at hand at Start; the source may use the network only while no game runs.
    void setTickets(TicketSource* tickets);
    // The last finished game as it can be handed in to a ranking.
    const HandIn& lastGame() const { return m_lastGame; }

    void OnStart();
    void OnStop();
    void OnLevel(int level);
    void OnExit();
    // A joke dialog is done: erased with its points, or fallen off the screen with 0.
    void OnDialogClosed(const void* dialog, int points);
    void OnTimer();
    // Routes a menu command to its handler (About is the application's, not the frame's).
    // While the report is open, Start brings the report forward instead of starting a game.
    void OnCommand(int id);
    // Raises and activates the open report, restoring it if it was minimised.
    void RaiseReport();

    // Watching a replay (ReplayViewer): the session plays `replay`'s game, and the counters, the
    // icon and the report follow it as they follow a game; no timer runs (the viewer plays the
    // ticks). From now on only About and Exit do anything: Start, Stop and the levels are
    // disabled (the watched game's level checked). Exit ends the watching at once, without a
    // report.
    void StartWatching(const Replay& replay);
    // The watched game ends as it ended (`how`): its report shows, and this returns when it is
    // closed. Nothing is kept: a watched game is no new result, and has its replay already.
    void StopWatching(Replay::End how);
    bool isWatching() const { return m_bWatching; }

    // The command-UI rules: whether a command is enabled and checked right now.
    CommandUI OnUpdateCommand(int id) const;

    // Chooses the icon for the running state and the lives and announces it (trayIconChosen).
    void UpdateTrayIcon();

    // Shows the frame as the game's window (no notification area): a tool window of the fixed
    // size 200 x 120, centred, with menu 128 built from `actions`.
    void ShowAsWindow(CommandActions& actions);
    // Shows `icon` as the window's icon and in its client area.
    void SetIcon(const QIcon& icon);

    int selectedLevel() const { return m_nSelectedLevel; }
    // The game's counters, kept by the model: five lives, no score between games.
    int lives() const;
    int score() const;
    int erased() const;
    bool isReportOpen() const { return m_bInReport; }
    // The report window while the real report is open, else nullptr.
    QDialog* reportWindow() const { return m_reportWindow; }
    bool isTimerActive() const { return m_timer.isActive(); }
    const QTimer& gameTimer() const { return m_timer; }
    GameSession& session() const { return m_session; }

signals:
    // The icon of this index (1 to 6) should be shown.
    void trayIconChosen(int index);
    // Enabled or checked states of the commands may have changed.
    void stateChanged();
    // Exit: the program should end once control returns to the event loop.
    void exitRequested();
    // ID_APP_ABOUT arrived here; the application shows the About box.
    void aboutRequested();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Stop and Exit: ends a running game (`how`, as its replay says), keeps its result and
    // replay, and shows the report.
    void stopGame(Replay::End how);
    void showReport(int level, int score, int erased);

    GameSession& m_session;
    QTimer m_timer;
    Report m_report;
    TicketSource* m_tickets = nullptr;
    HandIn m_lastGame;
    QPointer<QDialog> m_reportWindow;
    QLabel* m_iconView = nullptr;

    int m_nSelectedLevel = 1;
    bool m_bInReport = false;
    bool m_bWatching = false;
};
