#pragma once

#include "game/session/SinkingDialog.h"

#include <QBasicTimer>

class QPushButton;

// A dial-up connection in progress. Cancel does not erase it at once: the button greys out,
// the status line turns to disconnecting, and the dialog erases itself 3000 ms later, unless it
// has sunk off the screen (or been destroyed) in the meantime.
class CDialUpDialog : public SinkingDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 171;
    static constexpr int kCancelId = 1076;
    static constexpr int kStatusId = 1081;
    static constexpr int kDisconnectMs = 3000;

    explicit CDialUpDialog(QWidget* parent = nullptr);
    static SinkingDialog* create() { return new CDialUpDialog; }

    static QString dialingText();
    static QString disconnectingText();

    QString status() const { return m_strStatus; }
    // True from Cancel until the disconnection ends.
    bool isDisconnecting() const { return m_timer.isActive(); }
    // The running disconnection timer's id (0 when none): its event ends the disconnection.
    int disconnectTimerId() const { return m_timer.timerId(); }

protected:
    void OnCancelDial();
    void OnTimer();
    void timerEvent(QTimerEvent* event) override;

private:
    QPushButton* m_btnCancel;
    QString m_strStatus;
    QBasicTimer m_timer;
};
