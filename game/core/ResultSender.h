#pragma once

#include "game/core/RankingApi.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;

// Hands a finished game in to a ranking (POST <ranking>/api/results with the result and its
// replay), one at a time, without blocking: finished() tells how it went. An answer that does
// not come within the timeout (no byte for 15 s) ends the attempt as TimedOut.
class ResultSender : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMilliseconds = 15000;

    explicit ResultSender(QObject* parent = nullptr);
    ~ResultSender() override;

    // Starts handing `game` in to `ranking` under `name`. False (and nothing happens) while an
    // attempt is under way.
    bool send(const QString& ranking, const HandIn& game, const QString& name);
    // Gives up the attempt under way: finished() says Cancelled. The ranking may have got the
    // result all the same; handing it in again then gives a duplicate.
    void cancel();
    bool isBusy() const { return m_reply != nullptr; }

    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    int timeout() const { return m_timeout; }

signals:
    void finished(const SendOutcome& outcome);

private:
    void done(QNetworkReply* reply);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QString m_ranking;
    bool m_cancelled = false;
    int m_timeout = kTimeoutMilliseconds;
};
