#include "game/core/ResultsLog.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "game/res/GameStrings.h"
#include "game/shell/CSinkwinApp.h"
#include "game/shell/GameCommandLine.h"
#include "game/shell/ResultsListing.h"
#include "game/shell/SendCommand.h"
#include "platform/DisplayPlatform.h"

#include <QApplication>

#include <cstdio>

namespace {

int print(std::FILE* stream, const QString& text, int code) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    return code;
}

} // namespace

int main(int argc, char* argv[]) {
    // Handing a game in from the command line needs no window system either.
    if (SendCommand::isWanted(argc, argv))
        return SendCommand::run(argc, argv, stdout, stderr);
    switch (CommandLine::parse(argc, argv).action) {
    case CommandLine::Action::Help:
        return print(stdout, CommandLine::helpText(), 0);
    case CommandLine::Action::Version:
        return print(stdout, CommandLine::versionText(), 0);
    case CommandLine::Action::Results:
        return ResultsListing::print(ResultsLog::defaultPath(), stdout, stderr);
    case CommandLine::Action::Run:
        break;
    }
    if (const QString problem = DisplayPlatform::prepare(argc, argv, {"sinkwin", "the game", ""});
        !problem.isEmpty())
        return print(stderr, problem, 1);

    QApplication app(argc, argv);
    const QStringList rest = app.arguments().mid(1);
    if (!rest.isEmpty())
        return print(stderr, CommandLine::unknownArgumentsText(rest), 2);
    QApplication::setApplicationName(QStringLiteral("sinkwin"));
    QApplication::setApplicationVersion(QString::fromLatin1(GameStrings::kFileVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.example.sinkwin"));
    QApplication::setQuitOnLastWindowClosed(false);

    CSinkwinApp sinkwin(makeJokeDialog);
    QObject::connect(&sinkwin, &CSinkwinApp::exitRequested, &app,
                     [] { QCoreApplication::exit(0); });
    if (!sinkwin.InitInstance())
        return 1;
    app.exec();
    return sinkwin.ExitInstance();
}
