#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

// Board pages as they were rendered a moment ago: many readers of the same page share one
// rendering for `ttl`, so a busy board costs the database one query a page and second, not one
// a reader. A page older than that is renewed on the cache's own thread, while every reader,
// the one that found it old too, is given the page as it was: readers never wait for a
// rendering, nor do the other connections of a reader's HTTP thread. Only a page not kept yet
// is rendered by its reader. Each server process has its own cache; a page is at most `ttl`,
// the renewals queued before it and one rendering old on any of them.
class BoardCache {
public:
    using Clock = std::chrono::steady_clock;
    using Render = std::function<std::string()>;
    // Told what a renewal that threw said, on the cache's thread.
    using Failed = std::function<void(const char* what)>;
    static constexpr std::size_t kMaxPages = 512;

    explicit BoardCache(Clock::duration ttl, Failed failed = {});
    // Waits for the rendering under way, if any; renewals still queued are dropped.
    ~BoardCache();
    BoardCache(const BoardCache&) = delete;
    BoardCache& operator=(const BoardCache&) = delete;

    // The text kept under `key`. A page not kept yet is rendered by the caller (a `render`
    // that throws throws to it); a page older than `ttl` is given as it is and `render` queued
    // to renew it, unless it is queued already. `render` may thus run on the cache's thread
    // after the caller returned: it must own what it needs. A queued `render` that throws
    // leaves the older text (and is told to `failed`), and the next caller that finds it old
    // queues it anew.
    std::shared_ptr<const std::string> get(const std::string& key, Render render,
                                           Clock::time_point now = Clock::now());

private:
    struct Page {
        Clock::time_point rendered;
        std::shared_ptr<const std::string> text;
        bool renewing = false; // queued or being rendered on the cache's thread
    };
    struct Renewal {
        std::string key;
        Render render;
        Clock::time_point asked; // when a reader found the page old; the new text's age
    };

    void renewPages();
    // Keeps `text` as rendered at `now`, if there is room. Holds m_mutex.
    void keep(const std::string& key, std::shared_ptr<const std::string> text,
              Clock::time_point now);

    const Clock::duration m_ttl;
    const Failed m_failed;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::unordered_map<std::string, Page> m_pages;
    std::deque<Renewal> m_renewals; // at most one a kept page
    bool m_stopping = false;
    std::thread m_renewer; // last: started once the members above are
};
