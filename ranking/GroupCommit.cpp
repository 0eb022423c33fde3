#include "ranking/GroupCommit.h"

#include <algorithm>
#include <iterator>

void GroupCommit::run(Job& job) {
    std::unique_lock lock(m_mutex);
    m_waiting.push_back(&job);
    while (!job.done) {
        if (m_freeWriters == 0 || job.taken) {
            job.wake.wait(lock);
            continue;
        }
        // A writer's place is free: this thread writes what waits now, its own job first in
        // line or behind others that waited longer.
        --m_freeWriters;
        const auto end =
            m_waiting.begin() + static_cast<std::ptrdiff_t>(std::min(m_waiting.size(), m_largest));
        std::vector<Job*> group(std::make_move_iterator(m_waiting.begin()),
                                std::make_move_iterator(end));
        m_waiting.erase(m_waiting.begin(), end);
        for (Job* each : group)
            each->taken = true;
        lock.unlock();
        try {
            m_write(group);
        } catch (...) {
            for (Job* each : group)
                if (!each->error)
                    each->error = std::current_exception();
        }
        lock.lock();
        // Each thread of the group is woken alone, and the first in line of those still
        // waiting writes the next group: no thread wakes only to wait again.
        for (Job* each : group) {
            each->done = true;
            if (each != &job)
                each->wake.notify_one();
        }
        ++m_freeWriters;
        if (!m_waiting.empty())
            m_waiting.front()->wake.notify_one();
    }
    lock.unlock();
    if (job.error)
        std::rethrow_exception(job.error);
}

std::size_t GroupCommit::waiting() {
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}
