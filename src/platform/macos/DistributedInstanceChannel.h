#pragma once

#include "platform/InstanceChannel.h"
#include "platform/macos/InstanceLock.h"

#include <CoreFoundation/CoreFoundation.h>
#include <functional>
#include <string>
#include <vector>

namespace velmora::platform::mac {

// The single-instance rule on macOS. The instance lock tells, without a race, whether another
// instance runs; a message is a distributed notification of that name, with no object and no
// user info. A menu-bar app is nearly always inactive and AppKit holds back distributed
// notifications while it is, so messages are posted and observed for immediate delivery.
class DistributedInstanceChannel : public InstanceChannel {
public:
    // `messages` are the names the running instance observes; `activateRunningInstance` brings
    // the other instance forward before it is asked.
    DistributedInstanceChannel(std::vector<std::string> messages, std::filesystem::path lockFile,
                               std::function<void()> activateRunningInstance);
    ~DistributedInstanceChannel() override;
    DistributedInstanceChannel(const DistributedInstanceChannel&) = delete;
    DistributedInstanceChannel& operator=(const DistributedInstanceChannel&) = delete;

    Claim claimOrHandOver(const std::string& message) override;
    void listen(std::function<void(const std::string& message)> onMessage) override;

private:
    static void received(CFNotificationCenterRef center, void* observer, CFNotificationName name,
                         const void* object, CFDictionaryRef userInfo);
    void observe();
    void deliver(const std::string& message);

    std::vector<std::string> m_messages;
    InstanceLock m_lock;
    std::function<void()> m_activateRunningInstance;
    std::function<void(const std::string&)> m_onMessage;
    std::vector<std::string> m_early; // heard before anyone listened
    bool m_observing = false;
};

} // namespace velmora::platform::mac
