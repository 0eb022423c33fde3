// The gallery of both programs. The game: its icons, every dialog template, every joke dialog
// kind in each of its states, then the About box and the game-over report as the game shows
// them. The score checker: its icons, its templates, then its window and About box.

#include "checker/CheckerDialog.h"
#include "checker/CheckerTemplates.h"
#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/dialogs/CChallengeDialog.h"
#include "game/dialogs/CCrashReportDialog.h"
#include "game/dialogs/CDialUpDialog.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "game/dialogs/ResultDialog.h"
#include "game/dialogs/SendResultDialog.h"
#include "game/dialogs/TrapJokeDialog.h"
#include "game/res/AboutTemplate.h"
#include "game/res/JokeTemplates.h"
#include "game/res/ResultTemplate.h"
#include "game/res/SendResultTemplate.h"
#include "model/JokeCatalogue.h"
#include "platform/IconResources.h"
#include "tools/gallery/GalleryWriter.h"

#include <QApplication>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

using NamedTemplates = std::vector<std::pair<const char*, std::function<const tpl::Dialog&()>>>;

// Every template of the game that is not a joke dialog, and every template of the checker: one
// line each.
const NamedTemplates kOtherGameTemplates = {
    {"about", &gameAboutTemplate},
    {"result", &resultTemplate},
    {"send", &sendResultTemplate},
};
const NamedTemplates kCheckerTemplates = {
    {"checker", &checkerDialogTemplate},
    {"about", &checkerAboutTemplate},
};

// Each picture is named prefix, then template-, id and name: with prefix checker-, a template of
// id 100 named about becomes checker-template-100-about.
void shootTemplates(GalleryWriter& gallery, const NamedTemplates& templates,
                    const QString& prefix) {
    for (const auto& [name, get] : templates) {
        const tpl::Dialog& t = get();
        gallery.shootTemplate(
            t, QStringLiteral("%1template-%2-%3").arg(prefix).arg(t.id).arg(QLatin1String(name)));
    }
}

// Pictures of one joke dialog in each of its states.
// The kind's place in its category, from 1.
int indexInCategory(const JokeKind& kind) {
    // The kind is found by address among its category's entries 1 to count; a kind that is not
    // found gives 0, which shows as 00 in the picture name.
    for (int index = 1; index <= JokeCatalogue::count(kind.category); ++index)
        if (JokeCatalogue::find(kind.category, index) == &kind)
            return index;
    return 0;
}

void shootStates(GalleryWriter& gallery, const JokeKind& kind) {
    // The dialog is owned here and destroyed when the function returns, after all of its pictures.
    std::unique_ptr<SinkingDialog> dialog(makeJokeDialog(kind));
    dialog->Launch(kind.templateId, nullptr, SinkwinMessage::type(), 2, 200);
    // The index is padded to two digits with zeros, so the third kind of category 1 with class
    // name CFoo is named kind-1-03-CFoo.
    const QString name = QStringLiteral("kind-%1-%2-%3")
                             .arg(kind.category)
                             .arg(indexInCategory(kind), 2, 10, QLatin1Char('0'))
                             .arg(QLatin1String(kind.className));
    gallery.shoot(dialog.get(), name, QLatin1String(kind.className));

    // Only the first matching cast gets extra pictures, and a kind matching none gets just the
    // launched one. Each shot after an action shows that action's effect on top of the earlier
    // ones.
    if (auto* trap = qobject_cast<TrapJokeDialog*>(dialog.get())) {
        trap->OnWrongButton();
        gallery.shoot(trap, name + QStringLiteral("-trapped"));
    } else if (auto* dialUp = qobject_cast<CDialUpDialog*>(dialog.get())) {
        dialUp->control<QPushButton>(CDialUpDialog::kCancelId)->click();
        gallery.shoot(dialUp, name + QStringLiteral("-disconnecting"));
    } else if (auto* crash = qobject_cast<CCrashReportDialog*>(dialog.get())) {
        // Six debug presses give -debug1 to -debug6, each shot after its press, and then the
        // details press gives -expanded.
        for (int press = 1; press <= 6; ++press) {
            crash->OnDebug();
            gallery.shoot(crash, name + QStringLiteral("-debug%1").arg(press));
        }
        crash->OnDetails();
        gallery.shoot(crash, name + QStringLiteral("-expanded"));
    } else if (auto* challenge = qobject_cast<CChallengeDialog*>(dialog.get())) {
        for (int press = 1; press <= 4; ++press) {
            challenge->OnCountDown();
            gallery.shoot(challenge, name + QStringLiteral("-pressed%1").arg(press));
        }
    }
}

// The dialog that hands a game in, as each kind of answer leaves it (no network: the answers
// are shown as they would come).
void shootSendStates(GalleryWriter& gallery) {
    // A fixed sample game; the same 3, 123400, 56 goes to the game-over report.
    const HandIn game{3, 123400, 56, QStringLiteral("6e0f0d1c"), {}, {}};
    const QString ranking = QStringLiteral("https://ranking.example.net/");
    using Kind = SendOutcome::Kind;
    SendOutcome stored;
    stored.kind = Kind::Stored;
    stored.verdict = QStringLiteral("ok");
    stored.standing = QStringLiteral("live");
    stored.rank = 3;
    SendOutcome refused;
    refused.kind = Kind::Refused;
    refused.verdict = QStringLiteral("mismatch");
    SendOutcome later;
    later.kind = Kind::NoConnection;
    later.detail = QStringLiteral("Connection refused");
    // A null outcome is the ready state before any answer. Each state gets a new dialog so an
    // earlier outcome never shows in a later picture.
    const std::pair<const char*, const SendOutcome*> states[] = {
        {"ready", nullptr}, {"stored", &stored}, {"refused", &refused}, {"later", &later}};
    for (const auto& [name, outcome] : states) {
        SendResultDialog send(game, ranking);
        if (outcome)
            send.showOutcome(*outcome);
        gallery.shoot(&send, QStringLiteral("window-send-%1").arg(QLatin1String(name)));
    }
}

void shootGame(GalleryWriter& gallery) {
    // Icon lookups follow the program set here, so this must come before shootIcons; shootChecker
    // sets it again for its own icons.
    IconResources::setProgram(QStringLiteral("game"));
    // Numbers without an icon are skipped by shootIcons rather than counted as failures.
    gallery.shootIcons({128, 131, 132, 133, 159, 172, 164, 165, 166, 168, 167},
                       QStringLiteral("icons"));
    for (const auto* table : {&plainJokeTemplates(), &interactiveJokeTemplates()})
        for (const tpl::Dialog& t : *table)
            gallery.shootTemplate(t, QStringLiteral("template-%1").arg(t.id));
    // An empty prefix names these template-<id>-<name>, beside the joke templates' plain
    // template-<id>.
    shootTemplates(gallery, kOtherGameTemplates, QString());

    for (const JokeKind& kind : JokeCatalogue::kinds())
        shootStates(gallery, kind);

    CPixieDlg about(gameAboutTemplate(), kGameAboutLinks, kGameAboutLinkCount);
    gallery.shoot(&about, QStringLiteral("window-about"));
    auto report = PrepareGameOverReport(3, 123400, 56);
    gallery.shoot(report.get(), QStringLiteral("window-result"));
    shootSendStates(gallery);
}

void shootChecker(GalleryWriter& gallery) {
    IconResources::setProgram(QStringLiteral("checker"));
    // The checker- prefixes keep these pictures from overwriting the game's in the same folder,
    // where both programs have an about template and a window-about picture.
    gallery.shootIcons({128}, QStringLiteral("checker-icons"));
    shootTemplates(gallery, kCheckerTemplates, QStringLiteral("checker-"));
    CheckerDialog checker;
    gallery.shoot(&checker, QStringLiteral("checker-window"));
    CPixieDlg about(checkerAboutTemplate(), kCheckerAboutLinks, kCheckerAboutLinkCount);
    gallery.shoot(&about, QStringLiteral("checker-window-about"));
}

} // namespace

int main(int argc, char** argv) {
    GalleryWriter::prepareEnvironment();
    QApplication app(argc, argv);
    // This is set before any dialog is built, so every picture is made against the same 1024 by
    // 768 screen.
    ScreenSize::set(1024, 768);
    // The first argument, if given, names the output folder; otherwise it is gallery.
    GalleryWriter gallery(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery"));
    shootGame(gallery);
    shootChecker(gallery);
    // Any failed picture or an unwritable index makes the exit status 1.
    return gallery.finish(QStringLiteral("Sinkwin gallery")) == 0 ? 0 : 1;
}
