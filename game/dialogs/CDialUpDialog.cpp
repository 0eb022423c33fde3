/*
 * Runs the dial-up dialog: Cancel greys the button, shows the disconnecting text and starts
 * m_timer with kDisconnectMs, and the timer's first tick stops it and erases the dialog.
 */
#include "game/dialogs/CDialUpDialog.h"

#include <QPushButton>
#include <QTimerEvent>

CDialUpDialog::CDialUpDialog(QWidget* parent)
    : SinkingDialog(kTemplateId, parent), m_btnCancel(control<QPushButton>(kCancelId)),
      m_strStatus(dialingText()) {
    exchange().bindText(kStatusId, &m_strStatus);
    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (id == kCancelId)
            OnCancelDial();
    });
}

QString CDialUpDialog::dialingText() {
    return QStringLiteral("状態：  ダイヤル中 ...");
}

QString CDialUpDialog::disconnectingText() {
    return QStringLiteral("状態：  切断中 ...");
}

void CDialUpDialog::OnCancelDial() {
    if (m_btnCancel)
        m_btnCancel->setEnabled(false);
    m_strStatus = disconnectingText();
    UpdateData(false);
    // QBasicTimer repeats, so OnTimer's stop is what makes this a single wait.
    m_timer.start(kDisconnectMs, Qt::PreciseTimer, this);
    setFocus(); // the only button is greyed now
}

void CDialUpDialog::OnTimer() {
    m_timer.stop();
    OnErase(); // does nothing once the dialog has fallen off the screen
}

// Only this dialog's timer ends the disconnection; events of any other id go on to SinkingDialog
// unchanged.
void CDialUpDialog::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId())
        OnTimer();
    else
        SinkingDialog::timerEvent(event);
}
