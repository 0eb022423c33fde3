#include "game/shell/CMainFrame.h"

#include "common/GameRules.h"
#include "game/core/ResultsLog.h"
#include "game/core/SinkwinMessage.h"
#include "game/core/TicketFetcher.h"
#include "game/dialogs/ResultDialog.h"
#include "game/res/GameStrings.h"
#include "game/session/GameSession.h"
#include "model/Replay.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <cstdio>

namespace {

constexpr int kTickMilliseconds = 50;
constexpr int kLivesPerGame = GameModel::kLivesPerGame;
constexpr int kIdleIcon = 1;

// Keeps the game's replay and its result in the results log, so that both outlive the report.
// A failure costs only what could not be written; the player is told on stderr and still sees
// the report. Returns the game as it can be handed in to a ranking.
HandIn keepResult(const GameModel& model) {
    const ResultsLog log;
    const QDateTime ended = QDateTime::currentDateTime();
    const Replay& replay = model.replay();
    HandIn game{model.GetLevel(),
                model.score(),
                model.erased(),
                replay.code,
                {},
                ReplayFormat::toFile(replay)};
    if (const QString problem = log.keepReplay(game.replay, ended, replay.code, game.replayName);
        !problem.isEmpty())
        std::fprintf(stderr, "sinkwin: the replay could not be kept: %s\n", qPrintable(problem));
    if (const QString problem =
            log.append(model.GetLevel(), model.score(), model.erased(), ended, game.replayName);
        !problem.isEmpty())
        std::fprintf(stderr, "sinkwin: the result could not be logged: %s\n", qPrintable(problem));
    return game;
}

} // namespace

CMainFrame::CMainFrame(GameSession& session, QWidget* parent)
    : QMainWindow(parent), m_session(session) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(GameStrings::kAppTitle);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &CMainFrame::OnTimer);
    setReport({});
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::setReport(Report report) {
    if (!report)
        report = [this](int level, int score, int erased) { showReport(level, score, erased); };
    m_report = std::move(report);
}

void CMainFrame::setTickets(TicketSource* tickets) {
    m_tickets = tickets;
    if (m_tickets)
        m_tickets->setIdle(!m_session.IsRunning());
}

void CMainFrame::showReport(int level, int score, int erased) {
    // Modal for no window in particular: the icon's menu (and the frame's own menu) stay
    // usable while it is open, and bring it forward when it is hidden behind other windows.
    const std::unique_ptr<ResultDialog> report =
        PrepareGameOverReport(level, score, erased, m_lastGame, !m_bWatching);
    report->setWindowModality(Qt::WindowModal);
    m_reportWindow = report.get();
    report->exec();
}

void CMainFrame::RaiseReport() {
    if (!m_reportWindow)
        return;
    if (m_reportWindow->isMinimized())
        m_reportWindow->showNormal();
    m_reportWindow->raise();
    m_reportWindow->activateWindow();
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == SinkwinMessage::type()) {
        const auto* message = static_cast<const SinkwinMessage*>(event);
        OnDialogClosed(message->dialog(), message->points());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Closing the window is Exit; the window itself goes when the program ends.
    event->ignore();
    OnExit();
}

void CMainFrame::OnCommand(int id) {
    if (m_bWatching && id != menu::ID_APP_ABOUT && id != menu::ID_APP_EXIT)
        return;
    // No game starts while the last one's report is open: its counters are reset only when
    // the report closes. Start brings the report forward instead, so that a player who lost it
    // behind other windows or minimised it finds it again.
    if (m_bInReport && id == menu::ID_GAME_START) {
        RaiseReport();
        return;
    }
    switch (id) {
    case menu::ID_GAME_START:
        OnStart();
        break;
    case menu::ID_GAME_STOP:
        OnStop();
        break;
    case menu::ID_APP_EXIT:
        OnExit();
        break;
    case menu::ID_APP_ABOUT:
        emit aboutRequested();
        break;
    default:
        if (const int level = menu::levelOf(id))
            OnLevel(level);
        break;
    }
}

CommandUI CMainFrame::OnUpdateCommand(int id) const {
    // A watched replay, its report included, can be left (Exit), not played: the game's
    // commands are off, and its level is checked.
    if (m_bWatching) {
        const int level = menu::levelOf(id);
        if (id == menu::ID_GAME_START || id == menu::ID_GAME_STOP || level)
            return {false, level != 0 && level == m_session.GetLevel()};
        return {true, false};
    }
    // No game runs while the report of the last one is open: Start and the levels are
    // enabled then, as when idle (Start brings the report forward, see OnCommand).
    const bool idle = !m_session.IsRunning();
    if (id == menu::ID_GAME_START)
        return {idle, false};
    if (id == menu::ID_GAME_STOP)
        return {!idle, false};
    if (const int level = menu::levelOf(id))
        return {idle, level == m_nSelectedLevel};
    return {true, false};
}

void CMainFrame::OnLevel(int level) {
    if (m_session.IsRunning() || level < GameRules::kMinLevel || level > GameRules::kMaxLevel)
        return;
    m_nSelectedLevel = level;
    emit stateChanged();
}

void CMainFrame::OnStart() {
    if (m_session.IsRunning() || m_bInReport)
        return;
    // The ticket at hand, if any: the network is never waited for.
    const GameTicket ticket = m_tickets ? m_tickets->take() : GameTicket{};
    if (m_tickets)
        m_tickets->setIdle(false);
    m_session.Start(this, SinkwinMessage::type(), m_nSelectedLevel, ticket);
    UpdateTrayIcon();
    m_timer.start();
    emit stateChanged();
}

void CMainFrame::StartWatching(const Replay& replay) {
    if (m_session.IsRunning() || m_bInReport)
        return;
    m_bWatching = true;
    // Watching is no game to fetch a ticket for.
    if (m_tickets)
        m_tickets->setIdle(false);
    m_session.StartWatching(this, SinkwinMessage::type(), replay);
    UpdateTrayIcon();
    emit stateChanged();
}

void CMainFrame::StopWatching(Replay::End how) {
    if (m_bWatching)
        stopGame(how);
}

void CMainFrame::OnTimer() {
    m_session.Tick();
}

void CMainFrame::OnDialogClosed(const void* dialog, int points) {
    // The model counted the dialog when it was erased or sank: here its window goes, and the
    // game ends when that was the last life.
    m_session.Remove(dialog);
    if (points != 0)
        return;
    if (m_session.model().hasEnded())
        OnStop();
    UpdateTrayIcon();
}

void CMainFrame::OnStop() {
    stopGame(Replay::End::Stop);
}

void CMainFrame::stopGame(Replay::End how) {
    if (!m_session.IsRunning())
        return;
    m_timer.stop();
    m_session.End(how);
    UpdateTrayIcon();
    const GameModel& model = m_session.model();
    // A watched game is no new result: nothing is kept, and there is nothing to hand in. The
    // next game's ticket is fetched while the report is read; after Exit there is none.
    if (!m_bWatching) {
        m_lastGame = keepResult(model);
        if (m_tickets && how != Replay::End::Exit)
            m_tickets->setIdle(true);
    }

    m_bInReport = true;
    emit stateChanged();
    m_report(model.GetLevel(), model.score(), model.erased());
    m_bInReport = false;

    m_session.model().ResetCounters();
    emit stateChanged();
}

void CMainFrame::OnExit() {
    if (m_bWatching) {
        // Watching ends without the report: the watched game's result is where it ends.
        if (m_session.IsRunning())
            m_session.End(Replay::End::Exit);
        UpdateTrayIcon();
    } else {
        stopGame(Replay::End::Exit);
    }
    emit exitRequested();
}

int CMainFrame::lives() const { return m_session.model().lives(); }
int CMainFrame::score() const { return m_session.model().score(); }
int CMainFrame::erased() const { return m_session.model().erased(); }

void CMainFrame::UpdateTrayIcon() {
    const int lives = this->lives();
    int index = 0;
    if (!m_session.IsRunning())
        index = kIdleIcon;
    else if (lives >= 1 && lives <= kLivesPerGame)
        index = kIdleIcon + 1 + (kLivesPerGame - lives);
    if (index != 0)
        emit trayIconChosen(index);
}

void CMainFrame::ShowAsWindow(CommandActions& actions) {
    if (menuBar()->actions().isEmpty())
        actions.fill(menuBar(), menu::mainMenu());
    if (!m_iconView) {
        m_iconView = new QLabel(this);
        m_iconView->setAlignment(Qt::AlignCenter);
        m_iconView->setPixmap(windowIcon().pixmap(32, 32));
        setCentralWidget(m_iconView);
        statusBar()->setSizeGripEnabled(false);
    }
    constexpr int width = 200;
    constexpr int height = 120;
    // A small tool window of fixed size: tiling window managers (sway, i3) float such a window
    // at its own size rather than filling the screen with it; stacking ones show it as before.
    // The flags are set once, before the first show (setting them recreates the window).
    if (windowType() != Qt::Tool)
        setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(width, height);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    setGeometry(area.x() + area.width() / 2 - width / 2, area.y() + area.height() / 2 - height / 2,
                width, height);
    show();
}

void CMainFrame::SetIcon(const QIcon& icon) {
    setWindowIcon(icon);
    if (m_iconView)
        m_iconView->setPixmap(icon.pixmap(32, 32));
}
