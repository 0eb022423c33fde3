#pragma once

#include "game/dialogs/TrapJokeDialog.h"

// The trap kinds. Each is its template and its row of trapJokeKinds(); create() makes one with
// no parent, not yet launched.

// Asks whether the player is working; "no" is right.
class CAreYouWorkingDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    explicit CAreYouWorkingDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// A fake exit confirmation; Cancel is right.
class CExitConfirmDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 137;
    explicit CExitConfirmDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// Begs for 1000 yen; lending is right.
class CLendMoneyDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 145;
    explicit CLendMoneyDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// Asks what the player is doing; "a game" is right.
class CWhatAreYouDoingDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 152;
    explicit CWhatAreYouDoingDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// Begs not to be erased; erasing is right.
class CDontEraseMeDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 153;
    explicit CDontEraseMeDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// Asks whether the player is in love; "not at all" is right.
class CInLoveDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 154;
    explicit CInLoveDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// An indecent proposal; passing is right.
class CTonightDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 155;
    explicit CTonightDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// A fake game over; replay is right.
class CFakeGameOverDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 158;
    explicit CFakeGameOverDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// A quiz on how a place name is read.
class CPlaceNameQuizDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 160;
    explicit CPlaceNameQuizDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// A quiz on a word read backwards.
class CReverseQuizDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 161;
    explicit CReverseQuizDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};

// A fake virus warning; removing it now is right.
class CVirusWarningDialog : public TrapJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 173;
    explicit CVirusWarningDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
};
