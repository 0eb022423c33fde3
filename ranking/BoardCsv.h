#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RankingStore;

// A whole board in the checker's CSV: the columns level, score, erased and code (as
// `sinkwin-check --batch` reads them) and then name, handed_in (the time in UTC, ISO 8601) and
// standing ("live", "verified" or "unverified"). Replays are not in it. A name that starts with
// '=', '+', '-', '@' or an apostrophe is written after an apostrophe, so that a spreadsheet
// shows it as text instead of running it as a formula; the import drops a name's first
// apostrophe.
namespace BoardCsv {

struct Refused {
    std::size_t line;
    std::string verdict; // "wrong", "implausible: ..." or "invalid: ..."
};

struct Summary {
    int stored = 0;
    int duplicates = 0;
    std::vector<Refused> refused;
};

// Verifies each line as a submission's numbers and code are verified and stores what verifies,
// as unverified entries whatever their standing column says (a line carries no replay to prove
// more). `now` is the time of lines without a readable handed_in.
Summary importCsv(std::string_view csv, RankingStore& store, std::int64_t now);

// The whole board in that format, level by level, best first.
std::string exportCsv(RankingStore& store);

} // namespace BoardCsv
