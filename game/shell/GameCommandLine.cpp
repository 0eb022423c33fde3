#include "game/shell/GameCommandLine.h"

#include "game/res/GameStrings.h"

#include <QStringList>

#include <cstring>

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            line.action = Action::Help;
            break;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            line.action = Action::Version;
            break;
        }
        if (std::strcmp(arg, "--results") == 0) {
            line.action = Action::Results;
            break;
        }
    }
    return line;
}

QString CommandLine::helpText() {
    return QStringLiteral(
        "Usage: sinkwin [options]\n"
        "シンクウィン (@o@) - joke dialogs sink down your screen; erase them before they fall "
        "off.\n"
        "The game lives as an icon in the notification area: right-click it to start a game,\n"
        "choose a level, stop, or exit. Without a notification area it shows a small window\n"
        "with the same menu.\n"
        "\n"
        "Options:\n"
        "  -h, --help      show this help and exit\n"
        "  -v, --version   show the version and exit\n"
        "      --results   list your finished games, best first by level, from the results\n"
        "                  log ($XDG_DATA_HOME/sinkwin/results.csv, else\n"
        "                  ~/.local/share/sinkwin/results.csv), and exit\n"
        "      --send REPLAY [--name NAME]\n"
        "                  hand a finished game in to the ranking named in\n"
        "                  ~/.config/sinkwin/sinkwin.conf (ranking_url) under NAME (else the\n"
        "                  name remembered there), and exit; REPLAY is a replay file or its\n"
        "                  name in the results log. Exit 0 stored (now or before), 1 refused,\n"
        "                  2 not sent (an argument, no ranking, no replay), 3 try later\n"
        "Qt's standard options (-platform, -display, ...) are accepted as well.\n");
}

QString CommandLine::versionText() {
    return QStringLiteral("sinkwin %1\n").arg(QLatin1String(GameStrings::kFileVersion));
}

QString CommandLine::unknownArgumentsText(const QStringList& arguments) {
    return QStringLiteral("sinkwin: unknown argument '%1' (try --help)\n").arg(arguments.join(' '));
}
