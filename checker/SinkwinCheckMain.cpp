/*
 * Entry point. When CommandLine claims the arguments, it runs without a window on the standard
 * streams. Otherwise it checks the display and only then builds QApplication and shows the
 * checker's window.
 */
#include "checker/CSinkwinCheckApp.h"
#include "checker/CheckerCommandLine.h"
#include "platform/DisplayPlatform.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv, stdin, stdout, stderr);
    // The window takes no arguments: Qt's platform comes from QT_QPA_PLATFORM and DISPLAY.
    const QString problem = DisplayPlatform::prepare(
        0, nullptr,
        {"sinkwin-check", "the checker's window", " (the command line needs neither: see --help)"});
    // The message is printed and the program exits with 1 before any QApplication exists.
    if (!problem.isEmpty()) {
        std::fputs(problem.toLocal8Bit().constData(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    CSinkwinCheckApp checker;
    // Whatever InitInstance returns, the exit status is 0 once the window has closed.
    checker.InitInstance();
    return 0;
}
