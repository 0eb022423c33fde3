#include "ranking/BoardCache.h"

std::shared_ptr<const std::string> BoardCache::get(const std::string& key,
                                                   const std::function<std::string()>& render,
                                                   Clock::time_point now) {
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_pages.find(key);
        if (found != m_pages.end() && now - found->second.rendered < m_ttl)
            return found->second.text;
    }
    auto text = std::make_shared<const std::string>(render());
    std::lock_guard lock(m_mutex);
    if (m_pages.size() >= kMaxPages)
        std::erase_if(m_pages,
                      [&](const auto& page) { return now - page.second.rendered >= m_ttl; });
    if (m_pages.size() < kMaxPages) // many distinct pages at once: the rest are not kept
        m_pages[key] = {now, text};
    return text;
}
