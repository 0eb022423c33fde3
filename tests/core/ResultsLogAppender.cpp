// Appends COUNT results at LEVEL to the results log at PATH, as COUNT games ending one after
// another would: scores 100, 200, ... with 1, 2, ... erased. Used to run writers side by side:
// it starts once a line arrives on stdin, so that several start together.
// Usage: results-log-appender PATH LEVEL COUNT
#include "game/core/ResultsLog.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 4)
        return 2;
    const ResultsLog log(QString::fromLocal8Bit(argv[1]));
    const int level = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    for (int i = 1; i <= count; ++i) {
        if (const QString problem = log.append(level, i * 100, i, QDateTime::currentDateTime());
            !problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
    }
    return 0;
}
