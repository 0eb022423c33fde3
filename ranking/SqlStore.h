#pragma once

#include "ranking/GroupCommit.h"
#include "ranking/RankingStore.h"
#include "ranking/StoreStatements.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The board's logic on top of a database that runs the statements of StoreStatements: what the
// SQLite and the PostgreSQL store have in common. A database store provides `run` and
// `transaction`.
class SqlStore : public RankingStore {
public:
    using RankingStore::add;
    Added add(const NewEntry& entry) override;
    std::vector<BoardEntry> board(int level, int offset, int limit) override;
    int count(int level) override;
    std::vector<BoardEntry> findByName(int level, const std::string& name, int limit) override;
    int positionOf(const BoardEntry& entry) override;
    bool remove(std::int64_t id) override;
    void forEach(const std::function<void(const BoardEntry&)>& visit) override;
    std::optional<std::string> replay(std::int64_t id) override;
    void issueTicket(const std::string& token, std::uint32_t seed, std::int64_t issuedMs) override;
    std::optional<Ticket> findTicket(const std::string& token) override;
    std::int64_t pruneTickets(std::int64_t issuedBeforeMs) override;
    bool healthy() override;

    // Bytes for a binary column (a BLOB, a bytea).
    struct Bytes {
        std::string_view data;
    };
    // A parameter: NULL, a whole number, text, or bytes.
    using Param = std::variant<std::nullptr_t, std::int64_t, std::string_view, Bytes>;

    // One row of an answer, columns from 0.
    class Row {
    public:
        virtual ~Row() = default;
        virtual std::int64_t integer(int column) const = 0;
        virtual std::string_view text(int column) const = 0;
        virtual std::string bytes(int column) const = 0;
    };
    using RowVisitor = std::function<void(const Row&)>;

    // Runs statements on one connection inside one transaction.
    class Session {
    public:
        virtual ~Session() = default;
        // As `run`, on the transaction's connection.
        virtual std::int64_t run(StoreStatements::Id statement, std::initializer_list<Param> params,
                                 const RowVisitor& visit) = 0;
    };
    // A transaction's work: returns true to commit, false to roll back. It may be called again
    // when the database went away in the middle (so it starts by forgetting what it found).
    using Work = std::function<bool(Session&)>;

protected:
    // `writers`: how many groups of hand-ins the database may be writing at once.
    explicit SqlStore(int writers);

    // Runs a statement with its parameters on its own and hands each row of the answer to
    // `visit`; returns the number of rows it changed. Throws Error.
    virtual std::int64_t run(StoreStatements::Id statement, std::initializer_list<Param> params,
                             const RowVisitor& visit) = 0;
    // Runs `work` in a transaction that writes (others that write wait for it). Throws Error;
    // a transaction whose work throws is rolled back.
    virtual void transaction(const Work& work) = 0;

    // Brings a schema at `version` (-1: no version row yet) up to date inside the caller's
    // transaction: records version 0 when there is none, refuses a newer schema than this
    // program's (an Error naming `database`), runs the migrations still missing and records the
    // new version. `exec` runs one SQL text and throws Error when it fails.
    static void migrateFrom(int version, std::span<const char* const> migrations,
                            const std::string& database,
                            const std::function<void(const char*)>& exec);

private:
    struct PendingAdd;
    class Direct;
    void addGroup(std::span<GroupCommit::Job* const> group);
    static void addIn(Session& session, PendingAdd& pending);
    // The tally's key: score << kErasedBits | erased; its spans (StoreStatements.h).
    static constexpr int kErasedBits = 17;
    static constexpr int kSpanBits = 4;
    static constexpr int kWidestSpan = 40;
    // The key of the entry at `position` (0 the best) of a level's board, and how many entries
    // with that key stand before it; nothing past the board's end.
    std::optional<std::pair<std::int64_t, int>> keyAt(int level, int position);

    std::int64_t single(StoreStatements::Id statement, std::initializer_list<Param> params);
    // The rank a result has on its level's board: one more than the entries better than it.
    static int rankOf(Session& session, const Submission& result);
    int rankOf(const Submission& result);
    // How many entries of the same result stand before this one (they came earlier).
    static int tiedBefore(Session& session, const BoardEntry& entry);
    static BoardEntry entryOf(const Row& row);
    static void rankFrom(std::vector<BoardEntry>& entries, int offset, int firstRank);

    GroupCommit m_adds;
};
