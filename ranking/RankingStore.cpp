/*
 * Picks the storage backend from a location string and works out where the default SQLite file
 * lives from the environment.
 */
#include "ranking/RankingStore.h"

#include "ranking/PostgresStore.h"
#include "ranking/SqliteStore.h"

#include <cstdlib>

std::unique_ptr<RankingStore> RankingStore::open(const std::string& location,
                                                 std::chrono::milliseconds timeout) {
    // Only these two URI prefixes choose PostgreSQL, and only that store gets the timeout;
    // anything else is taken as an SQLite file path.
    if (location.starts_with("postgresql://") || location.starts_with("postgres://"))
        return std::make_unique<PostgresStore>(location, timeout);
    return std::make_unique<SqliteStore>(location);
}

std::string RankingStore::defaultLocation() {
    std::string base;
    // XDG_DATA_HOME counts only as an absolute path and HOME only when non-empty, else the current
    // folder: HOME=/home/u gives /home/u/.local/share/sinkwin-ranking/ranking.sqlite.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return base + "/sinkwin-ranking/ranking.sqlite";
}
