/*
 * Keeps one token bucket per address key in a list ordered by last use, with a hash map from key
 * to list node for lookup. One mutex guards both, so take and size may be called from any thread.
 */
#include "ranking/RateLimiter.h"

#include "ranking/AddressKey.h"

#include <algorithm>

RateLimiter::RateLimiter(int burst, Clock::duration interval, std::size_t capacity)
    : m_burst(burst), m_interval(interval), m_capacity(std::max<std::size_t>(1, capacity)) {}

RateLimiter::Clock::duration RateLimiter::take(const std::string& address, Clock::time_point now) {
    // A burst of 0 or less lets everything through and touches no state.
    if (m_burst <= 0)
        return Clock::duration::zero();
    const std::string key = AddressKey::of(address);
    std::lock_guard lock(m_mutex);
    // The list is in the order of the last token taken: from its front, the buckets that are
    // full again by now, then (when the table is full) the oldest one.
    const auto fullAfter = m_interval * m_burst;
    // A bucket idle for burst × interval (10 × 6 s = 60 s) is full again, so dropping it changes
    // nothing; since the list is in update order, the scan stops at the first bucket still
    // refilling.
    while (!m_buckets.empty() && now - m_buckets.front().updated >= fullAfter) {
        m_byKey.erase(m_buckets.front().key);
        m_buckets.pop_front();
    }
    auto found = m_byKey.find(key);
    if (found == m_byKey.end()) {
        // The least recently used client is dropped and will start again with a full bucket.
        if (m_buckets.size() >= m_capacity) {
            m_byKey.erase(m_buckets.front().key);
            m_buckets.pop_front();
        }
        m_buckets.push_back({key, double(m_burst), now});
        found = m_byKey.emplace(key, std::prev(m_buckets.end())).first;
    } else {
        Bucket& bucket = *found->second;
        // Refill is fractional: 3 s at a 6 s interval adds 0.5 token, capped at the burst.
        const double refilled = std::chrono::duration<double>(now - bucket.updated) /
                                std::chrono::duration<double>(m_interval);
        bucket.tokens = std::min(double(m_burst), bucket.tokens + refilled);
        bucket.updated = now;
        // Splicing moves the node to the back without invalidating the iterator the map holds.
        m_buckets.splice(m_buckets.end(), m_buckets, found->second);
    }
    Bucket& bucket = *found->second;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return Clock::duration::zero();
    }
    // A refusal takes nothing: with 0.25 tokens left and a 6 s interval the wait is 0.75 × 6 s =
    // 4.5 s.
    return std::chrono::duration_cast<Clock::duration>((1.0 - bucket.tokens) * m_interval);
}

std::size_t RateLimiter::size() {
    std::lock_guard lock(m_mutex);
    return m_buckets.size();
}
