#pragma once

#include "platform/InstanceChannel.h"

#include <QLocalServer>
#include <QString>

#include <memory>

namespace velmora::platform {

// A local socket under a per-user name derived from the bundle identifier. Only this user can
// connect: the socket lives in a folder of the user's and is made private to them.
class QtInstanceChannel : public InstanceChannel {
public:
    explicit QtInstanceChannel(const std::string& bundleIdentifier);
    ~QtInstanceChannel() override;

    bool sendToRunningInstance(const std::string& message) override;
    bool listen(std::function<void(const std::string& message)> onMessage) override;

private:
    void readMessage(class QLocalSocket* socket);

    QString m_serverName;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void(const std::string&)> m_onMessage;
};

} // namespace velmora::platform
