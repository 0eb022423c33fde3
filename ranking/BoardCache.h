#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// Board pages as they were rendered a moment ago: many readers of the same page share one
// rendering for `ttl`, so a busy board costs the database one query a page and second, not one
// a reader. When a page is older, one reader renders it anew while the others are still given
// the page as it was, so that readers never queue behind a rendering. Each server process has
// its own; a page is at most `ttl` and one rendering old on any of them.
class BoardCache {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxPages = 512;

    explicit BoardCache(Clock::duration ttl) : m_ttl(ttl) {}

    // The text kept under `key` while it is fresh; otherwise calls `render` (without holding
    // the cache) and keeps its result. While another caller renders a page kept before, its
    // older text. A `render` that throws leaves the older text to the next caller to renew.
    std::shared_ptr<const std::string> get(const std::string& key,
                                           const std::function<std::string()>& render,
                                           Clock::time_point now = Clock::now());

private:
    struct Page {
        Clock::time_point rendered;
        std::shared_ptr<const std::string> text;
        bool renewing = false; // a caller is rendering it anew
    };

    Clock::duration m_ttl;
    std::mutex m_mutex;
    std::unordered_map<std::string, Page> m_pages;
};
