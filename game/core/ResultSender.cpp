/*
 * Handles one QNetworkReply at a time. send posts the submission and remembers the reply, and
 * cancel flags the reply and aborts it. done then turns the finished reply into a SendOutcome
 * through RankingApi and emits finished.
 */
#include "game/core/ResultSender.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

ResultSender::ResultSender(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

ResultSender::~ResultSender() {
    // m_reply is cleared before the abort, so any finished signal the abort raises finds a reply
    // that is no longer current and emits nothing.
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}

bool ResultSender::send(const QString& ranking, const HandIn& game, const QString& name) {
    if (m_reply)
        return false;
    const QNetworkRequest request = RankingApi::request(
        RankingApi::endpoint(ranking, QStringLiteral("api/results")), m_timeout);
    m_ranking = ranking;
    m_cancelled = false;
    m_reply = m_network->post(request, RankingApi::submission(game, name));
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { done(reply); });
    return true;
}

void ResultSender::cancel() {
    if (m_reply) {
        m_cancelled = true;
        m_reply->abort();
    }
}

void ResultSender::done(QNetworkReply* reply) {
    reply->deleteLater();
    // A reply that is no longer current is only scheduled for deletion.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    SendOutcome outcome;
    // The cancel flag is checked first. An abort leaves status 0 and OperationCanceledError, which
    // would otherwise read as TimedOut.
    if (m_cancelled) {
        outcome.kind = SendOutcome::Kind::Cancelled;
    } else if (status != 0) {
        outcome = RankingApi::readAnswer(status, reply->readAll(), reply->rawHeader("Retry-After"),
                                         m_ranking);
        if (outcome.kind == SendOutcome::Kind::Unexpected)
            outcome.detail = QStringLiteral("HTTP %1").arg(status);
    } else {
        const QNetworkReply::NetworkError error = reply->error();
        // When the transfer timeout ends a stalled reply, Qt reports OperationCanceledError.
        // Without the cancel flag, that error is how a timeout looks.
        outcome.kind =
            error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError
                ? SendOutcome::Kind::TimedOut
                : SendOutcome::Kind::NoConnection;
        outcome.detail = reply->errorString();
    }
    emit finished(outcome);
}
