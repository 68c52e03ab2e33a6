#include "platform/qt/InstanceServer.h"

#include "platform/posix/PeerCredentials.h"

#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace velmora::platform {

InstanceServer::InstanceServer(Limits limits,
                               std::function<void(const std::string& message)> onMessage)
    : m_limits(limits)
    , m_onMessage(std::move(onMessage)) {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server,
                     [this] { acceptPending(); });
}

InstanceServer::~InstanceServer() {
    m_server.close();
}

bool InstanceServer::listen(const QString& path, std::string& error) {
    if (!m_server.listen(path)) {
        error = m_server.errorString().toStdString();
        return false;
    }
    return true;
}

void InstanceServer::acceptPending() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        const std::optional<uid_t> peer = peerUserId(static_cast<int>(socket->socketDescriptor()));
        if (m_open >= m_limits.maxConnections || peer != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        admit(socket);
    }
}

void InstanceServer::admit(QLocalSocket* socket) {
    ++m_open;
    // The socket keeps no more than one message's worth unread: a peer that floods is cut off
    // once that much is waiting, whatever it sends.
    socket->setReadBufferSize(maxMessageBytes);
    QObject::connect(socket, &QLocalSocket::readyRead, socket,
                     [this, socket] { readMessage(socket); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QObject::destroyed, &m_server, [this] { --m_open; });
    QTimer::singleShot(m_limits.idleLimit, socket, [socket] { socket->abort(); });
    if (socket->bytesAvailable() > 0) {
        readMessage(socket);
    }
}

void InstanceServer::readMessage(QLocalSocket* socket) {
    if (socket->state() != QLocalSocket::ConnectedState) {
        return;
    }
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= maxMessageBytes) {
            socket->abort(); // too long to be one of ours
        }
        return;
    }
    const QByteArray line = socket->readLine(maxMessageBytes).trimmed();
    // One message per peer: the answer tells the sender it was taken, then the line closes.
    socket->write("\n");
    socket->disconnectFromServer();
    if (!line.isEmpty() && m_onMessage) {
        m_onMessage(line.toStdString());
    }
}

} // namespace velmora::platform
