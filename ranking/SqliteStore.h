#pragma once

#include "ranking/ConnectionPool.h"
#include "ranking/SqlStore.h"

#include <atomic>
#include <mutex>
#include <string>

struct sqlite3;

// The embedded board: one SQLite file in write-ahead-log mode, so pages are read while a
// result is written. Writers of this process take turns on a mutex; other processes on the
// same file wait for SQLite's lock. Every commit is synced to disk before it returns.
//
// When the disk is full or fails (SQLITE_FULL, SQLITE_IOERR), the connections are closed and
// opened anew, and the log is checkpointed into the database and truncated, which gives its
// space back: at once, and again before every write until it succeeds. So once there is room
// again the board takes results again, without a restart. A checkpoint needs room for the
// pages it moves into the database, at most the log's size: while the disk has less room than
// that and a margin, the log is checkpointed after every commit, so that the log itself never
// fills the disk beyond what a checkpoint can give back.
class SqliteStore : public SqlStore {
public:
    // Opens (creating when missing) the file and brings its schema up to date.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;

    int schemaVersion() override;

protected:
    std::int64_t run(StoreStatements::Id statement, std::initializer_list<Param> params,
                     const RowVisitor& visit) override;
    void transaction(const Work& work) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connect();
    static std::int64_t runOn(Connection& connection, StoreStatements::Id statement,
                              std::initializer_list<Param> params, const RowVisitor& visit);
    void migrate();
    // After a statement on `connection` failed: when the disk was full or failed, drops the
    // connections and asks for a checkpoint. True when it did.
    bool troubled(ConnectionPool<Connection>::Lease& connection);
    // Moves the log into the database and truncates it, when asked to; with m_writing held.
    void checkpointIfDue();
    // The disk has less room left than the log's size and a margin.
    bool roomIsShort() const;

    std::string m_path;
    std::mutex m_writing;
    std::atomic<bool> m_checkpointDue{false};
    ConnectionPool<Connection> m_pool;
};
