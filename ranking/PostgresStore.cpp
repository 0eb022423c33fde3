#include "ranking/PostgresStore.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>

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
    // counts in one of 8 stripes, so that transactions inserting on one level at once change
    // different rows and do not wait for each other's commit (the stripe of its id here; of
    // its transaction since the next version).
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
    // An entry counts in the stripe of the transaction that inserts it, kept with the entry
    // for its removal. By its id, the entries of one group fell in several stripes, and two
    // groups took the same stripes' rows in different orders: they waited for each other in a
    // circle until PostgreSQL broke it, a second later. Now two groups change different rows,
    // or, in the same stripe, take them in board order both. The entries kept so far stay in
    // the stripe of their id.
    "ALTER TABLE results ADD COLUMN stripe SMALLINT;"
    "ALTER TABLE results ALTER COLUMN stripe SET DEFAULT txid_current() % 8;"
    "CREATE OR REPLACE FUNCTION results_tally() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP = 'INSERT' THEN"
    "  INSERT INTO board_tally (level, span, prefix, stripe, entries)"
    "  SELECT NEW.level, span, (NEW.score * 131072::bigint + NEW.erased) >> span, NEW.stripe, 1"
    "  FROM tally_spans ORDER BY span DESC"
    "  ON CONFLICT (level, span, prefix, stripe) DO UPDATE"
    "  SET entries = board_tally.entries + 1;"
    " ELSE"
    "  UPDATE board_tally SET entries = entries - 1"
    "  WHERE level = OLD.level AND stripe = COALESCE(OLD.stripe, OLD.id % 8) AND (span, prefix) IN"
    "  (SELECT span, (OLD.score * 131072::bigint + OLD.erased) >> span FROM tally_spans);"
    " END IF;"
    " RETURN NULL;"
    " END $$;",
};
static_assert(std::size(kMigrations) == RankingStore::kSchemaVersion);

// Groups of hand-ins written at once: PostgreSQL runs their statements side by side (a rank is
// counted on the server's cores) and syncs their commits together.
constexpr int kWriters = 4;

// Any number the migrations lock on, so that two servers starting at once migrate in turn.
constexpr char kMigrationLock[] = "SELECT pg_advisory_xact_lock(73160617)";
// A migration may take long on a large board (an index built anew), and another server's may
// hold the lock meanwhile: it has this long, past the usual limit.
constexpr auto kMigrationTime = std::chrono::minutes(10);
// The keepers' export reads the whole board in one statement.
constexpr auto kExportTime = std::chrono::minutes(2);
// /healthz asks this long at most.
constexpr auto kHealthTime = std::chrono::seconds(1);
// An idle connection over TCP is probed after this many seconds of silence, then every
// interval, and given up after the count of unanswered probes: a dead host is found in a
// minute rather than when the connection is used next.
constexpr char kKeepalivesIdle[] = "30";
constexpr char kKeepalivesInterval[] = "10";
constexpr char kKeepalivesCount[] = "3";

struct Result {
    PGresult* result;
    ~Result() { PQclear(result); }
};

} // namespace

struct PostgresStore::Connection {
    PGconn* pg = nullptr;
    std::array<bool, StoreStatements::kCount> prepared{};
    // The work at hand gives up then; `limit` is how long it had, for the message.
    Clock::time_point deadline;
    std::chrono::milliseconds limit{0};
    bool timedOut = false; // the database missed a deadline: the connection is not used again

    ~Connection() { PQfinish(pg); } // non-blocking: the goodbye is not waited for
    std::string error() const { return pg ? PQerrorMessage(pg) : "out of memory"; }
    bool broken() const { return timedOut || !pg || PQstatus(pg) != CONNECTION_OK; }

    // Waits until the socket is ready for `events`; false when the deadline came first.
    bool waitFor(short events) const {
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd socket{PQsocket(pg), events, 0};
            const int ready =
                ::poll(&socket, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
            if (ready > 0 || (ready < 0 && errno != EINTR))
                return true; // an error on the socket: libpq's next call says which
        }
    }

    [[noreturn]] void giveUp(const char* what) {
        timedOut = true;
        throw Timeout(std::string(what) + ": no answer within " + std::to_string(limit.count()) +
                      " ms");
    }

    void open(const char* const* keywords, const char* const* values) {
        pg = PQconnectStartParams(keywords, values, 1);
        if (!pg || PQstatus(pg) == CONNECTION_BAD)
            throw Error("cannot connect to PostgreSQL: " + error());
        // Until the first call to PQconnectPoll, as if it had asked to write.
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        while (state != PGRES_POLLING_OK) {
            if (state == PGRES_POLLING_FAILED)
                throw Error("cannot connect to PostgreSQL: " + error());
            if (!waitFor(state == PGRES_POLLING_READING ? POLLIN : POLLOUT))
                giveUp("cannot connect to PostgreSQL");
            state = PQconnectPoll(pg);
        }
        // Sending never blocks either (a replay of 2 MiB fills the socket of a database that
        // does not read): see `await`.
        if (PQsetnonblocking(pg, 1) != 0)
            throw Error("PostgreSQL: " + error());
    }

    // The answer to what a PQsend... call (`sent` its result) sent: the last result, or the
    // first error, awaited up to the deadline. Never null. Throws Error when nothing could be
    // sent or the connection failed.
    PGresult* await(int sent) {
        if (!sent)
            throw Error("PostgreSQL: " + error());
        for (int flushed; (flushed = PQflush(pg)) != 0;) {
            if (flushed < 0)
                throw Error("PostgreSQL: " + error());
            if (!waitFor(POLLIN | POLLOUT))
                giveUp("PostgreSQL");
            if (!PQconsumeInput(pg))
                throw Error("PostgreSQL: " + error());
        }
        PGresult* kept = nullptr;
        const auto failed = [](PGresult* result) {
            const ExecStatusType status = PQresultStatus(result);
            return status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR ||
                   status == PGRES_FATAL_ERROR;
        };
        for (;;) {
            while (PQisBusy(pg)) {
                if (!waitFor(POLLIN)) {
                    PQclear(kept);
                    giveUp("PostgreSQL");
                }
                if (!PQconsumeInput(pg)) {
                    PQclear(kept);
                    throw Error("PostgreSQL: " + error());
                }
            }
            PGresult* next = PQgetResult(pg);
            if (!next)
                break;
            if (kept && failed(kept)) {
                PQclear(next);
            } else {
                PQclear(kept);
                kept = next;
            }
        }
        if (!kept)
            throw Error("PostgreSQL: " + error());
        return kept;
    }

    // Runs SQL text (one statement or several) up to the deadline.
    void exec(const char* sql) {
        const Result result{await(PQsendQuery(pg, sql))};
        const ExecStatusType status = PQresultStatus(result.result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw Error(std::string("PostgreSQL: ") + PQresultErrorMessage(result.result));
    }

    // Ends a failed transaction, unless the connection is lost anyway.
    void rollback() {
        if (broken())
            return;
        try {
            exec("ROLLBACK");
        } catch (const Error&) {
        }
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

PostgresStore::PostgresStore(const std::string& conninfo, std::chrono::milliseconds timeout)
    : SqlStore(kWriters), m_conninfo(conninfo), m_timeout(std::max(timeout, std::chrono::milliseconds(1))),
      m_pool([] { return std::make_unique<Connection>(); }) {
    // The server cancels a statement, and ends a session idle in a transaction, at the same
    // limit the client waits: no work goes on there for a client that has given up.
    const std::string limit = std::to_string(m_timeout.count());
    const std::pair<const char*, std::string> settings[] = {
        {"application_name", "sinkwin-ranking"},
        {"keepalives", "1"},
        {"keepalives_idle", kKeepalivesIdle},
        {"keepalives_interval", kKeepalivesInterval},
        {"keepalives_count", kKeepalivesCount},
        {"tcp_user_timeout", limit},
        {"options",
         "-c statement_timeout=" + limit + " -c idle_in_transaction_session_timeout=" + limit},
        {"dbname", m_conninfo}, // last: what the connection string says wins
    };
    for (const auto& [keyword, value] : settings) {
        m_keywords.emplace_back(keyword);
        m_values.push_back(value);
    }
    migrate();
}

PostgresStore::~PostgresStore() = default;

void PostgresStore::open(Connection& connection) {
    if (connection.pg)
        return;
    std::vector<const char*> keywords, values;
    for (std::size_t i = 0; i < m_keywords.size(); ++i) {
        keywords.push_back(m_keywords[i].c_str());
        values.push_back(m_values[i].c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    connection.open(keywords.data(), values.data());
    connection.exec("SET client_min_messages = warning");
}

void PostgresStore::migrate() {
    auto connection = m_pool.acquire();
    connection->limit = m_timeout;
    connection->deadline = Clock::now() + m_timeout;
    open(*connection);
    connection->limit = kMigrationTime;
    connection->deadline = Clock::now() + kMigrationTime;
    connection->exec("BEGIN");
    try {
        connection->exec("SET LOCAL statement_timeout = 0");
        connection->exec(kMigrationLock);
        connection->exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int version = -1;
        {
            const Result result{connection->await(
                PQsendQuery(connection->pg, "SELECT version FROM schema_version"))};
            if (PQresultStatus(result.result) != PGRES_TUPLES_OK)
                throw Error(std::string("PostgreSQL: ") + PQresultErrorMessage(result.result));
            if (PQntuples(result.result) > 0)
                version = std::atoi(PQgetvalue(result.result, 0, 0));
        }
        migrateFrom(version, kMigrations, "the database",
                    [&](const char* sql) { connection->exec(sql); });
        connection->exec("COMMIT");
    } catch (...) {
        connection->rollback();
        if (connection->broken())
            connection.discard();
        throw;
    }
}

int PostgresStore::schemaVersion() {
    int version = 0;
    onConnection([&](Connection& connection) {
        const Result result{
            connection.await(PQsendQuery(connection.pg, "SELECT version FROM schema_version"))};
        if (PQresultStatus(result.result) == PGRES_TUPLES_OK && PQntuples(result.result) > 0)
            version = std::atoi(PQgetvalue(result.result, 0, 0));
    });
    return version;
}

bool PostgresStore::healthy() {
    bool answered = false;
    try {
        onConnection(
            [&](Connection& connection) {
                runOn(connection, StoreStatements::Health, {},
                      [&](const Row& row) { answered = row.integer(0) == 1; });
            },
            std::min<std::chrono::milliseconds>(m_timeout, kHealthTime));
    } catch (const Timeout&) {
        throw;
    } catch (const Error&) {
        return false;
    }
    return answered;
}

std::int64_t PostgresStore::run(StoreStatements::Id id, std::initializer_list<Param> params,
                                const RowVisitor& visit) {
    std::int64_t changed = 0;
    if (id == StoreStatements::All) { // the whole board, longer than a statement may take
        onConnection(
            [&](Connection& connection) {
                connection.exec("BEGIN READ ONLY");
                try {
                    connection.exec(("SET LOCAL statement_timeout = " +
                                     std::to_string(std::chrono::milliseconds(kExportTime).count()))
                                        .c_str());
                    changed = runOn(connection, id, params, visit);
                    connection.exec("COMMIT");
                } catch (...) {
                    connection.rollback();
                    throw;
                }
            },
            kExportTime);
        return changed;
    }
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
            connection.rollback();
            throw;
        }
    });
}

void PostgresStore::onConnection(const std::function<void(Connection&)>& use,
                                 std::chrono::milliseconds timeout) {
    // A connection that broke (the database restarted, the network dropped it) is closed, and
    // so are the idle ones made before the break; the work is then tried once more on a new
    // connection. Trying again is safe: reads change nothing; a group of hand-ins that did
    // commit before the break finds each entry under the id its insert was given, and answers
    // it as stored (it takes no ticket twice), one that did not is done anew; a removal finds
    // nothing to remove. A database that did not answer in time is not asked again: the time
    // is up.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (int attempt = 0;; ++attempt) {
        auto connection = m_pool.acquire();
        connection->limit = timeout;
        connection->deadline = deadline;
        try {
            open(*connection);
            use(*connection);
            return;
        } catch (const Error&) {
            if (!connection->broken())
                throw;
            const bool timedOut = connection->timedOut;
            connection.discard();
            m_pool.clear();
            if (attempt > 0 || timedOut)
                throw;
        }
    }
}

std::int64_t PostgresStore::runOn(Connection& connection, StoreStatements::Id id,
                                  std::initializer_list<Param> params, const RowVisitor& visit) {
    const std::string name = "s" + std::to_string(static_cast<int>(id));
    if (!connection.prepared[id]) {
        const Result prepared{connection.await(PQsendPrepare(
            connection.pg, name.c_str(), StoreStatements::text(id).c_str(), 0, nullptr))};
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
    const Result result{
        connection.await(PQsendQueryPrepared(connection.pg, name.c_str(), static_cast<int>(count),
                                             values.data(), lengths.data(), formats.data(), 0))};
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
