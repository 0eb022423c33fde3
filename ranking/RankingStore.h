#pragma once

#include "ranking/Submission.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Where the board is kept. Every call may come from any thread at any time; several server
// processes may share one database, so nothing that matters lives in the store object itself.
// A result is identified by level, score, erased count and name: handing in the same result
// again under the same name keeps the one entry.
//
// The board of a level is ordered by score, then erased count (both highest first), then the
// order the results arrived in; equal results share a rank and the next different result takes
// its place in that order (1, 2, 2, 4).
class RankingStore {
public:
    // The database cannot be reached or refused a statement.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Added {
        bool duplicate = false; // the result was there already; nothing was stored
        BoardEntry entry;       // the stored (or earlier) entry, with its rank
    };

    // Storage by its location: "postgresql://..." or "postgres://..." (a libpq connection
    // URI), otherwise the path of an SQLite file, created with its folder when missing.
    // Brings the schema up to date; throws Error when the database cannot be used.
    static std::unique_ptr<RankingStore> open(const std::string& location);

    // Where the embedded default lives: $XDG_DATA_HOME/sinkwin-ranking/ranking.sqlite.
    static std::string defaultLocation();

    // The newest schema this program knows; a database with a newer one is refused.
    static constexpr int kSchemaVersion = 1;

    virtual ~RankingStore() = default;

    // Stores a verified result unless it is there already. The entry is committed when this
    // returns.
    virtual Added add(const Submission& result, std::int64_t handedIn) = 0;

    // `limit` entries of a level's board from position `offset` (0 the best), with ranks.
    virtual std::vector<BoardEntry> board(int level, int offset, int limit) = 0;
    // How many entries the board of a level has.
    virtual int count(int level) = 0;
    // A level's entries under exactly this name, best first, with ranks.
    virtual std::vector<BoardEntry> findByName(int level, const std::string& name, int limit) = 0;
    // Where an entry stands on its level's board (0 the best).
    virtual int positionOf(const BoardEntry& entry) = 0;
    // Removes an entry; false when there was none with this id.
    virtual bool remove(std::int64_t id) = 0;
    // Every entry, level by level, each level in board order (ranks filled in).
    virtual void forEach(const std::function<void(const BoardEntry&)>& visit) = 0;
    // True when the database answers.
    virtual bool healthy() = 0;
    // The schema version the database is at.
    virtual int schemaVersion() = 0;
};
