#include "game/shell/CMainFrame.h"

#include "game/core/ResultsLog.h"
#include "game/core/SinkwinMessage.h"
#include "game/dialogs/ResultDialog.h"
#include "game/res/GameStrings.h"
#include "game/session/GameSession.h"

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
constexpr int kLivesPerGame = 5;
constexpr int kIdleIcon = 1;

// Keeps the result in the results log, so that it outlives the report. A failure costs only
// the log's line; the player is told on stderr and still sees the report.
void keepResult(int level, int score, int erased) {
    const QString problem = ResultsLog().append(level, score, erased, QDateTime::currentDateTime());
    if (!problem.isEmpty())
        std::fprintf(stderr, "sinkwin: the result could not be logged: %s\n", qPrintable(problem));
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

void CMainFrame::showReport(int level, int score, int erased) {
    // Modal for no window in particular: the icon's menu (and the frame's own menu) stay
    // usable while it is open, and bring it forward when it is hidden behind other windows.
    const std::unique_ptr<ResultDialog> report = PrepareGameOverReport(level, score, erased);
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
    if (m_session.IsRunning() || level < 1 || level > 5)
        return;
    m_nSelectedLevel = level;
    emit stateChanged();
}

void CMainFrame::OnStart() {
    if (m_session.IsRunning() || m_bInReport)
        return;
    m_session.Start(this, SinkwinMessage::type(), m_nSelectedLevel);
    m_nLives = kLivesPerGame;
    m_nScore = 0;
    m_nErased = 0;
    UpdateTrayIcon();
    m_timer.start();
    emit stateChanged();
}

void CMainFrame::OnTimer() {
    m_session.Tick();
}

void CMainFrame::OnDialogClosed(const void* dialog, int points) {
    m_session.Remove(dialog);
    if (points != 0) {
        m_nScore += points;
        m_nErased += 1;
        return;
    }
    m_nLives -= 1;
    if (m_nLives <= 0)
        OnStop();
    UpdateTrayIcon();
}

void CMainFrame::OnStop() {
    if (!m_session.IsRunning())
        return;
    m_timer.stop();
    m_session.End();
    UpdateTrayIcon();
    keepResult(m_session.GetLevel(), m_nScore, m_nErased);

    m_bInReport = true;
    emit stateChanged();
    m_report(m_session.GetLevel(), m_nScore, m_nErased);
    m_bInReport = false;

    resetCounters();
    emit stateChanged();
}

void CMainFrame::OnExit() {
    OnStop();
    emit exitRequested();
}

void CMainFrame::resetCounters() {
    m_nLives = kLivesPerGame;
    m_nScore = 0;
    m_nErased = 0;
}

void CMainFrame::UpdateTrayIcon() {
    int index = 0;
    if (!m_session.IsRunning())
        index = kIdleIcon;
    else if (m_nLives >= 1 && m_nLives <= kLivesPerGame)
        index = kIdleIcon + 1 + (kLivesPerGame - m_nLives);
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
