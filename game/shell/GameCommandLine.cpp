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
        "Qt's standard options (-platform, -display, ...) are accepted as well.\n");
}

QString CommandLine::versionText() {
    return QStringLiteral("sinkwin %1\n").arg(QLatin1String(GameStrings::kFileVersion));
}

QString CommandLine::unknownArgumentsText(const QStringList& arguments) {
    return QStringLiteral("sinkwin: unknown argument '%1' (try --help)\n").arg(arguments.join(' '));
}
