#pragma once

#include "game/res/InteractiveJokeTexts.h"
#include "game/session/SinkingDialog.h"

class QPushButton;

// The challenge: "erase me if you can!". Its one button counts down from five in its caption,
// with a new taunt at every press; the fifth press erases the dialog.
class CChallengeDialog : public SinkingDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = Challenge::kTemplateId;
    explicit CChallengeDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();

    void OnCountDown();

private:
    QPushButton* m_btnCount;
    QString m_strMessage;
};
