#include "ranking/GroupCommit.h"

#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Number : GroupCommit::Job {
    int value = 0;
    int written = 0; // how often a group wrote it
};

// A writer that holds its first group until it is let go, so that the others queue behind it.
class HeldWriter {
public:
    void operator()(std::span<GroupCommit::Job* const> group) {
        std::unique_lock lock(m_mutex);
        m_groups.push_back(static_cast<int>(group.size()));
        if (m_groups.size() == 1)
            m_released.wait(lock, [&] { return m_open; });
        for (GroupCommit::Job* job : group) {
            auto* number = static_cast<Number*>(job);
            ++number->written;
            if (number->value == m_failing)
                number->error = std::make_exception_ptr(std::runtime_error("refused"));
        }
        if (m_groups.size() == m_throwingGroup)
            throw std::runtime_error("the transaction failed");
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }
    std::vector<int> groups() {
        std::lock_guard lock(m_mutex);
        return m_groups;
    }
    int m_failing = -1;              // the job that fails alone
    std::size_t m_throwingGroup = 0; // the group (from 1) whose whole write fails

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    std::vector<int> m_groups;
};

} // namespace

// Writes waiting together are written together, each answered with its own outcome.
class GroupCommitTest : public QObject {
    Q_OBJECT

private slots:
    void waitingWritesGoTogether_data();
    void waitingWritesGoTogether();
    void severalWritersWriteAtOnce();
};

void GroupCommitTest::waitingWritesGoTogether_data() {
    QTest::addColumn<int>("largest");
    QTest::addColumn<int>("failing");
    QTest::addColumn<int>("throwingGroup");
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QList<int>>("failed");
    // Job 0 is written alone while jobs 1 to 7 queue up behind it.
    QTest::newRow("all that wait") << 64 << -1 << 0 << QList<int>{1, 7} << QList<int>{};
    QTest::newRow("no more than the largest group")
        << 3 << -1 << 0 << QList<int>{1, 3, 3, 1} << QList<int>{};
    QTest::newRow("one write fails alone") << 64 << 4 << 0 << QList<int>{1, 7} << QList<int>{4};
    QTest::newRow("a failed transaction fails its group only")
        << 3 << -1 << 2 << QList<int>{1, 3, 3, 1} << QList<int>{1, 2, 3};
}

void GroupCommitTest::waitingWritesGoTogether() {
    QFETCH(int, largest);
    QFETCH(int, failing);
    QFETCH(int, throwingGroup);
    QFETCH(QList<int>, groups);
    QFETCH(QList<int>, failed);
    HeldWriter writer;
    writer.m_failing = failing;
    writer.m_throwingGroup = static_cast<std::size_t>(throwingGroup);
    GroupCommit commit([&](std::span<GroupCommit::Job* const> group) { writer(group); }, 1,
                       static_cast<std::size_t>(largest));
    constexpr int kJobs = 8;
    std::vector<Number> jobs(kJobs);
    std::vector<int> threw(kJobs, 0);
    std::vector<std::thread> threads;
    const auto start = [&](int i) {
        jobs[i].value = i;
        threads.emplace_back([&, i] {
            try {
                commit.run(jobs[i]);
            } catch (const std::runtime_error&) {
                threw[i] = 1;
            }
        });
    };
    start(0);
    QTRY_COMPARE(writer.groups().size(), std::size_t(1));
    // In turn, so that they queue in order.
    for (int i = 1; i < kJobs; ++i) {
        start(i);
        QTRY_COMPARE(commit.waiting(), std::size_t(i));
    }
    writer.release();
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<int> written = writer.groups();
    QCOMPARE(QList<int>(written.begin(), written.end()), groups);
    QList<int> refused;
    for (int i = 0; i < kJobs; ++i) {
        QCOMPARE(jobs[i].written, 1);
        if (threw[i])
            refused.push_back(i);
    }
    QCOMPARE(refused, failed);
    QCOMPARE(commit.waiting(), std::size_t(0));
}

// With two writers, a group held up does not hold up the next.
void GroupCommitTest::severalWritersWriteAtOnce() {
    HeldWriter writer;
    GroupCommit commit([&](std::span<GroupCommit::Job* const> group) { writer(group); }, 2);
    Number held, next, third;
    std::thread first([&] { commit.run(held); });
    QTRY_COMPARE(writer.groups().size(), std::size_t(1));
    commit.run(next); // written while the first group is still held
    QCOMPARE(next.written, 1);
    QCOMPARE(held.written, 0);
    writer.release();
    first.join();
    commit.run(third);
    QCOMPARE(held.written + third.written, 2);
    QCOMPARE(writer.groups(), (std::vector<int>{1, 1, 1}));
}

QTEST_GUILESS_MAIN(GroupCommitTest)
#include "GroupCommitTest.moc"
