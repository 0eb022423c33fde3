// The ranking server's HTTP layer with nothing behind it: every request gets "hello". The
// ranking benchmark runs it beside sinkwin-ranking with the same threads and limits, so the
// figures show what verifying, storing and rendering add to a bare request.
//   ranking-hello PORT [THREADS]      prints "port N" when it listens, stops on SIGTERM
#include "ranking/HttpServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

namespace {

class Hello : public HttpServer::Handler {
public:
    std::size_t bodyLimit(const HttpRequest&, std::optional<HttpResponse>*) override {
        return 4096;
    }
    HttpResponse handle(const HttpRequest&) override { return HttpResponse::text(200, "hello\n"); }
};

} // namespace

int main(int argc, char** argv) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    HttpServer::Options options;
    options.port = argc > 1 ? std::atoi(argv[1]) : 0;
    if (argc > 2)
        options.threads = static_cast<unsigned>(std::atoi(argv[2]));
    options.perAddressLimit = 1000;
    Hello hello;
    HttpServer server(options, hello);
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "ranking-hello: %s\n", error.c_str());
        return 1;
    }
    std::printf("port %d\n", server.port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.drainAndStop(std::chrono::seconds(5));
    return 0;
}
