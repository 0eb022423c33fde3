#include "GameCatalogue.h"

#include "CChallengeDialog.h"
#include "CCrashReportDialog.h"
#include "CDialUpDialog.h"
#include "PlainJokeKinds.h"
#include "TrapJokeDialogs.h"

namespace {

template <class Kind>
constexpr JokeKind kind(int category, int index, int templateId, const char* name) {
    return {category, index, templateId, name, &Kind::create};
}

const JokeKind kCatalogue[] = {
    kind<CAllOkDialog>(0, 1, 135, "CAllOkDialog"),
    kind<COutOfMemoryDialog>(0, 2, 136, "COutOfMemoryDialog"),
    kind<CFileReadErrorDialog>(0, 3, 139, "CFileReadErrorDialog"),
    kind<CByDesignDialog>(0, 4, 140, "CByDesignDialog"),
    kind<CSayingDialog>(0, 5, 141, "CSayingDialog"),
    kind<CY2kReadyDialog>(0, 6, 142, "CY2kReadyDialog"),
    kind<CRestartDialog>(0, 7, 143, "CRestartDialog"),
    kind<CTakeItEasyDialog>(0, 8, 144, "CTakeItEasyDialog"),
    kind<CHypnosisDialog>(0, 9, 146, "CHypnosisDialog"),
    kind<CWillpowerDialog>(0, 10, 148, "CWillpowerDialog"),
    kind<CFightingSpiritDialog>(0, 11, 149, "CFightingSpiritDialog"),
    kind<CSnortDialog>(0, 12, 150, "CSnortDialog"),
    kind<CBrainPlayDialog>(0, 13, 151, "CBrainPlayDialog"),
    kind<CNosebleedDialog>(0, 14, 157, "CNosebleedDialog"),
    kind<CBlooperPlayDialog>(0, 15, 163, "CBlooperPlayDialog"),
    kind<CDialUpDialog>(0, 16, 171, "CDialUpDialog"),
    kind<CPrintingDialog>(0, 17, 174, "CPrintingDialog"),
    kind<CAreYouWorkingDialog>(1, 1, 130, "CAreYouWorkingDialog"),
    kind<CExitConfirmDialog>(1, 2, 137, "CExitConfirmDialog"),
    kind<CLendMoneyDialog>(1, 3, 145, "CLendMoneyDialog"),
    kind<CCrashReportDialog>(1, 4, 147, "CCrashReportDialog"),
    kind<CWhatAreYouDoingDialog>(1, 5, 152, "CWhatAreYouDoingDialog"),
    kind<CDontEraseMeDialog>(1, 6, 153, "CDontEraseMeDialog"),
    kind<CInLoveDialog>(1, 7, 154, "CInLoveDialog"),
    kind<CTonightDialog>(1, 8, 155, "CTonightDialog"),
    kind<CFakeGameOverDialog>(1, 9, 158, "CFakeGameOverDialog"),
    kind<CPlaceNameQuizDialog>(1, 10, 160, "CPlaceNameQuizDialog"),
    kind<CReverseQuizDialog>(1, 11, 161, "CReverseQuizDialog"),
    kind<CVirusWarningDialog>(1, 12, 173, "CVirusWarningDialog"),
    kind<CChallengeDialog>(2, 1, 156, "CChallengeDialog"),
};

} // namespace

std::span<const JokeKind> GameCatalogue() {
    return kCatalogue;
}
