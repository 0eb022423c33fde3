#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One result as a player hands it in, after its fields have been read and checked: the game's
// three numbers, the score code and the player's name (UTF-8, trimmed, NFC).
struct Submission {
    int level = 0;
    int score = 0;
    int erased = 0;
    std::string code;
    std::string name;
};

// How an entry's result was proven. Unverified: by its score code alone (no replay; entries
// from before replays were taken, a keeper's import, or a board that takes such results).
// Verified: its replay plays to it. Live: besides, the replay's game started from a ticket of
// this board, in the time since the ticket was issued. Every entry with a replay is verified
// or live; an unverified one has none.
enum class Standing { Unverified, Verified, Live };

// "unverified", "verified", "live": the names the database, the API and the export use.
const char* standingName(Standing standing);
std::optional<Standing> standingNamed(std::string_view name);

// A result on the board: what was handed in, where it is kept and when it arrived.
struct BoardEntry {
    std::int64_t id = 0;
    Submission result;
    std::int64_t handedIn = 0; // seconds since the epoch, UTC
    int rank = 0;              // equal results share a rank; 0 when not known
    Standing standing = Standing::Unverified;

    bool hasReplay() const { return standing != Standing::Unverified; }
};
