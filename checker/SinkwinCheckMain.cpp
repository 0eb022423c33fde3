#include "checker/CSinkwinCheckApp.h"
#include "checker/CheckerCommandLine.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (CommandLine::wanted(argc, argv))
        return CommandLine::run(argc, argv, stdin, stdout, stderr);
    QApplication app(argc, argv);
    CSinkwinCheckApp checker;
    checker.InitInstance();
    return 0;
}
