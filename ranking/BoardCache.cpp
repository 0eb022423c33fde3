#include "ranking/BoardCache.h"

#include <exception>
#include <future>

BoardCache::BoardCache(Clock::duration ttl, Failed failed)
    : m_ttl(ttl), m_failed(std::move(failed)), m_renewer([this] { renewPages(); }) {}

BoardCache::~BoardCache() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_renewals.clear();
    }
    m_queued.notify_one();
    m_renewer.join();
}

BoardCache::Text BoardCache::get(const std::string& key, Render render, Clock::time_point now) {
    std::promise<Text> first;
    std::shared_future<Text> firstReaders;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_pages.find(key);
        if (found != m_pages.end()) {
            Page& page = found->second;
            if (now - page.rendered >= m_ttl && !page.renewing && !m_stopping &&
                m_renewals.size() < kMaxPages) {
                page.renewing = true;
                m_renewals.push_back({key, std::move(render), now});
                m_queued.notify_one();
            }
            return page.text;
        }
        // Not kept yet: one reader renders it, and the others that come meanwhile are given
        // its rendering (or its failure) rather than each asking the database the same.
        if (const auto rendering = m_firstRenders.find(key); rendering != m_firstRenders.end())
            firstReaders = rendering->second;
        else
            m_firstRenders.emplace(key, first.get_future().share());
    }
    if (firstReaders.valid())
        return firstReaders.get();
    Text text;
    try {
        text = std::make_shared<const std::string>(render());
    } catch (...) {
        first.set_exception(std::current_exception());
        std::lock_guard lock(m_mutex);
        m_firstRenders.erase(key);
        throw;
    }
    first.set_value(text);
    std::lock_guard lock(m_mutex);
    m_firstRenders.erase(key);
    keep(key, text, now);
    return text;
}

void BoardCache::renewPages() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_stopping || !m_renewals.empty(); });
        if (m_stopping)
            return;
        Renewal renewal = std::move(m_renewals.front());
        m_renewals.pop_front();
        lock.unlock();
        Text text;
        try {
            text = std::make_shared<const std::string>(renewal.render());
        } catch (const std::exception& error) {
            // The database is down or busy: the older text stays, and the next reader that
            // finds it old queues it again.
            if (m_failed)
                m_failed(error.what());
        } catch (...) {
            if (m_failed)
                m_failed("unknown error");
        }
        renewal.render = nullptr; // what it holds goes on this thread, outside the lock
        lock.lock();
        if (const auto found = m_pages.find(renewal.key); found != m_pages.end()) {
            found->second.renewing = false;
            if (text)
                keep(renewal.key, std::move(text), renewal.asked);
        }
    }
}

void BoardCache::keep(const std::string& key, Text text, Clock::time_point now) {
    if (m_pages.size() >= kMaxPages)
        std::erase_if(m_pages, [&](const auto& page) {
            return now - page.second.rendered >= m_ttl && !page.second.renewing;
        });
    if (m_pages.size() < kMaxPages || m_pages.contains(key)) // many distinct pages: not kept
        m_pages[key] = {now, std::move(text), false};
}
