#pragma once

#include "ranking/ConnectionPool.h"
#include "ranking/SqlStore.h"

#include <functional>
#include <string>

// The board in a PostgreSQL database, for rankings that several server processes serve
// together: everything they must agree on is in the database (the unique key decides about
// duplicates, the sequence about the order of arrival), none of it in a process.
class PostgresStore : public SqlStore {
public:
    // Connects with a libpq connection string and brings the schema up to date (one process
    // at a time, under an advisory lock).
    explicit PostgresStore(const std::string& conninfo);
    ~PostgresStore() override;

    int schemaVersion() override;

protected:
    std::int64_t run(StoreStatements::Id statement, std::initializer_list<Param> params,
                     const RowVisitor& visit) override;
    void transaction(const Work& work) override;

private:
    struct Connection;
    std::unique_ptr<Connection> connect();
    // Runs `use` on a pooled connection, once more on a new one when the connection broke.
    void onConnection(const std::function<void(Connection&)>& use);
    static std::int64_t runOn(Connection& connection, StoreStatements::Id statement,
                              std::initializer_list<Param> params, const RowVisitor& visit);
    void migrate();

    std::string m_conninfo;
    ConnectionPool<Connection> m_pool;
};
