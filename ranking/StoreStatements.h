#pragma once

// The statements both databases run, written with PostgreSQL's numbered parameters ($1); the
// SQLite store reads them as its ?NNN parameters. Values only ever travel as parameters.
namespace StoreStatements {

enum Id {
    Insert,
    FindSame,
    CountBetter,
    CountBefore,
    Board,
    Count,
    ByName,
    Remove,
    All,
    Health,
    kCount
};

inline constexpr const char* kText[kCount] = {
    // Insert: level, score, erased, code, name, handed_in -> the new id, or no row
    "INSERT INTO results (level, score, erased, code, name, handed_in) "
    "VALUES ($1, $2, $3, $4, $5, $6) "
    "ON CONFLICT (level, score, erased, name) DO NOTHING RETURNING id",
    // FindSame: level, score, erased, name
    "SELECT id, level, score, erased, code, name, handed_in FROM results "
    "WHERE level = $1 AND score = $2 AND erased = $3 AND name = $4",
    // CountBetter: level, score, erased -> entries strictly better (the rank is one more)
    "SELECT COUNT(*) FROM results WHERE level = $1 AND "
    "(score > $2 OR (score = $2 AND erased > $3))",
    // CountBefore: level, score, erased, id -> entries ahead on the board
    "SELECT COUNT(*) FROM results WHERE level = $1 AND "
    "(score > $2 OR (score = $2 AND (erased > $3 OR (erased = $3 AND id < $4))))",
    // Board: level, limit, offset
    "SELECT id, level, score, erased, code, name, handed_in FROM results WHERE level = $1 "
    "ORDER BY score DESC, erased DESC, id LIMIT $2 OFFSET $3",
    // Count: level
    "SELECT COUNT(*) FROM results WHERE level = $1",
    // ByName: level, name, limit
    "SELECT id, level, score, erased, code, name, handed_in FROM results "
    "WHERE level = $1 AND name = $2 ORDER BY score DESC, erased DESC, id LIMIT $3",
    // Remove: id
    "DELETE FROM results WHERE id = $1",
    // All
    "SELECT id, level, score, erased, code, name, handed_in FROM results "
    "ORDER BY level, score DESC, erased DESC, id",
    // Health
    "SELECT 1",
};

} // namespace StoreStatements
