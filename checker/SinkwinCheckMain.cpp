#include "checker/CSinkwinCheckApp.h"
#include "checker/CheckerCommandLine.h"
#include "checker/CheckerDisplay.h"

#include <QApplication>

#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv, stdin, stdout, stderr);
    if (const std::string problem = CheckerDisplay::problem(); !problem.empty()) {
        std::fputs(problem.c_str(), stderr);
        return 1;
    }
    QApplication app(argc, argv);
    CSinkwinCheckApp checker;
    checker.InitInstance();
    return 0;
}
