#include "ranking/StoreStatements.h"

#include <array>

namespace StoreStatements {
namespace {

constexpr const char* kText[kCount] = {
    // Insert: level, score, erased, code, name, handed_in, standing, replay, game_digest,
    // submit_key -> the new id, or no row when the entry would take another's place: the same
    // result under the same name, the same game, or the same key
    "INSERT INTO results (level, score, erased, code, name, handed_in, standing, replay, "
    "game_digest, submit_key) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
    "ON CONFLICT DO NOTHING RETURNING id",
    // FindSame: level, score, erased, name
    "SELECT {entry} FROM results WHERE level = $1 AND score = $2 AND erased = $3 AND name = $4",
    // FindGame: game_digest
    "SELECT {entry} FROM results WHERE game_digest = $1",
    // FindKey: submit_key
    "SELECT {entry} FROM results WHERE submit_key = $1",
    // CountBetter: level, score, erased -> entries strictly better (the rank is one more): at
    // each span, the tally of the siblings above the result's own prefix. One subquery a span,
    // so that each is a short range of the tally's key whatever the planner guesses: as a join
    // of the two tables, PostgreSQL read the whole tally and matched it to the spans by hash.
    "SELECT COALESCE(SUM(better), 0) FROM (SELECT (SELECT SUM(t.entries) FROM board_tally t"
    " WHERE t.level = $1 AND t.span = s.span"
    " AND t.prefix > ((CAST($2 AS BIGINT) * 131072 + $3) >> s.span)"
    " AND t.prefix < ((((CAST($2 AS BIGINT) * 131072 + $3) >> s.span) >> 4) + 1) * 16)"
    " AS better FROM tally_spans s) AS spans",
    // CountTiedBefore: level, score, erased, id -> entries of the same result ahead of it
    "SELECT COUNT(*) FROM results WHERE level = $1 AND score = $2 AND erased = $3 AND id < $4",
    // Board: level, limit, offset
    "SELECT {entry} FROM results WHERE level = $1 "
    "ORDER BY score DESC, erased DESC, id LIMIT $2 OFFSET $3",
    // BoardFrom: level, score, erased, limit, skip -> entries from the first of this result on
    // (`skip` of its ties passed over)
    "SELECT {entry} FROM results WHERE level = $1 AND (score, erased) <= ($2, $3) "
    "ORDER BY score DESC, erased DESC, id LIMIT $4 OFFSET $5",
    // TallyUnder: level, span, prefix -> the tally of the prefixes at `span` under the prefix
    // one span wider, best first
    "SELECT prefix, SUM(entries) FROM board_tally WHERE level = $1 AND span = $2 "
    "AND prefix >= CAST($3 AS BIGINT) * 16 AND prefix < (CAST($3 AS BIGINT) + 1) * 16 "
    "GROUP BY prefix ORDER BY prefix DESC",
    // Count: level -> the level's entries, from the widest span of the tally
    "SELECT COALESCE(SUM(entries), 0) FROM board_tally WHERE level = $1 AND span = 40",
    // ByName: level, name, limit
    "SELECT {entry} FROM results WHERE level = $1 AND name = $2 "
    "ORDER BY score DESC, erased DESC, id LIMIT $3",
    // Remove: id
    "DELETE FROM results WHERE id = $1",
    // All
    "SELECT {entry} FROM results ORDER BY level, score DESC, erased DESC, id",
    // ReplayOf: id -> the replay file, or no row
    "SELECT replay FROM results WHERE id = $1 AND replay IS NOT NULL",
    // IssueTicket: token, seed, issued_ms
    "INSERT INTO tickets (token, seed, issued_ms) VALUES ($1, $2, $3)",
    // FindTicket: token -> seed, issued_ms, used (0 or 1)
    "SELECT seed, issued_ms, CASE WHEN used_ms IS NULL THEN 0 ELSE 1 END FROM tickets "
    "WHERE token = $1",
    // TakeTicket: used_ms, entry_id, token -> one row changed, or none when it was used
    "UPDATE tickets SET used_ms = $1, entry_id = $2 WHERE token = $3 AND used_ms IS NULL",
    // PruneTickets: issued_ms -> unused tickets issued before it go
    "DELETE FROM tickets WHERE used_ms IS NULL AND issued_ms < $1",
    // Health
    "SELECT 1",
};

std::string spelledOut(const char* text) {
    std::string columns;
    for (const char* name : EntryColumn::kNames)
        columns += (columns.empty() ? "" : ", ") + std::string(name);
    std::string sql = text;
    constexpr std::string_view kEntry = "{entry}";
    if (const std::size_t at = sql.find(kEntry); at != std::string::npos)
        sql.replace(at, kEntry.size(), columns);
    return sql;
}

} // namespace

const std::string& text(Id id) {
    static const std::array<std::string, kCount> texts = [] {
        std::array<std::string, kCount> all;
        for (int i = 0; i < kCount; ++i)
            all[static_cast<std::size_t>(i)] = spelledOut(kText[i]);
        return all;
    }();
    return texts[static_cast<std::size_t>(id)];
}

} // namespace StoreStatements
