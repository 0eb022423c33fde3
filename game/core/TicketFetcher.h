#pragma once

#include "game/core/RankingApi.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QNetworkAccessManager;

// Where the game gets the ticket for its next game. Start takes what is at hand and never waits.
class TicketSource {
public:
    virtual ~TicketSource() = default;
    // The ticket for the game starting now, or an invalid one: the game then starts without.
    // A ticket is taken once.
    virtual GameTicket take() = 0;
    // Whether the game is idle (no game running): only then may the source use the network.
    virtual void setIdle(bool idle) = 0;
};

// Fetches game tickets from the configured ranking (POST <ranking>/api/games) in the
// background while the game is idle, so that one is at hand when the next game starts. An idle
// spell's fetch starts once control is back in the event loop, so an idle spell that ends at
// once (the program started to watch a replay) asks for nothing. A ticket
// held longer than freshFor() is thrown away and a new one fetched, as a ranking may not take
// one issued long before. A failed fetch is tried again while idle, after 30 s, then each time
// twice as long, up to 10 minutes. Without a ranking configured it does nothing.
class TicketFetcher : public QObject, public TicketSource {
    Q_OBJECT
public:
    static constexpr int kTimeoutMilliseconds = 15000;
    static constexpr int kFreshForMilliseconds = 60 * 60 * 1000;
    static constexpr int kFirstRetryMilliseconds = 30 * 1000;
    static constexpr int kLastRetryMilliseconds = 10 * 60 * 1000;

    // `ranking` gives the ranking's address when asked (empty: none); by default the one in
    // sinkwin.conf.
    explicit TicketFetcher(std::function<QString()> ranking = {}, QObject* parent = nullptr);
    ~TicketFetcher() override;

    GameTicket take() override;
    void setIdle(bool idle) override;

    bool hasTicket() const { return m_ticket.isValid(); }
    bool isFetching() const { return m_reply != nullptr; }
    bool isIdle() const { return m_idle; }
    // The wait before the next attempt after a failure (0: none planned).
    int retryDelay() const { return m_retry.isActive() ? m_retry.interval() : 0; }

    // Tests shorten the waits.
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    void setFreshFor(int milliseconds) { m_freshFor = milliseconds; }
    void setRetryDelays(int first, int last) {
        m_firstRetry = first;
        m_lastRetry = last;
    }

signals:
    // A ticket is at hand.
    void ticketReady(const GameTicket& ticket);
    // A fetch failed; `why` is one line.
    void fetchFailed(const QString& why);

private:
    void fetch();
    void finished(QNetworkReply* reply);
    void failed(const QString& why);
    void abortFetch();

    std::function<QString()> m_ranking;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QString m_fetchingFrom;
    GameTicket m_ticket;
    QElapsedTimer m_held;
    QTimer m_stale;
    QTimer m_retry;
    QTimer m_soon; // the fetch of an idle spell, once control returns to the event loop
    bool m_idle = false;
    bool m_failing = false; // the last attempt failed (told on stderr once)
    int m_timeout = kTimeoutMilliseconds;
    int m_freshFor = kFreshForMilliseconds;
    int m_firstRetry = kFirstRetryMilliseconds;
    int m_lastRetry = kLastRetryMilliseconds;
};
