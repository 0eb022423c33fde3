/*
 * Connects button clicks so that only the button whose id was given at construction erases the
 * dialog; other buttons are ignored.
 */
#include "game/dialogs/PlainJokeDialog.h"

PlainJokeDialog::PlainJokeDialog(int templateId, int eraseButtonId, QWidget* parent)
    : SinkingDialog(templateId, parent), m_eraseButtonId(eraseButtonId) {
    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (id == m_eraseButtonId)
            OnErase();
    });
}
