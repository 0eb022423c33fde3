#pragma once

#include <QString>

#include <cstdio>

// `sinkwin --results`: the results log as a player reads it. The results that verify (their
// code matches and a game at their level can produce them) are listed level by level, best
// first and ranked as the checker's --rank ranks them; the lines that do not verify are left
// out and counted. A result handed in to a ranking (the record sent.csv beside the log) says
// how, in a last column `sent`: "live #3", "duplicate, verified #12", "refused: mismatch".
// Needs no window system.
namespace ResultsListing {

// Prints the listing of the log at `path` to `out` and returns the exit status: 0 when it is
// shown, also when there is no log yet (which it says); 2 when the log cannot be read or is no
// results log, or the listing cannot be written, with one line on `err`.
int print(const QString& path, std::FILE* out, std::FILE* err);

} // namespace ResultsListing
