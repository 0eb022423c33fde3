#pragma once

#include "ranking/RankingStore.h"
#include "ranking/StoreStatements.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The board's logic on top of a database that runs the statements of StoreStatements: what the
// SQLite and the PostgreSQL store have in common. A database store provides `run`.
class SqlStore : public RankingStore {
public:
    Added add(const Submission& result, std::int64_t handedIn) override;
    std::vector<BoardEntry> board(int level, int offset, int limit) override;
    int count(int level) override;
    std::vector<BoardEntry> findByName(int level, const std::string& name, int limit) override;
    int positionOf(const BoardEntry& entry) override;
    bool remove(std::int64_t id) override;
    void forEach(const std::function<void(const BoardEntry&)>& visit) override;
    bool healthy() override;

    using Param = std::variant<std::int64_t, std::string_view>;

    // One row of an answer, columns from 0.
    class Row {
    public:
        virtual ~Row() = default;
        virtual std::int64_t integer(int column) const = 0;
        virtual std::string_view text(int column) const = 0;
    };
    using RowVisitor = std::function<void(const Row&)>;

protected:
    // Runs a statement with its parameters and hands each row of the answer to `visit`;
    // returns the number of rows it changed. Throws Error.
    virtual std::int64_t run(StoreStatements::Id statement, std::initializer_list<Param> params,
                             const RowVisitor& visit) = 0;

    // Brings a schema at `version` (-1: no version row yet) up to date inside the caller's
    // transaction: records version 0 when there is none, refuses a newer schema than this
    // program's (an Error naming `database`), runs the migrations still missing and records the
    // new version. `exec` runs one SQL text and throws Error when it fails.
    static void migrateFrom(int version, std::span<const char* const> migrations,
                            const std::string& database,
                            const std::function<void(const char*)>& exec);

private:
    std::int64_t single(StoreStatements::Id statement, std::initializer_list<Param> params);
    int rankOf(const Submission& result);
    static BoardEntry entryOf(const Row& row);
    static void rankFrom(std::vector<BoardEntry>& entries, int offset, int firstRank);
};
