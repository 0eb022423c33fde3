#pragma once

#include <cstdio>

// The checker's command line, for keepers of a ranking who verify many results:
//   sinkwin-check --level L --score S --erased E --code C
//   sinkwin-check --batch FILE|- [--rank]
//   sinkwin-check --help | --version
// It only verifies: no option prints the code of given numbers.
namespace CommandLine {

enum ExitCode { Verified = 0, Wrong = 1, Invalid = 2 };

// True when the arguments ask for the command line rather than the window (the first one is
// a "--" option; Qt's own options start with a single "-").
bool wanted(int argc, const char* const* argv);

// Runs the command line and returns the program's exit code.
int run(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err);

} // namespace CommandLine
