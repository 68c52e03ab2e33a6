#pragma once

#include <QLocalServer>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

class QLocalSocket;

namespace velmora::platform {

// The running instance's end of the channel. Whatever connects, it stays bounded: at most
// `maxConnections` peers at a time (one more is closed at once), a peer of another user is
// closed unheard, one that sends no complete message within `idleLimit` is closed, and each
// peer gets one short line read, answered with a line of its own, and is then closed.
class InstanceServer {
public:
    struct Limits {
        std::chrono::milliseconds idleLimit{2000};
        int maxConnections = 8;
    };
    static constexpr qint64 maxMessageBytes = 256;

    InstanceServer(Limits limits, std::function<void(const std::string& message)> onMessage);
    ~InstanceServer();

    // Listens on `path`, which must not exist; `error` tells why when it cannot.
    bool listen(const QString& path, std::string& error);
    int openConnections() const { return m_open; }

private:
    void acceptPending();
    void admit(QLocalSocket* socket);
    void readMessage(QLocalSocket* socket);

    Limits m_limits;
    std::function<void(const std::string&)> m_onMessage;
    QLocalServer m_server;
    int m_open = 0;
};

} // namespace velmora::platform
