/*
 * Guards every call to the wrapped store with a Place, a scoped slot counted under one mutex:
 * hand-ins and other calls are counted apart but share one stall flag and one condition variable.
 * through() runs a call on a Place and settles the flag by how it ends: an answer clears the
 * stall, a Timeout sets it.
 */
#include "ranking/StoreGate.h"

#include <algorithm>
#include <type_traits>

class StoreGate::Place {
public:
    // `handIn`: one of the places for hand-ins rather than for the other calls.
    Place(StoreGate& gate, std::chrono::milliseconds wait, bool handIn = false)
        : m_gate(gate), m_taken(handIn ? gate.m_handInsTaken : gate.m_taken) {
        std::unique_lock lock(gate.m_mutex);
        // Checked before waiting, so that while another call tries a stalled database this one is
        // refused at once rather than after up to `wait`.
        if (gate.m_stalled && gate.m_trying)
            throw Busy("the database did not answer lately; another request tries it");
        const int places = handIn ? gate.m_handIns : gate.m_places;
        // With a zero `wait`, as healthy() passes, no time is spent waiting: a full gate refuses
        // at once.
        if (!gate.m_freed.wait_for(lock, wait, [&] { return m_taken < places; }))
            throw Busy("every place at the database is taken: " + std::to_string(places) +
                       (handIn ? " hand-ins wait on it" : " requests wait on it"));
        // The stall is looked at again because the lock was let go during the wait; the first call
        // through a stalled gate becomes the one that tries it.
        if (gate.m_stalled) {
            if (gate.m_trying) // while this call waited for its place
                throw Busy("the database did not answer lately; another request tries it");
            gate.m_trying = m_trying = true;
        }
        ++m_taken;
    }
    ~Place() {
        {
            std::lock_guard lock(m_gate.m_mutex);
            --m_taken;
            if (m_trying)
                m_gate.m_trying = false;
        }
        // All waiters are woken because both kinds wait on one condition variable, and a single
        // wake-up could reach a waiter whose kind is still full.
        m_gate.m_freed.notify_all(); // a hand-in's place or another's
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // What the call found: an answer, or none in time.
    void settle(bool answered) {
        std::lock_guard lock(m_gate.m_mutex);
        m_gate.m_stalled = !answered;
    }

private:
    StoreGate& m_gate;
    int& m_taken;
    bool m_trying = false;
};

// Each count is raised to at least 1, since with no places every call would wait out its time and
// be refused.
StoreGate::StoreGate(RankingStore& store, int places, std::chrono::milliseconds wait, int handIns)
    : m_store(store), m_places(std::max(1, places)), m_handIns(std::max(1, handIns)),
      m_wait(wait) {}

template <class Call>
auto StoreGate::through(Call&& call, std::chrono::milliseconds wait, bool handIn) {
    Place place(*this, wait, handIn);
    // Only a Timeout marks the database stalled; any other exception passes on with the flag as it
    // was, while the Place still frees its slot and its try.
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            place.settle(true);
        } else {
            auto result = call();
            place.settle(true);
            return result;
        }
    } catch (const Timeout&) {
        place.settle(false);
        throw;
    }
}

RankingStore::Added StoreGate::add(const NewEntry& entry) {
    return through([&] { return m_store.add(entry); }, m_wait, true);
}

std::vector<BoardEntry> StoreGate::board(int level, int offset, int limit) {
    return through([&] { return m_store.board(level, offset, limit); });
}

int StoreGate::count(int level) {
    return through([&] { return m_store.count(level); });
}

std::vector<BoardEntry> StoreGate::findByName(int level, const std::string& name, int limit) {
    return through([&] { return m_store.findByName(level, name, limit); });
}

int StoreGate::positionOf(const BoardEntry& entry) {
    return through([&] { return m_store.positionOf(entry); });
}

bool StoreGate::remove(std::int64_t id) {
    return through([&] { return m_store.remove(id); });
}

void StoreGate::forEach(const std::function<void(const BoardEntry&)>& visit) {
    through([&] { m_store.forEach(visit); });
}

std::optional<std::string> StoreGate::replay(std::int64_t id) {
    return through([&] { return m_store.replay(id); });
}

void StoreGate::issueTicket(const std::string& token, std::uint32_t seed, std::int64_t issuedMs) {
    through([&] { m_store.issueTicket(token, seed, issuedMs); });
}

std::optional<RankingStore::Ticket> StoreGate::findTicket(const std::string& token) {
    return through([&] { return m_store.findTicket(token); });
}

std::int64_t StoreGate::pruneTickets(std::int64_t issuedBeforeMs) {
    return through([&] { return m_store.pruneTickets(issuedBeforeMs); });
}

bool StoreGate::healthy() {
    return through(
        [&] {
            // An unhealthy answer is turned into a Timeout so that the gate counts the database as
            // stalled.
            if (!m_store.healthy())
                throw Timeout("the database does not answer");
            return true;
        },
        std::chrono::milliseconds(0));
}

int StoreGate::schemaVersion() {
    return through([&] { return m_store.schemaVersion(); });
}
