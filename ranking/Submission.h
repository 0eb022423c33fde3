#pragma once

#include <cstdint>
#include <string>

// One result as a player hands it in, after its fields have been read and checked: the game's
// three numbers, the score code and the player's name (UTF-8, trimmed, NFC).
struct Submission {
    int level = 0;
    int score = 0;
    int erased = 0;
    std::string code;
    std::string name;
};

// A result on the board: what was handed in, where it is kept and when it arrived.
struct BoardEntry {
    std::int64_t id = 0;
    Submission result;
    std::int64_t handedIn = 0; // seconds since the epoch, UTC
    int rank = 0;              // equal results share a rank; 0 when not known
};
