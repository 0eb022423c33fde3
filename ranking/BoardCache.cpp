#include "ranking/BoardCache.h"

std::shared_ptr<const std::string> BoardCache::get(const std::string& key,
                                                   const std::function<std::string()>& render,
                                                   Clock::time_point now) {
    bool renewing = false;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_pages.find(key);
        if (found != m_pages.end()) {
            Page& page = found->second;
            if (now - page.rendered < m_ttl || page.renewing)
                return page.text;
            page.renewing = renewing = true;
        }
    }
    std::shared_ptr<const std::string> text;
    try {
        text = std::make_shared<const std::string>(render());
    } catch (...) {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_pages.find(key); renewing && found != m_pages.end())
            found->second.renewing = false;
        throw;
    }
    std::lock_guard lock(m_mutex);
    if (m_pages.size() >= kMaxPages)
        std::erase_if(m_pages, [&](const auto& page) {
            return now - page.second.rendered >= m_ttl && !page.second.renewing;
        });
    if (m_pages.size() < kMaxPages || m_pages.contains(key)) // many distinct pages: not kept
        m_pages[key] = {now, text, false};
    return text;
}
