#pragma once

#include <cstdio>

// The checker's command line, for keepers of a ranking who verify many results:
//   sinkwin-check --level L --score S --erased E --code C
//   sinkwin-check --batch FILE|- [--rank]
//   sinkwin-check --replay FILE|-
//   sinkwin-check -h | --help | --version
// It only verifies: no option prints the code of given numbers.
namespace CommandLine {

enum ExitCode { Verified = 0, Wrong = 1, Invalid = 2 };

// True when the program was given any argument: the window takes none, so every argument is
// the command line's, and one it does not know is an error rather than a window.
bool wanted(int argc, const char* const* argv);

// Runs the command line and returns the program's exit code. Output that cannot be written
// (a full disk, a closed standard output) and running out of memory end it with a message on
// `err` and Invalid.
int run(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err);

} // namespace CommandLine
