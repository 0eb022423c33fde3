#include "game/shell/CSinkwinApp.h"

#include "game/core/TicketFetcher.h"
#include "game/res/AboutTemplate.h"
#include "game/res/GameStrings.h"
#include "game/shell/CMainFrame.h"
#include "game/shell/TrayHostWatcher.h"
#include "game/shell/TrayMenuOnRelease.h"
#include "platform/IconResources.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>

namespace {

// A panel that restarts (a desktop reloading its configuration) is back within this time.
constexpr int kTrayHostGraceMilliseconds = 3000;

// Whether the icon lives in an XEmbed notification area (Qt's window for it exists). Where a
// StatusNotifierItem host shows it instead, an XEmbed tray that goes away takes nothing.
bool iconInXEmbedTray() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        return window->inherits("QSystemTrayIconSys");
    });
}

} // namespace

CSinkwinApp::CSinkwinApp(GameSession::Factory factory, QObject* parent)
    : QObject(parent), m_session(std::move(factory)) {
    m_trayHostGrace.setSingleShot(true);
    m_trayHostGrace.setInterval(kTrayHostGraceMilliseconds);
    connect(&m_trayHostGrace, &QTimer::timeout, this, [this] {
        if (m_bWindowShell)
            return;
        m_bWindowShell = true;
        m_bWindowStandIn = true;
        m_frame->ShowAsWindow(m_commands);
    });
}

CSinkwinApp::~CSinkwinApp() {
    m_trayWatcher.reset();
    m_trayMenuOnRelease.reset();
    // The tray icon and the menus go before the frame whose actions they show.
    m_tray.reset();
    m_trayMenu.reset();
    m_frame.reset();
    m_tickets.reset();
}

bool CSinkwinApp::InitInstance(Shell shell) {
    m_frame = std::make_unique<CMainFrame>(m_session);
    connect(m_frame.get(), &CMainFrame::trayIconChosen, this, &CSinkwinApp::SetTrayIcon);
    connect(m_frame.get(), &CMainFrame::stateChanged, this, &CSinkwinApp::UpdateCommandUI);
    connect(m_frame.get(), &CMainFrame::aboutRequested, this, &CSinkwinApp::OnAppAbout);
    connect(m_frame.get(), &CMainFrame::exitRequested, this, &CSinkwinApp::exitRequested);
    connect(&m_commands, &CommandActions::triggered, m_frame.get(), &CMainFrame::OnCommand);
    connect(&m_commands, &CommandActions::aboutToShow, this, &CSinkwinApp::UpdateCommandUI);

    for (std::size_t i = 1; i < kIconResources.size(); ++i)
        m_icons[i] = IconResources::icon(kIconResources[i]);

    m_trayMenu = std::make_unique<QMenu>();
    m_commands.fill(m_trayMenu.get(), menu::trayMenu().popups.front());

    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setToolTip(GameStrings::kTrayTip);
    m_tray->setContextMenu(m_trayMenu.get());
    m_trayMenuOnRelease = std::make_unique<TrayMenuOnRelease>(m_trayMenu.get());
    // Queued: the About box runs a modal loop, and a StatusNotifierItem host's Activate call
    // must have its answer at once, not when the box closes.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &CSinkwinApp::OnTrayActivated,
            Qt::QueuedConnection);

    SetTrayIcon(1);
    UpdateCommandUI();

    // Idle from the start: the first ticket is fetched now, in the background.
    m_tickets = std::make_unique<TicketFetcher>();
    m_frame->setTickets(m_tickets.get());

    if (shell == Shell::Automatic)
        shell = QSystemTrayIcon::isSystemTrayAvailable() ? Shell::NotificationArea : Shell::Window;
    m_bWindowShell = shell == Shell::Window;
    if (m_bWindowShell)
        m_frame->ShowAsWindow(m_commands);
    else
        m_tray->show();
    m_trayWatcher = std::make_unique<TrayHostWatcher>();
    connect(m_trayWatcher.get(), &TrayHostWatcher::trayHostAppeared, this,
            &CSinkwinApp::OnTrayHostAppeared);
    connect(m_trayWatcher.get(), &TrayHostWatcher::trayHostGone, this, [this] {
        if (iconInXEmbedTray())
            OnTrayHostGone();
    });
    return true;
}

int CSinkwinApp::ExitInstance() {
    if (m_tray)
        m_tray->hide();
    if (m_frame)
        m_frame->hide();
    // Dialogs of a game still running when the event loop ended go with it.
    m_session.End();
    for (QIcon& icon : m_icons)
        icon = QIcon();
    return 0;
}

void CSinkwinApp::OnTrayHostAppeared() {
    m_trayHostGrace.stop();
    if (!m_tray->isVisible()) {
        // Showing the icon makes Qt look for the notification area once more.
        m_tray->show();
    }
    // A shown icon Qt docks in the new notification area itself.
    if (m_bWindowStandIn) {
        m_bWindowStandIn = false;
        m_bWindowShell = false;
        m_frame->hide();
    }
}

void CSinkwinApp::OnTrayHostGone() {
    if (!m_bWindowShell)
        m_trayHostGrace.start();
}

void CSinkwinApp::SetTrayIcon(int index) {
    if (index < 1 || index >= static_cast<int>(m_icons.size()))
        return;
    m_nTrayIcon = index;
    const QIcon& icon = m_icons[static_cast<std::size_t>(index)];
    if (m_tray)
        m_tray->setIcon(icon);
    if (m_frame)
        m_frame->SetIcon(icon);
}

void CSinkwinApp::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    // In an XEmbed notification area the icon is a window of ours (Qt knows where it is): a
    // single click reports Trigger on its press and does nothing, a double click opens the
    // About box. A StatusNotifierItem host draws the icon itself, where Qt cannot see it, and
    // knows no double click: its left click (Activate, reported as Trigger) opens the box.
    const bool hostDrawsIcon = m_tray && m_tray->geometry().isEmpty();
    if (reason == QSystemTrayIcon::DoubleClick ||
        (reason == QSystemTrayIcon::Trigger && hostDrawsIcon))
        OnTrayDoubleClick();
}

void CSinkwinApp::OnTrayDoubleClick() {
    OnAppAbout();
}

void CSinkwinApp::OnAppAbout() {
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    CPixieDlg about(gameAboutTemplate(), kGameAboutLinks, kGameAboutLinkCount);
    // Modal to no window: a running game goes on and its dialogs can still be erased.
    about.setWindowModality(Qt::WindowModal);
    m_about = &about;
    about.exec();
}

void CSinkwinApp::UpdateCommandUI() {
    if (!m_frame)
        return;
    const CMainFrame& frame = *m_frame;
    m_commands.update([&frame](int id) { return frame.OnUpdateCommand(id); });
}
