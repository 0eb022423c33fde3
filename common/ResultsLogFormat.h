#pragma once

#include <QDateTime>

#include <array>
#include <string>
#include <string_view>

// The results log: the game appends one line a finished game, in the checker's batch format
// with one more column, so that `sinkwin-check --batch` verifies the whole history as it is:
//   level,score,erased,code,ended
//   3,6000,10,e85715c3,2026-12-12T20:15:03+01:00
// `ended` is the local time the game ended, ISO 8601 with its offset from UTC.
namespace ResultsLogFormat {

inline constexpr std::array<std::string_view, 5> kColumns = {"level", "score", "erased", "code",
                                                             "ended"};
// The first line of a new log, with its line end.
inline constexpr std::string_view kHeader = "level,score,erased,code,ended\n";

// `time` as ISO 8601 to the second with its offset from UTC, e.g. 2026-12-12T20:15:03+01:00
// (+00:00 for UTC, never Z).
std::string timeText(const QDateTime& time);

// One line of the log (with its line end) for a game with this result and code.
std::string line(int level, int score, int erased, std::string_view code, const QDateTime& ended);

} // namespace ResultsLogFormat
