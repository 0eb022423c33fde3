// sinkwin-ranking, the ranking server: its main (the options are in RankingCommandLine.cpp).
#include "ranking/HttpServer.h"
#include "ranking/RankingCommandLine.h"
#include "ranking/RankingService.h"
#include "ranking/RankingStore.h"
#include "ranking/StoreGate.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace {

// On SIGTERM the requests in flight have this long to finish.
constexpr auto kDrainTime = std::chrono::seconds(10);
// And the process ends this long after the signal, whatever a request still waits for.
constexpr auto kStopTime = kDrainTime + std::chrono::seconds(1);
// A request that needs the database waits this long at most for a place at it.
constexpr auto kPlaceWait = std::chrono::milliseconds(250);

} // namespace

int main(int argc, char** argv) {
    RankingCommandLine::Settings settings;
    std::string problem = RankingCommandLine::parse({argv + 1, argv + argc}, &settings);
    if (problem.empty() && !settings.help && !settings.version)
        problem = RankingCommandLine::readToken(&settings, std::getenv("SINKWIN_RANKING_TOKEN"));
    if (!problem.empty()) {
        std::fprintf(stderr, "sinkwin-ranking: %s\nTry 'sinkwin-ranking --help'.\n",
                     problem.c_str());
        return 2;
    }
    if (settings.help) {
        std::fputs(RankingCommandLine::helpText(), stdout);
        return 0;
    }
    if (settings.version) {
        std::fputs(RankingCommandLine::versionText().c_str(), stdout);
        return 0;
    }

    // The signals that end the server are taken by this thread alone (sigwait below); the
    // server's threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const std::string location =
        settings.database.empty() ? RankingStore::defaultLocation() : settings.database;
    std::unique_ptr<RankingStore> store;
    try {
        store = RankingStore::open(location, settings.databaseTimeout);
    } catch (const RankingStore::Error& error) {
        std::fprintf(stderr, "sinkwin-ranking: %s\n", error.what());
        return 1;
    }
    const unsigned places = settings.databaseThreads > 0
                                ? settings.databaseThreads
                                : std::max(1u, settings.http.threads * 3 / 4);
    // Hand-ins come from the slow lane's threads only: as many places as those.
    StoreGate gate(*store, static_cast<int>(places), kPlaceWait,
                   static_cast<int>(std::max(1u, settings.http.slowThreads)));
    RankingService service(gate, settings.service);
    settings.http.trustedProxy = settings.service.trustedProxy;
    HttpServer server(settings.http, service);
    if (std::string error; !server.start(&error)) {
        std::fprintf(stderr, "sinkwin-ranking: %s\n", error.c_str());
        return 1;
    }
    const bool postgres = location.find("://") != std::string::npos;
    const std::string& host = settings.http.host;
    std::string notes;
    if (!settings.service.keeperToken.empty())
        notes += " (keeper calls on)";
    if (settings.service.submit.acceptUnverified)
        notes += " (code-only results taken)";
    std::fprintf(stderr, "sinkwin-ranking: serving http://%s:%d/ from %s%s\n",
                 host.find(':') != std::string::npos ? ("[" + host + "]").c_str() : host.c_str(),
                 server.port(), postgres ? "PostgreSQL" : location.c_str(), notes.c_str());

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "sinkwin-ranking: signal %d, finishing the requests in flight\n", signal);
    // Each wait of a request is bounded (the database's by --database-timeout), but the
    // library's stop waits for every request's thread: should one still run when the time is
    // up, the process ends without it. What was acknowledged is committed already.
    std::thread([] {
        std::this_thread::sleep_for(kStopTime);
        static const char kCut[] =
            "sinkwin-ranking: requests still running, stopped without them\n";
        const ssize_t written = ::write(STDERR_FILENO, kCut, sizeof kCut - 1);
        (void)written;
        std::_Exit(1);
    }).detach();
    const bool drained = server.drainAndStop(kDrainTime);
    if (!drained)
        std::fprintf(stderr, "sinkwin-ranking: some requests did not finish in time\n");
    std::fprintf(stderr, "sinkwin-ranking: stopped\n");
    return 0;
}
