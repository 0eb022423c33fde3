#pragma once

#include "ranking/HttpMessage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct MHD_Daemon;

// An HTTP/1.1 server on libmicrohttpd: a pool of threads, each polling its share of the
// connections with epoll. The library bounds the connections in all, the memory for a
// request's headers and the time a client may stay silent; this class bounds the connections
// of one client (AddressKey: an IPv4 address, an IPv6 /64), the time a request's headers may
// take and its body, refuses ambiguous framing, counts requests in flight, writes one log line
// per request to stderr, and drains on shut-down.
//
// A request the handler calls slow (a replay to play through, a commit to wait for) is not
// answered on the polling thread, which would leave every other connection of that thread
// waiting: its connection is suspended, a thread of the slow lane answers it, and the polling
// thread sends the answer once the connection is resumed. The lane has its threads and a
// bounded queue; a slow request that finds the queue full is answered 503 at once.
class HttpServer {
public:
    struct Options {
        std::string host = "127.0.0.1"; // an IPv4 or IPv6 address
        int port = 8787;                // 0: any free port, see port()
        unsigned threads = 8;           // requests wait on the database: more threads than cores
        unsigned connectionLimit = 1000;
        // Connections one client may hold open, so that a few clients cannot take every slot
        // (1000 / 16: it takes 63 addresses, or /64 networks, to fill the server).
        unsigned perAddressLimit = 16;
        // A reverse proxy's address: its connections carry many clients, and are limited in
        // all only. Empty: none.
        std::string trustedProxy;
        // A connection silent this long is closed, and so is one whose request's headers are
        // not in this long after the connection opened or the previous answer was done.
        unsigned timeoutSeconds = 15;
        std::size_t headerMemory = 16 * 1024; // request line and headers; beyond: 431
        // Threads that answer slow requests (most of their time is spent waiting on the
        // database, so more than cores), and how many slow requests may wait for one. The
        // hand-ins waiting at once make the database's groups (GroupCommit): the more threads,
        // the fewer syncs a hand-in.
        unsigned slowThreads = 32;
        unsigned slowQueue = 256;
        bool log = true;
    };

    // What the server serves. Both calls come from the server's threads, concurrently.
    class Handler {
    public:
        virtual ~Handler() = default;
        // Called when the headers are in, before the body: the largest body this request may
        // have. A handler may answer at once instead by setting `early`.
        virtual std::size_t bodyLimit(const HttpRequest& head,
                                      std::optional<HttpResponse>* early) = 0;
        // Answers a whole request.
        virtual HttpResponse handle(const HttpRequest& request) = 0;
        // Whether `handle` may take long for this request: it is then called on a thread of
        // the slow lane rather than on the one polling the connection.
        virtual bool slow(const HttpRequest& /*request*/) { return false; }
    };

    HttpServer(Options options, Handler& handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens and serves; false with `error` set when it cannot.
    bool start(std::string* error);
    // The port it listens on.
    int port() const { return m_port; }
    // Stops taking connections, lets the requests in flight finish (answering them with
    // "Connection: close") for at most `limit`, then closes everything. True when none was cut.
    bool drainAndStop(std::chrono::milliseconds limit);

    // Internal: libmicrohttpd's callbacks.
    struct Exchange;
    int onRequest(void* connection, const char* url, const char* method, const char* version,
                  const char* uploadData, std::size_t* uploadSize, void** context);
    void onCompleted(void* connection, void** context, int how);
    struct Watch;
    void onConnection(void* connection, void** socketContext, bool started);
    bool admits(const void* address);

private:
    // Queues the answer; `beforeBody` closes the connection after it (a body may be unread).
    int send(void* connection, Exchange& exchange, const HttpResponse& response, bool beforeBody);

    Options m_options;
    Handler& m_handler;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
    std::atomic<int> m_inFlight{0};
    std::atomic<bool> m_draining{false};

    // The slow lane: suspended connections with their requests, answered in turn.
    struct SlowJob {
        void* connection;
        Exchange* exchange;
    };
    bool queueSlow(void* connection, Exchange& exchange);
    void answerSlow();
    void stopSlowLane();
    std::mutex m_slowMutex;
    std::condition_variable m_slowWake;
    std::deque<SlowJob> m_slowJobs;
    bool m_slowStopping = false;
    std::vector<std::thread> m_slowThreads;

    // The header deadline. The library's timeout restarts at every byte, so that a client
    // sending one byte at a time would hold its connection for ever: a thread of this class
    // shuts down the connections whose request headers are not in by their deadline.
    void setDeadline(void* connection, std::optional<std::chrono::steady_clock::time_point> at);
    void watchHeaders();
    void stopWatching();
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    std::unordered_set<Watch*> m_watches;
    // Open connections by client (AddressKey). The library has a limit per address of its own,
    // but it counts each IPv6 address apart: a /64 would hold every slot.
    std::unordered_map<std::string, unsigned> m_perAddress;
    std::string m_proxy; // AddressKey of Options::trustedProxy, or empty
    bool m_stopWatching = false;
    std::thread m_watcher;
};
