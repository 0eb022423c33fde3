/*
 * Builds what the game sends to a ranking and reads what comes back into plain values, with no
 * network of its own. endpoint puts every address under the configured ranking, and request,
 * boardUrl and submission build on it. readTicket and readAnswer turn answer bodies into
 * GameTicket and SendOutcome. Along the way, text from the ranking passes through plainText and
 * numbers through wholeNumber, so a malformed field becomes empty or a sentinel rather than an
 * error.
 */
#include "game/core/RankingApi.h"

#include "model/Replay.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace {

// A JSON number that is a whole number from 0 to `max`, or -1.
qint64 wholeNumber(const QJsonValue& value, qint64 max) {
    // Strings, booleans, null and missing keys are not doubles, so each of them gives -1.
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // The range test is negated, so any comparison that fails rejects the value, NaN included; 2.5
    // fails the floor test, and 7.0 gives 7.
    if (!(number >= 0 && number <= static_cast<double>(max)) || std::floor(number) != number)
        return -1;
    return static_cast<qint64>(number);
}

// Text from the ranking, fit to show on one line of a window or a terminal: control characters
// become spaces, and it is cut at 300 characters.
QString plainText(const QString& text) {
    // The text is cut first and cleaned afterwards, so a 500-character verdict keeps its first 300
    // characters and may lose more to trimming. Format characters such as direction overrides are
    // replaced as well.
    QString out = text.left(300);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u' ';
    return out.trimmed();
}

} // namespace

namespace RankingApi {

QUrl endpoint(const QString& ranking, const QString& path) {
    // fromUserInput supplies a scheme when the configured text has none. The ranking's own path
    // becomes the base, so a ranking at path /r with path api/results gives /r/api/results. Any
    // query or fragment in the configured address is dropped.
    QUrl url = QUrl::fromUserInput(ranking.trimmed());
    QString base = url.path();
    if (!base.endsWith(u'/'))
        base += u'/';
    url.setPath(base + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QNetworkRequest request(const QUrl& url, int timeout) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A User-Agent of the form name/version is sent only when the application has a version.
    if (const QString version = QCoreApplication::applicationVersion(); !version.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QCoreApplication::applicationName() + u'/' + version);
    request.setTransferTimeout(timeout);
    return request;
}

QUrl boardUrl(const QString& ranking, int level) {
    // The board is the ranking's root path itself, with the level as its only query: level 3 gives
    // ?level=3.
    QUrl url = endpoint(ranking, QString());
    url.setQuery(QStringLiteral("level=%1").arg(level));
    return url;
}

QString idempotencyKey(const QByteArray& replay, const QString& name) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The line feed marks where the name ends and the replay bytes begin. The same name and replay
    // always give the same key, and that is what lets a repeated submission be recognised.
    hash.addData(name.toUtf8() + '\n');
    hash.addData(replay);
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray submission(const HandIn& game, const QString& name) {
    // Level, score and erased go out as JSON numbers. The replay goes as base64 text, because JSON
    // holds no raw bytes.
    const QJsonObject body{
        {QStringLiteral("name"), name},
        {QStringLiteral("level"), game.level},
        {QStringLiteral("score"), game.score},
        {QStringLiteral("erased"), game.erased},
        {QStringLiteral("code"), game.code},
        {QStringLiteral("replay"), QString::fromLatin1(game.replay.toBase64())},
        {QStringLiteral("key"), idempotencyKey(game.replay, name)},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::optional<GameTicket> readTicket(const QByteArray& body, const QString& ranking) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    GameTicket ticket;
    ticket.id = object.value(QStringLiteral("ticket")).toString();
    const qint64 seed =
        wholeNumber(object.value(QStringLiteral("seed")), std::numeric_limits<quint32>::max());
    // Two checks must pass: the ticket has to satisfy ReplayFormat::isTicket, and the seed has to
    // be a whole number from 0 to 4294967295. If either fails, no ticket is returned at all.
    if (!ReplayFormat::isTicket(ticket.id) || seed < 0)
        return std::nullopt;
    ticket.seed = static_cast<quint32>(seed);
    // The issue time is kept as the ranking wrote it, unparsed; it is empty when the field is
    // missing.
    ticket.issued = object.value(QStringLiteral("issued")).toString();
    ticket.ranking = ranking;
    return ticket;
}

SendOutcome readAnswer(int status, const QByteArray& body, const QByteArray& retryAfter,
                       const QString& ranking) {
    SendOutcome outcome;
    outcome.status = status;
    // A body that is not a JSON object gives an empty object. Every field below then reads as
    // empty or zero, and the status alone decides the kind.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // A verdict that already holds a colon is taken to carry its own reason. Otherwise, verdict
    // "invalid" and reason "tick 3" become "invalid: tick 3".
    outcome.verdict = plainText(object.value(QStringLiteral("verdict")).toString());
    // A ranking that gives the reason apart from the verdict ("invalid", "tick 3: ...").
    if (const QString reason = plainText(object.value(QStringLiteral("reason")).toString());
        !reason.isEmpty() && !outcome.verdict.contains(u':'))
        outcome.verdict += QStringLiteral(": ") + reason;
    outcome.standing = plainText(object.value(QStringLiteral("standing")).toString());
    // A missing, negative, fractional or oversized id or rank ends as 0, which SendOutcome reads
    // as none given.
    outcome.id = std::max<qint64>(
        0, wholeNumber(object.value(QStringLiteral("id")), std::numeric_limits<qint64>::max() / 2));
    outcome.rank = static_cast<int>(std::max<qint64>(
        0, wholeNumber(object.value(QStringLiteral("rank")), std::numeric_limits<int>::max())));
    // A relative board resolves against the ranking's root with its trailing slash; an absolute
    // one replaces it. Schemes other than http and https are dropped afterwards, for absolute
    // addresses too.
    if (const QString board = object.value(QStringLiteral("board")).toString(); !board.isEmpty())
        outcome.board = endpoint(ranking, QString()).resolved(QUrl(board));
    if (outcome.board.isValid() && outcome.board.scheme() != QLatin1String("http") &&
        outcome.board.scheme() != QLatin1String("https"))
        outcome.board = QUrl(); // a board is a web page, nothing else

    // For 201, the ranking's own verdict is kept, falling back to ok. For 200, the verdict is
    // always duplicate, whatever the body says. For 422, the fallback is refused.
    if (status == 201) {
        outcome.kind = SendOutcome::Kind::Stored;
        if (outcome.verdict.isEmpty())
            outcome.verdict = QStringLiteral("ok");
    } else if (status == 200) {
        outcome.kind = SendOutcome::Kind::Duplicate;
        outcome.verdict = QStringLiteral("duplicate");
    } else if (status == 422) {
        outcome.kind = SendOutcome::Kind::Refused;
        if (outcome.verdict.isEmpty())
            outcome.verdict = QStringLiteral("refused");
    } else if (status == 429) {
        outcome.kind = SendOutcome::Kind::RateLimited;
        bool ok = false;
        // Only a whole number of seconds counts. An HTTP date, a negative number or unreadable
        // text leaves -1.
        const int seconds = retryAfter.trimmed().toInt(&ok);
        outcome.retryAfter = ok && seconds >= 0 ? seconds : -1;
    } else if (status >= 500 && status <= 599) {
        outcome.kind = SendOutcome::Kind::ServerError;
    } else {
        // Redirects, and 4xx statuses other than 422 and 429, end up here.
        outcome.kind = SendOutcome::Kind::Unexpected;
    }
    return outcome;
}

} // namespace RankingApi
