#include "game/dialogs/JokeDialogFactory.h"

#include "game/dialogs/CChallengeDialog.h"
#include "game/dialogs/CCrashReportDialog.h"
#include "game/dialogs/CDialUpDialog.h"
#include "game/dialogs/PlainJokeKinds.h"
#include "game/dialogs/TrapJokeDialogs.h"

namespace {

struct Maker {
    int templateId;
    SinkingDialog* (*create)();
};

// Each class once: its template id comes from the class. Which kinds there are, and how they
// are drawn, is the catalogue's; a test checks every row of it has its class here.
#define JOKE_CLASS(Class) Maker{Class::kTemplateId, &Class::create}

constexpr Maker kMakers[] = {
    JOKE_CLASS(CAllOkDialog),          JOKE_CLASS(COutOfMemoryDialog),
    JOKE_CLASS(CFileReadErrorDialog),  JOKE_CLASS(CByDesignDialog),
    JOKE_CLASS(CSayingDialog),         JOKE_CLASS(CY2kReadyDialog),
    JOKE_CLASS(CRestartDialog),        JOKE_CLASS(CTakeItEasyDialog),
    JOKE_CLASS(CHypnosisDialog),       JOKE_CLASS(CWillpowerDialog),
    JOKE_CLASS(CFightingSpiritDialog), JOKE_CLASS(CSnortDialog),
    JOKE_CLASS(CBrainPlayDialog),      JOKE_CLASS(CNosebleedDialog),
    JOKE_CLASS(CBlooperPlayDialog),    JOKE_CLASS(CDialUpDialog),
    JOKE_CLASS(CPrintingDialog),       JOKE_CLASS(CAreYouWorkingDialog),
    JOKE_CLASS(CExitConfirmDialog),    JOKE_CLASS(CLendMoneyDialog),
    JOKE_CLASS(CCrashReportDialog),    JOKE_CLASS(CWhatAreYouDoingDialog),
    JOKE_CLASS(CDontEraseMeDialog),    JOKE_CLASS(CInLoveDialog),
    JOKE_CLASS(CTonightDialog),        JOKE_CLASS(CFakeGameOverDialog),
    JOKE_CLASS(CPlaceNameQuizDialog),  JOKE_CLASS(CReverseQuizDialog),
    JOKE_CLASS(CVirusWarningDialog),   JOKE_CLASS(CChallengeDialog),
};

#undef JOKE_CLASS

} // namespace

SinkingDialog* makeJokeDialog(const JokeKind& kind) {
    for (const Maker& maker : kMakers)
        if (maker.templateId == kind.templateId)
            return maker.create();
    return nullptr;
}
