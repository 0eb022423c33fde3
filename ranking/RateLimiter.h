#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

// A token bucket per client (AddressKey: an IPv4 address, an IPv6 /64): `burst` submissions
// at once, then one every `interval`. Buckets that are full again are forgotten, so the table
// holds only clients that handed in something lately, and never more than `capacity` of them:
// past that the client that took a token longest ago is forgotten (it starts afresh with a full
// bucket), the others are kept. Each server process keeps its own table: it protects that
// process from floods and needs no agreement between processes.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kCapacity = 65536;

    // burst 0 turns the limit off.
    RateLimiter(int burst, Clock::duration interval, std::size_t capacity = kCapacity);

    // Takes a token for `address` at `now`. Returns zero when it may go ahead, otherwise how
    // long until a token is free again.
    Clock::duration take(const std::string& address, Clock::time_point now = Clock::now());

    // How many clients the table holds.
    std::size_t size();

private:
    struct Bucket {
        std::string key;
        double tokens;
        Clock::time_point updated;
    };
    using Buckets = std::list<Bucket>; // the least recently used first

    int m_burst;
    Clock::duration m_interval;
    std::size_t m_capacity;
    std::mutex m_mutex;
    Buckets m_buckets;
    std::unordered_map<std::string, Buckets::iterator> m_byKey;
};
