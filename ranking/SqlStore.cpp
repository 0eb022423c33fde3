#include "ranking/SqlStore.h"

#include "common/ResultRanking.h"

using StoreStatements::Id;

BoardEntry SqlStore::entryOf(const Row& row) {
    BoardEntry entry;
    entry.id = row.integer(0);
    entry.result.level = static_cast<int>(row.integer(1));
    entry.result.score = static_cast<int>(row.integer(2));
    entry.result.erased = static_cast<int>(row.integer(3));
    entry.result.code = std::string(row.text(4));
    entry.result.name = std::string(row.text(5));
    entry.handedIn = row.integer(6);
    return entry;
}

std::int64_t SqlStore::single(Id statement, std::initializer_list<Param> params) {
    std::int64_t value = 0;
    run(statement, params, [&](const Row& row) { value = row.integer(0); });
    return value;
}

int SqlStore::rankOf(const Submission& result) {
    return static_cast<int>(single(Id::CountBetter, {result.level, result.score, result.erased})) +
           1;
}

namespace {

bool tied(const BoardEntry& a, const BoardEntry& b) {
    return ResultRanking::tied({a.result.score, a.result.erased},
                               {b.result.score, b.result.erased});
}

} // namespace

// Entries in board order from position `offset`, the first of rank `firstRank`: an entry equal
// to the one before shares its rank, any other is ranked by its position.
void SqlStore::rankFrom(std::vector<BoardEntry>& entries, int offset, int firstRank) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0)
            entries[i].rank = firstRank;
        else if (tied(entries[i], entries[i - 1]))
            entries[i].rank = entries[i - 1].rank;
        else
            entries[i].rank = offset + static_cast<int>(i) + 1;
    }
}

RankingStore::Added SqlStore::add(const Submission& result, std::int64_t handedIn) {
    Added added;
    bool inserted = false;
    run(Id::Insert, {result.level, result.score, result.erased, result.code, result.name, handedIn},
        [&](const Row& row) {
            inserted = true;
            added.entry.id = row.integer(0);
        });
    if (inserted) {
        added.entry.result = result;
        added.entry.handedIn = handedIn;
    } else {
        run(Id::FindSame, {result.level, result.score, result.erased, result.name},
            [&](const Row& row) { added.entry = entryOf(row); });
        if (added.entry.id == 0) // removed again between the two statements
            throw Error("the result was removed while it was being handed in");
        added.duplicate = true;
    }
    added.entry.rank = rankOf(added.entry.result);
    return added;
}

std::vector<BoardEntry> SqlStore::board(int level, int offset, int limit) {
    std::vector<BoardEntry> entries;
    run(Id::Board, {level, limit, offset},
        [&](const Row& row) { entries.push_back(entryOf(row)); });
    if (!entries.empty())
        rankFrom(entries, offset, offset == 0 ? 1 : rankOf(entries.front().result));
    return entries;
}

int SqlStore::count(int level) {
    return static_cast<int>(single(Id::Count, {level}));
}

std::vector<BoardEntry> SqlStore::findByName(int level, const std::string& name, int limit) {
    std::vector<BoardEntry> entries;
    run(Id::ByName, {level, std::string_view(name), limit},
        [&](const Row& row) { entries.push_back(entryOf(row)); });
    for (BoardEntry& entry : entries)
        entry.rank = rankOf(entry.result);
    return entries;
}

int SqlStore::positionOf(const BoardEntry& entry) {
    const Submission& r = entry.result;
    return static_cast<int>(single(Id::CountBefore, {r.level, r.score, r.erased, entry.id}));
}

bool SqlStore::remove(std::int64_t id) {
    return run(Id::Remove, {id}, {}) > 0;
}

void SqlStore::forEach(const std::function<void(const BoardEntry&)>& visit) {
    BoardEntry previous;
    int position = 0;
    run(Id::All, {}, [&](const Row& row) {
        BoardEntry entry = entryOf(row);
        if (entry.result.level != previous.result.level)
            position = 0;
        entry.rank = position > 0 && tied(entry, previous) ? previous.rank : position + 1;
        ++position;
        visit(entry);
        previous = std::move(entry);
    });
}

bool SqlStore::healthy() {
    try {
        return single(Id::Health, {}) == 1;
    } catch (const Error&) {
        return false;
    }
}

void SqlStore::migrateFrom(int version, std::span<const char* const> migrations,
                           const std::string& database,
                           const std::function<void(const char*)>& exec) {
    if (version < 0) {
        exec("INSERT INTO schema_version VALUES (0)");
        version = 0;
    }
    if (version > kSchemaVersion)
        throw Error(database + " has schema version " + std::to_string(version) +
                    ", newer than this program's " + std::to_string(kSchemaVersion));
    for (; version < kSchemaVersion; ++version)
        exec(migrations[static_cast<std::size_t>(version)]);
    const std::string update =
        "UPDATE schema_version SET version = " + std::to_string(kSchemaVersion);
    exec(update.c_str());
}
