#include "ranking/SqlStore.h"

#include "common/ResultCheck.h"
#include "common/ResultRanking.h"

#include <algorithm>
#include <tuple>

using StoreStatements::Id;

// Every result the board takes has a key of its own within the tally's 44 bits.
static_assert(ResultCheck::kMinScore >= 0 && ResultCheck::kMinErased >= 0);
static_assert(ResultCheck::kMaxErased < (1 << 17) && ResultCheck::kMaxScore < (1 << 27));
namespace Column = StoreStatements::EntryColumn;

BoardEntry SqlStore::entryOf(const Row& row) {
    BoardEntry entry;
    entry.id = row.integer(Column::Id);
    entry.result.level = static_cast<int>(row.integer(Column::Level));
    entry.result.score = static_cast<int>(row.integer(Column::Score));
    entry.result.erased = static_cast<int>(row.integer(Column::Erased));
    entry.result.code = std::string(row.text(Column::Code));
    entry.result.name = std::string(row.text(Column::Name));
    entry.handedIn = row.integer(Column::HandedIn);
    // The schema admits no other name.
    entry.standing = standingNamed(row.text(Column::Standing)).value_or(Standing::Unverified);
    return entry;
}

std::int64_t SqlStore::single(Id statement, std::initializer_list<Param> params) {
    std::int64_t value = 0;
    run(statement, params, [&](const Row& row) { value = row.integer(0); });
    return value;
}

// Statements run on their own, outside a transaction.
class SqlStore::Direct : public Session {
public:
    explicit Direct(SqlStore& store) : m_store(store) {}
    std::int64_t run(Id statement, std::initializer_list<Param> params,
                     const RowVisitor& visit) override {
        return m_store.run(statement, params, visit);
    }

private:
    SqlStore& m_store;
};

int SqlStore::rankOf(Session& session, const Submission& result) {
    std::int64_t better = 0;
    session.run(Id::CountBetter, {result.level, result.score, result.erased},
                [&](const Row& row) { better = row.integer(0); });
    return static_cast<int>(better) + 1;
}

int SqlStore::rankOf(const Submission& result) {
    Direct direct(*this);
    return rankOf(direct, result);
}

int SqlStore::tiedBefore(Session& session, const BoardEntry& entry) {
    const Submission& r = entry.result;
    std::int64_t before = 0;
    session.run(Id::CountTiedBefore, {r.level, r.score, r.erased, entry.id},
                [&](const Row& row) { before = row.integer(0); });
    return static_cast<int>(before);
}

namespace {

// The same result under the same name: what makes a hand-in a repeat of an entry.
bool sameResult(const Submission& a, const Submission& b) {
    return a.level == b.level && a.score == b.score && a.erased == b.erased && a.name == b.name;
}

SqlStore::Param nullable(const std::string& text) {
    return text.empty() ? SqlStore::Param(nullptr) : SqlStore::Param(std::string_view(text));
}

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

SqlStore::SqlStore(int writers)
    : m_adds([this](std::span<GroupCommit::Job* const> group) { addGroup(group); }, writers) {}

// A hand-in waiting for its group's transaction.
struct SqlStore::PendingAdd : GroupCommit::Job {
    explicit PendingAdd(const NewEntry& e) : entry(e) {}
    const NewEntry& entry;
    Added added;
    // The id its insert was given in an earlier attempt whose commit may have gone through
    // unheard (the connection broke while committing); 0 when there was none.
    std::int64_t triedId = 0;
};

RankingStore::Added SqlStore::add(const NewEntry& entry) {
    PendingAdd pending(entry);
    m_adds.run(pending);
    return pending.added;
}

void SqlStore::addGroup(std::span<GroupCommit::Job* const> group) {
    const auto pendingAt = [&](std::size_t i) { return static_cast<PendingAdd*>(group[i]); };
    // In board order (level, then best first): every insert changes the tally's rows above
    // it, so two groups that take those row locks in one order never wait for each other in a
    // circle. Equal results keep the order they came in.
    std::vector<PendingAdd*> ordered(group.size());
    for (std::size_t i = 0; i < group.size(); ++i)
        ordered[i] = pendingAt(i);
    std::stable_sort(ordered.begin(), ordered.end(), [](const PendingAdd* a, const PendingAdd* b) {
        const Submission& x = a->entry.result;
        const Submission& y = b->entry.result;
        return std::tuple(x.level, -x.score, -x.erased) < std::tuple(y.level, -y.score, -y.erased);
    });
    try {
        transaction([&](Session& session) {
            for (PendingAdd* pending : ordered)
                addIn(session, *pending);
            return true;
        });
        return;
    } catch (const Error&) {
        if (group.size() == 1)
            throw;
    }
    // Something in the group failed and took the transaction with it (PostgreSQL aborts it at
    // the first error, a deadlock with another server's group among them): each hand-in again
    // in a transaction of its own, so that one's failure is not the others'. Nothing of the
    // group was committed, and SQLite may give its ids out again.
    for (std::size_t i = 0; i < group.size(); ++i) {
        PendingAdd& pending = *pendingAt(i);
        pending.triedId = 0;
        try {
            transaction([&](Session& session) {
                addIn(session, pending);
                return true;
            });
        } catch (const Error&) {
            pending.error = std::current_exception();
        }
    }
}

// One hand-in inside its group's transaction. What it leaves behind when it does not store the
// entry is undone here, for the transaction commits the others' entries. It may run again when
// the connection broke (so it starts by forgetting what it found).
void SqlStore::addIn(Session& session, PendingAdd& pending) {
    using Outcome = Added::Outcome;
    const NewEntry& entry = pending.entry;
    const Submission& result = entry.result;
    Added& added = pending.added;
    added = {};
    const auto found = [&](Id statement, std::initializer_list<Param> params) {
        bool any = false;
        session.run(statement, params, [&](const Row& row) {
            added.entry = entryOf(row);
            any = true;
        });
        return any;
    };
    const auto answered = [&](Outcome outcome) {
        added.outcome = outcome;
        if (outcome == Outcome::Stored || outcome == Outcome::Duplicate) {
            added.entry.rank = rankOf(session, added.entry.result);
            added.position = added.entry.rank - 1 + tiedBefore(session, added.entry);
        }
    };
    bool inserted = false;
    session.run(Id::Insert,
                {result.level, result.score, result.erased, result.code, result.name,
                 entry.handedIn, standingName(entry.standing),
                 entry.replay.empty() ? Param(nullptr) : Param(Bytes{entry.replay}),
                 nullable(entry.gameDigest), nullable(entry.key)},
                [&](const Row& row) {
                    inserted = true;
                    added.entry.id = row.integer(0);
                });
    if (!inserted) {
        // Which entry it ran into: nothing was written. Its own key first (the key is unique,
        // so a retry's insert always runs into its first attempt's entry, also when that one
        // committed while this insert waited for it).
        if (!entry.key.empty() && found(Id::FindKey, {std::string_view(entry.key)}))
            return answered(sameResult(added.entry.result, result) ? Outcome::Stored
                                                                   : Outcome::KeyTaken);
        if (found(Id::FindSame, {result.level, result.score, result.erased, result.name}))
            return answered(added.entry.id == pending.triedId ? Outcome::Stored
                                                              : Outcome::Duplicate);
        if (!entry.gameDigest.empty() && found(Id::FindGame, {std::string_view(entry.gameDigest)}))
            return answered(Outcome::SameGame);
        // removed again between the two statements
        throw Error("the result was removed while it was being handed in");
    }
    pending.triedId = added.entry.id;
    if (!entry.ticket.empty() &&
        session.run(Id::TakeTicket, {entry.nowMs, added.entry.id, std::string_view(entry.ticket)},
                    {}) == 0) {
        // Another entry took the ticket: this one goes again.
        session.run(Id::Remove, {added.entry.id}, {});
        pending.triedId = 0;
        added = {};
        added.outcome = Outcome::TicketUsed;
        return;
    }
    added.entry.result = result;
    added.entry.handedIn = entry.handedIn;
    added.entry.standing = entry.standing;
    answered(Outcome::Stored);
}

std::optional<std::pair<std::int64_t, int>> SqlStore::keyAt(int level, int position) {
    std::int64_t prefix = 0; // at the span above the widest: every key
    std::int64_t before = position;
    for (int span = kWidestSpan; span >= 0; span -= kSpanBits) {
        bool found = false;
        run(Id::TallyUnder, {level, span, prefix}, [&](const Row& row) {
            if (found)
                return;
            const std::int64_t entries = row.integer(1);
            if (before < entries) {
                prefix = row.integer(0);
                found = true;
            } else {
                before -= entries;
            }
        });
        if (!found) // past the end, or the tally changed between two of these reads
            return std::nullopt;
    }
    return std::pair{prefix, static_cast<int>(before)};
}

std::vector<BoardEntry> SqlStore::board(int level, int offset, int limit) {
    std::vector<BoardEntry> entries;
    const auto add = [&](const Row& row) { entries.push_back(entryOf(row)); };
    // The first page from the top of the index; a later one from its first entry's key.
    const auto key = offset > 0 ? keyAt(level, offset) : std::nullopt;
    if (key)
        run(Id::BoardFrom,
            {level, key->first >> kErasedBits, key->first & ((1 << kErasedBits) - 1), limit,
             key->second},
            add);
    else
        run(Id::Board, {level, limit, offset}, add);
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
    Direct direct(*this);
    return rankOf(direct, entry.result) - 1 + tiedBefore(direct, entry);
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

std::optional<std::string> SqlStore::replay(std::int64_t id) {
    std::optional<std::string> file;
    run(Id::ReplayOf, {id}, [&](const Row& row) { file = row.bytes(0); });
    return file;
}

void SqlStore::issueTicket(const std::string& token, std::uint32_t seed, std::int64_t issuedMs) {
    run(Id::IssueTicket, {std::string_view(token), std::int64_t{seed}, issuedMs}, {});
}

std::optional<RankingStore::Ticket> SqlStore::findTicket(const std::string& token) {
    std::optional<Ticket> ticket;
    run(Id::FindTicket, {std::string_view(token)}, [&](const Row& row) {
        ticket =
            Ticket{static_cast<std::uint32_t>(row.integer(0)), row.integer(1), row.integer(2) != 0};
    });
    return ticket;
}

std::int64_t SqlStore::pruneTickets(std::int64_t issuedBeforeMs) {
    return run(Id::PruneTickets, {issuedBeforeMs}, {});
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
