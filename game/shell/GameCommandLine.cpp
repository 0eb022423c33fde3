/*
 * Parses the program's own arguments, --watch and --speed, stopping at the first --help, --version
 * or --results, and records which argv indices it consumed so that otherArguments can hand the
 * rest to Qt; the text helpers produce the usage, version and unknown-argument messages.
 */
#include "game/shell/GameCommandLine.h"

#include "game/res/GameStrings.h"
#include "game/shell/ReplayViewer.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// A speed as a person types it: digits, and a fraction after a point if need be ("2", "0.5").
bool readSpeed(const char* text, double& speed) {
    const std::string_view digits(text);
    // The part before the point and any part after it must each be one to nine digits: "2" and
    // "0.5" pass, while ".5", "2." and "1e3" fail; "0" passes here and is refused by the range
    // check.
    const auto point = digits.find('.');
    const auto isDigits = [](std::string_view part) {
        return !part.empty() && part.size() <= 9 &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!isDigits(digits.substr(0, point)) ||
        (point != std::string_view::npos && !isDigits(digits.substr(point + 1))))
        return false;
    // from_chars reads the checked digits, with any point, as a double, so "0.5" gives 0.5.
    std::from_chars(digits.data(), digits.data() + digits.size(), speed);
    return speed > 0 && speed <= ReplayViewer::kMaxSpeed;
}

} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine line;
    bool speedGiven = false;
    // --help, --version and --results are done on their own, whatever else is given.
    const auto alone = [](Action action) {
        CommandLine only;
        only.action = action;
        return only;
    };
    // Keeps only the first problem; any later ones are ignored.
    const auto invalid = [&line](const QString& problem) {
        if (line.problem.isEmpty())
            line.problem = problem;
    };
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // These are checked first for each argument, so "--watch a.swr --help" yields Help.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            return alone(Action::Help);
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0)
            return alone(Action::Version);
        if (std::strcmp(arg, "--results") == 0)
            return alone(Action::Results);
        const bool watch = std::strcmp(arg, "--watch") == 0;
        if (!watch && std::strcmp(arg, "--speed") != 0)
            continue; // Qt's, or unknown: Qt says which
        // Both the option and its value are recorded in own, so otherArguments leaves them out.
        line.own.push_back(i);
        // An option in last place has no value, and parsing stops there.
        if (i + 1 >= argc) {
            invalid(watch ? QStringLiteral("--watch needs a replay file")
                          : QStringLiteral("--speed needs a number"));
            break;
        }
        const char* value = argv[++i];
        line.own.push_back(i);
        if (watch) {
            // A second --watch is a problem, yet its value still replaces the first.
            if (!line.watchFile.isEmpty())
                invalid(QStringLiteral("--watch is given twice"));
            line.watchFile = QString::fromLocal8Bit(value);
            if (line.watchFile.isEmpty())
                invalid(QStringLiteral("--watch needs a replay file"));
        } else {
            if (speedGiven)
                invalid(QStringLiteral("--speed is given twice"));
            speedGiven = true;
            if (!readSpeed(value, line.speed))
                invalid(QStringLiteral("--speed '%1' is not a number above 0 and at most %2")
                            .arg(QString::fromLocal8Bit(value))
                            .arg(ReplayViewer::kMaxSpeed));
        }
    }
    // Example: "--speed 2" alone gives this problem, while "--speed 2 --watch a.swr" gives Watch
    // with speed 2 and own {1, 2, 3, 4}.
    if (speedGiven && line.watchFile.isEmpty())
        invalid(QStringLiteral("--speed goes with --watch"));
    // With no problem and no replay file, the action stays at CommandLine's default.
    if (!line.problem.isEmpty())
        line.action = Action::Invalid;
    else if (!line.watchFile.isEmpty())
        line.action = Action::Watch;
    return line;
}

std::vector<char*> CommandLine::otherArguments(int argc, char** argv) const {
    // Keeps argv order and index 0, and copies pointers, not strings; the trailing nullptr ends
    // the list as argv is ended. Example: argc 4 with own {1, 2} gives {argv[0], argv[3],
    // nullptr}.
    std::vector<char*> other;
    for (int i = 0; i < argc; ++i)
        if (std::find(own.begin(), own.end(), i) == own.end())
            other.push_back(argv[i]);
    other.push_back(nullptr);
    return other;
}

QString CommandLine::helpText() {
    return QStringLiteral(
        "Usage: sinkwin [options]\n"
        "       sinkwin --watch FILE [--speed N]\n"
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
        "      --watch FILE\n"
        "                  show the replay FILE (a finished game's .swr, kept in replays/\n"
        "                  beside the results log) on the desktop as it was played: the same\n"
        "                  dialogs sink and go, the icon shows the lives, and the game's report\n"
        "                  ends it (closing the report exits). Nothing can be erased; Exit in\n"
        "                  the menu ends it at once. A file that is not a replay: status 2; a\n"
        "                  replay no game can play (see sinkwin-check --replay): status 1\n"
        "      --speed N   with --watch: play N times as fast, N a number above 0 and at most\n"
        "                  16 (2, 4, 0.5 ...); 1, real time, when not given\n"
        "      --send REPLAY [--name NAME]\n"
        "                  hand a finished game in to the ranking named in\n"
        "                  ~/.config/sinkwin/sinkwin.conf (ranking_url) under NAME (else the\n"
        "                  name remembered there), and exit; REPLAY is a replay file or its\n"
        "                  name in the results log. Exit 0 stored (now or before), 1 refused,\n"
        "                  2 not sent (an argument, no ranking, no replay), 3 try later\n"
        "Qt's standard options (-platform, -display, ...) are accepted as well.\n");
}

QString CommandLine::versionText() {
    // The version string comes from GameStrings::kFileVersion, read as Latin-1.
    return QStringLiteral("sinkwin %1\n").arg(QLatin1String(GameStrings::kFileVersion));
}

QString CommandLine::unknownArgumentsText(const QStringList& arguments) {
    // All unknown arguments are joined by spaces inside one pair of quotes.
    return QStringLiteral("sinkwin: unknown argument '%1' (try --help)\n").arg(arguments.join(' '));
}
