#pragma once

#include <QString>

#include <vector>

// The program's own command-line options, read before the window system is touched so that
// --help, --version and --results work anywhere and a replay to watch is read and checked
// before a window shows. Everything else is left to Qt (-platform, -display ...).
struct CommandLine {
    enum class Action { Run, Help, Version, Results, Watch, Invalid };

    Action action = Action::Run;
    QString watchFile;    // Watch: the replay to show
    double speed = 1;     // Watch: ticks come this many times sooner
    QString problem;      // Invalid: what is wrong with the options, one line
    std::vector<int> own; // the places in argv of the program's own options and their values

    static CommandLine parse(int argc, const char* const* argv);
    // argv without the program's own options (what Qt is given), ended by a null pointer.
    std::vector<char*> otherArguments(int argc, char** argv) const;

    static QString helpText();
    static QString versionText();
    // The one line for arguments that neither the program nor Qt understood.
    static QString unknownArgumentsText(const QStringList& arguments);
};
