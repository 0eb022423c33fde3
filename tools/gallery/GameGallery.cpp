// The game's gallery: every dialog template, then every joke dialog kind in each of its states,
// then the About box and the game-over report as the game shows them.

#include "AboutTemplate.h"
#include "CChallengeDialog.h"
#include "CCrashReportDialog.h"
#include "CDialUpDialog.h"
#include "GalleryWriter.h"
#include "JokeCatalogue.h"
#include "JokeTemplates.h"
#include "ResultDialog.h"
#include "ResultTemplate.h"
#include "ScreenSize.h"
#include "SinkwinMessage.h"
#include "TrapJokeDialog.h"

#include <QApplication>
#include <QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Every template of the game that is not a joke dialog: one line each.
const std::vector<std::pair<const char*, std::function<const tpl::Dialog&()>>> kOtherTemplates = {
    {"about", &gameAboutTemplate},
    {"result", &resultTemplate},
};

// Pictures of one joke dialog in each of its states.
void shootStates(GalleryWriter& gallery, const JokeKind& kind) {
    // The kind builds its own dialog, which is owned here until the function returns, after all
    // its pictures.
    std::unique_ptr<SinkingDialog> dialog(kind.create());
    dialog->Launch(kind.templateId, nullptr, SinkwinMessage::type(), 1);
    // The kind's index, zero-padded to two digits, goes in the name: index 5 of category 2 with
    // class CFoo gives kind-2-05-CFoo.
    const QString name = QStringLiteral("kind-%1-%2-%3")
                             .arg(kind.category)
                             .arg(kind.index, 2, 10, QLatin1Char('0'))
                             .arg(QLatin1String(kind.className));
    gallery.shoot(dialog.get(), name, QLatin1String(kind.className));

    // Only the first matching cast adds pictures, each taken after its action so the effects build
    // up; other kinds keep the single launched picture.
    if (auto* trap = qobject_cast<TrapJokeDialog*>(dialog.get())) {
        trap->OnWrongButton();
        gallery.shoot(trap, name + QStringLiteral("-trapped"));
    } else if (auto* dialUp = qobject_cast<CDialUpDialog*>(dialog.get())) {
        dialUp->control<QPushButton>(CDialUpDialog::kCancelId)->click();
        gallery.shoot(dialUp, name + QStringLiteral("-disconnecting"));
    } else if (auto* crash = qobject_cast<CCrashReportDialog*>(dialog.get())) {
        // Six debug presses are shot after each one as -debug1 to -debug6, then details is shot as
        // -expanded.
        for (int press = 1; press <= 6; ++press) {
            crash->OnDebug();
            gallery.shoot(crash, name + QStringLiteral("-debug%1").arg(press));
        }
        crash->OnDetails();
        gallery.shoot(crash, name + QStringLiteral("-expanded"));
    } else if (auto* challenge = qobject_cast<CChallengeDialog*>(dialog.get())) {
        // Four countdown presses, each shot after it as -pressed1 to -pressed4.
        for (int press = 1; press <= 4; ++press) {
            challenge->OnCountDown();
            gallery.shoot(challenge, name + QStringLiteral("-pressed%1").arg(press));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    GalleryWriter::prepareEnvironment();
    QApplication app(argc, argv);
    // This is fixed before any dialog exists, so pictures use a 1024 by 768 screen whatever the
    // display.
    ScreenSize::set(1024, 768);
    GalleryWriter gallery(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery"));

    // Numbers without an icon are left off the sheet.
    gallery.shootIcons({128, 131, 132, 133, 159, 172, 164, 165, 166, 168, 167},
                       QStringLiteral("icons"));
    // Joke templates are named by id alone; the rest add their name, as in template-<id>-about.
    for (const auto* table : {&plainJokeTemplates(), &interactiveJokeTemplates()})
        for (const tpl::Dialog& t : *table)
            gallery.shootTemplate(t, QStringLiteral("template-%1").arg(t.id));
    for (const auto& [name, get] : kOtherTemplates) {
        const tpl::Dialog& t = get();
        gallery.shootTemplate(t,
                              QStringLiteral("template-%1-%2").arg(t.id).arg(QLatin1String(name)));
    }

    // Every catalogue kind is shot in catalogue order, so the index lists them that way.
    for (const JokeKind& kind : jokeCatalogue())
        shootStates(gallery, kind);

    CPixieDlg about(gameAboutTemplate(), kGameAboutLinks, kGameAboutLinkCount);
    gallery.shoot(&about, QStringLiteral("window-about"));
    // A sample report for 3, 123400 and 56, kept alive by report until main returns.
    auto report = PrepareGameOverReport(3, 123400, 56);
    gallery.shoot(report.get(), QStringLiteral("window-result"));

    // The exit status is 1 on any failed picture or an index that cannot be written.
    return gallery.finish(QStringLiteral("Sinkwin gallery")) == 0 ? 0 : 1;
}
