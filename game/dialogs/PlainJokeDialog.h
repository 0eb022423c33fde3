#pragma once

#include "game/session/SinkingDialog.h"

// A joke dialog with exactly one button that erases it at once; its icon and texts do nothing.
// The plain kinds differ only in their template and the id of that button.
class PlainJokeDialog : public SinkingDialog {
    Q_OBJECT
public:
    PlainJokeDialog(int templateId, int eraseButtonId, QWidget* parent = nullptr);

    int eraseButtonId() const { return m_eraseButtonId; }

private:
    int m_eraseButtonId;
};
