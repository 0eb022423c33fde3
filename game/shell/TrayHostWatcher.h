#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Tells when a notification area (an XEmbed system tray) starts on the X screen, and when the
// one there goes away, so the game can move between its icon and its window. It listens to
// the tray's MANAGER announcement on the root window and to the destruction of the tray's
// selection window, through Qt's own X connection: no polling, no timer. Elsewhere (not on
// X) it never fires.
class TrayHostWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TrayHostWatcher(QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    bool isWatching() const { return m_managerAtom != 0; }
    // Whether a notification area owns the tray selection as far as the watcher knows.
    bool hasTrayHost() const { return m_trayOwner != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void trayHostAppeared();
    void trayHostGone();

private:
    // Listens for the destruction of `window`, the tray's selection owner (0: none).
    void follow(std::uint32_t window);

    std::uint32_t m_managerAtom = 0;
    std::uint32_t m_trayAtom = 0;
    std::uint32_t m_trayOwner = 0;
};
