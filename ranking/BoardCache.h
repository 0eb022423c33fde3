#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

// Board pages as they were rendered a moment ago: many readers of the same page share one
// rendering for `ttl`, so a busy board costs the database one query a page and second, not one
// a reader. A page older than that is renewed on the cache's own thread, while every reader,
// the one that found it old too, is given the page as it was: readers never wait for a
// renewal, nor do the other connections of a reader's HTTP thread. Only a page not kept yet is
// rendered by a reader, its first; those that come meanwhile wait for that one rendering (a
// hundred readers of a cold page would otherwise ask the database a hundred times at once).
// Each server process has its own cache; a page is at most `ttl`, the renewals queued before
// it and one rendering old on any of them.
class BoardCache {
public:
    using Clock = std::chrono::steady_clock;
    using Text = std::shared_ptr<const std::string>;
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
    // that throws throws to it), and callers that ask for it meanwhile wait for that rendering
    // and are given its text or its failure; a page older than `ttl` is given as it is and
    // `render` queued to renew it, unless it is queued already. `render` may thus run on the
    // cache's thread after the caller returned: it must own what it needs. A queued `render` that
    // throws leaves the older text (and is told to `failed`), and the next caller that finds it old
    // queues it anew.
    Text get(const std::string& key, Render render, Clock::time_point now = Clock::now());

private:
    struct Page {
        Clock::time_point rendered;
        Text text;
        bool renewing = false; // queued or being rendered on the cache's thread
    };
    struct Renewal {
        std::string key;
        Render render;
        Clock::time_point asked; // when a reader found the page old; the new text's age
    };

    void renewPages();
    // Keeps `text` as rendered at `now`, if there is room. Holds m_mutex.
    void keep(const std::string& key, Text text, Clock::time_point now);

    const Clock::duration m_ttl;
    const Failed m_failed;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::unordered_map<std::string, Page> m_pages;
    // Pages not kept yet that a reader renders now, for the readers that come meanwhile.
    std::unordered_map<std::string, std::shared_future<Text>> m_firstRenders;
    std::deque<Renewal> m_renewals; // at most one a kept page
    bool m_stopping = false;
    std::thread m_renewer; // last: started once the members above are
};
