/*
 * Builds a trap dialog from its row in the trap table. The constructor looks the row up by
 * template id, fetches the icon and both buttons, and binds the message text. The right button
 * erases the dialog, and the wrong one springs the trap at most once; after that every button
 * click is ignored.
 */
#include "game/dialogs/TrapJokeDialog.h"

#include "game/session/ClassicCaption.h"
#include "platform/IconResources.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kIconPixels = 32;

const TrapJokeKind& kindOf(int templateId) {
    const TrapJokeKind* kind = findTrapJokeKind(templateId);
    Q_ASSERT(kind);
    return *kind;
}

} // namespace

// m_kind is declared before the control pointers, so it is set before their initializers read it;
// declaring it later would break them.
TrapJokeDialog::TrapJokeDialog(int templateId, QWidget* parent)
    : SinkingDialog(templateId, parent), m_kind(kindOf(templateId)),
      m_staticIcon(control<QLabel>(m_kind.iconId)), m_btn1(control<QPushButton>(m_kind.button1Id)),
      m_btn2(control<QPushButton>(m_kind.button2Id)), m_strMessage(m_kind.message) {
    exchange().bindText(m_kind.messageId, &m_strMessage);
    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (m_bTrapped)
            return; // a trapped dialog has no way out but the bottom of the screen
        if (id == m_kind.rightButtonId)
            OnErase();
        else if (id == m_kind.wrongButtonId)
            OnWrongButton();
    });
}

void TrapJokeDialog::OnWrongButton() {
    if (m_bTrapped || hasNotified())
        return;
    m_bTrapped = true;
    m_strMessage = m_kind.taunt;
    m_btn1->hide();
    m_btn2->hide();
    setWindowTitle(m_kind.trapTitle);
    m_staticIcon->setPixmap(IconResources::pixmap(m_kind.trapIcon, kIconPixels));
    caption()->setCloseBoxVisible(false);
    caption()->update();
    // Pushes the taunt into the message field; assigning m_strMessage alone does not show it.
    UpdateData(false);
}
