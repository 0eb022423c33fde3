#include "ranking/HttpServer.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <semaphore>

// The server's slow lane, with a handler whose slow requests wait until the test lets them go.
class HttpServerTest : public QObject {
    Q_OBJECT

private slots:
    void pagesAreServedWhileSlowRequestsWait();
};

namespace {

class HeldHandler : public HttpServer::Handler {
public:
    std::size_t bodyLimit(const HttpRequest&, std::optional<HttpResponse>*) override {
        return 1024;
    }
    bool slow(const HttpRequest& request) override { return request.path == "/slow"; }
    HttpResponse handle(const HttpRequest& request) override {
        if (request.path == "/slow") {
            entered.release();
            held.acquire();
        }
        return HttpResponse::text(200, "answered " + request.path + "\n");
    }

    std::counting_semaphore<> entered{0}; // a slow request has started
    std::counting_semaphore<> held{0};    // a slow request may finish
};

// A connection to the server with one request sent.
int sendRequest(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether an answer has started to arrive within `ms` (a bound for a broken server, not a
// measure: a good one answers in far less).
bool answering(int fd, int ms) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, ms) == 1;
}

// The whole answer, up to the server's closing the connection.
std::string answer(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

} // namespace

void HttpServerTest::pagesAreServedWhileSlowRequestsWait() {
    HeldHandler handler;
    HttpServer::Options options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.threads = 1; // one thread polls every connection
    options.slowThreads = 1;
    options.slowQueue = 1;
    options.log = false;
    HttpServer server(options, handler);
    std::string error;
    QVERIFY2(server.start(&error), error.c_str());

    const int first = sendRequest(server.port(), "/slow");
    QVERIFY(first >= 0);
    QVERIFY(handler.entered.try_acquire_for(std::chrono::seconds(30)));
    // The slow request is held on the lane's only thread: the polling thread serves a page.
    const int page = sendRequest(server.port(), "/page");
    QVERIFY(page >= 0);
    QVERIFY(answering(page, 30000));
    QVERIFY(answer(page).find("answered /page") != std::string::npos);

    // One more slow request waits in the queue; the one after finds it full and is refused
    // at once, not held.
    const int second = sendRequest(server.port(), "/slow");
    const int third = sendRequest(server.port(), "/slow");
    QVERIFY(second >= 0 && third >= 0);
    pollfd both[] = {{second, POLLIN, 0}, {third, POLLIN, 0}};
    QCOMPARE(::poll(both, 2, 30000), 1); // exactly one is answered while the lane is held
    const int refused = both[0].revents ? second : third;
    const int queued = both[0].revents ? third : second;
    const std::string busy = answer(refused);
    QVERIFY2(busy.starts_with("HTTP/1.1 503") && busy.find("Retry-After: 1") != std::string::npos,
             busy.c_str());
    QVERIFY(!answering(queued, 0));

    handler.held.release(2);
    QVERIFY(answer(first).find("answered /slow") != std::string::npos);
    QVERIFY(answer(queued).find("answered /slow") != std::string::npos);
    QVERIFY(server.drainAndStop(std::chrono::seconds(5)));
}

QTEST_GUILESS_MAIN(HttpServerTest)
#include "HttpServerTest.moc"
