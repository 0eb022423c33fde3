#pragma once

#include "ranking/HttpMessage.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

struct MHD_Daemon;

// An HTTP/1.1 server on libmicrohttpd: a pool of threads, each polling its share of the
// connections with epoll. The library bounds connections (in total and per client address),
// the memory for a request's headers and the time a client may stay silent; this class bounds
// bodies, counts requests in flight, writes one log line per request to stderr, and drains on
// shut-down.
class HttpServer {
public:
    struct Options {
        std::string host = "127.0.0.1"; // an IPv4 or IPv6 address
        int port = 8787;                // 0: any free port, see port()
        unsigned threads = 8;           // requests wait on the database: more threads than cores
        unsigned connectionLimit = 1000;
        unsigned perAddressLimit = 32;
        unsigned timeoutSeconds = 15;         // a connection silent this long is closed
        std::size_t headerMemory = 16 * 1024; // request line and headers; beyond: 431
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
    void onCompleted(void** context, int how);

private:
    // Queues the answer; `beforeBody` closes the connection after it (a body may be unread).
    int send(void* connection, Exchange& exchange, const HttpResponse& response, bool beforeBody);

    Options m_options;
    Handler& m_handler;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
    std::atomic<int> m_inFlight{0};
    std::atomic<bool> m_draining{false};
};
