/*
 * Turns the server's argument list into Settings, loads the keeper token, and supplies the help
 * and version texts. parse walks the arguments once, splitting "--name=value" into name and value,
 * and handles flags without values first. It checks each valued option with readUnsigned or
 * readListen and stops at the first problem, returning its message. Options given twice keep the
 * last value. readToken belongs after parse, because it reads the tokenFile that parse fills in.
 * --help and --version only set flags, so what to print and when to exit is left to the caller.
 */
#include "ranking/RankingCommandLine.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace RankingCommandLine {
namespace {

// The whole text must be one number within [min, max]: "12x", "", " 5", "+5", "-1" and anything
// too large for unsigned all fail. `value` is written only on success, so a failure leaves the
// caller's field as it was.
bool readUnsigned(const std::string& text, unsigned min, unsigned max, unsigned* value) {
    unsigned number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || number < min ||
        number > max)
        return false;
    *value = number;
    return true;
}

// "127.0.0.1:8787", "[::1]:8787", "0.0.0.0:80"
bool readListen(const std::string& text, HttpServer::Options* http) {
    // The last colon separates the port, so the colons inside an IPv6 address stay in the host:
    // "[::1]:8787" splits into "[::1]" and "8787". Text without a colon, or with an empty host
    // such as ":8787", is refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = text.substr(0, colon);
    // Brackets are removed only when both are there and something lies between them: "[::1]"
    // becomes "::1", while "[]" stays as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    unsigned port = 0;
    // Port 0 is allowed here, which the help text describes as asking for a free port.
    if (!readUnsigned(text.substr(colon + 1), 0, 65535, &port))
        return false;
    // Host and port are stored only after both have been read, so a bad --listen leaves the
    // earlier settings unchanged.
    http->host = host;
    http->port = static_cast<int>(port);
    return true;
}

} // namespace

const char* helpText() {
    return "Usage: sinkwin-ranking [OPTION]...\n"
           "Serves a ranking of Sinkwin results: players hand in results (web page or JSON),\n"
           "the server verifies them as sinkwin-check does and shows the best per level.\n"
           "\n"
           "  --listen ADDR:PORT       where to listen (default 127.0.0.1:8787; [::1]:8787 for\n"
           "                           IPv6; port 0 takes a free port and logs it)\n"
           "  --database URL|FILE      postgresql://... for PostgreSQL, otherwise an SQLite file\n"
           "                           (default $XDG_DATA_HOME/sinkwin-ranking/ranking.sqlite)\n"
           "  --token-file FILE        the keepers' token (or the environment variable\n"
           "                           SINKWIN_RANKING_TOKEN); without one, keeper calls are off\n"
           "  --rate-limit N           results one address may hand in per minute (default 10;\n"
           "                           0: no limit), and game tickets it may take alike\n"
           "  --accept-unverified      also take results without a replay (by their code\n"
           "                           alone), marked as such; by default a result needs the\n"
           "                           replay of its game\n"
           "  --trusted-proxy ADDR     a reverse proxy: its requests count for the address it\n"
           "                           appends to X-Forwarded-For, and its connections are\n"
           "                           limited in all only, not as one client's\n"
           "  --threads N              worker threads (default 8)\n"
           "  --max-connections N      open connections in all (default 1000)\n"
           "  --max-per-address N      open connections from one client: an IPv4 address or\n"
           "                           an IPv6 /64 (default 16); more are closed at once\n"
           "  --timeout SECONDS        close a connection silent this long, or one whose\n"
           "                           request headers take longer (default 15)\n"
           "  --database-timeout SECONDS\n"
           "                           how long PostgreSQL has to connect and to carry out one\n"
           "                           statement or transaction (default 5; /healthz 1 at\n"
           "                           most), also set as statement_timeout,\n"
           "                           idle_in_transaction_session_timeout and\n"
           "                           tcp_user_timeout; TCP keepalives after 30 s, every\n"
           "                           10 s, 3 times; the URI's own settings win\n"
           "  --database-threads N     worker threads that may wait on the database at once\n"
           "                           (default 3 in 4 of --threads); beyond them a request\n"
           "                           that needs the database is answered 503 with\n"
           "                           Retry-After, and the others are served\n"
           "  --help, --version\n"
           "\n"
           "Pages: /  /submit   API: POST /api/results, POST /api/games,\n"
           "GET /api/results/ID/replay, GET /api/board, GET /healthz\n"
           "Keepers (Authorization: Bearer TOKEN): DELETE /api/results/ID, GET /api/export,\n"
           "POST /api/import. One line per request goes to standard error. SIGTERM stops\n"
           "taking connections and lets the requests in flight finish for up to 10 s, then\n"
           "exits 0; the process ends within 11 s of the signal whatever it waits for.\n";
}

std::string versionText() {
    return std::string("sinkwin-ranking ") + SINKWIN_RANKING_VERSION + "\n";
}

// Returns an empty string on success; otherwise the first error, and the options after it are not
// read.
std::string parse(const std::vector<std::string>& args, Settings* settings) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        // Only options that start with "--" are split at '=': "--threads=4" gives "--threads" and
        // "4", "--database=" gives an empty value (refused below), and "-h=x" stays whole and ends
        // up as an unknown argument.
        if (const std::size_t equals = arg.find('=');
            arg.starts_with("--") && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            inlineValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            settings->help = true;
            continue;
        }
        if (arg == "--version") {
            settings->version = true;
            continue;
        }
        // A value is refused here: "--accept-unverified=yes" falls through to the unknown-argument
        // check, which quotes the whole argument.
        if (arg == "--accept-unverified" && !inlineValue) {
            settings->service.submit.acceptUnverified = true;
            continue;
        }
        static const char* const kWithValue[] = {
            "--listen",        "--database",         "--token-file",      "--rate-limit",
            "--threads",       "--max-connections",  "--max-per-address", "--timeout",
            "--trusted-proxy", "--database-timeout", "--database-threads"};
        if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) == std::end(kWithValue))
            return "unknown argument \"" + args[i] + "\"";
        if (!inlineValue) {
            // The next argument is taken as the value whatever it looks like, so "--database
            // --threads" names a database called "--threads".
            if (i + 1 >= args.size())
                return arg + " needs a value";
            value = args[++i];
        }
        unsigned number = 0;
        bool good = true;
        if (arg == "--listen") {
            good = readListen(value, &settings->http);
        } else if (arg == "--database") {
            settings->database = value;
            good = !value.empty();
        } else if (arg == "--token-file") {
            settings->tokenFile = value;
            good = !value.empty();
        } else if (arg == "--rate-limit") {
            // N results a minute become a burst of N and one new allowance every minute divided by
            // N: 10 gives 6 s each. 0 sets the burst to 0 and leaves submitInterval as it was,
            // since dividing by zero would fail.
            good = readUnsigned(value, 0, 1000000, &number);
            settings->service.submitBurst = static_cast<int>(number);
            if (number > 0)
                settings->service.submitInterval =
                    std::chrono::duration_cast<RateLimiter::Clock::duration>(
                        std::chrono::minutes(1)) /
                    number;
        } else if (arg == "--trusted-proxy") {
            settings->service.trustedProxy = value;
            good = !value.empty();
        } else if (arg == "--threads") {
            good = readUnsigned(value, 1, 256, &settings->http.threads);
        } else if (arg == "--max-connections") {
            good = readUnsigned(value, 1, 100000, &settings->http.connectionLimit);
        } else if (arg == "--max-per-address") {
            good = readUnsigned(value, 1, 100000, &settings->http.perAddressLimit);
        } else if (arg == "--timeout") {
            good = readUnsigned(value, 1, 3600, &settings->http.timeoutSeconds);
        } else if (arg == "--database-timeout") {
            // On a bad value `number` stays 0, but the error returned below stops parsing, so the
            // zero setting is never used.
            good = readUnsigned(value, 1, 600, &number);
            settings->databaseTimeout = std::chrono::seconds(number);
        } else if (arg == "--database-threads") {
            good = readUnsigned(value, 1, 256, &settings->databaseThreads);
        }
        if (!good)
            return "bad value \"" + value + "\" for " + arg;
    }
    return {};
}

// A token file wins over the environment. Only its first line is used, without a trailing '\r'
// (CRLF files), and an empty first line is an error even if later lines hold text. The environment
// value is used exactly as given.
std::string readToken(Settings* settings, const char* environmentToken) {
    std::string token;
    if (!settings->tokenFile.empty()) {
        std::ifstream file(settings->tokenFile);
        if (!file)
            return "cannot read the token file " + settings->tokenFile;
        std::getline(file, token);
        if (!token.empty() && token.back() == '\r')
            token.pop_back();
        if (token.empty())
            return "the token file " + settings->tokenFile + " is empty";
    } else if (environmentToken) {
        token = environmentToken;
    }
    // Always assigned: with neither a file nor an environment value the token becomes empty, and
    // the service then refuses every keeper call.
    settings->service.keeperToken = token;
    return {};
}

} // namespace RankingCommandLine
