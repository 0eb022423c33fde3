#pragma once

#include <QString>

// The program's own command-line options, read before the window system is touched so that
// --help and --version work anywhere. Everything else is left to Qt (-platform, -display ...).
struct CommandLine {
    enum class Action { Run, Help, Version };

    Action action = Action::Run;

    static CommandLine parse(int argc, const char* const* argv);

    static QString helpText();
    static QString versionText();
    // The one line for arguments that neither the program nor Qt understood.
    static QString unknownArgumentsText(const QStringList& arguments);
};
