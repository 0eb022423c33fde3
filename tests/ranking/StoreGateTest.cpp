#include "ranking/StoreGate.h"

#include <QTest>

#include <condition_variable>
#include <future>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A store whose count() waits until the test lets it answer, or tells of no answer in time.
class HeldStore : public RankingStore {
public:
    enum class Answer { Hold, Answer, Timeout };

    void set(Answer answer) {
        {
            std::lock_guard lock(m_mutex);
            m_answer = answer;
        }
        m_changed.notify_all();
    }
    int waiting() {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    int count(int) override {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.wait(lock, [&] { return m_answer != Answer::Hold; });
        --m_waiting;
        if (m_answer == Answer::Timeout)
            throw Timeout("no answer");
        return 7;
    }
    bool healthy() override { return count(1) == 7; }

    Added add(const NewEntry&) override {
        count(1);
        return {};
    }
    std::vector<BoardEntry> board(int, int, int) override { return {}; }
    std::vector<BoardEntry> findByName(int, const std::string&, int) override { return {}; }
    int positionOf(const BoardEntry&) override { return 0; }
    bool remove(std::int64_t) override { return false; }
    void forEach(const std::function<void(const BoardEntry&)>&) override {}
    std::optional<std::string> replay(std::int64_t) override { return {}; }
    void issueTicket(const std::string&, std::uint32_t, std::int64_t) override {}
    std::optional<Ticket> findTicket(const std::string&) override { return {}; }
    std::int64_t pruneTickets(std::int64_t) override { return 0; }
    int schemaVersion() override { return kSchemaVersion; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Answer m_answer = Answer::Answer;
    int m_waiting = 0;
};

// Waits until `done` holds, for 5 s at most.
template <class Done> bool waitUntil(Done done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

} // namespace

// The places at the database and the stalled database's one caller at a time, with a store
// the test holds and lets go.
class StoreGateTest : public QObject {
    Q_OBJECT

private slots:
    void placesAreBounded();
    void handInsHavePlacesOfTheirOwn();
    void aStalledDatabaseIsTriedByOneCallAtATime();
};

void StoreGateTest::placesAreBounded() {
    HeldStore store;
    StoreGate gate(store, 2, 50ms);
    store.set(HeldStore::Answer::Hold);
    auto first = std::async(std::launch::async, [&] { return gate.count(1); });
    auto second = std::async(std::launch::async, [&] { return gate.count(1); });
    QVERIFY(waitUntil([&] { return store.waiting() == 2; }));
    QVERIFY_THROWS_EXCEPTION(StoreGate::Busy, gate.count(1));  // after 50 ms
    QVERIFY_THROWS_EXCEPTION(StoreGate::Busy, gate.healthy()); // at once
    QCOMPARE(store.waiting(), 2);
    store.set(HeldStore::Answer::Answer);
    QCOMPARE(first.get() + second.get(), 14);
    QCOMPARE(gate.count(1), 7);

    // A call that may wait for a place long enough gets the first one freed.
    StoreGate patient(store, 1, 5s);
    store.set(HeldStore::Answer::Hold);
    auto holding = std::async(std::launch::async, [&] { return patient.count(1); });
    QVERIFY(waitUntil([&] { return store.waiting() == 1; }));
    auto waiting = std::async(std::launch::async, [&] { return patient.count(1); });
    store.set(HeldStore::Answer::Answer);
    QCOMPARE(holding.get() + waiting.get(), 14);
}

// A hand-in waits mostly for its group: hand-ins neither take the other calls' places nor are
// kept out by them, and are bounded by their own.
void StoreGateTest::handInsHavePlacesOfTheirOwn() {
    HeldStore store;
    StoreGate gate(store, 1, 50ms, 2);
    store.set(HeldStore::Answer::Hold);
    auto page = std::async(std::launch::async, [&] { return gate.count(1); });
    QVERIFY(waitUntil([&] { return store.waiting() == 1; }));
    const RankingStore::NewEntry entry;
    auto handIns = std::array{std::async(std::launch::async, [&] { gate.add(entry); }),
                              std::async(std::launch::async, [&] { gate.add(entry); })};
    QVERIFY(waitUntil([&] { return store.waiting() == 3; }));
    QVERIFY_THROWS_EXCEPTION(StoreGate::Busy, gate.add(entry));
    QVERIFY_THROWS_EXCEPTION(StoreGate::Busy, gate.count(1));
    store.set(HeldStore::Answer::Answer);
    QCOMPARE(page.get(), 7);
    for (auto& handIn : handIns)
        handIn.get();
}

void StoreGateTest::aStalledDatabaseIsTriedByOneCallAtATime() {
    HeldStore store;
    StoreGate gate(store, 4, 50ms);
    store.set(HeldStore::Answer::Timeout);
    QVERIFY_THROWS_EXCEPTION(RankingStore::Timeout, gate.count(1));
    // Stalled: the next call tries the database; while it does, the others are refused at once.
    store.set(HeldStore::Answer::Hold);
    auto trying = std::async(std::launch::async, [&] { return gate.count(1); });
    QVERIFY(waitUntil([&] { return store.waiting() == 1; }));
    QVERIFY_THROWS_EXCEPTION(StoreGate::Busy, gate.count(1));
    QVERIFY_THROWS_EXCEPTION(StoreGate::Busy, gate.healthy());
    QCOMPARE(store.waiting(), 1);
    // Answered: every place is open again.
    store.set(HeldStore::Answer::Answer);
    QCOMPARE(trying.get(), 7);
    store.set(HeldStore::Answer::Hold);
    auto calls = std::array{std::async(std::launch::async, [&] { return gate.count(1); }),
                            std::async(std::launch::async, [&] { return gate.count(1); })};
    QVERIFY(waitUntil([&] { return store.waiting() == 2; }));
    store.set(HeldStore::Answer::Answer);
    for (auto& call : calls)
        QCOMPARE(call.get(), 7);
    // An unhealthy database counts as stalled as well.
    store.set(HeldStore::Answer::Timeout);
    QVERIFY_THROWS_EXCEPTION(RankingStore::Timeout, gate.healthy());
    store.set(HeldStore::Answer::Hold);
    auto again = std::async(std::launch::async, [&] { return gate.count(1); });
    QVERIFY(waitUntil([&] { return store.waiting() == 1; }));
    QVERIFY_THROWS_EXCEPTION(StoreGate::Busy, gate.count(1));
    store.set(HeldStore::Answer::Answer);
    QCOMPARE(again.get(), 7);
}

QTEST_GUILESS_MAIN(StoreGateTest)
#include "StoreGateTest.moc"
