#include "JokeCatalogue.h"

#include "CChallengeDialog.h"
#include "CCrashReportDialog.h"
#include "CDialUpDialog.h"
#include "PlainJokeKinds.h"
#include "TrapJokeDialogs.h"

namespace {

template <class Kind> SinkingDialog* make() { return Kind::create(); }

#define JOKE_KIND(category, index, templateId, Class) \
    JokeKind { category, index, templateId, #Class, &make<Class> }

const JokeKind kCatalogue[] = {
    JOKE_KIND(0, 1, 135, CAllOkDialog),
    JOKE_KIND(0, 2, 136, COutOfMemoryDialog),
    JOKE_KIND(0, 3, 139, CFileReadErrorDialog),
    JOKE_KIND(0, 4, 140, CByDesignDialog),
    JOKE_KIND(0, 5, 141, CSayingDialog),
    JOKE_KIND(0, 6, 142, CY2kReadyDialog),
    JOKE_KIND(0, 7, 143, CRestartDialog),
    JOKE_KIND(0, 8, 144, CTakeItEasyDialog),
    JOKE_KIND(0, 9, 146, CHypnosisDialog),
    JOKE_KIND(0, 10, 148, CWillpowerDialog),
    JOKE_KIND(0, 11, 149, CFightingSpiritDialog),
    JOKE_KIND(0, 12, 150, CSnortDialog),
    JOKE_KIND(0, 13, 151, CBrainPlayDialog),
    JOKE_KIND(0, 14, 157, CNosebleedDialog),
    JOKE_KIND(0, 15, 163, CBlooperPlayDialog),
    JOKE_KIND(0, 16, 171, CDialUpDialog),
    JOKE_KIND(0, 17, 174, CPrintingDialog),
    JOKE_KIND(1, 1, 130, CAreYouWorkingDialog),
    JOKE_KIND(1, 2, 137, CExitConfirmDialog),
    JOKE_KIND(1, 3, 145, CLendMoneyDialog),
    JOKE_KIND(1, 4, 147, CCrashReportDialog),
    JOKE_KIND(1, 5, 152, CWhatAreYouDoingDialog),
    JOKE_KIND(1, 6, 153, CDontEraseMeDialog),
    JOKE_KIND(1, 7, 154, CInLoveDialog),
    JOKE_KIND(1, 8, 155, CTonightDialog),
    JOKE_KIND(1, 9, 158, CFakeGameOverDialog),
    JOKE_KIND(1, 10, 160, CPlaceNameQuizDialog),
    JOKE_KIND(1, 11, 161, CReverseQuizDialog),
    JOKE_KIND(1, 12, 173, CVirusWarningDialog),
    JOKE_KIND(2, 1, 156, CChallengeDialog),
};

#undef JOKE_KIND

} // namespace

std::span<const JokeKind> jokeCatalogue() { return kCatalogue; }
