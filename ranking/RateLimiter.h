#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

// A token bucket per client address: `burst` submissions at once, then one every
// `interval`. Buckets that are full again are forgotten, so the table holds only addresses
// that handed in something lately (and never more than 65536 of them: past that it starts
// afresh). Each server process keeps its own table: it protects that
// process from floods and needs no agreement between processes.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // burst 0 turns the limit off.
    RateLimiter(int burst, Clock::duration interval);

    // Takes a token for `address` at `now`. Returns zero when it may go ahead, otherwise how
    // long until a token is free again.
    Clock::duration take(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    void forgetFullBuckets(Clock::time_point now);

    int m_burst;
    Clock::duration m_interval;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    Clock::time_point m_lastSweep;
};
