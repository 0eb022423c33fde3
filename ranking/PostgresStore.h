#pragma once

#include "ranking/ConnectionPool.h"
#include "ranking/SqlStore.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The board in a PostgreSQL database, for rankings that several server processes serve
// together: everything they must agree on is in the database (the unique key decides about
// duplicates, the sequence about the order of arrival), none of it in a process.
//
// No call waits for the database for ever: a database that stops answering (its host gone,
// its processes stopped) costs a call at most `timeout`. Connecting and every answer are
// awaited on a non-blocking connection up to the call's deadline; a connection that missed
// it is closed, never used again. The server is told the same limit (statement_timeout,
// idle_in_transaction_session_timeout), and TCP is too (tcp_user_timeout; keepalives find a
// dead host behind an idle connection).
class PostgresStore : public SqlStore {
public:
    using Clock = std::chrono::steady_clock;

    // Connects with a libpq connection string and brings the schema up to date (one process
    // at a time, under an advisory lock). The string's own settings win over this class's.
    explicit PostgresStore(const std::string& conninfo,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~PostgresStore() override;

    int schemaVersion() override;
    // Asks within at most a second, so that a stalled database is told quickly (Timeout).
    bool healthy() override;

protected:
    std::int64_t run(StoreStatements::Id statement, std::initializer_list<Param> params,
                     const RowVisitor& visit) override;
    void transaction(const Work& work) override;

private:
    struct Connection;
    // Opens a pooled connection that is not open yet, up to its deadline.
    void open(Connection& connection);
    // Runs `use` on a pooled connection, once more on a new one when the connection broke (not
    // when the database did not answer): all of it within `timeout`.
    void onConnection(const std::function<void(Connection&)>& use,
                      std::chrono::milliseconds timeout);
    void onConnection(const std::function<void(Connection&)>& use) { onConnection(use, m_timeout); }
    static std::int64_t runOn(Connection& connection, StoreStatements::Id statement,
                              std::initializer_list<Param> params, const RowVisitor& visit);
    void migrate();

    std::string m_conninfo;
    std::chrono::milliseconds m_timeout;
    std::vector<std::string> m_keywords; // the connection's settings, then "dbname" = m_conninfo
    std::vector<std::string> m_values;
    ConnectionPool<Connection> m_pool;
};
