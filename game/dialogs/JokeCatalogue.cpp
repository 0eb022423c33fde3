/*
 * Lists the joke dialog kinds in one static table, each row giving category, index within it, the
 * class's template id, its name as text and its factory. The macro builds a row from the class
 * name alone, so the id and the factory come from the class itself; jokeCatalogue returns a span
 * over the table, which lives as long as the program.
 */
#include "game/dialogs/JokeCatalogue.h"

#include "game/dialogs/CChallengeDialog.h"
#include "game/dialogs/CCrashReportDialog.h"
#include "game/dialogs/CDialUpDialog.h"
#include "game/dialogs/PlainJokeKinds.h"
#include "game/dialogs/TrapJokeDialogs.h"

namespace {

// A row names its class once: the template id and the factory come from the class.
#define JOKE_KIND(category, index, Class) \
    JokeKind { category, index, Class::kTemplateId, #Class, &Class::create }

// Indexes restart at 1 in each category and run without gaps in the order shown: 17 rows in
// category 0, 12 in category 1 and 1 in category 2.
const JokeKind kCatalogue[] = {
    JOKE_KIND(0, 1, CAllOkDialog),
    JOKE_KIND(0, 2, COutOfMemoryDialog),
    JOKE_KIND(0, 3, CFileReadErrorDialog),
    JOKE_KIND(0, 4, CByDesignDialog),
    JOKE_KIND(0, 5, CSayingDialog),
    JOKE_KIND(0, 6, CY2kReadyDialog),
    JOKE_KIND(0, 7, CRestartDialog),
    JOKE_KIND(0, 8, CTakeItEasyDialog),
    JOKE_KIND(0, 9, CHypnosisDialog),
    JOKE_KIND(0, 10, CWillpowerDialog),
    JOKE_KIND(0, 11, CFightingSpiritDialog),
    JOKE_KIND(0, 12, CSnortDialog),
    JOKE_KIND(0, 13, CBrainPlayDialog),
    JOKE_KIND(0, 14, CNosebleedDialog),
    JOKE_KIND(0, 15, CBlooperPlayDialog),
    JOKE_KIND(0, 16, CDialUpDialog),
    JOKE_KIND(0, 17, CPrintingDialog),
    JOKE_KIND(1, 1, CAreYouWorkingDialog),
    JOKE_KIND(1, 2, CExitConfirmDialog),
    JOKE_KIND(1, 3, CLendMoneyDialog),
    JOKE_KIND(1, 4, CCrashReportDialog),
    JOKE_KIND(1, 5, CWhatAreYouDoingDialog),
    JOKE_KIND(1, 6, CDontEraseMeDialog),
    JOKE_KIND(1, 7, CInLoveDialog),
    JOKE_KIND(1, 8, CTonightDialog),
    JOKE_KIND(1, 9, CFakeGameOverDialog),
    JOKE_KIND(1, 10, CPlaceNameQuizDialog),
    JOKE_KIND(1, 11, CReverseQuizDialog),
    JOKE_KIND(1, 12, CVirusWarningDialog),
    JOKE_KIND(2, 1, CChallengeDialog),
};

#undef JOKE_KIND

} // namespace

std::span<const JokeKind> jokeCatalogue() { return kCatalogue; }
