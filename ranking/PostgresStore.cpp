#include "ranking/PostgresStore.h"

#include <libpq-fe.h>

#include <array>
#include <charconv>

namespace {

// Schema changes in order: entry i brings a database from version i to i + 1.
constexpr const char* kMigrations[] = {
    "CREATE TABLE results ("
    " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " level INTEGER NOT NULL, score INTEGER NOT NULL, erased INTEGER NOT NULL,"
    " code TEXT NOT NULL, name TEXT NOT NULL, handed_in BIGINT NOT NULL,"
    " UNIQUE (level, score, erased, name));"
    "CREATE INDEX results_board ON results (level, score DESC, erased DESC, id);"
    "CREATE INDEX results_name ON results (level, name);",
    // Replays, standings and game tickets. The entries kept so far were proven by their codes
    // alone: they stay, as unverified.
    "ALTER TABLE results ADD COLUMN standing TEXT NOT NULL DEFAULT 'unverified'"
    " CHECK (standing IN ('unverified', 'verified', 'live')),"
    " ADD COLUMN replay BYTEA CHECK (octet_length(replay) <= 2097152),"
    " ADD COLUMN game_digest TEXT UNIQUE,"
    " ADD COLUMN submit_key TEXT UNIQUE;"
    "CREATE TABLE tickets ("
    " token TEXT PRIMARY KEY, seed BIGINT NOT NULL, issued_ms BIGINT NOT NULL,"
    " used_ms BIGINT, entry_id BIGINT);"
    "CREATE INDEX tickets_unused ON tickets (issued_ms) WHERE used_ms IS NULL;",
    // The board's tally (StoreStatements.h): counted from the entries kept so far, then kept
    // by the database itself on every insert and delete, in the same transaction. An entry
    // counts in the stripe of its id (of 8), so that transactions inserting on one level at
    // once change different rows and do not wait for each other's commit.
    "CREATE TABLE tally_spans (span INTEGER PRIMARY KEY);"
    "INSERT INTO tally_spans VALUES (0), (4), (8), (12), (16), (20), (24), (28), (32), (36), (40);"
    "CREATE TABLE board_tally ("
    " level INTEGER NOT NULL, span INTEGER NOT NULL, prefix BIGINT NOT NULL,"
    " stripe INTEGER NOT NULL, entries BIGINT NOT NULL,"
    " PRIMARY KEY (level, span, prefix, stripe));"
    "INSERT INTO board_tally (level, span, prefix, stripe, entries)"
    " SELECT level, span, (score * 131072::bigint + erased) >> span, id % 8, COUNT(*)"
    " FROM results, tally_spans GROUP BY 1, 2, 3, 4;"
    "CREATE FUNCTION results_tally() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP = 'INSERT' THEN"
    "  INSERT INTO board_tally (level, span, prefix, stripe, entries)"
    "  SELECT NEW.level, span, (NEW.score * 131072::bigint + NEW.erased) >> span, NEW.id % 8, 1"
    "  FROM tally_spans ORDER BY span DESC"
    "  ON CONFLICT (level, span, prefix, stripe) DO UPDATE"
    "  SET entries = board_tally.entries + 1;"
    " ELSE"
    "  UPDATE board_tally SET entries = entries - 1"
    "  WHERE level = OLD.level AND stripe = OLD.id % 8 AND (span, prefix) IN"
    "  (SELECT span, (OLD.score * 131072::bigint + OLD.erased) >> span FROM tally_spans);"
    " END IF;"
    " RETURN NULL;"
    " END $$;"
    "CREATE TRIGGER results_tally AFTER INSERT OR DELETE ON results"
    " FOR EACH ROW EXECUTE FUNCTION results_tally();",
};
static_assert(std::size(kMigrations) == RankingStore::kSchemaVersion);

// Any number the migrations lock on, so that two servers starting at once migrate in turn.
constexpr char kMigrationLock[] = "SELECT pg_advisory_xact_lock(73160617)";

struct Result {
    PGresult* result;
    ~Result() { PQclear(result); }
};

} // namespace

struct PostgresStore::Connection {
    PGconn* pg = nullptr;
    std::array<bool, StoreStatements::kCount> prepared{};

    ~Connection() { PQfinish(pg); }
    std::string error() const { return pg ? PQerrorMessage(pg) : "out of memory"; }
    bool broken() const { return PQstatus(pg) != CONNECTION_OK; }
    void exec(const char* sql) {
        const Result result{PQexec(pg, sql)};
        const ExecStatusType status = PQresultStatus(result.result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw Error(std::string("PostgreSQL: ") + PQresultErrorMessage(result.result));
    }
};

namespace {

class PostgresRow : public SqlStore::Row {
public:
    PostgresRow(PGresult* result, int row) : m_result(result), m_row(row) {}
    std::int64_t integer(int column) const override {
        const char* text = PQgetvalue(m_result, m_row, column);
        std::int64_t value = 0;
        std::from_chars(text, text + PQgetlength(m_result, m_row, column), value);
        return value;
    }
    std::string_view text(int column) const override {
        return {PQgetvalue(m_result, m_row, column),
                static_cast<std::size_t>(PQgetlength(m_result, m_row, column))};
    }
    std::string bytes(int column) const override {
        // Answers come as text: a bytea as "\x" and hex digits.
        std::size_t size = 0;
        unsigned char* data = PQunescapeBytea(
            reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, m_row, column)), &size);
        if (!data)
            throw RankingStore::Error("PostgreSQL: out of memory reading a replay");
        std::string out(reinterpret_cast<const char*>(data), size);
        PQfreemem(data);
        return out;
    }

private:
    PGresult* m_result;
    int m_row;
};

} // namespace

PostgresStore::PostgresStore(const std::string& conninfo)
    : m_conninfo(conninfo), m_pool([this] { return connect(); }) {
    migrate();
}

PostgresStore::~PostgresStore() = default;

std::unique_ptr<PostgresStore::Connection> PostgresStore::connect() {
    auto connection = std::make_unique<Connection>();
    connection->pg = PQconnectdb(m_conninfo.c_str());
    if (!connection->pg || connection->broken())
        throw Error("cannot connect to PostgreSQL: " + connection->error());
    connection->exec("SET client_min_messages = warning");
    return connection;
}

void PostgresStore::migrate() {
    auto connection = m_pool.acquire();
    connection->exec("BEGIN");
    try {
        connection->exec(kMigrationLock);
        connection->exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int version = -1;
        {
            const Result result{PQexec(connection->pg, "SELECT version FROM schema_version")};
            if (PQresultStatus(result.result) != PGRES_TUPLES_OK)
                throw Error("PostgreSQL: " + connection->error());
            if (PQntuples(result.result) > 0)
                version = std::atoi(PQgetvalue(result.result, 0, 0));
        }
        migrateFrom(version, kMigrations, "the database",
                    [&](const char* sql) { connection->exec(sql); });
        connection->exec("COMMIT");
    } catch (...) {
        PQclear(PQexec(connection->pg, "ROLLBACK"));
        throw;
    }
}

int PostgresStore::schemaVersion() {
    auto connection = m_pool.acquire();
    const Result result{PQexec(connection->pg, "SELECT version FROM schema_version")};
    if (PQresultStatus(result.result) != PGRES_TUPLES_OK || PQntuples(result.result) == 0)
        return 0;
    return std::atoi(PQgetvalue(result.result, 0, 0));
}

std::int64_t PostgresStore::run(StoreStatements::Id id, std::initializer_list<Param> params,
                                const RowVisitor& visit) {
    std::int64_t changed = 0;
    onConnection([&](Connection& connection) { changed = runOn(connection, id, params, visit); });
    return changed;
}

void PostgresStore::transaction(const Work& work) {
    struct OnConnection : Session {
        Connection& connection;
        explicit OnConnection(Connection& c) : connection(c) {}
        std::int64_t run(StoreStatements::Id id, std::initializer_list<Param> params,
                         const RowVisitor& visit) override {
            return runOn(connection, id, params, visit);
        }
    };
    onConnection([&](Connection& connection) {
        connection.exec("BEGIN");
        try {
            OnConnection session(connection);
            connection.exec(work(session) ? "COMMIT" : "ROLLBACK");
        } catch (...) {
            if (!connection.broken())
                PQclear(PQexec(connection.pg, "ROLLBACK"));
            throw;
        }
    });
}

void PostgresStore::onConnection(const std::function<void(Connection&)>& use) {
    // A connection that broke (the database restarted, the network dropped it) is closed, and
    // so are the idle ones made before the break; the work is then tried once more on a new
    // connection. Trying again is safe: reads change nothing; a transaction that did commit
    // before the break finds its entry as a duplicate (and takes no ticket), one that did not
    // is done anew; a removal finds nothing to remove.
    for (int attempt = 0;; ++attempt) {
        auto connection = m_pool.acquire();
        try {
            use(*connection);
            return;
        } catch (const Error&) {
            if (!connection->broken())
                throw;
            connection.discard();
            m_pool.clear();
            if (attempt > 0)
                throw;
        }
    }
}

std::int64_t PostgresStore::runOn(Connection& connection, StoreStatements::Id id,
                                  std::initializer_list<Param> params, const RowVisitor& visit) {
    const std::string name = "s" + std::to_string(static_cast<int>(id));
    if (!connection.prepared[id]) {
        const Result prepared{
            PQprepare(connection.pg, name.c_str(), StoreStatements::text(id).c_str(), 0, nullptr)};
        if (PQresultStatus(prepared.result) != PGRES_COMMAND_OK)
            throw Error("PostgreSQL cannot prepare a statement: " + connection.error());
        connection.prepared[id] = true;
    }
    // Numbers go as text, which the server reads as the parameter's type; text and bytes go
    // by length in the binary format, which for text and bytea columns is the bytes themselves.
    constexpr std::size_t kMaxParams = 12;
    std::array<std::string, kMaxParams> numbers;
    std::array<const char*, kMaxParams> values{};
    std::array<int, kMaxParams> lengths{};
    std::array<int, kMaxParams> formats{};
    std::size_t count = 0;
    for (const Param& param : params) {
        if (count == kMaxParams)
            throw Error("a statement with too many parameters");
        if (const auto* number = std::get_if<std::int64_t>(&param)) {
            numbers[count] = std::to_string(*number);
            values[count] = numbers[count].c_str();
            lengths[count] = static_cast<int>(numbers[count].size());
        } else if (const auto* text = std::get_if<std::string_view>(&param)) {
            values[count] = text->data();
            lengths[count] = static_cast<int>(text->size());
            formats[count] = 1;
        } else if (const auto* bytes = std::get_if<Bytes>(&param)) {
            values[count] = bytes->data.data();
            lengths[count] = static_cast<int>(bytes->data.size());
            formats[count] = 1;
        } // NULL: no value
        ++count;
    }
    const Result result{PQexecPrepared(connection.pg, name.c_str(), static_cast<int>(count),
                                       values.data(), lengths.data(), formats.data(), 0)};
    const ExecStatusType status = PQresultStatus(result.result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw Error(std::string("PostgreSQL: ") + PQresultErrorMessage(result.result));
    if (visit) {
        const int rows = PQntuples(result.result);
        for (int row = 0; row < rows; ++row)
            visit(PostgresRow(result.result, row));
    }
    const char* changed = PQcmdTuples(result.result);
    return *changed ? std::atoll(changed) : 0;
}
