/*
 * Defines the trap kinds' constructors and factories. Each constructor passes its own kTemplateId,
 * which the base uses to find the kind's row of texts and control ids; an id without a row fails
 * the base's assertion. Each create() returns a new dialog with no parent, not yet launched, and
 * the caller owns it.
 */
#include "game/dialogs/TrapJokeDialogs.h"

CAreYouWorkingDialog::CAreYouWorkingDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
// A static returning SinkingDialog*, so every kind fits one factory signature, like the plain
// kinds' create().
SinkingDialog* CAreYouWorkingDialog::create() {
    return new CAreYouWorkingDialog;
}

CExitConfirmDialog::CExitConfirmDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CExitConfirmDialog::create() {
    return new CExitConfirmDialog;
}

CLendMoneyDialog::CLendMoneyDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CLendMoneyDialog::create() {
    return new CLendMoneyDialog;
}

CWhatAreYouDoingDialog::CWhatAreYouDoingDialog(QWidget* parent)
    : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CWhatAreYouDoingDialog::create() {
    return new CWhatAreYouDoingDialog;
}

CDontEraseMeDialog::CDontEraseMeDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CDontEraseMeDialog::create() {
    return new CDontEraseMeDialog;
}

CInLoveDialog::CInLoveDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CInLoveDialog::create() {
    return new CInLoveDialog;
}

CTonightDialog::CTonightDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CTonightDialog::create() {
    return new CTonightDialog;
}

CFakeGameOverDialog::CFakeGameOverDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CFakeGameOverDialog::create() {
    return new CFakeGameOverDialog;
}

CPlaceNameQuizDialog::CPlaceNameQuizDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CPlaceNameQuizDialog::create() {
    return new CPlaceNameQuizDialog;
}

CReverseQuizDialog::CReverseQuizDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
SinkingDialog* CReverseQuizDialog::create() {
    return new CReverseQuizDialog;
}

CVirusWarningDialog::CVirusWarningDialog(QWidget* parent) : TrapJokeDialog(kTemplateId, parent) {}
// Like every kind here, it adds no behaviour of its own: texts, buttons and the trap all come from
// its row.
SinkingDialog* CVirusWarningDialog::create() {
    return new CVirusWarningDialog;
}
