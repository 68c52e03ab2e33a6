#include "platform/qt/QtInstanceChannel.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace velmora::platform {
namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int writeTimeoutMs = 1000;
constexpr qint64 maxMessageBytes = 256;

QString socketFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder;
}

} // namespace

QtInstanceChannel::QtInstanceChannel(const std::string& bundleIdentifier)
    : m_serverName(QDir(socketFolder())
                       .filePath(QString::fromStdString(bundleIdentifier) + QStringLiteral(".") +
                                 QString::number(::getuid()) + QStringLiteral(".instance"))) {}

QtInstanceChannel::~QtInstanceChannel() = default;

bool QtInstanceChannel::sendToRunningInstance(const std::string& message) {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    socket.write(QByteArray::fromStdString(message + "\n"));
    const bool sent = socket.waitForBytesWritten(writeTimeoutMs);
    socket.disconnectFromServer();
    return sent;
}

bool QtInstanceChannel::listen(std::function<void(const std::string&)> onMessage) {
    m_onMessage = std::move(onMessage);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(connectTimeoutMs)) {
            return false; // another instance started meanwhile and answers on the channel
        }
        // A socket left by an instance that crashed: nobody answers on it, so take it over.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            return false;
        }
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [this, socket] { readMessage(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

void QtInstanceChannel::readMessage(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxMessageBytes).trimmed();
        if (m_onMessage && !line.isEmpty()) {
            m_onMessage(line.toStdString());
        }
    }
    if (socket->bytesAvailable() > maxMessageBytes) {
        socket->abort(); // not one of ours
    }
}

} // namespace velmora::platform
