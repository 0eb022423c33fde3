#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Database connections shared by the server's worker threads: a thread leases one for a
// request and hands it back; a connection that failed is dropped instead and a new one made
// on demand. The pool grows to the number of threads that use it at once.
template <class Connection> class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    explicit ConnectionPool(Factory make) : m_make(std::move(make)) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : m_pool(pool), m_connection(std::move(connection)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            if (m_connection)
                m_pool.giveBack(std::move(m_connection));
        }
        Connection* operator->() const { return m_connection.get(); }
        Connection& operator*() const { return *m_connection; }
        // The connection is broken: close it rather than hand it back.
        void discard() { m_connection.reset(); }

    private:
        ConnectionPool& m_pool;
        std::unique_ptr<Connection> m_connection;
    };

    // A free connection, or a new one (the factory may throw).
    Lease acquire() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<Connection> connection = std::move(m_free.back());
                m_free.pop_back();
                return Lease(*this, std::move(connection));
            }
        }
        return Lease(*this, m_make());
    }

    // Closes the idle connections (they were made before the database went away).
    void clear() {
        std::vector<std::unique_ptr<Connection>> idle;
        std::lock_guard lock(m_mutex);
        idle.swap(m_free);
    }

private:
    void giveBack(std::unique_ptr<Connection> connection) {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(connection));
    }

    Factory m_make;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_free;
};
