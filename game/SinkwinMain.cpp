/*
 * Entry point of the game. Actions that need no window (sending a game, help, version, the results
 * listing, bad arguments) finish before QApplication is created, and a replay to watch is loaded
 * first. The remaining arguments then go to Qt, the game shell starts (with a replay viewer when
 * watching), and the event loop runs.
 */
#include "game/core/ResultsLog.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "game/res/GameStrings.h"
#include "game/shell/CSinkwinApp.h"
#include "game/shell/GameCommandLine.h"
#include "game/shell/ReplayViewer.h"
#include "game/shell/ResultsListing.h"
#include "game/shell/SendCommand.h"
#include "platform/DisplayPlatform.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Writes the text in the local 8-bit encoding and returns the given exit code, so each branch can
// end in one statement.
int print(std::FILE* stream, const QString& text, int code) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    return code;
}

} // namespace

int main(int argc, char* argv[]) {
    // Handing a game in from the command line needs no window system either.
    if (SendCommand::isWanted(argc, argv))
        return SendCommand::run(argc, argv, stdout, stderr);
    const CommandLine line = CommandLine::parse(argc, argv);
    Replay watched;
    switch (line.action) {
    case CommandLine::Action::Help:
        return print(stdout, CommandLine::helpText(), 0);
    case CommandLine::Action::Version:
        return print(stdout, CommandLine::versionText(), 0);
    case CommandLine::Action::Results:
        return ResultsListing::print(ResultsLog::defaultPath(), stdout, stderr);
    case CommandLine::Action::Invalid:
        return print(stderr, QStringLiteral("sinkwin: %1 (try --help)\n").arg(line.problem), 2);
    case CommandLine::Action::Watch:
        // The replay is read and checked before any window shows.
        if (QString problem;
            const int status = ReplayViewer::load(line.watchFile, watched, problem))
            return print(stderr, problem + u'\n', status);
        break;
    case CommandLine::Action::Run:
        break;
    }
    // Qt is given what is not the program's own.
    std::vector<char*> qtArguments = line.otherArguments(argc, argv);
    // The last entry of qtArguments is not counted as an argument.
    int qtArgc = static_cast<int>(qtArguments.size()) - 1;
    if (const QString problem =
            DisplayPlatform::prepare(qtArgc, qtArguments.data(), {"sinkwin", "the game", ""});
        !problem.isEmpty())
        return print(stderr, problem, 1);

    QApplication app(qtArgc, qtArguments.data());
    // Arguments Qt did not consume follow the program name; any that remain end the run with
    // status 2 before the game starts.
    const QStringList rest = app.arguments().mid(1);
    if (!rest.isEmpty())
        return print(stderr, CommandLine::unknownArgumentsText(rest), 2);
    QApplication::setApplicationName(QStringLiteral("sinkwin"));
    QApplication::setApplicationVersion(QString::fromLatin1(GameStrings::kFileVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.example.sinkwin"));
    // Closing windows does not end the program; exitRequested, or the viewer's finished signal
    // when watching, calls exit(0).
    QApplication::setQuitOnLastWindowClosed(false);

    CSinkwinApp sinkwin(makeJokeDialog);
    QObject::connect(&sinkwin, &CSinkwinApp::exitRequested, &app,
                     [] { QCoreApplication::exit(0); });
    if (!sinkwin.InitInstance())
        return 1;
    // The viewer is declared after sinkwin, so it is destroyed first, while the main frame it
    // holds still exists.
    std::unique_ptr<ReplayViewer> viewer;
    if (line.action == CommandLine::Action::Watch) {
        viewer =
            std::make_unique<ReplayViewer>(*sinkwin.mainFrame(), std::move(watched), line.speed);
        QObject::connect(viewer.get(), &ReplayViewer::finished, &app,
                         [] { QCoreApplication::exit(0); });
        viewer->start();
    }
    app.exec();
    // ExitInstance's result, not exec's, becomes the exit status.
    return sinkwin.ExitInstance();
}
