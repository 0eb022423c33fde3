#pragma once

#include "ranking/Submission.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Where the board is kept. Every call may come from any thread at any time; several server
// processes may share one database, so nothing that matters lives in the store object itself.
// A result is identified by level, score, erased count and name: handing in the same result
// again under the same name keeps the one entry. A replay's game, and a client's key, stand on
// the board once as well.
//
// The board of a level is ordered by score, then erased count (both highest first), then the
// order the results arrived in; equal results share a rank and the next different result takes
// its place in that order (1, 2, 2, 4). An entry's standing is a mark; it does not move it.
//
// The store also keeps the game tickets the board issues: a token, the seed a game starts
// from, when it was issued, and when (and for which entry) it was used.
class RankingStore {
public:
    // The database cannot be reached or refused a statement.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The database did not answer in time: it may be stalled.
    class Timeout : public Error {
    public:
        using Error::Error;
    };

    // What `add` stores.
    struct NewEntry {
        Submission result;
        std::int64_t handedIn = 0; // seconds since the epoch
        Standing standing = Standing::Unverified;
        std::string replay;     // the replay file as it is kept; empty: none (unverified)
        std::string gameDigest; // what identifies the replay's game; empty: no replay
        std::string ticket;     // live: the ticket the entry takes; empty otherwise
        std::int64_t nowMs = 0; // live: when, in ms since the epoch, the ticket is taken
        std::string key;        // the client's key for this hand-in; empty: none
    };

    struct Added {
        enum class Outcome {
            // A new entry; or the entry this key stored before with the same result: a client
            // that did not hear the first answer asks again and hears it was stored (the rank
            // and place as they are now, so that the board's page it names shows the entry)
            Stored,
            Duplicate,  // the same result under the same name, handed in before without this key
            SameGame,   // the replay's game is on the board already, under another name
            TicketUsed, // the ticket was taken by another entry
            KeyTaken,   // the key was given with another result
        };
        Outcome outcome = Outcome::Stored;
        // Stored: the entry; Duplicate, SameGame, KeyTaken: the entry there already. Stored and
        // Duplicate: with its rank.
        BoardEntry entry;
        // Stored, Duplicate: where the entry stands on its level's board (0 the best). Its rank
        // and place are read in the transaction that stores it, so that the answer is known
        // once the entry is kept.
        int position = 0;
        bool duplicate() const { return outcome == Outcome::Duplicate; }
    };

    struct Ticket {
        std::uint32_t seed = 0;
        std::int64_t issuedMs = 0; // ms since the epoch
        bool used = false;
    };

    // Storage by its location: "postgresql://..." or "postgres://..." (a libpq connection
    // URI), otherwise the path of an SQLite file, created with its folder when missing.
    // Brings the schema up to date; throws Error when the database cannot be used. A database
    // server that does not answer costs a call at most `timeout` (PostgresStore).
    static std::unique_ptr<RankingStore> open(const std::string& location,
                                              std::chrono::milliseconds timeout = kTimeout);
    static constexpr std::chrono::seconds kTimeout{5};

    // Where the embedded default lives: $XDG_DATA_HOME/sinkwin-ranking/ranking.sqlite.
    static std::string defaultLocation();

    // The newest schema this program knows; a database with a newer one is refused.
    static constexpr int kSchemaVersion = 4;

    virtual ~RankingStore() = default;

    // Stores a result unless the board has it already, taking its ticket in the same
    // transaction: either both happen or neither. Committed, and on disk, when this returns:
    // hand-ins that wait at the same time are committed together (GroupCommit), each with its
    // own outcome.
    virtual Added add(const NewEntry& entry) = 0;
    // A code-only result (an import).
    Added add(const Submission& result, std::int64_t handedIn) {
        NewEntry entry;
        entry.result = result;
        entry.handedIn = handedIn;
        return add(entry);
    }

    // `limit` entries of a level's board from position `offset` (0 the best), with ranks.
    virtual std::vector<BoardEntry> board(int level, int offset, int limit) = 0;
    // How many entries the board of a level has.
    virtual int count(int level) = 0;
    // A level's entries under exactly this name, best first, with ranks.
    virtual std::vector<BoardEntry> findByName(int level, const std::string& name, int limit) = 0;
    // Where an entry stands on its level's board (0 the best).
    virtual int positionOf(const BoardEntry& entry) = 0;
    // Removes an entry; false when there was none with this id. A ticket it took stays used.
    virtual bool remove(std::int64_t id) = 0;
    // Every entry, level by level, each level in board order (ranks filled in).
    virtual void forEach(const std::function<void(const BoardEntry&)>& visit) = 0;
    // An entry's replay file; nothing when there is no such entry or it has no replay.
    virtual std::optional<std::string> replay(std::int64_t id) = 0;

    // Keeps a new ticket. Throws Error (also when the token is taken, which a random token of
    // 192 bits never is).
    virtual void issueTicket(const std::string& token, std::uint32_t seed,
                             std::int64_t issuedMs) = 0;
    virtual std::optional<Ticket> findTicket(const std::string& token) = 0;
    // Forgets the unused tickets issued before `issuedBeforeMs`; returns how many.
    virtual std::int64_t pruneTickets(std::int64_t issuedBeforeMs) = 0;

    // True when the database answers; false, or Timeout, when it does not.
    virtual bool healthy() = 0;
    // The schema version the database is at.
    virtual int schemaVersion() = 0;
};
