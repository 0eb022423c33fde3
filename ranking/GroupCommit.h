#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

// Writes that come in while others are being written wait, then go to the database together:
// one transaction, and so one sync to disk, for all the writes waiting at that moment. A thread
// that finds a writer's place free becomes the writer of the writes waiting then (its own among
// them) and answers each when their transaction is over; the next thread still waiting writes
// the next group. A store that must sync every commit thus syncs once a group, and the more
// writes wait, the larger the groups. A database that writes several transactions at once
// (PostgreSQL) may have several groups written at the same time.
class GroupCommit {
public:
    // One write, handed in by the thread that waits for it. A store derives its own with what
    // the write needs and what it found.
    struct Job {
        virtual ~Job() = default;
        // Set by the writer when the job's write failed; `run` throws it in the job's thread.
        std::exception_ptr error;

    private:
        friend class GroupCommit;
        bool taken = false; // by a writer, into its group
        bool done = false;
        // Wakes the job's thread alone: when its group is written, or when it is first in line
        // and a writer's place came free.
        std::condition_variable wake;
    };

    // Writes a group in one transaction. It may set a job's error to fail that job alone; an
    // exception it throws fails every job of the group.
    using Writer = std::function<void(std::span<Job* const> group)>;

    explicit GroupCommit(Writer write, int writers = 1, std::size_t largestGroup = 64)
        : m_write(std::move(write)), m_largest(largestGroup), m_freeWriters(writers) {}
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Returns once `job` has been written in a group; throws its error.
    void run(Job& job);

    // How many writes wait for their group now.
    std::size_t waiting();

private:
    Writer m_write;
    std::size_t m_largest;
    std::mutex m_mutex;
    std::vector<Job*> m_waiting;
    int m_freeWriters;
};
