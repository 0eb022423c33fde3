#pragma once

#include "model/Replay.h"
#include "ranking/BoardCache.h"
#include "ranking/HttpServer.h"
#include "ranking/RateLimiter.h"
#include "ranking/SubmitFlow.h"

#include <atomic>
#include <string>

class RankingStore;

// The ranking's answers to HTTP requests: the board and the submit form as pages, the JSON
// API, and the keepers' calls. Holds nothing between requests but the rate limiter's buckets
// and board pages rendered in the last second.
//   GET  /                      the board (level, page, name, mark)
//   GET  /submit                the form, filled in from the query
//   POST /submit                the form's target (multipart, with the replay file)
//   POST /api/results           a result as JSON, its replay in base64
//   POST /api/games             a game ticket: a seed of this board's, and when it was issued
//   GET  /api/results/ID/replay an entry's replay file
//   GET  /api/board             a board page as JSON (level, page)
//   GET  /healthz               200 when the database answers within a second, else 503
//   DELETE /api/results/ID, GET /api/export, POST /api/import    keepers, with the token
class RankingService : public HttpServer::Handler {
public:
    struct Options {
        std::string keeperToken; // empty: no keeper calls
        // A reverse proxy in front: requests from this address are counted by the client
        // address the proxy appends to X-Forwarded-For. Empty: the peer is the client.
        std::string trustedProxy;
        // Submissions per address at once (0: no limit) ... then one per interval. Tickets are
        // limited alike, in buckets of their own.
        int submitBurst = 10;
        RateLimiter::Clock::duration submitInterval = std::chrono::seconds(6);
        SubmitFlow::Options submit;
        // How long a board page (without a search or a marked entry) is served as rendered.
        BoardCache::Clock::duration boardCacheTime = std::chrono::seconds(1);
    };

    static constexpr std::size_t kBodyLimit = 4 * 1024;
    static constexpr std::size_t kImportLimit = 16 * 1024 * 1024;
    // A result with the largest replay: base64 in JSON, the file itself in a form.
    static constexpr std::size_t kResultLimit =
        4 * ((static_cast<std::size_t>(ReplayFormat::kMaxFileBytes) + 2) / 3) + kBodyLimit;
    static constexpr std::size_t kFormLimit =
        static_cast<std::size_t>(ReplayFormat::kMaxFileBytes) + kBodyLimit;

    RankingService(RankingStore& store, Options options);

    std::size_t bodyLimit(const HttpRequest& head, std::optional<HttpResponse>* early) override;
    HttpResponse handle(const HttpRequest& request) override;
    // Hand-ins (a replay played through, a commit waited for) and imports.
    bool slow(const HttpRequest& request) override;

private:
    HttpResponse route(const HttpRequest& request);
    HttpResponse boardPage(const HttpRequest& request);
    HttpResponse submitPage(const HttpRequest& request);
    HttpResponse submitForm(const HttpRequest& request);
    HttpResponse submitJson(const HttpRequest& request);
    HttpResponse issueTicket(const HttpRequest& request);
    HttpResponse replayFile(const std::string& id);
    HttpResponse boardJson(const HttpRequest& request);
    HttpResponse health();
    HttpResponse removeEntry(const std::string& id);
    HttpResponse exportBoard();
    HttpResponse importBoard(const HttpRequest& request);

    // The keeper token check; an answer when the request may not go on.
    std::optional<HttpResponse> refuseKeeper(const HttpRequest& request) const;
    // The address a request comes from, as far as this server can tell.
    std::string clientAddress(const HttpRequest& request) const;
    // The rate limit; an answer (429) when the address must wait.
    std::optional<HttpResponse> limitRate(RateLimiter& limiter, const HttpRequest& request,
                                          bool json);

    RankingStore& m_store;
    Options m_options;
    SubmitFlow m_submit;
    RateLimiter m_limiter;
    RateLimiter m_ticketLimiter;
    BoardCache m_cache;
    std::atomic<std::int64_t> m_prunedMs{0}; // when this process last forgot expired tickets
};
