#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Tells when a notification area (an XEmbed system tray) starts on the X screen, so a game
// that began without one can put its icon there. It listens to the tray's MANAGER
// announcement on the root window through Qt's own X connection: no polling, no timer.
// Elsewhere (not on X) it never fires.
class TrayHostWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit TrayHostWatcher(QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    bool isWatching() const { return m_managerAtom != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void trayHostAppeared();

private:
    std::uint32_t m_managerAtom = 0;
    std::uint32_t m_trayAtom = 0;
};
