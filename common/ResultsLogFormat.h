#pragma once

#include <QDateTime>

#include <array>
#include <string>
#include <string_view>

// The results log: the game appends one line a finished game, in the checker's batch format
// with more columns, so that `sinkwin-check --batch` verifies the whole history as it is:
//   level,score,erased,code,ended,replay
//   3,6000,10,e85715c3,2026-12-12T20:15:03+01:00,20261212-201503-e85715c3.swr
// `ended` is the local time the game ended, ISO 8601 with its offset from UTC; `replay` names
// the game's replay in the replays folder next to the log (empty when it could not be kept).
// A log begun before replays were kept has no `replay` column and keeps its five.
namespace ResultsLogFormat {

inline constexpr std::array<std::string_view, 6> kColumns = {"level", "score", "erased",
                                                             "code",  "ended", "replay"};
// The first line of a new log, with its line end.
inline constexpr std::string_view kHeader = "level,score,erased,code,ended,replay\n";
// The first line of a log begun before replays were kept.
inline constexpr std::string_view kHeaderWithoutReplay = "level,score,erased,code,ended\n";

// `time` as ISO 8601 to the second with its offset from UTC, e.g. 2026-12-12T20:15:03+01:00
// (+00:00 for UTC, never Z).
std::string timeText(const QDateTime& time);

// One line of the log (with its line end) for a game with this result and code; without the
// replay column when `withReplay` is false (a log begun before replays were kept).
std::string line(int level, int score, int erased, std::string_view code, const QDateTime& ended,
                 bool withReplay = true, std::string_view replay = {});

} // namespace ResultsLogFormat
