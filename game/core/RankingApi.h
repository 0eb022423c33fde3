#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

// What the game and a sinkwin-ranking server say to each other (its JSON API), without the
// network: the addresses, the request bodies, and the answers read.
//   POST <ranking>/api/games    -> 201 {"ticket", "seed", "issued"}: a game ticket
//   POST <ranking>/api/results  {"name", "level", "score", "erased", "code", "replay", "key"}
//                               -> 201 stored, 200 stored before, 422 refused, 429 later

// A ranking's game ticket: a game started from its seed, naming it in the replay, is one the
// ranking can take as played live. Used for one game only.
struct GameTicket {
    QString id;       // 1 to 64 letters, digits, '-' and '_'
    quint32 seed = 0; // the generator's state at Start
    QString issued;   // when the ranking issued it, as it says
    QString ranking;  // the ranking's address it came from

    bool isValid() const { return !id.isEmpty(); }
};

// A finished game to hand in: its result and its replay file.
struct HandIn {
    int level = 0;
    int score = 0;
    int erased = 0;
    QString code;
    QString replayName; // the replay's name in the replays folder, if it was kept
    QByteArray replay;  // the replay file's bytes

    bool isValid() const { return level > 0 && !code.isEmpty(); }
};

// How an attempt to hand in went.
struct SendOutcome {
    enum class Kind {
        Stored,       // 201: on the board now
        Duplicate,    // 200: handed in before, stored then
        Refused,      // 422: the ranking will not take it; `verdict` says why
        RateLimited,  // 429: too many from here; `retryAfter` seconds, when given
        ServerError,  // 5xx: the ranking has trouble; later
        Unexpected,   // any other answer (the address is no ranking, the request too big ...)
        NoConnection, // no answer at all: no network, nothing listening, no such host
        TimedOut,     // connected, but the answer did not come in time
        Cancelled,    // the player gave up waiting
    };

    Kind kind = Kind::NoConnection;
    int status = 0;      // the HTTP status, 0 without an answer
    QString verdict;     // the ranking's verdict ("ok", "duplicate", "mismatch", "invalid: ...")
    QString standing;    // live, verified, unverified: how the board shows the entry
    qint64 id = 0;       // the entry's id, 0 when none was given
    int rank = 0;        // its rank on the board of its level, 0 when none was given
    QUrl board;          // the board that shows it, when given
    int retryAfter = -1; // seconds, for RateLimited; -1 when not said
    QString detail;      // what went wrong below HTTP (for NoConnection, TimedOut, Unexpected)

    // The ranking answered about the result itself (stored or refused): worth keeping a record
    // of. Anything else leaves the result to be handed in later.
    bool isVerdict() const {
        return kind == Kind::Stored || kind == Kind::Duplicate || kind == Kind::Refused;
    }
};

namespace RankingApi {

// The address of `path` (no leading slash) at the ranking `ranking` (as configured: a browser's
// kind of address; a missing scheme means http).
QUrl endpoint(const QString& ranking, const QString& path);
// A JSON request to `url` that gives up when no byte moves for `timeout` ms.
QNetworkRequest request(const QUrl& url, int timeout);
// The board of `level` at the ranking.
QUrl boardUrl(const QString& ranking, int level);

// The body of POST /api/results: the result, the replay in base64, the player's name and the
// idempotency key (the same game under the same name gives the same key, so a repeat after an
// answer lost on its way is known as one).
QByteArray submission(const HandIn& game, const QString& name);
// 64 hexadecimal digits: SHA-256 of the name, a line feed and the replay's bytes.
QString idempotencyKey(const QByteArray& replay, const QString& name);

// The ticket in a POST /api/games answer's body, or nothing when it holds none that is sound.
std::optional<GameTicket> readTicket(const QByteArray& body, const QString& ranking);

// The outcome that an answer to POST /api/results means: its status, body and Retry-After
// header. A relative board address is taken relative to the ranking.
SendOutcome readAnswer(int status, const QByteArray& body, const QByteArray& retryAfter,
                       const QString& ranking);

} // namespace RankingApi
