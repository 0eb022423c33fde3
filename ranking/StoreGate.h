#pragma once

#include "ranking/RankingStore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// Bounds the time and the threads that wait on the database. Each of the server's HTTP
// threads serves many connections, and one that waits on the database leaves its connections
// waiting: were every thread to wait on a database that stopped answering, not even the pages
// that need no database would be answered.
// - A call through the gate takes one of `places` (waiting at most `wait` for one), or is
//   refused with Busy, which the server answers 503 at once.
// - Hand-ins (add) have places of their own, `handIns` of them: a hand-in spends most of its
//   time waiting for its group (GroupCommit), while the few threads that write the groups use
//   the database. Were hand-ins to take the other calls' places, a group could never be larger
//   than those places, and every sync would be shared by a few hand-ins only. The threads that
//   hand in are bounded by the caller (the server's slow lane).
// - Once a call got no answer in time (Timeout), the database counts as stalled: one call at
//   a time tries it, the others are refused with Busy at once, until one is answered.
class StoreGate : public RankingStore {
public:
    // Every place is taken, or the database is stalled and tried by another call.
    class Busy : public Error {
    public:
        using Error::Error;
    };

    StoreGate(RankingStore& store, int places, std::chrono::milliseconds wait, int handIns = 64);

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
    // Busy at once when every place is taken; a database that is not healthy counts as stalled.
    bool healthy() override;
    int schemaVersion() override;

private:
    class Place;
    // Runs `call` on a place, waiting at most `wait` for one.
    template <class Call>
    auto through(Call&& call, std::chrono::milliseconds wait, bool handIn = false);
    template <class Call> auto through(Call&& call) { return through(call, m_wait); }

    RankingStore& m_store;
    const int m_places;
    const int m_handIns;
    const std::chrono::milliseconds m_wait;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_taken = 0;
    int m_handInsTaken = 0;
    bool m_stalled = false; // the last answer was missed
    bool m_trying = false;  // a call tries the stalled database
};
