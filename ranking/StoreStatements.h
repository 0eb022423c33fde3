#pragma once

#include <string>

// The statements both databases run, written with PostgreSQL's numbered parameters ($1); the
// SQLite store reads them as its ?NNN parameters. Values only ever travel as parameters.
//
// Ranks and counts come from the board's tally, not from counting entries, so that they cost
// the same on a board of ten entries and of ten million. An entry's result is one number, its
// key: score * 2^17 + erased (erased stays below 2^17), so that a better result has a greater
// key. For each span s of 0, 4, ..., 40 bits the table board_tally holds, per level and per
// prefix (key >> s), how many entries have that prefix, in stripes whose sum is the count (on
// PostgreSQL, so that concurrent writers change different rows); the database keeps it on
// every insert and delete (triggers of the schema), in the writer's transaction. The entries better than a
// key are, at each span, those whose prefix shares the key's next wider prefix and is greater
// than its own: at most 15 prefixes a span, 165 in all (times the stripes). The level's count is
// the widest span's sum.
// The key at a position on the board is found from the widest span down, 16 prefixes a span, so
// that a deep page is read from its first entry's key on rather than counted off from the top.
namespace StoreStatements {

// The columns every statement that reads entries selects, in this order: "{entry}" in a
// statement's text stands for them.
namespace EntryColumn {
enum : int { Id, Level, Score, Erased, Code, Name, HandedIn, Standing, kCount };
inline constexpr const char* kNames[kCount] = {"id",   "level", "score",     "erased",
                                               "code", "name",  "handed_in", "standing"};
} // namespace EntryColumn

enum Id {
    Insert,
    FindSame,
    FindGame,
    FindKey,
    CountBetter,
    CountTiedBefore,
    Board,
    BoardFrom,
    TallyUnder,
    Count,
    ByName,
    Remove,
    All,
    ReplayOf,
    IssueTicket,
    FindTicket,
    TakeTicket,
    PruneTickets,
    Health,
    kCount
};

// Whether a statement changes the database.
inline constexpr bool writes(Id id) {
    return id == Insert || id == Remove || id == IssueTicket || id == TakeTicket ||
           id == PruneTickets;
}

// The text of a statement, "{entry}" spelled out.
const std::string& text(Id id);

} // namespace StoreStatements
