#pragma once

#include <QString>

#include <cstdio>

// `sinkwin --send REPLAY [--name NAME]`: hands a finished game in to the ranking of sinkwin.conf
// from the command line, as the report's ランキングに送る does, e.g. one that could not be sent
// when it ended. REPLAY is a replay file, or the name of one in the replays folder (the results
// log's `replay` column). Needs no window system. The ranking's answer is kept in the record of
// results sent.
namespace SendCommand {

// Exit statuses.
inline constexpr int kStored = 0;  // stored now, or before
inline constexpr int kRefused = 1; // the ranking will not take it
inline constexpr int kUsage = 2;   // a wrong argument, no ranking or name, no such replay
inline constexpr int kLater = 3;   // the ranking could not be reached or asked to wait

// Whether the command line asks for it (--send anywhere, and neither --help nor --version).
bool isWanted(int argc, const char* const* argv);

// Runs it: reads the arguments, sends, waits for the answer (at most the sender's timeout),
// prints the outcome on `out` (problems on `err`), and returns the exit status. Makes its own
// QCoreApplication.
int run(int argc, char** argv, std::FILE* out, std::FILE* err);

} // namespace SendCommand
