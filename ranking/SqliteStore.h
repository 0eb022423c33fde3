#pragma once

#include "ranking/ConnectionPool.h"
#include "ranking/SqlStore.h"

#include <mutex>
#include <string>

struct sqlite3;

// The embedded board: one SQLite file in write-ahead-log mode, so pages are read while a
// result is written. Writers of this process take turns on a mutex; other processes on the
// same file wait for SQLite's lock.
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

    std::string m_path;
    std::mutex m_writing;
    ConnectionPool<Connection> m_pool;
};
