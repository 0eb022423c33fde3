#pragma once

#include "game/session/GameSession.h"
#include "game/shell/CommandActions.h"

#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>
#include <memory>
#include <span>

class CMainFrame;
class TicketFetcher;
class TrayHostWatcher;
class TrayMenuOnRelease;
class QMenu;

// The game's application: start-up and shut-down, the game session, the main frame, the six
// icons and the notification-area icon with its popup menu (menu 162). A double-click on the
// icon opens the About box (a left click, where the notification area has no double click),
// also while the report is open. Without a notification area the main frame is shown as a
// window; so it is when the notification area goes away and stays away for a few seconds (the
// window stands in for the icon until a notification area comes back).
class CSinkwinApp : public QObject {
    Q_OBJECT
public:
    // How the game shows itself: in the notification area when there is one, or as a window.
    enum class Shell { Automatic, NotificationArea, Window };

    // Icon resources by table index 1 to 6: the program icon, then the hearts for 5 to 1 lives.
    static constexpr std::array<int, 7> kIconResources{0, 128, 164, 165, 166, 168, 167};

    // `factory` makes the joke dialogs' windows.
    explicit CSinkwinApp(GameSession::Factory factory, QObject* parent = nullptr);
    ~CSinkwinApp() override;

    // Builds the frame, the menus and the icons and shows the game (the icon, or the window).
    bool InitInstance(Shell shell = Shell::Automatic);
    // Removes the icon and ends what is still running; returns the program's exit code.
    int ExitInstance();

    // Shows icon `index` (1 to 6) of the table; any other index changes nothing.
    void SetTrayIcon(int index);
    // Runs the About box modally; while one is open, a second request raises it instead.
    void OnAppAbout();
    void OnTrayActivated(QSystemTrayIcon::ActivationReason reason);
    // A double-click on the icon: the About box.
    void OnTrayDoubleClick();

    int trayIconIndex() const { return m_nTrayIcon; }
    const QIcon& iconAt(int index) const { return m_icons.at(static_cast<std::size_t>(index)); }
    bool isWindowShell() const { return m_bWindowShell; }
    GameSession& session() { return m_session; }
    CMainFrame* mainFrame() const { return m_frame.get(); }
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    QMenu* trayMenu() const { return m_trayMenu.get(); }
    CommandActions& commands() { return m_commands; }
    QDialog* aboutBox() const { return m_about; }
    // Fetches the game tickets of the ranking in sinkwin.conf, if one is named there.
    TicketFetcher* tickets() const { return m_tickets.get(); }

    // Refreshes the enabled and checked state of every menu command.
    void UpdateCommandUI();
    // A notification area has started: the icon goes there. A window that only stood in for
    // a lost notification area goes; one the game started with stays.
    void OnTrayHostAppeared();
    // The notification area that held the icon has gone: unless one comes back within the
    // grace time, the window is shown in its place.
    void OnTrayHostGone();
    // How long the game waits for a notification area to come back (tests shorten it).
    void setTrayHostGrace(int milliseconds) { m_trayHostGrace.setInterval(milliseconds); }
    bool isWindowStandIn() const { return m_bWindowStandIn; }

signals:
    // Exit was chosen and the frame has finished with the game.
    void exitRequested();

private:
    GameSession m_session;
    CommandActions m_commands;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<TicketFetcher> m_tickets;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::array<QIcon, 7> m_icons;
    int m_nTrayIcon = 0;
    bool m_bWindowShell = false;
    bool m_bWindowStandIn = false;
    QTimer m_trayHostGrace;
    QPointer<QDialog> m_about;
    std::unique_ptr<TrayHostWatcher> m_trayWatcher;
    std::unique_ptr<TrayMenuOnRelease> m_trayMenuOnRelease;
};
