#pragma once

#include <QObject>
#include <QPointer>

class QMenu;

// The icon's menu opens when the right button is released over the icon; a press alone does
// nothing. On an XEmbed notification area Qt draws the icon in a window of its own and opens
// the context menu as soon as the right button goes down: this application-wide filter takes
// the right button's presses away from that window and opens the menu at the release instead.
// Where the notification area draws the icon itself (a StatusNotifierItem host shows the
// exported menu), there is no such window and the filter changes nothing.
class TrayMenuOnRelease : public QObject {
    Q_OBJECT
public:
    explicit TrayMenuOnRelease(QMenu* menu, QObject* parent = nullptr);
    ~TrayMenuOnRelease() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMenu> m_menu;
};
