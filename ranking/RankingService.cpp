/*
 * Answers the ranking server's HTTP requests. handle wraps route, which picks a page, API or
 * keeper handler by path and method; a RankingStore::Error thrown anywhere below becomes a 503
 * with Retry-After. Handlers read and write through m_store, pass hand-ins to m_submit, and build
 * their answers with the html and json helpers, which set fixed security and no-cache headers.
 * Hand-ins and game tickets first pass per-address rate limiters keyed by clientAddress, which
 * trusts X-Forwarded-For only from the configured proxy. Plain board pages, both HTML and JSON,
 * are served through m_cache, keyed by kind, level and page; searched or marked views are read
 * fresh from the store each time.
 */
#include "ranking/RankingService.h"

#include "common/GameRules.h"
#include "ranking/BoardCsv.h"
#include "ranking/HtmlPages.h"
#include "ranking/RankingStore.h"
#include "ranking/ResultVerifier.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <strings.h>
#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

constexpr int kFoundLimit = 20; // entries shown for a searched name
// When to ask again after a 503 for want of the database, in seconds.
constexpr char kRetryAfter[] = "5";
// Largest page number a board query may ask for; a larger one is answered 400.
constexpr int kMaxPage = 1000000;

// Pages forbid everything they do not use: no script, no frames, nothing from elsewhere.
const HttpRequest::Pairs kPageHeaders = {
    {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src data:; "
                                "form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

// Every HTML answer carries kPageHeaders; any headers set earlier are replaced.
HttpResponse html(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = std::move(body);
    response.headers = kPageHeaders;
    return response;
}

// Compact JSON with a closing newline; the body is UTF-8, as QJsonDocument writes it.
HttpResponse json(int status, const QJsonObject& object) {
    HttpResponse response;
    response.status = status;
    response.contentType = "application/json";
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    response.body += '\n';
    response.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}};
    return response;
}

HttpResponse jsonError(int status, const char* reason) {
    return json(status, {{"error", reason}});
}

// Takes the length explicitly, so a string_view that is not null-terminated converts correctly.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Seconds since the epoch as a UTC ISO time: 0 gives "1970-01-01T00:00:00Z".
QString isoTime(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

QJsonObject entryJson(const BoardEntry& entry) {
    return {{"id", qint64(entry.id)},
            {"rank", entry.rank},
            {"name", qs(entry.result.name)},
            {"level", entry.result.level},
            {"score", entry.result.score},
            {"erased", entry.result.erased},
            {"handed_in", isoTime(entry.handedIn)},
            {"standing", standingName(entry.standing)},
            {"replay", entry.hasReplay() ? QJsonValue(qs(HtmlPages::replayUrl(entry.id)))
                                         : QJsonValue(QJsonValue::Null)}};
}

// The answer to a hand-in, as the API gives it.
HttpResponse outcomeJson(const SubmitFlow::Outcome& outcome) {
    // "rank" is null unless the result was stored; id, standing and board link are added only in
    // that case.
    QJsonObject answer{{"verdict", SubmitFlow::verdictName(outcome.verdict)},
                       {"reason", qs(outcome.reason)},
                       {"rank", QJsonValue::Null}};
    if (outcome.stored()) {
        const BoardEntry& entry = outcome.entry;
        answer["rank"] = entry.rank;
        answer["id"] = qint64(entry.id);
        answer["standing"] = standingName(entry.standing);
        // The board link opens the page that holds the entry: a zero-based position below
        // kPageSize gives page 1, and kPageSize gives page 2.
        answer["board"] = qs(HtmlPages::boardUrl(
            entry.result.level, outcome.position / HtmlPages::kPageSize + 1, entry.id));
    }
    // What the replay showed is reported whether or not the result was stored, so a rejected
    // hand-in can be compared with its replay.
    if (outcome.played)
        answer["replay"] = QJsonObject{{"level", outcome.played->level},
                                       {"score", outcome.played->score},
                                       {"erased", outcome.played->erased},
                                       {"code", qs(outcome.played->code)}};
    return json(outcome.status(), answer);
}

// An entry's id from the path, or 0.
std::int64_t entryId(std::string_view text) {
    // "42" gives 42. "0", "-3", "42a", "" and numbers beyond int64 all give 0, which callers treat
    // as no entry.
    std::int64_t id = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), id);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || id <= 0)
        return 0;
    return id;
}

// Bytes from the kernel's random source (the same as /dev/urandom, without a file).
void randomBytes(unsigned char* out, std::size_t size) {
    // getrandom may return fewer bytes than asked, so the loop continues until `size` bytes are
    // filled. A signal interruption is retried; any other failure throws runtime_error, which
    // handle does not catch because it is not a RankingStore::Error.
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no random bytes: getrandom failed");
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

// A whole number in [min, max] from a query argument; `fallback` when it is absent.
std::optional<int> argumentNumber(const HttpRequest& request, std::string_view name, int min,
                                  int max, int fallback) {
    // An absent argument gives `fallback` even when it lies outside [min, max] (the "mark"
    // argument uses 0 with min 1). An argument that is present but empty or malformed gives
    // nullopt.
    if (!request.hasArgument(name))
        return fallback;
    const std::string_view text = request.argument(name);
    int value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size() || value < min ||
        value > max)
        return std::nullopt;
    return value;
}

// The board's level, from the request: the first level when none is given.
std::optional<int> levelArgument(const HttpRequest& request) {
    return argumentNumber(request, "level", GameRules::kMinLevel, GameRules::kMaxLevel,
                          GameRules::kMinLevel);
}

// A JSON value as the text the checker's number rules read: whole numbers as digits, other
// numbers as written, strings as they are. Empty for anything else.
std::string numberText(const QJsonValue& value) {
    // 7 gives "7" and 7.5 gives "7.5". Numbers of 1e15 and above are written with 17 significant
    // digits, so 1e20 gives "1e+20". The bound keeps the cast to long long in range. Booleans,
    // null, objects and an absent member give "".
    if (value.isString())
        return value.toString().toStdString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::fabs(number) < 1e15)
            return std::to_string(static_cast<long long>(number));
        return QString::number(number, 'g', 17).toStdString();
    }
    return {};
}

// Compares without stopping at the first difference, so the time taken tells nothing about
// how much of a guessed token was right.
bool sameToken(std::string_view given, std::string_view token) {
    // Only the length can show through timing; for equal lengths every byte is compared.
    if (given.size() != token.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    return difference == 0;
}

// Seconds, as stored for hand-in times; nowMs below gives the milliseconds that tickets use.
std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// How often a process forgets the expired tickets.
constexpr std::int64_t kPruneEveryMs = 60 * 1000;

// The member whose text holds a \u escape of half a UTF-16 surrogate pair without its
// other half, empty when none does. The JSON parser would store such a half as U+FFFD, so
// that the name kept would not be the name handed in. Outside strings a backslash is no JSON
// at all, and the parser refuses it.
std::string memberWithLoneSurrogate(std::string_view json) {
    const auto unit = [&](std::size_t at) -> int { // the code unit of "\uXXXX" at `at`, or -1
        if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
            return -1;
        int value = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const char c = json[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        return value;
    };
    // The last member name seen, so a bad escape inside a value is reported under the member it
    // belongs to.
    std::string member;    // the name of the member being read
    std::size_t start = 0; // where the current string's text starts
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        // Outside strings only a quote matters; numbers, braces and commas are skipped.
        if (!inString) {
            if (c == '"') {
                inString = true;
                start = i + 1;
            }
            continue;
        }
        if (c == '"') {
            inString = false;
            // A string followed, after whitespace, by ':' is a member name. A bad escape inside a
            // name therefore reports the previous member, or "?" before any.
            std::size_t next = json.find_first_not_of(" \t\r\n", i + 1);
            if (next != std::string_view::npos && json[next] == ':')
                member = std::string(json.substr(start, i - start));
        } else if (c == '\\') {
            const int first = unit(i);
            // A low surrogate with no high one before it.
            if (first >= 0xDC00 && first <= 0xDFFF)
                return member.empty() ? "?" : member; // a second half first
            if (first >= 0xD800 && first <= 0xDBFF) {
                const int second = unit(i + 6);
                if (second < 0xDC00 || second > 0xDFFF)
                    return member.empty() ? "?" : member;
                i += 6;
            }
            ++i; // the escaped character, or the "u" of a \u escape (its digits follow)
        }
    }
    return {};
}

} // namespace

// m_submit and both limiters read from m_options, so m_options must be initialised before them;
// members are initialised in declaration order. The two limiters share burst and interval but
// count separately, so asking for tickets does not use up an address's hand-ins.
RankingService::RankingService(RankingStore& store, Options options)
    : m_store(store), m_options(std::move(options)), m_submit(store, m_options.submit),
      m_limiter(m_options.submitBurst, m_options.submitInterval),
      m_ticketLimiter(m_options.submitBurst, m_options.submitInterval),
      m_cache(m_options.boardCacheTime, [](const char* what) {
          // Logged as a failed request is, though readers are still given the page as it was.
          std::fprintf(stderr, "sinkwin-ranking: renewing a board page: %s\n", what);
      }) {}

// Picks the body size cap for a request. For POST /api/import it also sets `*early` to the keeper
// refusal, or to nullopt when the token is good, so an unauthorised import can be answered without
// reading its large body.
std::size_t RankingService::bodyLimit(const HttpRequest& head, std::optional<HttpResponse>* early) {
    if (head.method != "POST")
        return kBodyLimit;
    if (head.path == "/api/import") {
        *early = refuseKeeper(head);
        return kImportLimit;
    }
    if (head.path == "/api/results")
        return kResultLimit;
    if (head.path == "/submit")
        return kFormLimit;
    return kBodyLimit;
}

// True for the POSTs that hand in results or import a board; every other request gives false.
bool RankingService::slow(const HttpRequest& request) {
    return request.method == "POST" &&
           (request.path == "/submit" || request.path == "/api/results" ||
            request.path == "/api/import");
}

// Only store errors are turned into 503; API paths get JSON and everything else an HTML notice.
// Other exceptions pass through to the caller.
HttpResponse RankingService::handle(const HttpRequest& request) {
    try {
        return route(request);
    } catch (const RankingStore::Error& error) {
        std::fprintf(stderr, "sinkwin-ranking: %s\n", error.what());
        HttpResponse response =
            request.path.starts_with("/api/")
                ? jsonError(503, "the database is not available")
                : html(503,
                       HtmlPages::notice("ただいま休止中", "データベースに接続できません。"
                                                           "しばらくしてからもう一度どうぞ。"));
        response.headers.emplace_back("Retry-After", kRetryAfter);
        return response;
    }
}

HttpResponse RankingService::route(const HttpRequest& request) {
    const std::string& path = request.path;
    const std::string& method = request.method;
    // HEAD is routed like GET.
    const bool get = method == "GET" || method == "HEAD";
    const auto notAllowed = [](const char* allow) {
        HttpResponse response = HttpResponse::text(405, "method not allowed\n");
        response.headers.emplace_back("Allow", allow);
        return response;
    };

    if (path == "/")
        return get ? boardPage(request) : notAllowed("GET, HEAD");
    if (path == "/submit") {
        if (get)
            return submitPage(request);
        return method == "POST" ? submitForm(request) : notAllowed("GET, HEAD, POST");
    }
    if (path == "/api/results")
        return method == "POST" ? submitJson(request) : notAllowed("POST");
    if (path == "/api/games")
        return method == "POST" ? issueTicket(request) : notAllowed("POST");
    constexpr std::string_view kEntries = "/api/results/";
    constexpr std::string_view kReplay = "/replay";
    // The size check requires at least one character between the prefix and the suffix:
    // "/api/results/5/replay" gives the id text "5", while "/api/results/replay" fails here and
    // reaches the keeper branch, where the id "replay" reads as 0. Replay downloads need no token,
    // and any method but GET or HEAD on a replay path gets 405, never a delete.
    if (path.starts_with(kEntries) && path.ends_with(kReplay) &&
        path.size() >= kEntries.size() + kReplay.size())
        return get ? replayFile(path.substr(kEntries.size(),
                                            path.size() - kEntries.size() - kReplay.size()))
                   : notAllowed("GET, HEAD");
    if (path == "/api/board")
        return get ? boardJson(request) : notAllowed("GET, HEAD");
    if (path == "/healthz")
        return get ? health() : notAllowed("GET, HEAD");
    // The token is checked before the method, so an unauthorised request gets 401 or 403 even
    // where the method would not be allowed.
    if (path == "/api/export" || path == "/api/import" || path.starts_with("/api/results/")) {
        if (auto refused = refuseKeeper(request))
            return *refused;
        if (path == "/api/export")
            return get ? exportBoard() : notAllowed("GET, HEAD");
        if (path == "/api/import")
            return method == "POST" ? importBoard(request) : notAllowed("POST");
        // "/api/results/42" passes "42"; removeEntry answers 404 for text that is not an id.
        return method == "DELETE" ? removeEntry(path.substr(kEntries.size()))
                                  : notAllowed("DELETE");
    }
    if (path.starts_with("/api/"))
        return jsonError(404, "no such call");
    return html(404,
                HtmlPages::notice("ページが見つかりません (・_・?)", "そのページはありません。"));
}

// nullopt means the request may go on. Without a configured token every keeper call gets 403.
// Otherwise the header must begin with exactly "Bearer " (case and single space as written) and
// carry the token itself.
std::optional<HttpResponse> RankingService::refuseKeeper(const HttpRequest& request) const {
    if (m_options.keeperToken.empty())
        return jsonError(403, "keeper calls are off: the server was started without a token");
    const std::string_view header = request.header("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (!header.starts_with(kBearer) ||
        !sameToken(header.substr(kBearer.size()), m_options.keeperToken)) {
        HttpResponse response = jsonError(401, "a keeper token is needed");
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
        return response;
    }
    return std::nullopt;
}

// Only a request whose peer is the configured proxy is attributed to a forwarded address; any
// other peer is its own address.
std::string RankingService::clientAddress(const HttpRequest& request) const {
    if (m_options.trustedProxy.empty() || request.peer != m_options.trustedProxy)
        return request.peer;
    // The proxy appends the address it saw, to the last X-Forwarded-For line or as a line of
    // its own (HAProxy's option forwardfor); anything before it the client may have written.
    constexpr std::string_view kForwarded = "X-Forwarded-For";
    std::string_view forwarded;
    // If several X-Forwarded-For lines are present, the last one wins, since the loop keeps
    // overwriting `forwarded`.
    for (const auto& [name, value] : request.headers)
        if (name.size() == kForwarded.size() &&
            strncasecmp(name.data(), kForwarded.data(), kForwarded.size()) == 0)
            forwarded = value;
    if (const std::size_t comma = forwarded.rfind(','); comma != std::string_view::npos)
        forwarded.remove_prefix(comma + 1);
    while (!forwarded.empty() && forwarded.front() == ' ')
        forwarded.remove_prefix(1);
    while (!forwarded.empty() && forwarded.back() == ' ')
        forwarded.remove_suffix(1);
    return forwarded.empty() ? request.peer : std::string(forwarded.substr(0, 64));
}

std::optional<HttpResponse> RankingService::limitRate(RateLimiter& limiter,
                                                      const HttpRequest& request, bool asJson) {
    // A zero wait means the request may go on. Otherwise the wait is rounded up to whole seconds
    // (2.3 s gives 3), and Retry-After is never below 1.
    const RateLimiter::Clock::duration wait = limiter.take(clientAddress(request));
    if (wait == RateLimiter::Clock::duration::zero())
        return std::nullopt;
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    // The message depends on which limiter refused, compared by address with m_ticketLimiter.
    HttpResponse response =
        asJson ? jsonError(429, &limiter == &m_ticketLimiter
                                    ? "too many tickets for this address; try again later"
                                    : "too many results from this address; try again later")
               : html(429, HtmlPages::notice("ちょっと待って (>_<)",
                                             "続けて送りすぎです。" + std::to_string(seconds) +
                                                 " 秒ほどしてからもう一度送ってください。"));
    response.headers.emplace_back("Retry-After", std::to_string(std::max<long long>(1, seconds)));
    return response;
}

// A level or page that is malformed or out of range gets 400; one that is absent uses the first
// level and page 1.
HttpResponse RankingService::boardPage(const HttpRequest& request) {
    const std::optional<int> level = levelArgument(request);
    const std::optional<int> page = argumentNumber(request, "page", 1, kMaxPage, 1);
    if (!level || !page)
        return html(400, HtmlPages::notice("ページが見つかりません (・_・?)",
                                           "レベルかページの番号がおかしいようです。"));
    HtmlPages::BoardView view;
    view.level = *level;
    view.page = *page;
    // The page's entries read into `shown`, rendered. The plain page may be rendered on the
    // cache's thread after this request is answered: it is given a view of its own, and the
    // service outlives its cache.
    const auto render = [this](HtmlPages::BoardView shown) {
        // Two separate store reads, so total and entries may disagree if the board changes in
        // between.
        shown.total = m_store.count(shown.level);
        shown.entries = m_store.board(shown.level, (shown.page - 1) * HtmlPages::kPageSize,
                                      HtmlPages::kPageSize);
        return HtmlPages::board(shown);
    };
    // The default 0 means no highlight. An explicit mark of 0, or a malformed mark, gives nullopt
    // and is ignored like an absent one, not refused.
    const std::optional<int> mark = argumentNumber(request, "mark", 1, INT32_MAX, 0);
    std::string name;
    std::string reason;
    // A name that ResultVerifier::readName refuses does not cause an error; the plain page is
    // shown instead.
    const bool search = !request.argument("name").empty() &&
                        ResultVerifier::readName(request.argument("name"), &name, &reason);
    // Cache keys look like "html/3/2" for level 3, page 2; the lambda holds its own copy of
    // `render` and `view`.
    if (!search && (!mark || *mark == 0)) // the plain page, as every reader sees it
        return html(200, *m_cache.get("html/" + std::to_string(view.level) + "/" +
                                          std::to_string(view.page),
                                      [render, view] { return render(view); }));
    // A player's own view: fresh from the database.
    if (mark)
        view.highlight = *mark;
    if (search) {
        view.searchedName = name;
        view.found = m_store.findByName(view.level, name, kFoundLimit);
        for (const BoardEntry& entry : view.found)
            view.foundPositions.push_back(m_store.positionOf(entry));
    }
    return html(200, render(view));
}

HttpResponse RankingService::submitPage(const HttpRequest& request) {
    // Fills the form from the query, so a link can open it with the values already in place.
    HtmlPages::FormValues values{
        std::string(request.argument("level")), std::string(request.argument("score")),
        std::string(request.argument("erased")), std::string(request.argument("code")),
        std::string(request.argument("name"))};
    return html(200, HtmlPages::submitForm(values));
}

HttpResponse RankingService::submitForm(const HttpRequest& request) {
    // The rate limit is taken before the body is parsed, so even an unreadable form uses up an
    // allowance.
    if (auto limited = limitRate(m_limiter, request, false))
        return *limited;
    SubmitFlow::Request handed;
    HtmlPages::FormValues values;
    const auto take = [&](std::string_view key, std::string value) {
        // Unknown fields are ignored; a field sent twice keeps its last value.
        std::string* target = key == "level"    ? &values.level
                              : key == "score"  ? &values.score
                              : key == "erased" ? &values.erased
                              : key == "code"   ? &values.code
                              : key == "name"   ? &values.name
                              : key == "key"    ? &handed.key
                              : key == "replay" ? &handed.replay
                                                : nullptr;
        if (target)
            *target = std::move(value);
    };
    // The page's form sends its file as multipart/form-data; a form without a file field (an
    // older page, a script) may send the fields alone, url-encoded.
    if (const std::optional<std::string> boundary =
            multipartBoundary(request.header("Content-Type"))) {
        std::optional<std::vector<FormPart>> parts = parseMultipart(*boundary, request.body);
        if (!parts)
            return html(400, HtmlPages::notice("送れませんでした (・_・;)",
                                               "フォームのデータを読めませんでした。"
                                               "もう一度送ってください。"));
        for (FormPart& part : *parts)
            take(part.name, std::move(part.content));
    } else {
        for (auto& [key, value] : parseFormText(request.body))
            take(key, std::move(value));
    }
    // The text fields are copied rather than moved, because `values` is also needed to show the
    // form again in the answer.
    handed.level = values.level;
    handed.score = values.score;
    handed.erased = values.erased;
    handed.code = values.code;
    handed.name = values.name;
    const SubmitFlow::Outcome outcome = m_submit.submit(handed);
    return html(outcome.status(), HtmlPages::answer(outcome, values));
}

HttpResponse RankingService::submitJson(const HttpRequest& request) {
    if (auto limited = limitRate(m_limiter, request, true))
        return *limited;
    QJsonParseError error{};
    // fromRawData does not copy the body; request.body outlives the parse, which happens within
    // this call.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(request.body.data(), qsizetype(request.body.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return jsonError(400, "the body must be a JSON object");
    const QJsonObject object = document.object();
    SubmitFlow::Request handed;
    handed.level = numberText(object.value("level"));
    handed.score = numberText(object.value("score"));
    handed.erased = numberText(object.value("erased"));
    // A code or name that is not a string becomes "", and the submit flow then judges it as empty.
    handed.code = object.value("code").toString().toStdString();
    handed.name = object.value("name").toString().toStdString();
    // The key and the replay may be left out, or null.
    const auto given = [](const QJsonValue& value) {
        return !value.isUndefined() && !value.isNull();
    };
    const QJsonValue key = object.value("key");
    const QJsonValue replay = object.value("replay");
    // An absent or null replay counts as readable (there is nothing to read). A number, object or
    // array stays unreadable, and a string must be strict base64, so any bad character refuses it.
    bool replayReadable = !given(replay);
    if (replay.isString()) {
        const QByteArray::FromBase64Result file = QByteArray::fromBase64Encoding(
            replay.toString().toLatin1(),
            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        replayReadable = bool(file);
        handed.replay = file.decoded.toStdString();
    }
    // A key that is not text reads as "" here and is marked as bad below.
    handed.key = key.toString().toStdString();
    // Only one problem is reported, in this order: a lone surrogate, then a non-text key, then an
    // unreadable replay. A member name longer than 16 characters is reported as "text".
    if (const std::string member = memberWithLoneSurrogate(request.body); !member.empty()) {
        handed.badField = member.size() <= 16 ? member : "text";
        handed.badReason =
            handed.badField + " holds half a UTF-16 surrogate pair (\\uD800 to \\uDFFF alone)";
    } else if (given(key) && !key.isString()) {
        handed.badField = "key";
        handed.badReason = "key must be text";
    } else if (!replayReadable) {
        handed.badField = "replay";
        handed.badReason = "replay must be the file's bytes in base64";
    }
    // Submitted even when badField is set; SubmitFlow decides the verdict from it.
    return outcomeJson(m_submit.submit(handed));
}

HttpResponse RankingService::issueTicket(const HttpRequest& request) {
    if (auto limited = limitRate(m_ticketLimiter, request, true))
        return *limited;
    // 192 bits of token, so that nobody guesses one that is waiting for its game; the seed is
    // drawn alike, so that nobody knows it before the ticket is issued.
    unsigned char random[24 + 4];
    randomBytes(random, sizeof random);
    const std::string token =
        QByteArray(reinterpret_cast<const char*>(random), 24)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .toStdString();
    std::uint32_t seed = 0;
    // The seed takes the last 4 bytes in host byte order.
    std::memcpy(&seed, random + 24, sizeof seed);
    const std::int64_t issued = nowMs();
    const std::int64_t lifetime = m_options.submit.ticketLifetime.count();
    // At most one prune per minute per process: of threads that see the minute has passed, only
    // the one whose compare_exchange succeeds prunes, deleting tickets issued before `issued -
    // lifetime`, that is, expired ones. It runs before the new ticket is stored.
    if (std::int64_t last = m_prunedMs.load();
        issued - last >= kPruneEveryMs && m_prunedMs.compare_exchange_strong(last, issued))
        m_store.pruneTickets(issued - lifetime);
    m_store.issueTicket(token, seed, issued);
    const auto time = [](std::int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    };
    // The seed is sent as qint64, so values above INT32_MAX stay positive in the JSON.
    return json(201, {{"ticket", qs(token)},
                      {"seed", qint64(seed)},
                      {"issued", time(issued)},
                      {"expires", time(issued + lifetime)}});
}

HttpResponse RankingService::replayFile(const std::string& idText) {
    const std::int64_t id = entryId(idText);
    std::optional<std::string> file;
    // Text that is not an id gets 404 without a store call.
    if (id > 0)
        file = m_store.replay(id);
    if (!file)
        return jsonError(404, "no replay: there is no such entry, or it has none");
    HttpResponse response;
    response.contentType = "application/gzip";
    response.body = std::move(*file);
    response.headers = {
        {"Content-Disposition", "attachment; filename=\"" + std::to_string(id) + ".swr\""},
        {"X-Content-Type-Options", "nosniff"},
        {"Cache-Control", "no-store"}};
    return response;
}

HttpResponse RankingService::boardJson(const HttpRequest& request) {
    const std::optional<int> level = levelArgument(request);
    const std::optional<int> page = argumentNumber(request, "page", 1, kMaxPage, 1);
    if (!level || !page) {
        // Built once, on the first bad request, and reused; c_str stays valid because the string
        // is static.
        static const std::string problem = "level must be " + std::to_string(GameRules::kMinLevel) +
                                           " to " + std::to_string(GameRules::kMaxLevel) +
                                           " and page a number from 1";
        return jsonError(400, problem.c_str());
    }
    // Rendered by this request or, for a page the cache keeps, on its thread after it.
    const auto render = [this, level = *level, page = *page] {
        const int total = m_store.count(level);
        QJsonArray entries;
        for (const BoardEntry& entry :
             m_store.board(level, (page - 1) * HtmlPages::kPageSize, HtmlPages::kPageSize))
            entries.append(entryJson(entry));
        return json(200, {{"level", level},
                          {"page", page},
                          {"pages",
                           std::max(1, (total + HtmlPages::kPageSize - 1) / HtmlPages::kPageSize)},
                          {"total", total},
                          {"entries", entries}})
            .body;
    };
    // Built for its status, content type and headers; the body is then replaced by the cached
    // text.
    HttpResponse response = json(200, {});
    response.body =
        *m_cache.get("json/" + std::to_string(*level) + "/" + std::to_string(*page), render);
    return response;
}

HttpResponse RankingService::health() {
    bool healthy = false;
    std::string problem = "the database does not answer\n";
    try {
        // healthy() returning false gives the default message; a thrown store error, such as the
        // gate being busy, gives its own text instead.
        healthy = m_store.healthy();
    } catch (const RankingStore::Error& error) { // StoreGate: busy
        problem = std::string(error.what()) + "\n";
    }
    if (healthy)
        return HttpResponse::text(200, "ok\n");
    HttpResponse response = HttpResponse::text(503, problem);
    response.headers.emplace_back("Retry-After", kRetryAfter);
    return response;
}

HttpResponse RankingService::removeEntry(const std::string& idText) {
    const std::int64_t id = entryId(idText);
    // An id of 0 never reaches the store; a nonzero id that remove does not find also gets 404.
    if (id == 0 || !m_store.remove(id))
        return jsonError(404, "no such entry");
    return json(200, {{"removed", qint64(id)}});
}

HttpResponse RankingService::exportBoard() {
    HttpResponse response;
    response.contentType = "text/csv; charset=utf-8";
    // The whole board is built in memory as one CSV body.
    response.body = BoardCsv::exportCsv(m_store);
    response.headers = {{"Content-Disposition", "attachment; filename=\"ranking.csv\""}};
    return response;
}

HttpResponse RankingService::importBoard(const HttpRequest& request) {
    // now() supplies the current time, in seconds, to importCsv. Lines it refuses are listed with
    // their line number and verdict, next to the stored and duplicate counts.
    const BoardCsv::Summary summary = BoardCsv::importCsv(request.body, m_store, now());
    QJsonArray refused;
    for (const BoardCsv::Refused& line : summary.refused)
        refused.append(QJsonObject{{"line", qint64(line.line)}, {"verdict", qs(line.verdict)}});
    return json(
        200,
        {{"stored", summary.stored}, {"duplicates", summary.duplicates}, {"refused", refused}});
}
