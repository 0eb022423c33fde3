#pragma once

#include <string>

// The statements both databases run, written with PostgreSQL's numbered parameters ($1); the
// SQLite store reads them as its ?NNN parameters. Values only ever travel as parameters.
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
    CountBefore,
    Board,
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
