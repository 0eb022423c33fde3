#include "ranking/RateLimiter.h"

#include <algorithm>

namespace {

constexpr std::size_t kSweepSize = 4096;     // sweep when the table grows past this
constexpr std::size_t kMaxAddresses = 65536; // and start afresh when sweeping is not enough

} // namespace

RateLimiter::RateLimiter(int burst, Clock::duration interval)
    : m_burst(burst), m_interval(interval) {}

RateLimiter::Clock::duration RateLimiter::take(const std::string& address, Clock::time_point now) {
    if (m_burst <= 0)
        return Clock::duration::zero();
    std::lock_guard lock(m_mutex);
    if (m_buckets.size() >= kSweepSize && now - m_lastSweep >= m_interval)
        forgetFullBuckets(now);
    if (m_buckets.size() >= kMaxAddresses) // memory stays bounded, whatever the addresses
        m_buckets.clear();
    auto [it, added] = m_buckets.try_emplace(address, Bucket{double(m_burst), now});
    Bucket& bucket = it->second;
    if (!added) {
        const double refilled = std::chrono::duration<double>(now - bucket.updated) /
                                std::chrono::duration<double>(m_interval);
        bucket.tokens = std::min(double(m_burst), bucket.tokens + refilled);
        bucket.updated = now;
    }
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return Clock::duration::zero();
    }
    return std::chrono::duration_cast<Clock::duration>((1.0 - bucket.tokens) * m_interval);
}

void RateLimiter::forgetFullBuckets(Clock::time_point now) {
    m_lastSweep = now;
    const auto fullAfter = m_interval * m_burst;
    std::erase_if(m_buckets,
                  [&](const auto& entry) { return now - entry.second.updated >= fullAfter; });
}
