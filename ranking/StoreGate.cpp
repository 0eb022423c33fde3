#include "ranking/StoreGate.h"

#include <algorithm>

class StoreGate::Place {
public:
    Place(StoreGate& gate, std::chrono::milliseconds wait) : m_gate(gate) {
        std::unique_lock lock(gate.m_mutex);
        if (!gate.m_freed.wait_for(lock, wait, [&] { return gate.m_taken < gate.m_places; }))
            throw Busy("every place at the database is taken: " +
                       std::to_string(gate.m_places) + " requests wait on it");
        ++gate.m_taken;
    }
    ~Place() {
        {
            std::lock_guard lock(m_gate.m_mutex);
            --m_gate.m_taken;
        }
        m_gate.m_freed.notify_one();
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

private:
    StoreGate& m_gate;
};

StoreGate::StoreGate(RankingStore& store, int places, std::chrono::milliseconds wait)
    : m_store(store), m_places(std::max(1, places)), m_wait(wait) {}

template <class Call> auto StoreGate::through(Call&& call, std::chrono::milliseconds wait) {
    const Place place(*this, wait);
    return call();
}

RankingStore::Added StoreGate::add(const NewEntry& entry) {
    return through([&] { return m_store.add(entry); });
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
    return through([&] { return m_store.healthy(); }, std::chrono::milliseconds(0));
}

int StoreGate::schemaVersion() {
    return through([&] { return m_store.schemaVersion(); });
}
