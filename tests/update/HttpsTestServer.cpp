#include "HttpsTestServer.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>
#include <memory>

namespace velmora::test {
namespace {

constexpr qint64 streamChunk = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

HttpsTestServer::HttpsTestServer(const TestCertificates& certificates) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.server);
    tls.setPrivateKey(certificates.serverKey);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
    m_server.setSslConfiguration(tls);
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server,
                     [this] { accept(); });
    answer(Reply{404, "{}", {}});
}

bool HttpsTestServer::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString HttpsTestServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpsTestServer::accept() {
    while (m_server.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection());
        if (socket == nullptr) {
            continue;
        }
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket,
                         [this, socket] { readRequest(*socket); });
        if (socket->bytesAvailable() > 0) {
            readRequest(*socket);
        }
    }
}

void HttpsTestServer::readRequest(QSslSocket& socket) {
    QByteArray head = socket.property("head").toByteArray() + socket.readAll();
    socket.setProperty("head", head);
    if (!head.contains("\r\n\r\n")) {
        return;
    }
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.size() >= 2 ? requestLine[1] : QByteArray();
    m_requests.append(path);
    const Reply reply = m_handler(path);
    socket.write(responseHead(reply));
    if (reply.streamedBytes == 0) {
        socket.write(reply.body);
        socket.disconnectFromHost();
        return;
    }
    // One chunk in flight at a time: the next goes once the last has left.
    auto remaining = std::make_shared<qint64>(reply.streamedBytes);
    const QByteArray unit = reply.streamedHeadUnit.isEmpty() ? "x" : reply.streamedHeadUnit;
    QObject::connect(&socket, &QSslSocket::encryptedBytesWritten, &socket,
                     [this, &socket, remaining, unit] {
                         if (socket.bytesToWrite() == 0 && socket.encryptedBytesToWrite() == 0) {
                             streamNext(socket, *remaining, unit);
                         }
                     });
    streamNext(socket, *remaining, unit);
}

void HttpsTestServer::streamNext(QSslSocket& socket, qint64& remaining, const QByteArray& unit) {
    if (remaining == 0) {
        return;
    }
    const qint64 size = std::min(remaining, streamChunk);
    socket.write(
        unit.repeated(static_cast<qsizetype>((size + unit.size() - 1) / unit.size())).left(size));
    m_bytesStreamed += size;
    remaining -= size;
    if (remaining == 0) {
        socket.disconnectFromHost(); // once the last chunk has gone
    }
}

QByteArray HttpsTestServer::responseHead(const Reply& reply) {
    QByteArray text =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.streamedHeadUnit.isEmpty()) {
        return text + "X-Filler: ";
    }
    text += "Content-Type: application/json\r\n";
    if (reply.streamedBytes == 0) {
        text += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    if (!reply.location.isEmpty()) {
        text += "Location: " + reply.location + "\r\n";
    }
    text += "Connection: close\r\n\r\n";
    return text;
}

} // namespace velmora::test
