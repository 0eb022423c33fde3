/*
 * Shows the challenge and runs its countdown: each press of the count button looks its caption up
 * in the steps table, then shows that step's next caption and taunt, or erases the dialog at the
 * step with no next caption.
 */
#include "game/dialogs/CChallengeDialog.h"

#include "game/res/InteractiveJokeTexts.h"

#include <QPushButton>

CChallengeDialog::CChallengeDialog(QWidget* parent)
    : SinkingDialog(Challenge::kTemplateId, parent),
      m_btnCount(control<QPushButton>(Challenge::kCountId)),
      m_strMessage(Challenge::initialMessage()) {
    exchange().bindText(Challenge::kMessageId, &m_strMessage);
    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (id == Challenge::kCountId)
            OnCountDown();
    });
}

SinkingDialog* CChallengeDialog::create() {
    return new CChallengeDialog;
}

void CChallengeDialog::OnCountDown() {
    // The count is the button's caption; a caption that is not in the table changes nothing.
    const QString caption = m_btnCount->text();
    for (const Challenge::Step& step : Challenge::steps()) {
        if (caption != step.caption)
            continue;
        if (step.next.isEmpty()) {
            OnErase();
        } else {
            m_btnCount->setText(step.next);
            m_strMessage = step.taunt;
        }
        break;
    }
    // UpdateData(false) pushes the bound m_strMessage to its control, and the dialog takes focus
    // back from the button.
    UpdateData(false);
    setFocus();
}
