#pragma once

#include "game/res/InteractiveJokeTexts.h"
#include "game/session/SinkingDialog.h"

class QLabel;
class QPushButton;

// A joke dialog with a trap: a question with two buttons. The right one erases the dialog; the
// wrong one replaces the message by a taunt, hides both buttons, changes the title and the icon
// and takes the close box away. A trapped dialog cannot be erased any more: it sinks on until it
// falls off the bottom of the screen. The kinds differ only in their row of trapJokeKinds().
class TrapJokeDialog : public SinkingDialog {
    Q_OBJECT
public:
    const TrapJokeKind& kind() const { return m_kind; }
    int rightButtonId() const { return m_kind.rightButtonId; }
    int wrongButtonId() const { return m_kind.wrongButtonId; }

    // The wrong button's action: springs the trap.
    void OnWrongButton();
    bool isTrapped() const { return m_bTrapped; }

protected:
    TrapJokeDialog(int templateId, QWidget* parent);

private:
    const TrapJokeKind& m_kind;
    QLabel* m_staticIcon;
    QPushButton* m_btn1;
    QPushButton* m_btn2;
    QString m_strMessage;
    bool m_bTrapped = false;
};
