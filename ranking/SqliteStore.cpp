#include "ranking/SqliteStore.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <array>
#include <filesystem>

namespace {

constexpr int kBusyTimeoutMs = 10000;
// Room on the disk beyond the log's size below which every commit is followed by a checkpoint.
constexpr std::uintmax_t kRoomMargin = 4 * 1024 * 1024;

// Schema changes in order: entry i brings a database from version i to i + 1.
constexpr const char* kMigrations[] = {
    "CREATE TABLE results ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " level INTEGER NOT NULL, score INTEGER NOT NULL, erased INTEGER NOT NULL,"
    " code TEXT NOT NULL, name TEXT NOT NULL, handed_in INTEGER NOT NULL,"
    " UNIQUE (level, score, erased, name));"
    "CREATE INDEX results_board ON results (level, score DESC, erased DESC, id);"
    "CREATE INDEX results_name ON results (level, name);",
    // Replays, standings and game tickets. The entries kept so far were proven by their codes
    // alone: they stay, as unverified.
    "ALTER TABLE results ADD COLUMN standing TEXT NOT NULL DEFAULT 'unverified'"
    " CHECK (standing IN ('unverified', 'verified', 'live'));"
    "ALTER TABLE results ADD COLUMN replay BLOB CHECK (length(replay) <= 2097152);"
    "ALTER TABLE results ADD COLUMN game_digest TEXT;"
    "ALTER TABLE results ADD COLUMN submit_key TEXT;"
    "CREATE UNIQUE INDEX results_game ON results (game_digest);"
    "CREATE UNIQUE INDEX results_key ON results (submit_key);"
    "CREATE TABLE tickets ("
    " token TEXT PRIMARY KEY, seed INTEGER NOT NULL, issued_ms INTEGER NOT NULL,"
    " used_ms INTEGER, entry_id INTEGER);"
    "CREATE INDEX tickets_unused ON tickets (issued_ms) WHERE used_ms IS NULL;",
    // The board's tally (StoreStatements.h): counted from the entries kept so far, then kept
    // by the database itself on every insert and delete, in the same transaction. Writers
    // take turns here: every entry counts in stripe 0.
    "CREATE TABLE tally_spans (span INTEGER PRIMARY KEY);"
    "INSERT INTO tally_spans VALUES (0), (4), (8), (12), (16), (20), (24), (28), (32), (36), (40);"
    "CREATE TABLE board_tally ("
    " level INTEGER NOT NULL, span INTEGER NOT NULL, prefix INTEGER NOT NULL,"
    " stripe INTEGER NOT NULL, entries INTEGER NOT NULL,"
    " PRIMARY KEY (level, span, prefix, stripe)) WITHOUT ROWID;"
    "INSERT INTO board_tally (level, span, prefix, stripe, entries)"
    " SELECT level, span, (score * 131072 + erased) >> span, 0, COUNT(*)"
    " FROM results, tally_spans GROUP BY 1, 2, 3;"
    "CREATE TRIGGER results_tally_insert AFTER INSERT ON results BEGIN"
    " INSERT INTO board_tally (level, span, prefix, stripe, entries)"
    " SELECT NEW.level, span, (NEW.score * 131072 + NEW.erased) >> span, 0, 1 FROM tally_spans"
    " WHERE true ON CONFLICT (level, span, prefix, stripe) DO UPDATE SET entries = entries + 1;"
    " END;"
    "CREATE TRIGGER results_tally_delete AFTER DELETE ON results BEGIN"
    " UPDATE board_tally SET entries = entries - 1"
    " WHERE level = OLD.level AND stripe = 0 AND (span, prefix) IN"
    " (SELECT span, (OLD.score * 131072 + OLD.erased) >> span FROM tally_spans);"
    " END;",
    // PostgreSQL's stripes were chosen anew; here the one writer counts in stripe 0 as before.
    "",
};
static_assert(std::size(kMigrations) == RankingStore::kSchemaVersion);

} // namespace

struct SqliteStore::Connection {
    sqlite3* db = nullptr;
    std::array<sqlite3_stmt*, StoreStatements::kCount> statements{};
    int failure = SQLITE_OK; // the extended code of the last failure

    ~Connection() {
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    [[noreturn]] void fail(const std::string& what) {
        failure = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        throw Error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("SQLite");
    }
    sqlite3_stmt* prepared(StoreStatements::Id id) {
        sqlite3_stmt*& statement = statements[id];
        if (!statement) {
            std::string sql = StoreStatements::text(id);
            for (char& c : sql)
                if (c == '$')
                    c = '?';
            if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                                   nullptr) != SQLITE_OK)
                fail("SQLite cannot prepare a statement");
        }
        return statement;
    }
};

namespace {

class SqliteRow : public SqlStore::Row {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : m_statement(statement) {}
    std::int64_t integer(int column) const override {
        return sqlite3_column_int64(m_statement, column);
    }
    std::string_view text(int column) const override {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return {data ? data : "",
                static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))};
    }
    std::string bytes(int column) const override {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return {data ? data : "",
                static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))};
    }

private:
    sqlite3_stmt* m_statement;
};

} // namespace

SqliteStore::SqliteStore(const std::string& path)
    : SqlStore(1), m_path(path), m_pool([this] { return connect(); }) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    migrate();
}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteStore::Connection> SqliteStore::connect() {
    auto connection = std::make_unique<Connection>();
    const int opened =
        sqlite3_open_v2(m_path.c_str(), &connection->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK)
        connection->fail("cannot open " + m_path);
    sqlite3_busy_timeout(connection->db, kBusyTimeoutMs);
    // WAL: readers never wait for the writer. FULL: every commit is synced to disk before it
    // returns (a group of hand-ins, one sync), so that nothing answered as stored is taken back
    // by a power cut or a disk that fails.
    connection->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                     "PRAGMA foreign_keys = ON;");
    // An insert also changes the tally (its trigger), so it keeps a statement journal to undo
    // itself alone: in memory, not in a temporary file a statement.
    connection->exec("PRAGMA temp_store = MEMORY;");
    // A checkpoint every 8000 pages of log (32 MB) rather than 1000: a commit changes the same
    // few pages (the tally's, the indexes' ends) again and again, and a checkpoint writes each
    // page once however often it was logged, with one sync of the database file; a rarer one
    // writes and syncs far less for as many commits. A disk short of room still has one after
    // every commit (roomIsShort).
    connection->exec("PRAGMA wal_autocheckpoint = 8000;");
    return connection;
}

void SqliteStore::migrate() {
    std::lock_guard lock(m_writing);
    auto connection = m_pool.acquire();
    connection->exec("BEGIN IMMEDIATE");
    try {
        connection->exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int version = -1;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection->db, "SELECT version FROM schema_version", -1, &statement,
                               nullptr) != SQLITE_OK)
            connection->fail("SQLite");
        if (sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        migrateFrom(version, kMigrations, m_path, [&](const char* sql) { connection->exec(sql); });
        connection->exec("COMMIT");
    } catch (...) {
        sqlite3_exec(connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int SqliteStore::schemaVersion() {
    auto connection = m_pool.acquire();
    sqlite3_stmt* statement = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(connection->db, "SELECT version FROM schema_version", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

bool SqliteStore::troubled(ConnectionPool<Connection>::Lease& connection) {
    const int code = connection->failure & 0xff;
    connection->failure = SQLITE_OK;
    if (code != SQLITE_FULL && code != SQLITE_IOERR && code != SQLITE_CANTOPEN)
        return false;
    connection.discard();
    m_pool.clear();
    m_checkpointDue = true;
    return true;
}

void SqliteStore::checkpointIfDue() {
    if (!m_checkpointDue)
        return;
    try {
        auto connection = m_pool.acquire();
        // TRUNCATE: the log is emptied to nothing, its space given back. Readers of this
        // process are short; the busy timeout bounds the wait for them.
        if (sqlite3_wal_checkpoint_v2(connection->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                      nullptr) == SQLITE_OK)
            m_checkpointDue = false;
        else
            connection.discard();
    } catch (const Error&) {
        // The file cannot be opened now: tried again before the next write.
    }
}

bool SqliteStore::roomIsShort() const {
    std::error_code error;
    const std::uintmax_t log = std::filesystem::file_size(m_path + "-wal", error);
    if (error)
        return false;
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    struct statvfs disk {};
    if (statvfs(folder.empty() ? "." : folder.c_str(), &disk) != 0)
        return false;
    return std::uintmax_t(disk.f_bavail) * disk.f_frsize < log + kRoomMargin;
}

std::int64_t SqliteStore::run(StoreStatements::Id id, std::initializer_list<Param> params,
                              const RowVisitor& visit) {
    const bool writes = StoreStatements::writes(id);
    std::unique_lock<std::mutex> lock(m_writing, std::defer_lock);
    if (writes) {
        lock.lock();
        checkpointIfDue();
    }
    auto connection = m_pool.acquire();
    try {
        return runOn(*connection, id, params, visit);
    } catch (const Error&) {
        if (troubled(connection) && writes)
            checkpointIfDue();
        throw;
    }
}

void SqliteStore::transaction(const Work& work) {
    std::lock_guard lock(m_writing);
    checkpointIfDue();
    auto connection = m_pool.acquire();
    struct OnConnection : Session {
        Connection& connection;
        explicit OnConnection(Connection& c) : connection(c) {}
        std::int64_t run(StoreStatements::Id id, std::initializer_list<Param> params,
                         const RowVisitor& visit) override {
            return runOn(connection, id, params, visit);
        }
    };
    try {
        // IMMEDIATE: the write lock at once, so another process cannot slip in between a read
        // and the write that depends on it.
        connection->exec("BEGIN IMMEDIATE");
        OnConnection session(*connection);
        connection->exec(work(session) ? "COMMIT" : "ROLLBACK");
        if (roomIsShort()) {
            m_checkpointDue = true;
            checkpointIfDue();
        }
    } catch (...) {
        sqlite3_exec(connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (troubled(connection))
            checkpointIfDue();
        throw;
    }
}

std::int64_t SqliteStore::runOn(Connection& connection, StoreStatements::Id id,
                                std::initializer_list<Param> params, const RowVisitor& visit) {
    sqlite3_stmt* statement = connection.prepared(id);
    int index = 1;
    for (const Param& param : params) {
        int bound = SQLITE_OK;
        if (const auto* number = std::get_if<std::int64_t>(&param)) {
            bound = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<std::string_view>(&param)) {
            bound = sqlite3_bind_text(statement, index, text->data(),
                                      static_cast<int>(text->size()), SQLITE_TRANSIENT);
        } else if (const auto* bytes = std::get_if<Bytes>(&param)) {
            bound = sqlite3_bind_blob(statement, index, bytes->data.data(),
                                      static_cast<int>(bytes->data.size()), SQLITE_TRANSIENT);
        } else {
            bound = sqlite3_bind_null(statement, index);
        }
        if (bound != SQLITE_OK)
            connection.fail("SQLite cannot bind a value");
        ++index;
    }
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset() {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};
    const SqliteRow row(statement);
    for (;;) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            connection.fail("SQLite");
        if (visit)
            visit(row);
    }
    return sqlite3_changes64(connection.db);
}
