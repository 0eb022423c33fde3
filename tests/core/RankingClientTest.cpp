/*
 * Exercises the ranking client against FakeRanking, a local server that answers with queued
 * replies and records every request. TicketFetcher is driven by setIdle: while idle it posts for a
 * ticket, retries failures with growing waits and drops any fetch or retry when a game starts, and
 * take() hands a held ticket to one caller. ResultSender posts one finished game at a time to the
 * results endpoint and reports a SendOutcome through its finished signal, which sendTo waits for.
 * RankingApi's endpoint, boardUrl and idempotencyKey are checked directly.
 */
#include "game/core/RankingApi.h"
#include "game/core/ResultSender.h"
#include "game/core/TicketFetcher.h"
#include "tests/support/FakeRanking.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

// Lets the Kind enum sit in a QTest data column and be read back with QFETCH in readsEveryAnswer.
Q_DECLARE_METATYPE(SendOutcome::Kind)

namespace {

// A well-formed ticket answer whose seed is the largest 32-bit unsigned value, so the reading must
// accept the full unsigned range.
constexpr char kTicket[] =
    R"({"ticket":"t-1_A","seed":4294967295,"issued":"2026-12-13T07:00:00Z"})";

// One fixed result, rebuilt on each call, so tests can compare what was sent against a fresh copy.
HandIn aGame() {
    HandIn game;
    game.level = 3;
    game.score = 6000;
    game.erased = 10;
    game.code = QStringLiteral("e85715c3");
    game.replayName = QStringLiteral("20261213-071503-e85715c3.swr");
    // The explicit length keeps the embedded NUL and the high byte, so the base64 round trip in
    // handsInTheResultWithItsReplay covers bytes that text handling could lose.
    game.replay = QByteArray("\x1f\x8b\x08\x00 a replay\0 with every byte\xff", 32);
    return game;
}

// Sends aGame() to `url` and waits for the outcome.
SendOutcome sendTo(const QString& url, int timeout = ResultSender::kTimeoutMilliseconds) {
    ResultSender sender;
    sender.setTimeout(timeout);
    QSignalSpy finished(&sender, &ResultSender::finished);
    // A refused send and a missed signal both return a default-constructed SendOutcome instead of
    // one read from the server.
    if (!sender.send(url, aGame(), QStringLiteral("山田")))
        return {};
    // Waits 5 seconds past the sender's own timeout, so a TimedOut outcome from the sender arrives
    // before the spy gives up.
    if (!finished.wait(timeout + 5000))
        return {};
    // The first argument of the first finished emission is the SendOutcome; reading it needs the
    // metatype registered in initTestCase.
    return finished.front().front().value<SendOutcome>();
}

} // namespace

class RankingClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Registration lets the spies store SendOutcome and GameTicket arguments so value<T>() can
        // read them back.
        qRegisterMetaType<SendOutcome>();
        qRegisterMetaType<GameTicket>();
    }

    // While idle the fetcher asks the ranking (in its folder) for a ticket; the ticket is taken
    // by one game only, and no request goes out while a game runs.
    void aTicketWhileIdleForOneGame() {
        FakeRanking ranking;
        ranking.queue(FakeRanking::json(201, kTicket));
        // The fetcher gets the ranking address through this callback rather than a fixed copy,
        // which aTicketIsFreshAndOfTheRankingConfigured relies on when it changes the address.
        TicketFetcher fetcher([&] { return ranking.url(QStringLiteral("/club/")); });
        QSignalSpy ready(&fetcher, &TicketFetcher::ticketReady);
        // Before any fetch there is nothing to take, and take() returns an invalid ticket.
        QVERIFY(!fetcher.take().isValid());
        fetcher.setIdle(true);
        QVERIFY(ready.wait());
        QCOMPARE(ranking.requests().size(), 1);
        QCOMPARE(ranking.requests()[0].method, QByteArray("POST"));
        // The folder in the ranking address is kept and api/games is appended to it.
        QCOMPARE(ranking.requests()[0].path, QByteArray("/club/api/games"));

        const GameTicket ticket = fetcher.take();
        QCOMPARE(ticket.id, QStringLiteral("t-1_A"));
        QCOMPARE(ticket.seed, 4294967295u);
        QCOMPARE(ticket.issued, QStringLiteral("2026-12-13T07:00:00Z"));
        // A second take() after a successful one gives an invalid ticket: each ticket goes to one
        // game only.
        QVERIFY(!fetcher.take().isValid());

        fetcher.setIdle(false); // a game runs
        // Waiting while a game runs shows that no new request is made, even though no ticket is
        // held.
        QTest::qWait(100);
        QCOMPARE(ranking.requests().size(), 1);
        // This answer has no issued field and is still accepted, as the take() below shows.
        ranking.queue(FakeRanking::json(201, R"({"ticket":"second","seed":7})"));
        fetcher.setIdle(true); // the game is over
        QVERIFY(ready.wait());
        QCOMPARE(fetcher.take().id, QStringLiteral("second"));
    }

    // An answer that holds no sound ticket gives none; the game then starts without one.
    void noTicketFromAnUnsoundAnswer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Error statuses give no ticket even when the body is a valid ticket.
        QTest::newRow("server error") << 500 << QByteArray(kTicket);
        QTest::newRow("not found") << 404 << QByteArray(kTicket);
        QTest::newRow("not JSON") << 201 << QByteArray("<html>ticket</html>");
        QTest::newRow("no seed") << 201 << QByteArray(R"({"ticket":"abc"})");
        QTest::newRow("seed as text") << 201 << QByteArray(R"({"ticket":"abc","seed":"7"})");
        QTest::newRow("seed negative") << 201 << QByteArray(R"({"ticket":"abc","seed":-1})");
        // One past the seed that kTicket carries and that the fetcher accepts.
        QTest::newRow("seed past 32 bits")
            << 201 << QByteArray(R"({"ticket":"abc","seed":4294967296})");
        QTest::newRow("seed with a fraction")
            << 201 << QByteArray(R"({"ticket":"abc","seed":1.5})");
        QTest::newRow("no ticket") << 201 << QByteArray(R"({"seed":7})");
        QTest::newRow("ticket a replay cannot name")
            << 201 << QByteArray(R"({"ticket":"a b","seed":7})");
        // A ticket of 65 characters is turned down, while the short ones above are read.
        QTest::newRow("ticket too long")
            << 201 << QByteArray(R"({"ticket":")" + QByteArray(65, 'a') + R"(","seed":7})");
    }
    void noTicketFromAnUnsoundAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeRanking ranking;
        ranking.queue(FakeRanking::json(status, body));
        TicketFetcher fetcher([&] { return ranking.url(); });
        QSignalSpy failed(&fetcher, &TicketFetcher::fetchFailed);
        fetcher.setIdle(true);
        QVERIFY(failed.wait());
        QVERIFY(!fetcher.hasTicket());
        QVERIFY(!fetcher.take().isValid());
        // After a single failure the next wait is the first retry delay, not yet doubled.
        QCOMPARE(fetcher.retryDelay(), TicketFetcher::kFirstRetryMilliseconds);
    }

    // A failed fetch is tried again while idle, each wait twice the last up to the longest; a
    // game starting stops the tries, and its end starts them afresh.
    void retriesWhileIdleWithGrowingWaits() {
        FakeRanking ranking; // 404 to everything
        TicketFetcher fetcher([&] { return ranking.url(); });
        // Short delays keep the test fast: the first wait is 40 and the longest 120.
        fetcher.setRetryDelays(40, 120);
        QSignalSpy failed(&fetcher, &TicketFetcher::fetchFailed);
        fetcher.setIdle(true);
        QList<int> waits;
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QVERIFY(failed.wait());
            waits << fetcher.retryDelay();
        }
        // 40 doubles to 80; doubling again would give 160, which is capped to 120 and stays there,
        // each value read right after its failure.
        QCOMPARE(waits, (QList<int>{40, 80, 120, 120}));
        QCOMPARE(ranking.requests().size(), 4);

        fetcher.setIdle(false);
        // Leaving idle clears the pending retry, so retryDelay reads 0.
        QCOMPARE(fetcher.retryDelay(), 0);
        QTest::qWait(300);
        // 300 is longer than the capped wait of 120, so a retry timer left running would have made
        // a fifth request here.
        QCOMPARE(ranking.requests().size(), 4);

        ranking.queue(FakeRanking::json(201, kTicket));
        QSignalSpy ready(&fetcher, &TicketFetcher::ticketReady);
        // Going idle again starts a new fetch, which this time gets the queued ticket as the fifth
        // request.
        fetcher.setIdle(true);
        QVERIFY(ready.wait());
        QCOMPARE(ranking.requests().size(), 5);
    }

    // A fetch under way when a game starts is given up (the game never shares the network
    // with it); the ticket it would have brought never arrives. An idle spell that ends at once
    // asks for nothing.
    void aGameStartingGivesTheFetchUp() {
        FakeRanking ranking;
        // silence() holds the request open with no answer, so the fetch is still under way when
        // the game starts.
        ranking.queue(FakeRanking::silence());
        TicketFetcher fetcher([&] { return ranking.url(); });
        // Idle for no time at all (the program starts to watch a replay): nothing is asked.
        fetcher.setIdle(true);
        // Going idle and straight back before the event loop runs must send nothing, so
        // setIdle(true) cannot send inside the call.
        fetcher.setIdle(false);
        QTest::qWait(100);
        QCOMPARE(ranking.requests().size(), 0);
        fetcher.setIdle(true);
        QTRY_COMPARE(ranking.requests().size(), 1);
        QVERIFY(fetcher.isFetching());
        fetcher.setIdle(false);
        // The fetch is dropped within setIdle(false) itself, without waiting for the event loop.
        QVERIFY(!fetcher.isFetching());
        // The fake must see the dropped request as abandoned, so the connection itself was closed
        // and not just ignored.
        QTRY_COMPARE(ranking.abandoned(), 1);
        QVERIFY(!fetcher.take().isValid());
    }

    // A ticket held too long is thrown away and another fetched; one of a ranking no longer
    // configured is never used; without a ranking nothing is asked.
    void aTicketIsFreshAndOfTheRankingConfigured() {
        FakeRanking ranking;
        ranking.queue(FakeRanking::json(201, kTicket));
        ranking.queue(FakeRanking::json(201, R"({"ticket":"fresh","seed":1})"));
        QString configured = ranking.url();
        TicketFetcher fetcher([&] { return configured; });
        // A lifetime of 150 makes the first ticket go stale quickly; the second ready signal comes
        // from the fetch that staleness starts.
        fetcher.setFreshFor(150);
        QSignalSpy ready(&fetcher, &TicketFetcher::ticketReady);
        fetcher.setIdle(true);
        QVERIFY(ready.wait());
        QVERIFY(ready.wait()); // the first went stale
        QCOMPARE(ranking.requests().size(), 2);
        // A long lifetime keeps the fresh ticket from going stale during the rest of the test.
        fetcher.setFreshFor(60000);

        configured = FakeRanking::deadUrl();
        // The held ticket came from the previous address, so once the address changes take()
        // refuses it.
        QVERIFY(!fetcher.take().isValid());

        // An empty address means no ranking: going idle starts no fetch and reports no failure.
        configured.clear();
        QSignalSpy failed(&fetcher, &TicketFetcher::fetchFailed);
        fetcher.setIdle(true);
        QVERIFY(!fetcher.isFetching());
        QTest::qWait(100);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(ranking.requests().size(), 2);
    }

    // What goes to the ranking: the result, the name, the replay's bytes in base64 and a key
    // that is the same for the same game under the same name, as JSON to <ranking>/api/results.
    void handsInTheResultWithItsReplay() {
        FakeRanking ranking;
        // The same game sent twice is how a Duplicate arises; the fake answers 201 and then 200.
        ranking.queue(FakeRanking::json(201, R"({"verdict":"ok"})"));
        ranking.queue(FakeRanking::json(200, R"({"verdict":"duplicate"})"));
        // The folder given in the address is kept ahead of api/results.
        QCOMPARE(sendTo(ranking.url(QStringLiteral("/a/b"))).kind, SendOutcome::Kind::Stored);
        QCOMPARE(sendTo(ranking.url(QStringLiteral("/a/b"))).kind, SendOutcome::Kind::Duplicate);
        QCOMPARE(ranking.requests().size(), 2);
        const FakeRanking::Request& request = ranking.requests()[0];
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/a/b/api/results"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Exactly seven fields, the six checked below and the key, so nothing else goes out in the
        // body.
        QCOMPARE(body.size(), 7);
        QCOMPARE(body.value("name").toString(), QStringLiteral("山田"));
        QCOMPARE(body.value("level").toInt(), 3);
        QCOMPARE(body.value("score").toInt(), 6000);
        QCOMPARE(body.value("erased").toInt(), 10);
        QCOMPARE(body.value("code").toString(), QStringLiteral("e85715c3"));
        // Strict decoding fails on any stray character, so this proves the replay is plain base64
        // of all 32 bytes.
        QCOMPARE(QByteArray::fromBase64(body.value("replay").toString().toLatin1(),
                                        QByteArray::AbortOnBase64DecodingErrors),
                 aGame().replay);
        const QString key = body.value("key").toString();
        // The key is the SHA-256 hex of the UTF-8 name, a newline and then the raw replay bytes.
        QCOMPARE(key, QString::fromLatin1(QCryptographicHash::hash(
                                              QStringLiteral("山田\n").toUtf8() + aGame().replay,
                                              QCryptographicHash::Sha256)
                                              .toHex()));
        // Sending the same game under the same name again reuses the key, which lets the ranking
        // spot the repeat.
        QCOMPARE(QJsonDocument::fromJson(ranking.requests()[1].body).object().value("key"), key);
        // The same replay under another name gives another key.
        QVERIFY(RankingApi::idempotencyKey(aGame().replay, QStringLiteral("山本")) != key);
    }

    // Every answer the ranking can give, as the game reads it.
    void readsEveryAnswer_data() {
        using Kind = SendOutcome::Kind;
        using Headers = QList<QPair<QByteArray, QByteArray>>;
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("standing");
        QTest::addColumn<int>("rank");
        // PORT is replaced at run time with the fake's port, both in the body served and in the
        // expected board.
        QTest::addColumn<QString>("board"); // PORT: the fake's port
        QTest::addColumn<int>("retryAfter");
        const QByteArray stored = R"({"verdict":"ok","id":17,"rank":3,"standing":"live",)"
                                  R"("board":"http://127.0.0.1:PORT/?level=3"})";
        QTest::newRow("stored, live") << 201 << stored << Headers{} << Kind::Stored << "ok"
                                      << "live" << 3 << "http://127.0.0.1:PORT/?level=3" << -1;
        // A relative board is resolved against the ranking address.
        QTest::newRow("stored, verified, board relative")
            << 201
            << QByteArray(
                   R"({"verdict":"ok","id":18,"rank":40,"standing":"verified","board":"/?level=3&page=1"})")
            << Headers{} << Kind::Stored << "ok"
            << "verified" << 40 << "http://127.0.0.1:PORT/?level=3&page=1" << -1;
        // The repeat's answer has no board field, so the expected board is empty.
        QTest::newRow("a repeat")
            << 200 << QByteArray(R"({"verdict":"duplicate","id":17,"rank":3,"standing":"live"})")
            << Headers{} << Kind::Duplicate << "duplicate"
            << "live" << 3 << "" << -1;
        const struct {
            const char* name;
            const char* verdict;
        } refusals[] = {
            {"mismatch", "mismatch"},
            {"invalid replay", "invalid: tick 12: erase of dialog 5, which is not on the screen"},
            {"without replay", "unverified"},
            {"ticket used", "ticket: used before"},
            {"wrong code", "wrong"},
            {"implausible", "implausible: no game at level 1 scores that"},
        };
        // Each 422 refusal keeps the ranking's verdict text as given, with no standing, rank 0 and
        // no board.
        for (const auto& refusal : refusals)
            QTest::newRow(refusal.name)
                << 422 << QJsonDocument(QJsonObject{{"verdict", refusal.verdict}}).toJson()
                << Headers{} << Kind::Refused << refusal.verdict << "" << 0 << "" << -1;
        // When the answer gives a separate reason, the outcome joins it to the verdict as verdict,
        // colon, reason.
        QTest::newRow("verdict and reason apart")
            << 422 << QByteArray(R"({"verdict":"invalid","reason":"name: empty"})") << Headers{}
            << Kind::Refused << "invalid: name: empty"
            << "" << 0 << "" << -1;
        // The escape, the bell and the right-to-left override must not survive into the verdict;
        // the expected text is what remains after cleaning.
        QTest::newRow("text that would talk to the terminal")
            << 422
            << QJsonDocument(QJsonObject{{"verdict", "invalid"},
                                         {"reason", QStringLiteral("\x1b]0;x\x07 ") +
                                                        QChar(0x202e) + QStringLiteral("ok")}})
                   .toJson()
            << Headers{} << Kind::Refused << "invalid: ]0;x   ok"
            << "" << 0 << "" << -1;
        // A board that is not a web address is dropped, while the result still counts as stored
        // with its rank.
        QTest::newRow("a board that is no web page")
            << 201 << QByteArray(R"x({"verdict":"ok","rank":1,"board":"javascript:alert(1)"})x")
            << Headers{} << Kind::Stored << "ok"
            << "" << 1 << "" << -1;
        // The Retry-After header value is passed on; -1 stands for no wait given.
        QTest::newRow("rate limited")
            << 429 << QByteArray("{}") << Headers{{"Retry-After", "42"}} << Kind::RateLimited << ""
            << "" << 0 << "" << 42;
        QTest::newRow("rate limited, no wait said")
            << 429 << QByteArray() << Headers{} << Kind::RateLimited << ""
            << "" << 0 << "" << -1;
        QTest::newRow("server error")
            << 500 << QByteArray("oops") << Headers{} << Kind::ServerError << ""
            << "" << 0 << "" << -1;
        QTest::newRow("unavailable") << 503 << QByteArray() << Headers{} << Kind::ServerError << ""
                                     << "" << 0 << "" << -1;
        // Statuses the client does not expect, such as 404 and 413, map to Unexpected and are not
        // verdicts.
        QTest::newRow("no ranking there")
            << 404 << QByteArray("<html/>") << Headers{} << Kind::Unexpected << ""
            << "" << 0 << "" << -1;
        QTest::newRow("too big") << 413 << QByteArray() << Headers{} << Kind::Unexpected << ""
                                 << "" << 0 << "" << -1;
    }
    void readsEveryAnswer() {
        using Headers = QList<QPair<QByteArray, QByteArray>>;
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Headers, headers);
        QFETCH(SendOutcome::Kind, kind);
        QFETCH(QString, verdict);
        QFETCH(QString, standing);
        QFETCH(int, rank);
        QFETCH(QString, board);
        QFETCH(int, retryAfter);
        FakeRanking ranking;
        // The port is the text after the last colon in the fake's address.
        const QString port = ranking.url().section(u':', -1);
        ranking.queue(FakeRanking::json(status, body.replace("PORT", port.toLatin1()), headers));
        const SendOutcome outcome = sendTo(ranking.url());
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.status, status);
        // The verdict is compared only for answers that carry one.
        if (outcome.isVerdict())
            QCOMPARE(outcome.verdict, verdict);
        QCOMPARE(outcome.standing, standing);
        QCOMPARE(outcome.rank, rank);
        QCOMPARE(outcome.board.toString(), board.replace(QStringLiteral("PORT"), port));
        QCOMPARE(outcome.retryAfter, retryAfter);
        // Only 200, 201 and 422 count as verdicts from the ranking.
        QCOMPARE(outcome.isVerdict(), status == 200 || status == 201 || status == 422);
    }

    // Without an answer: a ranking that keeps silent past the timeout, one that hangs up, and an
    // address where nothing listens.
    void withoutAnAnswer() {
        FakeRanking ranking;
        // The silent answer serves the timed send; the two hang-ups that follow both go to the
        // second send.
        ranking.queue(FakeRanking::silence());
        // Qt sends a request again, once, on a connection closed before any answer.
        ranking.queue(FakeRanking::hangUp());
        ranking.queue(FakeRanking::hangUp());
        QElapsedTimer clock;
        clock.start();
        // A 300 millisecond timeout instead of the default keeps the test short.
        const SendOutcome slow = sendTo(ranking.url(), 300);
        QCOMPARE(slow.kind, SendOutcome::Kind::TimedOut);
        // (Qt's coarse timers may fire up to 5 % early.)
        QVERIFY2(clock.elapsed() >= 280 && clock.elapsed() < 5000,
                 qPrintable(QString::number(clock.elapsed())));
        // A connection closed without an answer counts as NoConnection, just like an address where
        // nothing listens.
        QCOMPARE(sendTo(ranking.url()).kind, SendOutcome::Kind::NoConnection);
        const SendOutcome dead = sendTo(FakeRanking::deadUrl());
        QCOMPARE(dead.kind, SendOutcome::Kind::NoConnection);
        // A failed connection still carries a detail text, and its status is 0 since no HTTP
        // answer came.
        QVERIFY(!dead.detail.isEmpty());
        QCOMPARE(dead.status, 0);
    }

    // One attempt at a time; a cancelled one ends as Cancelled and drops the connection.
    void oneAtATimeAndCancel() {
        FakeRanking ranking;
        ranking.queue(FakeRanking::silence());
        ResultSender sender;
        QSignalSpy finished(&sender, &ResultSender::finished);
        QVERIFY(sender.send(ranking.url(), aGame(), QStringLiteral("a")));
        QVERIFY(sender.isBusy());
        // While the first send waits on the silent fake, a second send is refused and returns
        // false.
        QVERIFY(!sender.send(ranking.url(), aGame(), QStringLiteral("b")));
        QTRY_COMPARE(ranking.requests().size(), 1);
        // Cancelling after the request has reached the fake makes the dropped connection visible
        // as abandoned.
        sender.cancel();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.front().front().value<SendOutcome>().kind, SendOutcome::Kind::Cancelled);
        QVERIFY(!sender.isBusy());
        QTRY_COMPARE(ranking.abandoned(), 1);
        // Cancelling sends nothing again: the fake still holds the one request.
        QCOMPARE(ranking.requests().size(), 1);
    }

    void addresses_data() {
        QTest::addColumn<QString>("ranking");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("board");
        // The ranking address is trimmed, given http when it has no scheme, stripped of query and
        // fragment, and treated as a folder for both the API path and the board.
        QTest::newRow("host and port") << "http://127.0.0.1:8787"
                                       << "http://127.0.0.1:8787/api/results"
                                       << "http://127.0.0.1:8787/?level=2";
        QTest::newRow("a folder, spaces around") << " https://club.example/sinkwin/ "
                                                 << "https://club.example/sinkwin/api/results"
                                                 << "https://club.example/sinkwin/?level=2";
        QTest::newRow("no scheme") << "ranking.example.net"
                                   << "http://ranking.example.net/api/results"
                                   << "http://ranking.example.net/?level=2";
        QTest::newRow("a query and fragment are dropped") << "http://r.example/x?level=5#top"
                                                          << "http://r.example/x/api/results"
                                                          << "http://r.example/x/?level=2";
    }
    void addresses() {
        QFETCH(QString, ranking);
        QFETCH(QString, api);
        QFETCH(QString, board);
        // endpoint appends the relative path to the folder; boardUrl puts ?level=N at the folder
        // itself.
        QCOMPARE(RankingApi::endpoint(ranking, QStringLiteral("api/results")).toString(), api);
        QCOMPARE(RankingApi::boardUrl(ranking, 2).toString(), board);
    }
};

// Runs with only a core application object, which is enough for the network and timers these tests
// use.
QTEST_GUILESS_MAIN(RankingClientTest)
#include "RankingClientTest.moc"
