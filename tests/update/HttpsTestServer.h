#pragma once

#include "TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QSslServer>
#include <QString>

#include <functional>

class QSslSocket;

namespace velmora::test {

// A one-answer-per-connection HTTPS server on 127.0.0.1 for the tests, on the thread's event
// loop. Each GET is answered by the handler and the connection closed.
class HttpsTestServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as a Location header when set
        // When set, the body is this many bytes streamed without a length, a chunk at a time
        // as the client takes them, and the connection closes at the end (or when the client
        // goes).
        qint64 streamedBytes = 0;
        // When set, the streamed bytes are this text over and over, sent within the head: after
        // the status line and "X-Filler: ", before any end of the head.
        QByteArray streamedHeadUnit;
    };
    using Handler = std::function<Reply(const QByteArray& path)>;

    explicit HttpsTestServer(const TestCertificates& certificates);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path = QStringLiteral("/version.json")) const;

    void answer(Handler handler) { m_handler = std::move(handler); }
    void answer(Reply reply) {
        m_handler = [reply](const QByteArray&) { return reply; };
    }

    // The paths of the requests answered so far, in order.
    const QList<QByteArray>& requests() const { return m_requests; }
    // How much of a streamed body the server has handed to its connections so far.
    qint64 bytesStreamed() const { return m_bytesStreamed; }

private:
    void accept();
    void readRequest(QSslSocket& socket);
    void streamNext(QSslSocket& socket, qint64& remaining, const QByteArray& unit);
    static QByteArray responseHead(const Reply& reply);

    QSslServer m_server;
    Handler m_handler;
    QList<QByteArray> m_requests;
    qint64 m_bytesStreamed = 0;
};

} // namespace velmora::test
