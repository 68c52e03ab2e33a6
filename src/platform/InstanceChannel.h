#pragma once

#include <functional>
#include <string>

namespace velmora::platform {

// How a second launch finds the running instance and asks it to show its configuration window.
class InstanceChannel {
public:
    virtual ~InstanceChannel() = default;

    // True when another instance runs and has received `message`.
    virtual bool sendToRunningInstance(const std::string& message) = 0;
    // Becomes the running instance: every message another launch sends reaches `onMessage` on
    // the main thread. False when the channel cannot be opened.
    virtual bool listen(std::function<void(const std::string& message)> onMessage) = 0;
};

} // namespace velmora::platform
