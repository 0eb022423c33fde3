/*
 * Keeps one game ticket from the ranking ready for the next game. setIdle gates the network: going
 * idle queues a fetch on the zero-interval m_soon timer, and leaving idle aborts any request and
 * stops the fetch timers. finished stores a ticket and arms m_stale, or calls failed to plan a
 * retry; take hands the ticket out once.
 */
#include "game/core/TicketFetcher.h"

#include "game/core/SinkwinConf.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstdio>

namespace {

// A status of 0 means no HTTP answer arrived, so Qt's error text says more than the status would.
QString describe(QNetworkReply* reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0)
        return QStringLiteral("HTTP %1").arg(status);
    return reply->errorString();
}

} // namespace

// An empty function falls back to reading sinkwin.conf at each call, so an edited address counts
// from the next fetch.
TicketFetcher::TicketFetcher(std::function<QString()> ranking, QObject* parent)
    : QObject(parent),
      m_ranking(ranking ? std::move(ranking) : std::function<QString()>(&SinkwinConf::rankingUrl)),
      m_network(new QNetworkAccessManager(this)) {
    m_stale.setSingleShot(true);
    connect(&m_stale, &QTimer::timeout, this, [this] {
        m_ticket = {};
        if (m_idle)
            fetch();
    });
    m_retry.setSingleShot(true);
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    // Both a planned retry and the idle-spell kick fetch only while idle and still without a
    // ticket; otherwise they do nothing.
    for (QTimer* timer : {&m_retry, &m_soon})
        connect(timer, &QTimer::timeout, this, [this] {
            if (m_idle && !m_ticket.isValid())
                fetch();
        });
}

TicketFetcher::~TicketFetcher() {
    abortFetch();
}

GameTicket TicketFetcher::take() {
    // std::exchange empties the fetcher, so a ticket goes out at most once; stopping m_stale keeps
    // its expiry from fetching later.
    GameTicket ticket = std::exchange(m_ticket, GameTicket{});
    m_stale.stop();
    // A ticket is the ranking's that issued it, and only while fresh.
    if (ticket.isValid() && (ticket.ranking != m_ranking() || m_held.elapsed() > m_freshFor))
        return {};
    return ticket;
}

void TicketFetcher::setIdle(bool idle) {
    m_idle = idle;
    if (!idle) {
        abortFetch();
        m_retry.stop();
        m_soon.stop();
        return;
    }
    if (m_ticket.isValid() && m_ticket.ranking != m_ranking()) {
        m_ticket = {};
        m_stale.stop();
    }
    // Waiting on m_soon instead of fetching now lets an idle spell that ends at once send nothing;
    // a planned retry keeps its back-off.
    if (!m_ticket.isValid() && !m_reply && !m_retry.isActive())
        m_soon.start();
}

void TicketFetcher::fetch() {
    const QString ranking = m_ranking();
    if (ranking.isEmpty() || m_reply)
        return;
    const QNetworkRequest request =
        RankingApi::request(RankingApi::endpoint(ranking, QStringLiteral("api/games")), m_timeout);
    m_fetchingFrom = ranking;
    m_reply = m_network->post(request, QByteArray());
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void TicketFetcher::finished(QNetworkReply* reply) {
    reply->deleteLater();
    // abortFetch clears m_reply before aborting, so an aborted reply's finished signal is ignored
    // here.
    if (reply != m_reply)
        return; // aborted
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 201 && status != 200)
        return failed(describe(reply));
    const std::optional<GameTicket> ticket =
        RankingApi::readTicket(reply->readAll(), m_fetchingFrom);
    if (!ticket)
        return failed(QStringLiteral("the answer holds no ticket"));
    m_ticket = *ticket;
    m_held.start();
    m_stale.start(m_freshFor);
    m_retry.setInterval(0);
    m_failing = false;
    emit ticketReady(m_ticket);
}

void TicketFetcher::failed(const QString& why) {
    if (!m_failing)
        std::fprintf(stderr, "sinkwin: no game ticket from %s (%s); games start without one\n",
                     qPrintable(m_fetchingFrom), qPrintable(why));
    m_failing = true;
    if (m_idle) {
        // An interval of 0 means no failure since the last success: with the defaults the waits
        // run 30, 60, 120, 240 and 480 s, then stay at 600 s.
        const int next =
            m_retry.interval() <= 0 ? m_firstRetry : std::min(m_retry.interval() * 2, m_lastRetry);
        m_retry.start(next);
    }
    emit fetchFailed(why);
}

void TicketFetcher::abortFetch() {
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}
