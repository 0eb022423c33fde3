// The game's shell as the program builds it, with N joke dialogs of the catalogue held live
// (not falling): shell_measure.sh reads its resident memory beside the bare tray program.
// Usage: shell_probe --dialogs N
#include "game/core/SinkwinMessage.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "model/JokeCatalogue.h"
#include "game/session/SinkingDialog.h"
#include "game/shell/CMainFrame.h"
#include "game/shell/CSinkwinApp.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int dialogs = 0;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--dialogs"));
        at > 0 && at + 1 < args.size())
        dialogs = args.at(at + 1).toInt();

    CSinkwinApp sinkwin(makeJokeDialog);
    if (!sinkwin.InitInstance())
        return 1;
    // A game without its timer: the dialogs stay where they were placed.
    GameSession& session = sinkwin.session();
    session.Start(sinkwin.mainFrame(), SinkwinMessage::type(), 9);
    const std::span<const JokeKind> kinds = JokeCatalogue::kinds();
    int live = 0;
    for (std::size_t i = 0; live < dialogs && i < 10 * kinds.size(); ++i)
        live += session.Spawn(kinds[i % kinds.size()]) != nullptr;
    for (int i = 0; i < live; ++i) // in sight, so they are painted like falling ones
        if (SinkingDialog* dlg = session.dialogAt(i))
            dlg->move(dlg->x(), 30 + 20 * i);
    std::printf("ready %d\n", live);
    std::fflush(stdout);
    return app.exec();
}
