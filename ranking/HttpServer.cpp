#include "ranking/HttpServer.h"

#include "ranking/AddressKey.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>

namespace {

// A body that outgrows its limit is read on and thrown away up to this much more, so that the
// client still gets its 413; beyond it the connection is simply closed.
constexpr std::size_t kDiscardLimit = 1 << 20;

using Clock = std::chrono::steady_clock;

void writeErr(const std::string& line) {
    // One write a line, so lines of several threads never mix.
    const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    (void)written;
}

void logLibraryMessage(void*, const char* format, va_list args) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    std::string line = "sinkwin-ranking: http: ";
    line += message;
    if (line.back() != '\n')
        line += '\n';
    writeErr(line);
}

// Leaves the query's names and values as they came, %-escapes included: HttpRequest decodes
// them as form text (where '+' is a space), which the library's own decoding does not.
size_t keepEscapes(void*, MHD_Connection*, char* text) {
    return std::strlen(text);
}

std::string decodedFormPart(const char* text, std::size_t size) {
    HttpRequest::Pairs pairs = parseFormText(std::string(text, size) + "=");
    return pairs.empty() ? std::string() : pairs.front().first;
}

MHD_Result addArgument(void* context, MHD_ValueKind, const char* key, size_t keySize,
                       const char* value, size_t valueSize) {
    auto* pairs = static_cast<HttpRequest::Pairs*>(context);
    pairs->emplace_back(decodedFormPart(key, keySize),
                        value ? decodedFormPart(value, valueSize) : std::string());
    return MHD_YES;
}

MHD_Result addHeader(void* context, MHD_ValueKind, const char* key, size_t keySize,
                     const char* value, size_t valueSize) {
    auto* pairs = static_cast<HttpRequest::Pairs*>(context);
    pairs->emplace_back(std::string(key, keySize),
                        value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A header name is a token (RFC 9110 5.1, 5.6.2).
bool isToken(std::string_view name) {
    static constexpr std::string_view kSigns = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               kSigns.find(c) != std::string_view::npos;
    });
}

// Refuses a request whose framing could be read two ways (RFC 9112 6.1, 6.3): a request
// that one reader sees end where another sees it go on hides a second request in its body.
// A header name that is no token (as "Content-Length " with a space before the colon), a
// second Content-Length, Content-Length beside Transfer-Encoding: 400. A transfer coding
// other than plain "chunked": 501. HTTP/1.1 without exactly one Host: 400 (RFC 9112 3.2).
std::optional<HttpResponse> framingError(const HttpRequest& request, const char* version) {
    int lengths = 0, codings = 0, hosts = 0;
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name))
            return HttpResponse::text(400, "malformed header name\n");
        lengths += sameName(name, MHD_HTTP_HEADER_CONTENT_LENGTH);
        codings += sameName(name, MHD_HTTP_HEADER_TRANSFER_ENCODING);
        hosts += sameName(name, MHD_HTTP_HEADER_HOST);
    }
    if (lengths > 1)
        return HttpResponse::text(400, "more than one Content-Length\n");
    if (lengths > 0 && codings > 0)
        return HttpResponse::text(400, "Content-Length with Transfer-Encoding\n");
    if (codings > 1 ||
        (codings == 1 && !sameName(request.header(MHD_HTTP_HEADER_TRANSFER_ENCODING), "chunked")))
        return HttpResponse::text(501, "only the chunked transfer coding is supported\n");
    if (version && std::strcmp(version, MHD_HTTP_VERSION_1_1) == 0 && hosts != 1)
        return HttpResponse::text(400, "an HTTP/1.1 request needs one Host header\n");
    return std::nullopt;
}

// Bytes of a request as they may go to a terminal: controls, backslash and bytes beyond
// ASCII as \xNN, at most `limit` bytes of the original.
std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string peerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char text[INET6_ADDRSTRLEN] = "?";
    if (info && info->client_addr) {
        const sockaddr* address = info->client_addr;
        if (address->sa_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                      sizeof text);
        else if (address->sa_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                      sizeof text);
    }
    return text;
}

MHD_Result accessHandler(void* server, MHD_Connection* connection, const char* url,
                         const char* method, const char* version, const char* uploadData,
                         size_t* uploadSize, void** context) {
    return static_cast<HttpServer*>(server)->onRequest(connection, url, method, version, uploadData,
                                                       uploadSize, context)
               ? MHD_YES
               : MHD_NO;
}

void completedHandler(void* server, MHD_Connection* connection, void** context,
                      MHD_RequestTerminationCode how) {
    static_cast<HttpServer*>(server)->onCompleted(connection, context, static_cast<int>(how));
}

// Refuses a connection at once when its client holds as many as it may.
MHD_Result acceptPolicy(void* server, const sockaddr* address, socklen_t) {
    return static_cast<HttpServer*>(server)->admits(address) ? MHD_YES : MHD_NO;
}

void connectionHandler(void* server, MHD_Connection* connection, void** socketContext,
                       MHD_ConnectionNotificationCode code) {
    static_cast<HttpServer*>(server)->onConnection(connection, socketContext,
                                                   code == MHD_CONNECTION_NOTIFY_STARTED);
}

} // namespace

struct HttpServer::Exchange {
    HttpRequest request;
    std::size_t bodyLimit = 0;
    std::size_t discarded = 0;
    bool tooLarge = false;
    bool answered = false;
    int status = 0;
    std::size_t sentBytes = 0;
    // Slow: queued for the slow lane, its connection suspended; the lane's answer, sent when
    // the connection is resumed.
    bool queued = false;
    std::optional<HttpResponse> slowAnswer;
    Clock::time_point started = Clock::now();
};

// A connection's header deadline: set when it opens and when an answer is done (for the next
// request), lifted while a request's headers are in. Guarded by m_watchMutex.
struct HttpServer::Watch {
    int socket = -1;
    std::string client; // AddressKey
    std::optional<Clock::time_point> deadline;
};

HttpServer::HttpServer(Options options, Handler& handler)
    : m_options(std::move(options)), m_handler(handler),
      m_proxy(m_options.trustedProxy.empty() ? std::string()
                                             : AddressKey::of(m_options.trustedProxy)) {}

HttpServer::~HttpServer() {
    stopSlowLane();
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
    stopWatching();
}

bool HttpServer::queueSlow(void* connection, Exchange& exchange) {
    std::lock_guard lock(m_slowMutex);
    if (m_slowStopping || m_slowJobs.size() >= m_options.slowQueue)
        return false;
    // Suspended before the job is visible to the lane, so that it is never resumed first.
    MHD_suspend_connection(static_cast<MHD_Connection*>(connection));
    exchange.queued = true;
    m_slowJobs.push_back({connection, &exchange});
    m_slowWake.notify_one();
    return true;
}

void HttpServer::answerSlow() {
    for (;;) {
        SlowJob job{};
        {
            std::unique_lock lock(m_slowMutex);
            m_slowWake.wait(lock, [&] { return m_slowStopping || !m_slowJobs.empty(); });
            if (m_slowJobs.empty())
                return;
            job = m_slowJobs.front();
            m_slowJobs.pop_front();
        }
        try {
            job.exchange->slowAnswer = m_handler.handle(job.exchange->request);
        } catch (const std::exception& e) {
            writeErr(std::string("sinkwin-ranking: ") + e.what() + "\n");
            job.exchange->slowAnswer = HttpResponse::text(500, "internal error\n");
        }
        MHD_resume_connection(static_cast<MHD_Connection*>(job.connection));
    }
}

void HttpServer::stopSlowLane() {
    std::deque<SlowJob> left;
    {
        std::lock_guard lock(m_slowMutex);
        m_slowStopping = true;
        left.swap(m_slowJobs);
    }
    m_slowWake.notify_all();
    // Requests no thread took up any more are answered at once; those being answered are
    // waited for. Every connection is resumed before the library is stopped.
    for (const SlowJob& job : left) {
        HttpResponse busy = HttpResponse::text(503, "the server is shutting down\n");
        busy.headers.emplace_back("Retry-After", "1");
        job.exchange->slowAnswer = std::move(busy);
        MHD_resume_connection(static_cast<MHD_Connection*>(job.connection));
    }
    for (std::thread& thread : m_slowThreads)
        thread.join();
    m_slowThreads.clear();
}

void HttpServer::onConnection(void* connectionPointer, void** socketContext, bool started) {
    auto* connection = static_cast<MHD_Connection*>(connectionPointer);
    std::lock_guard lock(m_watchMutex);
    if (started) {
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        const MHD_ConnectionInfo* peer =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        auto* watch = new Watch;
        watch->socket = info ? info->connect_fd : -1;
        watch->client = AddressKey::of(peer ? peer->client_addr : nullptr);
        watch->deadline = Clock::now() + std::chrono::seconds(m_options.timeoutSeconds);
        m_watches.insert(watch);
        *socketContext = watch;
        // Accepted by `admits`, but another thread may have taken the client's last slot
        // meanwhile: the connection is closed before it is read.
        if (++m_perAddress[watch->client] > m_options.perAddressLimit && watch->client != m_proxy &&
            watch->socket >= 0)
            ::shutdown(watch->socket, SHUT_RDWR);
    } else if (auto* watch = static_cast<Watch*>(*socketContext)) {
        // The library closes the socket after this call: it is not shut down once reused.
        if (const auto count = m_perAddress.find(watch->client);
            count != m_perAddress.end() && --count->second == 0)
            m_perAddress.erase(count);
        m_watches.erase(watch);
        delete watch;
        *socketContext = nullptr;
    }
}

bool HttpServer::admits(const void* address) {
    const std::string client = AddressKey::of(static_cast<const sockaddr*>(address));
    std::lock_guard lock(m_watchMutex);
    const auto count = m_perAddress.find(client);
    return count == m_perAddress.end() || count->second < m_options.perAddressLimit ||
           client == m_proxy;
}

void HttpServer::watchHeaders() {
    std::unique_lock lock(m_watchMutex);
    while (!m_stopWatching) {
        const Clock::time_point now = Clock::now();
        for (Watch* watch : m_watches) {
            if (watch->deadline && *watch->deadline <= now && watch->socket >= 0) {
                // The library reads the end of the stream and closes the connection itself.
                ::shutdown(watch->socket, SHUT_RDWR);
                watch->deadline.reset();
            }
        }
        m_watchWake.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void HttpServer::stopWatching() {
    {
        std::lock_guard lock(m_watchMutex);
        m_stopWatching = true;
    }
    m_watchWake.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

bool HttpServer::start(std::string* error) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC |
                     MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME;
    if (inet_pton(AF_INET, m_options.host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(m_options.port));
        address = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, m_options.host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(m_options.port));
        address = reinterpret_cast<const sockaddr*>(&v6);
        flags |= MHD_USE_IPv6;
    } else {
        *error = "\"" + m_options.host + "\" is not an IPv4 or IPv6 address";
        return false;
    }

    MHD_OptionItem options[] = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&logLibraryMessage), nullptr},
        {MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(address)},
        {MHD_OPTION_THREAD_POOL_SIZE, m_options.threads, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, m_options.connectionLimit, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, m_options.timeoutSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(m_options.headerMemory),
         nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&completedHandler), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&connectionHandler), this},
        {MHD_OPTION_UNESCAPE_CALLBACK, reinterpret_cast<intptr_t>(&keepEscapes), nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    m_daemon = MHD_start_daemon(flags, 0, &acceptPolicy, this, &accessHandler, this,
                                MHD_OPTION_ARRAY, options, MHD_OPTION_END);
    if (!m_daemon) {
        *error =
            "cannot listen on address " + m_options.host + ":" + std::to_string(m_options.port);
        return false;
    }
    m_watcher = std::thread([this] { watchHeaders(); });
    for (unsigned i = 0; i < std::max(1u, m_options.slowThreads); ++i)
        m_slowThreads.emplace_back([this] { answerSlow(); });
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : m_options.port;
    return true;
}

bool HttpServer::drainAndStop(std::chrono::milliseconds limit) {
    if (!m_daemon)
        return true;
    m_draining = true;
    const MHD_socket listening = MHD_quiesce_daemon(m_daemon);
    if (listening != MHD_INVALID_SOCKET)
        ::close(listening);
    const Clock::time_point deadline = Clock::now() + limit;
    while (m_inFlight > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool drained = m_inFlight == 0;
    stopSlowLane();
    // The answers of the slow requests resumed last are given a moment to go out.
    const Clock::time_point sent = Clock::now() + std::chrono::milliseconds(200);
    while (m_inFlight > 0 && Clock::now() < sent)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    stopWatching();
    return drained;
}

void HttpServer::setDeadline(void* connection, std::optional<Clock::time_point> deadline) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(
        static_cast<MHD_Connection*>(connection), MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (!info || !info->socket_context)
        return;
    std::lock_guard lock(m_watchMutex);
    static_cast<Watch*>(info->socket_context)->deadline = deadline;
}

int HttpServer::send(void* connection, Exchange& exchange, const HttpResponse& response,
                     bool beforeBody) {
    MHD_Response* reply = MHD_create_response_from_buffer(
        response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!reply)
        return false;
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
    for (const auto& [name, value] : response.headers)
        MHD_add_response_header(reply, name.c_str(), value.c_str());
    // A request that is refused before its body was read leaves the rest of the body on the
    // connection: it cannot carry another request.
    if (m_draining || beforeBody)
        MHD_add_response_header(reply, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(static_cast<MHD_Connection*>(connection),
                                                 static_cast<unsigned>(response.status), reply);
    MHD_destroy_response(reply);
    exchange.status = response.status;
    exchange.sentBytes = response.body.size();
    exchange.answered = true;
    return queued == MHD_YES;
}

int HttpServer::onRequest(void* connectionPointer, const char* url, const char* method,
                          const char* version, const char* uploadData, std::size_t* uploadSize,
                          void** context) {
    auto* connection = static_cast<MHD_Connection*>(connectionPointer);
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange) {
        exchange = new Exchange;
        *context = exchange;
        ++m_inFlight;
        setDeadline(connection, std::nullopt);
        HttpRequest& request = exchange->request;
        request.method = method;
        request.path = url;
        request.peer = peerOf(connection);
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &addArgument,
                                    &request.query);
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &addHeader, &request.headers);

        std::optional<HttpResponse> early = framingError(request, version);
        if (!early && m_draining) {
            // Stopping: what is in flight finishes, nothing new starts (a request on an open
            // connection, or one a thread busy with another request reads only now).
            early = HttpResponse::text(503, "the server is stopping\n");
            early->headers.emplace_back("Retry-After", "1");
        }
        if (!early)
            exchange->bodyLimit = m_handler.bodyLimit(request, &early);
        if (!early) {
            const std::string_view text = request.header(MHD_HTTP_HEADER_CONTENT_LENGTH);
            std::size_t length = 0;
            const auto read = std::from_chars(text.data(), text.data() + text.size(), length);
            if (!text.empty() && (read.ec != std::errc() || length > exchange->bodyLimit)) {
                exchange->tooLarge = true;
                early = HttpResponse::text(413, "request body too large\n");
            }
        }
        if (early)
            return send(connection, *exchange, *early, true);
        return true;
    }
    if (exchange->answered) { // refused early: whatever still comes is dropped
        *uploadSize = 0;
        return true;
    }
    if (exchange->queued) { // resumed: the slow lane's answer is in
        if (!exchange->slowAnswer)
            return true;
        const HttpResponse response = std::move(*exchange->slowAnswer);
        exchange->slowAnswer.reset();
        return send(connection, *exchange, response, false);
    }
    if (*uploadSize > 0) {
        std::string& body = exchange->request.body;
        if (!exchange->tooLarge && body.size() + *uploadSize <= exchange->bodyLimit) {
            body.append(uploadData, *uploadSize);
        } else {
            exchange->tooLarge = true;
            body.clear();
            exchange->discarded += *uploadSize;
            if (exchange->discarded > kDiscardLimit)
                return false;
        }
        *uploadSize = 0;
        return true;
    }
    if (exchange->tooLarge)
        return send(connection, *exchange, HttpResponse::text(413, "request body too large\n"),
                    true);
    if (m_handler.slow(exchange->request)) {
        if (queueSlow(connection, *exchange))
            return true;
        HttpResponse busy = HttpResponse::text(503, "too many requests waiting; try again\n");
        busy.headers.emplace_back("Retry-After", "1");
        return send(connection, *exchange, busy, false);
    }
    HttpResponse response;
    try {
        response = m_handler.handle(exchange->request);
    } catch (const std::exception& e) {
        writeErr(std::string("sinkwin-ranking: ") + e.what() + "\n");
        response = HttpResponse::text(500, "internal error\n");
    }
    return send(connection, *exchange, response, false);
}

void HttpServer::onCompleted(void* connection, void** context, int how) {
    auto* exchange = static_cast<Exchange*>(*context);
    if (!exchange)
        return;
    // The next request on the connection has its headers' time from now.
    setDeadline(connection, Clock::now() + std::chrono::seconds(m_options.timeoutSeconds));
    *context = nullptr;
    if (m_options.log) {
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - exchange->started).count();
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        char tail[96];
        if (how == MHD_REQUEST_TERMINATED_COMPLETED_OK)
            std::snprintf(tail, sizeof tail, " %d %zu %.1fms\n", exchange->status,
                          exchange->sentBytes, ms);
        else
            std::snprintf(tail, sizeof tail, " %d (connection ended, %d) %.1fms\n",
                          exchange->status, how, ms);
        const HttpRequest& request = exchange->request;
        writeErr(std::string(stamp) + " " + request.peer + " " + printable(request.method, 16) +
                 " " + printable(request.path, 200) + tail);
    }
    delete exchange;
    --m_inFlight;
}
