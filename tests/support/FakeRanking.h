#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <memory>

// A ranking server for tests, on a loopback port of its own: it reads each HTTP request whole
// and gives the next answer it was told to give, then closes the connection. An answer can also
// be silence (the request is read, nothing comes back: a ranking too slow to answer) or a
// connection closed without a word. With no answer queued it gives 404.
class FakeRanking {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Answer {
        enum Mode { Reply, Silent, Close };
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        Mode mode = Reply;
    };

    static Answer json(int status, const QByteArray& body,
                       QList<QPair<QByteArray, QByteArray>> headers = {}) {
        return {status, body, std::move(headers), Answer::Reply};
    }
    static Answer silence() { return {0, {}, {}, Answer::Silent}; }
    static Answer hangUp() { return {0, {}, {}, Answer::Close}; }

    FakeRanking() : m_server(std::make_unique<QTcpServer>()) {
        m_server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
    }

    // The ranking's address, with `folder` ("/club") after the port.
    QString url(const QString& folder = {}) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(folder);
    }
    // An address where nothing listens (a port that was free a moment ago).
    static QString deadUrl() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    void queue(const Answer& answer) { m_answers.push_back(answer); }
    const QList<Request>& requests() const { return m_requests; }
    // Requests read and left without an answer whose client hung up.
    int abandoned() const { return m_abandoned; }

private:
    struct Connection {
        QByteArray buffer;
        bool answered = false;
    };

    void accept(QTcpSocket* socket) {
        auto connection = std::make_shared<Connection>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
            connection->buffer += socket->readAll();
            read(socket, *connection);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, connection] {
            if (!connection->answered && !connection->buffer.isEmpty())
                ++m_abandoned;
            socket->deleteLater();
        });
    }

    void read(QTcpSocket* socket, Connection& connection) {
        const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
        if (end < 0 || connection.answered)
            return;
        Request request;
        const QList<QByteArray> lines = connection.buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (connection.buffer.size() < end + 4 + length)
            return;
        request.body = connection.buffer.mid(end + 4, length);
        m_requests.push_back(request);

        Answer answer = m_answers.empty() ? json(404, "{}") : m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        if (answer.mode == Answer::Silent)
            return;
        connection.answered = true;
        if (answer.mode == Answer::Close) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n" +
                          "Content-Type: application/json\r\nConnection: close\r\n" +
                          "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            text += name + ": " + value + "\r\n";
        socket->write(text + "\r\n" + answer.body);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    std::deque<Answer> m_answers;
    QList<Request> m_requests;
    int m_abandoned = 0;
};
